#include "engine/controls/ControlButton.h"
#include "engine/controls/ScrollView.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/TMXLayer.h"
#include "engine/scene/TMXTiledMap.h"
#include "engine/text/Label.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/character/CCharacter.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseMap.h"
#include "game/data/CDatabaseUpgrade.h"
#include "game/data/CDatabaseVillage.h"
#include "game/field/CChargeTimer.h"
#include "game/field/CFieldMap.h"
#include "game/field/CInformationPops.h"
#include "game/field/CMapButtons.h"
#include "game/field/CStaminaCostPop.h"
#include "game/hud/CCockpit.h"
#include "game/hud/CCockpitLayer.h"
#include "game/map/CListenWindow.h"
#include "game/map/CMapScene.h"
#include "game/map/CNewComboWindow.h"
#include "game/map/COrderWindow.h"
#include "game/map/CShrineWindow.h"
#include "game/map/CStaminaHealWindow.h"
#include "game/menu/CItemDetailWindow.h"
#include "game/menu/CItemMenu.h"
#include "game/menu/CMissionWindow.h"
#include "game/menu/CQuestWindow.h"
#include "game/savedata/CSavedataCombo.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataLog.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataMission.h"
#include "game/savedata/CSavedataOrder.h"
#include "game/savedata/CSavedataPowerSpot.h"
#include "game/savedata/CSavedataQuest.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/savedata/SavedataServices.h"
#include "game/talk/CTalkWindow.h"
#include "game/talk/CTalkWindowLayer.h"
#include "game/talk/TutorialMessages.h"
#include "game/ui/CInstantMessageWindow.h"
#include "game/ui/CLevelUpEffect.h"
#include "game/ui/CLevelUpWindow.h"
#include "game/ui/CMessageWindow.h"
#include "game/ui/CProgressBar.h"
#include "game/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using engine::Vec2;

namespace
{

using uitest::collect;

// The map scene on the real maps and save, entered through the director, touched through the view.
class MapSceneTest : public uitest::UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        if (HasFatalFailure())
            return;
        // A new game (charge level 1, village revival) in the start village.
        startNewGameOnTheGameMaps();
        if (HasFatalFailure())
            return;
        user()->setMap(1);
    }

    void TearDown() override
    {
        leaveTheGameMaps();
        UiTest::TearDown();
    }

    static CSavedataUtility* save() { return CSavedataUtility::sharedInstance(); }
    static CSavedataUser* user() { return CSavedataUtility::sharedSavedataUser(); }
    static CSavedataMap* map1() { return CSavedataUtility::sharedSavedataMap(1); }
    static const CDatabaseMap* data(unsigned mapNo = 1) { return CDatabase::sharedDatabaseMap(mapNo); }

    // Past the basic tutorial, as a player who finished it.
    static void finishTutorial()
    {
        for (unsigned flag = 1; flag <= 43; ++flag)
        {
            user()->setTutorialFlag(flag, true);
        }
        user()->setStep(11);
    }

    // Buys the upgrades of the kind up to the level.
    static void own(AbilityKind kind, unsigned level)
    {
        for (const CUpgradeData& row : CDatabase::sharedDatabaseUpgrade()->getRows())
        {
            if (row.kind == kind && row.level <= level)
                CSavedataUtility::sharedSavedataUpgrade()->setVisible(row.id, true);
        }
    }

    CMapScene* enter()
    {
        scene = CMapScene::create();
        EXPECT_NE(scene, nullptr);
        run(scene);
        frames(2);
        return scene;
    }

    static void green(unsigned mapNo, const Vec2& gridPoint)
    {
        CSavedataMap* section = CSavedataUtility::sharedSavedataMap(mapNo);
        CSavedataMap::Unit unit = section->getUnitAtGridPoint(gridPoint);
        unit.green = true;
        section->setUnit(unit);
    }
    static bool isGreen(const Vec2& gridPoint, unsigned mapNo = 1)
    {
        return CSavedataUtility::sharedSavedataMap(mapNo)->getUnitAtGridPoint(gridPoint).green;
    }

    // Brings the cell to the middle of the screen and returns where it is.
    Vec2 show(const CMapData& cell)
    {
        CFieldMap* field = scene->getFieldMap();
        const float scale = field->getTiledMap()->getScale();
        Vec2 position = Vec2(320.0f, 480.0f) - field->getCellPosition(cell.gridPoint) * scale;
        field->setFieldPosition(position);
        return field->getCellWorldPosition(cell);
    }
    void tapCell(const CMapData& cell)
    {
        const Vec2 at = show(cell);
        tap(at.x, at.y);
        frames(1);
    }

    // The first cell of the map for which the test holds.
    static CMapData find(const std::function<bool(const CMapData&)>& test, unsigned mapNo = 1)
    {
        for (const CMapData& cell : data(mapNo)->getAllMapData())
        {
            if (test(cell))
                return cell;
        }
        return CMapData();
    }
    // Greens one land cell beside the cell (so the cell is within reach) and returns it.
    static void makeReachable(const CMapData& cell, unsigned mapNo = 1)
    {
        for (const Vec2 d : {Vec2(1, 0), Vec2(-1, 0), Vec2(0, 1), Vec2(0, -1)})
        {
            const CMapData next = data(mapNo)->getMapData(cell.gridPoint + d);
            if (next.id != 0 && next.isLand && next.gimmickType == 0)
            {
                green(mapNo, next.gridPoint);
                return;
            }
        }
    }

    std::vector<std::string> toasts() const
    {
        std::vector<CInstantMessageWindow*> found;
        collect(engine::Director::getInstance()->getRunningScene(), found);
        std::vector<std::string> texts;
        for (CInstantMessageWindow* toast : found)
            texts.push_back(toast->getLabel()->getString());
        return texts;
    }
    std::vector<CMessageWindow*> messages() const
    {
        std::vector<CMessageWindow*> found;
        collect(engine::Director::getInstance()->getRunningScene(), found);
        return found;
    }
    template <class T> T* findNode() const
    {
        std::vector<T*> found;
        collect(engine::Director::getInstance()->getRunningScene(), found);
        return found.empty() ? nullptr : found.front();
    }

    // A tap on the middle of a node, through the view.
    void tapNode(engine::Node* node)
    {
        ASSERT_NE(node, nullptr);
        const engine::Size size = node->getContentSize();
        const Vec2 at = node->convertToWorldSpace(Vec2(size.width * 0.5f, size.height * 0.5f));
        tap(at.x, at.y);
        frames(1);
    }

    // Presses the item in the book and its decide button.
    void choose(CItemMenu* menu, unsigned itemId)
    {
        CItemButton* button = nullptr;
        for (engine::Node* child : menu->getLayer()->getScrollView()->getContainer()->getChildren())
        {
            auto* b = dynamic_cast<CItemButton*>(child);
            if (b != nullptr && b->getItem().id == itemId)
                button = b;
        }
        ASSERT_NE(button, nullptr);
        const Vec2 at = button->convertToWorldSpace(Vec2::ZERO);
        tap(at.x, at.y);
        wait(0.3f);
        CItemDetailWindow* detail = findNode<CItemDetailWindow>();
        ASSERT_NE(detail, nullptr);
        tapNode(detail->getLayer()->getGiveButton());
        wait(0.4f);
    }

    // The bottom of the HUD's top row as the field's layout allows for it.
    float hudRowBottomByLayout() const { return getWindowHeight() - save()->getAdBannerHeight() - 136.0f; }

    // Slides the map so that the cell lies just under the HUD's top row, then taps it and lets its bubble
    // open.
    void tapCellJustUnderHudRow(const CMapData& cell)
    {
        CFieldMap* field = scene->getFieldMap();
        const float scale = field->getTiledMap()->getScale();
        const Vec2 wanted(320.0f, hudRowBottomByLayout() - 20.0f);
        Vec2 position = wanted - field->getCellPosition(cell.gridPoint) * scale;
        field->setFieldPosition(position);
        const Vec2 at = field->getCellWorldPosition(cell);
        ASSERT_NEAR(at.y, wanted.y, 1.0f);
        tap(at.x, at.y);
        wait(0.6f);
    }

    // The lowest edge of what the HUD draws along the top of the screen between x0 and x1.
    float hudTopRowBottom(float x0, float x1) const
    {
        float bottom = getWindowHeight();
        std::function<void(engine::Node*)> visit = [&](engine::Node* node)
        {
            if (!node->isVisible())
                return;
            const engine::Size size = node->getContentSize();
            if (node->getChildrenCount() == 0 && size.width > 0.0f && size.height > 0.0f)
            {
                const Vec2 left = node->convertToWorldSpace(Vec2::ZERO);
                const Vec2 right = node->convertToWorldSpace(Vec2(size.width, 0.0f));
                if (std::max(left.x, right.x) > x0 && std::min(left.x, right.x) < x1)
                    bottom = std::min({bottom, left.y, right.y});
            }
            for (engine::Node* child : node->getChildren())
                visit(child);
        };
        CCockpitLayer* hud = scene->getCockpit()->getLayer();
        for (engine::Node* row : {hud->mpTopNode, hud->mpGoddessNode, hud->mpRummyNode})
        {
            if (row != nullptr)
                visit(row);
        }
        return bottom;
    }

    CMapScene* scene = nullptr;
};

