/*
 * Feeds hand-made SDL events to SdlInput over a headless app and checks what reaches the engine:
 * touches, text, lifecycle calls and redraws. The fixture registers a touch listener with the
 * director's dispatcher that appends each touch to one list, so a test sends events and then reads
 * phases, slots and points from it. Most events go straight to handleEvent along with a window
 * size chosen by the test; the last test queues them in SDL and lets pump take them out. The
 * modifier keys, the text handlers and the director's drawing settings are shared beyond one test,
 * so they are put back after use.
 */
#include "support/HeadlessApp.h"

#include "engine/core/EventListenerTouch.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/Application.h"
#include "engine/platform/NotificationCenter.h"
#include "engine/platform/Touch.h"
#include "engine/platform/linux/HeadlessGLSurface.h"
#include "engine/platform/linux/SdlInput.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

#include <GLES2/gl2.h>
#include <SDL.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Logs the lifecycle calls into a list that the test's notification observers also write to, so
// the order between the two kinds can be compared.
class LifecycleApplication : public engine::Application
{
public:
    std::vector<std::string> calls;
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { calls.push_back("background"); }
    void applicationWillEnterForeground() override { calls.push_back("foreground"); }
};

// Window positions go in and surface pixels come out. The surface is twice the window in both
// directions, so a press at (100, 200) is expected at (200, 400).
class SdlInputTest : public qxtest::HeadlessAppTest
{
protected:
    // A 320 x 480 window over the 640 x 960 surface (view bounds 320 x 480 points).
    static constexpr int kWindowWidth = 320;
    static constexpr int kWindowHeight = 480;

    void SetUp() override
    {
        HeadlessAppTest::SetUp();
        listener = engine::EventListenerTouchAllAtOnce::create();
        // Builds the handler for one phase. The phase is a string literal, so the copied pointer
        // stays valid as long as the listener does. An event that carries two touches adds two
        // entries, in the order the dispatcher lists them.
        auto record = [this](const char* phase) {
            return [this, phase](const std::vector<engine::Touch*>& touches, engine::Event*) {
                for (engine::Touch* touch : touches)
                {
                    seen.push_back({phase, touch->getID(), touch->getLocationInView()});
                }
            };
        };
        listener->onTouchesBegan = record("began");
        listener->onTouchesMoved = record("moved");
        listener->onTouchesEnded = record("ended");
        engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }
    void TearDown() override
    {
        // The listener's handlers capture the fixture, so it leaves the dispatcher before the
        // fixture goes.
        engine::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        // The modifier state belongs to SDL, not to the fixture: a test that stopped early with
        // Ctrl set would turn the next test's clicks into pinches.
        SDL_SetModState(KMOD_NONE);
        HeadlessAppTest::TearDown();
    }

    void send(engine::SdlInput& input, const SDL_Event& event)
    {
        // The window size comes with each event, so no real window is needed.
        input.handleEvent(event, kWindowWidth, kWindowHeight);
    }
    // A which of 0 stands for an ordinary mouse; SDL_TOUCH_MOUSEID marks the mouse events SDL
    // makes out of touches.
    static SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0)
    {
        SDL_Event event{};
        event.type = type;
        // SDL_Event is a union whose motion and button members are laid out differently, so the
        // type decides which one is filled.
        if (type == SDL_MOUSEMOTION)
        {
            event.motion.x = x;
            event.motion.y = y;
            event.motion.which = which;
        }
        else
        {
            event.button.x = x;
            event.button.y = y;
            event.button.which = which;
            event.button.button = SDL_BUTTON_LEFT;
        }
        return event;
    }
    static SDL_Event window(Uint8 kind)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = kind;
        return event;
    }

    // One touch of one event: the slot is the touch's ID, the point is in surface pixels.
    struct Seen
    {
        std::string phase;
        int slot;
        engine::Vec2 point;
    };
    std::vector<Seen> seen;
    engine::EventListenerTouchAllAtOnce* listener = nullptr;
};

