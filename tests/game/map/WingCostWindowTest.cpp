/*
 * Drives the stamina-heal and listen windows with simulated taps in a running scene, checking the
 * feather cost they show, which buttons are enabled and how they open and close. The tests put
 * stamina and feathers into the shared user save first, then open a window through the fixture and
 * either read its layer or tap by coordinates. Callbacks only reach the test as counters, so a
 * press that must do nothing shows as an unchanged count. Taps act only after a wait that outlasts
 * the scale-in.
 */
#include "MapTestSupport.h"

#include "engine/controls/ControlButton.h"
#include "engine/text/Label.h"
#include "game/map/CListenWindow.h"
#include "game/map/CStaminaHealWindow.h"
#include "game/savedata/CSavedataUser.h"
#include "game/ui/CValueIndicator.h"

namespace
{

// The heal window's frame is 520 x 420 between the HUD's rows (x 60..580, y 174..594), the listen window's
// 520 x 460 (y 154..614); both have the action button at (440, 70 above the frame's bottom) and
// the buy button at (200, the same).
constexpr float kFrameX = 320.0f;
// Lies inside both frames and far above the button rows at y 244 and 224, so a tap here hits the
// frame and no button.
constexpr float kFrameY = 500.0f;
// Right of the frames' edge at x 580; kOutsideY is likewise above both tops, 594 and 614.
constexpr float kOutsideX = 600.0f;
constexpr float kOutsideY = 900.0f;
constexpr float kHealY = 174.0f + 70.0f;
constexpr float kListenY = 154.0f + 70.0f;
constexpr float kActionX = 440.0f;
constexpr float kBuyX = 200.0f;

class WingCostWindowTest : public maptest::MapUiTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base only leaves the base's own SetUp, so it has to be asked for
        // here before the scene is run.
        MapUiTest::SetUp();
        if (HasFatalFailure())
            return;
        scene = runScene();
    }
    void TearDown() override
    {
        // Gives back the references taken by keep() while the base's environment is still up.
        for (engine::Node* node : kept)
            node->release();
        MapUiTest::TearDown();
    }

    static CSavedataUser* user() { return CSavedataUtility::sharedSavedataUser(); }

    static void setStamina(uint32_t stamina, uint32_t max)
    {
        user()->setStaminaMax(max);
        user()->setStamina(stamina);
    }

    // Opened as the map scene opens it (created, added, set up, callbacks, shown) and kept by the test.
    CStaminaHealWindow* openHeal(CStaminaHealWindow::Kind kind)
    {
        CStaminaHealWindow* window = CStaminaHealWindow::create();
        EXPECT_NE(window, nullptr);
        keep(window);
        scene->addChild(window, 10);
        window->setup(kind);
        // The callback captures the fixture, which owns the counters and outlives the window's use
        // in the test.
        window->setHealCallback([this] {
            ++heals;
            // The map scene's heal: feathers and stamina checked again at the moment it is taken.
            save()->healStamina();
        });
        window->setBuyCallback([this] { ++buys; });
        window->show();
        return window;
    }

    // The listen callback only counts and takes no feathers, so a test can tell what the window
    // does by itself from what its caller does.
    CListenWindow* openListen()
    {
        CListenWindow* window = CListenWindow::create();
        EXPECT_NE(window, nullptr);
        keep(window);
        scene->addChild(window, 10);
        window->updateParameters();
        window->setListenCallback([this] { ++listens; });
        window->setBuyCallback([this] { ++buys; });
        window->show();
        return window;
    }

    // The extra reference keeps a window alive after it leaves the scene; without it, reading
    // getParent() after a close could touch a destroyed node.
    void keep(engine::Node* node)
    {
        node->retain();
        kept.push_back(node);
    }

    // Returns a descriptive text instead of failing, so a wrong node structure appears in the
    // message of the caller's comparison.
    static std::string costText(engine::Node* costNode)
    {
        if (costNode->getChildren().size() != 1)
            return "<" + std::to_string(costNode->getChildren().size()) + " children>";
        auto* indicator = dynamic_cast<CWingIndicator*>(costNode->getChildren()[0]);
        return indicator != nullptr ? indicator->getValueLabel()->getString() : "<not a feather indicator>";
    }

    maptest::MapSceneStandIn* scene = nullptr;
    // Holds one reference per entry, released in TearDown.
    std::vector<engine::Node*> kept;
    // The counters start at zero for each test because gtest builds a new fixture object every
    // time.
    int heals = 0;
    int listens = 0;
    int buys = 0;
};

