/*
 * Tests the map field and the charge timer against the real map data, with a recorder standing in
 * for the map scene. FieldTest loads maps and sprite sheets, prepares a save and builds a
 * CFieldMap from it; the tests then change the save, send touches or step frames and compare
 * layers, positions and recorded callbacks. The field does not follow the save by itself, so after
 * a change a test calls the matching update method. Touches enter either through the field's own
 * handlers or through the app, which needs the field in a running scene. ChargeTimerTest drives
 * its timer by hand in steps of 0.01 s.
 */
#include "FieldTestSupport.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Touch.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/TMXLayer.h"
#include "engine/scene/TMXTiledMap.h"
#include "game/character/CCharacter.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseMap.h"
#include "game/data/CDatabaseMapCharacter.h"
#include "game/data/CDatabaseVillage.h"
#include "game/field/CChargeTimer.h"
#include "game/field/CFieldMap.h"
#include "game/field/CInformationPops.h"
#include "game/field/CMapEffect.h"
#include "game/field/CMapSceneCallbacks.h"
#include "game/field/CStaminaCostPop.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataPowerSpot.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/ui/CTutorialArrow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using engine::Vec2;

namespace
{

// The node's content rectangle in the world (a mirrored node's too).
engine::Rect worldBox(engine::Node* node)
{
    const Vec2 a = node->convertToWorldSpace(Vec2::ZERO);
    const Vec2 b =
        node->convertToWorldSpace(Vec2(node->getContentSize().width, node->getContentSize().height));
    // A mirrored node returns its corners swapped: x values of 120 and 100 must still give a
    // rectangle starting at 100 with width 20.
    return engine::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
}

// What the field and the charge timer report, in order.
class RecordingScene : public qxtest::SilentPopCallbacks
{
public:
    // One word for each touch callback, in the order of arrival; tests count a word or look at the
    // last one.
    std::vector<std::string> calls;
    std::vector<std::pair<unsigned, bool>> charges;
    // Filled together with charges, so one index names a charge and its time.
    std::vector<float> chargeTimes;
    // Set by the test before each timer step; the recorder never advances it.
    float clock = 0.0f;
    // The negative start value tells "no ratio reported yet" from a reported 0.
    float ratio = -1.0f;
    // Keeps the cell of the latest press, also after the finger has been lifted.
    CMapData pressed;

    void onFieldTouchDown() override { calls.push_back("down"); }
    void onFieldTouchBegan(const CMapData& cell, const Vec2&) override
    {
        pressed = cell;
        calls.push_back("began");
    }
    void onFieldDragged() override { calls.push_back("dragged"); }
    void onFieldTouchCancelled() override { calls.push_back("cancelled"); }
    void onFieldTapped() override { calls.push_back("tapped"); }
    void onFieldTouchEnded() override { calls.push_back("ended"); }
    void onChargeChanged(unsigned count, bool goddess) override
    {
        charges.emplace_back(count, goddess);
        chargeTimes.push_back(clock);
    }
    void setChargeRatio(float value) override { ratio = value; }

    size_t count(const std::string& call) const
    {
        size_t n = 0;
        for (const std::string& c : calls)
            n += c == call ? 1 : 0;
        return n;
    }
};

// The game's save at its defaults with the real maps and sprite sheets of the built resources.
class FieldTest : public qxtest::GameSaveTest
{
protected:
    void SetUp() override
    {
        qxtest::GameSaveTest::SetUp();
        // A fatal failure inside the base SetUp returns only from that function, so it has to be
        // checked before going on.
        if (HasFatalFailure())
            return;
        // The tests rely on this size: touch rows are flipped at 960, and the window's centre is
        // taken as (320, 480).
        app->setDesignResolution(640.0f, 960.0f, engine::ResolutionPolicy::FIXED_WIDTH);
        engine::FileUtils::getInstance()->setSearchPaths({QX_BUILT_ASSETS});
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("objectAtlas.plist");
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("itemAtlas.plist");
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("antiAliasAtlas.plist");
        // The nine maps must be loaded before any field is made, and before the save parts below.
        ASSERT_EQ(CDatabase::sharedInstance()->loadGameMaps(), 9u);
        // The save's map sections follow the maps.
        CSavedataUtility* save = TSingleton<CSavedataUtility>::getInstance();
        save->createParts();
        save->load();
        // The opening revives the start village.
        CSavedataUtility::sharedSavedataVillage()->setLevel(67, 1);
        // The banner setting changes the scroll range, so it is fixed here; the scroll test
        // switches it on itself.
        CSavedataUtility::sharedSavedataConfig()->setAd(false);
    }

    void TearDown() override
    {
        // A field left in a scene must not call this test's recorder after the test.
        if (field)
        {
            // The recorder is detached first, then the field leaves its scene, and the last step
            // gives back the retain taken in makeField.
            field->setMapScene(nullptr);
            field->removeFromParent();
            field->release();
        }
        // The database is shared and outlives the test, so the maps are loaded once more with a
        // reader that refuses each of them.
        CDatabase::sharedInstance()->loadMaps([](unsigned) { return false; }, nullptr);
        qxtest::GameSaveTest::TearDown();
    }

    // Builds the field for a map and keeps one reference to it in the fixture. A test that needs a
    // second field must release the first and set the pointer to null, as the next call overwrites
    // it.
    CFieldMap* makeField(unsigned mapNo = 1)
    {
        // create takes no map number; the choice goes through the user's save and so has to be
        // made beforehand.
        CSavedataUtility::sharedSavedataUser()->setMap(mapNo);
        field = CFieldMap::create();
        if (field)
        {
            // Keeps the field alive whether or not a test adds it to a scene; TearDown releases
            // it.
            field->retain();
            field->setMapScene(&scene);
            field->updateField();
        }
        return field;
    }

    // Marks one cell green in the save only. A field that already exists shows it after
    // updateDesertTiles, updateObjects or createMapCharacters.
    void green(unsigned mapNo, int x, int y)
    {
        CSavedataMap* save = CSavedataUtility::sharedSavedataMap(mapNo);
        // Unit ids run row by row from 1 over a map 40 cells wide: cell (17, 16) is 17 + 16 * 40 +
        // 1 = 658.
        CSavedataMap::Unit unit = save->getUnit(static_cast<uint32_t>(x + y * 40 + 1));
        // The unit is a local copy, so the change reaches the save only through setUnit.
        unit.green = true;
        save->setUnit(unit);
    }

    // Touches in design points through the field's own handlers.
    engine::Touch* touch(int id, Vec2 at)
    {
        auto* t = new engine::Touch();
        // The autorelease pool owns the touch; tests that use this helper step no app frames while
        // they hold it.
        t->autorelease();
        // The flip undoes itself on reading: a point at height 40 is stored as row 920 and read
        // back as 40.
        place(t, id, at);
        return t;
    }
    // Touches carry view points (rows downward); the field reads them back in design points.
    static void place(engine::Touch* t, int id, Vec2 at) { t->setTouchInfo(id, at.x, 960.0f - at.y); }

