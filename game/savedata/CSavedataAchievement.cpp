/*
 * Keeps one cleared flag per title, in records that only the constructor creates from the master
 * table. Loading and setCleared change flags of existing records and never add one. The lists
 * handed out are copies in ascending id order.
 */
#include "game/savedata/CSavedataAchievement.h"

#include "game/data/CDatabase.h"
#include "game/data/CDatabaseAchievement.h"

CSavedataAchievement::CSavedataAchievement()
{
    // The table must be filled before this runs, as a row added later gets no record.
    for (const auto& row : CDatabase::sharedDatabaseAchievement()->getDataList())
    {
        mUnits[row.id].id = row.id;
    }
}

void CSavedataAchievement::describeFields(FieldIO& io)
{
    // Driven by the records, not by the stored text: a flag whose id left the table is ignored on
    // load and gone after the next save.
    for (auto& [id, unit] : mUnits)
    {
        io.field("cleared", id, unit.cleared);
    }
}

// A flag changed through this pointer does not mark the section dirty; setCleared does.
CSavedataAchievement::Unit* CSavedataAchievement::findUnit(uint32_t id)
{
    const auto found = mUnits.find(id);
    return found != mUnits.end() ? &found->second : nullptr;
}

bool CSavedataAchievement::isCleared(uint32_t id) const
{
    const auto found = mUnits.find(id);
    return found != mUnits.end() && found->second.cleared;
}

void CSavedataAchievement::setCleared(uint32_t id, bool value)
{
    if (Unit* unit = findUnit(id))
    {
        unit->cleared = value;
    }
    markDirty();
}

std::vector<CSavedataAchievement::Unit> CSavedataAchievement::getUnits() const
{
    std::vector<Unit> units;
    units.reserve(mUnits.size());
    for (const auto& pair : mUnits)
    {
        units.push_back(pair.second);
    }
    return units;
}

std::vector<CSavedataAchievement::Unit> CSavedataAchievement::getClearedUnits() const
{
    std::vector<Unit> units;
    for (const auto& pair : mUnits)
    {
        if (pair.second.cleared)
        {
            units.push_back(pair.second);
        }
    }
    return units;
}

std::vector<CSavedataAchievement::Unit> CSavedataAchievement::getUnclearedUnits() const
{
    std::vector<Unit> units;
    for (const auto& pair : mUnits)
    {
        if (!pair.second.cleared)
        {
            units.push_back(pair.second);
        }
    }
    return units;
}

unsigned CSavedataAchievement::getClearedCount() const
{
    unsigned count = 0;
    for (const auto& pair : mUnits)
    {
        // Gives the size of getClearedUnits without copying any record.
        count += pair.second.cleared ? 1 : 0;
    }
    return count;
}
