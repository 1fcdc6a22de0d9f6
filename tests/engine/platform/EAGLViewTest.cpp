/*
 * Exercises the view between the host's input and the engine's GL view: its size in whole points,
 * touches, keyboard notices, text input, and the choice of pixel, depth and multisample formats.
 * Tests act on a headless app or its view and look at what comes out on the engine side. Text and
 * keyboard events leave through handlers set statically on EAGLView, so they serve whichever view
 * is active and must be cleared after use. Most expected numbers follow from a screen scale of 2.
 */
#include "support/HeadlessApp.h"

#include "engine/core/EventListenerTouch.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/EAGLView.h"
#include "engine/platform/ES2Renderer.h"
#include "engine/platform/Touch.h"
#include "engine/platform/linux/HeadlessGLSurface.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <string>
#include <vector>

namespace
{

// Pairs a surface size in pixels with the size the view should report for it.
struct SizeCase
{
    int surfaceWidth;
    int surfaceHeight;
    int width;
    int height;
};

class EAGLViewSizeTest : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(EAGLViewSizeTest, ReportsWholePointsTimesScale)
{
    const SizeCase& c = GetParam();
    // The app is built here and not in a fixture because its size changes with each parameter. At
    // 2x, a surface of 641 x 1137 is 320.5 x 568.5 points, cut to 320 x 568 and reported as 640 x
    // 1136.
    qxtest::HeadlessApp app(c.surfaceWidth, c.surfaceHeight);
    ASSERT_TRUE(app.ok());
    EXPECT_EQ(app.view().getWidth(), c.width);
    EXPECT_EQ(app.view().getHeight(), c.height);
    // The GL view's frame comes from the same numbers.
    EXPECT_FLOAT_EQ(app.glView().getFrameSize().width, static_cast<float>(c.width));
    EXPECT_FLOAT_EQ(app.glView().getFrameSize().height, static_cast<float>(c.height));
}

INSTANTIATE_TEST_SUITE_P(Surfaces, EAGLViewSizeTest,
                         ::testing::Values(SizeCase{640, 1136, 640, 1136},
                                           // 320.5 points wide: the half point is dropped.
                                           SizeCase{641, 1137, 640, 1136}, SizeCase{750, 1334, 750, 1334}));

class EAGLViewTest : public qxtest::HeadlessAppTest
{
protected:
    // At 2x this is 320 x 568 points, and the design size equals the frame, so one design point is
    // one pixel in tests that set no other resolution.
    EAGLViewTest() : HeadlessAppTest(640, 1136) {}

    void TearDown() override
    {
        // The handlers capture the fixture and would outlive it. They are cleared before the
        // responder resigns, so notices sent while the keyboard closes no longer reach the
        // recorder.
        EAGLView::setTextInputHandlers({});
        app->view().resignFirstResponder();
        HeadlessAppTest::TearDown();
    }

    struct Notice
    {
        EAGLKeyboardNotice kind;
        engine::Rect begin;
        engine::Rect end;
        float duration;
    };

    // Has to run before the action under test, since only events sent after the handlers are set
    // get recorded.
    void recordTextInput()
    {
        EAGLView::TextInputHandlers handlers;
        // The string is built from pointer and length, so the recorder does not depend on a
        // terminator.
        handlers.insertText = [this](const char* text, size_t length) { inserted.emplace_back(text, length); };
        handlers.deleteBackward = [this] { ++deletes; };
        handlers.keyboardNotice = [this](EAGLKeyboardNotice kind, const engine::Rect& begin,
                                         const engine::Rect& end,
                                         float duration) { notices.push_back(Notice{kind, begin, end, duration}); };
        EAGLView::setTextInputHandlers(handlers);
    }

    std::vector<std::string> inserted;
    int deletes = 0;
    std::vector<Notice> notices;
};

// Compares with a tolerance because the rectangles have been through float scaling, such as the
// division by 1.171875 below.
void expectRectNear(const engine::Rect& actual, const engine::Rect& expected)
{
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-3);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-3);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-3);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-3);
}

TEST_F(EAGLViewTest, TouchPositionsInPointsReachTheGLViewInPixels)
{
    // Starts at a position the touch cannot produce, so a touch that never arrives fails the
    // comparison.
    engine::Vec2 received(-1, -1);
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](engine::Touch* touch, engine::Event*) {
        received = touch->getLocationInView();
        // Returning true claims the touch for this listener.
        return true;
    };
    auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    const EAGLTouch touch{42, 10.5f, 20.25f};
    app->host().touchesBegan({touch});
    // Ending the touch keeps id 42 from staying active in the GL view after the test.
    app->host().touchesEnded({touch});
    // The callback writes to a local variable, so the listener must go before the test returns.
    dispatcher->removeEventListener(listener);
    // Design = frame here, so view points in the engine are the surface pixels.
    EXPECT_EQ(received, engine::Vec2(21.0f, 40.5f));
}

