// The map scene's touch routing: the selection a second tap confirms, the bubbles a first tap opens
// (slid clear of the HUD), the treasure a first tap opens.

#include "MapSceneFixture.h"

#include "game/data/CDatabaseVillage.h"
#include "game/field/CInformationPops.h"
#include "game/field/CStaminaCostPop.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataPowerSpot.h"
#include "game/savedata/CSavedataVillage.h"

#include <gtest/gtest.h>

using namespace maptest;

namespace
{

TEST_F(MapSceneTest, AVillageTapThenADesertTapNeedsTwoTapsAgain)
{
    const CMapData village = aRevivableVillage();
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
        const CMapData cell = goToMapWith(c.cell, &mapNo);
        ASSERT_NE(cell.id, 0u);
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

TEST_F(MapSceneTest, ATreasureOpensOnTheFirstTap)
{
    finishTutorial();
    unsigned mapNo = 0;
    const CMapData chest = goToMapWith([](const CMapData& c) { return c.gimmickType == 7; }, &mapNo);
    ASSERT_NE(chest.id, 0u);
    makeReachable(chest, mapNo);
    enter();
    const unsigned wing = user()->getWing();
    tapCell(chest);
    EXPECT_FALSE(save()->isGimmickActive(chest));
    EXPECT_EQ(user()->getWing(), wing + unsigned(chest.treasureValue));
}

} // namespace
