// The map scene's gimmicks: clearing an active gimmick or a treasure.
// Part of CMapScene; CMapScene.cpp lists where its other jobs are.

#include "game/map/CMapScene.h"

#include "game/map/CMapSceneShared.h"

#include "engine/core/StringUtils.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseGameParameter.h"
#include "game/data/CDatabaseMap.h"
#include "game/field/CFieldMap.h"
#include "game/hud/CCockpit.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/TutorialTalks.h"
#include "game/ui/CAchievementNotification.h"
#include "game/ui/CInstantMessageWindow.h"

#include <vector>

using namespace mapscene;

// ---------------------------------------------------------------------------------------------------------------
// Gimmicks and treasure

void CMapScene::onActiveGimmickActivated(const CMapData& cell, bool free)
{
    const CMapData anchor = cell.anchor != nullptr ? *cell.anchor : cell;
    const unsigned cost =
        free ? 0 : CDatabase::sharedDatabaseGameParameter()->getGimmickStaminaCost(anchor.gimmickType);
    if (!save()->spendStamina(cost))
    {
        onStaminaShortage(cost);
        return;
    }
    const unsigned exp = CDatabase::sharedDatabaseGameParameter()->getGimmickExp(cost);
    const bool levelUp = save()->addExp(exp);

    CSavedataMap* map = CSavedataUtility::sharedCurrentSavedataMap();
    if (map != nullptr)
    {
        CSavedataMap::Unit unit = map->getUnit(anchor.id);
        if (unit.id != 0)
        {
            unit.gimmick = true;
            map->setUnit(unit);
        }
    }
    const CDatabaseMap* data = currentMap();
    std::vector<CMapData> cells;
    if (data != nullptr)
    {
        cells = data->getGimmickMapData(anchor.groupNo, false);
    }
    for (const CMapData& c : cells)
    {
        if (greenCell(c) && mpFieldMap != nullptr)
        {
            mpFieldMap->playGreenEffect(c);
        }
    }
    CCockpit* cockpit = getCockpit();
    const engine::Vec2 position =
        mpFieldMap != nullptr ? mpFieldMap->getCellWorldPosition(cell) : engine::Vec2();
    if (cockpit != nullptr)
    {
        cockpit->updateStamina();
        cockpit->popExpIcon(exp, position);
        cockpit->updateRummyMissionBadge();
    }
    requestRankCheck(levelUp, false);

    if (mpFieldMap != nullptr)
    {
        mpFieldMap->updateGimmicks({anchor});
        redrawAround(cell);
        mpFieldMap->playGimmickBreakEffect(anchor);
    }
    if (anchor.flagType == FlagKind::kEventGimmick)
    {
        if (mpFieldMap != nullptr)
        {
            mpFieldMap->startMapCharacterEvent(static_cast<unsigned>(anchor.flagNo));
        }
        CSavedataUtility::sharedSavedataLog()->addEvent(1);
        checkAchievementsByKind(10);
    }
    if (anchor.gimmickType == GimmickKind::kTreasure)
    {
        const unsigned value = cell.treasureValue > 0 ? static_cast<unsigned>(cell.treasureValue) : 0u;
        user()->addWing(value);
        if (cockpit != nullptr)
        {
            cockpit->popWingIcon(value, position);
        }
        countClearedGimmick(anchor.gimmickType);
        CInstantMessageWindow::show(engine::StringUtils::format("发现了 %u枚 天使之羽！", value),
                                    getWindowHeight() - 80.0f - 200.0f, 2.0f);
        save()->saveIfBasicTutorialDone();
    }
    else
    {
        countClearedGimmick(anchor.gimmickType);
    }
    armButtonTimer();
    if (!user()->isTutorialFlag(TutorialTalk::kOutOfStamina) && user()->getStamina() == 0)
    {
        checkTutorial();
    }
}
