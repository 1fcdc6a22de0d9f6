/*
 * Reads the ruin table by column position and finds ruins by ability with a linear scan over the
 * rows in memory.
 */
#include "game/data/CDatabasePowerSpot.h"

#include "game/data/csv/MasterCsv.h"

CDatabasePowerSpot::CDatabasePowerSpot()
{
    loadData();
}

const char* CDatabasePowerSpot::getTextData() const
{
    return kSpotListCsv;
}

void CDatabasePowerSpot::parseRow(std::vector<std::string> cells)
{
    CPowerSpotData data;
    data.id = csvUInt(cells, 0);
    data.name = csvText(cells, 1);
    // Column 2 is not read; a column added to the table before this one would shift the indices
    // used here.
    data.ability = static_cast<AbilityKind>(csvUInt(cells, 3));
    data.cost = csvUInt(cells, 4);
    mRows.push_back(data);
}

std::vector<CPowerSpotData> CDatabasePowerSpot::getDataListByAbility(AbilityKind ability) const
{
    std::vector<CPowerSpotData> list;
    for (const CPowerSpotData& row : mRows)
    {
        if (row.ability == ability)
        {
            list.push_back(row);
        }
    }
    return list;
}

// Stops at the first match and copies no row, unlike testing getDataListByAbility for an empty
// result.
bool CDatabasePowerSpot::hasAbility(AbilityKind ability) const
{
    for (const CPowerSpotData& row : mRows)
    {
        if (row.ability == ability)
        {
            return true;
        }
    }
    return false;
}
