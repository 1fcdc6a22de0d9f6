/*
 * Checks how the GL view turns a frame in pixels and a design size in points into scale, viewport
 * and visible area, how scissor boxes cross between the two units, and how platform touches become
 * engine touches. The tests drive a headless app, so the real view, Director and dispatcher do the
 * work, and the results are read back from the view or from GL itself. Touch tests send batches of
 * finger ids through the app; the view maps ids to slots, and a recording listener copies what the
 * dispatcher delivers. The slot table is read through static calls on the view class, not through
 * one view object.
 */
#include "support/HeadlessApp.h"

#include "engine/core/EventListenerTouch.h"
#include "engine/core/EventTouch.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/GLDrawArea.h"
#include "engine/platform/Touch.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <vector>

namespace
{

using engine::ResolutionPolicy;

// Records every touch event the dispatcher delivers to an all-at-once listener.
class TouchRecorder
{
public:
    // One delivered batch. The vectors run in parallel, so index i is the same touch in each.
    // Slots and points are copies from the moment of delivery, while the Touch pointers are live
    // objects that later moves change and that this entry does not retain.
    struct Entry
    {
        engine::EventTouch::EventCode code;
        std::vector<int> slots;
        std::vector<engine::Vec2> locations;
        std::vector<engine::Vec2> viewPoints;
        std::vector<engine::Touch*> touches;
    };

    // The four callbacks capture this, so a recorder must stay at one address while it is
    // registered: a copy or a move would leave the listener writing into the old object.
    TouchRecorder()
    {
        _listener = engine::EventListenerTouchAllAtOnce::create();
        _listener->onTouchesBegan = [this](const std::vector<engine::Touch*>& t, engine::Event*) {
            record(engine::EventTouch::EventCode::BEGAN, t);
        };
        _listener->onTouchesMoved = [this](const std::vector<engine::Touch*>& t, engine::Event*) {
            record(engine::EventTouch::EventCode::MOVED, t);
        };
        _listener->onTouchesEnded = [this](const std::vector<engine::Touch*>& t, engine::Event*) {
            record(engine::EventTouch::EventCode::ENDED, t);
        };
        _listener->onTouchesCancelled = [this](const std::vector<engine::Touch*>& t, engine::Event*) {
            record(engine::EventTouch::EventCode::CANCELLED, t);
        };
        engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(_listener, 1);
    }
    // Runs at the end of the test body, before the fixture is torn down, so the listener is gone
    // before its captured recorder is and while the test's app still exists.
    ~TouchRecorder() { engine::Director::getInstance()->getEventDispatcher()->removeEventListener(_listener); }

    std::vector<Entry> entries;

private:
    void record(engine::EventTouch::EventCode code, const std::vector<engine::Touch*>& touches)
    {
        // The braces follow the member order of Entry: the code first, then the four empty vectors
        // filled below.
        Entry entry{code, {}, {}, {}, {}};
        for (engine::Touch* touch : touches)
        {
            entry.slots.push_back(touch->getID());
            entry.locations.push_back(touch->getLocation());
            entry.viewPoints.push_back(touch->getLocationInView());
            entry.touches.push_back(touch);
        }
        entries.push_back(entry);
    }

