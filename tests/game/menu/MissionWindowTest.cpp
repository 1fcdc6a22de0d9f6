/*
 * Opens the trial window in the cockpit's window node and checks its layout, its level choice,
 * starting and giving up a trial, and how it closes. A test arranges the shared trial savedata,
 * opens the window, taps it, and reads the outcome back from that savedata and from the node tree.
 * Savedata has to be arranged before open(), because the checks on the labels read what the
 * opening put there. The waits between steps let windows finish opening or closing before the next
 * tap or lookup.
 */
#include "MenuTestSupport.h"
#include "support/NodeBounds.h"

#include "engine/controls/ControlButton.h"
#include "engine/text/Label.h"
#include "game/common/Utility.h"
#include "game/hud/CCockpitLayer.h"
#include "game/menu/CMissionWindow.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataMission.h"
#include "game/ui/CMessageWindow.h"

namespace
{

using menutest::findNode;
using menutest::MenuTest;

class MissionWindowTest : public MenuTest
{
protected:
    // This is a shared object, so a test and the window work on the same trial: what the test sets
    // is what the window shows, and a press on the window can be checked here.
    CSavedataMission* trial() { return CSavedataUtility::sharedSavedataMission(); }

    // Leaves the window set up, attached and past its opening, so callers may tap at once. A
    // failed creation is recorded with EXPECT and handed back as null, since gtest's ASSERT macros
    // cannot be used in a function that returns a value.
    CMissionWindow* open()
    {
        CMissionWindow* window = CMissionWindow::create();
        EXPECT_NE(window, nullptr);
        if (window == nullptr)
            return nullptr;
        window->setup();
        cockpit->getWindowNode()->addChild(window);
        window->show();
        wait(0.3f);
        return window;
    }

    // Null means the window has left the tree. Comparing the result with the pointer from open()
    // also shows that the same window is still there, without touching a window that may be gone.
    CMissionWindow* openWindow() { return findNode<CMissionWindow>(cockpit->getWindowNode()); }

    static std::string text(engine::Node* parent, int tag)
    {
        auto* label = dynamic_cast<engine::Label*>(parent->getChildByTag(tag));
        return label != nullptr ? label->getString() : "<none>";
    }

    void prepareLevels()
    {
        // The values are level, time limit in seconds and population target. 21600 s appears in
        // the window as 6:00:00 and 10800 s as 3:00:00, which the label checks rely on.
        trial()->setUnit({1, 21600.0f, 1234567});
        trial()->setUnit({2, 10800.0f, 98765});
    }

