// The map scene's greening run: a tap and a charge green desert for stamina, edge cells green across the
// border by the save's rule, a refused tap answers with a cross.

#include "MapSceneFixture.h"

#include "engine/scene/Sprite.h"
#include "engine/scene/TMXLayer.h"
#include "game/field/CChargeTimer.h"
#include "game/ui/CProgressBar.h"

#include <gtest/gtest.h>

using namespace maptest;

namespace
{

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

} // namespace
