/*
 * Keeps the player's progress with each item: its stock, get and sell counts, and the new and
 * bonus flags. The constructor creates one record for each row of the item table. Setters and
 * loading then work only on those records, and lookups by id answer from a copy, blank when the id
 * has no record. Counts are held to the same caps when changed and when read back, and setters
 * mark the section dirty so that the next save writes it.
 */
#include "game/savedata/CSavedataItem.h"

#include "game/data/CDatabase.h"
#include "game/data/CDatabaseItem.h"
#include "game/savedata/SavedataScalar.h"

#include <algorithm>

CSavedataItem::CSavedataItem()
{
    for (const CItemData& row : CDatabase::sharedDatabaseItem()->getDataList())
    {
        // The id is kept in the record as well as in the map key, because the lists returned below
        // carry records without their keys.
        mUnits[row.id].id = row.id;
    }
}

void CSavedataItem::describeFields(FieldIO& io)
{
    for (auto& [id, unit] : mUnits)
    {
        // Keys are made per item, so item 7 has its stock under "stock_7". The caps match those in
        // the setters, so a count they stored reads back unchanged.
        io.field("stock", id, unit.stock, kMaxStock);
        io.field("get", id, unit.get, kMaxCount);
        io.field("sell", id, unit.sell, kMaxCount);
        io.field("new", id, unit.isNew);
        io.field("bonus", id, unit.bonus);
    }
}

CSavedataItem::Unit* CSavedataItem::findUnit(uint32_t id)
{
    const auto found = mUnits.find(id);
    return found != mUnits.end() ? &found->second : nullptr;
}

CSavedataItem::Unit CSavedataItem::getUnit(uint32_t id) const
{
    const auto found = mUnits.find(id);
    return found != mUnits.end() ? found->second : Unit();
}

std::vector<CSavedataItem::Unit> CSavedataItem::getObtainedUnits() const
{
    std::vector<Unit> units;
    for (const auto& pair : mUnits)
    {
        if (pair.second.isGet())
        {
            units.push_back(pair.second);
        }
    }
    return units;
}

std::vector<CSavedataItem::Unit> CSavedataItem::getNonBonusUnits() const
{
    std::vector<Unit> units;
    for (const auto& pair : mUnits)
    {
        if (!pair.second.bonus)
        {
            units.push_back(pair.second);
        }
    }
    return units;
}

uint32_t CSavedataItem::getStock(uint32_t id) const
{
    return getUnit(id).stock;
}

void CSavedataItem::setStock(uint32_t id, uint32_t n)
{
    if (Unit* unit = findUnit(id))
    {
        unit->stock = std::min(n, kMaxStock);
    }
    markDirty();
}

void CSavedataItem::addStock(uint32_t id, uint32_t n)
{
    // Goes through setStock for the cap. An id without a record reads as 0, and setStock then
    // drops the sum.
    setStock(id, savedatascalar::addSaturated(getStock(id), n));
}

void CSavedataItem::subStock(uint32_t id, uint32_t n)
{
    setStock(id, savedatascalar::subFloored(getStock(id), n));
}

uint32_t CSavedataItem::getGet(uint32_t id) const
{
    return getUnit(id).get;
}

void CSavedataItem::addGet(uint32_t id, uint32_t n)
{
    if (Unit* unit = findUnit(id))
    {
        unit->get = std::min(savedatascalar::addSaturated(unit->get, n), kMaxCount);
    }
    markDirty();
}

void CSavedataItem::addSell(uint32_t id, uint32_t n)
{
    if (Unit* unit = findUnit(id))
    {
        unit->sell = std::min(savedatascalar::addSaturated(unit->sell, n), kMaxCount);
    }
    markDirty();
}

bool CSavedataItem::isGet(uint32_t id) const
{
    return getUnit(id).isGet();
}

bool CSavedataItem::isBonus(uint32_t id) const
{
    return getUnit(id).bonus;
}

void CSavedataItem::setBonus(uint32_t id, bool value)
{
    if (Unit* unit = findUnit(id))
    {
        unit->bonus = value;
    }
    markDirty();
}

bool CSavedataItem::isNew(uint32_t id) const
{
    return getUnit(id).isNew;
}

void CSavedataItem::setNew(uint32_t id, bool value)
{
    if (Unit* unit = findUnit(id))
    {
        unit->isNew = value;
    }
    markDirty();
}

bool CSavedataItem::hasNew() const
{
    return std::any_of(mUnits.begin(), mUnits.end(), [](const auto& pair) { return pair.second.isNew; });
}

unsigned CSavedataItem::getCompletionRate() const
{
    // With no records the division below would be 0 / 0, a NaN whose conversion to unsigned is
    // undefined.
    if (mUnits.empty())
    {
        return 0;
    }
    unsigned known = 0;
    for (const auto& pair : mUnits)
    {
        known += pair.second.isGet() ? 1 : 0;
    }
    // The cast drops the fraction: 199 of 200 items is 99.5 and gives 99, not 100.
    return static_cast<unsigned>(static_cast<float>(known) / static_cast<float>(mUnits.size()) * 100.0f);
}