    // Window position of a cell's centre, from the map's position and scale at the time of the
    // call. It must be computed again after the map has scrolled or zoomed.
    Vec2 screenOfCell(int x, int y) const
    {
        const Vec2 local = field->getCellPosition(Vec2(float(x), float(y)));
        return field->getTiledMap()->getPosition() + local * field->getTiledMap()->getScale();
    }

    RecordingScene scene;
    // Null until makeField runs; TearDown uses that to tell whether there is a field to release.
    CFieldMap* field = nullptr;
};

TEST_F(FieldTest, StartsAtScaleFourOnTheStartPosition)
{
    ASSERT_NE(makeField(), nullptr);
    EXPECT_EQ(field->getTiledMap()->getScale(), 4.0f);
    EXPECT_EQ(field->getTiledMap()->getPosition(), Vec2(0.0f, 120.0f));
    EXPECT_FALSE(field->getTiledMap()->getLayer("土地フラグ")->isVisible());
    EXPECT_FALSE(field->getTiledMap()->getLayer("ギミックフラグ")->isVisible());
    EXPECT_TRUE(field->getTiledMap()->getLayer("砂漠")->isVisible());
    // The start village shows; its desert is gone although no cell is green.
    EXPECT_NE(field->getVillageLayer()->getChildByTag(67), nullptr);
    // Cell (5, 21) belongs to the village's block, while (4, 22) is just left of it and keeps its
    // desert.
    EXPECT_FALSE(field->getTiledMap()->getLayer("砂漠")->getTileAt(Vec2(5, 21))->isVisible());
    EXPECT_TRUE(field->getTiledMap()->getLayer("砂漠")->getTileAt(Vec2(4, 22))->isVisible());
    // A village with no green cell beside it shows nothing yet.
    EXPECT_EQ(field->getVillageLayer()->getChildByTag(31), nullptr);
}

TEST_F(FieldTest, AFullyRecoveredMapHidesTheDesertLayer)
{
    CSavedataUtility::sharedSavedataUser()->setMap(1);
    const CDatabaseMap* map = CDatabase::sharedDatabaseMap(1);
    // Greens each land cell in the save before the field is made, so the field starts from the
    // finished state.
    for (const CMapData& cell : map->getLandMapData())
        green(1, int(cell.gridPoint.x), int(cell.gridPoint.y));
    for (const CMapData& anchor : map->getObjectMapData(0, 0, true))
    {
        // Green land alone is not enough here: villages are raised to their own highest level, 4
        // for towns and 1 for the others, and power spots are switched on.
        if (anchor.objectType == 1)
            CSavedataUtility::sharedSavedataVillage()->setLevel(
                uint32_t(anchor.objectId),
                CDatabase::sharedDatabaseVillage()->getData(unsigned(anchor.objectId)).maxLevel);
        else if (anchor.objectType == 2)
            CSavedataUtility::sharedSavedataPowerSpot()->setEnabled(uint32_t(anchor.objectId), true);
    }
    // Confirms that the preparation really reached full recovery, so a failure below concerns the
    // layer and not the setup.
    ASSERT_GE(CSavedataUtility::sharedInstance()->getMapRecoveryRate(1), 1.0f);
    ASSERT_NE(makeField(), nullptr);
    EXPECT_FALSE(field->getTiledMap()->getLayer("砂漠")->isVisible());
}

TEST_F(FieldTest, CloudsFenceOffClosedNeighbours)
{
    // The map is 40 cells wide and 30 high, and a closed edge has one cloud more than cells: 41
    // along the bottom or top, 31 along a side, 164 with four edges closed.
    ASSERT_NE(makeField(1), nullptr);
    // Rank 0 on map 1: all four edges are closed (no south or west neighbour, map 2 and 4 not open yet).
    EXPECT_EQ(field->getCloudLayer()->getChildrenCount(), size_t(2 * 41 + 2 * 31));
    CSavedataUtility::sharedSavedataUser()->setRank(9);
    // A higher rank shows only after this call, which replaces the old clouds: 72 remain, not 164
    // + 72.
    field->updateClouds();
    EXPECT_EQ(field->getCloudLayer()->getChildrenCount(), size_t(41 + 31)); // south and west only
    // makeField would overwrite the pointer and lose its reference; the null keeps TearDown from
    // releasing the old field again.
    field->release();
    field = nullptr;
    ASSERT_NE(makeField(5), nullptr);
    EXPECT_EQ(field->getCloudLayer()->getChildrenCount(), 0u);
    field->release();
    field = nullptr;
    ASSERT_NE(makeField(9), nullptr);
    EXPECT_EQ(field->getCloudLayer()->getChildrenCount(), size_t(41 + 31)); // north and east
}

TEST_F(FieldTest, DragKeepsThePressUntilTheSlopThenTapsByCell)
{
    ASSERT_NE(makeField(), nullptr);
    // A cell is 64 points wide at scale 4. Starting 20 left of the centre, moves of 17 and 17.4 to
    // the right end at -3 and -2.6, still inside the cell.
    const Vec2 start = screenOfCell(17, 15) + Vec2(-20.0f, 0.0f);
    engine::Touch* finger = touch(1, start);
    field->onTouchesBegan({finger});
    EXPECT_EQ(scene.count("began"), 1u);
    EXPECT_EQ(scene.pressed.gridPoint, Vec2(17, 15));
    // The limit lies between the squared distances 289 and 302.76: the first move only drags, the
    // second also cancels the press.
    place(finger, 1, Vec2(start.x + 17.0f, start.y)); // squared distance 289
    field->onTouchesMoved({finger});
    EXPECT_EQ(scene.count("cancelled"), 0u);
    EXPECT_EQ(scene.count("dragged"), 1u);
    place(finger, 1, Vec2(start.x + 17.4f, start.y)); // 302.76
    field->onTouchesMoved({finger});
    EXPECT_EQ(scene.count("cancelled"), 1u);
    // The map followed the finger, clamped at the left edge.
    EXPECT_EQ(field->getTiledMap()->getPosition().x, 0.0f);
    // Back on the first cell: the tap is still decided by cells.
    place(finger, 1, Vec2(start.x, start.y));
    field->onTouchesMoved({finger});
    field->onTouchesEnded({finger});
    // The earlier cancel does not suppress the tap, which is why both calls are counted in one
    // gesture.
    EXPECT_EQ(scene.count("tapped"), 1u);
    EXPECT_EQ(scene.calls.back(), "ended");
    EXPECT_EQ(field->getTouchCount(), 0u);
}

TEST_F(FieldTest, TouchBesideTheMapPressesNothingAndReadsNoCell)
{
    ASSERT_NE(makeField(), nullptr);
    // Below the map's bottom edge (the map sits 120 points above the window's bottom).
    engine::Touch* finger = touch(1, Vec2(300.0f, 40.0f));
    field->onTouchesBegan({finger});
    field->onTouchesEnded({finger});
    EXPECT_EQ(scene.count("began"), 0u);
    // Lifting reports a tap even though no press came before it, so a scene must not assume a
    // pressed cell when tapped.
    EXPECT_EQ(scene.count("tapped"), 1u);
    CMapData cell;
    EXPECT_FALSE(field->findCellAt(Vec2(300.0f, 40.0f), cell));
    // The clamped row of such a point lies past the map's last row.
    EXPECT_GT(field->getGridPosition(Vec2(300.0f, 40.0f)).y, 29.0f);
}

// Through the view: a finger the system cancels ends like a lifted one, so the next finger presses again.
TEST_F(FieldTest, ACancelledTouchLetsTheNextFingerPress)
{
    ASSERT_NE(makeField(), nullptr);
    engine::Scene* running = engine::Scene::create();
    running->addChild(field);
    // The app passes touches to the running scene, so the field has to be part of it before any
    // are sent.
    engine::Director::getInstance()->runWithScene(running);
    app->stepFrames(2);
    // A named variable is needed because setFieldPosition writes the clamped position back into
    // it. This scroll brings cell (17, 16) to about (420, 564), inside the window.
    Vec2 view(-700.0f, -300.0f);
    field->setFieldPosition(view);
    const Vec2 at = screenOfCell(17, 16);
    const std::vector<EAGLTouch> touch{{1, at.x, 960.0f - at.y}};
    app->touchesBegan(touch);
    app->touchesCancelled(touch);
    // A cancelled finger must leave the count at 0; otherwise the next one would be taken for the
    // second finger of a pinch.
    EXPECT_EQ(field->getTouchCount(), 0u);
    app->touchesBegan(touch);
    app->touchesEnded(touch);
    EXPECT_EQ(scene.count("began"), 2u);
    // "cancelled" is what the field reports when a drag or a second finger ends a press; a touch
    // cancelled by the system does not report it.
    EXPECT_EQ(scene.count("cancelled"), 0u);
}

TEST_F(FieldTest, OfferedItemsRiseOneAfterAnother)
{
    ASSERT_NE(makeField(), nullptr);
    engine::Scene* running = engine::Scene::create();
    running->addChild(field);
    engine::Director::getInstance()->runWithScene(running);
    app->stepFrames(2);
    // The layer may already hold other nodes, so the checks below compare with this count rather
    // than with 0.
    const size_t before = field->getShrineLayer()->getChildrenCount();
    // The three items are added at once and differ in when they play: the count rises by 3
    // immediately and falls step by step.
    field->playOfferingEffect(CDatabase::sharedDatabaseMap(1)->getMapData(Vec2(17, 16)), {1, 2, 3});
    EXPECT_EQ(field->getShrineLayer()->getChildrenCount(), before + 3);
    app->stepFrames(132); // 2.2 s: the first (shown at 0) is gone
    EXPECT_EQ(field->getShrineLayer()->getChildrenCount(), before + 2);
    app->stepFrames(60); // 3.2 s: all gone
    EXPECT_EQ(field->getShrineLayer()->getChildrenCount(), before);
}

TEST_F(FieldTest, RevivingARuinPlaysItsEffectBelowTheAnchor)
{
    const CMapData spot = CDatabase::sharedDatabaseMap(1)->getObjectMapData(2, 0, true).front();
    CSavedataUtility::sharedSavedataPowerSpot()->setEnabled(uint32_t(spot.objectId), true);
    // Greens the cell left of the ruin, since an object appears only beside green land.
    green(1, int(spot.gridPoint.x) - 1, int(spot.gridPoint.y));
    ASSERT_NE(makeField(), nullptr);
    ASSERT_NE(field->getPowerSpotLayer()->getChildByTag(spot.objectId), nullptr);
    // Clears what building the field may have left, so the count of 1 below belongs to this call.
    field->removeEffects();
    field->playObjectRecoverEffect(spot);
    ASSERT_EQ(field->getEffectLayer()->getChildrenCount(), 1u);
    // Positions are in unscaled map points, where a cell is 16 wide: the effect sits a quarter of
    // a cell below the anchor's centre.
    EXPECT_EQ(field->getEffectLayer()->getChildren().front()->getPosition(),
              field->getCellPosition(spot.gridPoint) + Vec2(0.0f, -4.0f));
    // The flash rides on the ruin's sprite.
    EXPECT_EQ(field->getPowerSpotLayer()->getChildByTag(spot.objectId)->getChildrenCount(), 1u);
}

TEST_F(FieldTest, TutorialArrowsMarkOnlyTheNextStep)
{
    ASSERT_NE(makeField(), nullptr);
    // The step counts from 0 and the flag numbers from 1, so step 3 leads to flag 4, just as step
    // 0 leads to flag 1 in the next test.
    CSavedataUtility::sharedSavedataUser()->setStep(3);
    // The whole land is passed in, yet a single arrow may result: the field picks the cell of the
    // current step itself.
    field->showTutorialArrows(CDatabase::sharedDatabaseMap(1)->getLandMapData());
    ASSERT_EQ(field->getTutorialLayer()->getChildrenCount(), 1u);
    const CMapData fourth = CDatabase::sharedDatabaseMap(1)->getFlagMapData(5, 4).front();
    // Arrows are tagged with the id of their cell, which is how they are found again.
    EXPECT_NE(field->getTutorialLayer()->getChildByTag(int(fourth.id)), nullptr);
    field->removeTutorialArrows();
    EXPECT_EQ(field->getTutorialLayer()->getChildrenCount(), 0u);
}

// The hint points at its cell: the raised fingertip sits on the cell's centre and the whole hand stands
// inside the cell, so a tap on the hand itself presses that cell.
TEST_F(FieldTest, TheTutorialHintsFingertipAndHandStandOnItsCell)
{
    ASSERT_NE(makeField(), nullptr);
    CSavedataUtility::sharedSavedataUser()->setStep(0);
    const CMapData first = CDatabase::sharedDatabaseMap(1)->getFlagMapData(5, 1).front();
    field->showTutorialArrows({first});
    auto* arrow = dynamic_cast<CTutorialArrow*>(field->getTutorialLayer()->getChildByTag(int(first.id)));
    ASSERT_NE(arrow, nullptr);
    // Gives the id of the cell under a window point. If there is none, the id of an untouched
    // CMapData is returned and compared.
    auto cellAt = [&](Vec2 point)
    {
        CMapData cell;
        field->findCellAt(point, cell);
        return cell.id;
    };
    EXPECT_EQ(cellAt(arrow->convertToWorldSpace(CTutorialArrow::tipOffset())), first.id) << "fingertip";
    // A cell is 64 points wide at this scale, so 8 points keep the fingertip close to the centre
    // and not merely inside the cell.
    EXPECT_LT(
        arrow->convertToWorldSpace(CTutorialArrow::tipOffset()).distance(field->getCellWorldPosition(first)),
        8.0f);
    engine::Sprite* hand = arrow->getSprite();
    const engine::Size size = hand->getContentSize();
    // The cell is a square, so once the four corners lie in it the whole picture does. Converting
    // through the sprite takes its scale and rotation into account.
    for (const Vec2 corner :
         {Vec2(0.0f, 0.0f), Vec2(size.width, 0.0f), Vec2(0.0f, size.height), Vec2(size.width, size.height)})
    {
        EXPECT_EQ(cellAt(hand->convertToWorldSpace(corner)), first.id)
            << "the picture's corner " << corner.x << ", " << corner.y << " stands off the cell";
    }
    const Vec2 onHand = hand->convertToWorldSpace(
        Vec2(hand->getContentSize().width / 2.0f, hand->getContentSize().height / 2.0f));
    // Repeats the check through the touch handlers: a press in the middle of the hand has to reach
    // the same cell.
    engine::Touch* finger = touch(1, onHand);
    field->onTouchesBegan({finger});
    field->onTouchesEnded({finger});
    EXPECT_EQ(scene.pressed.id, first.id);
    EXPECT_EQ(scene.count("tapped"), 1u);
}

TEST_F(FieldTest, PinchGrowsTheScaleWithinItsLimits)
{
    ASSERT_NE(makeField(), nullptr);
    engine::Touch* a = touch(1, Vec2(200.0f, 400.0f));
    engine::Touch* b = touch(2, Vec2(300.0f, 400.0f));
    field->onTouchesBegan({a});
    // The second finger turns the press into a pinch, so the press is cancelled before anything
    // has moved.
    field->onTouchesBegan({b});
    EXPECT_EQ(scene.count("cancelled"), 1u);
    field->onTouchesMoved({a, b}); // records the distance only
    EXPECT_EQ(field->getTiledMap()->getScale(), 4.0f);
    place(b, 2, Vec2(400.0f, 400.0f)); // +100 points: +0.5
    field->onTouchesMoved({a, b});
    EXPECT_NEAR(field->getTiledMap()->getScale(), 4.5f, 0.01f);
    // The distance grows from 200 to 500, which at 0.005 per point would give 4.5 + 1.5 = 6.
    place(b, 2, Vec2(700.0f, 400.0f)); // +300: capped at 5
    field->onTouchesMoved({a, b});
    EXPECT_FLOAT_EQ(field->getTiledMap()->getScale(), 5.0f);
    // The cap holds for the stored scale: this move starts from 5, not from the 6 the fingers had
    // reached.
    place(b, 2, Vec2(201.0f, 400.0f)); // in by 499: 5 - 2.495
    field->onTouchesMoved({a, b});
    EXPECT_NEAR(field->getTiledMap()->getScale(), 2.505f, 0.01f);
    // A step of -1 from about 2.505 would give 1.505, which the lower limit turns into 2.
    field->zoomBy(-1.0f); // never below 2
    EXPECT_FLOAT_EQ(field->getTiledMap()->getScale(), 2.0f);
    field->onTouchesEnded({a, b});
    EXPECT_EQ(field->getTouchCount(), 0u);
}

TEST_F(FieldTest, ZoomStepsByOneFromFractionalScales)
{
    ASSERT_NE(makeField(), nullptr);
    const struct
    {
        float from;
        bool in;
        float to;
        // Expected return value: true when the step ends on a limit, 2 or 5, whether it was cut
        // short or landed there exactly.
        bool limit;
    } cases[] = {{4.5f, true, 5.0f, true}, {2.5f, false, 2.0f, true}, {4.0f, false, 3.0f, false},
                 {4.0f, true, 5.0f, true}, {3.3f, true, 4.3f, false}, {3.0f, false, 2.0f, true}};
    for (const auto& c : cases)
    {
        // Sets the scale on the map directly, which allows fractional starting values without a
        // pinch.
        field->getTiledMap()->setScale(c.from);
        // 4.5 + 1 is cut to 5 and reports the limit; 3.3 + 1 stays at 4.3 and does not.
        EXPECT_EQ(c.in ? field->zoomIn() : field->zoomOut(), c.limit) << c.from;
        EXPECT_FLOAT_EQ(field->getTiledMap()->getScale(), c.to) << c.from;
    }
}

TEST_F(FieldTest, ScrollRangeLeavesRoomForTheBanner)
{
    ASSERT_NE(makeField(), nullptr);
    // 30 rows of 16 points at scale 4 make 1920, so the lowest position is 960 - 1920 - 80 = -1040
    // without the banner.
    const float mapHeight = 30 * 16 * 4.0f;
    EXPECT_FLOAT_EQ(field->getMinFieldPosition().y, 960.0f - mapHeight - 80.0f);
    CSavedataUtility::sharedSavedataConfig()->setAd(true);
    // The banner adds 100 points of scroll room: the limit drops from -1040 to -1140.
    EXPECT_FLOAT_EQ(field->getMinFieldPosition().y, 960.0f - mapHeight - 180.0f);
    Vec2 far(-10000.0f, 10000.0f);
    field->setFieldPosition(far);
    // Both coordinates are clamped: x to 640 - 2560 = -1920, the map's right edge, and y to 120,
    // its highest position.
    EXPECT_EQ(far, Vec2(640.0f - 40 * 16 * 4.0f, 120.0f));
}

TEST_F(FieldTest, FlingFollowsTheLastDragPointsAndStopsAfterARest)
{
    ASSERT_NE(makeField(), nullptr);
    // Starts well away from the vertical limits, so clamping does not swallow part of the drag.
    Vec2 middle(0.0f, -500.0f);
    field->setFieldPosition(middle);
    engine::Touch* finger = touch(1, Vec2(300.0f, 300.0f));
    field->onTouchesBegan({finger});
    for (int i = 1; i <= 6; ++i)
    {
        // Six moves of 10 points each. The last five lie at offsets 20 to 60, so the speed is (60
        // - 20) * 0.2 = 8.
        place(finger, 1, Vec2(300.0f, 300.0f + 10.0f * i));
        field->onTouchesMoved({finger});
    }
    field->onTouchesEnded({finger});
    // Newest minus oldest of the five kept points, by 0.2.
    EXPECT_NEAR(field->getVelocity().x, 0.0f, 0.05f);
    EXPECT_NEAR(field->getVelocity().y, 8.0f, 0.05f);
    field->update(1.0f / 60.0f);
    EXPECT_GT(field->getTiledMap()->getPosition().y, middle.y);

    // Resting 0.1 s before lifting leaves no fling.
    field->onTouchesBegan({finger});
    place(finger, 1, Vec2(300.0f, 500.0f));
    field->onTouchesMoved({finger});
    place(finger, 1, Vec2(300.0f, 520.0f));
    field->onTouchesMoved({finger});
    // A single long step of 0.11 s exceeds the rest time, so the drag points recorded before it no
    // longer count.
    field->update(0.11f);
    field->onTouchesEnded({finger});
    EXPECT_EQ(field->getVelocity(), Vec2::ZERO);
}

TEST_F(FieldTest, AVillagerCyclesItsTexts)
{
    ASSERT_NE(makeField(), nullptr);
    const CMapCharacterData client = CDatabase::sharedDatabaseMapCharacter()->getData(1);
    ASSERT_EQ(client.kind, MapCharacterKind::kClient);
    ASSERT_EQ(client.reactionTexts.size(), 3u);
    // Clients stand only on green cells of their position.
    EXPECT_TRUE(field->getMapCharacters().empty() ||
                field->getMapCharacters().front().mData.kind != MapCharacterKind::kClient);
    for (const CMapData& cell :
         CDatabase::sharedDatabaseMap(1)->getCharacterPositionMapData(client.point, nullptr))
        green(1, int(cell.gridPoint.x), int(cell.gridPoint.y));
    // The greened cells take effect only when the characters are placed anew.
    field->createMapCharacters();
    CFieldMap::tMapCharacterUnit* unit = nullptr;
    // The pointer refers into the field's own list, so it is good only until the characters are
    // placed again.
    for (CFieldMap::tMapCharacterUnit& u : field->getMapCharacters())
        if (u.mData.id == client.id)
            unit = &u;
    ASSERT_NE(unit, nullptr);
    // The touch handler holds a copy; the list's unit keeps the turn.
    CFieldMap::tMapCharacterUnit copy = *unit;
    EXPECT_EQ(field->nextMapCharacterMessage(copy, false), client.reactionTexts[0]);
    EXPECT_EQ(field->nextMapCharacterMessage(copy, false), client.reactionTexts[1]);
    EXPECT_EQ(field->nextMapCharacterMessage(copy, false), client.reactionTexts[2]);
    // After the third text the turn wraps round to the first.
    EXPECT_EQ(field->nextMapCharacterMessage(copy, false), client.reactionTexts[0]);
}

// Through the view: a villager without an order touched four times speaks texts 1, 2, 3, 1.
TEST_F(FieldTest, AVillagerTouchedFourTimesCyclesItsTexts)
{
    const CMapCharacterData client = CDatabase::sharedDatabaseMapCharacter()->getData(1);
    // Greened before the field is made, so the client already stands there when makeField returns.
    for (const CMapData& cell :
         CDatabase::sharedDatabaseMap(1)->getCharacterPositionMapData(client.point, nullptr))
        green(1, int(cell.gridPoint.x), int(cell.gridPoint.y));
    // Loaded before the field builds its figures; the sprite needed for the touch point is
    // asserted below.
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("characterAtlas.plist");
    ASSERT_NE(makeField(), nullptr);
    CCharacter* figure = nullptr;
    for (const CFieldMap::tMapCharacterUnit& unit : field->getMapCharacters())
        if (unit.mData.id == client.id)
            figure = unit.mpCharacter;
    ASSERT_NE(figure, nullptr);
    ASSERT_NE(figure->getSprite(), nullptr);
    // Scroll the figure into the middle of the window and put the field on screen.
    const Vec2 at = figure->getParent()->convertToWorldSpace(figure->getPosition());
    // Shifts the map by the distance between the figure and the window's centre at (320, 480).
    // setFieldPosition may clamp the result.
    Vec2 position = field->getTiledMap()->getPosition() + Vec2(320.0f, 480.0f) - at;
    field->setFieldPosition(position);
    engine::Scene* running = engine::Scene::create();
    running->addChild(field);
    engine::Director::getInstance()->runWithScene(running);
    app->stepFrames(2);

    engine::Sprite* sprite = figure->getSprite();
    // Taken after the scroll and two frames, from where the sprite really stands, so clamping
    // cannot make the touch miss.
    const Vec2 centre = sprite->convertToWorldSpace(
        Vec2(sprite->getContentSize().width / 2, sprite->getContentSize().height / 2));
    std::vector<std::string> spoken;
    for (int i = 0; i < 4; ++i)
    {
        const std::vector<EAGLTouch> touch{{1, centre.x, 960.0f - centre.y}};
        // Press and lift without a move form one complete tap; the frame stepped afterwards
        // separates it from the next.
        app->touchesBegan(touch);
        app->touchesEnded(touch);
        app->stepFrames(1);
        spoken.push_back(field->getLastMapCharacterMessage());
    }
    EXPECT_EQ(spoken, (std::vector<std::string>{client.reactionTexts[0], client.reactionTexts[1],
                                                client.reactionTexts[2], client.reactionTexts[0]}));
}

TEST_F(FieldTest, PopsShowOverTheirCellsAndHideTogether)
{
    ASSERT_NE(makeField(), nullptr);
    const CDatabaseMap* map = CDatabase::sharedDatabaseMap(1);
    const CMapData village = map->getObjectMapData(1, 31, true).front();
    field->showStaminaCostPop(CostPopKind::kVillage, village);
    // The cell position is the centre of the top-left cell. Half a cell right and up from it is
    // the middle of a two-cell-wide village's top edge.
    EXPECT_EQ(field->getStaminaCostPop()->getPosition(),
              field->getCellPosition(village.gridPoint) + Vec2(8.0f, 8.0f));
    EXPECT_EQ(field->getStaminaCostPop()->getMapScene(), &scene);
    field->showVillagePop(31);
    EXPECT_EQ(field->getVillagePop()->getPosition(),
              field->getCellPosition(village.gridPoint) + Vec2(8.0f, 8.0f));
    field->showVillagePop(2); // a town of another map: nothing moves
    EXPECT_EQ(field->getVillagePop()->getPosition(),
              field->getCellPosition(village.gridPoint) + Vec2(8.0f, 8.0f));
    const CMapData board = map->getFlagMapData(3, 0).front();
    field->showBoardPop(board);
    // Each call adds a pop of its own, even for the same cell, while there is a single village pop
    // that moves.
    field->showBoardPop(board);
    EXPECT_EQ(field->getBoardPopLayer()->getChildrenCount(), 2u);
    field->hidePops();
    EXPECT_EQ(field->getBoardPopLayer()->getChildrenCount(), 0u);
}

// A pop's frame comes to stand whole on the screen between the HUD's rows (and a little air inside them)
// wherever its object stands: the map slides it in, and where the map's edge stops the slide the frame moves
// along the edge or hangs under the object, its tail still pointing at the object.
TEST_F(FieldTest, APopsFrameStandsWholeBetweenTheHudRowsAtEveryEdge)
{
    enum Pop
    {
        kVillage,
        kBoard,
    };
    // Each case puts an object near a different edge of the window or map, where a frame placed
    // simply above it would not fit.
    const struct
    {
        const char* what;
        unsigned map;
        Vec2 cell;   // the object's top-left cell
        Vec2 screen; // where the map is dragged to put that cell's centre (as near as its edges allow)
        Pop pop;
        bool under; // the frame must hang under the object
    } cases[] = {
        {"a village near the right edge, the map as it opens", 1, Vec2(8, 22), Vec2(544, 0), kVillage, false},
        {"a village at the left edge", 1, Vec2(8, 22), Vec2(40, 400), kVillage, false},
        {"a village just over the bottom bar", 1, Vec2(8, 22), Vec2(320, 170), kVillage, false},
        {"a village under the top row", 1, Vec2(8, 22), Vec2(320, 760), kVillage, false},
        {"a board by the map's left edge", 5, Vec2(1, 8), Vec2(0, 480), kBoard, false},
        {"a board in the map's top rows", 4, Vec2(30, 2), Vec2(320, 600), kBoard, true},
    };
    engine::Scene* running = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(running);
    // One scene runs throughout and receives a new field per case, so scale and position start
    // afresh each time.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (field)
        {
            // Skipped in the first round, when there is no field yet; later it removes the
            // previous field from the running scene before the next is made.
            field->setMapScene(nullptr);
            field->removeFromParent();
            field->release();
            field = nullptr;
        }
        ASSERT_NE(makeField(c.map), nullptr);
        running->addChild(field);
        const CDatabaseMap* map = CDatabase::sharedDatabaseMap(c.map);
        // Cells are stored row by row from index 0: (8, 22) is at 8 + 22 * 40 = 888.
        const CMapData cell = map->getAllMapData()[size_t(c.cell.x + c.cell.y * 40)];
        const float scale = field->getTiledMap()->getScale();
        // The reverse of screenOfCell: the position that puts the cell's centre on the wanted
        // window point, before clamping.
        Vec2 position = c.screen - field->getCellPosition(c.cell) * scale;
        // A height of 0 in the table means the vertical position at which the map opens.
        if (c.screen.y == 0.0f)
            position.y = CFieldMap::kBottomLimit;
        field->setFieldPosition(position);
        engine::Node* frame = nullptr;
        if (c.pop == kVillage)
        {
            CSavedataUtility::sharedSavedataVillage()->setLevel(unsigned(cell.objectId), 1);
            field->showVillagePop(unsigned(cell.objectId));
            frame = field->getVillagePop()->getBody()->getLayer();
        }
        else
        {
            field->showBoardPop(cell);
            // New pops are appended, so the last child is the one just shown.
            auto* board = dynamic_cast<CBoardPop*>(field->getBoardPopLayer()->getChildren().back());
            ASSERT_NE(board, nullptr);
            frame = board->getBody()->getLayer();
        }
        // Gives the map about two thirds of a second to finish its slide before anything is
        // measured.
        app->stepFrames(40);
        const engine::Rect box = worldBox(frame);
        // The allowed area is the window less the two HUD rows, with kPopAir kept free on each
        // side.
        EXPECT_GE(box.getMinX(), CFieldMap::kPopAir);
        EXPECT_LE(box.getMaxX(), 640.0f - CFieldMap::kPopAir);
        EXPECT_GE(box.getMinY(), CFieldMap::kHudBottomRow + CFieldMap::kPopAir);
        EXPECT_LE(box.getMaxY(), 960.0f - CFieldMap::kHudTopRow - CFieldMap::kPopAir);
        // The object, as it stands now.
        const float side = map->mTileSize.width * field->getTiledMap()->getScale();
        // A village covers several cells, a board only its own; passing false gives the cells of
        // the whole object.
        const std::vector<CMapData> parts =
            c.pop == kVillage ? map->getObjectMapData(1, unsigned(cell.objectId), false) : std::vector{cell};
        engine::Rect object;
        for (const CMapData& part : parts)
        {
            const engine::Rect square(screenOfCell(int(part.gridPoint.x), int(part.gridPoint.y)) -
                                          Vec2(side, side) / 2.0f,
                                      engine::Size(side, side));
            // The first cell replaces the default rectangle instead of being united with it, which
            // could stretch the area to the window's origin.
            object = part.id == parts.front().id ? square : object.unionWithRect(square);
        }
        // The first sprite among the frame's children is taken as the tail; the conditional keeps
        // it once found.
        engine::Sprite* tail = nullptr;
        for (engine::Node* child : frame->getChildren())
            tail = tail != nullptr ? tail : dynamic_cast<engine::Sprite*>(child);
        ASSERT_NE(tail, nullptr);
        const engine::Rect tip = worldBox(tail);
        EXPECT_GE(tip.getMidX(), object.getMinX()) << "the tail points beside the object";
        EXPECT_LE(tip.getMidX(), object.getMaxX()) << "the tail points beside the object";
        if (c.under)
        {
            EXPECT_LE(box.getMaxY(), object.getMinY()) << "the frame stands over the object";
            EXPECT_LE(tip.getMaxY(), object.getMinY() + 1.0f) << "the tail reaches into the object";
            // The tail may overlap the object by 1 point at most and hang no more than 24 below
            // it, so it neither covers the object nor loses it.
            EXPECT_GE(tip.getMaxY(), object.getMinY() - 24.0f) << "the tail hangs apart from the object";
        }
        else
        {
            // In the other cases the frame must stand above the object, with the tail reaching
            // down to its top edge.
            EXPECT_GE(box.getMinY(), object.getMaxY()) << "the frame stands under the object";
            EXPECT_GE(tip.getMinY(), object.getMaxY() - 1.0f) << "the tail reaches into the object";
        }
    }
}

