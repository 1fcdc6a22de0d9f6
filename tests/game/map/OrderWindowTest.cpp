#include "MapTestSupport.h"

#include "engine/controls/ControlButton.h"
#include "engine/text/Label.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/character/CCharacter.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseItem.h"
#include "game/data/CDatabaseMapCharacter.h"
#include "game/map/COrderWindow.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataOrder.h"
#include "game/savedata/CSavedataUser.h"

namespace
{

// The frame is 560 x 480 between the HUD's rows (x 40..600, y 144..624); give stands at (440, 200), pass at
// (200, 200), the close tab on the frame's top edge at its left end (x 40..200, y 624..688).
constexpr float kGiveX = 440.0f;
// Pass and give stand at the same height, so both taps use kButtonY.
constexpr float kPassX = 200.0f;
constexpr float kButtonY = 200.0f;
// A point on the frame away from the buttons, for proving that a tap there does not close the
// window.
constexpr float kFrameX = 320.0f;
constexpr float kFrameY = 500.0f;
// Right of the frame's edge at x 600 and above its top at y 624.
constexpr float kOutsideX = 620.0f;
constexpr float kOutsideY = 900.0f;
// The middle of the close tab: (40 + 200) / 2 = 120 and (624 + 688) / 2 = 656.
constexpr float kCloseX = 120.0f;
constexpr float kCloseY = 656.0f;

constexpr uint32_t kItem = 1;
constexpr uint32_t kVillager = 1;

class OrderWindowTest : public maptest::MapUiTest
{
protected:
    void SetUp() override
    {
        MapUiTest::SetUp();
        if (HasFatalFailure())
            return;
        scene = runScene();
    }
    void TearDown() override
    {
        // Gives back the reference that open() took; a test that never opened a window has none.
        if (window != nullptr)
            window->release();
        MapUiTest::TearDown();
    }

    static CSavedataOrder* orders() { return CSavedataUtility::sharedSavedataOrder(); }
    static CSavedataItem* items() { return CSavedataUtility::sharedSavedataItem(); }

    static void openOrder(uint32_t quantity, uint32_t stock, uint32_t seconds)
    {
        items()->addGet(kItem, 1);
        items()->setStock(kItem, stock);
        // Read, change, write back: the unit is a copy. The activated flag is not set here,
        // because open() sets it once the window is shown.
        CSavedataOrder::Unit unit = orders()->getUnit(1);
        unit.clear();
        unit.chara = kVillager;
        unit.item = kItem;
        unit.quantity = quantity;
        unit.exp = 40;
        unit.wing = 2;
        unit.hint = seconds != 0 ? 1 : 0;
        unit.timelimit = seconds;
        orders()->setUnit(unit);
    }
    static void setTimeLeft(uint32_t seconds)
    {
        CSavedataOrder::Unit unit = orders()->getUnit(1);
        unit.timelimit = seconds;
        orders()->setUnit(unit);
    }

    // Opened as the map scene opens it; its give and pass are the map scene's, reduced to the save and the
    // window: give settles the order (only while it is open), shows the clear effect and dismisses after it.
    COrderWindow* open()
    {
        window = COrderWindow::create();
        EXPECT_NE(window, nullptr);
        // The extra reference keeps the pointer valid after a dismissal, so that a test can still
        // ask for the parent and find it null.
        window->retain();
        window->setup(1);
        window->setGiveCallback([this] {
            ++gives;
            bool delivered = false;
            save()->giveOrder(1, &delivered);
            // An order that is no longer open is not delivered, and the window then stays as it
            // is, without effect or dismissal.
            if (!delivered)
                return;
            // The steps are chained: the effect ends, then the dismissal runs, then afterGive
            // counts. An afterGive of 1 therefore proves that both ran to their end.
            window->showClearEffect([this] { window->dismiss([this] { ++afterGive; }); });
            // Written at once, not when the effect ends; the test that reads the save back depends
            // on this write.
            save()->save(true);
        });
        window->setPassCallback([this] {
            ++passes;
            if (orders()->getUnit(1).getState() != OrderState::kOpen)
                return;
            save()->passOrder(1);
            window->dismiss(nullptr);
        });
        scene->addChild(window, 10);
        window->show();
        orders()->setActivated(1, true);
        return window;
    }

    COrderWindowLayer* layer() const { return window->getLayer(); }