TEST_F(MapSceneTest, EntersWithItsNodesAndLeavesForAnotherScene)
{
    finishTutorial();
    user()->setStamina(5);
    enter();
    ASSERT_NE(scene->getFieldMap(), nullptr);
    EXPECT_EQ(scene->getFieldMap()->getParent(), scene);
    EXPECT_NE(scene->getChargeTimer(), nullptr);
    EXPECT_FALSE(scene->getChargeBar()->isVisible());
    ASSERT_NE(scene->getCockpit(), nullptr);
    // The button timer was pre-expired: the heal button came on the first frame; zoom never shows.
    EXPECT_TRUE(scene->getStaminaHealButton()->isVisible());
    EXPECT_FALSE(scene->getMapScaleButton()->isVisible());
    EXPECT_EQ(sound->music.back().find("loop") != std::string::npos, true);
    // A touch hides the buttons; they return a second after the finger lifts.
    const CMapData green = data()->getMapData(Vec2(5, 21));
    const Vec2 at = show(green);
    down(at.x, at.y);
    frames(1);
    app->touchesMoved({{7, at.x + 40.0f, 960.0f - at.y}});
    frames(1);
    EXPECT_FALSE(scene->getStaminaHealButton()->isVisible());
    up(at.x + 40.0f, at.y);
    wait(0.5f);
    EXPECT_FALSE(scene->getStaminaHealButton()->isVisible());
    wait(0.6f);
    EXPECT_TRUE(scene->getStaminaHealButton()->isVisible());
    // Leaving: another scene replaces it and the map scene is gone.
    runTestScene();
    scene = nullptr;
    frames(2);
    SUCCEED();
}

TEST_F(MapSceneTest, DuringTheBasicTutorialNoMapButtonShows)
{
    user()->setTutorialFlag(2, true);
    user()->setStamina(5);
    enter();
    EXPECT_FALSE(scene->getStaminaHealButton()->isVisible());
    EXPECT_FALSE(scene->getListenButton()->isVisible());
}

TEST_F(MapSceneTest, ATapGreensTheDesertCellAndSpendsOneStamina)
{
    finishTutorial();
    green(1, Vec2(5, 22));
    enter();
    const unsigned stamina = user()->getStamina();
    const unsigned exp = user()->getExp();
    const CMapData cell = data()->getMapData(Vec2(4, 22));
    ASSERT_TRUE(cell.isLand);
    ASSERT_FALSE(isGreen(cell.gridPoint));
    tapCell(cell);
    frames(2);
    EXPECT_TRUE(isGreen(cell.gridPoint));
    EXPECT_EQ(user()->getStamina(), stamina - 1);
    EXPECT_EQ(user()->getExp(), exp + 1);
    EXPECT_TRUE(map1()->isDirty());
    EXPECT_EQ(sound->count(9), 1);
}

TEST_F(MapSceneTest, LevelThreeChargeWithTwoStaminaGreensTheTwoNearestCells)
{
    finishTutorial();
    own(AbilityKind::kGreening, 3);
    ASSERT_EQ(CSavedataUtility::sharedSavedataUpgrade()->getLevel(AbilityKind::kGreening), 3u);
    user()->setGoddess(0);
    enter();
    user()->setStamina(2);
    const CMapData cell = data()->getMapData(Vec2(4, 22));
    const std::vector<CMapData> reach = data()->getDesertLandDataAroundGridPoint(
        cell.gridPoint, 3, false, map1(), CSavedataUtility::sharedSavedataUpgrade());
    ASSERT_GT(reach.size(), 2u);
    const Vec2 at = show(cell);
    down(at.x, at.y);
    for (int i = 0; i < 600 && scene->getChargeTimer()->getChargeCount() < 3; ++i)
        frames(1);
    ASSERT_EQ(scene->getChargeTimer()->getChargeCount(), 3u);
    EXPECT_TRUE(scene->getChargeBar()->isVisible());
    up(at.x, at.y);
    wait(0.5f);
    EXPECT_TRUE(isGreen(reach[0].gridPoint));
    EXPECT_TRUE(isGreen(reach[1].gridPoint));
    for (size_t i = 2; i < reach.size(); ++i)
        EXPECT_FALSE(isGreen(reach[i].gridPoint)) << i;
    EXPECT_EQ(user()->getStamina(), 0u);
}

TEST_F(MapSceneTest, ASecondTapOnARevivableVillageRevivesItWithItsToast)
{
    finishTutorial();
    own(AbilityKind::kReviveVillage, 1);
    user()->setStaminaMax(200);
    user()->setStamina(200);
    const CMapData village =
        find([](const CMapData& c) { return c.objectType == 1 && c.objectId != 67 && c.isAnchor; });
    ASSERT_NE(village.id, 0u);
    makeReachable(village);
    ASSERT_TRUE(save()->canRecoverObject(village));
    enter();
    const CVillageData record = CDatabase::sharedDatabaseVillage()->getData(unsigned(village.objectId));
    const unsigned exp = user()->getExp();
    tapCell(village);
    EXPECT_FALSE(CSavedataUtility::sharedSavedataVillage()->isRevived(uint32_t(village.objectId)));
    tapCell(village);
    EXPECT_TRUE(CSavedataUtility::sharedSavedataVillage()->isRevived(uint32_t(village.objectId)));
    // A level-up refills stamina: the experience tells the cost.
    EXPECT_EQ(user()->getExp(), exp + 3 * record.cost);
    const std::vector<std::string> shown = toasts();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "再生" + record.name + "！"), shown.end());
    // The selection was cleared: the next tap starts over.
    EXPECT_EQ(scene->getLastSelectedData().id, 0u);
}

TEST_F(MapSceneTest, AVillageTapThenADesertTapNeedsTwoTapsAgain)
{
    finishTutorial();
    own(AbilityKind::kReviveVillage, 1);
    user()->setStaminaMax(200);
    user()->setStamina(200);
    const CMapData village =
        find([](const CMapData& c) { return c.objectType == 1 && c.objectId != 67 && c.isAnchor; });
    makeReachable(village);
    enter();
    tapCell(village);
    tapCell(data()->getMapData(Vec2(5, 21))); // the start village between: another target
    tapCell(village);
    EXPECT_FALSE(CSavedataUtility::sharedSavedataVillage()->isRevived(uint32_t(village.objectId)));
}

