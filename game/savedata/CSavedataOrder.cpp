#include "game/savedata/CSavedataOrder.h"

#include <type_traits>

unsigned CSavedataOrder::Unit::getState() const
{
    if (timetoshow != 0)
        return 0;
    if (item == 0)
        return 1;
    if (hint == 0 || timelimit != 0)
        return 2;
    return 3;
}

void CSavedataOrder::Unit::clear()
{
    const uint32_t keep = id;
    *this = Unit();
    id = keep;
}

CSavedataOrder::CSavedataOrder()
{
    for (uint32_t id = 1; id <= kSlotCount; ++id)
    {
        mUnits[id].id = id;
    }
}

namespace
{

// A unit's stored fields with their keys (the id is the key's suffix), for writing and reading alike.
template <class Unit, class Visit> void visitFields(Unit& unit, Visit visit)
{
    visit("chara", unit.chara);
    visit("item", unit.item);
    visit("quantity", unit.quantity);
    visit("exp", unit.exp);
    visit("wing", unit.wing);
    visit("timetoshow", unit.timetoshow);
    visit("timelimit", unit.timelimit);
    visit("hint", unit.hint);
    visit("activated", unit.activated);
}

} // namespace

void CSavedataOrder::writeFields(FieldMap& fields)
{
    for (const auto& [id, unit] : mUnits)
    {
        const uint32_t key = id;
        visitFields(unit,
                    [&fields, key](const char* name, const auto& value)
                    {
                        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, bool>)
                            setBoolWithId(fields, name, key, value);
                        else
                            setUIntWithId(fields, name, key, value);
                    });
    }
}

void CSavedataOrder::readFields(const FieldMap& fields)
{
    for (auto& [id, unit] : mUnits)
    {
        const uint32_t key = id;
        visitFields(unit,
                    [&fields, key](const char* name, auto& value)
                    {
                        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, bool>)
                            getBoolWithId(fields, name, key, value);
                        else
                            getUIntWithId(fields, name, key, value);
                    });
    }
}

CSavedataOrder::Unit CSavedataOrder::getUnit(uint32_t id) const
{
    const auto found = mUnits.find(id);
    return found != mUnits.end() ? found->second : Unit();
}

void CSavedataOrder::setUnit(const Unit& unit)
{
    const auto found = mUnits.find(unit.id);
    if (found != mUnits.end())
    {
        found->second = unit;
    }
    markDirty();
}

void CSavedataOrder::setActivated(uint32_t id, bool value)
{
    const auto found = mUnits.find(id);
    if (found != mUnits.end())
    {
        found->second.activated = value;
    }
    markDirty();
}

uint32_t CSavedataOrder::findOpenOrderByChara(uint32_t chara) const
{
    for (const auto& [id, unit] : mUnits)
    {
        if (unit.getState() == 2 && unit.chara == chara)
        {
            return id;
        }
    }
    return 0;
}

bool CSavedataOrder::hasOpenOrder() const
{
    for (const auto& pair : mUnits)
    {
        if (pair.second.getState() == 2)
        {
            return true;
        }
    }
    return false;
}