TEST_F(SdlInputTest, MouseIsOneFingerWhileTheButtonIsDown)
{
    engine::SdlInput input(&app->view());
    send(input, mouse(SDL_MOUSEMOTION, 5, 5)); // hovering is no touch
    send(input, mouse(SDL_MOUSEBUTTONDOWN, 100, 200));
    send(input, mouse(SDL_MOUSEMOTION, 110, 210));
    send(input, mouse(SDL_MOUSEBUTTONUP, 120, 220));
    send(input, mouse(SDL_MOUSEMOTION, 130, 230));
    // Five events give three touches, as the motions before the press and after the release count
    // for nothing.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].phase, "began");
    // Window coordinates map onto the 640 x 960 pixel surface.
    EXPECT_EQ(seen[0].point, engine::Vec2(200, 400));
    EXPECT_EQ(seen[1].phase, "moved");
    EXPECT_EQ(seen[1].point, engine::Vec2(220, 420));
    EXPECT_EQ(seen[2].phase, "ended");
    EXPECT_EQ(seen[2].point, engine::Vec2(240, 440));
}

TEST_F(SdlInputTest, MouseEchoesOfTouchesAreDropped)
{
    engine::SdlInput input(&app->view());
    // SDL can report a tap both as a finger and as a mouse click. Taking both would make two
    // touches of one tap.
    send(input, mouse(SDL_MOUSEBUTTONDOWN, 100, 200, SDL_TOUCH_MOUSEID));
    send(input, mouse(SDL_MOUSEBUTTONUP, 100, 200, SDL_TOUCH_MOUSEID));
    EXPECT_TRUE(seen.empty());
}

TEST_F(SdlInputTest, CtrlDragAddsAMirroredSecondFingerForPinching)
{
    engine::SdlInput input(&app->view());
    // SDL's mouse button events carry no modifiers, so Ctrl has to be set in SDL's own keyboard
    // state.
    SDL_SetModState(KMOD_LCTRL);
    send(input, mouse(SDL_MOUSEBUTTONDOWN, 100, 200));
    SDL_SetModState(KMOD_NONE); // the pinch lasts until the button is released
    send(input, mouse(SDL_MOUSEBUTTONUP, 100, 200));
    // Each of the two events yields two touches, one per finger.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].point, engine::Vec2(200, 400));
    // 640 - 200 = 440 and 960 - 400 = 560.
    EXPECT_EQ(seen[1].point, engine::Vec2(440, 560)); // through the centre (320, 480)
    // Distinct slots let a listener follow the two fingers separately.
    EXPECT_NE(seen[0].slot, seen[1].slot);
    EXPECT_EQ(seen[3].phase, "ended");
}