// A village tapped just under the HUD's top row: its bubble must not open beneath the goddess hearts.
TEST_F(MapSceneTest, AVillageBubbleUnderTheHudTopRowMovesTheMapUntilItsTitleIsClear)
{
    finishTutorial();
    // A small village (not a town) away from the map's top edge, so the map can still move down.
    const CMapData village = find(
        [](const CMapData& c)
        {
            return c.objectType == 1 && c.isAnchor && c.gridPoint.y >= 8 &&
                   !CDatabase::sharedDatabaseVillage()->getData(unsigned(c.objectId)).isTown();
        });
    ASSERT_NE(village.id, 0u);
    save()->reviveVillage(unsigned(village.objectId));
    makeReachable(village);
    const struct
    {
        bool ad;
    } cases[] = {{false}, {true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ad ? "with the banner" : "without the banner");
        CSavedataUtility::sharedSavedataConfig()->setAd(c.ad);
        enter();
        const float rowBottom = hudRowBottomByLayout();
        CFieldMap* field = scene->getFieldMap();
        ASSERT_NO_FATAL_FAILURE(tapCellJustUnderHudRow(village));
        CVillagePop* pop = field->getVillagePop();
        ASSERT_TRUE(pop->getBody()->isVisible());
        engine::Label* title = pop->getBody()->getNameLabel();
        EXPECT_EQ(title->getString(),
                  "【" + CDatabase::sharedDatabaseVillage()->getData(unsigned(village.objectId)).name + "】");
        const float titleTop = title->convertToWorldSpace(Vec2(0.0f, title->getContentSize().height)).y;
        EXPECT_LE(titleTop, rowBottom);
        // The whole bubble stands clear of all the HUD draws along the top.
        const engine::Node* frame = pop->getBody()->getLayer();
        const engine::Rect box = frame->getBoundingBox();
        const Vec2 frameTopLeft = frame->getParent()->convertToWorldSpace(Vec2(box.getMinX(), box.getMaxY()));
        const Vec2 frameTopRight =
            frame->getParent()->convertToWorldSpace(Vec2(box.getMaxX(), box.getMaxY()));
        EXPECT_LE(frameTopLeft.y, hudTopRowBottom(frameTopLeft.x, frameTopRight.x));
        // The village itself stays in sight under its bubble.
        const Vec2 after = field->getCellWorldPosition(village);
        EXPECT_GT(after.y, 0.0f);
        EXPECT_LT(after.y, rowBottom);
    }
}

// The other bubbles of a first tap open as the village's does: never beneath the HUD's top row.
TEST_F(MapSceneTest, CostAndPowerSpotBubblesUnderTheHudTopRowMoveTheMapUntilTheyAreClear)
{
    finishTutorial();
    CFieldMap* field = nullptr;
    const struct
    {
        const char* name;
        std::function<bool(const CMapData&)> cell;
        std::function<void(const CMapData&)> prepare;
        std::function<engine::Node*()> frame;
    } cases[] = {
        {"a village's revival cost",
         [](const CMapData& c)
         {
             return c.objectType == 1 && c.isAnchor && c.objectId != 67 && c.gridPoint.y >= 8 &&
                    !CDatabase::sharedDatabaseVillage()->getData(unsigned(c.objectId)).isTown();
         },
         [](const CMapData&) {},
         [&field]() -> engine::Node* { return field->getStaminaCostPop()->getBody()->getLayer(); }},
        {"a revived power spot",
         [](const CMapData& c) { return c.objectType == 2 && c.isAnchor && c.gridPoint.y >= 8; },
         [](const CMapData& c)
         { CSavedataUtility::sharedSavedataPowerSpot()->setEnabled(uint32_t(c.objectId), true); },
         [&field]() -> engine::Node* { return field->getPowerSpotPop()->getBody()->getLayer(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        unsigned mapNo = 0;
        CMapData cell;
        for (unsigned m = 1; m <= 9 && cell.id == 0; ++m)
        {
            cell = find(c.cell, m);
            mapNo = m;
        }
        ASSERT_NE(cell.id, 0u);
        user()->setMap(mapNo);
        c.prepare(cell);
        makeReachable(cell, mapNo);
        enter();
        const float rowBottom = hudRowBottomByLayout();
        field = scene->getFieldMap();
        ASSERT_NO_FATAL_FAILURE(tapCellJustUnderHudRow(cell));
        engine::Node* frame = c.frame();
        ASSERT_TRUE(frame->getParent()->isVisible());
        const float frameTop = frame->convertToWorldSpace(Vec2(0.0f, frame->getContentSize().height)).y;
        EXPECT_LE(frameTop, rowBottom);
        const Vec2 after = field->getCellWorldPosition(cell);
        EXPECT_GT(after.y, 0.0f);
        EXPECT_LT(after.y, rowBottom);
    }
}

TEST_F(MapSceneTest, ATreasureOfFivePaysFiveFeathersAndSaves)
{
    finishTutorial();
    unsigned mapNo = 0;
    CMapData chest;
    for (unsigned m = 1; m <= 9 && chest.id == 0; ++m)
    {
        chest = find([](const CMapData& c) { return c.gimmickType == 7 && c.treasureValue > 0; }, m);
        mapNo = m;
    }
    ASSERT_NE(chest.id, 0u);
    user()->setMap(mapNo);
    makeReachable(chest, mapNo);
    enter();
    ASSERT_TRUE(save()->canRecoverGimmick(chest));
    const unsigned wing = user()->getWing();
    // The scene pays what the chest holds; five is the case the players see most.
    CMapData five = chest;
    five.treasureValue = 5;
    scene->onActiveGimmickActivated(five, false);
    EXPECT_EQ(user()->getWing(), wing + 5);
    EXPECT_EQ(CSavedataUtility::sharedSavedataLog()->getTreasure(), 1u);
    EXPECT_FALSE(save()->isGimmickActive(chest));
    const std::vector<std::string> shown = toasts();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "发现了 5枚 天使之羽！"), shown.end());
    // Written: a new load reads the feathers back.
    EXPECT_FALSE(user()->isDirty());
    save()->createParts();
    save()->load();
    EXPECT_EQ(user()->getWing(), wing + 5);
}

TEST_F(MapSceneTest, ATreasureOpensOnTheFirstTap)
{
    finishTutorial();
    unsigned mapNo = 0;
    CMapData chest;
    for (unsigned m = 1; m <= 9 && chest.id == 0; ++m)
    {
        chest = find([](const CMapData& c) { return c.gimmickType == 7; }, m);
        mapNo = m;
    }
    ASSERT_NE(chest.id, 0u);
    user()->setMap(mapNo);
    makeReachable(chest, mapNo);
    enter();
    const unsigned wing = user()->getWing();
    tapCell(chest);
    EXPECT_FALSE(save()->isGimmickActive(chest));
    EXPECT_EQ(user()->getWing(), wing + unsigned(chest.treasureValue));
}

TEST_F(MapSceneTest, ABigRockBeyondMaximumStaminaShowsTheShortageMessage)
{
    finishTutorial();
    user()->setStaminaMax(10);
    user()->setStamina(10);
    CMapData rock;
    for (unsigned m = 1; m <= 9 && rock.id == 0; ++m)
    {
        rock = find([](const CMapData& c) { return c.gimmickType == 2; }, m);
        if (rock.id != 0)
            user()->setMap(m);
    }
    ASSERT_NE(rock.id, 0u);
    enter();
    scene->onActiveGimmickActivated(rock, false);
    EXPECT_TRUE(save()->isGimmickActive(rock));
    EXPECT_EQ(user()->getStamina(), 10u);
    const std::vector<CMessageWindow*> boxes = messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front()->getPages().front(),
              "体力不足。\n通过拉米的奖励，或者提高体力等能力增加获得的体力吧！");
    EXPECT_EQ(findNode<CStaminaHealWindow>(), nullptr);
    // With a maximum that covers it, the stamina window opens instead.
    user()->setStaminaMax(20);
    scene->onActiveGimmickActivated(rock, false);
    EXPECT_NE(findNode<CStaminaHealWindow>(), nullptr);
}

TEST_F(MapSceneTest, TheTrialButtonOpensTheTrialWindowOnTheHud)
{
    finishTutorial();
    enter();
    EXPECT_EQ(findNode<CMissionWindow>(), nullptr);
    scene->onMissionButtonPushed();
    CMissionWindow* window = findNode<CMissionWindow>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getParent(), scene->getCockpit()->getWindowNode());
    EXPECT_EQ(window->getMapScene(), scene);
    EXPECT_TRUE(CSavedataUtility::sharedSavedataMission()->isPrepared()) << "the levels are drawn on opening";
}