TEST_F(FieldTest, AnEventCharacterSpeaksThenWalksAway)
{
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("characterAtlas.plist");
    const CMapCharacterData event = CDatabase::sharedDatabaseMapCharacter()->getData(201);
    // Asserted because the distances below depend on this row: up, by 2 cells.
    ASSERT_EQ(event.moveDirection, MapCharacterDirection::kUp);
    ASSERT_EQ(event.moveAmount, 2u);
    ASSERT_NE(makeField(), nullptr);
    CCharacter* figure = nullptr;
    for (const CFieldMap::tMapCharacterUnit& unit : field->getMapCharacters())
        if (unit.mData.id == event.id)
            figure = unit.mpCharacter;
    ASSERT_NE(figure, nullptr) << "event characters stand on their cells from the start";
    engine::Scene* running = engine::Scene::create();
    running->addChild(field);
    engine::Director::getInstance()->runWithScene(running);
    app->stepFrames(2);
    const Vec2 start = figure->getPosition();
    // The event is started by its gimmick number; the character carrying that number speaks at
    // once and its walk follows later.
    field->startMapCharacterEvent(event.gimmick);
    EXPECT_NE(field->getMessagePopLayer()->getChildByTag(int(event.id)), nullptr);
    // 110 frames at 60 per second are about 1.83 s, just short of the wait.
    app->stepFrames(110); // still waiting out its 2 s
    EXPECT_EQ(figure->getPosition(), start);
    // 150 frames in all make 2.5 s, which leaves half a second for the walk.
    app->stepFrames(40); // then two cells up
    // Two cells of 16 points, measured in the map's own unscaled coordinates.
    EXPECT_EQ(figure->getPosition(), start + Vec2(0.0f, 32.0f));
}

