/*
 * Keeps the festival of each shrine (its remaining time, three items and rate) beside an enabled
 * flag that is independent of it. Reading bounds the time and rate and checks the items against
 * the item table, while the setters apply their own limits. The single-value getters go through
 * get, so an unknown id yields the value of a default record. A rate of 0 stands for no festival,
 * and clearFestival is what puts a shrine back to it.
 */
#include "game/savedata/CSavedataShrine.h"

#include "game/data/CDatabase.h"
#include "game/data/CDatabaseCombo.h"
#include "game/data/CDatabaseItem.h"

#include <algorithm>
#include <cmath>

namespace
{

// A NaN would pass every min and max unchanged.
float finiteOrZero(float value)
{
    // An infinity also becomes 0 here, so it is not cut down to the maximum by the callers.
    return std::isfinite(value) ? value : 0.0f;
}

} // namespace

CSavedataShrine::CSavedataShrine()
{
    for (uint32_t id = 1; id <= kShrineCount; ++id)
    {
        mUnits[id].id = id;
    }
}

void CSavedataShrine::describeFields(FieldIO& io)
{
    // Worked out once before the loop, since the same limit holds for each shrine.
    const float largestRate = io.isReading() ? getLargestRate() : 0.0f;
    const CDatabaseItem& items = *CDatabase::sharedDatabaseItem();
    for (auto& [id, unit] : mUnits)
    {
        io.field("time", id, unit.time, kMaxTime);
        io.rowId("item1", id, unit.items[0], items);
        io.rowId("item2", id, unit.items[1], items);
        io.rowId("item3", id, unit.items[2], items);
        io.field("rate", id, unit.rate, largestRate);
        // 0 while no festival runs; a festival's rate is never below the one setRate keeps.
        if (io.isReading() && unit.rate > 0.0f && unit.rate < kLowestRate)
        {
            unit.rate = kLowestRate;
            io.note(keyWithId("rate", id), FieldIO::Correction::Range);
        }
        io.field("enabled", id, unit.enabled);
    }
}

// The upper limit for a saved rate is the best rate a combo can give, so it follows the combo
// table.
float CSavedataShrine::getLargestRate()
{
    // Starting from the nameless combo leaves a usable limit even when the table has no rows.
    float largest = CDatabaseCombo::getNamelessComboData().rate;
    for (const CComboData& row : CDatabase::sharedDatabaseCombo()->getRows())
    {
        largest = std::max(largest, row.rate);
    }
    return largest;
}

CSavedataShrine::Unit* CSavedataShrine::findUnit(uint32_t id)
{
    const auto found = mUnits.find(id);
    return found != mUnits.end() ? &found->second : nullptr;
}

CSavedataShrine::Unit CSavedataShrine::get(uint32_t id) const
{
    const auto found = mUnits.find(id);
    return found != mUnits.end() ? found->second : Unit();
}

std::vector<CSavedataShrine::Unit> CSavedataShrine::getUnits() const
{
    std::vector<Unit> units;
    for (const auto& pair : mUnits)
    {
        units.push_back(pair.second);
    }
    return units;
}

std::vector<CSavedataShrine::Unit> CSavedataShrine::getEnabledUnits() const
{
    std::vector<Unit> units;
    for (const auto& pair : mUnits)
    {
        if (pair.second.enabled)
        {
            units.push_back(pair.second);
        }
    }
    return units;
}

float CSavedataShrine::getTime(uint32_t id) const
{
    return get(id).time;
}

void CSavedataShrine::setTime(uint32_t id, float seconds)
{
    if (Unit* unit = findUnit(id))
    {
        // The value is made finite before the cap, so a NaN stores 0 instead of slipping through.
        unit->time = std::min(finiteOrZero(seconds), kMaxTime);
    }
    markDirty();
}

void CSavedataShrine::subTime(uint32_t id, float seconds)
{
    const float time = getTime(id);
    // Takes off no more than is left, so 10 s less 15 s gives 0 and not -5; a NaN amount takes off
    // nothing.
    setTime(id, time - std::min(finiteOrZero(seconds), time));
}

uint32_t CSavedataShrine::getItem(uint32_t id, unsigned index) const
{
    // The index is tested before the array is touched; 0 is also what a slot without an item
    // holds.
    return index < 3 ? get(id).items[index] : 0;
}

void CSavedataShrine::setItem(uint32_t id, unsigned index, uint32_t itemId)
{
    Unit* unit = findUnit(id);
    // An unknown shrine or an index above 2 stores nothing, though the data is still marked dirty.
    if (unit && index < 3)
    {
        unit->items[index] = itemId;
    }
    markDirty();
}

float CSavedataShrine::getRate(uint32_t id) const
{
    return get(id).rate;
}

void CSavedataShrine::setRate(uint32_t id, float rate)
{
    if (Unit* unit = findUnit(id))
    {
        // Passing 0 or a NaN stores kLowestRate, so this setter cannot end a festival.
        unit->rate = std::max(finiteOrZero(rate), kLowestRate);
    }
    markDirty();
}

bool CSavedataShrine::isEnabled(uint32_t id) const
{
    return get(id).enabled;
}

void CSavedataShrine::setEnabled(uint32_t id, bool value)
{
    if (Unit* unit = findUnit(id))
    {
        unit->enabled = value;
    }
    markDirty();
}

float CSavedataShrine::getTotalRate() const
{
    float total = 0.0f;
    for (const auto& pair : mUnits)
    {
        // Sums over the shrines whether enabled or not; one without a festival adds its 0.
        total += pair.second.rate;
    }
    // Keeps the total at 1 or more: with no festival running it is 1, and rates of 1.5 and 2 give
    // 3.5.
    return std::max(total, 1.0f);
}

void CSavedataShrine::clearFestival(uint32_t id)
{
    if (Unit* unit = findUnit(id))
    {
        // Time, items and rate go together, since a rate left above 0 would still count in
        // getTotalRate. The enabled flag stays as it is.
        unit->time = 0.0f;
        unit->items[0] = unit->items[1] = unit->items[2] = 0;
        unit->rate = 0.0f;
    }
    markDirty();
}

bool CSavedataShrine::hasEnabledShrine() const
{
    for (const auto& pair : mUnits)
    {
        if (pair.second.enabled)
        {
            return true;
        }
    }
    return false;
}
