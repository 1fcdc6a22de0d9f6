// The access point's villager orders (slots, candidates, delivery, listening to villagers) and the
// item bonuses that ready with them.
//
// Sections (each marked below as "// --- name ---"): orders, listening and bonuses.

#include "game/savedata/CSavedataUtility.h"

#include "engine/core/Log.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseItem.h"
#include "game/data/CDatabaseMap.h"
#include "game/data/CDatabaseMapCharacter.h"
#include "game/data/CDatabaseVillage.h"
#include "game/savedata/CSavedataCombo.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataLog.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/savedata/SavedataUtilityShared.h"

#include <algorithm>

using savedatautility::parameters;
using savedatautility::villageTable;

namespace
{

// Stops at 0 instead of letting the unsigned value wrap: 5 less 8 gives 5 - min(5, 8) = 0.
uint32_t subFloored(uint32_t value, uint32_t amount)
{
    return value - std::min(value, amount);
}

} // namespace

// --- orders ---

unsigned CSavedataUtility::getOrderSlotCount() const
{
    // The ability's level is the number of open slots, cut to kSlotCount so that a loop over ids 1
    // to this count stays within the slots that exist. Level 0 means no slots.
    return std::min(getSavedataUpgrade()->getLevel(AbilityKind::kOrders), CSavedataOrder::kSlotCount);
}

// Runs each open slot's timer down by elapsed, then asks for the state a second time, so that a
// slot whose timer has just reached 0 is refilled or cleared in the same call. An elapsed of 0 is
// valid and only handles states that are already due, which listenToVillagers relies on.
void CSavedataUtility::updateOrders(unsigned elapsed)
{
    CSavedataOrder* orders = getSavedataOrder();
    const unsigned count = getOrderSlotCount();
    for (uint32_t id = 1; id <= count; ++id)
    {
        // The slot is a local copy, so changes to it are lost unless setUnit stores them. Each
        // branch of the switch below accounts for that.
        CSavedataOrder::Unit slot = orders->getUnit(id);
        const OrderState state = slot.getState();
        if (state == OrderState::kWaiting)
        {
            slot.timetoshow = subFloored(slot.timetoshow, elapsed);
        }
        else if (state == OrderState::kOpen && slot.activated && slot.hint != 0)
        {
            // The limit runs only for an activated order that carries a hint. An open order
            // without one keeps its timelimit unchanged.
            slot.timelimit = subFloored(slot.timelimit, elapsed);
        }
        switch (slot.getState())
        {
        case OrderState::kEmpty:
            // pickOrderCandidate stores the slot on every path, so there is no setUnit here.
            pickOrderCandidate(slot);
            break;
        case OrderState::kExpired:
            // clearOrder works from its own copy and stores it. Storing this one afterwards would
            // bring the expired order back.
            clearOrder(id);
            break;
        default:
            orders->setUnit(slot);
            break;
        }
    }
}

// Collects the clients who could place an order now: no open order of their own, a map the
// player's rank has reached, and at least one position on that map as it is saved at present.
std::vector<CMapCharacterData> CSavedataUtility::getOrderCharacters() const
{
    std::vector<CMapCharacterData> result;
    const CSavedataUser* user = getSavedataUser();
    const CSavedataOrder* orders = getSavedataOrder();
    for (const CMapCharacterData& row : CDatabase::sharedDatabaseMapCharacter()->getRows())
    {
        if (row.kind != MapCharacterKind::kClient || orders->findOpenOrderByChara(row.id) != 0 ||
            user->getRank() < parameters()->getMapOpenRank(row.map, user->isClear()))
        {
            continue;
        }
        const CDatabaseMap* data = CDatabase::sharedDatabaseMap(row.map);
        const CSavedataMap* save = getSavedataMap(row.map);
        if (!data || !save || data->getCharacterPositionMapData(row.point, save).empty())
        {
            continue;
        }
        result.push_back(row);
    }
    return result;
}

// Group 0 matches items of every group. Obtained ids without a row in the item table are left out.
std::vector<CItemData> CSavedataUtility::getObtainedItems(unsigned group) const
{
    std::vector<CItemData> result;
    for (const CSavedataItem::Unit& unit : getSavedataItem()->getObtainedUnits())
    {
        const CItemData* row = CDatabase::sharedDatabaseItem()->findData(unit.id);
        if (row && (group == 0 || row->group == group))
        {
            result.push_back(*row);
        }
    }
    return result;
}

