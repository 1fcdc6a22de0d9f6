/*
 * Reads the settlement table by column position, derives the top level from the settlement type,
 * and lists the towns on request.
 */
#include "game/data/CDatabaseVillage.h"

#include "game/data/csv/MasterCsv.h"

CDatabaseVillage::CDatabaseVillage()
{
    loadData();
}

const char* CDatabaseVillage::getTextData() const
{
    return kVillageListCsv;
}

void CDatabaseVillage::parseRow(std::vector<std::string> cells)
{
    CVillageData data;
    data.id = csvUInt(cells, 0);
    data.no = csvUInt(cells, 1);
    data.name = csvText(cells, 2);
    data.type = static_cast<VillageKind>(csvUInt(cells, 4));
    data.cost = csvUInt(cells, 5);
    data.category = csvUInt(cells, 7);
    // Zeros are dropped and the rest closes up: cells 5, 0, 7, 0, 0, 0 give residents 5 and 7, so
    // a list index does not tell the column.
    for (size_t cell = 8; cell <= 13; ++cell)
    {
        const unsigned resident = csvUInt(cells, cell);
        if (resident != 0)
        {
            data.residents.push_back(resident);
        }
    }
    // Unlike the residents, zeros stay here, so the three positions keep their meaning.
    data.items = {csvUInt(cells, 15), csvUInt(cells, 17), csvUInt(cells, 19)};
    data.interval = csvUInt(cells, 20);
    data.text = csvText(cells, 21);
    data.board = csvText(cells, 22);
    // Not a table column: it depends on type, which must be set first.
    data.maxLevel = data.type == VillageKind::kVillage ? 1 : 4;
    mRows.push_back(data);
}

std::vector<CVillageData> CDatabaseVillage::getTownDataList() const
{
    std::vector<CVillageData> list;
    for (const CVillageData& row : mRows)
    {
        if (row.isTown())
        {
            list.push_back(row);
        }
    }
    return list;
}
