/*
 * Keeps one record per row of the combo table and answers how far the player has got with each.
 * The constructor creates the records; loading and setting a state work only on those, so an id
 * outside the table never gains one here. Reading such an id gives a blank record, hence kUnknown.
 */
#include "game/savedata/CSavedataCombo.h"

#include "game/data/CDatabase.h"
#include "game/data/CDatabaseCombo.h"

CSavedataCombo::CSavedataCombo()
{
    for (const CComboData& row : CDatabase::sharedDatabaseCombo()->getDataList())
    {
        mUnits[row.id].id = row.id;
    }
}

void CSavedataCombo::describeFields(FieldIO& io)
{
    for (auto& [id, unit] : mUnits)
    {
        // The count is 3, so a stored 0 to 2 is taken, while a 3 leaves the state as it was before
        // reading. A state added after kHeld must raise this count.
        io.choice("state", id, unit.state, static_cast<uint32_t>(ComboState::kHeld) + 1);
    }
}

CSavedataCombo::Unit* CSavedataCombo::findUnit(uint32_t id)
{
    const auto found = mUnits.find(id);
    return found != mUnits.end() ? &found->second : nullptr;
}

CSavedataCombo::Unit CSavedataCombo::getUnit(uint32_t id) const
{
    const auto found = mUnits.find(id);
    return found != mUnits.end() ? found->second : Unit();
}

ComboState CSavedataCombo::getState(uint32_t id) const
{
    return static_cast<ComboState>(getUnit(id).state);
}

void CSavedataCombo::setState(uint32_t id, ComboState state)
{
    if (Unit* unit = findUnit(id))
    {
        unit->state = static_cast<uint32_t>(state);
    }
    markDirty();
}

unsigned CSavedataCombo::getDiscoveredCount() const
{
    unsigned count = 0;
    for (const auto& pair : mUnits)
    {
        count += static_cast<ComboState>(pair.second.state) == ComboState::kHeld ? 1 : 0;
    }
    return count;
}

std::vector<CSavedataCombo::Unit> CSavedataCombo::getUnknownComboIds(unsigned rarity) const
{
    const CDatabaseCombo* table = CDatabase::sharedDatabaseCombo();
    std::vector<Unit> units;
    for (const auto& pair : mUnits)
    {
        if (static_cast<ComboState>(pair.second.state) == ComboState::kUnknown &&
            (rarity == 0 || table->getData(pair.first).rarity == rarity))
        {
            units.push_back(pair.second);
        }
    }
    return units;
}