// A square window over the 640 x 960 screen: the picture stands between bars (532 x 798 pixels from (134, 1)
// of the 800 x 800 surface, the window 400 x 400 points).
class SdlInputBarsTest : public SdlInputTest
{
protected:
    void SetUp() override
    {
        SdlInputTest::SetUp();
        // The surface changes first, and the screen size and design resolution are then fitted to
        // it.
        ASSERT_TRUE(app->host().reset(800, 800));
        app->glView().setScreenSize(640, 960);
        app->setDesignResolution(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
    }
    // The 400 x 400 window covers the 800 x 800 surface, so one point is two pixels here as well.
    void sendSquare(engine::SdlInput& input, const SDL_Event& event) { input.handleEvent(event, 400, 400); }
};

TEST_F(SdlInputBarsTest, TapsOnBarsDoNothingAndTapsOnThePictureLandWhereDrawn)
{
    engine::SdlInput input(&app->view());
    // In pixels the presses are at x = 40, 760 and 132, while the picture spans 134 to 666. The
    // last one misses the left edge by only two pixels.
    for (const auto& [x, y] : {std::pair{20, 200}, std::pair{380, 200}, std::pair{66, 10}})
    {
        sendSquare(input, mouse(SDL_MOUSEBUTTONDOWN, x, y));
        // The drag moves onto the picture and is released there, yet a press that began on a bar
        // must stay without touches to its end.
        sendSquare(input, mouse(SDL_MOUSEMOTION, 200, 200));
        sendSquare(input, mouse(SDL_MOUSEBUTTONUP, 200, 200));
    }
    EXPECT_TRUE(seen.empty()) << seen.size() << " touches from taps on the bars";
    // An ignored press must leave nothing behind that would swallow the next good one.
    sendSquare(input, mouse(SDL_MOUSEBUTTONDOWN, 200, 200));
    sendSquare(input, mouse(SDL_MOUSEBUTTONUP, 200, 200));
    ASSERT_EQ(seen.size(), 2u);
    // The window's middle is the design's.
    EXPECT_NEAR(seen[0].point.x, 320.0f, 0.5f);
    EXPECT_NEAR(seen[0].point.y, 480.0f, 0.5f);
}

TEST_F(SdlInputBarsTest, CtrlDragMirrorsThroughThePicturesCentre)
{
    engine::SdlInput input(&app->view());
    SDL_SetModState(KMOD_LCTRL);
    // Pixel (200, 200) lies inside the picture, so the press counts.
    sendSquare(input, mouse(SDL_MOUSEBUTTONDOWN, 100, 100));
    SDL_SetModState(KMOD_NONE);
    sendSquare(input, mouse(SDL_MOUSEBUTTONUP, 100, 100));
    ASSERT_EQ(seen.size(), 4u);
    // The midpoint of a point and its mirror image is the centre, so the check needs neither
    // finger's exact position.
    EXPECT_NEAR((seen[0].point.x + seen[1].point.x) / 2, 320.0f, 0.5f);
    EXPECT_NEAR((seen[0].point.y + seen[1].point.y) / 2, 480.0f, 0.5f);
}

TEST_F(SdlInputTest, WheelPinchesAroundThePointer)
{
    engine::SdlInput input(&app->view());
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 2;
    wheel.wheel.mouseX = 100;
    wheel.wheel.mouseY = 200;
    send(input, wheel);
    // began, moved, moved, ended: two fingers each; the pointer's finger stays put.
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen[0].phase, "began");
    EXPECT_EQ(seen[0].point, engine::Vec2(200, 400));
    EXPECT_EQ(seen[1].point, engine::Vec2(400, 400)); // 100 view points to the right, in pixels
    // The first move repeats the starting positions; only the second one spreads the fingers.
    EXPECT_EQ(seen[3].point, engine::Vec2(400, 400));
    EXPECT_EQ(seen[4].phase, "moved");
    EXPECT_EQ(seen[4].point, engine::Vec2(200, 400));
    // 2 x 20 points are 40 points or 80 pixels, so 400 becomes 480.
    EXPECT_EQ(seen[5].point, engine::Vec2(480, 400)); // spread by two notches of 20 points
    EXPECT_EQ(seen[7].phase, "ended");

    // Wheel down pinches in; while the button is down the wheel does nothing.
    seen.clear();
    wheel.wheel.y = -1;
    send(input, wheel);
    ASSERT_EQ(seen.size(), 8u);
    // One notch inwards is 20 points or 40 pixels: 400 - 40 = 360.
    EXPECT_EQ(seen[5].point, engine::Vec2(360, 400));
    seen.clear();
    send(input, mouse(SDL_MOUSEBUTTONDOWN, 10, 10));
    send(input, wheel);
    // The single entry is the press itself.
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(SdlInputTest, FingersUseNormalisedPositions)
{
    engine::SdlInput input(&app->view());
    SDL_Event event{};
    event.type = SDL_FINGERDOWN;
    event.tfinger.fingerId = 3;
    event.tfinger.x = 0.5f;
    event.tfinger.y = 0.25f;
    send(input, event);
    // The same event is sent again with its fingerId unchanged, so the release belongs to the
    // finger that went down.
    event.type = SDL_FINGERUP;
    send(input, event);
    ASSERT_EQ(seen.size(), 2u);
    // The fractions apply to the whole surface: 0.5 x 640 = 320 and 0.25 x 960 = 240.
    EXPECT_EQ(seen[0].point, engine::Vec2(320, 240));
    EXPECT_EQ(seen[1].phase, "ended");
}

TEST_F(SdlInputTest, TextReachesTheViewOnlyWhileItHoldsTheKeyboard)
{
    std::vector<std::string> inserted;
    int deletes = 0;
    EAGLView::TextInputHandlers handlers;
    handlers.insertText = [&](const char* text, size_t length) { inserted.emplace_back(text, length); };
    handlers.deleteBackward = [&] { ++deletes; };
    // The handlers are static and refer to this test's locals, so they must be cleared before it
    // returns.
    EAGLView::setTextInputHandlers(handlers);
    engine::SdlInput input(&app->view());

    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "a");
    SDL_Event backspace{};
    backspace.type = SDL_KEYDOWN;
    backspace.key.keysym.sym = SDLK_BACKSPACE;
    SDL_Event enter{};
    enter.type = SDL_KEYDOWN;
    enter.key.keysym.sym = SDLK_RETURN;

