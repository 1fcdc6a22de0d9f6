/*
 * Plays the temple's guide window and its Kizuna button through simulated touches, then reads the
 * result from the save data and the node tree. Each test puts the save into a state first, opens
 * the window or enters the temple, touches a control and lets time pass so that animations and
 * callbacks can run. The save objects are reached through shared accessors, so a change made by a
 * test is what the window sees when it opens. Two fixtures extend TempleTest: one for the guide
 * window and one for the button, which also needs a video ad on offer.
 */
#include "TempleTestSupport.h"

#include "engine/controls/ControlButton.h"
#include "engine/text/Label.h"
#include "game/character/CCharacter.h"
#include "game/data/CDatabaseVillage.h"
#include "game/hud/CCockpit.h"
#include "game/hud/CCockpitLayer.h"
#include "game/savedata/CSavedataLog.h"
#include "game/savedata/CSavedataTime.h"
#include "game/services/CVideoAdManager.h"
#include "game/temple/CKizunaButton.h"
#include "game/temple/CRummyWindow.h"
#include "game/temple/CTempleRummy.h"
#include "game/temple/CTempleVisitorSelector.h"
#include "game/ui/CMessageWindow.h"
#include "game/ui/CValueIndicator.h"

#include <gtest/gtest.h>

#include "game/menu/CShopMenu.h"

namespace
{

constexpr unsigned kFoodTown = 1;
constexpr unsigned kIndustryTown = 13;

// The guide window's frame is 600 x 720 in the middle of the 640 x 960 screen.
constexpr float kFrameX = 20.0f;
// Centred: (640 - 600) / 2 = 20 and (960 - 720) / 2 = 120.
constexpr float kFrameY = 120.0f;

// Enters the temple before each test but leaves the window closed, so that a test can still set
// charge, feathers or villages before calling open().
class RummyWindowTest : public templetest::TempleTest
{
protected:
    void SetUp() override
    {
        TempleTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before a scene is built on a broken setup.
        if (HasFatalFailure())
            return;
        scene = enterTemple();
    }

    // Opens the guide window by touching the guide and waits for the frame to open.
    CRummyWindow* open()
    {
        // The guide stands at (544, 818); the touch lands 32 points above that position.
        tap(544.0f, 818.0f + 32.0f);
        wait(0.2f);
        CRummyWindow* window = find<CRummyWindow>(scene);
        // An ASSERT needs a void function, so this one only records the failure, and the tests
        // assert the returned pointer again before using it.
        EXPECT_NE(window, nullptr);
        return window;
    }

    // The first node of that class in the tree below root, depth first.
    template <class T> static T* find(engine::Node* root)
    {
        // The root itself is tested before its children, and dynamic_cast also accepts classes
        // derived from T.
        if (auto* hit = dynamic_cast<T*>(root))
            return hit;
        for (engine::Node* child : root->getChildren())
        {
            if (T* hit = find<T>(child))
                return hit;
        }
        return nullptr;
    }

    // A node's position is given in its parent's space, so the parent does the conversion. The
    // node must have a parent.
    static engine::Vec2 worldOf(engine::Node* node)
    {
        return node->getParent()->convertToWorldSpace(node->getPosition());
    }

    // Touches the node's position, which is where its anchor lies.
    void tapNode(engine::Node* node)
    {
        const engine::Vec2 p = worldOf(node);
        tap(p.x, p.y);
    }

    // Presses the open message window's added button (the second answer).
    void answerAdded()
    {
        CMessageWindow* message = find<CMessageWindow>(scene);
        // On failure this leaves only the helper; the calling test runs on and its own checks fail
        // as well.
        ASSERT_NE(message, nullptr);
        wait(0.2f);
        tapNode(message->getLayout()->getAddedButton());
        // Gives the answer time to take effect and the windows time to close before the caller
        // checks.
        wait(0.3f);
    }

