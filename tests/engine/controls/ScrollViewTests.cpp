/*
 * Drives ScrollView in a headless app: offsets and bounds, dragging, flinging, springing back,
 * animated scrolling, finger bookkeeping and clipping. Most tests build a view with addView, send
 * touches through down, move and up, step frames, and then read the content offset. A drag has to
 * pass the threshold worked out in SetUp before the content moves, so the drag tests spend one
 * long move on arming it. Flings, spring-backs and animated offsets advance with the stepped
 * frames, so their results are read after enough of those. The clipping tests read rendered pixels
 * instead.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/controls/ScrollView.h"
#include "engine/director/Director.h"
#include "engine/platform/Device.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "support/HeadlessApp.h"

namespace
{

using namespace engine;
using engine::extension::ScrollView;
using engine::extension::ScrollViewDelegate;

// Counts the reports so that tests can check how often the view calls back, not just where it ends
// up.
struct CountingDelegate : ScrollViewDelegate
{
    void scrollViewDidScroll(ScrollView*) override { ++scrolls; }
    void scrollViewDidZoom(ScrollView*) override { ++zooms; }
    int scrolls = 0;
    int zooms = 0;
};

class ScrollViewTest : public qxtest::HeadlessAppTest
{
protected:
    static constexpr float kHeight = 960.0f;

    void SetUp() override
    {
        // The base set-up prepares the app, which the director calls and stepped frames below
        // depend on.
        qxtest::HeadlessAppTest::SetUp();
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        app->stepFrames(2);
        // The drag threshold in points: the view's scale is 1 here.
        threshold = ScrollView::MOVE_INCH * static_cast<float>(Device::getDPI());
    }

    // A view with its lower-left corner at `position` onto a container of `content`, in the scene.
    ScrollView* addView(const Size& view, const Size& content, const Vec2& position = Vec2(0, 0),
                        Node* parent = nullptr)
    {
        // The pool owns the new view until the scene or the given parent takes it, which happens
        // before the frame is stepped. Setting the content size also sizes the view's container.
        ScrollView* scroll = ScrollView::create(view);
        scroll->setPosition(position);
        scroll->setContentSize(content);
        (parent != nullptr ? parent : scene)->addChild(scroll);
        app->stepFrames(1); // the dispatcher orders scene-graph listeners by the last visit
        return scroll;
    }

    // Points in GL coordinates (origin bottom left).
    static EAGLTouch at(float x, float y, intptr_t id = 1) { return EAGLTouch{id, x, kHeight - y}; }
    // The id ties a finger's press, moves and lift together, so a test has to pass the same one
    // throughout. The default suits tests with one finger.
    void down(float x, float y, intptr_t id = 1) { app->touchesBegan({at(x, y, id)}); }
    void move(float x, float y, intptr_t id = 1) { app->touchesMoved({at(x, y, id)}); }
    void up(float x, float y, intptr_t id = 1) { app->touchesEnded({at(x, y, id)}); }

    Scene* scene = nullptr;
    float threshold = 0.0f;
};

TEST_F(ScrollViewTest, NewViewBothDirectionsBouncesClipsAndHoldsItsOwnContainer)
{
    ScrollView* view = ScrollView::create();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getDirection(), ScrollView::Direction::BOTH);
    EXPECT_TRUE(view->isBounceable());
    EXPECT_TRUE(view->isClippingToBounds());
    EXPECT_EQ(view->getViewSize(), Size(200, 200));
    ASSERT_NE(view->getContainer(), nullptr);
    EXPECT_EQ(view->getContainer()->getParent(), view);
    EXPECT_EQ(view->getContainer()->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(view->getZoomScale(), 1.0f);
    EXPECT_NE(view->getTouchListener(), nullptr);

    view->setContentSize(Size(300, 900));
    EXPECT_EQ(view->getContentSize(), Size(300, 900));
    EXPECT_EQ(view->getContainer()->getContentSize(), Size(300, 900));
    // The bounding box keeps to the view size of 200 x 200 although the content is 300 x 900,
    // because setContentSize goes to the container.
    EXPECT_EQ(view->getBoundingBox().size, Size(200, 200));
}

TEST_F(ScrollViewTest, OffsetsAndInsetsFollowTheContainerSize)
{
    ScrollView* view = ScrollView::create(Size(640, 500));
    view->setContentSize(Size(640, 1000));
    // The lowest offset is view minus content: 640 - 640 = 0 across and 500 - 1000 = -500 up.
    // There the top of the content meets the top of the view.
    EXPECT_EQ(view->minContainerOffset(), Vec2(0, -500));
    EXPECT_EQ(view->maxContainerOffset(), Vec2(0, 0));
    // The insets lie a fifth of the view size beyond the offsets: 640 / 5 = 128 and 500 / 5 = 100,
    // so the lower one is (0 - 128, -500 - 100).
    EXPECT_EQ(view->getMaxInset(), Vec2(128, 100));
    EXPECT_EQ(view->getMinInset(), Vec2(-128, -600));
}

TEST_F(ScrollViewTest, OffsetIsClampedOnlyWhenTheViewDoesNotBounce)
{
    struct Case
    {
        bool bounce;
        Vec2 asked;
        Vec2 expected;
    };
    // Offsets here may run from (0, -500) to (0, 0). Without bounce both axes are clamped, so (10,
    // -700) becomes (0, -500), while a bouncing view takes (30, -900) as it is.
    for (const Case& c :
         {Case{false, Vec2(0, 50), Vec2(0, 0)}, Case{true, Vec2(0, 50), Vec2(0, 50)},
          Case{false, Vec2(10, -700), Vec2(0, -500)}, Case{false, Vec2(0, -250), Vec2(0, -250)},
          Case{true, Vec2(30, -900), Vec2(30, -900)}})
    {
        ScrollView* view = ScrollView::create(Size(640, 500));
        view->setContentSize(Size(640, 1000));
        view->setBounceable(c.bounce);
        CountingDelegate delegate;
        view->setDelegate(&delegate);
        view->setContentOffset(c.asked);
        EXPECT_EQ(view->getContentOffset(), c.expected) << c.asked.x << ", " << c.asked.y;
        // One call gives one report, also when clamping turns the request into another offset.
        EXPECT_EQ(delegate.scrolls, 1);
    }
}

TEST_F(ScrollViewTest, ChildrenLandInTheContainer)
{
    ScrollView* view = ScrollView::create(Size(100, 100));
    Node* plain = Node::create();
    Node* tagged = Node::create();
    Node* named = Node::create();
    // The three addChild overloads are tried in turn, since each has to pass its node on to the
    // container. The view itself keeps the container as its one direct child.
    view->addChild(plain);
    view->addChild(tagged, 3, 7);
    view->addChild(named, 2, "named");
    Node* container = view->getContainer();
    EXPECT_EQ(plain->getParent(), container);
    EXPECT_EQ(container->getChildByTag(7), tagged);
    EXPECT_EQ(container->getChildByName("named"), named);
    EXPECT_EQ(view->getChildrenCount(), 1u);

    // A new container replaces every child; the current one may be given again.
    Node* replacement = Node::create();
    view->setContainer(replacement);
    EXPECT_EQ(view->getContainer(), replacement);
    EXPECT_EQ(view->getChildrenCount(), 1u);
    // Setting the current container again must not throw it out as the old one: it still has the
    // view as parent afterwards.
    view->setContainer(replacement);
    EXPECT_EQ(replacement->getParent(), view);
    // Null is ignored, so the view is not left without a container.
    view->setContainer(nullptr);
    EXPECT_EQ(view->getContainer(), replacement);
}

TEST_F(ScrollViewTest, ViewRectFollowsAncestorScaleAndMirroring)
{
    Node* parent = Node::create();
    parent->setPosition(10, 20);
    parent->setScale(2.0f);
    scene->addChild(parent);
    ScrollView* view = ScrollView::create(Size(100, 50));
    view->setPosition(5, 5);
    parent->addChild(view);
    // The parent's position and scale both apply: 10 + 2 * 5 = 20 and 20 + 2 * 5 = 30 for the
    // origin, and twice 100 x 50 for the size.
    Rect rect = view->getViewRect();
    EXPECT_EQ(rect.origin, Vec2(20, 30));
    EXPECT_EQ(rect.size, Size(200, 100));

    // Mirroring puts the view's own origin at x = 10 - 5 = 5 and lets it extend to the left, down
    // to -95. The rectangle still starts at its left edge and has a positive width.
    parent->setScaleX(-1.0f);
    rect = view->getViewRect();
    EXPECT_FLOAT_EQ(rect.origin.x, 10 - 5 - 100);
    EXPECT_FLOAT_EQ(rect.size.width, 100);
}

TEST_F(ScrollViewTest, ShortMoveNeitherScrollsNorFlings)
{
    ScrollView* view = addView(Size(640, 500), Size(640, 2000));
    view->setDirection(ScrollView::Direction::VERTICAL);
    view->setContentOffset(Vec2(0, -1000));
    down(300, 200);
    // At nine tenths of the threshold the move is still short, so the drag is not armed.
    move(300, 200 + threshold * 0.9f);
    EXPECT_FALSE(view->isTouchMoved());
    up(300, 200 + threshold * 0.9f);
    // A fling would show up over these frames, so the unchanged offset rules out one started by
    // the lift.
    app->stepFrames(10);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -1000));
}

TEST_F(ScrollViewTest, FirstLongMoveArmsTheDragAndLaterMovesFollowTheFinger)
{
    ScrollView* view = addView(Size(640, 500), Size(640, 2000));
    view->setDirection(ScrollView::Direction::VERTICAL);
    view->setContentOffset(Vec2(0, -1000));
    down(300, 100);
    EXPECT_TRUE(view->isDragging());
    float y = 100 + threshold + 2;
    // The move that passes the threshold is used up by arming the drag. The offset stays at -1000,
    // so the content does not jump by the threshold distance.
    move(300, y);
    EXPECT_TRUE(view->isTouchMoved());
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -1000));
    move(340, y + 30); // the sideways part is dropped in a vertical view
    EXPECT_EQ(view->getContentOffset().x, 0.0f);
    EXPECT_NEAR(view->getContentOffset().y, -970, 0.5);
    // The finger goes from y + 30 to y - 10, a step of -40, which takes the offset from -970 to
    // -1010.
    move(340, y - 10);
    EXPECT_NEAR(view->getContentOffset().y, -1010, 0.5);
    up(340, y - 10);
    // No check follows: the frames let the motion started by the lift play out before the test
    // ends.
    app->stepFrames(120);
}

TEST_F(ScrollViewTest, ReleasedFlingDecaysByTheFrameAndStops)
{
    ScrollView* view = addView(Size(640, 500), Size(640, 4000));
    view->setDirection(ScrollView::Direction::VERTICAL);
    view->setContentOffset(Vec2(0, -3000));
    down(300, 100);
    float y = 100 + threshold + 2;
    move(300, y);
    // Two steps of 20 follow the arming move, from -3000 to -2980 and then -2960. The last one
    // sets the speed of the fling.
    move(300, y + 20);
    const float beforeLast = view->getContentOffset().y;
    move(300, y + 40);
    const float released = view->getContentOffset().y;
    float velocity = released - beforeLast;
    ASSERT_NEAR(velocity, 20, 0.5);
    up(300, y + 40);

    // What the fling should add: the last step, kept at 0.95 of itself each frame, until it is 1 or less.
    float expected = released;
    // The first step is added at full size before any decay, hence a do loop. From 20 the steps go
    // 20, 19, 18.05 and so on, about 59 of them adding roughly 381 points, which ends near -2579,
    // well inside the bounds.
    do
    {
        expected += velocity;
        velocity *= ScrollView::DECELERATION_PER_FRAME;
    } while (std::fabs(velocity) > 1.0f);

    app->stepFrames(2);
    const float early = view->getContentOffset().y;
    EXPECT_GT(early, released);
    EXPECT_LT(early, expected);
    // Together with the earlier frames this is about twice what the fling needs. The ten frames
    // after it show that the offset then stays put.
    app->stepFrames(120);
    EXPECT_NEAR(view->getContentOffset().y, expected, 0.01);
    app->stepFrames(10);
    EXPECT_NEAR(view->getContentOffset().y, expected, 0.01);
}

TEST_F(ScrollViewTest, FlingOfAViewThatDoesNotBounceEndsAfterOneStepAtTheCrossAxisEnd)
{
    // The vertical view's container sits at x = 0, the horizontal bound of a view that does not bounce.
    ScrollView* view = addView(Size(640, 500), Size(640, 4000));
    view->setDirection(ScrollView::Direction::VERTICAL);
    view->setBounceable(false);
    view->setContentOffset(Vec2(0, -3000));
    down(300, 100);
    float y = 100 + threshold + 2;
    move(300, y);
    move(300, y + 20);
    const float released = view->getContentOffset().y;
    up(300, y + 20);
    app->stepFrames(30);
    // The release adds one more step of 20 and the fling is over, although the vertical offset is
    // far from either end. In a bouncing view a speed of 20 would have carried it hundreds of
    // points.
    EXPECT_NEAR(view->getContentOffset().y, released + 20, 0.5);
}

TEST_F(ScrollViewTest, ContentPulledPastAnEndFollowsPartlyAndSpringsBack)
{
    ScrollView* view = addView(Size(640, 500), Size(640, 1000));
    view->setDirection(ScrollView::Direction::VERTICAL);
    view->setContentOffset(Vec2(0, 0)); // the bottom end: pulling up goes past it
    down(300, 100);
    float y = 100 + threshold + 2;
    move(300, y);
    // This step starts at the end itself, not past it, so the content follows by the full 40.
    move(300, y + 40);
    EXPECT_NEAR(view->getContentOffset().y, 40, 0.5);
    // Now the content is already past the end, so the next 40 points of finger travel count only
    // by the resistance factor.
    move(300, y + 80);
    EXPECT_NEAR(view->getContentOffset().y, 40 + 40 * ScrollView::BOUNCE_RESISTANCE, 0.5);
    up(300, y + 80);

    app->stepFrames(3);
    // The way back is animated: three frames after the lift the content is still well past the end
    // instead of having snapped to 0.
    EXPECT_GT(view->getContentOffset().y, 54.0f);
    app->stepFrames(90);
    EXPECT_NEAR(view->getContentOffset().y, 0, 0.01);
    // With the content settled, no action may be left running on the container.
    EXPECT_EQ(view->getContainer()->getNumberOfRunningActions(), 0u);
}

TEST_F(ScrollViewTest, AnimatedOffsetMovesOverAFewFramesReportingEachAndIsNotClamped)
{
    ScrollView* view = addView(Size(640, 500), Size(640, 1000));
    view->setBounceable(false);
    CountingDelegate delegate;
    view->setDelegate(&delegate);
    view->setContentOffset(Vec2(0, -200), true);
    // An animated call returns before anything has moved. The offset changes with the frames that
    // follow.
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));
    app->stepFrames(3);
    const float midway = view->getContentOffset().y;
    EXPECT_LT(midway, 0.0f);
    EXPECT_GT(midway, -200.0f);
    app->stepFrames(20);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -200));
    const int reports = delegate.scrolls;
    EXPECT_GE(reports, 5);
    // Once the target is reached the reports stop, so the count stays the same over further
    // frames.
    app->stepFrames(5);
    EXPECT_EQ(delegate.scrolls, reports);

    // The target of 300 lies past the upper end of 0 and the view does not bounce. The plain
    // setter would clamp it, the animated one goes all the way.
    view->setContentOffsetInDuration(Vec2(0, 300), 0.1f);
    app->stepFrames(20);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 300));
    // The scene still holds the view when the local delegate is destroyed, so the pointer is taken
    // back first.
    view->setDelegate(nullptr);
}

TEST_F(ScrollViewTest, DroppingTheViewDuringAnAnimatedScrollLeavesTheContainerSafe)
{
    Node* container = Layer::create();
    // The test's own reference keeps the container alive after the view that held it is gone.
    container->retain();
    {
        ScrollView* view = ScrollView::create(Size(100, 100), container);
        scene->addChild(view);
        view->setContentOffset(Vec2(0, -50), true);
        // Started while the first scroll is still under way, so the clean-up has to cope with two
        // requests and not just one.
        view->setContentOffset(Vec2(0, -80), true);
        app->stepFrames(2);
        // Passing false skips the clean-up that removal would do on running actions, so the view
        // has to take its own off the container. After the stepped frames the scene is its last
        // holder.
        view->removeFromParentAndCleanup(false);
    }
    app->stepFrames(2); // the view is gone; the container lives on
    EXPECT_EQ(container->getNumberOfRunningActions(), 0u);
    container->release();
}

TEST_F(ScrollViewTest, WhichFingersTheViewTakes)
{
    Node* parent = Node::create();
    scene->addChild(parent);
    ScrollView* view = addView(Size(200, 200), Size(400, 400), Vec2(100, 100), parent);

    // The view covers (100, 100) to (300, 300), so (50, 50) misses it.
    down(50, 50, 1); // outside the view
    EXPECT_TRUE(view->getTouches().empty());
    up(50, 50, 1);

    parent->setVisible(false);
    // The point is inside the view and the view itself is visible. The hidden parent alone makes
    // it refuse the touch.
    down(150, 150, 1);
    EXPECT_TRUE(view->getTouches().empty());
    up(150, 150, 1);
    parent->setVisible(true);

    // Three fingers are listed; a fourth is refused.
    for (intptr_t id = 1; id <= 4; ++id)
    {
        down(150 + id, 150, id);
    }
    EXPECT_EQ(view->getTouches().size(), 3u);
    // Dragging is for a single finger, so it is off while several are down.
    EXPECT_FALSE(view->isDragging());
    for (intptr_t id = 1; id <= 4; ++id)
    {
        up(150 + id, 150, id);
    }
    EXPECT_TRUE(view->getTouches().empty());

    // A second finger during a drag is refused.
    down(150, 150, 1);
    // Passing the threshold turns the touch into a real drag. From then on a second finger is
    // refused even though the limit of three is not reached.
    move(150, 150 + threshold + 2, 1);
    down(200, 200, 2);
    EXPECT_EQ(view->getTouches().size(), 1u);
    up(200, 200, 2);
    up(150, 150 + threshold + 2, 1);
}

TEST_F(ScrollViewTest, PinchReportsZoomButTheScaleStaysOne)
{
    ScrollView* view = addView(Size(400, 400), Size(800, 800), Vec2(100, 100));
    CountingDelegate delegate;
    view->setDelegate(&delegate);
    down(200, 200, 1);
    down(300, 300, 2);
    EXPECT_FALSE(view->isDragging());
    // The fingers move from about 141 to 212 points apart, a ratio of 1.5. The delegate hears of a
    // zoom, but the scale is held at 1.
    move(350, 350, 2);
    EXPECT_EQ(delegate.zooms, 1);
    EXPECT_EQ(view->getZoomScale(), 1.0f);
    up(350, 350, 2);
    up(200, 200, 1);

    // Two fingers that start on one point give no ratio to zoom by.
    down(250, 250, 1);
    // The starting distance is 0, and dividing by it would give an infinite or undefined ratio
    // that could spread into the offset. That is why the offset is checked for being finite.
    down(250, 250, 2);
    move(300, 300, 2);
    EXPECT_EQ(view->getZoomScale(), 1.0f);
    EXPECT_TRUE(std::isfinite(view->getContentOffset().x));
    up(300, 300, 2);
    up(250, 250, 1);
    view->setDelegate(nullptr);
}

TEST_F(ScrollViewTest, FingersLiftedWhileHiddenOrAwayAreForgotten)
{
    ScrollView* view = addView(Size(400, 400), Size(800, 800), Vec2(100, 100));
    down(200, 200, 1);
    view->setVisible(false);
    // The view is hidden between press and lift, yet the finger must not stay listed, or the next
    // touch would count as a second one.
    up(200, 200, 1);
    EXPECT_TRUE(view->getTouches().empty());
    EXPECT_FALSE(view->isDragging());
    view->setVisible(true);

    // Taken out of the scene mid-drag: the lift never arrives.
    view->retain();
    down(200, 200, 1);
    move(200, 200 + threshold + 2, 1);
    EXPECT_TRUE(view->isTouchMoved());
    view->removeFromParentAndCleanup(false);
    up(200, 200 + threshold + 2, 1);
    EXPECT_TRUE(view->getTouches().empty());
    EXPECT_FALSE(view->isTouchMoved());
    // Adding the view back gives the scene a reference again, so the test's own can be released.
    // The frame after that lets the dispatcher learn the view's place before the next touch.
    scene->addChild(view);
    view->release();
    app->stepFrames(1);
    down(200, 200, 2);
    // A count of 1 shows that the new finger is taken and that nothing is left over from the
    // interrupted drag.
    EXPECT_EQ(view->getTouches().size(), 1u);
    up(200, 200, 2);
}

TEST_F(ScrollViewTest, DisablingTouchForgetsFingers)
{
    ScrollView* view = addView(Size(400, 400), Size(800, 800), Vec2(100, 100));
    down(200, 200, 1);
    // Disabling drops the listener in the middle of a touch. The lift sent below can no longer
    // reach the view, so the finger has to be forgotten right here.
    view->setTouchEnabled(false);
    EXPECT_TRUE(view->getTouches().empty());
    EXPECT_FALSE(view->isDragging());
    EXPECT_EQ(view->getTouchListener(), nullptr);
    up(200, 200, 1);
    view->setTouchEnabled(true);
    // The same id is pressed again without a frame in between, so enabling has to put a working
    // listener back at once.
    down(200, 200, 1);
    EXPECT_EQ(view->getTouches().size(), 1u);
    up(200, 200, 1);
}

// ---- Clipping ----

bool isRed(const PlatformHost::Pixel& p)
{
    return p.r > 200 && p.g < 50 && p.b < 50;
}

bool isGreen(const PlatformHost::Pixel& p)
{
    return p.g > 200 && p.r < 50 && p.b < 50;
}

TEST_F(ScrollViewTest, ContentIsDrawnOnlyInsideTheView)
{
    ScrollView* view = addView(Size(200, 200), Size(640, 960), Vec2(100, 100));
    view->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 640, 960));
    app->stepFrames(1);
    EXPECT_TRUE(isRed(app->pixelAt(150, 150)));
    // The view ends at 300 on both axes, so 295 and 305 test its edges from just inside and just
    // outside.
    EXPECT_TRUE(isRed(app->pixelAt(295, 295)));
    EXPECT_FALSE(isRed(app->pixelAt(50, 50)));
    EXPECT_FALSE(isRed(app->pixelAt(305, 150)));
    EXPECT_FALSE(isRed(app->pixelAt(150, 305)));

    view->setClippingToBounds(false);
    app->stepFrames(1);
    // This point is outside the view but within the 640 x 960 content that starts at (100, 100),
    // so it turns red once clipping is off.
    EXPECT_TRUE(isRed(app->pixelAt(350, 350)));
}

TEST_F(ScrollViewTest, NestedViewsClipToBothAndRestoreTheOuterBox)
{
    ScrollView* outer = addView(Size(200, 200), Size(640, 960), Vec2(100, 100));
    ScrollView* inner = ScrollView::create(Size(200, 200));
    inner->setContentSize(Size(640, 960));
    inner->setPosition(100, 100); // world (200, 200) to (400, 400)
    inner->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 640, 960));
    outer->addChild(inner);
    // Drawn after the inner view: a band across the bottom of the outer one.
    outer->addChild(LayerColor::create(Color4B(0, 255, 0, 255), 640, 20), 1);
    app->stepFrames(1);

    // The outer view covers (100, 100) to (300, 300), so the two share (200, 200) to (300, 300).
    // The green band lies at y 100 to 120 and is wider than the outer view, which makes it show
    // whether the outer box still clips.
    EXPECT_TRUE(isRed(app->pixelAt(250, 250)));    // inside both
    EXPECT_FALSE(isRed(app->pixelAt(350, 250)));   // inside the inner view only
    EXPECT_FALSE(isRed(app->pixelAt(150, 150)));   // inside the outer view only
    EXPECT_TRUE(isGreen(app->pixelAt(150, 110)));  // the outer box is back after the inner view
    EXPECT_FALSE(isGreen(app->pixelAt(350, 110))); // and still clips
    EXPECT_TRUE(isGreen(app->pixelAt(295, 110)));

    // Moved entirely out of the outer view, the inner one shows nothing, though its content reaches in.
    inner->setPosition(300, 300);
    inner->setContentOffset(Vec2(-300, -300));
    app->stepFrames(1);
    std::vector<uint8_t> pixels;
    // Reads exactly the area of the outer view. A failed read has to stop the test, since an empty
    // buffer would count no red and pass.
    ASSERT_TRUE(app->readPixels(100, 100, 200, 200, pixels));
    int red = 0;
    // A pixel takes four bytes, with red first and green second. The bound i + 3 keeps the loop to
    // whole pixels.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
    {
        red += (pixels[i] > 200 && pixels[i + 1] < 50) ? 1 : 0;
    }
    EXPECT_EQ(red, 0);
}

} // namespace