TEST_F(MapSceneTest, RankZeroWithFiveHundredPeopleAndMapOneRecoveredRanksUp)
{
    finishTutorial();
    // Map 1 at or above the rank's recovery threshold.
    const std::vector<CMapData> land = data()->getLandMapData();
    for (size_t i = 0; i < land.size() && save()->getMapRecoveryRate(1) < 0.45f; ++i)
        green(1, land[i].gridPoint);
    ASSERT_GE(save()->getRankRecoveryRate().first, 0.4f);
    ASSERT_LT(save()->getMapRecoveryRate(1), 1.0f);
    user()->setRank(0);
    user()->setPopulation(499);
    enter();
    frames(2);
    EXPECT_EQ(user()->getRank(), 0u);
    user()->setPopulation(500);
    frames(2);
    EXPECT_EQ(user()->getRank(), 0u); // no request yet
    // The next greened cell asks for the check.
    const CMapData desert = find(
        [](const CMapData& c)
        { return c.isLand && !isGreen(c.gridPoint) && save()->canGreen(c) && !save()->isGimmickActive(c); });
    ASSERT_NE(desert.id, 0u);
    scene->onChargeFreed({desert}, false);
    frames(3);
    EXPECT_EQ(user()->getRank(), 1u);
    EXPECT_TRUE(scene->isCelebrationBusy());
}

TEST_F(MapSceneTest, TutorialStepThreeIgnoresATwoCellRelease)
{
    user()->setTutorialFlag(2, true);
    user()->setStep(3);
    enter();
    const CMapData marked = find([](const CMapData& c) { return c.flagType == 5 && c.flagNo == 4; });
    ASSERT_NE(marked.id, 0u);
    const CMapData other =
        find([&](const CMapData& c) { return c.isLand && c.id != marked.id && !isGreen(c.gridPoint); });
    scene->onChargeFreed({marked, other}, false);
    wait(0.2f);
    EXPECT_FALSE(isGreen(marked.gridPoint));
    EXPECT_FALSE(isGreen(other.gridPoint));
    EXPECT_EQ(user()->getStep(), 3u);
    // The single marked cell greens and moves the step on.
    scene->onChargeFreed({marked}, false);
    wait(0.2f);
    EXPECT_TRUE(isGreen(marked.gridPoint));
    EXPECT_EQ(user()->getStep(), 4u);
}

TEST_F(MapSceneTest, AGreenedEdgeCellIsCopiedToTheWestNeighbourOnly)
{
    finishTutorial();
    user()->setMap(5);
    enter();
    const CMapData edge =
        find([](const CMapData& c)
             { return c.isLand && c.gridPoint.x == 0.0f && c.gridPoint.y > 0.0f && c.gridPoint.y < 29.0f; },
             5);
    ASSERT_NE(edge.id, 0u);
    const CSavedataMap::Unit west =
        CSavedataUtility::sharedSavedataMap(4)->getUnitAtGridPoint(Vec2(39.0f, edge.gridPoint.y));
    EXPECT_TRUE(scene->greenCell(edge));
    EXPECT_FALSE(scene->greenCell(edge));
    EXPECT_EQ(isGreen(Vec2(39.0f, edge.gridPoint.y), 4), west.land);
}

// The scene greens through the save's one rule: a greening step on an edge cell greens on the map beside
// what the save's rule greens, pays its stamina, and clears the cell's desert tile.
TEST_F(MapSceneTest, AGreeningStepOnAnEdgeGreensWhatTheSavesRuleGreens)
{
    finishTutorial();
    user()->setMap(5);
    user()->setStamina(5);
    enter();
    const CMapData edge = find(
        [](const CMapData& c)
        {
            return c.isLand && c.gridPoint.x == 0.0f && c.gridPoint.y > 0.0f && c.gridPoint.y < 29.0f &&
                   data(4)->getMapData(Vec2(39.0f, c.gridPoint.y)).isLand;
        },
        5);
    ASSERT_NE(edge.id, 0u);
    CSavedataUtility rule;
    rule.getSavedataUser()->setMap(5);
    const CSavedataUtility::GreenedCells expected = rule.greenCell(edge);
    ASSERT_EQ(expected.count, 2u);

    scene->onChargeFreed({edge}, false);
    wait(0.1f);
    EXPECT_TRUE(isGreen(edge.gridPoint, 5));
    EXPECT_TRUE(
        isGreen(Vec2(static_cast<float>(expected.cells[1].x), static_cast<float>(expected.cells[1].y)),
                expected.cells[1].mapNo));
    EXPECT_EQ(CSavedataUtility::sharedSavedataMap(4)->getGreenCount(), 1u);
    EXPECT_EQ(user()->getStamina(), 4u);
    engine::Sprite* tile = scene->getFieldMap()->getTiledMap()->getLayer("砂漠")->getTileAt(edge.gridPoint);
    EXPECT_TRUE(tile == nullptr || !tile->isVisible());

    // With no stamina left a step greens nothing.
    user()->setStamina(0);
    const CMapData next = find([](const CMapData& c) { return c.isLand && !isGreen(c.gridPoint, 5); }, 5);
    scene->onChargeFreed({next}, false);
    wait(0.1f);
    EXPECT_FALSE(isGreen(next.gridPoint, 5));
}

TEST_F(MapSceneTest, HealingTwiceDuringTheCloseTakesTheFeathersOnce)
{
    finishTutorial();
    user()->setStaminaMax(10);
    user()->setStamina(3);
    user()->setWing(3);
    enter();
    ASSERT_EQ(save()->getStaminaHealAmount(), 3u);
    scene->healStamina();
    EXPECT_EQ(user()->getStamina(), 10u);
    EXPECT_EQ(user()->getWing(), 0u);
    user()->setStamina(3);
    scene->healStamina(); // no feathers left: nothing for free
    EXPECT_EQ(user()->getStamina(), 3u);
    EXPECT_EQ(user()->getWing(), 0u);
}

// Holds each tutorial talk open until the test closes it.
class HeldTalks : public ITutorialTalkPresenter
{
public:
    void showTutorialTalk(unsigned talkId, unsigned, bool, std::function<void()> onClosed) override
    {
        ids.push_back(talkId);
        open.push_back(std::move(onClosed));
    }
    void closeLast()
    {
        std::function<void()> done = std::move(open.back());
        open.pop_back();
        if (done)
            done();
    }
    std::vector<unsigned> ids;
    std::vector<std::function<void()>> open;
};

class MapTutorialTest : public MapSceneTest
{
protected:
    void SetUp() override
    {
        MapSceneTest::SetUp();
        CSavedataUtility::setTutorialTalkPresenter(&talks);
    }
    void TearDown() override
    {
        CSavedataUtility::setTutorialTalkPresenter(nullptr);
        MapSceneTest::TearDown();
    }
    HeldTalks talks;
};

TEST_F(MapTutorialTest, EachStepWaitsForItsAction)
{
    enter();
    frames(2);
    // A first visit of map 1 opens talk 2; nothing else until it closes.
    ASSERT_EQ(talks.ids, std::vector<unsigned>({2u}));
    EXPECT_EQ(scene->getFieldMap()->getTutorialLayer()->getChildrenCount(), 0u);
    talks.closeLast();
    frames(1);
    const std::vector<std::string> shown = toasts();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "点击沙漠进行绿化！"), shown.end());
    EXPECT_GT(scene->getFieldMap()->getTutorialLayer()->getChildrenCount(), 0u);
    EXPECT_EQ(talks.ids.size(), 1u);
    // Greening marked cell 1 by a tap moves the step on and marks the next cell.
    const CMapData first = find([](const CMapData& c) { return c.flagType == 5 && c.flagNo == 1; });
    ASSERT_NE(first.id, 0u);
    tapCell(first);
    frames(2);
    EXPECT_TRUE(isGreen(first.gridPoint));
    EXPECT_EQ(user()->getStep(), 1u);
    EXPECT_GT(scene->getFieldMap()->getTutorialLayer()->getChildrenCount(), 0u);
    // A tap on another desert cell does nothing while the tutorial leads.
    const CMapData other = find(
        [&](const CMapData& c)
        {
            return c.isLand && c.flagType != 5 && !isGreen(c.gridPoint) && save()->canGreen(c) &&
                   !save()->isGimmickActive(c);
        });
    ASSERT_NE(other.id, 0u);
    tapCell(other);
    frames(2);
    EXPECT_FALSE(isGreen(other.gridPoint));
    // Re-entering the map opens no talk again.
    talks.ids.clear();
    runTestScene();
    enter();
    frames(2);
    EXPECT_TRUE(std::find(talks.ids.begin(), talks.ids.end(), 2u) == talks.ids.end());
}

