/*
 * Reads the ability level table by column position and gathers the levels of a kind by scanning
 * the rows.
 */
#include "game/data/CDatabaseUpgrade.h"

#include "game/data/csv/MasterCsv.h"

CDatabaseUpgrade::CDatabaseUpgrade()
{
    loadData();
}

const char* CDatabaseUpgrade::getTextData() const
{
    return kUpgradeListCsv;
}

void CDatabaseUpgrade::parseRow(std::vector<std::string> cells)
{
    CUpgradeData data;
    data.id = csvUInt(cells, 0);
    data.name = csvText(cells, 1);
    data.kindName = csvText(cells, 2);
    // Queries compare this number from column 3; the kindName beside it is only stored and plays
    // no part in the selection.
    data.kind = static_cast<AbilityKind>(csvUInt(cells, 3));
    data.level = csvUInt(cells, 4);
    data.cost = csvUInt(cells, 5);
    data.precondition = csvUInt(cells, 6);
    data.openRank = csvUInt(cells, 7);
    data.text = csvTextWithBreaks(cells, 8);
    mRows.push_back(data);
}

// Returns copies in parse order, not sorted by level, and an empty list when no row has the kind.
std::vector<CUpgradeData> CDatabaseUpgrade::getDataListByKind(AbilityKind kind) const
{
    std::vector<CUpgradeData> list;
    for (const CUpgradeData& row : mRows)
    {
        if (row.kind == kind)
        {
            list.push_back(row);
        }
    }
    return list;
}
