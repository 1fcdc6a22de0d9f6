// The map scene's charge and greening: the charge timer, greening steps (the save data greens, across map
// borders too, and the scene draws what it greened), springs and bridges.
// One of the map scene's jobs; CMapScene.cpp lists the others.

#include "game/map/CMapSceneGreening.h"

#include "game/map/CMapScene.h"
#include "game/map/CMapSceneGimmicks.h"
#include "game/map/CMapSceneRankUp.h"
#include "game/map/CMapSceneStamina.h"
#include "game/map/CMapSceneTouches.h"
#include "game/map/CMapSceneTutorial.h"
#include "game/map/CMapTutorial.h"

#include "game/map/CMapSceneShared.h"

#include "game/common/SoundEffect.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseGameParameter.h"
#include "game/data/CDatabaseMap.h"
#include "game/field/CChargeTimer.h"
#include "game/field/CFieldMap.h"
#include "game/hud/CCockpit.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/TutorialTalks.h"
#include "game/services/CQuoraxSound.h"
#include "game/ui/CProgressBar.h"

#include <vector>

using namespace mapscene;

// Turns a held charge or a tap into greened cells. While the charge grows, onChargeChanged shows
// its reach; a release passes through onChargeFreed, which applies the tutorial's limits and
// queues one greenStep for each cell not yet green. A step greens through the save data first,
// then adds experience, asks for a rank check, redraws, and may set off a gimmick or a water run,
// whose cells are queued as springSteps in the same way. The steps of a release share
// mSpringActivated, which onChargeFreed clears before queueing them.
CMapSceneGreening::CMapSceneGreening(CMapScene& scene, CFieldMap* const& fieldMap,
                                     CChargeTimer* const& chargeTimer, CProgressBar* const& chargeBar,
                                     CMapSceneTouches& touches, CMapSceneGimmicks& gimmicks,
                                     CMapSceneStamina& stamina, CMapSceneRankUp& rankUp,
                                     CMapSceneTutorial& tutorial)
    : mScene(scene), mpFieldMap(fieldMap), mpChargeTimer(chargeTimer), mpChargeBar(chargeBar),
      mTouches(touches), mGimmicks(gimmicks), mStamina(stamina), mRankUp(rankUp), mTutorial(tutorial)
{
}

void CMapSceneGreening::setChargeRatio(float ratio)
{
    if (mpChargeBar != nullptr)
    {
        mpChargeBar->setRatio(ratio);
    }
}

// Takes the preview down when there is no charge to show, otherwise draws it anew for this count.
// No stamina is spent here.
void CMapSceneGreening::onChargeChanged(unsigned charges, bool goddess)
{
    // With a goddess point in hand the charge shows at any level; without one it needs a charge
    // level of 2 or more.
    const bool hide = user()->getGoddess() > 0 ? false : chargeLevel() < 2;
    CCockpit* cockpit = mScene.getCockpit();
    if (charges == 0 || hide)
    {
        if (mpChargeBar != nullptr)
        {
            mpChargeBar->setVisible(false);
        }
        if (mpFieldMap != nullptr)
        {
            mpFieldMap->removeChargeMarkers();
        }
        if (cockpit != nullptr)
        {
            cockpit->stopGoddessChargeMotion();
        }
        return;
    }
    if (mpChargeBar != nullptr)
    {
        mpChargeBar->setVisible(true);
    }
    // A goddess charge asks for 7 whatever the count is. onDesertTouched asks in the same way, so
    // the markers and the release must be changed together.
    const std::vector<CMapData> cells =
        desertAround(mTouches.getSelectedData(), goddess ? 7u : charges, goddess);
    if (mpFieldMap != nullptr)
    {
        // The markers of the previous count go first, so the old set does not stay among the new
        // one.
        mpFieldMap->removeChargeMarkers();
        if (goddess)
        {
            mpFieldMap->showGoddessChargeMarkers(cells);
        }
        else
        {
            mpFieldMap->showChargeMarkers(cells);
        }
        mpFieldMap->hidePops();
    }
    if (goddess && cockpit != nullptr)
    {
        cockpit->startGoddessChargeMotion();
    }
    mScene.hideMapButtons();
    // Only tests for a point; the spending is left to the steps of the release.
    if (save()->canSpendStamina(1))
    {
        // The pitch climbs by 0.3 a charge: 1.0 for one, 1.3 for two, 1.6 for three. A count of 0
        // has returned above, so the unsigned subtraction cannot wrap.
        playSEWithPitch(SoundEffect::kCharge, 1.0f + 0.3f * static_cast<float>(charges - 1));
    }
    else
    {
        mTouches.onFieldTouchCancelled();
        mStamina.onStaminaShortage(1);
    }
}

