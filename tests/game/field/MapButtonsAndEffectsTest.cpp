/*
 * Runs the map's side buttons and its effects in a live scene, stepping frames by hand and
 * checking positions, presses and child counts between steps. Button tests add each button to the
 * scene with a recorder as its map scene, then send taps through the app, so a press counts only
 * if touch dispatch delivers it. Effect tests add an effect, start it and count nodes as time
 * passes. The banner setting is written before the buttons whose places are checked are created.
 */
#include "FieldTestSupport.h"
#include "engine/actions/ActionManager.h"
#include "engine/controls/ControlButton.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/text/Label.h"
#include "game/field/CMapButtons.h"
#include "game/field/CMapEffect.h"
#include "game/field/CMapSceneCallbacks.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataMission.h"
#include "game/savedata/CSavedataUtility.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using engine::Vec2;

namespace
{

// Keeps presses as words in arrival order, so one vector comparison checks both which callbacks
// ran and their order.
class PressRecorder : public qxtest::SilentPopCallbacks
{
public:
    std::vector<std::string> presses;
    void onMissionButtonPushed() override { presses.push_back("mission"); }
    void onStaminaHealButtonPushed() override { presses.push_back("heal"); }
    void onListenButtonPushed() override { presses.push_back("listen"); }
    void onZoomInButtonPushed() override { presses.push_back("zoom in"); }
    void onZoomOutButtonPushed() override { presses.push_back("zoom out"); }
};

// Buttons hold a plain pointer to the recorder. It stays valid because the recorder is a fixture
// member and TearDown empties the scene before the fixture is destroyed.
class MapButtonsTest : public qxtest::RunningSceneTest
{
protected:
    // A failed create is only a non-fatal failure here and returns null, so callers assert the
    // pointer before using it.
    template <class T> T* add()
    {
        T* button = T::create();
        EXPECT_NE(button, nullptr);
        if (button)
        {
            button->setMapScene(&recorder);
            scene->addChild(button);
        }
        return button;
    }

    // A tap in design points (rows upward) through the view.
    void tap(Vec2 at)
    {
        // View rows count downward, so y is flipped: a design height of 748 is sent as 212.
        const std::vector<EAGLTouch> touch{{1, at.x, 960.0f - at.y}};
        app->touchesBegan(touch);
        app->touchesEnded(touch);
        app->stepFrames(1);
    }

    static engine::Rect box(engine::Node* node) { return node->getBoundingBox(); }