// Listening to the villagers places them anew while an event character may still wait to walk: its walk goes
// with it and touches nothing freed (the address sanitizer catches a walk left behind).
TEST_F(FieldTest, VillagersPlacedAnewDuringAnEventsWaitLeaveNoWalkBehind)
{
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("characterAtlas.plist");
    const CMapCharacterData event = CDatabase::sharedDatabaseMapCharacter()->getData(201);
    ASSERT_NE(makeField(), nullptr);
    engine::Scene* running = engine::Scene::create();
    running->addChild(field);
    engine::Director::getInstance()->runWithScene(running);
    app->stepFrames(2);
    field->startMapCharacterEvent(event.gimmick);
    // Called while the walk is still waiting, which replaces the figures the event was started on.
    field->createMapCharacters();
    app->stepFrames(2);
    // Looked up only after the characters were placed anew; a pointer taken earlier would refer to
    // the replaced figure.
    CCharacter* figure = nullptr;
    for (const CFieldMap::tMapCharacterUnit& unit : field->getMapCharacters())
        if (unit.mData.id == event.id)
            figure = unit.mpCharacter;
    ASSERT_NE(figure, nullptr) << "its gimmick still stands: it is placed again";
    const Vec2 start = figure->getPosition();
    // 2.5 s is longer than the wait, so a walk carried over to the new figure would show as a
    // changed position.
    app->stepFrames(150); // past the 2 s the walk waited
    EXPECT_EQ(figure->getPosition(), start) << "the new figure waits for its own event";
}

