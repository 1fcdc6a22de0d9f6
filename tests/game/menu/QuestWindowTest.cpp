/*
 * Opens the quest window on the database's first quest and checks the texts of its five kinds, its
 * buttons and the ways it closes. The fixture counts the action and close callbacks, so a test can
 * tell which of them a press ran and how often. The window ignores presses until its scale-in is
 * over, which is why tests wait between open() and a tap. A request stays open after its action,
 * while the two answer kinds close themselves.
 */
#include "MenuTestSupport.h"

#include "engine/controls/ControlButton.h"
#include "engine/text/Label.h"
#include "game/character/CCharacter.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseQuest.h"
#include "game/menu/CQuestWindow.h"

#include <algorithm>

namespace
{

using menutest::findNode;

class QuestWindowTest : public menutest::MenuTest
{
protected:
    // Returns without waiting, so that a test can also press during the scale-in. The callbacks
    // are in place before show(), and the quest is kept in the fixture for comparison with the
    // labels.
    CQuestWindow* open(unsigned kind)
    {
        quest = CDatabase::sharedDatabaseQuest()->getDataList().front();
        CQuestWindow* window = CQuestWindow::create();
        EXPECT_NE(window, nullptr);
        window->setup(quest, kind);
        window->setActionCallback([this] { ++actions; });
        window->setCloseCallback([this] { ++closes; });
        cockpit->getWindowNode()->addChild(window);
        window->show();
        return window;
    }

    CQuestData quest;
    // open() does not zero the counters, so a test that opens several windows must reset the one
    // it checks.
    int actions = 0;
    int closes = 0;
};

TEST_F(QuestWindowTest, EachKindShowsItsTextAndCaption)
{
    struct Case
    {
        unsigned kind;
        // A pointer to member lets each row name the quest field it expects. Kinds 3 and 4 show
        // the same fields as 0 and 1 and differ in the caption.
        std::string CQuestData::*text;
        const char* caption;
    };
    const Case cases[] = {
        {0, &CQuestData::text, "送予道具"},        {1, &CQuestData::successText, "OK"},
        {2, &CQuestData::failureText, "OK"},       {3, &CQuestData::text, "切换信息"},
        {4, &CQuestData::successText, "切换信息"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        CQuestWindow* window = open(c.kind);
        CQuestWindowLayer* layer = window->getLayer();
        EXPECT_EQ(layer->getTitleLabel()->getString(), quest.title);
        EXPECT_EQ(layer->getMessageLabel()->getString(), quest.*c.text);
        EXPECT_EQ(layer->getActionButton()->getTitleForState(engine::extension::Control::State::NORMAL),
                  c.caption);
        // Each round takes its window away, so the windows of earlier kinds do not pile up in the
        // window node.
        window->removeFromParent();
    }
}

TEST_F(QuestWindowTest, ButtonsWaitForTheScaleInAndTheTalkStartsOnce)
{
    CQuestWindow* window = open(CQuestWindow::kKindRequest);
    engine::extension::ControlButton* action = window->getLayer()->getActionButton();
    // During the 0.1 s scale-in nothing acts.
    window->getLayer()->onActionButtonPushed(action, engine::extension::Control::EventType::TOUCH_UP_INSIDE);
    EXPECT_EQ(actions, 0);
    wait(0.2f);
    // The 0.2 s wait covers the 0.1 s scale-in, so from here a press has to count.
    ASSERT_TRUE(window->getLayer()->isReady());
    EXPECT_TRUE(window->getLayer()->getCloseButton()->isVisible());
    tapNode(action);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(closes, 0);
    wait(0.3f);
    EXPECT_EQ(window->getParent(), cockpit->getWindowNode()) << "kind 0 stays open for the opener";
    EXPECT_EQ(std::count(recorders.talks.begin(), recorders.talks.end(), 31u), 1);

    // A new window of the same kind must not replay the talk, so the memory of having shown it has
    // to outlast the first window.
    window->removeFromParent();
    open(CQuestWindow::kKindRequest);
    wait(0.2f);
    EXPECT_EQ(std::count(recorders.talks.begin(), recorders.talks.end(), 31u), 1)
        << "talk 31 plays once a game";
}

TEST_F(QuestWindowTest, AnswerKindsCloseOnTheActionRunningTheCloseCallbackOnce)
{
    for (unsigned kind : {1u, 2u})
    {
        SCOPED_TRACE(kind);
        // The counter still holds the close from the previous kind, and the checks below expect
        // exactly one per window.
        closes = 0;
        CQuestWindow* window = open(kind);
        wait(0.2f);
        // Closing removes the window from its parent, which could destroy it. The extra reference
        // keeps it valid for the later press and the getParent() check, and release() gives it
        // back.
        window->retain();
        tapNode(window->getLayer()->getActionButton());
        EXPECT_EQ(closes, 1);
        // A second press during the scale-out does nothing.
        window->getLayer()->onActionButtonPushed(nullptr,
                                                 engine::extension::Control::EventType::TOUCH_UP_INSIDE);
        wait(0.2f);
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(window->getParent(), nullptr);
        window->release();
    }
}

TEST_F(QuestWindowTest, ATapOnTheFrameDoesNothingAndOneOutsideCloses)
{
    CQuestWindow* window = open(CQuestWindow::kKindReadRequest);
    wait(0.2f);
    engine::Layer* frame = window->getLayer()->getWindowLayer();
    tap(frame->convertToWorldSpace(engine::Vec2(20.0f, 20.0f)));
    wait(0.2f);
    EXPECT_EQ(window->getParent(), cockpit->getWindowNode());
    EXPECT_EQ(closes, 0);
    tap(engine::Vec2(320.0f, 40.0f));
    // The callback has run by the time the tap returns, while the window itself leaves the tree
    // during the wait that follows.
    EXPECT_EQ(closes, 1);
    wait(0.2f);
    EXPECT_EQ(findNode<CQuestWindow>(cockpit->getWindowNode()), nullptr);
}

TEST_F(QuestWindowTest, SettingUpAgainReplacesTheResident)
{
    CQuestWindow* window = open(CQuestWindow::kKindReadRequest);
    // The second setup works on a window that already holds a resident. Adding without removing
    // the old one would give a count of 2 below.
    window->setup(quest, CQuestWindow::kKindReadAnswer);
    int residents = 0;
    for (engine::Node* child : window->getLayer()->getWindowLayer()->getChildren())
    {
        residents += dynamic_cast<CCharacter*>(child) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(residents, 1);
    EXPECT_EQ(window->getLayer()->getKind(), 4u);
}

} // namespace
