#include "game/savedata/CSavedataRummyMission.h"

#include "game/data/CDatabase.h"
#include "game/data/CDatabaseRummyMission.h"

CSavedataRummyMission::CSavedataRummyMission()
{
    for (const auto& row : CDatabase::sharedDatabaseRummyMission()->getDataList())
    {
        mUnits[row.id].id = row.id;
    }
}

void CSavedataRummyMission::writeFields(FieldMap& fields)
{
    for (const auto& pair : mUnits)
    {
        setBoolWithId(fields, "cleared", pair.first, pair.second.cleared);
    }
}

void CSavedataRummyMission::readFields(const FieldMap& fields)
{
    for (auto& pair : mUnits)
    {
        getBoolWithId(fields, "cleared", pair.first, pair.second.cleared);
    }
}

CSavedataRummyMission::Unit* CSavedataRummyMission::findUnit(uint32_t id)
{
    const auto found = mUnits.find(id);
    return found != mUnits.end() ? &found->second : nullptr;
}

bool CSavedataRummyMission::isCleared(uint32_t id) const
{
    const auto found = mUnits.find(id);
    return found != mUnits.end() && found->second.cleared;
}

void CSavedataRummyMission::setCleared(uint32_t id, bool value)
{
    if (Unit* unit = findUnit(id))
    {
        unit->cleared = value;
    }
    markDirty();
}
