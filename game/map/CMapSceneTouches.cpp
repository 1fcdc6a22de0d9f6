// The map scene's touches: selection, taps and what a tapped cell opens (gimmicks, villages, ruins,
// shrines, the balloons over cells).
// One of the map scene's jobs; CMapScene.cpp lists the others.

#include "game/map/CMapSceneTouches.h"

#include "game/map/CMapScene.h"
#include "game/map/CMapSceneGimmicks.h"
#include "game/map/CMapSceneGreening.h"
#include "game/map/CMapSceneReviving.h"
#include "game/map/CMapSceneTowns.h"

#include "game/map/CMapSceneShared.h"

#include "game/character/CCharacter.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseVillage.h"
#include "game/field/CChargeTimer.h"
#include "game/field/CFieldMap.h"
#include "game/hud/CCockpit.h"
#include "game/menu/CUpgradeMenu.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataPowerSpot.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/ui/CAchievementNotification.h"
#include "game/ui/CMessageWindow.h"
#include "game/ui/CProgressBar.h"

using namespace mapscene;

// The field, the charge timer and the charge bar are references to the owner's pointers, so they
// follow nodes built or replaced later. Each handler tests them for null before use.
CMapSceneTouches::CMapSceneTouches(CMapScene& scene, CFieldMap* const& fieldMap,
                                   CChargeTimer* const& chargeTimer, CProgressBar* const& chargeBar,
                                   CMapSceneGreening& greening, CMapSceneGimmicks& gimmicks,
                                   CMapSceneReviving& reviving, CMapSceneTowns& towns)
    : mScene(scene), mpFieldMap(fieldMap), mpChargeTimer(chargeTimer), mpChargeBar(chargeBar),
      mGreening(greening), mGimmicks(gimmicks), mReviving(reviving), mTowns(towns)
{
}

void CMapSceneTouches::onFieldTouchBegan(const CMapData& cell, const engine::Vec2& location)
{
    // The charge starts only on land that has no active gimmick and that the save says can be
    // greened. The bar is offset upwards from the touch: a finger at (200, 300) puts it at (200,
    // 428).
    if (cell.isLand && !save()->isGimmickActive(cell) && save()->canGreen(cell) && mpChargeTimer != nullptr)
    {
        mpChargeTimer->start();
        if (mpChargeBar != nullptr)
        {
            mpChargeBar->setPosition(location + engine::Vec2(0.0f, kChargeBarOffset));
        }
    }
    // Recorded for every cell, chargeable or not, because the tap handler works from it. The
    // previously tapped cell is left alone here, so that the tap can still be compared with it.
    mSelectedData = cell;
}

void CMapSceneTouches::onFieldDragged()
{
    mScene.hideMapButtons();
}

void CMapSceneTouches::onFieldTouchCancelled()
{
    // Id 0 marks an empty selection, and then there is nothing to undo.
    if (mSelectedData.id == 0)
    {
        return;
    }
    if (mpChargeTimer != nullptr)
    {
        mpChargeTimer->stop();
    }
    if (mpFieldMap != nullptr)
    {
        mpFieldMap->removeChargeMarkers();
        mpFieldMap->removeGreenHelperEffects();
        mpFieldMap->hidePops();
    }
    clearSelection();
}

// Drops both the cell under the finger and the one tapped before, so the next tap counts as a
// first tap and cannot confirm anything.
void CMapSceneTouches::clearSelection()
{
    mSelectedData = CMapData();
    mLastSelectedData = CMapData();
}

void CMapSceneTouches::onFieldTapped()
{
    // Old pops go before the cell is handled, since a handler may put up a new one that has to
    // stay.
    if (mpFieldMap != nullptr)
    {
        mpFieldMap->hidePops();
    }
    if (mSelectedData.id != 0)
    {
        if (mpFieldMap != nullptr)
        {
            mpFieldMap->removeEffects();
        }
        // The handlers may clear the selection (or replace the scene's state): work on a copy.
        const CMapData cell = mSelectedData;
        // Land is tested first, so a land cell takes this branch whatever its object type. Other
        // cells need an object: a recoverable one is routed by its type, the rest are refused.
        if (cell.isLand)
        {
            onLandTouched(cell);
        }
        else if (cell.objectType != 0 && save()->canRecoverObject(cell))
        {
            onObjectTouched(cell);
        }
        else if (cell.objectType != 0)
        {
            mGreening.refuseTap(cell);
        }
        // Taken from the member and not from the copy, so a handler that cleared the selection
        // also leaves nothing to confirm. Tapping a village that can be revived shows its cost and
        // stores it here; the second tap revives it and clears, so a third starts afresh.
        mLastSelectedData = mSelectedData;
        mSelectedData = CMapData();
    }
    if (mpChargeTimer != nullptr)
    {
        mpChargeTimer->stop();
    }
}

void CMapSceneTouches::onFieldTouchEnded()
{
    // The selection is kept when the finger lifts: the last tapped cell has to survive until the
    // second tap or a press on its cost pop.
    mScene.armButtonTimer();
    if (mpChargeTimer != nullptr)
    {
        mpChargeTimer->stop();
    }
}

