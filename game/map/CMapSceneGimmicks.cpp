// The map scene's gimmicks: clearing an active gimmick or a treasure.
// One of the map scene's jobs; CMapScene.cpp lists the others.

#include "game/map/CMapSceneGimmicks.h"

#include "game/map/CMapScene.h"
#include "game/map/CMapSceneGreening.h"
#include "game/map/CMapSceneRankUp.h"
#include "game/map/CMapSceneStamina.h"
#include "game/map/CMapSceneTutorial.h"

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

// Clears a gimmick in one pass: pays its stamina, adds the experience, marks it in the save data,
// greens the cells of its group, then refreshes the cockpit and the field. Greening steps come in
// here with the free flag, and the work goes back to the greening job to green and redraw cells,
// so the two classes call each other. The field is held as a reference to a pointer, so a field
// built later is seen here, and it is tested for null before use.
CMapSceneGimmicks::CMapSceneGimmicks(CMapScene& scene, CFieldMap* const& fieldMap,
                                     CMapSceneGreening& greening, CMapSceneStamina& stamina,
                                     CMapSceneRankUp& rankUp, CMapSceneTutorial& tutorial)
    : mScene(scene), mpFieldMap(fieldMap), mGreening(greening), mStamina(stamina), mRankUp(rankUp),
      mTutorial(tutorial)
{
}

void CMapSceneGimmicks::onActiveGimmickActivated(const CMapData& cell, bool free)
{
    // The type, group and flag are read from the anchor cell; a cell without an anchor stands for
    // itself.
    const CMapData anchor = cell.anchor != nullptr ? *cell.anchor : cell;
    const unsigned cost =
        free ? 0 : CDatabase::sharedDatabaseGameParameter()->getGimmickStaminaCost(anchor.gimmickType);
    // Spending comes before any change, so a shortage leaves the experience, the map and the field
    // as they were.
    if (!save()->spendStamina(cost))
    {
        mStamina.onStaminaShortage(cost);
        return;
    }
    // Worked out from the stamina cost, so a free clearing asks for the experience of a cost of 0.
    const unsigned exp = CDatabase::sharedDatabaseGameParameter()->getGimmickExp(cost);
    const bool levelUp = save()->addExp(exp);

    CSavedataMap* map = CSavedataUtility::sharedCurrentSavedataMap();
    if (map != nullptr)
    {
        CSavedataMap::Unit unit = map->getUnit(anchor.id);
        // An id of 0 is taken as no unit. The unit is a local copy, so the mark counts only once
        // setUnit writes it back.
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
        // greenCell stands first so that the save data is greened even without a field; the effect
        // plays only where something turned green.
        if (mGreening.greenCell(c) && mpFieldMap != nullptr)
        {
            mpFieldMap->playGreenEffect(c);
        }
    }
    CCockpit* cockpit = mScene.getCockpit();
    const engine::Vec2 position =
        mpFieldMap != nullptr ? mpFieldMap->getCellWorldPosition(cell) : engine::Vec2();
    if (cockpit != nullptr)
    {
        cockpit->updateStamina();
        cockpit->popExpIcon(exp, position);
        cockpit->updateRummyMissionBadge();
    }
    mRankUp.requestRankCheck(levelUp, false);

    if (mpFieldMap != nullptr)
    {
        // The anchor is updated by itself because redrawAround reaches only two cells from the
        // given cell.
        mpFieldMap->updateGimmicks({anchor});
        mGreening.redrawAround(cell);
        mpFieldMap->playGimmickBreakEffect(anchor);
    }
    if (anchor.flagType == FlagKind::kEventGimmick)
    {
        if (mpFieldMap != nullptr)
        {
            mpFieldMap->startMapCharacterEvent(static_cast<unsigned>(anchor.flagNo));
        }
        CSavedataUtility::sharedSavedataLog()->addEvent(1);
        checkAchievementsByKind(AchievementCondition::kEvents);
    }
    if (anchor.gimmickType == GimmickKind::kTreasure)
    {
        // A negative value becomes 0 before the cast; -1 would otherwise wrap to a huge unsigned
        // count.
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
    mScene.armButtonTimer();
    if (!user()->isTutorialFlag(TutorialTalk::kOutOfStamina) && user()->getStamina() == 0)
    {
        mTutorial.checkTutorial();
    }
}