TEST_F(EAGLViewTest, PixelFormatNames)
{
    EXPECT_EQ(EAGLView::convertPixelFormat(EAGLView::kEAGLColorFormatRGBA8), static_cast<uint32_t>(GL_RGBA8_OES));
    EXPECT_EQ(EAGLView::convertPixelFormat("EAGLColorFormat565"), static_cast<uint32_t>(GL_RGB565));
    // An unknown name is no error; it falls back to RGBA8.
    EXPECT_EQ(EAGLView::convertPixelFormat("anything else"), static_cast<uint32_t>(GL_RGBA8_OES));
}

TEST_F(EAGLViewTest, ContextAttributesChooseColourAndDepthFormats)
{
    // The attributes are shared by the whole process, so they are saved here and restored at the
    // end for later tests.
    const engine::GLContextAttrs saved = engine::GLViewImpl::getGLContextAttrs();
    // The program's own attributes leave the formats alone.
    engine::GLViewImpl::convertAttrs();
    // Wrapping the expected name in std::string makes this compare characters, not pointers.
    EXPECT_EQ(engine::GLViewImpl::getPixelFormat(), std::string(EAGLView::kEAGLColorFormatRGB565));
    EXPECT_EQ(engine::GLViewImpl::getDepthFormat(), static_cast<uint32_t>(GL_DEPTH_COMPONENT16));

    engine::GLViewImpl::setGLContextAttrs({8, 8, 8, 8, 24, 8});
    // Setting attributes changes nothing by itself; the formats are read after convertAttrs() has
    // derived them. Here 8 bits per colour channel select RGBA8, and 24 and 8 replace the 16-bit
    // depth format.
    engine::GLViewImpl::convertAttrs();
    EXPECT_EQ(engine::GLViewImpl::getPixelFormat(), std::string(EAGLView::kEAGLColorFormatRGBA8));
    EXPECT_EQ(engine::GLViewImpl::getDepthFormat(), 0x88F0u);
    engine::GLViewImpl::setGLContextAttrs(saved);
}

TEST_F(EAGLViewTest, KeyboardStateOpensAndClosesWithNotices)
{
    recordTextInput();
    EXPECT_FALSE(app->view().canBecomeFirstResponder()) << "a native text field owns the keyboard at first";

    app->glView().setIMEKeyboardState(true);
    // Asserted, not just expected, because the lines below index into notices.
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].kind, EAGLKeyboardNotice::WillShow);
    EXPECT_EQ(notices[1].kind, EAGLKeyboardNotice::DidShow);
    EXPECT_FLOAT_EQ(notices[1].duration, 0.25f);
    // A 216-point keyboard at 2x rising from below the bottom edge, in design points (design = frame).
    expectRectNear(notices[1].begin, engine::Rect(0, -432, 640, 432));
    // With y growing upwards from the bottom edge, the open keyboard covers 0 to 432 and the
    // closed one -432 to 0. Hiding must end on the rectangle where showing began.
    expectRectNear(notices[1].end, engine::Rect(0, 0, 640, 432));
    EXPECT_TRUE(app->view().isKeyboardShown());
    EXPECT_TRUE(app->view().isFirstResponder());

    // Opening again sends nothing more.
    app->glView().setIMEKeyboardState(true);
    EXPECT_EQ(notices.size(), 2u);

    app->glView().setIMEKeyboardState(false);
    ASSERT_EQ(notices.size(), 4u);
    EXPECT_EQ(notices[2].kind, EAGLKeyboardNotice::WillHide);
    EXPECT_EQ(notices[3].kind, EAGLKeyboardNotice::DidHide);
    expectRectNear(notices[3].end, engine::Rect(0, -432, 640, 432));
    EXPECT_FALSE(app->view().isKeyboardShown());
    expectRectNear(app->view().caretRectForPosition(), engine::Rect());
}