void CMapSceneTouches::onLandTouched(const CMapData& cell)
{
    // An active gimmick comes before the state of the ground, so a tap reaches the gimmick whether
    // or not the cell is green.
    if (save()->isGimmickActive(cell))
    {
        onGimmickTouched(cell);
        return;
    }
    const CSavedataMap* map = CSavedataUtility::sharedCurrentSavedataMap();
    // Without a current map the cell is treated as desert. Past this point the cell is green, and
    // only a notice board still answers a tap.
    if (map == nullptr || !map->getUnit(cell.id).green)
    {
        mGreening.onDesertTouched(cell);
        return;
    }
    if (cell.flagType == FlagKind::kBoard && mpFieldMap != nullptr)
    {
        mpFieldMap->showBoardPop(cell);
    }
}

void CMapSceneTouches::onObjectTouched(const CMapData& cell)
{
    switch (cell.objectType)
    {
    case ObjectKind::kVillage:
        onVillageTouched(cell);
        break;
    case ObjectKind::kPowerSpot:
        onPowerSpotTouched(cell);
        break;
    case ObjectKind::kShrine:
        onShrineTouched(cell);
        break;
    default:
        break;
    }
}

// Compares the object, not the cell: if cells 40 and 41 both belong to village 7, tapping one and
// then the other is a confirmation. The id test keeps an empty selection from matching.
bool CMapSceneTouches::isSameObject(const CMapData& cell) const
{
    return mLastSelectedData.id != 0 && mLastSelectedData.objectType == cell.objectType &&
           mLastSelectedData.objectId == cell.objectId;
}

// Gimmicks are matched by their anchor, so two cells with the same anchor id count as one gimmick.
// A cell without an anchor matches nothing.
bool CMapSceneTouches::isSameGimmick(const CMapData& cell) const
{
    return mLastSelectedData.anchor != nullptr && cell.anchor != nullptr &&
           mLastSelectedData.anchor->id == cell.anchor->id;
}

void CMapSceneTouches::openUpgradeMenu()
{
    if (CCockpit* cockpit = mScene.getCockpit())
    {
        cockpit->showItem(CUpgradeMenu::create(), true);
    }
}

void CMapSceneTouches::showAbilityMessage(const std::string& text, bool withUpgrade)
{
    CMessageWindow* window = CMessageWindow::createOnRunningScene();
    if (window == nullptr)
    {
        return;
    }
    window->setMessage(text, kOk, nullptr);
    if (withUpgrade)
    {
        window->setAddedButton(kUpgradeButton, [this] { openUpgradeMenu(); });
    }
    window->show(true);
}

// The order of the tests is the rule: refuse what cannot be recovered, act on a second tap, show
// the cost on a first tap, and otherwise explain which ability is lacking.
void CMapSceneTouches::onGimmickTouched(const CMapData& cell)
{
    if (!save()->canRecoverGimmick(cell))
    {
        mGreening.refuseTap(cell);
        return;
    }
    // Treasure needs no confirming tap, so it is activated at once and never shows a cost.
    if (isSameGimmick(cell) || cell.gimmickType == GimmickKind::kTreasure)
    {
        mGimmicks.onActiveGimmickActivated(cell, false);
        clearSelection();
        return;
    }
    if (save()->canBreakGimmick(cell))
    {
        if (mpFieldMap != nullptr)
        {
            mpFieldMap->showStaminaCostPop(CostPopKind::kGimmick, cell);
        }
        return;
    }
    // This one flag picks both the text and the upgrade button. A rock sets it regardless; other
    // gimmicks need an available upgrade for their breaker, and without one the message says they
    // are out of reach.
    const bool upgrade = cell.gimmickType == GimmickKind::kRock ||
                         save()->hasAvailableUpgrade(CSavedataUtility::getGimmickBreaker(cell.gimmickType));
    // Cleared before the message, so another tap on this gimmick explains again instead of
    // counting as a confirmation.
    clearSelection();
    showAbilityMessage(upgrade ? kNeedAbility : kOutOfReach, upgrade);
}

