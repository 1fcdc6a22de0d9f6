#include "TempleTestSupport.h"

#include "engine/scene/Sprite.h"
#include "engine/scene/TMXTiledMap.h"
#include "game/field/CFieldMap.h"
#include "game/hud/CCockpit.h"
#include "game/hud/CCockpitLayer.h"
#include "game/map/CMapScene.h"
#include "game/map/CMapScenePreloader.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataTime.h"
#include "game/services/Analytics.h"
#include "game/services/CQuoraxSound.h"
#include "game/temple/CTempleBackground.h"
#include "game/temple/CTempleItem.h"
#include "game/temple/CTempleLayer.h"
#include "game/temple/CTemplePlayer.h"
#include "game/temple/CTempleRummy.h"
#include "game/temple/CTempleVisitor.h"
#include "game/temple/CTempleVisitorSelector.h"
#include "game/temple/TempleGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{

using templetest::TempleTest;

constexpr unsigned kFoodTown = 1; // items 1, 2, 3; category food

// The offerings lying on the table, in the item layer's order of arrival.
std::vector<CTempleItem*> tableItems(CTempleScene* scene)
{
    std::vector<CTempleItem*> items;
    for (CTempleItem* item : scene->getItemManager()->getTableItems())
    {
        items.push_back(item);
    }
    return items;
}

TEST_F(TempleTest, StoredOfferingsLieSortedOnTheGridOfEveryTableLevel)
{
    CTempleScene* scene = enterTemple();
    for (unsigned level = 0; level < temple::kTableLevelCount; ++level)
    {
        SCOPED_TRACE(level);
        setAbilityLevel(AbilityKind::kTableSize, level);
        scene->updateBackground();
        ASSERT_EQ(scene->getBackground()->getTableLevel(), level);
        const engine::Rect rect = scene->getTableRect();
        const temple::ItemGrid grid = temple::getItemGrid(rect);
        // Two more than the grid holds, stored out of order.
        const unsigned count = grid.columns * grid.rows + 2;
        clearOfferings();
        for (unsigned n = count; n > 0; --n)
        {
            temple()->addItem(1 + (n % 40));
        }
        ASSERT_EQ(temple()->getItemCount(), count);
        scene->restoreItems();

        const std::vector<CTempleItem*> items = tableItems(scene);
        ASSERT_EQ(items.size(), count);
        EXPECT_EQ(scene->getLayer()->getItemNode()->getChildrenCount(), count);
        for (unsigned n = 0; n < count; ++n)
        {
            EXPECT_EQ(items[n]->getPosition(), temple::getItemGridPosition(rect, n)) << n;
            if (n > 0)
            {
                EXPECT_LE(items[n - 1]->getItemId(), items[n]->getItemId());
            }
        }
        // The two extra items start again on the first row.
        EXPECT_EQ(items[count - 2]->getPosition(), items[0]->getPosition());
        EXPECT_EQ(items[count - 1]->getPosition(), items[1]->getPosition());
    }
}

TEST_F(TempleTest, AVisitorEntersInALaneAndThrowsItsOfferingOntoTheTable)
{
    villages()->setLevel(kFoodTown, 1);
    CTempleScene* scene = enterTemple();
    // The selector's first visitor is due at once.
    frames(1);
    const auto& visitors = scene->getVisitorManager()->getVisitors();
    ASSERT_EQ(visitors.size(), 1u);
    CTempleVisitor* visitor = visitors.at(0);
    const float laneX = visitor->getPositionX();
    EXPECT_NE(std::find(temple::kLaneX.begin(), temple::kLaneX.end(), laneX), temple::kLaneX.end()) << laneX;
    EXPECT_GT(visitor->getPositionY(), getWindowHeight());
    EXPECT_EQ(visitor->getVillage().id, kFoodTown);
    EXPECT_EQ(visitor->getItemId(), 1u);

    // Down to the table's far edge and along it: then the offering is in the save before it lands.
    for (int i = 0; i < 600 && temple()->getItemCount() == 0; ++i)
    {
        frames(1);
    }
    ASSERT_EQ(temple()->getItems(), std::vector<uint32_t>{1});
    const engine::Rect table = scene->getTableRect();
    EXPECT_EQ(visitor->getPositionY(), table.getMaxY());
    EXPECT_TRUE(table.containsPoint(visitor->getThrowTarget()));
    EXPECT_EQ(visitor->getPositionX(),
              temple::getColumnCenterX(temple::getColumnOf(visitor->getThrowTarget().x)));
    EXPECT_TRUE(scene->getItemManager()->getTableItems().empty());

    // It lands 1 s later, with the landing sound, where the visitor aimed.
    wait(1.0f);
    ASSERT_EQ(scene->getItemManager()->getTableItems().size(), 1u);
    EXPECT_EQ(scene->getItemManager()->getTableItems().at(0)->getPosition(), visitor->getThrowTarget());
    EXPECT_EQ(sound->count(1), 1);
}

