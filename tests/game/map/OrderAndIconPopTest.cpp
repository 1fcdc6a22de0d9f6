#include "MapTestSupport.h"

#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/text/Label.h"
#include "game/character/CCharacter.h"
#include "game/field/CIconPop.h"
#include "game/field/COrderPop.h"
#include "game/map/CShareBonusPop.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataOrder.h"
#include "game/savedata/CSavedataTime.h"
#include "game/services/PlatformBridge.h"

namespace
{

// The base fixture hangs each pop with its tail at screen point (320, 400): the local position
// (80, 100) times the field's scale of 4.
class OrderAndIconPopTest : public maptest::MapPopFixture
{
protected:
    // An open order in slot 1 for villager 1, time-limited when `seconds` is not 0.
    static void openOrder(uint32_t seconds, bool activated)
    {
        // getUnit gives a copy, so a change counts only after setUnit. setUnit takes no slot
        // number, so the unit itself must carry it; that is why the copy is read from slot 1
        // before it is cleared.
        CSavedataOrder::Unit unit = CSavedataUtility::sharedSavedataOrder()->getUnit(1);
        unit.clear();
        unit.chara = 1;
        unit.item = 1;
        unit.quantity = 2;
        unit.exp = 30;
        unit.hint = seconds != 0 ? 1 : 0;
        unit.timelimit = seconds;
        unit.activated = activated;
        CSavedataUtility::sharedSavedataOrder()->setUnit(unit);
    }
    static void setTimeLeft(uint32_t seconds)
    {
        // Only the limit changes. Item, quantity and the activated flag stay, so the pop goes on
        // showing the same order.
        CSavedataOrder::Unit unit = CSavedataUtility::sharedSavedataOrder()->getUnit(1);
        unit.timelimit = seconds;
        CSavedataUtility::sharedSavedataOrder()->setUnit(unit);
    }

};

TEST_F(OrderAndIconPopTest, AnOrderNeverOpenedShowsQuestionMarksThenCountsDownAndGoesAtExpiry)
{
    openOrder(61, false);
    COrderPop* pop = place(COrderPop::create());
    pop->setup(1, nullptr);
    pop->show();
    COrderNode* body = pop->getBody();
    EXPECT_TRUE(body->getTimeIcon()->isVisible());
    EXPECT_EQ(body->getTimeLabel()->getString(), "??:??");
    // 10 points higher than in an order without a limit, which has its message at (80, 50) and no
    // clock.
    EXPECT_EQ(body->getMessageLabel()->getPosition(), engine::Vec2(80.0f, 60.0f));
    EXPECT_EQ(body->getMessageLabel()->getString(), "求救！");
    // Four refresh periods of half a second: the question marks must survive them as long as the
    // order is not activated.
    wait(2.0f);
    EXPECT_EQ(body->getTimeLabel()->getString(), "??:??");

    // Its window opened: the time shows and follows the save every half second.
    CSavedataUtility::sharedSavedataOrder()->setActivated(1, true);
    wait(0.5f);
    EXPECT_EQ(body->getTimeLabel()->getString(), "01:01");
    setTimeLeft(60);
    wait(0.5f);
    EXPECT_EQ(body->getTimeLabel()->getString(), "01:00");
    EXPECT_EQ(scene->characterUpdates, 0);

    // Expired: within half a second the map scene rebuilds its villagers (which removes this pop).
    setTimeLeft(0);
    // The scene's answer removes the pop while the pop is still inside its own time update, so the
    // pop has to cope with losing its parent during that call.
    scene->onUpdateCharacters = [pop] { pop->removeFromParent(); };
    wait(0.5f);
    EXPECT_EQ(scene->characterUpdates, 1);
    // Two more periods pass, and the count must stay at 1: a removed pop may not ask for another
    // rebuild.
    wait(1.0f);
    EXPECT_EQ(scene->characterUpdates, 1);
    EXPECT_TRUE(field->getChildren().empty());
}

TEST_F(OrderAndIconPopTest, OrderPopTimeTexts)
{
    openOrder(1, true);
    COrderPop* pop = place(COrderPop::create());
    pop->setup(1, nullptr);
    struct Case
    {
        uint32_t seconds;
        const char* text;
    };
    // 3599 s and 3600 s lie on either side of the format change: 59 x 60 + 59 still fits minutes
    // and seconds, one second more adds an hour field without a leading zero. Ten hours need two
    // digits there.
    for (const Case& c : {Case{3599, "59:59"}, Case{3600, "1:00:00"}, Case{59, "00:59"}, Case{36000, "10:00:00"}})
    {
        setTimeLeft(c.seconds);
        // Called directly, so each text is checked without waiting for the timer.
        pop->getBody()->updateTime(1);
        EXPECT_EQ(pop->getBody()->getTimeLabel()->getString(), c.text);
    }
}

TEST_F(OrderAndIconPopTest, AnOrderWithoutLimitHasNoClockAndATapOpensItThroughTheScene)
{
    openOrder(0, false);
    CCharacter* villager = CCharacter::createWithID(1);
    ASSERT_NE(villager, nullptr);
    // No parent holds this villager, so the test keeps its own reference; the pointer must stay
    // valid through the frames below until the release at the end.
    villager->retain();
    COrderPop* pop = place(COrderPop::create());
    pop->setup(1, villager);
    COrderNode* body = pop->getBody();
    EXPECT_FALSE(body->getTimeIcon()->isVisible());
    EXPECT_FALSE(body->getTimeLabel()->isVisible());
    EXPECT_EQ(body->getMessageLabel()->getPosition(), engine::Vec2(80.0f, 50.0f));

    // Not shown yet: the tap reaches the field.
    tap(kPopX, kPopY + 60.0f);
    EXPECT_EQ(scene->fieldBegan, 1);

    // The bubble hops with no pop-in.
    pop->show();
    EXPECT_FLOAT_EQ(body->getScale(), 1.0f);
    // The hop stands at its top of 8 points after 0.3 s and is back at 0 by 0.55 s.
    wait(0.3f);
    EXPECT_EQ(body->getPosition(), engine::Vec2(0.0f, 8.0f));
    wait(0.25f);
    EXPECT_EQ(body->getPosition(), engine::Vec2(0.0f, 0.0f));

    tap(kPopX, kPopY + 60.0f);
    EXPECT_EQ(scene->orderIds, std::vector<unsigned>{1});
    EXPECT_EQ(scene->orderCharacters, std::vector<CCharacter*>{villager});
    // Still the one touch from before show(): the shown bubble swallows the tap, so the field does
    // not see it.
    EXPECT_EQ(scene->fieldBegan, 1);

    // No timer: a given order leaves the pop until the scene rebuilds.
    CSavedataUtility::sharedInstance()->passOrder(1);
    wait(1.0f);
    EXPECT_EQ(scene->characterUpdates, 0);
    villager->release();
}

TEST_F(OrderAndIconPopTest, IconPopShowsItsKindAndSendsItWithTheTownCell)
{
    auto frameOf = [](CIconPop* pop) { return pop->getBody()->getIcon()->getSpriteFrame()->getRect(); };
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
    CMapData town;
    town.id = 77;
    town.objectType = 1;
    town.objectId = 5;

    CIconPop* quest = place(CIconPop::create());
    EXPECT_TRUE(quest->getBody()->isVisible()) << "shown from the start";
    quest->setup(IconPopKind::kQuest, town);
    EXPECT_EQ(frameOf(quest), cache->getSpriteFrameByName("icon_quest.png")->getRect());
    quest->setup(IconPopKind::kWing, town);
    EXPECT_EQ(frameOf(quest), cache->getSpriteFrameByName("icon_wing.png")->getRect());
    // A value outside the two icon kinds: the pop remembers it as its kind but keeps the wing
    // picture.
    quest->setup(IconPopKind(7), town);
    EXPECT_EQ(frameOf(quest), cache->getSpriteFrameByName("icon_wing.png")->getRect()) << "another kind keeps the icon";
    EXPECT_EQ(quest->getKind(), IconPopKind(7));
    quest->setup(IconPopKind::kWing, town);

    // It hops by itself.
    wait(0.3f);
    EXPECT_EQ(quest->getBody()->getPosition(), engine::Vec2(0.0f, 8.0f));

    // The press, as the map scene answers a greeting: the town is redrawn and the pop goes at once.
    scene->onIcon = [quest] { quest->removeFromParent(); };
    wait(0.2f);
    tap(kPopX, kPopY + 62.0f);
    EXPECT_EQ(scene->iconKinds, std::vector<IconPopKind>{IconPopKind::kWing});
    EXPECT_EQ(scene->iconCells, std::vector<uint32_t>{77});
    EXPECT_EQ(quest->getParent(), nullptr);
    frames(2);
}

class ShareBonusPopTest : public maptest::MapUiTest
{
};

TEST_F(ShareBonusPopTest, HangsUnderTheTopBarAndLowerWithAds)
{
    runScene();
    struct Case
    {
        bool ads;
        float y;
    };
    // The ads push the bubble down by 100 points, from 880 to 780. The setting has to be written
    // before create(), because the position is checked with no further call.
    for (const Case& c : {Case{false, 960.0f - 80.0f}, Case{true, 960.0f - 180.0f}})
    {
        CSavedataUtility::sharedSavedataConfig()->setAd(c.ads);
        CShareBonusPop* pop = CShareBonusPop::create();
        ASSERT_NE(pop, nullptr);
        EXPECT_FLOAT_EQ(pop->getBody()->getPositionY(), c.y) << (c.ads ? "ads on" : "ads off");
        EXPECT_FALSE(pop->getBody()->isVisible());
    }
}

TEST_F(ShareBonusPopTest, ATapHidesItForFourHoursAndStartsTheSnapshotShare)
{
    CSavedataUtility::sharedSavedataConfig()->setAd(false);
    // The HUD is needed here, since the snapshot share runs through it.
    maptest::MapSceneStandIn* scene = runScene(true);
    ASSERT_NE(scene->getCockpit(), nullptr);
    CShareBonusPop* pop = CShareBonusPop::create();
    pop->setMapScene(scene);
    pop->hide();
    scene->addChild(pop, 5);

    // Hidden: the touch goes to what lies under it.
    const float x = 200.0f;
    // 960 - 80 is where the body hangs without ads; 124 down and 54 up again gives y = 810, a
    // point on the bubble.
    const float y = 960.0f - 80.0f - 124.0f + 54.0f;
    const int before = scene->snapshots;
    tap(x, y);
    EXPECT_EQ(scene->snapshots, before);

    pop->show();
    EXPECT_FLOAT_EQ(pop->getBody()->getScale(), 0.0f);
    wait(0.1f);
    EXPECT_LT(pop->getBody()->getScale(), 1.0f) << "0.4 s to grow (a 0.2 s pop-in overshoots by now)";
    // 0.45 s in all, just past the 0.4 s of growth.
    wait(0.35f);
    EXPECT_FLOAT_EQ(pop->getBody()->getScale(), 1.0f);

    tap(x, y);
    EXPECT_FALSE(pop->getBody()->isVisible());
    EXPECT_EQ(CSavedataUtility::sharedSavedataTime()->getTwitterInvisible(), CShareBonusPop::kHiddenSeconds);
    EXPECT_EQ(scene->snapshots, before + 1) << "the HUD's snapshot share ran";
    wait(0.5f);
    // The share went out with the screenshot.
    const std::string shared = getSharedImagePath();
    ASSERT_FALSE(shared.empty());
    EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExist(shared)) << shared;
}

} // namespace