TEST_F(FieldTest, EventCharactersSpeakByTheirGimmick)
{
    ASSERT_NE(makeField(), nullptr);
    const CMapCharacterData event = CDatabase::sharedDatabaseMapCharacter()->getData(201);
    ASSERT_EQ(event.kind, MapCharacterKind::kEvent);
    CFieldMap::tMapCharacterUnit unit;
    // The unit is made by hand and carries only the table row, so the choice of text rests on that
    // row, the flag and the save.
    unit.mData = event;
    EXPECT_EQ(field->nextMapCharacterMessage(unit, false), event.reactionTexts[0]);
    // The flag picks the second text; with it false the first is given while the gimmick stands,
    // and the third once it is cleared.
    EXPECT_EQ(field->nextMapCharacterMessage(unit, true), event.reactionTexts[1]);
    // The row's gimmick number leads to the flagged cell, whose id is also its unit id in the
    // save.
    const CMapData flagged = CDatabase::sharedDatabaseMap(1)->getFlagMapData(1, event.gimmick).front();
    CSavedataMap* save = CSavedataUtility::sharedSavedataMap(1);
    CSavedataMap::Unit cleared = save->getUnit(flagged.id);
    // Sets the cleared mark on a copy; the event counts as finished once setUnit has stored it.
    cleared.gimmick = true;
    save->setUnit(cleared);
    EXPECT_TRUE(field->isMapCharacterEventFinished(event));
    EXPECT_EQ(field->nextMapCharacterMessage(unit, false), event.reactionTexts[2]);
    // Once its gimmick is cleared it is not placed again.
    field->createMapCharacters();
    for (const CFieldMap::tMapCharacterUnit& u : field->getMapCharacters())
    {
        EXPECT_NE(u.mData.id, event.id);
    }
}