// A temple section edited to a priority no button has and a table full of items that do not exist reads as
// priority 0 and an empty table: visitors come again and their offerings reach the table.
TEST_F(TempleTest, AnEditedPriorityAndTableOfUnknownItemsStillBringVisitorsAndTheirOfferings)
{
    villages()->setLevel(kFoodTown, 1);
    CSavedataBase::FieldMap edited;
    temple()->writeFields(edited);
    edited["priority"] = picojson::value(4294967295.0);
    for (unsigned slot = 0; slot <= 40; ++slot)
    {
        edited["item_" + std::to_string(slot)] = picojson::value(4294967295.0);
    }
    temple()->readFields(edited);
    EXPECT_EQ(temple()->getPriority(), 0u);
    EXPECT_EQ(temple()->getItemCount(), 0u);

    CTempleScene* scene = enterTemple();
    for (int i = 0; i < 900 && temple()->getItemCount() == 0; ++i)
    {
        frames(1);
    }
    EXPECT_FALSE(scene->getVisitorManager()->getVisitors().empty());
    EXPECT_EQ(temple()->getItems(), std::vector<uint32_t>{1});
}

TEST_F(TempleTest, WithAFullTableTheVisitorLeavesAtOnceAndTheSaveStaysAsItWas)
{
    villages()->setLevel(kFoodTown, 1);
    for (unsigned n = 0; n < 20; ++n)
    {
        temple()->addItem(2);
    }
    ASSERT_FALSE(CSavedataUtility::sharedInstance()->hasTempleFreeSlot());
    const std::vector<uint32_t> before = temple()->getItems();
    CTempleScene* scene = enterTemple();
    frames(1);
    ASSERT_EQ(scene->getVisitorManager()->getVisitors().size(), 1u);
    CTempleVisitor* visitor = scene->getVisitorManager()->getVisitors().at(0);
    visitor->retain();
    const float tableTop = scene->getTableRect().getMaxY();
    // Wait until it turned down at its column on the table's far edge.
    auto atColumn = [&]
    {
        const engine::Vec2 target = visitor->getThrowTarget();
        return target != engine::Vec2::ZERO && visitor->getPositionY() == tableTop &&
               visitor->getPositionX() == temple::getColumnCenterX(temple::getColumnOf(target.x));
    };
    for (int frame = 0; frame < 900 && !atColumn(); ++frame)
    {
        frames(1);
    }
    ASSERT_TRUE(atColumn());
    frames(3);
    EXPECT_TRUE(visitor->getNumberOfRunningActions() > 0);
    EXPECT_NE(visitor->getDirection(), CCharacter::kDown);
    wait(6.0f);
    EXPECT_EQ(temple()->getItems(), before);
    EXPECT_EQ(scene->getLayer()->getItemNode()->getChildrenCount(), 20u);
    EXPECT_EQ(visitor->getParent(), nullptr);
    EXPECT_FALSE(scene->getVisitorManager()->getVisitors().contains(visitor));
    visitor->release();
}

