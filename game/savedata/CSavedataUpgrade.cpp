/*
 * Holds one unit for each row of the upgrade table, created by the constructor as not visible and
 * marked new. Loading, setters and queries work on those units alone, so an id outside the table
 * reads false and is not stored. Ability levels are not saved; they are worked out from the rows
 * whose unit is visible.
 */
#include "game/savedata/CSavedataUpgrade.h"

#include "game/data/CDatabase.h"
#include "game/data/CDatabaseUpgrade.h"

#include <algorithm>

CSavedataUpgrade::CSavedataUpgrade()
{
    for (const CUpgradeData& row : CDatabase::sharedDatabaseUpgrade()->getDataList())
    {
        mUnits[row.id].id = row.id;
    }
}

void CSavedataUpgrade::describeFields(FieldIO& io)
{
    for (auto& [id, unit] : mUnits)
    {
        io.field("visible", id, unit.visible);
        io.field("new", id, unit.isNew);
    }
}

// The pointer leads into the map itself, so a change made through it is kept, but unlike the
// setters it does not mark the section dirty.
CSavedataUpgrade::Unit* CSavedataUpgrade::findUnit(uint32_t id)
{
    const auto found = mUnits.find(id);
    return found != mUnits.end() ? &found->second : nullptr;
}

// The units are copies in ascending id, the map's order; changing them does not change the save.
std::vector<CSavedataUpgrade::Unit> CSavedataUpgrade::collect(bool visible) const
{
    std::vector<Unit> units;
    for (const auto& pair : mUnits)
    {
        if (pair.second.visible == visible)
        {
            units.push_back(pair.second);
        }
    }
    return units;
}

std::vector<CSavedataUpgrade::Unit> CSavedataUpgrade::getLockedIds() const
{
    return collect(false);
}

std::vector<CSavedataUpgrade::Unit> CSavedataUpgrade::getUnlockedIds() const
{
    return collect(true);
}

bool CSavedataUpgrade::isVisible(uint32_t id) const
{
    const auto found = mUnits.find(id);
    return found != mUnits.end() && found->second.visible;
}

void CSavedataUpgrade::setVisible(uint32_t id, bool value)
{
    if (Unit* unit = findUnit(id))
    {
        unit->visible = value;
    }
    markDirty();
}

bool CSavedataUpgrade::isNew(uint32_t id) const
{
    const auto found = mUnits.find(id);
    return found != mUnits.end() && found->second.isNew;
}

void CSavedataUpgrade::setNew(uint32_t id, bool value)
{
    if (Unit* unit = findUnit(id))
    {
        unit->isNew = value;
    }
    markDirty();
}

bool CSavedataUpgrade::isAllVisible() const
{
    return std::all_of(mUnits.begin(), mUnits.end(), [](const auto& pair) { return pair.second.visible; });
}

unsigned CSavedataUpgrade::getLevel(AbilityKind kind) const
{
    unsigned level = 0;
    // Walked in place: the game clock asks for a level at every step.
    for (const CUpgradeData& row : CDatabase::sharedDatabaseUpgrade()->getRows())
    {
        if (row.kind == kind && isVisible(row.id))
        {
            // The highest level wins, not the number of upgrades: with levels 1 and 3 visible and
            // 2 not, the result is 3.
            level = std::max(level, row.level);
        }
    }
    return level;
}