// A refused tap answers with a cross on the cell: on desert out of reach, and during the tutorial on desert
// the guide did not mark.
TEST_F(MapTutorialTest, ARefusedTapsCrossStaysLongEnoughToReadThenGoes)
{
    const struct
    {
        const char* what;
        bool tutorial;
    } cases[] = {{"not the marked cell", true}, {"out of reach", false}}; // the tutorial first: it ends here
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!c.tutorial)
            finishTutorial();
        enter();
        while (!talks.open.empty())
            talks.closeLast();
        frames(2);
        // Desert that the map can bring to the middle of the screen.
        CMapData cell;
        for (const CMapData& d : data()->getAllMapData())
        {
            const bool refused = c.tutorial ? d.flagType != 5 && save()->canGreen(d) : !save()->canGreen(d);
            if (d.isLand && refused && !isGreen(d.gridPoint) && !save()->isGimmickActive(d) &&
                show(d).distance(Vec2(320.0f, 480.0f)) < 1.0f)
            {
                cell = d;
                break;
            }
        }
        ASSERT_NE(cell.id, 0u);
        tapCell(cell);
        EXPECT_FALSE(isGreen(cell.gridPoint));
        CFieldMap* field = scene->getFieldMap();
        ASSERT_NE(field->getEffectLayer()->getChildByTag(CFieldMap::kRefusedTag), nullptr)
            << "a refused tap gave no answer";
        // Frames of a fixed 1/60 s: the cross stands whole (at full size) for well over half a second, long
        // enough to be read, then leaves within a second and a half.
        int whole = 0;
        for (int frame = 0; frame < 90; ++frame)
        {
            engine::Node* cross = field->getEffectLayer()->getChildByTag(CFieldMap::kRefusedTag);
            if (cross == nullptr)
                break;
            if (cross->isVisible() && cross->getDisplayedOpacity() == 255 && cross->getScaleX() == 1.0f &&
                cross->getScaleY() == 1.0f)
                ++whole;
            frames(1);
        }
        EXPECT_GE(whole, 45) << "whole for " << whole << " frames";
        EXPECT_EQ(field->getEffectLayer()->getChildByTag(CFieldMap::kRefusedTag), nullptr)
            << "the cross stays on the field";
        runTestScene();
    }
}

TEST_F(MapSceneTest, GreetingATownGivesOneFeatherAndCountsIt)
{
    finishTutorial();
    const CMapData town = find(
        [](const CMapData& c)
        {
            return c.objectType == 1 && c.isAnchor &&
                   CDatabase::sharedDatabaseVillage()->getData(unsigned(c.objectId)).isTown();
        });
    ASSERT_NE(town.id, 0u);
    enter();
    const unsigned wing = user()->getWing();
    scene->onIconPopPushed(IconPopKind::kWing, town);
    EXPECT_EQ(user()->getWing(), wing + 1);
    EXPECT_EQ(CSavedataUtility::sharedSavedataLog()->getHello(), 1u);
    const std::vector<std::string> shown = toasts();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "得到了 1枚 天使之羽！"), shown.end());
    // A feather icon on anything but a village does nothing.
    scene->onIconPopPushed(IconPopKind::kWing,
                           find([](const CMapData& c) { return c.isLand && c.objectType == 0; }));
    EXPECT_EQ(user()->getWing(), wing + 1);
}

TEST_F(MapSceneTest, StartingAFestivalCountsItAndSaysSo)
{
    finishTutorial();
    unsigned mapNo = 0;
    for (unsigned m = 1; m <= 9 && mapNo == 0; ++m)
    {
        if (!data(m)->getObjectMapData(3, 0, true).empty())
            mapNo = m;
    }
    ASSERT_NE(mapNo, 0u);
    user()->setMap(mapNo);
    enter();
    scene->startFestival({1, 2});
    EXPECT_EQ(CSavedataUtility::sharedSavedataLog()->getShrine(), 1u);
    EXPECT_EQ(sound->count(17), 1);
    const std::vector<std::string> shown = toasts();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "祭典开始了！"), shown.end());
}

// A revived town with its first request open, the answer (item 1) and another food (item 2) in stock.
class TownQuestTest : public MapSceneTest
{
protected:
    static constexpr unsigned kTown = 1;
    static constexpr unsigned kAnswer = 1;
    static constexpr unsigned kOther = 2;

    void SetUp() override
    {
        MapSceneTest::SetUp();
        if (HasFatalFailure())
            return;
        finishTutorial();
        user()->setTutorialFlag(32, false);
        user()->setTutorialFlag(33, false);
        save()->reviveVillage(kTown);
        CSavedataUtility::sharedSavedataVillage()->setEventTime(kTown, 0);
        for (unsigned item : {kAnswer, kOther})
        {
            CSavedataUtility::sharedSavedataItem()->addGet(item, 1);
            CSavedataUtility::sharedSavedataItem()->setStock(item, 1);
        }
        town = find([](const CMapData& c) { return c.objectType == 1 && c.objectId == kTown && c.isAnchor; });
        ASSERT_NE(town.id, 0u);
        makeReachable(town);
        quest = save()->getCurrentQuest(kTown);
        ASSERT_NE(quest.id, 0u);
        ASSERT_EQ(quest.answerId, kAnswer);
        enter();
    }

    CQuestWindow* questWindow() const
    {
        for (engine::Node* child : scene->getCockpit()->getWindowNode()->getChildren())
        {
            if (auto* window = dynamic_cast<CQuestWindow*>(child))
                return window;
        }
        return nullptr;
    }
    bool hudShown() const
    {
        CCockpit* cockpit = scene->getCockpit();
        return cockpit->getLayer()->mpTopNode->isVisible() && cockpit->getLayer()->mpGoddessNode->isVisible();
    }

    // Taps the town, then the request's button; the item book slides in.
    CItemMenu* openItemChoice()
    {
        tapCell(town);
        CQuestWindow* request = questWindow();
        EXPECT_NE(request, nullptr);
        if (request == nullptr)
            return nullptr;
        EXPECT_EQ(request->getLayer()->getKind(), unsigned(CQuestWindow::kKindRequest));
        EXPECT_FALSE(hudShown());
        wait(0.2f);
        tapNode(request->getLayer()->getActionButton());
        wait(0.4f);
        EXPECT_EQ(questWindow(), nullptr);
        auto* menu = dynamic_cast<CItemMenu*>(scene->getCockpit()->getItem());
        EXPECT_NE(menu, nullptr);
        EXPECT_FALSE(hudShown());
        return menu;
    }

    CMapData town;
    CQuestData quest;
};

TEST_F(TownQuestTest, TheRightItemRaisesTheTownAndSaysItDeveloped)
{
    CItemMenu* menu = openItemChoice();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getMode(), CItemMenu::kModeRequest);
    const int cheers = sound->count(5);
    choose(menu, kAnswer);
    EXPECT_EQ(scene->getCockpit()->getItem(), nullptr);
    CQuestWindow* answer = questWindow();
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->getLayer()->getKind(), unsigned(CQuestWindow::kKindCorrect));
    EXPECT_EQ(sound->count(5), cheers + 1);
    // Decided at once: the town rose a level and rests.
    EXPECT_TRUE(CSavedataUtility::sharedSavedataQuest()->isCleared(quest.id));
    EXPECT_EQ(CSavedataUtility::sharedSavedataVillage()->getLevel(kTown), 2u);
    EXPECT_GT(CSavedataUtility::sharedSavedataVillage()->getEventTime(kTown), 0u);
    EXPECT_FALSE(scene->isRankCheckRequested());
    EXPECT_FALSE(hudShown());
    // Closing the answer tells the field and the player.
    wait(0.2f);
    tapNode(answer->getLayer()->getActionButton());
    wait(0.3f);
    EXPECT_EQ(questWindow(), nullptr);
    const std::vector<std::string> shown = toasts();
    const std::string name = CDatabase::sharedDatabaseVillage()->getData(kTown).name;
    EXPECT_NE(std::find(shown.begin(), shown.end(), "发展" + name + "！"), shown.end());
    EXPECT_TRUE(user()->isTutorialFlag(32));
    EXPECT_FALSE(user()->isTutorialFlag(33));
    EXPECT_TRUE(hudShown());
    // The rank check asked for ran on the next frame.
    frames(2);
    EXPECT_FALSE(scene->isRankCheckRequested());
}