TEST_F(TempleTest, ATouchCollectsWithinItsReachOnlyAndTheItemsFlyOnePerFrame)
{
    for (uint32_t id : {5u, 6u, 7u, 8u})
    {
        temple()->addItem(id);
    }
    CTempleScene* scene = enterTemple();
    CTempleItemManager* manager = scene->getItemManager();
    const std::vector<CTempleItem*> items = tableItems(scene);
    ASSERT_EQ(items.size(), 4u);
    // Level 0: one row of cells 36 points apart from x = 240.
    const engine::Vec2 first = items[0]->getPosition();
    ASSERT_EQ(first, engine::Vec2(240.0f, 432.0f));

    // Just beyond 70 points of the nearest: nothing.
    tap(first.x - 70.5f, first.y);
    EXPECT_EQ(manager->getTableItems().size(), 4u);
    EXPECT_EQ(sound->count(2), 0);

    // 69.5 points left of the first item: the first only (the second lies 105.5 away).
    const unsigned stockBefore = CSavedataUtility::sharedSavedataItem()->getStock(5);
    tap(first.x - 69.5f, first.y);
    EXPECT_EQ(manager->getTableItems().size(), 3u);
    EXPECT_EQ(CSavedataUtility::sharedSavedataItem()->getStock(5), stockBefore + 1);
    EXPECT_EQ(temple()->getItemCount(), 3u);
    EXPECT_EQ(sound->count(2), 1);

    // Between the other three: all of them, one sound.
    tap(items[2]->getPositionX(), first.y);
    EXPECT_TRUE(manager->getTableItems().empty());
    EXPECT_EQ(sound->count(2), 2);
    EXPECT_EQ(temple()->getItemCount(), 0u);
    // No frame ran between the touches: all four wait, and leave one per frame in the order collected.
    ASSERT_EQ(manager->getSendQueue().size(), 4u);
    EXPECT_EQ(manager->getSendQueue().front(), items[0]);
    for (unsigned waiting = 3; waiting < 4; --waiting)
    {
        frames(1);
        EXPECT_EQ(manager->getSendQueue().size(), waiting);
    }
    EXPECT_GT(manager->getSendTimer().getDuration(), 0.0f);
    // The next frame finds the queue empty and stops the timer.
    frames(1);
    EXPECT_EQ(manager->getSendTimer().getDuration(), 0.0f);

    // Each flies 0.5 s after leaving the queue and takes 0.5 s: the catches end about 1 s later, and one
    // achievement check is pending after the last of them.
    wait(1.05f);
    EXPECT_EQ(sound->count(3), 4);
    EXPECT_NE(scene->getActionByTag(CTempleScene::kCatchCheckTag), nullptr);
    EXPECT_EQ(scene->getLayer()->getItemNode()->getChildrenCount(), 0u);
    wait(0.5f);
    EXPECT_EQ(scene->getActionByTag(CTempleScene::kCatchCheckTag), nullptr);
}

TEST_F(TempleTest, TheForegroundRestoreDropsTheQueueSoNothingFliesFromDetachedItems)
{
    for (uint32_t id : {5u, 6u})
    {
        temple()->addItem(id);
    }
    CTempleScene* scene = enterTemple();
    CTempleItemManager* manager = scene->getItemManager();
    const engine::Vec2 first = tableItems(scene)[0]->getPosition();
    tap(first.x + 18.0f, first.y);
    ASSERT_EQ(manager->getSendQueue().size(), 2u);

    scene->onAppWillEnterForeground();
    EXPECT_TRUE(manager->getSendQueue().empty());
    EXPECT_EQ(manager->getSendTimer().getDuration(), 0.0f);
    EXPECT_EQ(scene->getLayer()->getItemNode()->getChildrenCount(), 0u);
    wait(1.5f);
    EXPECT_EQ(sound->count(3), 0);
}

TEST_F(TempleTest, AFeverBringsAVisitorEveryFortyHundredthsAndEndsWithTheTempleMusic)
{
    temple()->setFeverCharge(CSavedataUtility::getFeverChargeMax());
    CTempleScene* scene = enterTemple();
    EXPECT_EQ(sound->music.back(), std::string(CQuoraxSound::getBGMFile(Music::kTemple)) + " loop");
    EXPECT_NE(scene->getRummy()->getBodyNode()->getChildByTag(CTempleRummy::kParticleTag), nullptr);

    scene->startFever();
    EXPECT_TRUE(temple()->isFeverTime());
    EXPECT_EQ(temple()->getFeverTime(), 15.0f);
    EXPECT_EQ(temple()->getFeverCharge(), 0.0f);
    EXPECT_FLOAT_EQ(scene->getVisitorSelector()->getTimer().getDuration(), 0.4f);
    EXPECT_EQ(sound->music.back(), std::string(CQuoraxSound::getBGMFile(Music::kFever)) + " loop");
    // A second start while it runs changes nothing.
    wait(1.0f);
    const float left = temple()->getFeverTime();
    scene->startFever();
    EXPECT_EQ(temple()->getFeverTime(), left);

    for (int i = 0; i < 20 * 60 && temple()->isFeverTime(); ++i)
    {
        frames(1);
    }
    EXPECT_EQ(temple()->getFeverTime(), 0.0f);
    EXPECT_EQ(temple()->getFeverCharge(), 0.0f);
    EXPECT_EQ(sound->music.back(), std::string(CQuoraxSound::getBGMFile(Music::kTemple)) + " loop");
    EXPECT_FLOAT_EQ(scene->getVisitorSelector()->getTimer().getDuration(),
                    CSavedataUtility::sharedInstance()->getVisitorIntervalRange().first);
    EXPECT_EQ(scene->getRummy()->getBodyNode()->getChildByTag(CTempleRummy::kParticleTag), nullptr);
}

