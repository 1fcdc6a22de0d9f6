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
        io.field("state", id, unit.state);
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

uint32_t CSavedataCombo::getState(uint32_t id) const
{
    return getUnit(id).state;
}

void CSavedataCombo::setState(uint32_t id, uint32_t state)
{
    if (Unit* unit = findUnit(id))
    {
        unit->state = state;
    }
    markDirty();
}

unsigned CSavedataCombo::getDiscoveredCount() const
{
    unsigned count = 0;
    for (const auto& pair : mUnits)
    {
        count += pair.second.state == 2 ? 1 : 0;
    }
    return count;
}

std::vector<CSavedataCombo::Unit> CSavedataCombo::getUnknownComboIds(unsigned rarity) const
{
    const CDatabaseCombo* table = CDatabase::sharedDatabaseCombo();
    std::vector<Unit> units;
    for (const auto& pair : mUnits)
    {
        if (pair.second.state == 0 && (rarity == 0 || table->getData(pair.first).rarity == rarity))
        {
            units.push_back(pair.second);
        }
    }
    return units;
}