TEST_F(FieldTest, ChargeMarkersAndEffectsComeAndGoByTag)
{
    ASSERT_NE(makeField(), nullptr);
    // The expected counts come from this list, so they stay right whatever number of cells the
    // range gives.
    const std::vector<CMapData> cells =
        CDatabase::sharedDatabaseMap(1)->getDataAroundGridPoint(Vec2(17, 16), 3);
    field->showChargeMarkers(cells);
    field->playGreenEffect(cells.front());
    EXPECT_EQ(field->getEffectLayer()->getChildrenCount(), cells.size() + 1);
    field->removeChargeMarkers();
    // Markers and green effect share a layer, so removing the markers must leave exactly that one
    // effect.
    EXPECT_EQ(field->getEffectLayer()->getChildrenCount(), 1u);
    field->showGreenHelperEffects(cells);
    EXPECT_EQ(field->getHelperLayer()->getChildrenCount(), cells.size());
    // Empties both layers, the green effect's and the helpers'.
    field->removeEffects();
    EXPECT_EQ(field->getEffectLayer()->getChildrenCount(), 0u);
    EXPECT_EQ(field->getHelperLayer()->getChildrenCount(), 0u);
}

TEST_F(FieldTest, GreeningACellHidesItsDesertAndShowsWhatItFreed)
{
    ASSERT_NE(makeField(), nullptr);
    // Village 31 appears as ruins once a cell beside it is green.
    green(1, 7, 23);
    // The field was built before the cell turned green, so it is told which surroundings to read
    // again.
    const std::vector<CMapData> around =
        CDatabase::sharedDatabaseMap(1)->getDataAroundGridPoint(Vec2(7, 23), 2);
    field->updateDesertTiles(around);
    field->updateObjects(around);
    EXPECT_FALSE(field->getTiledMap()->getLayer("砂漠")->getTileAt(Vec2(7, 23))->isVisible());
    EXPECT_NE(field->getVillageLayer()->getChildByTag(31), nullptr);
}