    engine::EventListenerTouchAllAtOnce* _listener = nullptr;
};

// Ids start at 1000 + first, so a later call with the same numbers names the same fingers:
// fingers(3, 1) is id 1003, the fourth finger of fingers(0, 16). Positions count from i and not
// from first, so that single finger is at (10, 20), although it was at (13, 23) in the larger
// batch.
std::vector<EAGLTouch> fingers(int first, int count, float x = 10.0f, float y = 20.0f)
{
    std::vector<EAGLTouch> touches;
    for (int i = 0; i < count; ++i)
    {
        touches.push_back(EAGLTouch{static_cast<intptr_t>(1000 + first + i), x + i, y + i});
    }
    return touches;
}

struct PolicyCase
{
    // Becomes the last part of the generated test's name, so it must be unique in the list and
    // made of characters gtest accepts there, with no spaces.
    const char* name;
    int frameWidth;
    int frameHeight;
    ResolutionPolicy policy;
    float scaleX;
    float scaleY;
    // The design size expected after the policy has run; FIXED_WIDTH and FIXED_HEIGHT replace one
    // side of the requested 640 x 960.
    float designWidth;
    float designHeight;
    engine::Rect viewport;
    engine::Size visibleSize;
    engine::Vec2 visibleOrigin;
};

class DesignResolutionTest : public ::testing::TestWithParam<PolicyCase>
{
};

// Builds its own app instead of using the shared fixture, because the frame size differs from case
// to case.
TEST_P(DesignResolutionTest, ScalesViewportAndVisibleArea)
{
    const PolicyCase& c = GetParam();
    qxtest::HeadlessApp app(c.frameWidth, c.frameHeight);
    ASSERT_TRUE(app.ok());
    app.setDesignResolution(640, 960, c.policy);

    engine::GLViewImpl& view = app.glView();
    EXPECT_FLOAT_EQ(view.getScaleX(), c.scaleX);
    EXPECT_FLOAT_EQ(view.getScaleY(), c.scaleY);
    EXPECT_FLOAT_EQ(view.getDesignResolutionSize().width, c.designWidth);
    EXPECT_FLOAT_EQ(view.getDesignResolutionSize().height, c.designHeight);
    const engine::Rect& viewport = view.getViewPortRect();
    EXPECT_NEAR(viewport.origin.x, c.viewport.origin.x, 1e-3);
    EXPECT_NEAR(viewport.origin.y, c.viewport.origin.y, 1e-3);
    EXPECT_NEAR(viewport.size.width, c.viewport.size.width, 1e-3);
    EXPECT_NEAR(viewport.size.height, c.viewport.size.height, 1e-3);
    EXPECT_NEAR(view.getVisibleSize().width, c.visibleSize.width, 1e-3);
    EXPECT_NEAR(view.getVisibleSize().height, c.visibleSize.height, 1e-3);
    EXPECT_NEAR(view.getVisibleOrigin().x, c.visibleOrigin.x, 1e-3);
    EXPECT_NEAR(view.getVisibleOrigin().y, c.visibleOrigin.y, 1e-3);
    // The Director lays out in the (possibly grown) design size.
    EXPECT_EQ(engine::Director::getInstance()->getWinSize(), view.getDesignResolutionSize());
}

// With FIXED_WIDTH on 750 x 1334 the scale is 750 / 640 = 1.171875. The height 1334 / 1.171875 =
// 1138.35 rounds up to 1139, which covers 1334.77 pixels, and centring puts the origin at half the
// excess, -0.38. SHOW_ALL takes the smaller of 2.4 and 2.1333, leaving bars of (1536 - 1365.33) /
// 2 = 85.33. NO_BORDER takes the larger, so 2304 pixels of height overflow 2048 by 128 at each
// end, which hides 128 / 2.4 = 53.33 points there.
INSTANTIATE_TEST_SUITE_P(
    Policies, DesignResolutionTest,
    ::testing::Values(
        PolicyCase{"FixedWidthTallPhone", 640, 1136, ResolutionPolicy::FIXED_WIDTH, 1.0f, 1.0f, 640, 1136,
                   engine::Rect(0, 0, 640, 1136), engine::Size(640, 1136), engine::Vec2(0, 0)},
        PolicyCase{"FixedWidthRoundsHeightUp", 750, 1334, ResolutionPolicy::FIXED_WIDTH, 1.171875f, 1.171875f,
                   640, 1139, engine::Rect(0, -0.3828125f, 750, 1334.7656f), engine::Size(640, 1139),
                   engine::Vec2(0, 0)},
        PolicyCase{"FixedHeightRoundsWidthUp", 750, 1334, ResolutionPolicy::FIXED_HEIGHT, 1.3895833f,
                   1.3895833f, 540, 960, engine::Rect(-0.1875f, 0, 750.375f, 1334), engine::Size(540, 960),
                   engine::Vec2(0, 0)},
        PolicyCase{"ShowAllLetterBoxes", 1536, 2048, ResolutionPolicy::SHOW_ALL, 2.1333334f, 2.1333334f, 640,
                   960, engine::Rect(85.33331f, 0, 1365.3334f, 2048), engine::Size(640, 960),
                   engine::Vec2(0, 0)},
        PolicyCase{"NoBorderOverflows", 1536, 2048, ResolutionPolicy::NO_BORDER, 2.4f, 2.4f, 640, 960,
                   engine::Rect(0, -128, 1536, 2304), engine::Size(640, 853.3333f),
                   engine::Vec2(0, 53.33333f)},
        PolicyCase{"ExactFitStretches", 750, 1334, ResolutionPolicy::EXACT_FIT, 1.171875f, 1.3895833f, 640,
                   960, engine::Rect(0, 0, 750, 1334), engine::Size(640, 960), engine::Vec2(0, 0)}),
    [](const ::testing::TestParamInfo<PolicyCase>& info) { return std::string(info.param.name); });

class GLViewTest : public qxtest::HeadlessAppTest
{
protected:
    // With the FIXED_WIDTH 640 x 960 design many tests set, this frame gives scale 1.171875,
    // design height 1139 and viewport origin y of -0.3828125. The pixel numbers expected below
    // rest on these values.
    GLViewTest() : HeadlessAppTest(750, 1334) {}
};

TEST_F(GLViewTest, ZeroDesignDimensionIsRefused)
{
    // A valid resolution goes in first, so the refused call has something to leave untouched. The
    // height to find afterwards is the grown 1139, not the requested 960.
    app->setDesignResolution(640, 960, ResolutionPolicy::FIXED_WIDTH);
    app->setDesignResolution(0, 480, ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(app->glView().getResolutionPolicy(), ResolutionPolicy::FIXED_WIDTH);
    EXPECT_FLOAT_EQ(app->glView().getDesignResolutionSize().height, 1139);
}

TEST_F(GLViewTest, ViewportAndScissorInPointsTruncateTowardsZero)
{
    app->setDesignResolution(640, 960, ResolutionPolicy::FIXED_WIDTH);
    // 640 and 960 points scale to exactly 750 and 1125 pixels, so only the origin shows the
    // rounding: truncation gives 0 where rounding down would give -1.
    app->glView().setViewPortInPoints(0, 0, 640, 960);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0); // -0.38 truncated
    EXPECT_EQ(viewport[2], 750);
    EXPECT_EQ(viewport[3], 1125);

    engine::GL::setScissorTest(true);
    // Each value is truncated by itself. The y value is 234.375 - 0.3828 = 233.99, which gives 233
    // and not the nearer 234; the sizes 351.5625 and 468.75 lose their fractions without regard to
    // the far edge.
    app->glView().setScissorInPoints(100, 200, 300, 400);
    EXPECT_TRUE(app->glView().isScissorEnabled());
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 117); // 117.1875
    EXPECT_EQ(box[1], 233); // 234.375 - 0.38
    EXPECT_EQ(box[2], 351);
    EXPECT_EQ(box[3], 468);
    // The rectangle is computed back from whole pixels, so it is not the one passed in: x returns
    // as 117 / 1.171875 = 99.84 instead of 100.
    const engine::Rect back = app->glView().getScissorRect();
    EXPECT_NEAR(back.origin.x, 117 / 1.171875, 1e-3);
    EXPECT_NEAR(back.origin.y, (233 + 0.3828125) / 1.171875, 1e-3);
    EXPECT_NEAR(back.size.width, 351 / 1.171875, 1e-3);
    engine::GL::setScissorTest(false);
    EXPECT_FALSE(app->glView().isScissorEnabled());
}