TEST_F(TempleTest, OfferingsGatheredWhileAwayAreAddedUpToTheFreeSlots)
{
    villages()->setLevel(kFoodTown, 1);
    ASSERT_EQ(CSavedataUtility::sharedInstance()->getVisitorIntervalRange().first, 8.0f);
    struct Case
    {
        unsigned stored;
        unsigned expected;
    };
    for (const Case& c : {Case{0, 5}, Case{18, 2}})
    {
        SCOPED_TRACE(c.stored);
        clearOfferings();
        for (unsigned n = 0; n < c.stored; ++n)
        {
            temple()->addItem(9);
        }
        CSavedataTime* time = CSavedataUtility::sharedSavedataTime();
        time->setBgItemStart(now - 60);
        time->setBgItemFinish(now + 100);
        CTempleScene* scene = CTempleScene::create();
        // Enter without the entry transition's first visitor.
        run(scene);
        EXPECT_EQ(temple()->getItemCount(), c.stored + c.expected);
        EXPECT_EQ(time->getBgItemStart(), 0u);
        EXPECT_EQ(scene->getItemManager()->getTableItems().size(), c.stored + c.expected);
        std::vector<uint32_t> ids = temple()->getItems();
        EXPECT_EQ(static_cast<unsigned>(std::count(ids.begin(), ids.end(), 1u)), c.expected);
    }
}

TEST_F(TempleTest, LeavingStampsTheAwayRunAndThePlayerCatchesAtItsBodyCentre)
{
    CTempleScene* scene = enterTemple();
    EXPECT_EQ(scene->getCatchPosition(), scene->getPlayer()->getBodyCenter());
    EXPECT_EQ(scene->getPlayer()->getPosition(), engine::Vec2(320.0f, 260.0f));
    EXPECT_EQ(scene->getRummy()->getPosition(), engine::Vec2(544.0f, 818.0f));
    run(uitest::TestScene::create());
    EXPECT_EQ(CSavedataUtility::sharedSavedataTime()->getBgItemStart(), now);
    EXPECT_EQ(CSavedataUtility::sharedSavedataTime()->getBgItemFinish(), now + 20u * 12u);
}

} // namespace

namespace
{

TEST_F(TempleTest, TheBannerLowersTheTempleUntilTheAdsAreBoughtOff)
{
    setAds(true);
    temple()->addItem(4);
    CTempleScene* scene = enterTemple();
    EXPECT_EQ(scene->getTableRect(), engine::Rect(192.0f, 252.0f, 256.0f, 128.0f));
    EXPECT_EQ(scene->getPlayer()->getPosition(), engine::Vec2(320.0f, 160.0f));
    EXPECT_EQ(scene->getRummy()->getPositionY(), 718.0f);
    CTempleItem* item = tableItems(scene).at(0);
    EXPECT_EQ(item->getPosition(), engine::Vec2(240.0f, 332.0f));

    setAds(false);
    scene->onAdRemoved();
    EXPECT_EQ(scene->getTableRect().getMinY(), 352.0f);
    EXPECT_EQ(scene->getPlayer()->getPosition(), engine::Vec2(320.0f, 260.0f));
    EXPECT_EQ(scene->getRummy()->getPositionY(), 818.0f);
    EXPECT_EQ(item->getPosition(), engine::Vec2(240.0f, 432.0f));
}

} // namespace

namespace
{

TEST_F(TempleTest, TheHudsTempleButtonOpensANewTemple)
{
    CTempleScene* first = enterTemple();
    ASSERT_NE(first->getCockpit(), nullptr);
    // Kept, so the new scene cannot take its address.
    first->retain();
    first->getCockpit()->onButtonPushed(CCockpit::kButtonTemple);
    wait(1.0f);
    auto* running = dynamic_cast<CTempleScene*>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(running, nullptr);
    EXPECT_NE(running, first);
    first->release();
    // The new temple laid its table out and plays its music.
    EXPECT_NE(running->getItemManager(), nullptr);
    EXPECT_EQ(sound->music.back(), std::string(CQuoraxSound::getBGMFile(Music::kTemple)) + " loop");
}

} // namespace

