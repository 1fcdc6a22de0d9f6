/*
 * Keeps a fixed set of order slots, derives each slot's state from its fields and repairs slots as
 * they are read from a save. describeFields first reads a whole slot, then readAsAnOrderOrNone
 * either accepts it as an order, raising amounts that are too low, or empties it down to its wait.
 * Changes in play go through setUnit and setActivated, which ignore unknown slot ids. The searches
 * for open orders rely on getState instead of testing the fields themselves.
 */
#include "game/savedata/CSavedataOrder.h"

#include "game/data/CDatabase.h"
#include "game/data/CDatabaseCombo.h"
#include "game/data/CDatabaseItem.h"
#include "game/data/CDatabaseMapCharacter.h"

#include <utility>

namespace
{

// While a table holds no row (it did not load) every id is taken as one of its rows.
template <class Table> bool isRow(const Table& table, uint32_t id)
{
    // Without this, a table that failed to load would make every saved order look unknown and wipe
    // it.
    return table.getRows().empty() || table.findData(id) != nullptr;
}

} // namespace

OrderState CSavedataOrder::Unit::getState() const
{
    // The wait is tested first, so a slot with time left to wait is waiting even if its item is
    // set.
    if (timetoshow != 0)
        return OrderState::kWaiting;
    if (item == 0)
        return OrderState::kEmpty;
    // An order without a hint has no deadline and stays open at timelimit 0; with hint 5 and
    // timelimit 0 it is expired.
    if (hint == 0 || timelimit != 0)
        return OrderState::kOpen;
    return OrderState::kExpired;
}

void CSavedataOrder::Unit::clear()
{
    // The id has to survive the reset, because setUnit finds the slot by it.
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
        io.field("quantity", id, unit.quantity, kMostItems);
        io.field("exp", id, unit.exp, kMostExp);
        io.field("wing", id, unit.wing, kMostWings);
        io.field("timetoshow", id, unit.timetoshow, kWaitAfterClear);
        io.field("timelimit", id, unit.timelimit, kHintTimeLimit);
        io.field("hint", id, unit.hint);
        io.field("activated", id, unit.activated);
        // Has to come after the last field of the slot, since the check weighs the fields against
        // each other.
        if (io.isReading())
        {
            readAsAnOrderOrNone(io, unit);
        }
    }
}

void CSavedataOrder::readAsAnOrderOrNone(FieldIO& io, Unit& unit)
{
    const char* unknown = nullptr;
    if (unit.item != 0)
    {
        // The checks stop at the first failure, so a rejected order is noted under one key only.
        if (!isRow(*CDatabase::sharedDatabaseItem(), unit.item))
        {
            // Only the first unknown reference is reported; the slot is emptied below.
            unknown = "item";
        }
        else if (unit.chara == 0 || !isRow(*CDatabase::sharedDatabaseMapCharacter(), unit.chara))
        {
            unknown = "chara";
        }
        else if (unit.hint != 0 && !isRow(*CDatabase::sharedDatabaseCombo(), unit.hint))
        {
            unknown = "hint";
        }
        else
        {
            // An order of the game's: it asks and pays at least what the rules give at rank 0.
            const auto atLeast = [&](const char* key, uint32_t& value, uint32_t lowest)
            {
                // Only the lower bound is left to apply here, as the upper ones were passed along
                // with the fields in describeFields.
                if (value < lowest)
                {
                    value = lowest;
                    io.note(keyWithId(key, unit.id), FieldIO::Correction::Range);
                }
            };
            // A saved quantity of 1 becomes 2 and is noted; a quantity of 2 passes untouched.
            atLeast("quantity", unit.quantity, kFewestItems);
            atLeast("exp", unit.exp, kLeastExp);
            // An accepted order leaves here; whatever goes on past this block is emptied.
            return;
        }
    }
    // The item is not listed because this table is used only when it is 0, and timetoshow is not
    // because an empty slot may keep it.
    static const std::pair<const char*, uint32_t Unit::*> kOrderFields[] = {
        {"chara", &Unit::chara}, {"quantity", &Unit::quantity},   {"exp", &Unit::exp},
        {"wing", &Unit::wing},   {"timelimit", &Unit::timelimit}, {"hint", &Unit::hint},
    };
    if (unknown != nullptr)
    {
        io.note(keyWithId(unknown, unit.id), FieldIO::Correction::Unknown);
    }
    else
    {
        // The slot has no item, so each non-zero value is a leftover and gets its own note; a slot
        // that is already empty gets none.
        for (const auto& [key, member] : kOrderFields)
        {
            if (unit.*member != 0)
            {
                io.note(keyWithId(key, unit.id), FieldIO::Correction::Unknown);
            }
        }
        // Handled apart because a bool member does not fit the table's uint32_t member pointers.
        if (unit.activated)
        {
            io.note(keyWithId("activated", unit.id), FieldIO::Correction::Unknown);
        }
    }
    // The wait for the next order is the slot's own, whatever it held.
    const uint32_t wait = unit.timetoshow;
    unit.clear();
    // An order with an unknown item and a wait of 120 ends up empty but still waiting 120; with no
    // wait its state is kEmpty.
    unit.timetoshow = wait;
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
    // Reached for an unknown id too, where nothing was stored.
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
    // The map is ordered by id, so the lowest matching slot wins.
    for (const auto& [id, unit] : mUnits)
    {
        if (unit.getState() == OrderState::kOpen && unit.chara == chara)
        {
            return id;
        }
    }
    // Cannot be mistaken for a slot, as the ids start at 1.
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