void CMapSceneGreening::refuseTap(const CMapData& cell)
{
    if (mpFieldMap != nullptr)
    {
        mpFieldMap->playRefusedEffect(cell);
    }
}

// Handles a tap or the end of a charge on a desert cell. A cell that may not be greened is refused
// before stamina is looked at, so it never leads to the shortage handling.
void CMapSceneGreening::onDesertTouched(const CMapData& cell)
{
    if (!save()->canGreen(cell))
    {
        refuseTap(cell);
        return;
    }
    if (!save()->canSpendStamina(1))
    {
        mStamina.onStaminaShortage(1);
        return;
    }
    unsigned charges = mpChargeTimer != nullptr ? mpChargeTimer->getChargeCount() : 0;
    // A tap without a charge, or without a timer, counts as a charge of one.
    if (charges < 1)
    {
        charges = 1;
    }
    // One charge beyond the level makes a goddess release: at level 3, counts 1 to 3 are plain and
    // 4 is a goddess release.
    const bool goddess = charges > chargeLevel();
    onChargeFreed(desertAround(cell, goddess ? 7u : charges, goddess), goddess);
    if (goddess)
    {
        user()->subGoddess(1);
        if (CCockpit* cockpit = mScene.getCockpit())
        {
            cockpit->updateGoddessPoint(true);
        }
    }
}

// Queues the release. Until the basic tutorial is done, a release that does not fit the current
// step ends here with nothing greened.
void CMapSceneGreening::onChargeFreed(const std::vector<CMapData>& cells, bool goddess)
{
    if (mpFieldMap != nullptr)
    {
        mpFieldMap->removeEffects();
    }
    // Each release may set off a spring or bridge again, so the mark of the last one is cleared.
    mSpringActivated = false;
    if (!basicTutorialDone())
    {
        const unsigned step = user()->getStep();
        if (step <= CMapTutorial::kLastTutorialStep)
        {
            // Only a release of exactly one cell carrying the next step's number passes: at step 2
            // that is flag number 3. The size is tested first, so front() is not read from an
            // empty list.
            if (cells.size() != 1 || cells.front().flagType != FlagKind::kTutorial ||
                cells.front().flagNo != static_cast<int32_t>(step + 1))
            {
                // The nearest cell first: the one the finger was on.
                if (!cells.empty())
                {
                    refuseTap(cells.front());
                }
                return;
            }
        }
        else
        {
            if (!user()->isTutorialFlag(TutorialTalk::kCharging))
            {
                if (!cells.empty())
                {
                    refuseTap(cells.front());
                }
                return;
            }
            // With five or more goddess points a plain release greens nothing; the goddess release
            // talk is shown in its place.
            if (!goddess && user()->getGoddess() >= 5)
            {
                user()->setTutorialFlag(TutorialTalk::kGoddessRelease, false);
                save()->showTutorialTalk(TutorialTalk::kGoddessRelease);
                return;
            }
        }
    }
    const CSavedataMap* map = CSavedataUtility::sharedCurrentSavedataMap();
    unsigned k = 0;
    for (const CMapData& cell : cells)
    {
        // Cells already green are passed over without raising k, so they leave no pause in the
        // run.
        if (map != nullptr && map->getUnit(cell.id).green)
        {
            continue;
        }
        // The first cell waits 0 seconds, the second 0.02, the third 0.04. The cell is captured by
        // copy because the list may be gone when the step runs.
        mScene.runAfter(kGreenStepDelay * static_cast<float>(k),
                        [this, cell, goddess] { greenStep(cell, goddess); });
        ++k;
    }
}