    // A running level-1 trial, below its target.
    void startTrial()
    {
        // The conditions go in first, so that level 1 has its target of 1,234,567 when the trial
        // starts.
        prepareLevels();
        trial()->reset();
        trial()->setLevel(1);
    }
};

// With the banner's strip kept free the HUD's top row hangs lowest: the close tab must still clear it.
TEST_F(MissionWindowTest, TheCloseTabStandsClearOfTheHudsTopRow)
{
    // The flag is set before setupTopNodePosition(), so that the row is placed with the strip
    // already taken into account.
    CSavedataUtility::sharedSavedataConfig()->setAd(true);
    cockpit->setupTopNodePosition();
    cockpit->getLayer()->setGoddessPoint(4, false);
    cockpit->showGoddessNode();
    CMissionWindow* window = open();
    ASSERT_NE(window, nullptr);
    // The tab is found by its caption, so a changed caption fails this lookup and not the overlap
    // check below.
    auto* close = findNode<engine::extension::ControlButton>(
        window, [](engine::extension::ControlButton* button)
        { return button->getTitleForState(engine::extension::Control::State::NORMAL) == "关闭"; });
    ASSERT_NE(close, nullptr);
    // The tab and the HUD nodes have different parents, so they can be compared only in world
    // coordinates.
    const engine::Rect tab = qxtest::worldBounds(close);
    CCockpitLayer* hud = cockpit->getLayer();
    const struct
    {
        const char* name;
        engine::Node* node;
    } rows[] = {
        {"top row", hud->mpTopNode}, {"hearts", hud->mpGoddessNode}, {"snapshot button", hud->mpSnapNode}};
    for (const auto& row : rows)
    {
        EXPECT_FALSE(qxtest::overlap(tab, qxtest::worldBounds(row.node))) << row.name;
    }
}

TEST_F(MissionWindowTest, AFirstOpeningDrawsTheLevelsBeforeFilling)
{
    // Without this precondition the check after opening would prove nothing, as the levels might
    // have been there before.
    ASSERT_FALSE(trial()->isPrepared());
    CMissionWindow* window = open();
    EXPECT_TRUE(trial()->isPrepared());
    const CSavedataMission::Unit level1 = trial()->getUnit(1);
    // The target grows from the world's population growth, which this world of bare maps does not have.
    EXPECT_GT(level1.timelimit, 0.0f);
    // The drawn conditions are not known in advance, so the expected text is built from the unit
    // read back after opening. The cast drops any fraction of a second.
    EXPECT_EQ(text(window->getLayer()->getDetailNode(), 1),
              formatTime(static_cast<int>(level1.timelimit)) + " 内 " +
                  formatWithCommas(level1.populationnorm) + "人");
    EXPECT_EQ(
        window->getLayer()->getActionButton()->getTitleForState(engine::extension::Control::State::NORMAL),
        "挑战");
}

TEST_F(MissionWindowTest, LevelsShowTheirConditionsMarksAndButtons)
{
    prepareLevels();
    CMissionWindow* window = open();
    CMissionWindowLayer* layer = window->getLayer();
    EXPECT_EQ(text(layer->getDetailNode(), 1), "6:00:00 内 1,234,567人");
    auto levelButton = [&](int tag)
    { return dynamic_cast<engine::extension::ControlButton*>(layer->getLevelNode()->getChildByTag(tag)); };
    // The button of the selected level is the disabled one. Level 1 is selected on opening, so
    // tapping level 2 must swap the two states.
    EXPECT_FALSE(levelButton(1)->isEnabled());
    tapNode(levelButton(2));
    EXPECT_EQ(layer->getSelectedLevel(), 2u);
    EXPECT_TRUE(levelButton(1)->isEnabled());
    EXPECT_FALSE(levelButton(2)->isEnabled());
    EXPECT_EQ(text(layer->getDetailNode(), 1), "3:00:00 内 98,765人");
    for (int mark = 2; mark <= 4; ++mark)
        EXPECT_TRUE(layer->getDetailNode()->getChildByTag(mark)->isVisible()) << mark;
    // Going back must also take marks away: level 2 showed tags 2 to 4, while level 1 keeps tag 2
    // alone.
    layer->changeLevel(1);
    EXPECT_TRUE(layer->getDetailNode()->getChildByTag(2)->isVisible());
    EXPECT_FALSE(layer->getDetailNode()->getChildByTag(3)->isVisible());
    EXPECT_FALSE(layer->getDetailNode()->getChildByTag(4)->isVisible());
}

TEST_F(MissionWindowTest, StartingStoresTheLevelClosesAndSaysSo)
{
    prepareLevels();
    CMissionWindow* window = open();
    window->getLayer()->changeLevel(2);
    // No trial is running, so this button starts the selected level. The same button asks about
    // giving up once a trial runs.
    tapNode(window->getLayer()->getActionButton());
    EXPECT_EQ(trial()->getLevel(), 2u);
    EXPECT_TRUE(trial()->isBelowNorm());
    wait(0.3f);
    EXPECT_EQ(openWindow(), nullptr);
}

TEST_F(MissionWindowTest, GivingUpAsksFirstAndContinueChangesNothing)
{
    startTrial();
    CMissionWindow* window = open();
    CMissionWindowLayer* layer = window->getLayer();
    // A running trial replaces the level buttons with the progress node and puts the detail node
    // at its own height for that state.
    EXPECT_TRUE(layer->getProgressNode()->isVisible());
    EXPECT_FALSE(layer->getLevelNode()->isVisible());
    EXPECT_FLOAT_EQ(layer->getDetailNode()->getPositionY(), CMissionWindowLayer::kDetailYRunning);
    EXPECT_EQ(text(layer->getProgressNode(), 1), "正在挑战女神的考验！");
    EXPECT_EQ(text(layer->getProgressNode(), 3), "0 / 1,234,567");

    tapNode(layer->getActionButton());
    CMessageWindow* confirm = findNode<CMessageWindow>(scene);
    ASSERT_NE(confirm, nullptr);
    wait(0.5f);
    tapNode(confirm->getLayout()->getCancelButton()); // "继续"
    wait(0.5f);
    EXPECT_TRUE(trial()->isBelowNorm());
    EXPECT_EQ(openWindow(), window);

    // The first question has been answered, so its pointer is stale and the new one has to be
    // looked up again.
    tapNode(layer->getActionButton());
    confirm = findNode<CMessageWindow>(scene);
    ASSERT_NE(confirm, nullptr);
    wait(0.5f);
    // Giving up counts as a finish. Reading the counter just before the answer ties the increase
    // of one to that tap.
    const uint32_t finished = trial()->getFinish();
    tapNode(confirm->getLayout()->getAddedButton()); // "放弃"
    wait(0.5f);
    EXPECT_FALSE(trial()->isChallenging());
    EXPECT_EQ(trial()->getFinish(), finished + 1);
    EXPECT_EQ(openWindow(), nullptr);
}

TEST_F(MissionWindowTest, ATrialThatEndsClosesTheWindowAndAPendingConfirmationGivesNothingUp)
{
    startTrial();
    CMissionWindow* window = open();
    tapNode(window->getLayer()->getActionButton());
    CMessageWindow* confirm = findNode<CMessageWindow>(scene);
    ASSERT_NE(confirm, nullptr);
    wait(0.5f);
    // The target is reached while the question is open: the map scene ends the trial.
    trial()->setPopulationCurrent(1234567);
    // Reaching the target exactly is enough: 1234567 is not below a target of 1234567.
    EXPECT_FALSE(trial()->isBelowNorm());
    wait(0.5f);
    EXPECT_EQ(openWindow(), nullptr) << "the window closed itself";
    // Read after the trial has ended, so whatever that end did to the counter is already included
    // and only the late answer is measured.
    const uint32_t finished = trial()->getFinish();
    tapNode(confirm->getLayout()->getAddedButton());
    wait(0.5f);
    EXPECT_EQ(trial()->getFinish(), finished) << "nothing left to give up";
    EXPECT_EQ(trial()->getLevel(), 1u);
}

TEST_F(MissionWindowTest, ATapOutsideTheFrameClosesOneOnTheFrameDoesNothing)
{
    prepareLevels();
    CMissionWindow* window = open();
    engine::Layer* frame = window->getLayer()->getWindowLayer();
    // tap() takes world coordinates, so the point 20 units inside the frame's corner is converted
    // first. The later tap at y 20 is given directly in world coordinates and lies outside the
    // frame.
    tap(frame->convertToWorldSpace(engine::Vec2(20.0f, 20.0f)));
    wait(0.3f);
    EXPECT_EQ(openWindow(), window);
    tap(engine::Vec2(320.0f, 20.0f));
    wait(0.3f);
    EXPECT_EQ(openWindow(), nullptr);
}

} // namespace
