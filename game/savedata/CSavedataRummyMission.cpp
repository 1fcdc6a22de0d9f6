/*
 * Keeps a cleared flag for each row of the rummy mission table, whose rows must be available at
 * construction. Later calls find records by id and never create one.
 */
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

void CSavedataRummyMission::describeFields(FieldIO& io)
{
    // Saved flags are looked up by the table's current ids only.
    for (auto& [id, unit] : mUnits)
    {
        io.field("cleared", id, unit.cleared);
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
    // The lookup avoids operator[], which would insert a record for an unknown id.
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
