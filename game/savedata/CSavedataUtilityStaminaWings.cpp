// The access point's rules for the player's own means: experience and levels, the abilities bought with
// it, stamina (its healing and spending) and wings (spending, gifts from outside).
//
// Sections (each marked below as "// --- name ---"): experience and abilities, stamina and wings.

#include "game/savedata/CSavedataUtility.h"

#include "engine/core/Log.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabasePowerSpot.h"
#include "game/data/CDatabaseUpgrade.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataPowerSpot.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/SavedataUtilityShared.h"

#include <algorithm>
#include <limits>

using savedatautility::parameters;

// --- experience and abilities ---

bool CSavedataUtility::addExp(unsigned n)
{
    // Compares the level before and after the exp is added and returns true only if it rose. A new
    // level also pays Gp and refills the stamina.
    CSavedataUser* user = getSavedataUser();
    const unsigned before = parameters()->getLevelFromExp(user->getExp()).level;
    user->addExp(n);
    const unsigned after = parameters()->getLevelFromExp(user->getExp()).level;
    if (after <= before)
    {
        return false;
    }
    // One large gain can pass several levels, and each pays its own Gp: going from level 3 to 5
    // pays for 4 and for 5.
    for (unsigned level = before + 1; level <= after; ++level)
    {
        user->addGp(parameters()->getLevelUpGp(level));
    }
    user->setStamina(user->getStaminaMax());
    return true;
}

CLevelInfo CSavedataUtility::getLevelInfo() const
{
    return parameters()->getLevelFromExp(getSavedataUser()->getExp());
}

// Pays for an upgrade and marks it as unlocked. Only the id is checked here, so the caller has to
// settle beforehand that the upgrade is available, as getAvailableUpgrades decides, and that the
// Gp covers its cost.
void CSavedataUtility::unlockUpgrade(unsigned upgradeId)
{
    const CUpgradeData* row = CDatabase::sharedDatabaseUpgrade()->findData(upgradeId);
    if (!row)
    {
        engine::log("Savedata: no upgrade %u to unlock", upgradeId);
        return;
    }
    CSavedataUser* user = getSavedataUser();
    user->subGp(row->cost);
    // This flag is what getAvailableUpgrades reads when another upgrade names this one as its
    // precondition.
    getSavedataUpgrade()->setVisible(upgradeId, true);
    getSavedataUpgrade()->setNew(upgradeId, false);
    // The stamina bonus is written into the user's values once, at the unlocking. Abilities such
    // as kStaminaHeal need no step here because their level is read whenever it is used.
    if (row->kind == AbilityKind::kStaminaMax)
    {
        const unsigned bonus = parameters()->getStaminaMaxBonus(row->level);
        user->addStaminaMax(bonus);
        user->addStamina(bonus);
    }
}

// Lists the locked upgrades that could be bought now, judged by rank, by the upgrade required
// first and by power spots. The price is not compared with the player's Gp, so an upgrade in the
// list may still be too expensive.
std::vector<CUpgradeData> CSavedataUtility::getAvailableUpgrades() const
{
    std::vector<CUpgradeData> result;
    const CSavedataUpgrade* upgrade = getSavedataUpgrade();
    const CDatabasePowerSpot* spots = CDatabase::sharedDatabasePowerSpot();
    const unsigned rank = getSavedataUser()->getRank();
    for (const CSavedataUpgrade::Unit& unit : upgrade->getLockedIds())
    {
        const CUpgradeData* row = CDatabase::sharedDatabaseUpgrade()->findData(unit.id);
        if (!row || rank < row->openRank)
        {
            continue;
        }
        // A precondition of 0 means that no other upgrade is needed first.
        if (row->precondition != 0 && !upgrade->isVisible(row->precondition))
        {
            continue;
        }
        // For abilities tied to power spots, the upgrade's level is also the number of such spots
        // that must be enabled: level 3 needs three of them.
        if (spots->hasAbility(row->kind) &&
            getSavedataPowerSpot()->getEnabledCountByAbility(row->kind) < row->level)
        {
            continue;
        }
        result.push_back(*row);
    }
    return result;
}

// The list is built anew on each call, so the answer follows the current rank and power spots, at
// the cost of a pass over all locked upgrades.
bool CSavedataUtility::hasAvailableUpgrade(AbilityKind kind) const
{
    const std::vector<CUpgradeData> available = getAvailableUpgrades();
    return std::any_of(available.begin(), available.end(),
                       [kind](const CUpgradeData& row) { return row.kind == kind; });
}

bool CSavedataUtility::hasNewAvailableUpgrade() const
{
    const std::vector<CUpgradeData> available = getAvailableUpgrades();
    const CSavedataUpgrade* upgrade = getSavedataUpgrade();
    return std::any_of(available.begin(), available.end(),
                       [upgrade](const CUpgradeData& row) { return upgrade->isNew(row.id); });
}