// Half is rounded down: 23 missing gives 11 and 3 gives 1. One missing would round to 0 and is
// raised to 1, while nothing missing stays at 0, so the minimum applies only when there is
// something to heal.
TEST_F(WingCostWindowTest, HealCostIsHalfTheMissingStaminaAndAtLeastOne)
{
    struct Case
    {
        uint32_t missing;
        const char* cost;
    };
    for (const Case& c : {Case{0, "0"}, Case{1, "1"}, Case{2, "1"}, Case{3, "1"}, Case{4, "2"}, Case{23, "11"}})
    {
        SCOPED_TRACE(c.missing);
        setStamina(50 - c.missing, 50);
        CStaminaHealWindow* window = openHeal(CStaminaHealWindow::KIND_RECOVER);
        EXPECT_EQ(costText(window->getLayer()->getCostNode()), c.cost);
        // Takes the window out at once, without the closing animation, so the next case does not
        // open on top of it.
        window->removeFromParent();
    }
}

// 27 of 50 leaves 23 missing, a cost of 11, so 10 and 11 feathers stand on either side of the
// limit.
TEST_F(WingCostWindowTest, HealButtonNeedsFeathersCoveringTheCost)
{
    setStamina(27, 50);
    struct Case
    {
        uint32_t wing;
        bool enabled;
    };
    for (const Case& c : {Case{10, false}, Case{11, true}, Case{12, true}, Case{0, false}})
    {
        SCOPED_TRACE(c.wing);
        user()->setWing(c.wing);
        CStaminaHealWindow* window = openHeal(CStaminaHealWindow::KIND_SHORTAGE);
        EXPECT_EQ(window->getLayer()->getHealButton()->isEnabled(), c.enabled);
        window->removeFromParent();
    }
}

TEST_F(WingCostWindowTest, TitleFollowsTheKind)
{
    struct Case
    {
        unsigned kind;
        const char* title;
    };
    for (const Case& c : {Case{0, "【恢复体力】"}, Case{1, "【体力不足】"}, Case{5, "【恢复体力】"}})
    {
        CStaminaHealWindow* window = openHeal(static_cast<CStaminaHealWindow::Kind>(c.kind));
        EXPECT_EQ(window->getLayer()->getTitleLabel()->getString(), c.title) << c.kind;
        window->removeFromParent();
    }
    // Another kind keeps the layout's title, whatever a window before it showed.
    CStaminaHealWindow* shortage = openHeal(CStaminaHealWindow::KIND_SHORTAGE);
    shortage->removeFromParent();
    CStaminaHealWindow* other = openHeal(static_cast<CStaminaHealWindow::Kind>(7));
    EXPECT_EQ(other->getLayer()->getTitleLabel()->getString(), "【恢复体力】");
}

// The cost is 11 again, so 15 feathers drop to 4. The heal callback runs within the tap itself,
// before the window has finished closing.
TEST_F(WingCostWindowTest, HealWithEnoughFeathersFillsStaminaOnceAndCloses)
{
    setStamina(27, 50);
    user()->setWing(15);
    CStaminaHealWindow* window = openHeal(CStaminaHealWindow::KIND_RECOVER);

    // During the scale-in nothing acts.
    tap(kActionX, kHealY);
    EXPECT_EQ(heals, 0);
    wait(0.25f);
    ASSERT_TRUE(window->getLayer()->isReady());
    EXPECT_TRUE(window->getLayer()->getCloseButton()->isVisible());

    tap(kActionX, kHealY);
    EXPECT_EQ(heals, 1);
    EXPECT_EQ(user()->getStamina(), 50u);
    EXPECT_EQ(user()->getWing(), 4u);
    EXPECT_EQ(sound->count(0), 1) << "the click of the close";
    // A second press during the scale-out does nothing.
    tap(kActionX, kHealY);
    tap(kBuyX, kHealY);
    EXPECT_EQ(heals, 1);
    EXPECT_EQ(buys, 0);
    wait(0.2f);
    EXPECT_EQ(window->getParent(), nullptr);
    // Checked again after the close: a second charge would have shown as a lower count.
    EXPECT_EQ(user()->getWing(), 4u);
}

