/*
 * Turns rows of the character table into records by fixed column index, and answers queries by
 * copying out the rows that match.
 */
#include "game/data/CDatabaseMapCharacter.h"

#include "game/data/csv/MasterCsv.h"

CDatabaseMapCharacter::CDatabaseMapCharacter()
{
    // Called here and not in a base constructor, where virtual calls would not yet reach this
    // class's getTextData and parseRow.
    loadData();
}

const char* CDatabaseMapCharacter::getTextData() const
{
    return kMapCharacterListCsv;
}

void CDatabaseMapCharacter::parseRow(std::vector<std::string> cells)
{
    CMapCharacterData data;
    data.id = csvUInt(cells, 0);
    data.charaId = csvUInt(cells, 1);
    data.kind = static_cast<MapCharacterKind>(csvUInt(cells, 3));
    data.name = csvTextWithBreaks(cells, 4);
    data.map = csvUInt(cells, 5);
    data.point = csvUInt(cells, 6);
    data.gimmick = csvUInt(cells, 7);
    data.waitDirection = static_cast<MapCharacterDirection>(csvUInt(cells, 9));
    data.moveDirection = static_cast<MapCharacterDirection>(csvUInt(cells, 11));
    data.moveAmount = csvUInt(cells, 12);
    data.requestCategory = csvUInt(cells, 14);
    data.orderText = csvTextWithBreaks(cells, 15);
    // Pushes an entry even for an empty text, so the list has three entries and index 0 to 2
    // stands for column 16 to 18.
    for (size_t cell = 16; cell <= 18; ++cell)
    {
        data.reactionTexts.push_back(csvTextWithBreaks(cells, cell));
    }
    mRows.push_back(data);
}

std::vector<CMapCharacterData> CDatabaseMapCharacter::getDataList(MapCharacterKind kind, unsigned map) const
{
    std::vector<CMapCharacterData> list;
    for (const CMapCharacterData& row : mRows)
    {
        // A row whose own map is 0 is found only by a query for map 0, which takes the rows of all
        // maps.
        if ((kind == MapCharacterKind::kAny || row.kind == kind) && (map == 0 || row.map == map))
        {
            list.push_back(row);
        }
    }
    return list;
}
