/*
 * Keeps an enabled flag for each row of the power spot table. The constructor fixes the set of
 * ids, and loading and setEnabled change only the flags of those records. Counting by ability
 * takes the ids from the table and the flags from here.
 */
#include "game/savedata/CSavedataPowerSpot.h"

#include "game/data/CDatabase.h"
#include "game/data/CDatabasePowerSpot.h"

CSavedataPowerSpot::CSavedataPowerSpot()
{
    // The table is read once, so its rows must be available before this object is built.
    for (const auto& row : CDatabase::sharedDatabasePowerSpot()->getDataList())
    {
        mUnits[row.id].id = row.id;
    }
}

void CSavedataPowerSpot::describeFields(FieldIO& io)
{
    for (auto& [id, unit] : mUnits)
    {
        io.field("enabled", id, unit.enabled);
    }
}

CSavedataPowerSpot::Unit* CSavedataPowerSpot::findUnit(uint32_t id)
{
    const auto found = mUnits.find(id);
    return found != mUnits.end() ? &found->second : nullptr;
}

bool CSavedataPowerSpot::isEnabled(uint32_t id) const
{
    const auto found = mUnits.find(id);
    // An id without a record reads as not enabled.
    return found != mUnits.end() && found->second.enabled;
}

void CSavedataPowerSpot::setEnabled(uint32_t id, bool value)
{
    if (Unit* unit = findUnit(id))
    {
        unit->enabled = value;
    }
    markDirty();
}

std::vector<CSavedataPowerSpot::Unit> CSavedataPowerSpot::getEnabledUnits() const
{
    std::vector<Unit> units;
    for (const auto& pair : mUnits)
    {
        if (pair.second.enabled)
        {
            // These are copies in ascending id order; changing them leaves the stored flags alone.
            units.push_back(pair.second);
        }
    }
    return units;
}

unsigned CSavedataPowerSpot::getEnabledCountByAbility(AbilityKind ability) const
{
    unsigned count = 0;
    for (const CPowerSpotData& row : CDatabase::sharedDatabasePowerSpot()->getDataListByAbility(ability))
    {
        // Going through isEnabled means a row without a record simply adds 0.
        count += isEnabled(row.id) ? 1 : 0;
    }
    return count;
}