    maptest::MapSceneStandIn* scene = nullptr;
    COrderWindow* window = nullptr;
    int gives = 0;
    int passes = 0;
    int afterGive = 0;
};

TEST_F(OrderWindowTest, ShowsTheVillagerTheItemAndTheReward)
{
    // Quantity, stock and reward are all different numbers, so a value that lands in the wrong
    // label is noticed.
    openOrder(4, 9, 0);
    open();
    const CMapCharacterData villager = CDatabase::sharedDatabaseMapCharacter()->getData(kVillager);
    const CItemData item = CDatabase::sharedDatabaseItem()->getData(kItem);
    EXPECT_EQ(layer()->getNameLabel()->getString(), villager.name);
    EXPECT_EQ(layer()->getMessageLabel()->getString(), villager.orderText);
    EXPECT_EQ(layer()->getItemNameLabel()->getString(), item.name);
    EXPECT_EQ(layer()->getItemCountLabel()->getString(), "4");
    EXPECT_EQ(layer()->getItemStockLabel()->getString(), "9");
    EXPECT_EQ(layer()->getExpLabel()->getString(), "40EXP");
    ASSERT_NE(layer()->getCharacter(), nullptr);
    EXPECT_EQ(layer()->getCharacter()->getParent(), layer()->getWindowLayer());
    // No time limit: no special block and no countdown.
    EXPECT_FALSE(layer()->getSpecialOrderNode()->isVisible());
    // An order with a limit of 0 has no limit. A second and a half is long enough for a countdown
    // to close the window if one were running.
    wait(1.5f);
    EXPECT_EQ(window->getParent(), scene);
}

TEST_F(OrderWindowTest, StockShortOfTheQuantityShowsRedAndGreysTheGiveButton)
{
    struct Case
    {
        uint32_t stock;
        engine::Color3B color;
        bool enabled;
    };
    // The two sides of the limit for a quantity of 4: 3 in stock is too few, 4 is just enough.
    for (const Case& c : {Case{3, engine::Color3B(255, 0, 0), false}, Case{4, engine::Color3B(0, 0, 0), true}})
    {
        SCOPED_TRACE(c.stock);
        openOrder(4, c.stock, 0);
        // open() overwrites the pointer, so the window of the round before is taken from the scene
        // and released first.
        if (window != nullptr)
        {
            window->removeFromParent();
            window->release();
        }
        open();
        EXPECT_EQ(layer()->getItemStockLabel()->getString(), std::to_string(c.stock));
        EXPECT_EQ(layer()->getItemStockLabel()->getColor(), c.color);
        EXPECT_EQ(layer()->getGiveButton()->isEnabled(), c.enabled);
    }
    // The disabled button takes no press.
    openOrder(4, 3, 0);
    window->removeFromParent();
    window->release();
    open();
    // Past the scale-in, so the tap is refused because the button is disabled and not because the
    // window is still opening.
    wait(0.25f);
    tap(kGiveX, kButtonY);
    EXPECT_EQ(gives, 0);
}

TEST_F(OrderWindowTest, GiveThanksStampsClearClosesAfterTheEffectAndTheSaveShowsTheSlotEmptied)
{
    openOrder(4, 4, 0);
    open();
    wait(0.25f);
    ASSERT_TRUE(layer()->isReady());

    tap(kGiveX, kButtonY);
    EXPECT_EQ(gives, 1);
    EXPECT_TRUE(window->isCleared());
    EXPECT_EQ(layer()->getMessageLabel()->getString(), "谢谢！");
    ASSERT_NE(layer()->getClearLabel(), nullptr);
    EXPECT_EQ(layer()->getClearLabel()->getString(), "CLEAR!");
    EXPECT_EQ(layer()->getClearLabel()->getParent(), layer()->getWindowLayer());
    EXPECT_FLOAT_EQ(layer()->getClearLabel()->getRotation(), 6.0f);
    // All three are locked once the order is cleared, so neither a second give nor a pass can
    // follow during the effect.
    for (engine::extension::ControlButton* button :
         {layer()->getGiveButton(), layer()->getPassButton(), layer()->getCloseButton()})
    {
        EXPECT_FALSE(button->isEnabled());
    }
    wait(0.1f);
    EXPECT_FLOAT_EQ(layer()->getClearLabel()->getScale(), 8.0f);

    // Taps outside the frame and on the close tab do nothing now.
    tap(kOutsideX, kOutsideY);
    tap(kCloseX, kCloseY);
    // About 1.6 s since the give, still short of the 2.05 s after which the window is dismissed.
    wait(1.5f);
    EXPECT_EQ(window->getParent(), scene);
    EXPECT_EQ(afterGive, 0);

    // 2.05 s after the give, the dismissal; 0.1 s later the window is gone and the last callback ran.
    wait(0.6f);
    EXPECT_EQ(afterGive, 1);
    EXPECT_EQ(window->getParent(), nullptr);
    EXPECT_EQ(gives, 1);

    // The save read back from storage: the slot emptied and waiting, the items handed over.
    CSavedataUtility readBack;
    // A second utility object, filled from storage, so the checks below do not look at the values
    // held in memory. Its parts must exist before load().
    readBack.createParts();
    ASSERT_TRUE(readBack.load());
    const CSavedataOrder::Unit slot = readBack.getSavedataOrder()->getUnit(1);
    EXPECT_EQ(slot.item, 0u);
    EXPECT_EQ(slot.timetoshow, CSavedataUtility::kOrderWaitAfterClear);
    EXPECT_EQ(slot.getState(), OrderState::kWaiting);
    // The order took all 4 of the 4 in stock.
    EXPECT_EQ(readBack.getSavedataItem()->getStock(kItem), 0u);
    EXPECT_EQ(readBack.getSavedataUser()->getWing(), save()->getSavedataUser()->getWing());
}

TEST_F(OrderWindowTest, ATimeLimitedOrderCountsDownAndTheWindowClosesItselfAtZero)
{
    openOrder(4, 0, 61);
    open();
    EXPECT_TRUE(layer()->getSpecialOrderNode()->isVisible());
    EXPECT_EQ(layer()->getSpecialBonusLabel()->getString(), "祭典情报");
    EXPECT_EQ(layer()->getTimeLabel()->getString(), "01:01");
    setTimeLeft(60);
    wait(1.0f);
    EXPECT_EQ(layer()->getTimeLabel()->getString(), "01:00");

    setTimeLeft(0);
    wait(1.0f);
    // Time for the closing animation after the countdown has seen the 0.
    wait(0.2f);
    EXPECT_EQ(window->getParent(), nullptr);
    // Closing at the end of the time limit is neither a give nor a pass.
    EXPECT_EQ(gives + passes + afterGive, 0);
}

TEST_F(OrderWindowTest, GiveOnAnOrderNoLongerOpenKeepsTheWindowButStopsTheCountdown)
{
    openOrder(4, 4, 120);
    open();
    wait(0.25f);
    // The slot is emptied and its limit put to 0 behind the window, and the press follows before a
    // countdown of one second could react.
    save()->passOrder(1);
    setTimeLeft(0);
    tap(kGiveX, kButtonY);
    EXPECT_EQ(gives, 1);
    EXPECT_FALSE(window->isCleared());
    // Longer than the effect and the dismissal together, so a window that wrongly took the order
    // as delivered would be gone by now.
    wait(2.5f);
    EXPECT_EQ(window->getParent(), scene) << "no countdown closes it any more";
    EXPECT_TRUE(layer()->isReady());
}

TEST_F(OrderWindowTest, CloseRunsNoCallbackAndLeavesTheOrderOpenButActivated)
{
    openOrder(4, 9, 0);
    open();
    // During the scale-in nothing closes it.
    tap(kOutsideX, kOutsideY);
    wait(0.25f);
    EXPECT_EQ(window->getParent(), scene);
    EXPECT_FLOAT_EQ(layer()->getCloseButton()->getPositionX(),
                    layer()->getWindowLayer()->getBoundingBox().getMinX())
        << "slid in to its place on the frame's top edge";
    EXPECT_FLOAT_EQ(layer()->getCloseButton()->getBoundingBox().getMinY(),
                    layer()->getWindowLayer()->getBoundingBox().getMaxY());

    tap(kFrameX, kFrameY);
    EXPECT_TRUE(layer()->isReady());
    tap(kCloseX, kCloseY);
    EXPECT_EQ(sound->count(0), 1);
    wait(0.2f);
    EXPECT_EQ(window->getParent(), nullptr);
    EXPECT_EQ(gives + passes, 0);
    EXPECT_EQ(orders()->getUnit(1).getState(), OrderState::kOpen);
    EXPECT_TRUE(orders()->getUnit(1).activated);
    // None of the taps in this test got through to the field under the window, not even the one
    // during the scale-in.
    EXPECT_EQ(scene->fieldBegan, 0);
}

TEST_F(OrderWindowTest, PassLeavesTheClosingToTheOpener)
{
    openOrder(4, 9, 0);
    open();
    wait(0.25f);
    tap(kPassX, kButtonY);
    EXPECT_EQ(passes, 1);
    // The callback has already emptied the slot; the wait below is only for its dismissal of the
    // window.
    EXPECT_EQ(orders()->getUnit(1).item, 0u);
    wait(0.2f);
    EXPECT_EQ(window->getParent(), nullptr);
}

} // namespace
