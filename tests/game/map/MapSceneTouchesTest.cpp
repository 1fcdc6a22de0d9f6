// The map scene's touch routing: the selection a second tap confirms, the bubbles a first tap opens
// (slid clear of the HUD), the treasure a first tap opens.

#include "MapSceneFixture.h"

#include "engine/scene/Sprite.h"
#include "game/character/CCharacter.h"
#include "game/data/CDatabaseVillage.h"
#include "game/field/CInformationPops.h"
#include "game/field/CMapButtons.h"
#include "game/field/CStaminaCostPop.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataPowerSpot.h"
#include "game/savedata/CSavedataVillage.h"

#include <gtest/gtest.h>

using namespace maptest;

namespace
{

// Sends taps and drags into a running map scene, then checks what opened, where it stands on the
// screen and what the save holds. The save data is prepared before enter(), so the scene comes up
// with the wanted village, stamina or banner. The bubble tests bring a map object to a spot where
// its bubble would run into the HUD or a button, tap it and compare edges in world space, with y
// growing upward. Tests that loop over cases enter the scene again each time, so scene and field
// pointers are fetched anew.
TEST_F(MapSceneTest, AVillageTapThenADesertTapNeedsTwoTapsAgain)
{
    const CMapData village = aRevivableVillage();
    makeReachable(village);
    enter();
    tapCell(village);
    tapCell(data()->getMapData(Vec2(5, 21))); // the start village between: another target
    tapCell(village);
    // The village got two taps in total, but the desert tap between them dropped its selection, so
    // the last tap only selects it again and revives nothing.
    EXPECT_FALSE(CSavedataUtility::sharedSavedataVillage()->isRevived(uint32_t(village.objectId)));
}

// A village tapped just under the HUD's top row: its bubble must not open beneath the goddess hearts.
TEST_F(MapSceneTest, AVillageBubbleUnderTheHudTopRowMovesTheMapUntilItsTitleIsClear)
{
    finishTutorial();
    const CMapData village = aRevivedSmallVillage();
    ASSERT_NE(village.id, 0u);
    const struct
    {
        bool ad;
    } cases[] = {{false}, {true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ad ? "with the banner" : "without the banner");
        // The banner takes height from the window, so the setting must be in place before enter(),
        // and the row's bottom is read only after that.
        CSavedataUtility::sharedSavedataConfig()->setAd(c.ad);
        enter();
        const float rowBottom = hudRowBottomByLayout();
        CFieldMap* field = scene->getFieldMap();
        // A fatal assertion inside a helper leaves only the helper. The wrapper stops the test as
        // well, so the checks below don't run after a tap that never happened.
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
        // A bounding box is given in the parent's space, which is why the parent and not the frame
        // itself converts the corners.
        const engine::Rect box = frame->getBoundingBox();
        const Vec2 frameTopLeft = frame->getParent()->convertToWorldSpace(Vec2(box.getMinX(), box.getMaxY()));
        const Vec2 frameTopRight =
            frame->getParent()->convertToWorldSpace(Vec2(box.getMaxX(), box.getMaxY()));
        EXPECT_LE(frameTopLeft.y, hudTopRowBottom(frameTopLeft.x, frameTopRight.x));
        // The village itself stays in sight under its bubble.
        const Vec2 after = field->getCellWorldPosition(village);
        // Sliding the map far enough down would satisfy the checks above even with the village off
        // the screen, so its cell must also stay between 0 and the row.
        EXPECT_GT(after.y, 0.0f);
        EXPECT_LT(after.y, rowBottom);
    }
}

// The other bubbles of a first tap open as the village's does: never beneath the HUD's top row.
TEST_F(MapSceneTest, CostAndPowerSpotBubblesUnderTheHudTopRowMoveTheMapUntilTheyAreClear)
{
    finishTutorial();
    // Declared ahead of the cases because their frame lambdas hold it by reference. It is null
    // until the loop sets it after enter(), so frame() may be called only from then on.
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
        // The cell may lie on another map than the current one; goToMapWith writes that map's
        // number to mapNo, and makeReachable needs it below.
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

// With stamina spent "回复" stands beside the field: a bubble opened where it would lie under the button
// keeps clear of it and of every other map button, also when a drag just before sent them aside and they come
// back after the tap.
TEST_F(MapSceneTest, BubblesKeepClearOfTheMapButtonsThatShow)
{
    finishTutorial();
    constexpr unsigned kRiceBallVillage = 31;
    constexpr unsigned kTrappedMouse = 202;
    save()->reviveVillage(kRiceBallVillage);
    makeReachable(villageCell(kRiceBallVillage));
    // Converts both corners and takes the size from their difference, so a scaled parent is
    // accounted for: under a parent scaled by 0.5, a box 200 wide comes out 100 wide.
    const auto worldBox = [](const engine::Node* node)
    {
        const engine::Rect box = node->getBoundingBox();
        const Vec2 a = node->getParent()->convertToWorldSpace(box.origin);
        const Vec2 b = node->getParent()->convertToWorldSpace(Vec2(box.getMaxX(), box.getMaxY()));
        return engine::Rect(a, engine::Size(b.x - a.x, b.y - a.y));
    };
    CFieldMap* field = nullptr;
    // Slides the map until the point `where` reads stands at `wanted`.
    const auto bring = [&field](const std::function<Vec2()>& where, const Vec2& wanted)
    {
        // Moves the map by the gap between the two points: an object at (300, 500) wanted at (420,
        // 380) shifts it by (120, -120). The point is read again afterwards, so the caller taps
        // where the object really stands even if the map stopped short.
        Vec2 position = field->getTiledMap()->getPosition() + (wanted - where());
        field->setFieldPosition(position);
        return where();
    };
    const struct
    {
        const char* what;
        bool dragFirst;
        // Brings the object under the button's box, taps it and returns its bubble's frame.
        std::function<engine::Node*(const engine::Rect&)> open;
    } cases[] = {
        {"饭团村's bubble", true,
         [&](const engine::Rect& button) -> engine::Node*
         {
             const CMapData village = villageCell(kRiceBallVillage);
             // Puts the cell 20 right of the button's left edge and 120 below its bottom edge; for
             // a button whose lower left corner is (500, 600) that is (520, 480). A bubble opening
             // above the cell would then reach under the button.
             const Vec2 cell = bring([&] { return field->getCellWorldPosition(village); },
                                     Vec2(button.getMinX() + 20.0f, button.getMinY() - 120.0f));
             tap(cell.x, cell.y);
             return field->getVillagePop()->getBody()->getLayer();
         }},
        {"the trapped mouse's words", false,
         [&](const engine::Rect& button) -> engine::Node*
         {
             CCharacter* mouse = nullptr;
             // The last matching unit wins and the pointer stays null without a match; the null
             // frame returned then fails the assertion in the loop instead of crashing here.
             for (const CFieldMap::tMapCharacterUnit& unit : field->getMapCharacters())
                 mouse = unit.mData.id == kTrappedMouse ? unit.mpCharacter : mouse;
             if (mouse == nullptr)
                 return nullptr;
             bring([mouse] { return mouse->getParent()->convertToWorldSpace(mouse->getPosition()); },
                   Vec2(button.getMinX() + 56.0f, button.getMinY() - 108.0f));
             tapNode(mouse->getSprite());
             auto* words = dynamic_cast<CCharacterMessagePop*>(
                 field->getMessagePopLayer()->getChildByTag(kTrappedMouse));
             return words != nullptr ? words->getBody()->getLayer() : nullptr;
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        user()->setStamina(user()->getStaminaMax() / 2);
        enter();
        field = scene->getFieldMap();
        wait(0.3f);
        ASSERT_TRUE(scene->getStaminaHealButton()->isVisible());
        ASSERT_EQ(scene->getStaminaHealButton()->getChildrenCount(), 1u);
        // Measured while the button stands in its place. After the drag below it is hidden, and
        // its box could no longer serve as the target.
        const engine::Rect heal = worldBox(scene->getStaminaHealButton()->getChildren().front());
        if (c.dragFirst)
        {
            down(320.0f, 480.0f);
            app->touchesMoved({at(360.0f, 480.0f)});
            up(360.0f, 480.0f);
            frames(1);
            ASSERT_FALSE(scene->getStaminaHealButton()->isVisible());
        }
        // In the case with a drag the buttons are hidden at this moment, so the bubble has to
        // leave room for where they will return, not for what shows now.
        engine::Node* frame = c.open(heal);
        ASSERT_NE(frame, nullptr);
        // The buttons come back a second after the finger lifts, and slide in.
        wait(1.3f);
        ASSERT_TRUE(frame->getParent()->isVisible());
        ASSERT_TRUE(scene->getStaminaHealButton()->isVisible());
        const engine::Rect box = worldBox(frame);
        // The free area between the HUD rows. With a window 960 high, no banner, a top row of 100
        // and a bottom row of 80, it starts at 80, is 780 high and ends at 860, which is 960 -
        // 100.
        const engine::Rect band(0.0f, CFieldMap::kHudBottomRow, 640.0f,
                                getWindowHeight() - save()->getAdBannerHeight() - CFieldMap::kHudTopRow -
                                    CFieldMap::kHudBottomRow);
        EXPECT_TRUE(band.containsPoint(box.origin) && band.containsPoint(Vec2(box.getMaxX(), box.getMaxY())))
            << "the frame at (" << box.getMinX() << ", " << box.getMinY()
            << ") reaches off the screen or under the HUD";
        for (const CMapButtonBase* buttons : {static_cast<CMapButtonBase*>(scene->getStaminaHealButton()),
                                              static_cast<CMapButtonBase*>(scene->getMissionButton()),
                                              static_cast<CMapButtonBase*>(scene->getListenButton()),
                                              static_cast<CMapButtonBase*>(scene->getMapScaleButton())})
        {
            for (const engine::Node* button : buttons->getChildren())
            {
                const engine::Rect under = worldBox(button);
                EXPECT_FALSE(buttons->isVisible() && box.intersectsRect(under))
                    << "the frame at (" << box.getMinX() << ", " << box.getMinY()
                    << ") lies under a button at (" << under.getMinX() << ", " << under.getMinY() << ")";
            }
        }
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
    // An emptied chest is no longer an active gimmick, and a single tap must pay out its
    // treasureValue exactly once.
    EXPECT_FALSE(save()->isGimmickActive(chest));
    EXPECT_EQ(user()->getWing(), wing + unsigned(chest.treasureValue));
}

} // namespace