void CMapSceneGreening::redrawAround(const CMapData& cell)
{
    const CDatabaseMap* map = currentMap();
    if (map == nullptr || mpFieldMap == nullptr)
    {
        return;
    }
    const std::vector<CMapData> around = map->getDataAroundGridPoint(cell.gridPoint, 2);
    mpFieldMap->updateObjects(around);
    mpFieldMap->updateGimmicks(around);
}

// Greens one cell of a release. Stamina, springs and gimmicks are looked at when the step runs,
// not when it was queued, because earlier steps may have changed them.
void CMapSceneGreening::greenStep(const CMapData& cell, bool goddess)
{
    // Once a spring or bridge has run in this release, further inactive ones are left ungreened,
    // so a release sets off one at most.
    if (mSpringActivated && save()->isInactiveSpringOrBridge(cell))
    {
        return;
    }
    // A goddess release costs no stamina; otherwise the rest of a release fizzles out once it runs out.
    if (!greenCell(cell, goddess ? 0u : 1u))
    {
        return;
    }
    const unsigned exp = CDatabase::sharedDatabaseGameParameter()->getGreenExp();
    const bool levelUp = save()->addExp(exp);
    CCockpit* cockpit = mScene.getCockpit();
    if (cockpit != nullptr)
    {
        cockpit->updateStamina();
        if (mpFieldMap != nullptr)
        {
            cockpit->popExpIcon(exp, mpFieldMap->getCellWorldPosition(cell));
        }
    }
    if (levelUp)
    {
        // The second true hands the tutorial check to the level-up's follow-up, which is why the
        // tutorial step below makes its own check only without a level-up.
        mRankUp.requestRankCheck(true, true);
    }
    else
    {
        mRankUp.requestRankCheck(false, false);
    }
    if (mpFieldMap != nullptr)
    {
        mpFieldMap->playGreenEffect(cell);
    }
    mScene.armButtonTimer();
    playSE(SoundEffect::kGreen);
    redrawAround(cell);
    if (save()->isGimmickActive(cell))
    {
        // Passed as free: reaching the gimmick by greening costs nothing beyond what this step has
        // spent.
        mGimmicks.onActiveGimmickActivated(cell, true);
    }
    if (save()->isInactiveSpringOrBridge(cell))
    {
        // Set before the water run so that the steps still queued for this release see it.
        mSpringActivated = true;
        activateSpringOrBridge(cell);
    }
    const unsigned step = user()->getStep();
    if (step <= CMapTutorial::kLastTutorialStep)
    {
        // The step counts finished stages, so at step 0 the cell flagged 1 moves the tutorial on.
        if (cell.flagType == FlagKind::kTutorial && cell.flagNo == static_cast<int32_t>(step + 1))
        {
            user()->addStep(1);
            if (mpFieldMap != nullptr)
            {
                mpFieldMap->removeTutorialArrows();
            }
            if (!levelUp)
            {
                mTutorial.checkTutorial();
            }
        }
    }
    else if (!user()->isTutorialFlag(TutorialTalk::kOutOfStamina) && user()->getStamina() == 0)
    {
        mTutorial.checkTutorial();
    }
}

