#pragma once

// What the map scene's files share: the save data and map they act on, and the rules they read.

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/StringUtils.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/character/CCharacter.h"
#include "game/common/SoundEffect.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseCombo.h"
#include "game/data/CDatabaseGameParameter.h"
#include "game/data/CDatabaseMap.h"
#include "game/data/CDatabasePowerSpot.h"
#include "game/data/CDatabaseVillage.h"
#include "game/field/CChargeTimer.h"
#include "game/field/CFieldMap.h"
#include "game/field/CMapButtons.h"
#include "game/hud/CCockpit.h"
#include "game/map/CListenWindow.h"
#include "game/map/CMapTutorial.h"
#include "game/map/COrderWindow.h"
#include "game/map/CShareBonusPop.h"
#include "game/map/CShrineWindow.h"
#include "game/menu/CItemMenu.h"
#include "game/menu/CMissionWindow.h"
#include "game/menu/CQuestWindow.h"
#include "game/menu/CShopMenu.h"
#include "game/menu/CUpgradeMenu.h"
#include "game/savedata/CSavedataCombo.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataLog.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataMission.h"
#include "game/savedata/CSavedataOrder.h"
#include "game/savedata/CSavedataPowerSpot.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/services/Analytics.h"
#include "game/services/CQuoraxSound.h"
#include "game/services/PlatformBridge.h"
#include "game/talk/CTalkWindow.h"
#include "game/ui/CAchievementNotification.h"
#include "game/ui/CInstantMessageWindow.h"
#include "game/ui/CMessageWindow.h"
#include "game/ui/CProgressBar.h"

#include <memory>
#include <new>
#include <utility>

namespace mapscene
{

// The map's music track (music has its own table, apart from the effects).
constexpr int kMapMusic = 4;

constexpr unsigned kGuideCharacter = 303;
constexpr unsigned kShrineCost = 20;
constexpr unsigned kOrderOpen = 2;
constexpr unsigned kQuestRightTalk = 32;
constexpr float kListenFlashIn = 0.3f;
constexpr float kListenFlashHold = 0.2f;
constexpr float kListenFlashOut = 0.3f;
constexpr unsigned kQuestWrongTalk = 33;

// Achievement kinds that count cleared gimmicks.
constexpr unsigned kAchievementRocks = 12;
constexpr unsigned kAchievementMagma = 13;
constexpr unsigned kAchievementIce = 14;
constexpr unsigned kAchievementTreasure = 16;

// Upgrade kinds the map reads.
constexpr unsigned kAbilityCharge = 1;
constexpr unsigned kAbilityPowerSpot = 3;
constexpr unsigned kAbilityShrine = 4;
constexpr unsigned kAbilityStrengthened = 22;
constexpr unsigned kAbilityBreakBigRock = 6;
constexpr unsigned kAbilityBreakMagma = 7;
constexpr unsigned kAbilityBreakBigMagma = 8;
constexpr unsigned kAbilityBreakIce = 9;
constexpr unsigned kAbilityBreakBigIce = 10;

const char* const kNeedAbility = "要去除这个障碍，需要新的能力。";
const char* const kOutOfReach = "现在似乎\n还够不到……";
const char* const kUpgradeButton = "能力解放";
const char* const kOk = "OK";

inline CSavedataUtility* save()
{
    return CSavedataUtility::sharedInstance();
}

inline CSavedataUser* user()
{
    return CSavedataUtility::sharedSavedataUser();
}

inline const CDatabaseMap* currentMap()
{
    return CDatabase::sharedCurrentDatabaseMap();
}

inline bool basicTutorialDone()
{
    return user()->isTutorialFlag(CMapTutorial::kFlagBasicTutorial);
}

inline unsigned chargeLevel()
{
    return CSavedataUtility::sharedSavedataUpgrade()->getLevel(kAbilityCharge);
}

inline bool strengthenedSearch(bool goddess)
{
    return goddess || CSavedataUtility::sharedSavedataUpgrade()->getLevel(kAbilityStrengthened) > 0;
}

inline std::vector<CMapData> desertAround(const CMapData& cell, unsigned radius, bool goddess)
{
    const CDatabaseMap* map = currentMap();
    if (map == nullptr)
    {
        return {};
    }
    return map->getDesertLandDataAroundGridPoint(cell.gridPoint, radius, strengthenedSearch(goddess),
                                                 CSavedataUtility::sharedCurrentSavedataMap(),
                                                 CSavedataUtility::sharedSavedataUpgrade());
}

// The ability that breaks each gimmick type 2 to 6 (type 1, the rock, always offers the upgrade menu).
inline unsigned gimmickAbility(unsigned gimmickType)
{
    switch (gimmickType)
    {
    case GimmickKind::kBigRock:
        return kAbilityBreakBigRock;
    case GimmickKind::kIce:
        return kAbilityBreakIce;
    case GimmickKind::kBigIce:
        return kAbilityBreakBigIce;
    case GimmickKind::kMagma:
        return kAbilityBreakMagma;
    case GimmickKind::kBigMagma:
        return kAbilityBreakBigMagma;
    default:
        return 0;
    }
}

inline void countClearedGimmick(unsigned gimmickType)
{
    CSavedataLog* log = CSavedataUtility::sharedSavedataLog();
    switch (gimmickType)
    {
    case GimmickKind::kRock:
    case GimmickKind::kBigRock:
        log->addRock(1);
        checkAchievementsByKind(kAchievementRocks);
        break;
    case GimmickKind::kIce:
    case GimmickKind::kBigIce:
        log->addIce(1);
        checkAchievementsByKind(kAchievementIce);
        break;
    case GimmickKind::kMagma:
    case GimmickKind::kBigMagma:
        log->addMagma(1);
        checkAchievementsByKind(kAchievementMagma);
        break;
    case GimmickKind::kTreasure:
        log->addTreasure(1);
        checkAchievementsByKind(kAchievementTreasure);
        break;
    default:
        break;
    }
}

} // namespace mapscene