// Fills an empty slot in stages: a random client, an item from the group that client asks for,
// then amounts based on the player's rank, and perhaps a hint. If no client or no item fits, the
// slot goes back to waiting for kOrderRetryWait.
void CSavedataUtility::pickOrderCandidate(CSavedataOrder::Unit& slot)
{
    CSavedataOrder* orders = getSavedataOrder();
    const std::vector<CMapCharacterData> characters = getOrderCharacters();
    if (characters.empty())
    {
        slot.timetoshow = kOrderRetryWait;
        orders->setUnit(slot);
        return;
    }
    // The empty check above keeps size() - 1 from wrapping to a huge upper bound.
    const CMapCharacterData& chara =
        characters[getRandomInt(0, static_cast<unsigned>(characters.size() - 1))];
    std::vector<CItemData> items = getObtainedItems(chara.requestCategory);
    if (items.empty())
    {
        slot.timetoshow = kOrderRetryWait;
        orders->setUnit(slot);
        return;
    }
    const CSavedataItem* stock = getSavedataItem();
    // Largest stock first, with ties settled by the lower id, so the order does not depend on how
    // the units were listed.
    std::sort(items.begin(), items.end(),
              [stock](const CItemData& a, const CItemData& b)
              {
                  const uint32_t sa = stock->getStock(a.id);
                  const uint32_t sb = stock->getStock(b.id);
                  return sa > sb || (sa == sb && a.id < b.id);
              });
    const float r = getRandomFloat();
    // Favours the item held in the largest number: a draw of 0.05 takes the third, 0.2 the second
    // and 0.5 the first.
    size_t position = r < 0.1f ? 2 : (r < 0.3f ? 1 : 0);
    // With fewer than three items the last one is taken instead: for a single item, position 2
    // becomes 0.
    position = std::min(position, items.size() - 1);
    const CItemData& item = items[position];

    const double rank = getSavedataUser()->getRank();
    // At rank 3 a draw of 0.5 gives the factor 1.0, so the quantity is 35; a separate draw of 0.5
    // gives 30 exp. The exp is never below 15 at this point.
    double quantity = std::trunc((rank * 10.0 + 5.0) * (0.9 + 0.2 * getRandomFloat()));
    double exp = std::max(std::trunc(rank * 10.0 * (0.9 + 0.2 * getRandomFloat())), 15.0);
    if (item.rank >= 2)
    {
        // Items of a higher rank are asked for in smaller numbers and pay more: 35 pieces for 30
        // exp become 17 for 60 here, and 26 for 45 at item rank 1.
        quantity = std::trunc(quantity * 0.5);
        exp = std::trunc(exp * 2.0);
    }
    else if (item.rank == 1)
    {
        quantity = std::trunc(quantity * 0.75);
        exp = std::trunc(exp * 1.5);
    }
    slot.chara = chara.id;
    slot.item = item.id;
    slot.quantity = static_cast<uint32_t>(quantity);
    slot.exp = static_cast<uint32_t>(exp);

    // Items of rank 0 never bring a hint, and neither does any item while no shrine is enabled.
    if (item.rank != 0 && getSavedataShrine()->hasEnabledShrine() && getRandomFloat() <= 0.5f)
    {
        const std::vector<CSavedataCombo::Unit> unknown = getSavedataCombo()->getUnknownComboIds(3);
        if (!unknown.empty())
        {
            // A hinted order pays double, on top of the item rank's factor, but gets a time limit
            // that updateOrders counts down once the order is activated.
            slot.exp *= 2;
            slot.hint = unknown[getRandomInt(0, static_cast<unsigned>(unknown.size() - 1))].id;
            slot.timelimit = kHintTimeLimit;
        }
    }
    orders->setUnit(slot);
}

// The return value tells whether the player gained a level, not whether the order went through: it
// is false both for a refusal and for a delivery without a new level. Callers who need the
// difference pass delivered, which may be null.
bool CSavedataUtility::completeOrder(unsigned slotId, bool* delivered)
{
    if (delivered)
    {
        *delivered = false;
    }
    CSavedataOrder* orders = getSavedataOrder();
    CSavedataOrder::Unit slot = orders->getUnit(slotId);
    CSavedataItem* items = getSavedataItem();
    // Checked here, at the moment of giving: a window's earlier check may be stale.
    if (slot.id == 0 || slot.getState() != OrderState::kOpen || items->getStock(slot.item) < slot.quantity)
    {
        engine::log("Savedata: order %u cannot be delivered now", slotId);
        return false;
    }
    // The rewards and the stock change read the slot's fields, so they have to come before
    // slot.clear().
    const bool gained = addExp(slot.exp);
    getSavedataUser()->addWing(slot.wing);
    items->subStock(slot.item, slot.quantity);
    items->addSell(slot.item, slot.quantity);
    getSavedataLog()->addOrder(1);
    slot.clear();
    slot.timetoshow = kOrderWaitAfterClear;
    orders->setUnit(slot);
    if (delivered)
    {
        *delivered = true;
    }
    return gained;
}

