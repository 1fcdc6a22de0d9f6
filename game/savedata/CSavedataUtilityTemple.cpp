// The access point's temple rules: the fever (charge, time, wings to charge it), the temple's item
// slots, the visitors and the items they bring while the game is away.
//
// Sections (each marked below as "// --- name ---"): fever, temple items and visitors.

#include "engine/core/Utils.h"
#include "game/savedata/CSavedataUtility.h"

#include "game/data/CDatabase.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataLog.h"
#include "game/savedata/CSavedataTemple.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/SavedataUtilityShared.h"

#include <algorithm>
#include <cmath>

using savedatautility::parameters;

// --- fever ---

void CSavedataUtility::updateTemple(unsigned elapsed)
{
    // The charge grows by elapsed up to getFeverChargeMax and stands still while a fever is
    // running.
    CSavedataTemple* temple = getSavedataTemple();
    if (temple->isFeverTime())
    {
        return;
    }
    const float charge = temple->getFeverCharge() + static_cast<float>(elapsed);
    temple->setFeverCharge(std::min(charge, getFeverChargeMax()));
}

float CSavedataUtility::getFeverTimeMax() const
{
    return 15.0f + 3.0f * static_cast<float>(getSavedataUpgrade()->getLevel(AbilityKind::kFever));
}

// Begins a fever of full length and uses up the charge. The charge is not tested here, so callers
// decide whether a fever is due.
void CSavedataUtility::startFever()
{
    CSavedataTemple* temple = getSavedataTemple();
    temple->setFeverTime(getFeverTimeMax());
    temple->setFeverCharge(0.0f);
    getSavedataLog()->addFever(1);
}

// The price falls as the charge grows: an empty charge costs 11 cut to 10, half a charge costs 6,
// and one just short of full still costs 1. Only a full charge costs 0.
unsigned CSavedataUtility::getFeverChargeWingCost() const
{
    const float charge = getSavedataTemple()->getFeverCharge();
    if (charge >= getFeverChargeMax())
    {
        return 0;
    }
    const float cost = (1.0f - charge / getFeverChargeMax()) * 10.0f + 1.0f;
    return std::min(engine::saturatingCast<unsigned>(cost), 10u);
}

// On failure neither the wings nor the charge change. At full charge the price is 0, so this
// returns true without taking anything.
bool CSavedataUtility::chargeFeverWithWings()
{
    if (!spendWing(getFeverChargeWingCost()))
    {
        return false;
    }
    getSavedataTemple()->setFeverCharge(getFeverChargeMax());
    return true;
}

// --- temple items and visitors ---

void CSavedataUtility::takeTempleItem(unsigned itemId)
{
    CSavedataItem* items = getSavedataItem();
    // Must be asked before addGet below, which records the item as obtained. Afterwards a first
    // find could no longer be told from a repeat.
    if (!items->isGet(itemId))
    {
        items->setNew(itemId, true);
    }
    items->addStock(itemId, 1);
    items->addGet(itemId, 1);
    getSavedataTemple()->removeItem(itemId);
}

unsigned CSavedataUtility::getTempleFreeSlotCount() const
{
    const unsigned capacity =
        parameters()->getTempleItemCapacity(getSavedataUpgrade()->getLevel(AbilityKind::kTableSize));
    const unsigned used = getSavedataTemple()->getItemCount();
    // The temple may hold more items than the capacity for its level. The test keeps the unsigned
    // difference from wrapping.
    return capacity > used ? capacity - used : 0;
}

bool CSavedataUtility::hasTempleFreeSlot() const
{
    return getSavedataTemple()->hasFreeSlot(getSavedataUpgrade()->getLevel(AbilityKind::kTableSize));
}

// Returns the shortest interval first and the longest second. At level 5 the longest is 8 - 0.4 *
// 5 = 6, and the reduction for the population is taken off that to get the shortest.
std::pair<float, float> CSavedataUtility::getVisitorIntervalRange() const
{
    const float longest =
        8.0f - 0.4f * static_cast<float>(getSavedataUpgrade()->getLevel(AbilityKind::kVisitors));
    const float shortest =
        longest - parameters()->getVisitorIntervalReduction(getSavedataUser()->getPopulation());
    return {shortest, longest};
}

unsigned CSavedataUtility::getHelperCharacterId() const
{
    return getSavedataTemple()->getPriority() + 303;
}

void CSavedataUtility::startBackgroundItemCollection()
{
    if (!isBasicTutorialDone())
    {
        return;
    }
    CSavedataTime* time = getSavedataTime();
    // A collection already under way keeps its start, so calling this again loses no waiting time.
    if (time->getBgItemStart() != 0)
    {
        return;
    }
    const float interval = getVisitorIntervalRange().first * 1.5f;
    // The time it takes to fill every free slot: with a shortest interval of 4, visitors count as
    // one per 6, so 4 free slots need 24.
    const float span = static_cast<float>(getTempleFreeSlotCount()) * interval;
    const uint32_t now = getCurrentTime();
    // With no free slot the span is 0 and nothing is recorded, so collectBackgroundItems will
    // return 0.
    if (span >= 1.0f && now != 0)
    {
        time->setBgItemStart(now);
        // The span is cut before the cast so that it fits in uint32_t.
        time->setBgItemFinish(now + static_cast<uint32_t>(std::min(span, 1.0e9f)));
    }
}

// Returns how many items the visitors brought while the game was away, never more than the free
// slots. It only counts them; placing items in the temple is left to the caller.
unsigned CSavedataUtility::collectBackgroundItems()
{
    if (!isBasicTutorialDone())
    {
        return 0;
    }
    CSavedataTime* time = getSavedataTime();
    const uint32_t start = time->getBgItemStart();
    const uint32_t finish = time->getBgItemFinish();
    // Both marks are cleared before any check, so one absence is counted at most once.
    time->setBgItemStart(0);
    time->setBgItemFinish(0);
    const uint32_t now = getCurrentTime();
    if (start == 0 || finish == 0 || now < start)
    {
        return 0;
    }
    const unsigned free = getTempleFreeSlotCount();
    const float interval = getVisitorIntervalRange().first * 1.5f;
    if (!(interval > 0.0f))
    {
        // No time between visitors: every free slot is filled.
        return free;
    }
    const float visitors = std::floor(static_cast<float>(now - start) / interval);
    // After 20 at an interval of 6 there were 3 visitors, and with 2 free slots the result is 2.
    // Comparing as floats first means that only a number below free is cast.
    return visitors >= static_cast<float>(free) ? free : static_cast<unsigned>(visitors);
}
