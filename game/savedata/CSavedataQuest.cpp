/*
 * Keeps a cleared flag for each row of the quest table. The ids are fixed at construction, so
 * loading and setCleared can change flags but not add quests.
 */
#include "game/savedata/CSavedataQuest.h"

#include "game/data/CDatabase.h"
#include "game/data/CDatabaseQuest.h"

CSavedataQuest::CSavedataQuest()
{
    for (const auto& row : CDatabase::sharedDatabaseQuest()->getDataList())
    {
        mUnits[row.id].id = row.id;
    }
}

void CSavedataQuest::describeFields(FieldIO& io)
{
    for (auto& [id, unit] : mUnits)
    {
        io.field("cleared", id, unit.cleared);
    }
}

// Does not mark the data dirty when the caller writes through the pointer.
CSavedataQuest::Unit* CSavedataQuest::findUnit(uint32_t id)
{
    const auto found = mUnits.find(id);
    return found != mUnits.end() ? &found->second : nullptr;
}

bool CSavedataQuest::isCleared(uint32_t id) const
{
    const auto found = mUnits.find(id);
    // A quest without a record reads as not cleared.
    return found != mUnits.end() && found->second.cleared;
}

void CSavedataQuest::setCleared(uint32_t id, bool value)
{
    if (Unit* unit = findUnit(id))
    {
        unit->cleared = value;
    }
    markDirty();
}