void CMapSceneTouches::onVillageTouched(const CMapData& cell)
{
    const unsigned v = static_cast<unsigned>(cell.objectId);
    CSavedataVillage* villages = CSavedataUtility::sharedSavedataVillage();
    if (villages->isRevived(v))
    {
        const bool town = CDatabase::sharedDatabaseVillage()->getData(v).isTown();
        if (!town)
        {
            if (mpFieldMap != nullptr)
            {
                mpFieldMap->showVillagePop(v);
            }
            return;
        }
        // While event time is left, the first tap shows the pop. Only a second tap on the same
        // town, and only if it has a quest, opens the listen window.
        if (villages->getEventTime(v) > 0)
        {
            if (isSameObject(cell) && save()->hasQuest(v))
            {
                mTowns.showListenWindow();
            }
            else if (mpFieldMap != nullptr)
            {
                mpFieldMap->showVillagePop(v);
            }
            return;
        }
        // From here one tap is enough, so the selection is dropped. A quest goes before a feather,
        // and the pop is the fallback when neither is to be had.
        clearSelection();
        if (save()->hasQuest(v))
        {
            mTowns.onQuestSelected(v);
        }
        else if (save()->canGreet())
        {
            mTowns.receiveVillageFeather(cell);
        }
        else if (mpFieldMap != nullptr)
        {
            mpFieldMap->showVillagePop(v);
        }
        return;
    }
    // The village is not revived yet: this is the second tap, after the cost was shown. The
    // selection is cleared whether or not the reviving goes through, so a new attempt shows the
    // cost again.
    if (isSameObject(cell))
    {
        mReviving.onObjectRecoverSelected(cell);
        clearSelection();
        return;
    }
    if (save()->canReviveVillage())
    {
        if (mpFieldMap != nullptr)
        {
            mpFieldMap->showStaminaCostPop(CostPopKind::kVillage, cell);
        }
        return;
    }
    clearSelection();
    showAbilityMessage("再生村子需要新的能力。", true);
}

void CMapSceneTouches::onPowerSpotTouched(const CMapData& cell)
{
    const unsigned s = static_cast<unsigned>(cell.objectId);
    // Worked out before anything clears the selection, as both the enabled and the ruined spot
    // give the second tap a meaning: opening the upgrade menu or reviving.
    const bool same = isSameObject(cell);
    if (CSavedataUtility::sharedSavedataPowerSpot()->isEnabled(s))
    {
        if (!same)
        {
            if (mpFieldMap != nullptr)
            {
                mpFieldMap->showPowerSpotPop(s);
            }
            return;
        }
        clearSelection();
        openUpgradeMenu();
        return;
    }
    if (same)
    {
        mReviving.onObjectRecoverSelected(cell);
        clearSelection();
        return;
    }
    if (CSavedataUtility::sharedSavedataUpgrade()->getLevel(AbilityKind::kRevivePowerSpot) > 0)
    {
        if (mpFieldMap != nullptr)
        {
            mpFieldMap->showStaminaCostPop(CostPopKind::kPowerSpot, cell);
        }
        return;
    }
    clearSelection();
    showAbilityMessage("再生遗迹需要新的能力。", true);
}

void CMapSceneTouches::onShrineTouched(const CMapData& cell)
{
    const unsigned h = static_cast<unsigned>(cell.objectId);
    // A revived shrine opens on the first tap, without a confirming one.
    if (CSavedataUtility::sharedSavedataShrine()->isEnabled(h))
    {
        mTowns.showShrineWindow(cell);
        return;
    }
    if (isSameObject(cell))
    {
        mReviving.onObjectRecoverSelected(cell);
        clearSelection();
        return;
    }
    if (CSavedataUtility::sharedSavedataUpgrade()->getLevel(AbilityKind::kReviveShrine) > 0)
    {
        if (mpFieldMap != nullptr)
        {
            mpFieldMap->showStaminaCostPop(CostPopKind::kShrine, cell);
        }
        return;
    }
    clearSelection();
    // The upgrade button is offered only when that upgrade is available now; otherwise the message
    // only says that it is too early.
    if (save()->hasAvailableUpgrade(AbilityKind::kReviveShrine))
    {
        showAbilityMessage("再生神社需要新的能力。", true);
    }
    else
    {
        showAbilityMessage("现在还不能再生……", false);
    }
}

// Pressing the cost pop stands in for the second tap. It reads the last tapped cell, because
// onFieldTapped has by then moved the selection there.
void CMapSceneTouches::onStaminaCostPopPushed(CostPopKind kind)
{
    // Copied because the selection may be cleared while the job still reads the cell.
    const CMapData last = mLastSelectedData;
    const uint32_t object = kind == CostPopKind::kVillage     ? ObjectKind::kVillage
                            : kind == CostPopKind::kPowerSpot ? ObjectKind::kPowerSpot
                            : kind == CostPopKind::kShrine    ? ObjectKind::kShrine
                                                              : 0;
    // The pop has to fit the last tapped cell. A village pop pressed when that cell holds a shrine
    // starts nothing, and only closes the pops and clears the selection.
    if (object != 0 && last.objectType == object)
    {
        mReviving.onObjectRecoverSelected(last);
    }
    else if (kind == CostPopKind::kGimmick && last.gimmickType != 0)
    {
        mGimmicks.onActiveGimmickActivated(last, false);
    }
    if (mpFieldMap != nullptr)
    {
        mpFieldMap->hidePops();
    }
    clearSelection();
}

// Icon pops act on the cell they carry, so they need no selection and leave it unchanged. Cells
// that are not villages are ignored.
void CMapSceneTouches::onIconPopPushed(IconPopKind kind, const CMapData& cell)
{
    if (cell.objectType != ObjectKind::kVillage)
    {
        return;
    }
    if (kind == IconPopKind::kWing)
    {
        mTowns.receiveVillageFeather(cell);
    }
    else if (kind == IconPopKind::kQuest)
    {
        mTowns.onQuestSelected(static_cast<unsigned>(cell.objectId));
    }
}
