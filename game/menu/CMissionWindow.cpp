/*
 * Lets the player choose, watch or give up a timed population trial. The state of the trial lives
 * in the shared mission save data, reached through trial(); the layer itself remembers only the
 * selected level. CMissionWindow::setup has to run before show: it prepares the levels and lets
 * the layer arrange itself for choosing or for a running trial. While a trial runs, update
 * refreshes the figures every frame and closes the window when the trial ends. Presses go from the
 * layer to the window, which starts the trial or asks before giving it up.
 */
#include "game/menu/CMissionWindow.h"
#include "engine/core/Utils.h"
#include "game/common/CreateUtility.h"

#include "engine/controls/ControlButton.h"
#include "engine/platform/Touch.h"
#include "engine/text/Label.h"
#include "game/character/CCharacter.h"
#include "game/common/NodeUtility.h"
#include "game/common/SoundEffect.h"
#include "game/common/Utility.h"
#include "game/savedata/CSavedataMission.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/services/CQuoraxSound.h"
#include "game/ui/CInstantMessageWindow.h"
#include "game/ui/CMessageWindow.h"

#include <memory>

namespace
{

const unsigned kGoddess = 302;
// Tags are looked up within one parent, so 1 can stand for three things: the placeholder under
// mpCharacterNode, the condition under mpDetailNode and the state under mpProgressNode.
const int kPlaceholderTag = 1;
const int kConditionTag = 1;
const int kFirstMarkTag = 2;
const int kLastMarkTag = 4;
const int kStateTag = 1;
const int kTimeTag = 2;
const int kGainTag = 3;
const float kToastSeconds = 2.0f;

CSavedataMission* trial()
{
    return CSavedataUtility::sharedSavedataMission();
}

// Gives null both for a missing child and for one that is not a label, so callers test the result.
engine::Label* labelAt(engine::Node* parent, int tag)
{
    return dynamic_cast<engine::Label*>(parent->getChildByTag(tag));
}

} // namespace

// --- CMissionWindowLayer ---

bool CMissionWindowLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    // The members of the window frame are tried first; only names it does not take reach the list
    // below.
    if (assignFrameMember(name, node))
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpCharacterNode);
    QX_LB_MEMBER(name, node, mpLevelNode);
    QX_LB_MEMBER(name, node, mpDetailNode);
    QX_LB_MEMBER(name, node, mpProgressNode);
    QX_LB_MEMBER(name, node, mpActionButton);
    return true;
}

layoutreader::SEL_ControlHandler CMissionWindowLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                                 const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CMissionWindowLayer::onActionButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CMissionWindowLayer::onLevelButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CMissionWindowLayer::onCloseButtonPushed);
    return nullptr;
}

void CMissionWindowLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    // A hidden window lets every touch through.
    listenInsideFrame(true);
    if (engine::Node* placeholder = mpCharacterNode->getChildByTag(kPlaceholderTag))
    {
        placeholder->setVisible(false);
    }
    if (CCharacter* goddess = CCharacter::createWithID(kGoddess))
    {
        mpCharacterNode->addChild(goddess);
    }
}

// Arranges the layer for the trial's present state. The level must be chosen before
// updateParameters runs, since that looks up the target population by mSelectedLevel.
void CMissionWindowLayer::setup()
{
    const CSavedataMission* mission = trial();
    // With no trial running the choice starts at level 1.
    changeLevel(mission->isChallenging() ? mission->getLevel() : 1);
    const bool running = mission->isChallenging();
    mpLevelNode->setVisible(!running);
    mpProgressNode->setVisible(running);
    mpDetailNode->setPositionY(running ? kDetailYRunning : kDetailYChoosing);
    // If the trial can neither start nor be given up, the title is left as it is, and
    // onActionButtonPushed ignores the press in the same state.
    if (mission->canStart())
    {
        mpActionButton->setTitleForState("挑战", engine::extension::Control::State::NORMAL);
    }
    else if (mission->isBelowNorm())
    {
        mpActionButton->setTitleForState("放弃", engine::extension::Control::State::NORMAL);
    }
    if (engine::Label* state = labelAt(mpProgressNode, kStateTag))
    {
        state->setString(mission->isBelowNorm() ? "正在挑战女神的考验！" : "完成女神的考验！");
    }
    if (running)
    {
        updateParameters();
    }
}

// Shows the condition of a level and remembers it; nothing reaches the save data until the trial
// is started.
void CMissionWindowLayer::changeLevel(unsigned level)
{
    for (int tag = 1; tag <= 2; ++tag)
    {
        if (auto* button = dynamic_cast<engine::extension::ControlButton*>(mpLevelNode->getChildByTag(tag)))
        {
            // The buttons' tags are the level numbers, so the chosen level's button is disabled
            // and the other one can be pressed.
            button->setEnabled(static_cast<unsigned>(tag) != level);
        }
    }
    const CSavedataMission::Unit unit = trial()->getUnit(level);
    if (engine::Label* condition = labelAt(mpDetailNode, kConditionTag))
    {
        condition->setString(formatTime(engine::saturatingCast<int>(unit.timelimit)) + " 内 " +
                             formatWithCommas(unit.populationnorm) + "人");
    }
    // One mark for the first level, all three for the second.
    const int shownMarks = level >= 2 ? kLastMarkTag : kFirstMarkTag;
    // Level 1 has shownMarks 2, so tag 2 shows and tags 3 and 4 are hidden; level 2 has shownMarks
    // 4 and shows all three.
    for (int tag = kFirstMarkTag; tag <= kLastMarkTag; ++tag)
    {
        if (engine::Node* mark = mpDetailNode->getChildByTag(tag))
        {
            mark->setVisible(tag <= shownMarks);
        }
    }
    mSelectedLevel = level;
}