    // Nobody holds the keyboard yet, so both events must be dropped.
    send(input, text);
    send(input, backspace);
    EXPECT_TRUE(inserted.empty());
    EXPECT_EQ(deletes, 0);

    app->view().becomeFirstResponder();
    send(input, text);
    send(input, backspace);
    // Return comes as a key press without a text event, and still has to be inserted as a line
    // break.
    send(input, enter);
    SDL_Event editing{};
    editing.type = SDL_TEXTEDITING;
    std::strcpy(editing.edit.text, "ni");
    // Text under composition is only marked. It never reaches insertText, which is why "ni" is
    // absent from the inserted list below.
    send(input, editing);
    EXPECT_TRUE(app->view().hasMarkedText());
    editing.edit.text[0] = '\0'; // composition abandoned
    send(input, editing);
    EXPECT_FALSE(app->view().hasMarkedText());
    app->view().resignFirstResponder();

    EXPECT_EQ(inserted, (std::vector<std::string>{"a", "\n"}));
    EXPECT_EQ(deletes, 1);
    EAGLView::setTextInputHandlers({});
}

TEST_F(SdlInputTest, WindowEventsDriveBackgroundAndForegroundOnce)
{
    LifecycleApplication application;
    // The platform notices reach their observers (the audio manager) in the platform's order around the
    // application's calls.
    engine::NotificationCenter* center = engine::NotificationCenter::defaultCenter();
    for (const char* name : {engine::NotificationCenter::kWillResignActive, engine::NotificationCenter::kDidBecomeActive,
                             engine::NotificationCenter::kWillTerminate})
        center->addObserver(&application, name, [&application, name] { application.calls.push_back(name); });
    engine::SdlInput input(&app->view());
    send(input, window(SDL_WINDOWEVENT_FOCUS_LOST));
    // Losing the focus and being minimised are two events for one departure, so the background
    // pass must run once. The return is also told by two events.
    send(input, window(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_TRUE(input.isInBackground());
    send(input, window(SDL_WINDOWEVENT_RESTORED));
    send(input, window(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_FALSE(input.isQuitRequested());
    // Closing runs the background pass, then asks the loop to stop.
    send(input, window(SDL_WINDOWEVENT_CLOSE));
    EXPECT_TRUE(input.isQuitRequested());
    // The observers refer to the local application, so they go before it does.
    center->removeObserver(&application);
    const std::string resign = engine::NotificationCenter::kWillResignActive;
    const std::string active = engine::NotificationCenter::kDidBecomeActive;
    const std::string terminate = engine::NotificationCenter::kWillTerminate;
    // Leaving gives resign then background, returning gives foreground then active. Closing
    // repeats the leaving pair and ends with terminate.
    EXPECT_EQ(application.calls, (std::vector<std::string>{resign, "background", "foreground", active, resign,
                                                           "background", terminate}));
}

// In the background the frame loop stands still: an exposure or a show draws the scene again at once, so
// the window shows the paused game, not what covered it.
TEST_F(SdlInputTest, AnExposureOrAShowInTheBackgroundRedrawsTheScene)
{
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(engine::LayerColor::create(engine::Color4B(255, 0, 0, 255)));
    run(scene);
    engine::SdlInput input(&app->view());
    send(input, window(SDL_WINDOWEVENT_FOCUS_LOST));
    ASSERT_TRUE(input.isInBackground());
    // With the animation stopped, only the window event can cause a drawing.
    engine::Director::getInstance()->stopAnimation();
    // A window drawn over is presented whole (its surface counts as damaged); the headless one keeps frames.
    const bool inPart = engine::Director::getInstance()->getFramesDrawnInPart();
    engine::Director::getInstance()->setFramesDrawnInPart(false);
    for (const Uint8 kind : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SHOWN})
    {
        // What a cover leaves in the window.
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Blue must really be there first, or the red found after the event would prove nothing.
        ASSERT_TRUE(qxtest::PixelNear(app->pixelAt(320, 480), {0, 0, 255, 255}, 0));
        send(input, window(kind));
        EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(320, 480), {255, 0, 0, 255}, 0)) << int{kind};
    }
    engine::Director::getInstance()->setFramesDrawnInPart(inPart);
    engine::Director::getInstance()->startAnimation();
    send(input, window(SDL_WINDOWEVENT_FOCUS_GAINED));
}

// A drag of the window's edge sends many sizes between two passes of the loop: the view is fitted to the
// last one and the scene drawn once, the statistics are not made again, and a click that follows the sizes
// in the same pass lands where the picture is at the last size.
TEST_F(SdlInputTest, ManySizesInOnePassAreFittedToTheLastAndDrawnOnce)
{
    // Keeps SDL from installing its own SIGINT and SIGTERM handlers in the test process.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    struct Events
    {
        // The destructor also runs when an ASSERT leaves the test early.
        ~Events() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }
    } events;
    app->glView().setScreenSize(640, 960);
    app->setDesignResolution(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
    engine::Director* director = engine::Director::getInstance();
    engine::Texture2D* stats = director->getTextureCache()->getTextureForKey("/engine_fps_images");
    ASSERT_NE(stats, nullptr);
    // Holding a reference keeps the address from being used again, so the pointer comparison below
    // can tell the old texture from a remade one.
    stats->retain();

    auto* surface = dynamic_cast<engine::HeadlessGLSurface*>(app->host().getSurface());
    ASSERT_NE(surface, nullptr);
    // The surface already has its final size before any event is handled, as after a drag that
    // outran the loop.
    ASSERT_TRUE(surface->resize(900, 960));
    for (int i = 1; i <= 40; ++i)
    {
        SDL_Event size = window(SDL_WINDOWEVENT_SIZE_CHANGED);
        // The widths run from 645 to 840. None is the surface's 900, so the bars expected below
        // can come only from the surface's own size.
        size.window.data1 = 640 + 5 * i;
        size.window.data2 = 960;
        ASSERT_EQ(SDL_PushEvent(&size), 1) << SDL_GetError();
    }
    // The middle of the 900 x 960 surface in view points (no window here: positions are taken as points).
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP})
    {
        // At two pixels a point, (225, 240) is pixel (450, 480).
        SDL_Event click = mouse(type, 225, 240);
        ASSERT_EQ(SDL_PushEvent(&click), 1) << SDL_GetError();
    }
    const unsigned int frames = director->getTotalFrames();
    engine::SdlInput input(&app->view());
    EXPECT_TRUE(input.pump());

    // Forty size events, one more frame.
    EXPECT_EQ(director->getTotalFrames(), frames + 1);
    // The 640 x 960 picture between bars of 130 pixels.
    EXPECT_EQ(app->glView().getFrameSize(), engine::Size(640, 960));
    // (900 - 640) / 2 = 130.
    EXPECT_EQ(app->glView().getFrameOrigin(), engine::Vec2(130, 0));
    EXPECT_EQ(director->getTextureCache()->getTextureForKey("/engine_fps_images"), stats);
    stats->release();
    ASSERT_EQ(seen.size(), 2u);
    // 450 - 130 = 320: the click must be mapped with the new bars, so the fitting has to happen
    // before it is handled.
    EXPECT_NEAR(seen[0].point.x, 320.0f, 0.5f);
    EXPECT_NEAR(seen[0].point.y, 480.0f, 0.5f);
}

} // namespace