    // Stays null when the base SetUp failed; gtest then skips the test body.
    CTempleScene* scene = nullptr;
};

// A full charge is 3600 seconds, so 1800 gives a ratio of 0.5 and reads as 30:00.
TEST_F(RummyWindowTest, HalfAChargeShowsHalfTheGaugeItsTimeAndItsCost)
{
    temple()->setFeverCharge(1800.0f);
    CRummyWindow* window = open();
    ASSERT_NE(window, nullptr);
    CRummyWindowLayer* layer = window->getLayer();
    EXPECT_TRUE(layer->isActive());
    EXPECT_FLOAT_EQ(layer->getGaugeRatio(), 0.5f);
    EXPECT_EQ(layer->getFeverChargeLabel()->getString(), "30:00");
    EXPECT_EQ(layer->getCost(), 6u);
    EXPECT_TRUE(layer->getChargeButtonNode()->isVisible());
    EXPECT_FALSE(layer->getFeverButton()->isVisible());
    // The close button slid in; the first opening told the guide's talk and marked its introduction.
    EXPECT_TRUE(layer->getCloseButton()->isVisible());
    EXPECT_TRUE(user()->isTutorialFlag(22));
}

TEST_F(RummyWindowTest, AFullChargeShowsMaxWithOnePulseAndTheFeverButton)
{
    temple()->setFeverCharge(3600.0f);
    CRummyWindow* window = open();
    ASSERT_NE(window, nullptr);
    CRummyWindowLayer* layer = window->getLayer();
    EXPECT_EQ(layer->getFeverChargeLabel()->getString(), "MAX!");
    EXPECT_FLOAT_EQ(layer->getGaugeRatio(), 1.0f);
    EXPECT_FALSE(layer->getChargeButtonNode()->isVisible());
    EXPECT_TRUE(layer->getFeverButton()->isVisible());
    wait(2.0f);
    // After two seconds of updates there is still exactly one action, so the pulse is not started
    // again on top of itself.
    EXPECT_EQ(layer->getFeverChargeLabel()->getNumberOfRunningActions(), 1u);

    // The fever button starts the fever and closes the window.
    tapNode(layer->getFeverButton());
    // Checked before any further wait: the fever starts with the touch, while the window needs a
    // moment to go.
    EXPECT_TRUE(temple()->isFeverTime());
    wait(0.3f);
    EXPECT_EQ(find<CRummyWindow>(scene), nullptr);
}

TEST_F(RummyWindowTest, DuringAFeverTheGaugeShowsTheTimeLeft)
{
    temple()->setFeverTime(6.0f);
    CRummyWindow* window = open();
    ASSERT_NE(window, nullptr);
    CRummyWindowLayer* layer = window->getLayer();
    // A fever lasts 15 seconds, so 6 left fill 0.4 of the gauge. The tolerance of 0.02 stands for
    // 0.3 seconds, which covers the 0.2 that open() lets pass.
    EXPECT_NEAR(layer->getGaugeRatio(), 6.0f / 15.0f, 0.02f);
    EXPECT_EQ(layer->getFeverChargeLabel()->getString(), "FEVER TIME!");
    EXPECT_EQ(layer->getCost(), 0u);
    EXPECT_FALSE(layer->getChargeButtonNode()->isVisible());
    EXPECT_FALSE(layer->getFeverButton()->isVisible());
}

// The feather price shows beside the charge button only: at a full charge and during a fever there is nothing
// to pay, and a lone feather (or a 0) would read as a price.
TEST_F(RummyWindowTest, TheFeatherPriceShowsOnlyBesideTheChargeButton)
{
    struct Case
    {
        float charge;
        float feverTime;
        bool priced;
    };
    // A half charge, a full charge and a running fever; only the first leaves something to pay
    // for.
    const Case cases[] = {{1800.0f, 0.0f, true}, {3600.0f, 0.0f, false}, {0.0f, 6.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "charge " << c.charge << ", fever " << c.feverTime);
        temple()->setFeverCharge(c.charge);
        // Both values are set on each turn, so nothing carries over from the case before.
        temple()->setFeverTime(c.feverTime);
        CRummyWindow* window = open();
        ASSERT_NE(window, nullptr);
        CRummyWindowLayer* layer = window->getLayer();
        EXPECT_EQ(layer->getCostIndicator()->isVisible(), c.priced);
        EXPECT_EQ(layer->getChargeButtonNode()->isVisible(), c.priced);
        // Without this the next open() could find the old window, as the search returns the first
        // match.
        window->removeFromParent();
    }
}

// The frame stands between the top banner and the HUD's bottom buttons: it hides neither the menu button nor
// its NEW badge.
TEST_F(RummyWindowTest, TheFrameLeavesTheHudsBottomButtonsAndBadgeInSight)
{
    CRummyWindow* window = open();
    ASSERT_NE(window, nullptr);
    engine::Node* frame = window->getLayer()->getWindowLayer();
    const engine::Rect box = frame->getBoundingBox();
    // The bounding box is in the parent's space, so its lower left corner is converted to get the
    // bottom edge on the screen.
    const float bottom = frame->getParent()->convertToWorldSpace(box.origin).y;
    CCockpitLayer* hud = scene->getCockpit()->getLayer();
    // The cast gives both entries one type, which a braced list in a range-for needs. The badge is
    // the first child of mpNewNode.
    for (engine::Node* node :
         {static_cast<engine::Node*>(hud->mpLeftButton), hud->mpNewNode->getChildren().at(0)})
    {
        const engine::Rect part = node->getBoundingBox();
        // The upper left corner of the part, converted the same way; it may touch the frame's
        // bottom edge but not pass it.
        const float top =
            node->getParent()->convertToWorldSpace(engine::Vec2(part.getMinX(), part.getMaxY())).y;
        EXPECT_LE(top, bottom) << "the frame's bottom at " << bottom << " covers a HUD part reaching " << top;
    }
    EXPECT_LE(bottom + box.size.height,
              getWindowHeight() - CSavedataUtility::sharedInstance()->getAdBannerHeight());
}

TEST_F(RummyWindowTest, ChoosingAPrioritySavesItAndDressesTheGuide)
{
    // Set before the window opens, so that it finds two kinds of goods to choose from, those of
    // buttons 1 and 3.
    villages()->setLevel(kFoodTown, 1);
    villages()->setLevel(kIndustryTown, 1);
    CRummyWindow* window = open();
    ASSERT_NE(window, nullptr);
    CRummyWindowLayer* layer = window->getLayer();
    // Only what the revived towns bring can be chosen; the chosen one is marked and disabled.
    EXPECT_FALSE(layer->getPriorityButton(0)->isEnabled());
    EXPECT_TRUE(layer->getPriorityButton(1)->isEnabled());
    EXPECT_FALSE(layer->getPriorityButton(2)->isEnabled());
    // Buttons 0 and 2 are disabled for different reasons: 0 is the current choice, while neither
    // town brings the goods of 2. The cover marks the second reason.
    EXPECT_TRUE(layer->getCover(2)->isVisible());
    EXPECT_FALSE(layer->getCover(3)->isVisible());
    // Ties the town to button 3: the button index is the category it stands for. Should the
    // village data change, the test stops here and not at a puzzling later check.
    ASSERT_EQ(CDatabase::sharedDatabaseVillage()->getData(kIndustryTown).category, 3u);

    // Kept, so that the new figures cannot take their addresses.
    CCharacter* oldFigure = layer->getRummyCharacter();
    CCharacter* oldTempleFigure = scene->getRummy()->getCharacter();
    oldFigure->retain();
    oldTempleFigure->retain();
    tapNode(layer->getPriorityButton(3));
    EXPECT_EQ(temple()->getPriority(), 3u);
    EXPECT_EQ(CSavedataUtility::sharedInstance()->getHelperCharacterId(), 306u);
    EXPECT_FALSE(layer->getPriorityButton(3)->isEnabled());
    EXPECT_TRUE(layer->getPriorityButton(0)->isEnabled());
    // The button's position is relative to its parent, so the parent's is added to compare it with
    // the marker's.
    EXPECT_EQ(layer->getSelectedNode()->getPosition(),
              layer->getPriorityButton(3)->getParent()->getPosition() +
                  layer->getPriorityButton(3)->getPosition());
    EXPECT_EQ(layer->getMessageLabel()->getString(), "收集居民制作的\n工业制品拉米！");
    EXPECT_NE(layer->getRummyCharacter(), oldFigure);
    EXPECT_NE(scene->getRummy()->getCharacter(), oldTempleFigure);
    // Pairs with the retain calls above and comes after the last comparison with the old
    // addresses.
    oldFigure->release();
    oldTempleFigure->release();
    // The visitor timer starts a new period without a visitor at once.
    EXPECT_EQ(scene->getVisitorSelector()->getTimer().getElapsed(), 0.0f);

    // Read back from a fresh load.
    ASSERT_TRUE(CSavedataUtility::sharedInstance()->save(true));
    // Overwrites the value in memory, so the 3 read afterwards can only come from the load.
    temple()->setPriority(0);
    ASSERT_TRUE(CSavedataUtility::sharedInstance()->load());
    EXPECT_EQ(temple()->getPriority(), 3u);
}

// Half a charge costs 6 feathers, so 10 become 4. The paid charge is spent at once on starting the
// fever, which is why it reads 0 afterwards and not 3600.
TEST_F(RummyWindowTest, PayingFeathersFillsTheChargeAndStartsTheFever)
{
    temple()->setFeverCharge(1800.0f);
    user()->setWing(10);
    CRummyWindow* window = open();
    ASSERT_NE(window, nullptr);
    tapNode(window->getLayer()->getChargeButtonNode()->getChildren().at(0));
    answerAdded();
    EXPECT_EQ(user()->getWing(), 4u);
    EXPECT_TRUE(temple()->isFeverTime());
    EXPECT_EQ(temple()->getFeverCharge(), 0.0f);
    EXPECT_EQ(find<CRummyWindow>(scene), nullptr);
}

TEST_F(RummyWindowTest, FeathersSpentWhileTheOfferIsOpenAreCheckedWhenTheChargeIsPaid)
{
    temple()->setFeverCharge(1800.0f);
    user()->setWing(10);
    CRummyWindow* window = open();
    ASSERT_NE(window, nullptr);
    tapNode(window->getLayer()->getChargeButtonNode()->getChildren().at(0));
    // The offer was made for 6 feathers; by the time it is taken only 3 are left.
    user()->setWing(3);
    answerAdded();
    // Refused as a whole: no feathers are taken, the charge stays as it was and the log counts no
    // fever.
    EXPECT_EQ(user()->getWing(), 3u);
    EXPECT_FALSE(temple()->isFeverTime());
    EXPECT_EQ(temple()->getFeverCharge(), 1800.0f);
    EXPECT_EQ(CSavedataUtility::sharedSavedataLog()->getFever(), 0u);
}

// With 3 feathers against a price of 6 the message's second answer leads to the shop. The guide
// window closes, but feathers and charge are untouched.
TEST_F(RummyWindowTest, TooFewFeathersLeadToTheShopInsteadOfTheFever)
{
    temple()->setFeverCharge(1800.0f);
    user()->setWing(3);
    CRummyWindow* window = open();
    ASSERT_NE(window, nullptr);
    tapNode(window->getLayer()->getChargeButtonNode()->getChildren().at(0));
    answerAdded();
    EXPECT_EQ(user()->getWing(), 3u);
    EXPECT_FALSE(temple()->isFeverTime());
    EXPECT_EQ(temple()->getFeverCharge(), 1800.0f);
    EXPECT_EQ(find<CRummyWindow>(scene), nullptr);
    EXPECT_NE(find<CShopMenu>(scene), nullptr);
}

TEST_F(RummyWindowTest, ATouchOutsideTheFrameClosesItOnlyOnceItHasOpened)
{
    // Touches directly instead of calling open(), whose wait would let the opening finish before
    // the second touch.
    tap(544.0f, 818.0f + 32.0f);
    // Still opening: the touch is swallowed and nothing closes.
    tap(320.0f, 60.0f);
    wait(0.2f);
    CRummyWindow* window = find<CRummyWindow>(scene);
    ASSERT_NE(window, nullptr);
    // On the frame but off every button: nothing.
    tap(kFrameX + 20.0f, kFrameY + 300.0f);
    wait(0.2f);
    EXPECT_EQ(find<CRummyWindow>(scene), window);
    // The height is 20 + 60 + 860 = 940, above the frame's top edge at 120 + 720 = 840.
    tap(320.0f, 20.0f + kFrameY / 2.0f + 860.0f);
    wait(0.2f);
    EXPECT_EQ(find<CRummyWindow>(scene), nullptr);
}

// Sets up the conditions for the button that the tests then vary: an ad on offer, no stamina and a
// last video 601 seconds ago. They are in place before the temple is entered, so the button shows
// from the start.
class KizunaButtonTest : public templetest::TempleTest
{
protected:
    void SetUp() override
    {
        TempleTest::SetUp();
        if (HasFatalFailure())
            return;
        TSingleton<CVideoAdManager>::getInstance()->onAvailabilityChange(true, "zone", "");
        user()->setStamina(0);
        CSavedataUtility::sharedSavedataTime()->setVideo(now - 601);
    }