TEST_F(TownQuestTest, AWrongItemFailsTheRequestAndTheTownRests)
{
    choose(openItemChoice(), kOther);
    CQuestWindow* answer = questWindow();
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->getLayer()->getKind(), unsigned(CQuestWindow::kKindWrong));
    EXPECT_EQ(sound->count(18), 1);
    EXPECT_FALSE(CSavedataUtility::sharedSavedataQuest()->isCleared(quest.id));
    EXPECT_EQ(CSavedataUtility::sharedSavedataVillage()->getLevel(kTown), 1u);
    EXPECT_GT(CSavedataUtility::sharedSavedataVillage()->getEventTime(kTown), 0u);
    wait(0.2f);
    tapNode(answer->getLayer()->getActionButton());
    wait(0.3f);
    EXPECT_EQ(questWindow(), nullptr);
    for (const std::string& toast : toasts())
        EXPECT_EQ(toast.find("发展"), std::string::npos) << toast;
    EXPECT_TRUE(user()->isTutorialFlag(33));
    EXPECT_FALSE(user()->isTutorialFlag(32));
    EXPECT_TRUE(hudShown());
    // The same request comes back once the town has rested.
    EXPECT_EQ(save()->getCurrentQuest(kTown).id, quest.id);
}

TEST_F(TownQuestTest, ClosingTheBookWithoutChoosingAnswersNothing)
{
    ASSERT_NE(openItemChoice(), nullptr);
    // The HUD's close button.
    tapNode(scene->getCockpit()->getLayer()->mpLeftButton);
    wait(0.4f);
    EXPECT_EQ(scene->getCockpit()->getItem(), nullptr);
    EXPECT_EQ(questWindow(), nullptr);
    EXPECT_TRUE(hudShown());
    EXPECT_EQ(CSavedataUtility::sharedSavedataVillage()->getLevel(kTown), 1u);
    EXPECT_EQ(CSavedataUtility::sharedSavedataVillage()->getEventTime(kTown), 0u);
    EXPECT_FALSE(user()->isTutorialFlag(32));
    EXPECT_FALSE(user()->isTutorialFlag(33));
    // The request is still open: a new tap asks again.
    tapCell(town);
    EXPECT_NE(questWindow(), nullptr);
}

TEST_F(TownQuestTest, ClosingTheRequestBringsTheHudBack)
{
    tapCell(town);
    CQuestWindow* request = questWindow();
    ASSERT_NE(request, nullptr);
    EXPECT_FALSE(hudShown());
    wait(0.2f);
    tapNode(request->getLayer()->getCloseButton());
    wait(0.3f);
    EXPECT_EQ(questWindow(), nullptr);
    EXPECT_TRUE(hudShown());
    EXPECT_EQ(scene->getCockpit()->getItem(), nullptr);
}

TEST_F(MapSceneTest, ListeningRefreshesTheTownsBehindAWhiteFlash)
{
    finishTutorial();
    const unsigned town = 1;
    save()->reviveVillage(town);
    save()->restartVillageEventTime(town);
    ASSERT_GT(CSavedataUtility::sharedSavedataVillage()->getEventTime(town), 0u);
    user()->setWing(12);
    enter();
    wait(1.1f); // the map buttons are back
    engine::Node* icons = scene->getFieldMap()->getIconPopLayer();
    EXPECT_EQ(icons->getChildByTag(int(town)), nullptr) << "a resting town shows no request";
    std::vector<engine::extension::ControlButton*> buttons;
    collect(scene->getListenButton(), buttons);
    ASSERT_EQ(buttons.size(), 1u);
    tapNode(buttons.front());
    CListenWindow* window = findNode<CListenWindow>();
    ASSERT_NE(window, nullptr);
    wait(0.3f);
    tapNode(window->getLayer()->getListenButton());
    // Paid at once; the field changes only at full white.
    EXPECT_EQ(user()->getWing(), 2u);
    EXPECT_EQ(CSavedataUtility::sharedSavedataVillage()->getEventTime(town), 0u);
    engine::ui::Scale9Sprite* flash = nullptr;
    for (engine::Node* child : scene->getChildren())
    {
        if (auto* sprite = dynamic_cast<engine::ui::Scale9Sprite*>(child))
            flash = sprite;
    }
    ASSERT_NE(flash, nullptr);
    EXPECT_FLOAT_EQ(flash->getContentSize().width, 640.0f);
    EXPECT_FLOAT_EQ(flash->getContentSize().height, 960.0f);
    EXPECT_LT(flash->getOpacity(), 128);
    EXPECT_EQ(icons->getChildByTag(int(town)), nullptr);
    wait(0.3f);
    EXPECT_EQ(flash->getOpacity(), 255);
    EXPECT_NE(icons->getChildByTag(int(town)), nullptr) << "the town asks again";
    wait(0.6f);
    for (engine::Node* child : scene->getChildren())
        EXPECT_EQ(dynamic_cast<engine::ui::Scale9Sprite*>(child), nullptr) << "the flash is gone";
}

// A new game played on map 1 as a player would: the real talks, touches through the view only, the save's
// clock stepped by hand.
class MapOnePlayTest : public MapSceneTest
{
protected:
    void SetUp() override
    {
        CSavedataUtility::setTimeSource([this] { return now; });
        MapSceneTest::SetUp();
        if (HasFatalFailure())
            return;
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("fontAtlas.plist");
        CTutorialTalkPresenter::install();
    }
    void TearDown() override
    {
        CSavedataUtility::setTutorialTalkPresenter(nullptr);
        MapSceneTest::TearDown();
        CSavedataUtility::setTimeSource(nullptr);
    }

    // Reads on through whatever the game says: talk steps, message pages, level-up windows; returns once
    // nothing has been said for a while.
    void readOn()
    {
        int quiet = 0;
        for (int i = 0; i < 60 * 120 && quiet < 6; ++i)
        {
            frames(1);
            ++quiet;
            if (auto* talk = findNode<CTalkWindow>())
            {
                quiet = 0;
                // A tap while the text types shows it whole; the next one goes on.
                if (talk->getState() == CTalkWindow::State::Waiting ||
                    talk->getState() == CTalkWindow::State::Typing)
                {
                    tapNode(talk->getLayer()->mpNextButton);
                    frames(1);
                }
                continue;
            }
            if (auto* message = findNode<CMessageWindow>())
            {
                quiet = 0;
                wait(0.3f);
                tapNode(uitest::readersNextTap(message));
                continue;
            }
            if (findNode<CLevelUpEffect>() != nullptr)
            {
                quiet = 0;
                continue;
            }
            if (auto* levelUp = findNode<CLevelUpWindow>())
            {
                quiet = 0;
                if (levelUp->getLayout()->isShown())
                {
                    tapNode(levelUp->getLayout()->getCloseButton());
                    wait(0.3f);
                }
            }
        }
    }

    // One frame of a whole second: the scene's clock steps the save's clock.
    void secondFrame()
    {
        app->stepFrames(1, 1.0);
        frames(1);
    }

    // Lets the clock run until the stamina covers the cost.
    void restFor(unsigned stamina)
    {
        for (int i = 0; i < 5 && user()->getStamina() < stamina; ++i)
        {
            now += save()->getStaminaHealInterval() * (stamina - user()->getStamina());
            secondFrame();
        }
        ASSERT_GE(user()->getStamina(), stamina);
    }