// The scissor test and box as GL holds them, also where code set them with GL's own calls; while a frame
// drawn in part draws in one of its boxes (GL's test then on, its box the frame box's cut), the ones the
// engine's callers set.
TEST_F(GLViewTest, ScissorStateIsWhatGLHolds)
{
    app->setDesignResolution(640, 960, ResolutionPolicy::FIXED_WIDTH);
    engine::GLView& view = app->glView();
    // The expected points come from the view's own conversion, so these checks show which box is
    // reported; the arithmetic is covered by the test before.
    const auto expectRect = [&view](GLint x, GLint y, GLint w, GLint h)
    {
        const engine::Rect r = view.getScissorRect();
        const engine::Rect expected = view.pointsOfScissorBox({x, y, w, h});
        EXPECT_TRUE(r.equals(expected))
            << r.origin.x << " " << r.origin.y << " " << r.size.width << " " << r.size.height;
    };
    ASSERT_FALSE(view.isScissorEnabled());
    // Plain GL calls go round the engine's wrappers, so the view can only give the right answer
    // here by asking GL.
    glEnable(GL_SCISSOR_TEST);
    glScissor(117, 233, 351, 468);
    EXPECT_TRUE(view.isScissorEnabled()) << "enabled by glEnable";
    expectRect(117, 233, 351, 468);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_FALSE(view.isScissorEnabled()) << "disabled by glDisable";

    engine::GL::setScissorTest(true);
    engine::GL::scissor(10, 20, 30, 40);
    EXPECT_TRUE(view.isScissorEnabled());
    expectRect(10, 20, 30, 40);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_FALSE(view.isScissorEnabled()) << "set through the engine, then disabled by glDisable";
    engine::GL::setScissorTest(false);

    engine::GL::setFrameBox({0, 0, 64, 64});
    EXPECT_FALSE(view.isScissorEnabled()) << "only a frame box";
    engine::GL::setScissorTest(true);
    // This box reaches past the 64 x 64 frame box, which would cut it to 32 x 48. The view must
    // still report the full 100 x 100 the caller set.
    engine::GL::scissor(32, 16, 100, 100);
    EXPECT_TRUE(view.isScissorEnabled()) << "in a frame box";
    expectRect(32, 16, 100, 100);
    // The caller's test goes off before the frame box is cleared, so neither has a reason to keep
    // GL's scissor test on, as the last check confirms.
    engine::GL::setScissorTest(false);
    engine::GL::clearFrameBox();
    EXPECT_FALSE(view.isScissorEnabled());
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

// A scissor box from points anywhere (a clipping node placed far out by a layout): each value stays within
// 2^30 pixels of the origin, NaN gives 0, instead of passing GLint's range on the way to pixels.
TEST_F(GLViewTest, ScissorOfPointsFarOutStaysWithinGLint)
{
    app->setDesignResolution(640, 960, ResolutionPolicy::FIXED_WIDTH);
    constexpr GLint far = 1 << 30;
    const float nan = std::nanf("");
    struct ScissorCase
    {
        float x, y, w, h;
        GLint box[4];
    };
    // The second row mixes infinities with a plain 100, which still becomes 117 (117.1875
    // truncated): each value is limited on its own, and one extreme value does not spoil the
    // others.
    const ScissorCase cases[] = {
        {1e10f, -1e10f, 1e10f, 3e9f, {far, -far, far, far}},
        {INFINITY, -INFINITY, INFINITY, 100, {far, -far, far, 117}},
        {nan, nan, nan, nan, {0, 0, 0, 0}},
    };
    glEnable(GL_SCISSOR_TEST);
    for (const ScissorCase& c : cases)
    {
        SCOPED_TRACE(c.x);
        app->glView().setScissorInPoints(c.x, c.y, c.w, c.h);
        GLint box[4] = {};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(box[i], c.box[i]) << i;
    }
    glDisable(GL_SCISSOR_TEST);
}

TEST_F(GLViewTest, TouchAtViewportOriginReachesListenerAtTopLeftOfDesignArea)
{
    app->setDesignResolution(640, 960, ResolutionPolicy::FIXED_WIDTH);
    engine::Director::getInstance()->setProjection(engine::Director::Projection::_2D);
    TouchRecorder recorder;
    const engine::Rect& viewport = app->glView().getViewPortRect();
    // The viewport starts at y = -0.38, so this pixel is point (0, 0) in the view. In GL
    // coordinates y counts from the bottom, hence the location y of 1139 expected below.
    app->touchesBegan({EAGLTouch{7, viewport.origin.x, viewport.origin.y}});

    ASSERT_EQ(recorder.entries.size(), 1u);
    const auto& began = recorder.entries[0];
    EXPECT_EQ(began.code, engine::EventTouch::EventCode::BEGAN);
    ASSERT_EQ(began.slots.size(), 1u);
    EXPECT_NEAR(began.viewPoints[0].x, 0, 1e-4);
    EXPECT_NEAR(began.viewPoints[0].y, 0, 1e-4);
    EXPECT_NEAR(began.locations[0].x, 0, 1e-3);
    EXPECT_NEAR(began.locations[0].y, 1139, 1e-3);
    app->touchesEnded({EAGLTouch{7, viewport.origin.x, viewport.origin.y}});
}

TEST_F(GLViewTest, TouchKeepsStartPreviousAndCurrentPoints)
{
    // The design size equals the frame, so scale is 1 and the origin 0. Pixels and points are then
    // the same numbers, and the points in the view can be compared exactly.
    app->setDesignResolution(750, 1334, ResolutionPolicy::EXACT_FIT);
    engine::Director::getInstance()->setProjection(engine::Director::Projection::_2D);
    TouchRecorder recorder;
    app->touchesBegan({EAGLTouch{1, 100, 200}});
    ASSERT_EQ(recorder.entries.size(), 1u);
    engine::Touch* touch = recorder.entries[0].touches[0];
    EXPECT_EQ(touch->getDelta(), engine::Vec2(0, 0));

    // Two moves are needed to tell the previous point from the start: after only one, both would
    // be (100, 200).
    app->touchesMoved({EAGLTouch{1, 110, 190}});
    app->touchesMoved({EAGLTouch{1, 130, 180}});
    ASSERT_EQ(recorder.entries.size(), 3u);
    EXPECT_EQ(recorder.entries[2].touches[0], touch) << "one Touch object for the finger's life";
    EXPECT_EQ(touch->getStartLocationInView(), engine::Vec2(100, 200));
    EXPECT_EQ(touch->getPreviousLocationInView(), engine::Vec2(110, 190));
    EXPECT_EQ(touch->getLocationInView(), engine::Vec2(130, 180));
    // GL coordinates grow upwards.
    EXPECT_NEAR(touch->getDelta().x, 20, 1e-3);
    // The view's y went from 190 to 180, up the screen, so the delta is +10 and not -10.
    EXPECT_NEAR(touch->getDelta().y, 10, 1e-3);

    // Must come before the end, which drops the table's reference; otherwise reading the count
    // afterwards could touch a destroyed object.
    touch->retain();
    app->touchesEnded({EAGLTouch{1, 130, 180}});
    ASSERT_EQ(recorder.entries.size(), 4u);
    EXPECT_EQ(recorder.entries[3].code, engine::EventTouch::EventCode::ENDED);
    // Only the retain above keeps it: the table let go of its reference.
    EXPECT_EQ(touch->getReferenceCount(), 1u);
    touch->release();
}

TEST_F(GLViewTest, SixteenthFingerIsIgnoredForItsWholeLife)
{
    TouchRecorder recorder;
    app->touchesBegan(fingers(0, 16));
    ASSERT_EQ(recorder.entries.size(), 1u);
    const auto& began = recorder.entries[0];
    ASSERT_EQ(began.slots.size(), 15u);
    for (int slot = 0; slot < 15; ++slot)
    {
        EXPECT_EQ(began.slots[slot], slot);
    }
    // Fifteen low bits set, one for each slot from 0 to 14.
    EXPECT_EQ(engine::GLView::getUsedTouchSlots(), 0x7fffu);

    // The sixteenth alone: its moves and ends are skipped and nothing is dispatched.
    app->touchesMoved(fingers(15, 1));
    app->touchesEnded(fingers(15, 1));
    EXPECT_EQ(recorder.entries.size(), 1u);

    // Finger 3 lifts; a new finger takes its slot.
    app->touchesEnded(fingers(3, 1));
    // Id 1020 is new to the table. The recorder now holds the first batch, the end of finger 3 and
    // this start.
    app->touchesBegan(fingers(20, 1));
    ASSERT_EQ(recorder.entries.size(), 3u);
    EXPECT_EQ(recorder.entries[2].slots, std::vector<int>{3});

    // Two calls are needed to empty the table: the first covers ids 1000 to 1014, of which 1003
    // has already lifted, and the second covers 1015 to 1029, which includes id 1020 now in slot
    // 3.
    app->touchesCancelled(fingers(0, 15));
    app->touchesCancelled(fingers(15, 15));
    EXPECT_EQ(engine::GLView::getUsedTouchSlots(), 0u);
    EXPECT_EQ(engine::GLView::getTrackedTouchCount(), 0u);
}

TEST_F(GLViewTest, FreedSlotIsReusedLowestFirstWithANewTouch)
{
    TouchRecorder recorder;
    app->touchesBegan(fingers(0, 3));
    engine::Touch* first = recorder.entries[0].touches[0];
    // Keeps the first Touch alive so that its address cannot be used again. Without this, a new
    // Touch could get the same address and the pointer comparison below would fail by chance.
    first->retain();
    app->touchesEnded(fingers(0, 1));
    app->touchesBegan({EAGLTouch{5000, 300, 400}});
    ASSERT_EQ(recorder.entries.size(), 3u);
    const auto& again = recorder.entries[2];
    // Slots 1 and 2 are still held, so 0 and 3 upwards are free, and the lowest must be chosen.
    EXPECT_EQ(again.slots, std::vector<int>{0});
    EXPECT_NE(again.touches[0], first);
    EXPECT_EQ(again.touches[0]->getStartLocationInView(), engine::Vec2(300, 400));
    first->release();
}

TEST_F(GLViewTest, RepeatedBeganForAMappedIdMakesNoSecondTouch)
{
    TouchRecorder recorder;
    app->touchesBegan(fingers(0, 1));
    // The same id again while its finger is still down: the listener hears nothing and the count
    // stays at 1.
    app->touchesBegan(fingers(0, 1));
    EXPECT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(engine::GLView::getTrackedTouchCount(), 1u);
}

TEST_F(GLViewTest, MovesAndEndsOfUnknownIdsDispatchNothing)
{
    TouchRecorder recorder;
    // Ids 1040 and 1041 never began, so there is no slot to find for them in any of the three
    // calls.
    app->touchesMoved(fingers(40, 2));
    app->touchesEnded(fingers(40, 2));
    app->touchesCancelled(fingers(40, 2));
    EXPECT_TRUE(recorder.entries.empty());
}

TEST_F(GLViewTest, ABatchLargerThanTheSlotCountIsCappedAtTheView)
{
    TouchRecorder recorder;
    // 40 fingers in one platform batch: the view passes the first 15 on.
    app->touchesBegan(fingers(0, 40));
    ASSERT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(recorder.entries[0].slots.size(), 15u);
    EXPECT_EQ(engine::GLView::getTrackedTouchCount(), 15u);
    // The end batch also names the 25 fingers that got no slot; they are skipped, and the 15
    // tracked ones arrive together in one event.
    app->touchesEnded(fingers(0, 40));
    ASSERT_EQ(recorder.entries.size(), 2u);
    EXPECT_EQ(recorder.entries[1].slots.size(), 15u);
    EXPECT_EQ(engine::GLView::getTrackedTouchCount(), 0u);
}

} // namespace
