#include "game/savedata/CSavedataOrder.h"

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

void CSavedataOrder::writeFields(FieldMap& fields)
{
    for (const auto& [id, unit] : mUnits)
    {
        setUIntWithId(fields, "chara", id, unit.chara);
        setUIntWithId(fields, "item", id, unit.item);
        setUIntWithId(fields, "quantity", id, unit.quantity);
        setUIntWithId(fields, "exp", id, unit.exp);
        setUIntWithId(fields, "wing", id, unit.wing);
        setUIntWithId(fields, "timetoshow", id, unit.timetoshow);
        setUIntWithId(fields, "timelimit", id, unit.timelimit);
        setUIntWithId(fields, "hint", id, unit.hint);
        setBoolWithId(fields, "activated", id, unit.activated);
    }
}

void CSavedataOrder::readFields(const FieldMap& fields)
{
    for (auto& [id, unit] : mUnits)
    {
        getUIntWithId(fields, "chara", id, unit.chara);
        getUIntWithId(fields, "item", id, unit.item);
        getUIntWithId(fields, "quantity", id, unit.quantity);
        getUIntWithId(fields, "exp", id, unit.exp);
        getUIntWithId(fields, "wing", id, unit.wing);
        getUIntWithId(fields, "timetoshow", id, unit.timetoshow);
        getUIntWithId(fields, "timelimit", id, unit.timelimit);
        getUIntWithId(fields, "hint", id, unit.hint);
        getBoolWithId(fields, "activated", id, unit.activated);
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