    void TearDown() override
    {
        // The manager is a singleton and outlives the test, so the offer is withdrawn to keep it
        // from reaching later tests.
        TSingleton<CVideoAdManager>::getInstance()->onAvailabilityChange(false, "", "");
        TempleTest::TearDown();
    }
};

TEST_F(KizunaButtonTest, OfferedOnlyPastTheCoolDownWithStaminaToFillAndAfterItsTalk)
{
    CTempleScene* scene = enterTemple();
    CKizunaButton* button = scene->getKizunaButton();
    EXPECT_TRUE(button->isVisible());

    struct Case
    {
        const char* what;
        uint32_t since;
        bool full;
        bool talkSeen;
        bool shown;
    };
    // The first case meets every condition; each of the others breaks exactly one. At exactly 600
    // seconds the cool-down still holds.
    for (const Case& c :
         {Case{"601 s", 601, false, true, true}, Case{"600 s", 600, false, true, false},
          Case{"full stamina", 601, true, true, false}, Case{"before talk 21", 601, false, false, false}})
    {
        SCOPED_TRACE(c.what);
        // Hidden first, so that a visible button can only come from the update below and not from
        // the previous case.
        button->hide();
        CSavedataUtility::sharedSavedataTime()->setVideo(now - c.since);
        user()->setStamina(c.full ? user()->getStaminaMax() : 0);
        user()->setTutorialFlag(21, c.talkSeen);
        scene->updateKizunaButton();
        EXPECT_EQ(button->isVisible(), c.shown);
    }
}

TEST_F(KizunaButtonTest, DecliningStampsTheCoolDownAndHidesTheButton)
{
    CTempleScene* scene = enterTemple();
    CKizunaButton* button = scene->getKizunaButton();
    ASSERT_TRUE(button->isVisible());
    // Its top right corner is the screen's.
    tap(640.0f - 50.0f, getWindowHeight() - 40.0f);
    EXPECT_FALSE(button->isVisible());
    CMessageWindow* message = nullptr;
    for (engine::Node* node : scene->getCockpitNode()->getChildren())
    {
        // Keeps the first message window found; only direct children of the cockpit node are
        // looked at.
        message = message != nullptr ? message : dynamic_cast<CMessageWindow*>(node);
    }
    ASSERT_NE(message, nullptr);
    wait(0.2f);
    const engine::Node* cancel = message->getLayout()->getCancelButton();
    const engine::Vec2 p = cancel->getParent()->convertToWorldSpace(cancel->getPosition());
    tap(p.x, p.y);
    // Declining counts like a video watched now, which restarts the cool-down.
    EXPECT_EQ(CSavedataUtility::sharedSavedataTime()->getVideo(), now);
    // Moves the test's clock to the last second of the cool-down; the single second added below
    // ends it.
    now += 600;
    scene->updateKizunaButton();
    EXPECT_FALSE(button->isVisible());
    now += 1;
    scene->updateKizunaButton();
    EXPECT_TRUE(button->isVisible());
}

} // namespace