    // Greens by taps, nearest first, until the object can be revived.
    void greenTowards(const CMapData& target)
    {
        greenTowards(target.gridPoint, [target] { return save()->canRecoverObject(target); });
        ASSERT_TRUE(save()->canRecoverObject(target));
    }
    void greenTowards(const Vec2& target, const std::function<bool()>& done)
    {
        for (int i = 0; i < 120 && !done(); ++i)
        {
            const CMapData best = nearestGreenable(target);
            ASSERT_NE(best.id, 0u);
            restFor(1);
            tapCell(best);
            frames(2);
            ASSERT_TRUE(isGreen(best.gridPoint)) << best.gridPoint.x << "," << best.gridPoint.y;
            readOn();
        }
    }

    // Two taps on a village; it comes back to life.
    void revive(unsigned villageId)
    {
        const CMapData village =
            find([villageId](const CMapData& c)
                 { return c.objectType == 1 && c.objectId == int(villageId) && c.isAnchor; });
        ASSERT_NE(village.id, 0u);
        greenTowards(village);
        restFor(CDatabase::sharedDatabaseVillage()->getData(villageId).cost);
        tapCell(village);
        tapCell(village);
        ASSERT_TRUE(CSavedataUtility::sharedSavedataVillage()->isRevived(villageId)) << villageId;
        readOn();
    }

    // Holds a finger on a desert cell until the charge reaches the count (or the goddess charge), then lifts.
    void chargeAndRelease(bool goddess)
    {
        const CMapData cell = find(
            [](const CMapData& c) {
                return c.isLand && !isGreen(c.gridPoint) && save()->canGreen(c) &&
                       !save()->isGimmickActive(c);
            });
        ASSERT_NE(cell.id, 0u);
        restFor(user()->getStaminaMax());
        const Vec2 at = show(cell);
        down(at.x, at.y);
        const unsigned levels = CSavedataUtility::sharedSavedataUpgrade()->getLevel(AbilityKind::kGreening);
        const unsigned wanted = goddess ? levels + 1 : levels;
        for (int i = 0; i < 600 && scene->getChargeTimer()->getChargeCount() < wanted; ++i)
            frames(1);
        ASSERT_EQ(scene->getChargeTimer()->getChargeCount(), wanted);
        up(at.x, at.y);
        wait(0.6f);
        readOn();
    }

    // ---- Saves as the chapters leave them, made by the rules' own calls instead of the touches (the chapter
    // that plays them checks those).

    // The nearest cell to the target that greening reaches now.
    static CMapData nearestGreenable(const Vec2& target)
    {
        CMapData best;
        float distance = 1e9f;
        for (const CMapData& c : data()->getAllMapData())
        {
            if (!c.isLand || isGreen(c.gridPoint) || !save()->canGreen(c) || save()->isGimmickActive(c))
                continue;
            const float d = c.gridPoint.distance(target);
            if (d < distance)
            {
                distance = d;
                best = c;
            }
        }
        return best;
    }
    // A cell greened as a tap greens it (its experience), without the scene.
    static void greenByTheRules(const CMapData& cell)
    {
        green(1, cell.gridPoint);
        save()->addExp(CDatabase::sharedDatabaseGameParameter()->getGreenExp());
    }
    static void greenByTheRulesTowards(const Vec2& target, const std::function<bool()>& done)
    {
        for (int i = 0; i < 400 && !done(); ++i)
        {
            const CMapData next = nearestGreenable(target);
            ASSERT_NE(next.id, 0u);
            greenByTheRules(next);
        }
        ASSERT_TRUE(done());
    }
    static void reviveByTheRules(unsigned villageId)
    {
        const CMapData village =
            find([villageId](const CMapData& c)
                 { return c.objectType == 1 && c.objectId == int(villageId) && c.isAnchor; });
        ASSERT_NE(village.id, 0u);
        greenByTheRulesTowards(village.gridPoint, [village] { return save()->canRecoverObject(village); });
        save()->reviveVillage(villageId);
        save()->addExp(CDatabase::sharedDatabaseGameParameter()->getRecoverExp(
            CDatabase::sharedDatabaseVillage()->getData(villageId).cost));
    }

    // As the guide's marked cells leave the game: the eleven cells green, their talks seen.
    static void asTheMarkedCellsLeaveIt()
    {
        for (int n = 1; n <= 11; ++n)
        {
            const CMapData marked = find([n](const CMapData& c) { return c.flagType == 5 && c.flagNo == n; });
            ASSERT_NE(marked.id, 0u) << n;
            greenByTheRules(marked);
            user()->addStep(1);
        }
        for (unsigned flag = 1; flag <= 5; ++flag)
            user()->setTutorialFlag(flag, true);
        user()->setStamina(user()->getStaminaMax());
    }

    // Then the first small village revived and the goddess's gift of her energy.
    static void asTheFirstVillageLeavesIt()
    {
        asTheMarkedCellsLeaveIt();
        reviveByTheRules(31);
        for (unsigned flag = 6; flag <= 7; ++flag)
            user()->setTutorialFlag(flag, true);
        user()->setGoddess(5);
        user()->setStamina(user()->getStaminaMax());
        save()->updatePopulationRate();
    }

    // Then level 3 reached by greening around the start: every talk of the basic tutorial seen.
    static void asTheTutorialLeavesIt()
    {
        asTheFirstVillageLeavesIt();
        const CMapData start = find([](const CMapData& c) { return c.flagType == 5 && c.flagNo == 1; });
        greenByTheRulesTowards(start.gridPoint, [] { return save()->getLevelInfo().level >= 3; });
        for (unsigned flag = 1; flag <= 9; ++flag)
            user()->setTutorialFlag(flag, true);
        user()->setStamina(user()->getStaminaMax());
        save()->updatePopulationRate();
    }

    // Then the other two small villages revived.
    static void asTheTwoVillagesLeaveIt()
    {
        asTheTutorialLeavesIt();
        reviveByTheRules(32);
        reviveByTheRules(33);
        user()->setStamina(user()->getStaminaMax());
        save()->updatePopulationRate();
    }

    // Then the meadow south of the start green, where the villagers walk; the villages' goods brought in at
    // the temple.
    static void asTheVillagesLeaveIt()
    {
        asTheTwoVillagesLeaveIt();
        greenByTheRulesTowards(Vec2(16, 22),
                               [] { return !data()->getCharacterPositionMapData(2, map1()).empty(); });
        for (unsigned item : {1u, 2u, 19u})
        {
            for (int i = 0; i < 12; ++i)
                save()->takeTempleItem(item);
        }
        user()->setStamina(user()->getStaminaMax());
        save()->updatePopulationRate();
    }

    uint32_t now = 1797249600u; // 2026-12-14 12:00 UTC
};

// One game on map 1 in chapters, each from a save as the one before leaves it.

TEST_F(MapOnePlayTest, TheGuideLeadsAcrossTheStartAreaThroughTheMarkedCells)
{
    // A new game arrives on map 1: the guide speaks, then the marked cells lead across the start area.
    enter();
    readOn();
    EXPECT_TRUE(user()->isTutorialFlag(2));
    for (unsigned n = 1; n <= 11; ++n)
    {
        const CMapData marked =
            find([n](const CMapData& c) { return c.flagType == 5 && c.flagNo == int(n); });
        ASSERT_NE(marked.id, 0u) << n;
        restFor(1);
        tapCell(marked);
        frames(2);
        ASSERT_TRUE(isGreen(marked.gridPoint)) << n;
        readOn();
    }
    EXPECT_EQ(user()->getStep(), 11u);
    EXPECT_TRUE(user()->isTutorialFlag(5));
}

TEST_F(MapOnePlayTest, TheFirstVillageComesBackAndTheGoddessGivesHerEnergy)
{
    asTheMarkedCellsLeaveIt();
    if (HasFatalFailure())
        return;
    enter();
    readOn();

    // The first small village by a double tap; three seconds later the guide gives goddess energy.
    revive(31);
    wait(3.2f);
    readOn();
    EXPECT_TRUE(user()->isTutorialFlag(6));
    EXPECT_TRUE(user()->isTutorialFlag(7));
    EXPECT_GE(user()->getGoddess(), 5u);
}

