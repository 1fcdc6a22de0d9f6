/*
 * Keeps a fixed row of item slots, where id 0 marks an empty one, together with a search priority
 * and two fever values. Adding and removing rewrite a single slot in place, so the other items
 * keep their positions. Counting and listing skip the zeros.
 */
#include "game/savedata/CSavedataTemple.h"

#include "game/data/CDatabase.h"
#include "game/data/CDatabaseGameParameter.h"
#include "game/data/CDatabaseItem.h"

#include <algorithm>

CSavedataTemple::CSavedataTemple()
    : mSlots(CDatabase::sharedDatabaseGameParameter()->getTempleItemCapacity(6), 0u)
{
}

void CSavedataTemple::describeFields(FieldIO& io)
{
    for (size_t i = 0; i < mSlots.size(); ++i)
    {
        io.rowId("item", static_cast<uint32_t>(i), mSlots[i], *CDatabase::sharedDatabaseItem());
    }
    io.choice("priority", mPriority, kPriorityCount);
    io.field("fevercharge", mFeverCharge, getFeverChargeCap());
    io.field("fevertime", mFeverTime, getFeverTimeCap());
}

void CSavedataTemple::addItem(uint32_t itemId)
{
    const auto slot = std::find(mSlots.begin(), mSlots.end(), 0u);
    if (slot != mSlots.end())
    {
        *slot = itemId;
    }
    markDirty();
}

void CSavedataTemple::removeItem(uint32_t itemId)
{
    const auto slot = std::find(mSlots.begin(), mSlots.end(), itemId);
    // Id 0 would match an empty slot, so it never counts as an item to remove.
    if (itemId != 0 && slot != mSlots.end())
    {
        *slot = 0;
    }
    markDirty();
}

unsigned CSavedataTemple::getItemCount() const
{
    return static_cast<unsigned>(mSlots.size() - std::count(mSlots.begin(), mSlots.end(), 0u));
}

bool CSavedataTemple::hasFreeSlot(unsigned level) const
{
    // The limit is the given level's capacity, not the length of the row: with 3 items and a
    // capacity of 3 this is false even while zeros remain.
    return getItemCount() < CDatabase::sharedDatabaseGameParameter()->getTempleItemCapacity(level);
}

std::vector<uint32_t> CSavedataTemple::getItems() const
{
    std::vector<uint32_t> items;
    for (const uint32_t id : mSlots)
    {
        if (id != 0)
        {
            items.push_back(id);
        }
    }
    return items;
}

void CSavedataTemple::resetFever()
{
    mFeverCharge = 0.0f;
    mFeverTime = 0.0f;
    markDirty();
}
