// The map scene's tutorial.
// One of the map scene's jobs; CMapScene.cpp lists the others.

#include "game/map/CMapSceneTutorial.h"

#include "game/map/CMapScene.h"

#include "game/map/CMapSceneShared.h"

#include "game/data/CDatabaseMap.h"
#include "game/field/CFieldMap.h"
#include "game/hud/CCockpit.h"
#include "game/savedata/CSavedataOrder.h"
#include "game/savedata/CSavedataPowerSpot.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/services/Analytics.h"
#include "game/ui/CInstantMessageWindow.h"
#include "game/ui/CMessageWindow.h"

#include <functional>

using namespace mapscene;

// The field is held as a reference to the scene's own pointer, because it is built only on the
// scene's first entry: a copied pointer would stay at the value it had here. That pointer must
// outlive this object.
CMapSceneTutorial::CMapSceneTutorial(CMapScene& scene, CFieldMap* const& fieldMap)
    : mScene(scene), mpFieldMap(fieldMap)
{
}

// Takes a copy of everything the ladder's conditions look at, so that the rows of one check are
// all judged by the same values, even if running one of them changes the save.
CMapTutorialState CMapSceneTutorial::readTutorialState() const
{
    CSavedataUtility* s = save();
    CSavedataUser* u = user();
    CMapTutorialState state;
    state.map = CSavedataUtility::getCurrentMapNo();
    state.level = s->getLevelInfo().level;
    state.step = u->getStep();
    state.rank = u->getRank();
    state.stamina = u->getStamina();
    CSavedataVillage* villages = CSavedataUtility::sharedSavedataVillage();
    state.villageRevived = villages->hasRevivedVillage();
    state.townRevived = villages->hasRevivedTown();
    state.shrineEnabled = !CSavedataUtility::sharedSavedataShrine()->getEnabledUnits().empty();
    state.ruinEnabled = !CSavedataUtility::sharedSavedataPowerSpot()->getEnabledUnits().empty();
    state.openOrder = CSavedataUtility::sharedSavedataOrder()->hasOpenOrder();
    state.missionUnlocked = s->isMissionUnlocked();
    // Flags count from 1 and the last number is included, so bit 0 stays unset. The count has to
    // stay below 64, as the unchecked index into the 64-bit set is undefined beyond bit 63.
    for (unsigned n = 1; n <= CSavedataUser::kTutorialFlagCount; ++n)
    {
        state.flags[n] = u->isTutorialFlag(n);
    }
    return state;
}

// The rows are picked in full before the first of them runs, and their talk numbers come from the
// same snapshot. On map 1 at level 2 and step 3, with the first map's talk seen and the level-up
// talk not, the talk is opened and the arrows are placed in the same call.
void CMapSceneTutorial::checkTutorial()
{
    const CMapTutorialState state = readTutorialState();
    for (const CMapTutorial::Row* row : CMapTutorial::getRowsToRun(state))
    {
        runTutorialRow(*row, CMapTutorial::getTalk(*row, state));
    }
}

void CMapSceneTutorial::runTutorialRow(const CMapTutorial::Row& row, unsigned talk)
{
    switch (row.action)
    {
    case CMapTutorial::Action::WAIT:
        return;
    case CMapTutorial::Action::ARROWS:
        // Without a field or a current map the arrows are skipped; the row has no flag, so a later
        // check tries again.
        if (mpFieldMap != nullptr && currentMap() != nullptr)
        {
            mpFieldMap->showTutorialArrows(currentMap()->getLandMapData());
        }
        return;
    case CMapTutorial::Action::TALK:
        break;
    }
    const CMapTutorial::Closing closing = row.closing;
    if (row.delay > 0.0f)
    {
        // The talk number and the closing are captured by value and the callback is built only
        // when the wait ends. The captured object must still exist by then.
        mScene.runAfter(row.delay,
                        [this, talk, closing] { save()->showTutorialTalk(talk, tutorialClosing(closing)); });
        return;
    }
    save()->showTutorialTalk(talk, tutorialClosing(closing));
}

// Turns a closing into the callback handed over with the talk; NONE falls through to an empty
// function. The closings that call checkTutorial chain the ladder, which relies on the closed
// talk's flag being set by then: otherwise the same row would open again.
std::function<void()> CMapSceneTutorial::tutorialClosing(CMapTutorial::Closing closing)
{
    switch (closing)
    {
    case CMapTutorial::Closing::NONE:
        break;
    case CMapTutorial::Closing::CHECK_AGAIN:
        return [this] { checkTutorial(); };
    case CMapTutorial::Closing::GREEN_DESERT_TOAST:
        return [this]
        {
            // Low, just over the bottom bar: at the usual height the note hid the start village and the
            // desert around it, which the talk has just asked the player to green. The toast takes the
            // banner off the height it is given.
            constexpr float kLowNoteY = 200.0f;
            CInstantMessageWindow::show("点击沙漠进行绿化！", kLowNoteY + save()->getAdBannerHeight(), 5.0f);
            checkTutorial();
        };
    case CMapTutorial::Closing::BASIC_TUTORIAL_DONE:
        // No new check is made here, so the rows below the basic tutorial wait for the next
        // checkTutorial call.
        return [this]
        {
            mScene.checkSpecialReward();
            if (CCockpit* cockpit = mScene.getCockpit())
            {
                cockpit->setButtonsEnabled(true);
            }
            sendAnalyticsEvent("游戏行进", "教程结束", "", 0);
        };
    case CMapTutorial::Closing::TAP_RUIN_TOAST:
        return [] { CInstantMessageWindow::show("双击废墟！", 0.0f, 3.0f); };
    case CMapTutorial::Closing::GODDESS_GIFT:
        return [this]
        {
            // The points are added whether or not there is a HUD to refresh, and before the new
            // check, which reads the save afresh.
            user()->addGoddess(5);
            if (CCockpit* cockpit = mScene.getCockpit())
            {
                cockpit->updateGoddessPoint(true);
            }
            checkTutorial();
        };
    case CMapTutorial::Closing::HOLD_DESERT_TOAST:
        return [] { CInstantMessageWindow::show("长按沙漠！", 0.0f, 3.0f); };
    case CMapTutorial::Closing::FEATHER_GIFT:
        return [this]
        {
            user()->addWing(50);
            if (CCockpit* cockpit = mScene.getCockpit())
            {
                cockpit->updateWing();
            }
            CMessageWindow* box = CMessageWindow::createOnRunningScene();
            if (box != nullptr)
            {
                // The next check hangs on the box's button, so the talk that follows the feathers
                // does not open over the message.
                box->setMessage("从拉米\n得到了50枚天使之羽！", kOk, [this] { checkTutorial(); });
                box->show(true);
            }
        };
    }
    return {};
}