TEST_F(MapOnePlayTest, ChargedGreeningLeadsToLevelThreeAndTheTutorialsEnd)
{
    asTheFirstVillageLeavesIt();
    if (HasFatalFailure())
        return;
    enter();
    readOn();

    // Charged greening: the goddess release first, then normal charges up to level 3.
    chargeAndRelease(true);
    for (int i = 0; i < 20 && !user()->isTutorialFlag(9); ++i)
    {
        chargeAndRelease(user()->getGoddess() > 0);
        if (HasFatalFailure())
            return;
    }
    ASSERT_TRUE(user()->isTutorialFlag(9)) << "the basic tutorial ends at level 3";
}

TEST_F(MapOnePlayTest, TheOtherTwoVillagesComeBackAlongGreenPaths)
{
    asTheTutorialLeavesIt();
    if (HasFatalFailure())
        return;
    enter();
    readOn();

    // The other two small villages, reached by greening paths to them.
    revive(32);
    revive(33);
    for (unsigned v : {31u, 32u, 33u})
        EXPECT_TRUE(CSavedataUtility::sharedSavedataVillage()->isRevived(v)) << v;
}

TEST_F(MapOnePlayTest, VillagersWalkTheMeadowOnceItIsGreen)
{
    asTheTwoVillagesLeaveIt();
    if (HasFatalFailure())
        return;
    enter();
    readOn();

    // The villagers walk where the land is green: the meadow south of the start.
    greenTowards(Vec2(16, 22), [] { return !data()->getCharacterPositionMapData(2, map1()).empty(); });
    ASSERT_FALSE(data()->getCharacterPositionMapData(2, map1()).empty());
}

TEST_F(MapOnePlayTest, AnOrderWalksTheFieldAndTheVillagerIsGivenItsGoods)
{
    asTheVillagesLeaveIt();
    if (HasFatalFailure())
        return;
    enter();
    readOn();

    // The villages' goods wait at the temple; on the map an order walks the field.
    CSavedataOrder* orders = CSavedataUtility::sharedSavedataOrder();
    unsigned slot = 0;
    for (int i = 0; i < 10 && slot == 0; ++i)
    {
        now += 300;
        secondFrame();
        for (unsigned id = 1; id <= save()->getOrderSlotCount(); ++id)
        {
            if (orders->getUnit(id).getState() == OrderState::kOpen)
                slot = id;
        }
    }
    ASSERT_NE(slot, 0u) << "no order opened: " << save()->getOrderSlotCount() << " slots, slot 1 state "
                        << unsigned(orders->getUnit(1).getState()) << " shows in "
                        << orders->getUnit(1).timetoshow;
    const CSavedataOrder::Unit order = orders->getUnit(slot);
    runTestScene();
    enter();
    readOn();
    CCharacter* villager = nullptr;
    for (CFieldMap::tMapCharacterUnit& unit : scene->getFieldMap()->getMapCharacters())
    {
        if (unit.mData.id == order.chara)
            villager = unit.mpCharacter;
    }
    ASSERT_NE(villager, nullptr) << "the ordering villager walks the field";
    // Brought to the middle of the screen and touched.
    CFieldMap* field = scene->getFieldMap();
    const float scale = field->getTiledMap()->getScale();
    Vec2 position = Vec2(320.0f, 480.0f) - villager->getPosition() * scale;
    field->setFieldPosition(position);
    frames(1);
    tapNode(villager->getSprite());
    COrderWindow* window = findNode<COrderWindow>();
    ASSERT_NE(window, nullptr);
    wait(0.3f);
    readOn(); // the guide explains orders the first time
    const unsigned exp = user()->getExp();
    const unsigned stock = CSavedataUtility::sharedSavedataItem()->getStock(order.item);
    tapNode(window->getLayer()->getGiveButton());
    wait(2.0f);
    readOn();
    EXPECT_EQ(CSavedataUtility::sharedSavedataItem()->getStock(order.item), stock - order.quantity);
    EXPECT_EQ(user()->getExp(), exp + order.exp);
    EXPECT_NE(orders->getUnit(slot).getState(), OrderState::kOpen);

    // Leaving the map writes the game; a new load reads the delivery back.
    runTestScene();
    scene = nullptr;
    save()->createParts();
    save()->load();
    EXPECT_EQ(CSavedataUtility::sharedSavedataLog()->getOrder(), 1u);
    EXPECT_EQ(CSavedataUtility::sharedSavedataItem()->getStock(order.item), stock - order.quantity);
}

TEST_F(MapOnePlayTest, OnMapTwoStockedGoodsOfferedAtTheShrineStartAFestivalThatTheSaveKeeps)
{
    asTheVillagesLeaveIt();
    if (HasFatalFailure())
        return;
    // Later in the game (map 1 holds no shrine): on map 2, its shrine revived, three of the stocked goods are
    // offered through the item book and the festival starts.
    for (int i = 0; i < 12; ++i)
        save()->takeTempleItem(3);
    runTestScene();
    user()->setMap(2);
    const CMapData shrine = find([](const CMapData& c) { return c.objectType == 3 && c.isAnchor; }, 2);
    ASSERT_NE(shrine.id, 0u);
    CSavedataUtility::sharedSavedataShrine()->setEnabled(unsigned(shrine.objectId), true);
    makeReachable(shrine, 2);
    enter();
    readOn();
    tapCell(shrine);
    wait(0.2f);
    readOn();
    CShrineWindow* shrineWindow = findNode<CShrineWindow>();
    ASSERT_NE(shrineWindow, nullptr);
    const unsigned offered[] = {1, 2, 3};
    for (unsigned slotNo = 0; slotNo < 3; ++slotNo)
    {
        tapNode(
            shrineWindow->getLayer()->getSlotNode(slotNo)->getChildByTag(CShrineWindowLayer::kItemButtonTag));
        wait(0.4f);
        auto* book = dynamic_cast<CItemMenu*>(scene->getCockpit()->getItem());
        ASSERT_NE(book, nullptr) << slotNo;
        readOn(); // the guide explains the book the first time
        choose(book, offered[slotNo]);
        readOn();
        EXPECT_EQ(shrineWindow->getLayer()->getUnits()[slotNo].item.id, offered[slotNo]);
    }
    const unsigned comboId = shrineWindow->getLayer()->getCombo().id;
    tapNode(shrineWindow->getLayer()->getOKButton());
    wait(0.3f);
    if (CNewComboWindow* announcement = findNode<CNewComboWindow>())
    {
        tapNode(announcement->getLayer()->getCloseButton());
        wait(0.3f);
    }
    readOn();
    EXPECT_EQ(CSavedataUtility::sharedSavedataLog()->getShrine(), 1u);
    const float festival = CSavedataUtility::sharedSavedataShrine()->getTime(unsigned(shrine.objectId));
    EXPECT_GT(festival, 0.0f);

    // Leaving the map (for the temple) writes the game; a new load reads all of it back.
    runTestScene();
    scene = nullptr;
    save()->createParts();
    save()->load();
    for (unsigned n = 1; n <= 11; ++n)
    {
        const CMapData marked =
            find([n](const CMapData& c) { return c.flagType == 5 && c.flagNo == int(n); });
        EXPECT_TRUE(isGreen(marked.gridPoint)) << n;
    }
    for (unsigned v : {31u, 32u, 33u})
        EXPECT_TRUE(CSavedataUtility::sharedSavedataVillage()->isRevived(v)) << v;
    EXPECT_TRUE(user()->isTutorialFlag(9));
    EXPECT_GT(CSavedataUtility::sharedSavedataShrine()->getTime(unsigned(shrine.objectId)), 0.0f);
    EXPECT_EQ(CSavedataUtility::sharedSavedataShrine()->getItem(unsigned(shrine.objectId), 0), 1u);
    EXPECT_EQ(CSavedataUtility::sharedSavedataLog()->getShrine(), 1u);
    if (comboId != 0)
    {
        EXPECT_EQ(CSavedataUtility::sharedSavedataCombo()->getState(comboId), 2u);
    }
}

} // namespace