// Run once by setup, so that the first frame has its figures, and then by every
// CMissionWindow::update.
void CMissionWindowLayer::updateParameters()
{
    const CSavedataMission* mission = trial();
    if (engine::Label* time = labelAt(mpProgressNode, kTimeTag))
    {
        time->setString(formatTime(engine::saturatingCast<int>(mission->getRemainingTime())));
    }
    if (engine::Label* gain = labelAt(mpProgressNode, kGainTag))
    {
        gain->setString(formatWithCommas(mission->getPopulationCurrent()) + " / " +
                        formatWithCommas(mission->getUnit(mSelectedLevel).populationnorm));
    }
}

void CMissionWindowLayer::onActionButtonPushed(engine::Ref* /*sender*/,
                                               engine::extension::Control::EventType /*event*/)
{
    // Presses during the opening or closing scale are ignored, so one window cannot act twice
    // while it goes away.
    if (!isReady() || mpWindow == nullptr)
    {
        return;
    }
    playSE(SoundEffect::kClick);
    // The state is asked again instead of trusting the title, because the trial may have ended
    // since setup.
    if (trial()->canStart())
    {
        mpWindow->onMissionStartButtonPushed(mSelectedLevel);
    }
    else if (trial()->isBelowNorm())
    {
        mpWindow->onMissionPassButtonPushed();
    }
}

void CMissionWindowLayer::onLevelButtonPushed(engine::Ref* sender,
                                              engine::extension::Control::EventType /*event*/)
{
    if (!isReady())
    {
        return;
    }
    playSE(SoundEffect::kClick);
    if (auto* button = dynamic_cast<engine::Node*>(sender))
    {
        changeLevel(static_cast<unsigned>(button->getTag()));
    }
}

// --- CMissionWindow ---

CMissionWindow* CMissionWindow::create()
{
    return createAutoreleased<CMissionWindow>();
}

bool CMissionWindow::init()
{
    return initWithLayout("CMissionWindow", true);
}

void CMissionWindow::setup()
{
    // Done before the layer's setup, which reads the time limit and population of a level.
    if (!trial()->isPrepared())
    {
        CSavedataUtility::sharedInstance()->prepareMissionLevels();
    }
    mpLayer->setup();
}

void CMissionWindow::show()
{
    mpLayer->show();
    // While a level is being chosen there is nothing to count, and update would dismiss the window
    // at once because no trial is below its norm.
    if (trial()->isBelowNorm())
    {
        scheduleUpdate();
    }
}

void CMissionWindow::update(float /*delta*/)
{
    mpLayer->updateParameters();
    // Reached, timed out or given up: the window goes by itself, once its opening scale has ended.
    if (!trial()->isBelowNorm() && mpLayer->isReady())
    {
        dismiss();
    }
}

void CMissionWindow::dismiss()
{
    mpLayer->dismiss();
    // Stops update, which would otherwise call dismiss again on later frames.
    unscheduleAllCallbacks();
}

void CMissionWindow::onMissionStartButtonPushed(unsigned level)
{
    CSavedataMission* mission = trial();
    // The level is set after the reset, so the chosen one stands whatever the reset clears.
    mission->reset();
    mission->setLevel(level);
    dismiss();
    CInstantMessageWindow::show("女神的考验开始！", 0.0f, kToastSeconds);
}

void CMissionWindow::onMissionPassButtonPushed()
{
    CMessageWindow* confirm = CMessageWindow::createOnRunningScene();
    if (confirm == nullptr)
    {
        return;
    }
    // The confirmation may outlive the window (the trial can end while it is open): it keeps the window and
    // gives up only a trial that still runs.
    retain();
    // Takes over the reference retained above. The callback may be copied, and the release happens
    // once, when the last copy is gone.
    std::shared_ptr<CMissionWindow> window(this, [](CMissionWindow* kept) { kept->release(); });
    // The first button has no callback: choosing it leaves the trial running.
    confirm->setMessage("是否\n放弃这个考验？", "继续", nullptr);
    confirm->setAddedButton("放弃",
                            [window]
                            {
                                // The trial was reached or timed out while the question stood
                                // open, so there is nothing left to give up.
                                if (!trial()->isBelowNorm())
                                {
                                    return;
                                }
                                CSavedataUtility::sharedInstance()->giveUpMission();
                                // By now the window may have closed by itself; it is dismissed
                                // only while it still has a parent.
                                if (window->getParent() != nullptr)
                                {
                                    window->dismiss();
                                }
                            });
    confirm->show(true);
}