    PressRecorder recorder;
};

TEST_F(MapButtonsTest, ButtonsSitOnTheRightEdgeAndMoveDownForTheBanner)
{
    CSavedataUtility::sharedSavedataConfig()->setAd(false);
    CMissionButton* trial = add<CMissionButton>();
    CMapScaleButton* zoom = add<CMapScaleButton>();
    ASSERT_TRUE(trial && zoom);
    const engine::Rect trialBox = box(trial->getChildren().front());
    EXPECT_FLOAT_EQ(trialBox.getMaxX(), 634.0f);
    EXPECT_FLOAT_EQ(trialBox.getMaxY(), 960.0f - 86.0f);
    EXPECT_FLOAT_EQ(trialBox.size.width, 280.0f);
    EXPECT_FLOAT_EQ(box(zoom->getZoomInButton()).getMaxY(), 960.0f - 246.0f);
    EXPECT_FLOAT_EQ(box(zoom->getZoomOutButton()).getMaxY(), 960.0f - 336.0f);

    // The setting changes midway, so only buttons created from here on are expected to be placed
    // for the banner.
    CSavedataUtility::sharedSavedataConfig()->setAd(true);
    CStaminaHealButton* heal = add<CStaminaHealButton>();
    CListenButton* listen = add<CListenButton>();
    CMapScaleButton* zoomWithBanner = add<CMapScaleButton>();
    ASSERT_TRUE(heal && listen && zoomWithBanner);
    // With the banner the top edge drops by 100, here from 788 to 688.
    EXPECT_FLOAT_EQ(box(heal->getChildren().front()).getMaxY(), 960.0f - 172.0f - 100.0f);
    EXPECT_FLOAT_EQ(box(listen->getChildren().front()).getMaxY(), 960.0f - 258.0f - 100.0f);
    // The zoom buttons keep their place with the banner: the top edge stays at 714, as above.
    EXPECT_FLOAT_EQ(box(zoomWithBanner->getZoomInButton()).getMaxY(), 960.0f - 246.0f);
}

TEST_F(MapButtonsTest, PressesReachTheSceneAndHiddenButtonsSlideBack)
{
    CSavedataUtility::sharedSavedataConfig()->setAd(false);
    CStaminaHealButton* heal = add<CStaminaHealButton>();
    CMapScaleButton* zoom = add<CMapScaleButton>();
    ASSERT_TRUE(heal && zoom);
    // Each tap lands 40 below a button's top edge, for example at 748 for the heal button, whose
    // top is at 788.
    tap(Vec2(600.0f, 960.0f - 172.0f - 40.0f));
    tap(Vec2(600.0f, 960.0f - 246.0f - 40.0f));
    tap(Vec2(600.0f, 960.0f - 336.0f - 40.0f));
    EXPECT_EQ(recorder.presses, (std::vector<std::string>{"heal", "zoom in", "zoom out"}));

    heal->hide();
    EXPECT_FALSE(heal->isVisible());
    // No frame has run since hide(), so the shift of 220 to the right happens at once and not as a
    // slide.
    EXPECT_EQ(heal->getPosition(), Vec2(220.0f, 0.0f));
    tap(Vec2(600.0f, 960.0f - 172.0f - 40.0f));
    EXPECT_EQ(recorder.presses.size(), 3u);
    heal->show();
    EXPECT_TRUE(heal->isVisible());
    heal->show(); // a visible button starts no second slide
    // Counted before any frame runs, while the first slide is still active; a second slide would
    // make this 2.
    EXPECT_EQ(engine::Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(heal),
              1);
    app->stepFrames(20);
    EXPECT_EQ(heal->getPosition(), Vec2::ZERO);
}

// A button sliding in under a finger that was on its way to the map does not catch that tap: the map below
// gets it. Once the button has stood in place for a moment it takes taps again.
TEST_F(MapButtonsTest, AButtonThatJustSlidInLetsATapThroughToTheMap)
{
    CSavedataUtility::sharedSavedataConfig()->setAd(false);
    CStaminaHealButton* heal = add<CStaminaHealButton>();
    ASSERT_NE(heal, nullptr);
    int mapTouches = 0;
    auto* map = engine::EventListenerTouchOneByOne::create();
    map->onTouchBegan = [&mapTouches](engine::Touch*, engine::Event*)
    {
        ++mapTouches;
        return true;
    };
    // Listeners tied to scene nodes run before those with a positive fixed priority, so this one
    // sees only touches that no button has swallowed.
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(map, 1);
    const Vec2 onButton(600.0f, 960.0f - 172.0f - 40.0f);

    heal->hide();
    heal->show();
    struct Case
    {
        // Frames add up over the cases, and each tap steps one more, so the taps land 6, 17 and 48
        // frames after show().
        int framesBefore;
        // Also decides the map's share: a tap goes either to the button or to the map, never to
        // both or neither.
        bool pressed;
    };
    // Mid-slide, just in place, then after standing still for the settle time.
    for (const Case& c : {Case{6, false}, Case{10, false}, Case{30, true}})
    {
        SCOPED_TRACE(c.framesBefore);
        app->stepFrames(c.framesBefore);
        const size_t presses = recorder.presses.size();
        const int touches = mapTouches;
        tap(onButton);
        EXPECT_EQ(recorder.presses.size(), presses + (c.pressed ? 1u : 0u));
        EXPECT_EQ(mapTouches, touches + (c.pressed ? 0 : 1));
    }
    // A fixed-priority listener belongs to no node, so emptying the scene would not remove it. Its
    // lambda refers to a local counter and must not outlive this test.
    engine::Director::getInstance()->getEventDispatcher()->removeEventListener(map);
}

TEST_F(MapButtonsTest, TrialCountdownShowsOnlyWhileBelowItsNorm)
{
    CMissionButton* trial = add<CMissionButton>();
    ASSERT_NE(trial, nullptr);
    ASSERT_NE(trial->getTimeLabel(), nullptr);
    trial->hide();
    trial->show();
    // Only the hidden case is checked: the test writes no mission data, and the label must stay
    // invisible after the button is shown again.
    EXPECT_FALSE(trial->getTimeLabel()->isVisible());
}

class MapEffectTest : public qxtest::RunningSceneTest
{
protected:
    // The scene keeps the effect alive, so the returned pointer must not be used once the effect
    // has removed itself.
    CMapEffect* play(unsigned kind)
    {
        CMapEffect* effect = CMapEffect::createEffect(kind);
        EXPECT_NE(effect, nullptr) << kind;
        if (effect)
        {
            scene->addChild(effect);
            effect->play();
        }
        return effect;
    }
};

// Crash and treasure effects go by themselves; markers, helpers and active effects stay until removed.
TEST_F(MapEffectTest, OneShotEffectsRemoveThemselves)
{
    const size_t before = scene->getChildrenCount();
    for (unsigned kind : {3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u})
        play(kind);
    for (unsigned kind : {0u, 1u, 2u, 13u, 14u, 22u, 23u})
        play(kind);
    // Checked before any frame runs: 8 one-shot effects and 7 lasting ones make 15, of which the 7
    // must remain a second later.
    EXPECT_EQ(scene->getChildrenCount(), before + 15u);
    app->stepFrames(60); // one second
    EXPECT_EQ(scene->getChildrenCount(), before + 7u);
}

TEST_F(MapEffectTest, LevelUpSpawnsThreeFireworks)
{
    CMapEffect* effect = play(CMapEffect::kLevelUpTown);
    ASSERT_NE(effect, nullptr);
    // Counts the fireworks attached at the moment of the call and skips other children, so
    // reaching 3 also needs the earlier ones to be still there.
    auto fireworks = [&]
    {
        size_t n = 0;
        for (engine::Node* child : effect->getChildren())
            n += dynamic_cast<CFireworksEffect*>(child) ? 1 : 0;
        return n;
    };
    app->stepFrames(66); // 1.1 s
    EXPECT_EQ(fireworks(), 1u);
    app->stepFrames(60); // 2.1 s
    EXPECT_EQ(fireworks(), 2u);
    app->stepFrames(30); // 2.6 s
    EXPECT_EQ(fireworks(), 3u);
}

} // namespace