TEST_F(EAGLViewTest, KeyboardRectanglesAbsorbANegativeViewportOrigin)
{
    qxtest::HeadlessApp tall(750, 1334);
    ASSERT_TRUE(tall.ok());
    tall.setDesignResolution(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
    // The recorder also hears the second app, because the handlers belong to the class and not to
    // one view.
    recordTextInput();
    // The scale is 750 / 640 = 1.171875. The design height 1334 / 1.171875 = 1138.35 is rounded up
    // to 1139, which takes 1334.765625 pixels; half of the 0.765625 excess lies below the surface,
    // giving -0.3828125.
    const float oy = tall.glView().getViewPortRect().origin.y;
    ASSERT_NEAR(oy, -0.3828125f, 1e-6);

    // 375 x 667 points; the keyboard rests on the bottom edge.
    tall.view().onUIKeyboardNotification(EAGLKeyboardNotice::DidShow, engine::Rect(0, 667, 375, 216),
                                         engine::Rect(0, 451, 375, 216), 0.25f);
    ASSERT_EQ(notices.size(), 1u);
    const float scale = 1.171875f;
    // Begin: flipped to y = -216 points = -432 px, lowered by 0.38 px and 0.38 px taller.
    expectRectNear(notices[0].begin, engine::Rect(0, (-432 + oy) / scale, 640, (432 - oy) / scale));
    // End: y unchanged at 0, 0.38 px taller.
    expectRectNear(notices[0].end, engine::Rect(0, 0, 640, (432 - oy) / scale));
    EXPECT_TRUE(tall.view().isKeyboardShown());
    tall.view().onUIKeyboardNotification(EAGLKeyboardNotice::DidHide, engine::Rect(0, 451, 375, 216),
                                         engine::Rect(0, 667, 375, 216), 0.25f);
    EXPECT_FALSE(tall.view().isKeyboardShown());
}

TEST_F(EAGLViewTest, TextGoesToTheInputHandlersAndMarkedTextOnlyOnUnmark)
{
    recordTextInput();
    app->view().insertText("草");
    app->view().deleteBackward();
    app->view().unmarkText(); // nothing marked: nothing sent
    // Marked text is a provisional composition: it stays in the view until unmarkText() sends it
    // once, so the second unmark has nothing left to send.
    app->view().setMarkedText("ni");
    app->view().unmarkText();
    app->view().unmarkText();
    app->view().setMarkedText("hao");
    app->view().insertText("好"); // committing drops the marked text
    app->view().unmarkText();
    EXPECT_EQ(inserted, (std::vector<std::string>{"草", "ni", "好"}));
    EXPECT_EQ(deletes, 1);
    // Inserted text is passed on to the handlers and does not count as text held by the view.
    EXPECT_FALSE(app->view().hasText());
}

TEST_F(EAGLViewTest, KeyboardMoveShiftsTheViewUpAndANegativeDistanceBringsItHome)
{
    const engine::Rect home = app->view().frame();
    app->view().doAnimationWhenKeyboardMoveWithDuration(0.25f, 100.0f);
    // 100 design points at scale 1 are 50 view points at 2x.
    EXPECT_FLOAT_EQ(app->view().frame().origin.y, home.origin.y - 50.0f);
    // The size of a negative distance is ignored. Taken as a relative move, -30 would leave the
    // view 35 points above home instead of exactly there.
    app->view().doAnimationWhenKeyboardMoveWithDuration(0.25f, -30.0f);
    EXPECT_EQ(app->view().frame(), home);
}

TEST_F(EAGLViewTest, MultisampleQueryLeavesNoGLErrorBehind)
{
    // Errors recorded earlier would otherwise be blamed on the query; glGetError() hands them out
    // one at a time, hence the loop.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    // Mesa has no APPLE multisample extension: the count is 0 and its enum is never sent.
    EXPECT_EQ(ES2Renderer::queryMaxSamples(), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    {
        // Asking for 4 samples where none are supported must still give a working view, only
        // without multisampling. The inner scope destroys this view before the fixture's app takes
        // over again.
        auto view = EAGLView::viewWithSurface(engine::HeadlessGLSurface::create(64, 64),
                                              EAGLView::kEAGLColorFormatRGBA8, 0x88F0, false, true, 4);
        ASSERT_NE(view, nullptr);
        EXPECT_FALSE(view->renderer()->isMultiSampling());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // Attaches the fixture's own host to the director again, so that tear-down does not run
    // against the view destroyed above.
    app->host().attachToDirector();
}

TEST_F(EAGLViewTest, ViewWithoutSurfaceIsRefused)
{
    EXPECT_EQ(EAGLView::viewWithSurface(nullptr), nullptr);
}

} // namespace
