#include "game/savedata/CSavedataOrder.h"

OrderState CSavedataOrder::Unit::getState() const
{
    if (timetoshow != 0)
        return OrderState::kWaiting;
    if (item == 0)
        return OrderState::kEmpty;
    if (hint == 0 || timelimit != 0)
        return OrderState::kOpen;
    return OrderState::kExpired;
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

void CSavedataOrder::describeFields(FieldIO& io)
{
    for (auto& [id, unit] : mUnits)
    {
        io.field("chara", id, unit.chara);
        io.field("item", id, unit.item);
        io.field("quantity", id, unit.quantity);
        io.field("exp", id, unit.exp);
        io.field("wing", id, unit.wing);
        io.field("timetoshow", id, unit.timetoshow, kWaitAfterClear);
        io.field("timelimit", id, unit.timelimit, kHintTimeLimit);
        io.field("hint", id, unit.hint);
        io.field("activated", id, unit.activated);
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
        if (unit.getState() == OrderState::kOpen && unit.chara == chara)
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
        if (pair.second.getState() == OrderState::kOpen)
        {
            return true;
        }
    }
    return false;
}