namespace
{

struct AheadState
{
    bool scene;
    bool field;
    bool cockpit;
};

AheadState aheadState()
{
    const CMapScene* ahead = CMapScenePreloader::instance().peek();
    return {ahead != nullptr, ahead != nullptr && ahead->getFieldMap() != nullptr,
            ahead != nullptr && ahead->getCockpit() != nullptr};
}

// While the temple runs, the map scene is built ahead one piece a frame, and the HUD's map button runs that
// scene as long as it still fits the save; one that no longer fits is dropped for a new one.
TEST_F(TempleTest, TheMapSceneIsBuiltAheadAPieceAFrameAndTheMapButtonRunsItWhileItFits)
{
    useTheGameMaps();
    if (HasFatalFailure())
        return;
    const struct
    {
        const char* name;
        std::function<void()> meanwhile;
        bool runsTheOneBuiltAhead;
    } cases[] = {
        {"nothing changed", [] {}, true},
        {"the save moved to another map", [] { user()->setMap(2); }, false},
        {"another map scene took the tile map",
         []
         {
             CMapScene* other = CMapScene::create();
             other->setupMapNodes();
         },
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        user()->setMap(1);
        CTempleScene* temple = enterTemple();
        std::vector<AheadState> states;
        for (int i = 0; i < 10; ++i)
        {
            states.push_back(aheadState());
            frames(1);
        }
        ASSERT_TRUE(CMapScenePreloader::instance().isReady());
        // Never two pieces in one frame: a frame saw the scene without its field, one the field without the
        // HUD.
        EXPECT_TRUE(std::any_of(states.begin(), states.end(),
                                [](const AheadState& s) { return s.scene && !s.field; }));
        EXPECT_TRUE(std::any_of(states.begin(), states.end(),
                                [](const AheadState& s) { return s.field && !s.cockpit; }));

        CMapScene* ahead = CMapScenePreloader::instance().peek();
        ahead->retain();
        c.meanwhile();
        temple->getCockpit()->onButtonPushed(CCockpit::kButtonMap);
        wait(1.0f);
        auto* map = dynamic_cast<CMapScene*>(engine::Director::getInstance()->getRunningScene());
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map == ahead, c.runsTheOneBuiltAhead);
        ahead->release();
        // Whichever it is, its field stands on the save's map and holds the tile map.
        ASSERT_NE(map->getFieldMap(), nullptr);
        EXPECT_EQ(map->getFieldMap()->getTiledMap()->getParent(), map->getFieldMap());
        EXPECT_EQ(CMapScenePreloader::instance().peek(), nullptr);
    }
}

// The map scene built ahead counts as a screen seen only once it is shown: not for each visit of the temple,
// nor for a build dropped because it no longer fits.
TEST_F(TempleTest, TheMapsScreenViewIsSentWhenTheMapIsShown)
{
    useTheGameMaps();
    if (HasFatalFailure())
        return;
    const auto mapViews = []
    {
        std::ifstream log(getAnalyticsLogPath());
        int views = 0;
        for (std::string line; std::getline(log, line);)
            views +=
                line.find("\"screen\"") != std::string::npos && line.find("地图界面") != std::string::npos
                    ? 1
                    : 0;
        return views;
    };
    const struct
    {
        const char* name;
        bool fits;
    } cases[] = {{"the one built ahead is shown", true}, {"the one built ahead no longer fits", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        user()->setMap(1);
        const int before = mapViews();
        CTempleScene* temple = enterTemple();
        frames(10);
        ASSERT_TRUE(CMapScenePreloader::instance().isReady());
        EXPECT_EQ(mapViews(), before) << "built, not shown";
        if (!c.fits)
            user()->setMap(2);
        temple->getCockpit()->onButtonPushed(CCockpit::kButtonMap);
        wait(1.0f);
        ASSERT_NE(dynamic_cast<CMapScene*>(engine::Director::getInstance()->getRunningScene()), nullptr);
        EXPECT_EQ(mapViews(), before + 1);
    }
}

} // namespace