std::vector<CUpgradeData> CSavedataUtility::getUnlockedUpgrades() const
{
    std::vector<CUpgradeData> result;
    for (const CSavedataUpgrade::Unit& unit : getSavedataUpgrade()->getUnlockedIds())
    {
        if (const CUpgradeData* row = CDatabase::sharedDatabaseUpgrade()->findData(unit.id))
        {
            result.push_back(*row);
        }
    }
    return result;
}

bool CSavedataUtility::canReviveVillage() const
{
    return getSavedataUpgrade()->getLevel(AbilityKind::kReviveVillage) > 0;
}

bool CSavedataUtility::canGreet() const
{
    return getSavedataUpgrade()->getLevel(AbilityKind::kGreet) > 0;
}

// --- stamina and wings ---

unsigned CSavedataUtility::getStaminaHealInterval() const
{
    // Each level takes 5 off the 60: level 4 gives 40 and level 11 gives 5. Level 12 would give 0
    // and is raised to 1 below. The cut to 12 happens before the conversion to int, so the result
    // cannot turn negative.
    const int interval =
        60 - 5 * static_cast<int>(std::min(getSavedataUpgrade()->getLevel(AbilityKind::kStaminaHeal), 12u));
    // A table with more levels than the game's must not stop the clock.
    return static_cast<unsigned>(std::max(interval, 1));
}

// The time until the stamina is full: what is left for the next point, plus a whole interval for
// each point after it.
unsigned CSavedataUtility::getStaminaFullTime() const
{
    const CSavedataUser* user = getSavedataUser();
    // This also covers stamina above the maximum, where the unsigned subtraction below would wrap.
    // Past it, missing is at least 1.
    if (user->getStamina() >= user->getStaminaMax())
    {
        return 0;
    }
    const uint64_t missing = user->getStaminaMax() - user->getStamina();
    // With 4 points missing, 10 left on the heal timer and an interval of 60, the result is 10 +
    // 60 * 3 = 190.
    const uint64_t seconds =
        getSavedataTime()->getHeal() + static_cast<uint64_t>(getStaminaHealInterval()) * (missing - 1);
    return static_cast<unsigned>(std::min<uint64_t>(seconds, std::numeric_limits<unsigned>::max()));
}

// The price in wings that healStamina charges for a full refill: half the missing points rounded
// down, but at least 1. For 9 missing it is 4, for 1 it is 1, and at full stamina it is 0.
unsigned CSavedataUtility::getStaminaHealAmount() const
{
    const CSavedataUser* user = getSavedataUser();
    if (user->getStamina() >= user->getStaminaMax())
    {
        return 0;
    }
    const unsigned missing = user->getStaminaMax() - user->getStamina();
    return missing == 1 ? 1 : missing / 2;
}

float CSavedataUtility::getAdBannerHeight() const
{
    return getSavedataConfig()->isAd() ? 100.0f : 0.0f;
}

bool CSavedataUtility::canSpendWing(unsigned amount) const
{
    return getSavedataUser()->getWing() >= amount;
}

// Checks and takes the wings in one step: on false nothing has changed. An amount of 0 always
// succeeds, so callers for whom a price of 0 means there is nothing to buy must test for it first.
bool CSavedataUtility::spendWing(unsigned amount)
{
    if (!canSpendWing(amount))
    {
        return false;
    }
    getSavedataUser()->subWing(amount);
    return true;
}

bool CSavedataUtility::canSpendStamina(unsigned amount) const
{
    return getSavedataUser()->getStamina() >= amount;
}

bool CSavedataUtility::spendStamina(unsigned amount)
{
    if (!canSpendStamina(amount))
    {
        return false;
    }
    getSavedataUser()->subStamina(amount);
    return true;
}

bool CSavedataUtility::healStamina()
{
    const unsigned price = getStaminaHealAmount();
    // A price of 0 means the stamina is already full. spendWing would accept it, so it is refused
    // here.
    if (price == 0 || !spendWing(price))
    {
        return false;
    }
    getSavedataUser()->setStamina(getSavedataUser()->getStaminaMax());
    return true;
}

bool CSavedataUtility::listenToVillagersForWings()
{
    // The order matters: the wings are taken only after canListenOrders has found something to
    // hurry along.
    if (!canListenOrders() || !spendWing(getListenWingCost()))
    {
        return false;
    }
    listenToVillagers();
    return true;
}

unsigned CSavedataUtility::clampOutsideAmount(double amount)
{
    if (!(amount > 0.0))
    {
        return 0;
    }
    return amount >= kMaxOutsideAmount ? kMaxOutsideAmount : static_cast<unsigned>(amount);
}

bool CSavedataUtility::addWing(unsigned amount)
{
    CSavedataUser* user = getSavedataUser();
    // A gift that would pass 9999 is refused whole, not cut to fit: 20 wings on top of 9990 add
    // nothing. The sum is made in 64 bits so that it cannot wrap and slip under the cap.
    if (static_cast<uint64_t>(user->getWing()) + amount > 9999u)
    {
        engine::log("Savedata: %u feathers refused: they would pass the cap", amount);
        return false;
    }
    user->addWing(amount);
    return true;
}

bool CSavedataUtility::addOutsideWing(double amount)
{
    return addWing(clampOutsideAmount(amount));
}
