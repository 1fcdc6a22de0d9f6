/*
 * Reads the quest table by column position and picks out a settlement's quests by scanning the
 * rows.
 */
#include "game/data/CDatabaseQuest.h"

#include "game/data/csv/MasterCsv.h"

CDatabaseQuest::CDatabaseQuest()
{
    loadData();
}

const char* CDatabaseQuest::getTextData() const
{
    return kQuestListCsv;
}

void CDatabaseQuest::parseRow(std::vector<std::string> cells)
{
    CQuestData data;
    data.id = csvUInt(cells, 0);
    // Columns 1 and 6 are not read, so the indices here skip them and must follow the table's
    // layout.
    data.villageId = csvUInt(cells, 2);
    data.charaId = csvUInt(cells, 3);
    data.title = csvText(cells, 4);
    data.text = csvTextWithBreaks(cells, 5);
    data.answerId = csvUInt(cells, 7);
    data.successText = csvTextWithBreaks(cells, 8);
    data.failureText = csvTextWithBreaks(cells, 9);
    mRows.push_back(data);
}

// Nothing is sorted: the order of play is simply the order in which the rows were parsed.
std::vector<CQuestData> CDatabaseQuest::getDataListByVillage(unsigned villageId) const
{
    std::vector<CQuestData> list;
    for (const CQuestData& row : mRows)
    {
        if (row.villageId == villageId)
        {
            list.push_back(row);
        }
    }
    return list;
}
