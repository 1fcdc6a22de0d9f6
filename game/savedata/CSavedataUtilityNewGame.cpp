// The access point's new game and replay: the starting abilities and the reset that keeps what a
// replay keeps.
//
// Sections (each marked below as "// --- name ---"): new game and replay.

#include "game/savedata/CSavedataUtility.h"

#include "game/data/CDatabase.h"
#include "game/data/CDatabaseItem.h"
#include "game/data/CDatabaseUpgrade.h"
#include "game/savedata/CSavedataAchievement.h"
#include "game/savedata/CSavedataCombo.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataLog.h"
#include "game/savedata/CSavedataTemple.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataVillage.h"

// --- new game and replay ---

void CSavedataUtility::grantStartingAbilities()
{
    for (const AbilityKind kind : {AbilityKind::kGreening, AbilityKind::kReviveVillage,
                                   AbilityKind::kRevivePowerSpot, AbilityKind::kOrders})
    {
        const std::vector<CUpgradeData> rows = CDatabase::sharedDatabaseUpgrade()->getDataListByKind(kind);
        if (!rows.empty())
        {
            unlockUpgrade(rows.front().id);
        }
    }
    getSavedataVillage()->addLevel(kStartVillageId, 1);
    getSavedataTemple()->addFeverCharge(3600.0f);
    updatePopulationRate();
    getSavedataUser()->setInit(true);
}

void CSavedataUtility::resetForReplay()
{
    // The player's own sections survive as field copies; everything of the world starts over.
    CSavedataUser* oldUser = getSavedataUser();
    oldUser->retain();
    CSavedataBase::FieldMap items;
    CSavedataBase::FieldMap combo;
    CSavedataBase::FieldMap achievement;
    CSavedataBase::FieldMap log;
    CSavedataBase::FieldMap config;
    getSavedataItem()->writeFields(items);
    getSavedataCombo()->writeFields(combo);
    getSavedataAchievement()->writeFields(achievement);
    getSavedataLog()->writeFields(log);
    getSavedataConfig()->writeFields(config);

    createParts();
    mPopulationTime = 0.0f;
    const uint32_t now = getCurrentTime();
    if (now != 0)
    {
        getSavedataTime()->setStart(getDayNumberOf(now));
        getSavedataTime()->setUpdate(now);
    }

    CSavedataUser* user = getSavedataUser();
    user->setWing(oldUser->getWing());
    // A server gift not yet granted may already be forgotten by the server: it goes on pending.
    user->setSupportMoney(oldUser->getSupportMoney());
    user->setName(oldUser->getName());
    user->setSupportId(oldUser->getSupportId());
    user->setUrawaza(oldUser->getUrawaza());
    user->setNotify(oldUser->isNotify());
    user->setReview(oldUser->isReview());
    user->setStep(oldUser->getStep());
    for (unsigned flag = 1; flag <= CSavedataUser::kTutorialFlagCount; ++flag)
    {
        user->setTutorialFlag(flag, oldUser->isTutorialFlag(flag));
    }
    oldUser->release();

    CSavedataItem* itemSection = getSavedataItem();
    itemSection->readFields(items);
    for (const CItemData& row : CDatabase::sharedDatabaseItem()->getRows())
    {
        if (itemSection->isBonus(row.id))
        {
            user->addStaminaMax(row.bonus);
        }
        itemSection->setStock(row.id, 0);
    }
    getSavedataCombo()->readFields(combo);
    getSavedataAchievement()->readFields(achievement);
    getSavedataLog()->readFields(log);
    getSavedataConfig()->readFields(config);

    user->setClear(true);
    grantStartingAbilities();
    save(true);
}