// With nothing missing the cost is 0, which zero feathers cover, so the button stays enabled and
// the callback still runs.
TEST_F(WingCostWindowTest, FullStaminaHealsForNothing)
{
    setStamina(50, 50);
    user()->setWing(0);
    CStaminaHealWindow* window = openHeal(CStaminaHealWindow::KIND_RECOVER);
    EXPECT_EQ(costText(window->getLayer()->getCostNode()), "0");
    EXPECT_TRUE(window->getLayer()->getHealButton()->isEnabled());
    wait(0.25f);
    tap(kActionX, kHealY);
    EXPECT_EQ(heals, 1);
    EXPECT_EQ(user()->getStamina(), 50u);
    EXPECT_EQ(user()->getWing(), 0u);
    wait(0.2f);
    EXPECT_EQ(window->getParent(), nullptr);
}

// Stamina 20 of 50 costs 15 and listening costs 10, so with 100 feathers both action buttons could
// act; the zero counters therefore mean that no tap reached them.
TEST_F(WingCostWindowTest, FrameTapsStayOutsideTapsCloseAndNothingUnderTheWindowHears)
{
    setStamina(20, 50);
    user()->setWing(100);
    for (bool listen : {false, true})
    {
        SCOPED_TRACE(listen ? "listen" : "heal");
        engine::Node* window = listen ? static_cast<engine::Node*>(openListen())
                                      : static_cast<engine::Node*>(openHeal(CStaminaHealWindow::KIND_RECOVER));
        wait(0.25f);
        // The click count carries over from the first window to the second, so each pass compares
        // against its own starting value.
        const int clicks = sound->count(0);
        tap(kFrameX, kFrameY);
        // Long enough for a close to finish, so a window still attached afterwards never began
        // closing.
        wait(0.2f);
        EXPECT_EQ(window->getParent(), scene);
        EXPECT_EQ(sound->count(0), clicks);

        tap(kOutsideX, kOutsideY);
        EXPECT_EQ(sound->count(0), clicks + 1);
        wait(0.2f);
        EXPECT_EQ(window->getParent(), nullptr);
        EXPECT_EQ(heals + listens + buys, 0);
        EXPECT_EQ(scene->fieldBegan, 0);
        EXPECT_EQ(user()->getStamina(), 20u);
    }
}

TEST_F(WingCostWindowTest, BuyGoesToTheShopAndCloses)
{
    setStamina(20, 50);
    user()->setWing(0);
    CStaminaHealWindow* window = openHeal(CStaminaHealWindow::KIND_SHORTAGE);
    wait(0.25f);
    // The disabled heal button takes no press; buy stays available.
    tap(kActionX, kHealY);
    EXPECT_EQ(heals, 0);
    // Still ready means the tap on the disabled button did not start the close either.
    EXPECT_TRUE(window->getLayer()->isReady());
    tap(kBuyX, kHealY);
    EXPECT_EQ(buys, 1);
    wait(0.2f);
    EXPECT_EQ(window->getParent(), nullptr);
}

TEST_F(WingCostWindowTest, ListenCostsTenAndNeedsTenFeathers)
{
    struct Case
    {
        uint32_t wing;
        bool enabled;
    };
    for (const Case& c : {Case{10, true}, Case{9, false}, Case{500, true}})
    {
        SCOPED_TRACE(c.wing);
        user()->setWing(c.wing);
        CListenWindow* window = openListen();
        EXPECT_EQ(costText(window->getLayer()->getCostNode()), "10");
        EXPECT_EQ(window->getLayer()->getListenButton()->isEnabled(), c.enabled);
        window->removeFromParent();
    }

    // Before updateParameters the holder is empty.
    CListenWindow* bare = CListenWindow::create();
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->getLayer()->getCostNode()->getChildren().empty());
}

// Exactly the price is available. The second tap lands during the scale-out and must add neither a
// call nor a click.
TEST_F(WingCostWindowTest, ListenRunsTheCallbackOnceThenCloses)
{
    user()->setWing(10);
    CListenWindow* window = openListen();
    wait(0.25f);
    tap(kActionX, kListenY);
    tap(kActionX, kListenY);
    EXPECT_EQ(listens, 1);
    EXPECT_EQ(sound->count(0), 1);
    wait(0.2f);
    EXPECT_EQ(window->getParent(), nullptr);
    // The window itself takes nothing: paying is the map scene's.
    EXPECT_EQ(user()->getWing(), 10u);
}

} // namespace