// Rendered headless at scale 4: desert where the save has nothing, grass where a cell is green, and the
// start village and a rock drawn over their cells.
TEST_F(FieldTest, PixelsShowDesertGreenAndObjectsWhereTheSaveSays)
{
    ASSERT_NE(makeField(), nullptr);
    green(1, 4, 22);
    // Refreshes just this one tile, as the field was built while the cell was still desert.
    field->updateDesertTiles({CDatabase::sharedDatabaseMap(1)->getMapData(Vec2(4, 22))});
    Vec2 view(0.0f, 120.0f);
    field->setFieldPosition(view);
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(field);
    engine::Director::getInstance()->runWithScene(scene);
    app->stepFrames(2);

    auto pixel = [&](int x, int y)
    {
        const Vec2 at = screenOfCell(x, y);
        std::vector<uint8_t> rgba;
        // Reads 8 points beside the centre; a cell reaches 32 points from its centre, so the
        // sample stays well inside.
        EXPECT_TRUE(app->readPixels(int(at.x) + 8, int(at.y) + 8, 1, 1, rgba)) << at.x << ", " << at.y;
        // Keeps the colour tests below from reading past the end if readPixels returned nothing.
        rgba.resize(4);
        return rgba;
    };
    // Rough colour ranges instead of exact values: desert is strong in red and green with less
    // blue, grass has green ahead of both others by more than 20.
    auto isDesert = [](const std::vector<uint8_t>& p) { return p[0] > 200 && p[1] > 150 && p[2] < 190; };
    auto isGrass = [](const std::vector<uint8_t>& p) { return p[1] > p[0] + 20 && p[1] > p[2] + 20; };
    EXPECT_TRUE(isDesert(pixel(3, 24))) << "desert cell";
    EXPECT_TRUE(isGrass(pixel(4, 22))) << "green cell";
    // The village's 2 x 2 block, drawn and then without its sprite: its picture covers the block.
    auto block = [&]
    {
        // From the centre of the top-left cell, 32 left reaches the block's left edge, and 96 down
        // passes half that cell and the whole row below. The block is 2 * 64 = 128 points square.
        const Vec2 at = screenOfCell(5, 21) - Vec2(32.0f, 96.0f);
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(app->readPixels(int(at.x), int(at.y), 128, 128, rgba));
        return rgba;
    };
    const std::vector<uint8_t> withVillage = block();
    // Removes the sprites but not the ground, so the two pictures can differ only where the
    // village was drawn.
    field->getVillageLayer()->removeAllChildren();
    app->stepFrames(1);
    const std::vector<uint8_t> withoutVillage = block();
    // Asserted because the loop indexes both buffers with the same offset.
    ASSERT_EQ(withVillage.size(), withoutVillage.size());
    size_t differing = 0;
    // Four bytes per pixel, compared by red and green. At least one sixteenth of the block, more
    // than 1024 of its 16384 pixels, has to change.
    for (size_t i = 0; i + 3 < withVillage.size(); i += 4)
        differing +=
            (withVillage[i] != withoutVillage[i] || withVillage[i + 1] != withoutVillage[i + 1]) ? 1 : 0;
    EXPECT_GT(differing, size_t(128 * 128 / 16)) << "the village is not drawn over its cells";
}