// The save data is greened whether or not there is a field to draw on. The result counts cells of
// neighbouring maps too, so it can be true with nothing redrawn here.
bool CMapSceneGreening::greenCell(const CMapData& cell, unsigned stamina)
{
    const CSavedataUtility::GreenedCells greened = save()->greenCell(cell, stamina);
    // The cells of other maps show green when their map is entered.
    const CDatabaseMap* map = currentMap();
    const unsigned mapNo = CSavedataUtility::getCurrentMapNo();
    for (unsigned i = 0; i < greened.count && map != nullptr && mpFieldMap != nullptr; ++i)
    {
        const CSavedataUtility::BorderCell& green = greened.cells[i];
        if (green.mapNo != mapNo)
        {
            continue;
        }
        if (const CMapData* drawn = map->findMapData(green.x, green.y))
        {
            mpFieldMap->updateDesertTiles({*drawn});
        }
    }
    return greened.count > 0;
}

// Marks the unit in the save data, then starts the run of its kind. Both kinds share waterRun and
// differ in the cells looked up and the effect played.
void CMapSceneGreening::activateSpringOrBridge(const CMapData& cell)
{
    CSavedataMap* map = CSavedataUtility::sharedCurrentSavedataMap();
    if (map != nullptr)
    {
        CSavedataMap::Unit unit = map->getUnit(cell.id);
        // An id of 0 means there is no unit to mark; otherwise the changed copy must be written
        // back.
        if (unit.id != 0)
        {
            unit.gimmick = true;
            map->setUnit(unit);
        }
    }
    if (cell.springBridgeType == WaterKind::kBridge)
    {
        activateBridge(cell);
    }
    else if (cell.springBridgeType == WaterKind::kSpring)
    {
        activateSpring(cell);
    }
}

void CMapSceneGreening::activateSpring(const CMapData& cell)
{
    if (const CDatabaseMap* data = currentMap())
    {
        waterRun(data->getSpringMapDataAroundGridPoint(cell.gridPoint), false);
    }
}

void CMapSceneGreening::activateBridge(const CMapData& cell)
{
    if (const CDatabaseMap* data = currentMap())
    {
        waterRun(data->getBridgeMapDataAroundGridPoint(cell.gridPoint), true);
    }
}

// Queues the cells not yet green, 0.2 seconds apart. If the second of four is green already, the
// other three run at 0, 0.2 and 0.4 seconds. Without a save map nothing is queued, whereas
// onChargeFreed then queues every cell.
void CMapSceneGreening::waterRun(const std::vector<CMapData>& cells, bool bridge)
{
    const CSavedataMap* map = CSavedataUtility::sharedCurrentSavedataMap();
    if (map == nullptr)
    {
        return;
    }
    unsigned k = 0;
    for (const CMapData& c : cells)
    {
        if (!map->getUnit(c.id).green)
        {
            mScene.runAfter(kSpringStepDelay * static_cast<float>(k),
                            [this, c, bridge] { springStep(c, bridge); });
            ++k;
        }
    }
}

// Greens one cell of a water run at no stamina, through greenCell's default. Unlike greenStep it
// starts neither gimmicks nor further springs, so a run does not chain into another.
void CMapSceneGreening::springStep(const CMapData& cell, bool bridge)
{
    if (!greenCell(cell))
    {
        return;
    }
    const unsigned exp = CDatabase::sharedDatabaseGameParameter()->getGreenExp();
    const bool levelUp = save()->addExp(exp);
    if (CCockpit* cockpit = mScene.getCockpit(); cockpit != nullptr && mpFieldMap != nullptr)
    {
        cockpit->popExpIcon(exp, mpFieldMap->getCellWorldPosition(cell));
    }
    if (levelUp)
    {
        // No follow-up is handed over, so nothing further is asked for from here after the
        // level-up.
        mScene.onLevelUpped(nullptr);
    }
    if (mpFieldMap != nullptr)
    {
        if (bridge)
        {
            mpFieldMap->playBridgeEffect(cell);
        }
        else
        {
            mpFieldMap->playSpringEffect(cell);
        }
    }
    playSE(SoundEffect::kGreen);
    redrawAround(cell);
}