// Drops the order without any reward and starts the same wait as after a delivery. A unit with id
// 0 is ignored.
void CSavedataUtility::clearOrder(unsigned slotId)
{
    CSavedataOrder::Unit slot = getSavedataOrder()->getUnit(slotId);
    if (slot.id == 0)
    {
        return;
    }
    slot.clear();
    slot.timetoshow = kOrderWaitAfterClear;
    getSavedataOrder()->setUnit(slot);
}

// --- listening and bonuses ---

void CSavedataUtility::listenToVillagers()
{
    // Ends the wait of every open slot and then lets updateOrders fill the slots at once. Towns
    // that can still grow have their event time set to 0 as well.
    CSavedataOrder* orders = getSavedataOrder();
    const unsigned count = getOrderSlotCount();
    for (uint32_t id = 1; id <= count; ++id)
    {
        CSavedataOrder::Unit slot = orders->getUnit(id);
        if (slot.getState() == OrderState::kWaiting)
        {
            slot.timetoshow = 0;
        }
        orders->setUnit(slot);
    }
    // With 0 elapsed, the limits of hinted orders that are already open lose no time.
    updateOrders(0);
    CSavedataVillage* villages = getSavedataVillage();
    for (const CVillageData& row : villageTable()->getRows())
    {
        const uint32_t level = villages->getLevel(row.id);
        // Level 0 and the highest level are both left out. canListenOrders uses the same test, and
        // the two must change together.
        if (row.isTown() && level > 0 && level < row.maxLevel)
        {
            villages->setEventTime(row.id, 0);
        }
    }
}

// True when listenToVillagers would have a wait to end. listenToVillagersForWings asks this before
// taking wings, so nothing is paid when no order is waiting and no town has event time left.
bool CSavedataUtility::canListenOrders() const
{
    const CSavedataVillage* villages = getSavedataVillage();
    if (!villages->hasRevivedTown())
    {
        return false;
    }
    const CSavedataOrder* orders = getSavedataOrder();
    const unsigned count = getOrderSlotCount();
    for (uint32_t id = 1; id <= count; ++id)
    {
        if (orders->getUnit(id).getState() == OrderState::kWaiting)
        {
            return true;
        }
    }
    for (const CVillageData& row : villageTable()->getRows())
    {
        const uint32_t level = villages->getLevel(row.id);
        if (row.isTown() && level > 0 && level < row.maxLevel && villages->getEventTime(row.id) > 0)
        {
            return true;
        }
    }
    return false;
}

// An item is ready when it has been obtained, its bonus has not been taken and the stock reaches
// the row's norma. An id without a row is never ready.
bool CSavedataUtility::isBonusReady(unsigned itemId) const
{
    const CSavedataItem::Unit unit = getSavedataItem()->getUnit(itemId);
    const CItemData* row = CDatabase::sharedDatabaseItem()->findData(itemId);
    return row && unit.isGet() && !unit.isBonus() && unit.stock >= row->norma;
}

bool CSavedataUtility::giveItemToGuide(unsigned itemId)
{
    CSavedataItem* items = getSavedataItem();
    const CItemData* row = CDatabase::sharedDatabaseItem()->findData(itemId);
    // Checked here, at the moment of giving: the window's check when it was laid out may be stale.
    if (!row || items->isBonus(itemId) || items->getStock(itemId) < row->norma)
    {
        engine::log("Savedata: item %u cannot be given to the guide now", itemId);
        return false;
    }
    items->subStock(itemId, row->norma);
    // The mark makes the bonus a single gift: the check above refuses the item from now on.
    items->setBonus(itemId, true);
    CSavedataUser* user = getSavedataUser();
    user->addStaminaMax(row->bonus);
    user->addStamina(row->bonus);
    return true;
}

bool CSavedataUtility::hasBonusReady() const
{
    for (const CItemData& row : CDatabase::sharedDatabaseItem()->getRows())
    {
        if (isBonusReady(row.id))
        {
            return true;
        }
    }
    return false;
}