TEST(MapEffectFactoryTest, KnowsTwentyFourKinds)
{
    // This test has no fixture, so it starts its own small app before creating effects.
    qxtest::HeadlessApp app(64, 64);
    ASSERT_TRUE(app.ok());
    for (unsigned kind = 0; kind < CMapEffect::kKindCount; ++kind)
    {
        EXPECT_NE(CMapEffect::createEffect(kind), nullptr) << kind;
    }
    // The first number past the last kind gives null instead of an effect.
    EXPECT_EQ(CMapEffect::createEffect(24), nullptr);
}

// Runs a charge timer with a chosen upgrade level and goddess energy and compares the reported
// charges with expected ones. Time passes only through explicit update calls, and the recorder's
// clock is set alongside them.
class ChargeTimerTest : public qxtest::GameSaveTest
{
protected:
    void run(unsigned level, unsigned goddess, float seconds)
    {
        CSavedataUpgrade* upgrade = CSavedataUtility::sharedSavedataUpgrade();
        // The charge level is reached by making upgrades 1 up to that level visible; level 3 shows
        // ids 1, 2 and 3.
        for (unsigned id = 1; id <= level; ++id)
            upgrade->setVisible(id, true);
        // Upgrades and energy are stored before the timer is created and started, so it finds them
        // in place.
        CSavedataUtility::sharedSavedataUser()->setGoddess(goddess);
        timer = CChargeTimer::create();
        ASSERT_NE(timer, nullptr);
        timer->setMapScene(&scene);
        timer->start();
        const float dt = 0.01f;
        // Rounded, because 3.0f / 0.01f can fall just under 300 and a plain cast would then lose a
        // step.
        for (int i = 0; i < int(std::lround(seconds / dt)); ++i)
        {
            // The clock is set before the update, so a charge is stamped with the time at which
            // its step ends.
            scene.clock = float(i + 1) * dt;
            // A timer that has finished is left alone, while the clock runs on to the requested
            // time.
            if (timer->isUpdating())
                timer->update(dt);
        }
    }

    void expectTicks(const std::vector<std::pair<unsigned, bool>>& ticks, const std::vector<float>& times)
    {
        // One entry more than the ticks: start itself reports a count of 0 first.
        ASSERT_EQ(scene.charges.size(), ticks.size() + 1);
        EXPECT_EQ(scene.charges[0], std::make_pair(0u, false));
        for (size_t i = 0; i < ticks.size(); ++i)
        {
            // The tolerance grows with the index because delays add up: the third tick may be off
            // by 0.005 + 0.03 = 0.035 s.
            EXPECT_EQ(scene.charges[i + 1], ticks[i]) << i;
            // Each period may end a 0.01 s frame late.
            EXPECT_NEAR(scene.chargeTimes[i + 1], times[i], 0.005f + 0.01f * float(i + 1)) << i;
        }
    }

    RecordingScene scene;
    // Not retained, so it is used only in the test that made it, with no app frames stepped in
    // between.
    CChargeTimer* timer = nullptr;
};

TEST_F(ChargeTimerTest, LevelThreeTicksAndRestsFull)
{
    run(3, 0, 3.0f);
    // The first charge takes 0.2 s and the next two 0.3 s each; at level 3 the timer then stops by
    // itself.
    expectTicks({{1, false}, {2, false}, {3, false}}, {0.2f, 0.5f, 0.8f});
    EXPECT_FALSE(timer->isUpdating());
    EXPECT_GE(scene.ratio, 1.0f);
}

TEST_F(ChargeTimerTest, GoddessEnergyAddsALongLastCharge)
{
    run(3, 1, 3.0f);
    // The extra charge comes 0.9 s after the last normal one, 0.8 + 0.9 = 1.7, and is the only one
    // marked true.
    expectTicks({{1, false}, {2, false}, {3, false}, {4, true}}, {0.2f, 0.5f, 0.8f, 1.7f});
}

TEST_F(ChargeTimerTest, LevelOneWithGoddessEnergy)
{
    run(1, 2, 3.0f);
    // At level 1 the same 0.9 s follow the first charge, 0.2 + 0.9 = 1.1. An energy of 2 still
    // adds a single charge.
    expectTicks({{1, false}, {2, true}}, {0.2f, 1.1f});
}

TEST_F(ChargeTimerTest, StopHalfWayReportsZeroAndStartBeginsAgain)
{
    // 0.35 s lies between the first charge at 0.2 s and the second at 0.5 s, so the timer is
    // stopped in the middle of a period.
    run(3, 0, 0.35f);
    timer->stop();
    EXPECT_EQ(scene.charges.back(), std::make_pair(0u, false));
    EXPECT_FALSE(timer->isUpdating());
    // Clears both lists together, so their indexes keep matching in the second part.
    scene.charges.clear();
    scene.chargeTimes.clear();
    timer->start();
    timer->start(); // a second start restarts without a second update
    // Twenty steps of 0.01 s reach exactly the first charge.
    for (int i = 1; i <= 20; ++i)
    {
        scene.clock = i * 0.01f;
        timer->update(0.01f);
    }
    // Each of the two starts reports a 0, followed by one charge; progress left over from before
    // the stop would have brought it earlier.
    ASSERT_EQ(scene.charges.size(), 3u);
    EXPECT_EQ(scene.charges[2], std::make_pair(1u, false));
    EXPECT_NEAR(scene.chargeTimes[2], 0.2f, 0.015f);
}

} // namespace
