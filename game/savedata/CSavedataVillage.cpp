/*
 * Keeps the saved state of every village in a map by id, filled once from the village table and
 * never extended afterwards. Reads go through get, which hands out a copy, and writes through
 * findUnit, which gives access to the stored unit. The timers are lowered by reading, subtracting
 * and storing again through their setters. The village table also sets the limits: setLevel
 * applies the top level at once, while describeFields checks levels, items and timers against
 * theirs when a save is read.
 */
#include "game/savedata/CSavedataVillage.h"

#include "game/data/CDatabase.h"
#include "game/data/CDatabaseVillage.h"
#include "game/savedata/SavedataScalar.h"

#include <algorithm>

// The village table must be loaded before this runs: an id absent here gets no unit later, and its
// setters then store nothing. The id is repeated inside the unit because getUnits hands out units
// without their map keys.
CSavedataVillage::CSavedataVillage()
{
    for (const CVillageData& row : CDatabase::sharedDatabaseVillage()->getDataList())
    {
        mUnits[row.id].id = row.id;
    }
}

void CSavedataVillage::describeFields(FieldIO& io)
{
    // Finding the limit walks the whole village table, so it is done once before the loop.
    const uint32_t longestItemTime = io.isReading() ? getLongestItemTime() : 0;
    for (auto& [id, unit] : mUnits)
    {
        // The level has to come before the item, since the number of items on offer is worked out
        // from the level just read.
        io.field("level", id, unit.level, getMaxLevel(id));
        // A position in the items the village offers at its level, 0 before the first.
        io.field("item", id, unit.item);
        // The position counts from 1, so the count itself is still valid. A town at level 2 offers
        // 2 items: 2 is kept, 3 goes back to 0. In ruins the count is 0 and only 0 passes.
        if (io.isReading() && unit.item > getItemCount(id, unit.level))
        {
            unit.item = 0;
            io.note(keyWithId("item", id), FieldIO::Correction::Unknown);
        }
        io.field("eventtime", id, unit.eventtime, kLongestEventTime);
        io.field("itemtime", id, unit.itemtime, longestItemTime);
        io.field("new", id, unit.isNew);
    }
}

// Null for an id the table did not have. The pointer aims into the map, so changes through it are
// changes to the save, and the caller has to mark them dirty.
CSavedataVillage::Unit* CSavedataVillage::findUnit(uint32_t id)
{
    const auto found = mUnits.find(id);
    return found != mUnits.end() ? &found->second : nullptr;
}

// An unknown id reads as a default unit: level 0, thus not revived, with no item, time or mark.
// Nothing is inserted by asking.
CSavedataVillage::Unit CSavedataVillage::get(uint32_t id) const
{
    const auto found = mUnits.find(id);
    return found != mUnits.end() ? found->second : Unit();
}

std::vector<CSavedataVillage::Unit> CSavedataVillage::getUnits() const
{
    std::vector<Unit> units;
    for (const auto& pair : mUnits)
    {
        units.push_back(pair.second);
    }
    return units;
}

// The units come in ascending id order, the order of the map.
std::vector<CSavedataVillage::Unit> CSavedataVillage::getRevivedUnits() const
{
    std::vector<Unit> units;
    for (const auto& pair : mUnits)
    {
        if (pair.second.isRevived())
        {
            units.push_back(pair.second);
        }
    }
    return units;
}

bool CSavedataVillage::isRevived(uint32_t id) const
{
    return get(id).isRevived();
}

uint32_t CSavedataVillage::getLevel(uint32_t id) const
{
    return get(id).level;
}

uint32_t CSavedataVillage::getMaxLevel(uint32_t id)
{
    return CDatabase::sharedDatabaseVillage()->getData(id).maxLevel;
}

uint32_t CSavedataVillage::getItemCount(uint32_t id, uint32_t level)
{
    const CVillageData* row = CDatabase::sharedDatabaseVillage()->findData(id);
    if (!row || id == kStartVillageId || level == 0)
    {
        return 0;
    }
    // A town gives 2 at level 2 and 3 at level 5; anything else that is revived gives 1 whatever
    // its level.
    return row->isTown() ? std::min<uint32_t>(level, 3) : 1;
}

uint32_t CSavedataVillage::getLongestItemTime()
{
    uint32_t longest = 0;
    for (const CVillageData& row : CDatabase::sharedDatabaseVillage()->getRows())
    {
        longest = std::max<uint32_t>(longest, row.interval);
    }
    return longest;
}

void CSavedataVillage::setLevel(uint32_t id, uint32_t level)
{
    if (Unit* unit = findUnit(id))
    {
        unit->level = std::min(level, getMaxLevel(id));
    }
    // The data is marked dirty even when the id was unknown or the value did not change; the other
    // setters do the same.
    markDirty();
}

void CSavedataVillage::addLevel(uint32_t id, uint32_t n)
{
    // The sum is cut to the top level by setLevel: level 3 plus 2 with a top level of 4 stores 4.
    setLevel(id, savedatascalar::addSaturated(getLevel(id), n));
}

uint32_t CSavedataVillage::getItem(uint32_t id) const
{
    return get(id).item;
}

void CSavedataVillage::setItem(uint32_t id, uint32_t item)
{
    if (Unit* unit = findUnit(id))
    {
        // Stored without a range check; the position is compared with the items on offer when the
        // save is next read.
        unit->item = item;
    }
    markDirty();
}

uint32_t CSavedataVillage::getEventTime(uint32_t id) const
{
    return get(id).eventtime;
}

void CSavedataVillage::setEventTime(uint32_t id, uint32_t seconds)
{
    if (Unit* unit = findUnit(id))
    {
        // Not limited here, but a value above kLongestEventTime exceeds the limit describeFields
        // sets for the field.
        unit->eventtime = seconds;
    }
    markDirty();
}

void CSavedataVillage::subEventTime(uint32_t id, uint32_t seconds)
{
    setEventTime(id, savedatascalar::subFloored(getEventTime(id), seconds));
}

void CSavedataVillage::setItemTime(uint32_t id, uint32_t seconds)
{
    if (Unit* unit = findUnit(id))
    {
        unit->itemtime = seconds;
    }
    markDirty();
}

void CSavedataVillage::subItemTime(uint32_t id, uint32_t seconds)
{
    setItemTime(id, savedatascalar::subFloored(get(id).itemtime, seconds));
}

bool CSavedataVillage::isNew(uint32_t id) const
{
    return get(id).isNew;
}

void CSavedataVillage::setNew(uint32_t id, bool value)
{
    if (Unit* unit = findUnit(id))
    {
        unit->isNew = value;
    }
    markDirty();
}

bool CSavedataVillage::hasRevivedOfType(VillageKind type) const
{
    const CDatabaseVillage* table = CDatabase::sharedDatabaseVillage();
    for (const auto& [id, unit] : mUnits)
    {
        // With only the start village revived, the answer is still false.
        if (id != kStartVillageId && unit.isRevived() && table->getData(id).type == type)
        {
            return true;
        }
    }
    return false;
}

bool CSavedataVillage::hasRevivedVillage() const
{
    return hasRevivedOfType(VillageKind::kVillage);
}

bool CSavedataVillage::hasRevivedTown() const
{
    return hasRevivedOfType(VillageKind::kTown);
}

bool CSavedataVillage::hasNewTown() const
{
    const CDatabaseVillage* table = CDatabase::sharedDatabaseVillage();
    for (const auto& [id, unit] : mUnits)
    {
        // Only the mark counts here: neither the level nor the start village's id is looked at.
        if (unit.isNew && table->getData(id).isTown())
        {
            return true;
        }
    }
    return false;
}
