// The game played from the start as a player would: the shell's launch, then only touches through the view,
// a fixed seed and a stepped clock. It checks the scenes reached, the save read back and the pixels of the
// key screens. (The name entry, the temple and the map join as they become part of the build.)
#include "SceneTestSupport.h"

#include "engine/controls/ControlButton.h"
#include "engine/platform/linux/SdlInput.h"
#include "engine/widgets/EditBox.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataUser.h"
#include "game/scene/CCongratsScene.h"
#include "game/scene/CReplayScene.h"
#include "game/scene/CTitleScene.h"
#include "game/story/CEndingScene.h"
#include "game/story/CNameEntryScene.h"
#include "game/story/CNameEntryWindow.h"
#include "game/story/COpeningScene.h"
#include "game/talk/CTalkWindow.h"
#include "game/talk/CTalkWindowLayer.h"
#include "game/temple/CTempleScene.h"
#include "game/ui/CMessageWindow.h"

#include <SDL.h>

#include <cstring>

namespace
{

using scenetest::GameRunTest;
using Pixel = engine::PlatformHost::Pixel;

class PlaythroughTest : public GameRunTest
{
protected:
    template <class T> T* reachReady()
    {
        if (!reach<T>() || !stepUntil([] { return running<T>()->isTransitionAllowed(); }))
            return nullptr;
        return running<T>();
    }

    // Taps a button of a layout where it shows.
    void tapNode(engine::Node* node)
    {
        const engine::Size size = node->getContentSize();
        const engine::Vec2 at = node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
        tap(at.x, at.y);
    }

    // Keys and text as the window's input brings them.
    void typeText(const char* text)
    {
        engine::SdlInput input(&app->view());
        SDL_Event event;
        std::memset(&event, 0, sizeof(event));
        event.type = SDL_TEXTINPUT;
        std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
        input.handleEvent(event, 640, 960);
    }
    void pressKey(SDL_Keycode key)
    {
        engine::SdlInput input(&app->view());
        SDL_Event event;
        std::memset(&event, 0, sizeof(event));
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        input.handleEvent(event, 640, 960);
    }

    template <class T> static T* childOfRunning()
    {
        engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        for (engine::Node* child : scene ? scene->getChildren() : std::vector<engine::Node*>{})
        {
            if (auto* found = dynamic_cast<T*>(child))
                return found;
        }
        return nullptr;
    }

    // Plays on as a player reading every line would, until the running scene is a T: talks go on with
    // their next button once typed out, message pages with a tap, then their second button (or the only
    // one); the name window gets `name`. False when T never came within `frames`.
    template <class T> bool playUntil(const char* name, int frames)
    {
        int idle = 0;
        for (int i = 0; i < frames; ++i)
        {
            if (running<T>() && running<T>()->isTransitionAllowed())
                return true;
            app->stepFrames(1, kStep);
            if (++idle < 20)
                continue; // let each thing settle and be read
            if (CTalkWindow* talk = childOfRunning<CTalkWindow>())
            {
                if (talk->getState() == CTalkWindow::State::Waiting)
                {
                    tapNode(talk->getLayer()->mpNextButton);
                    idle = 0;
                }
                continue;
            }
            if (CMessageWindow* message = childOfRunning<CMessageWindow>())
            {
                if (!message->allPagesShown())
                    tapNode(message->getLayout()->getWindowLayer());
                else if (message->hasAddedButton())
                    tapNode(message->getLayout()->getAddedButton());
                else
                    tapNode(message->getLayout()->getCancelButton());
                idle = 0;
                continue;
            }
            if (CNameEntryWindow* entry = childOfRunning<CNameEntryWindow>())
            {
                CNameEntryWindowLayer* layout = entry->getLayout();
                if (layout->isReady() && layout->getEnteredName() != name)
                {
                    tapNode(layout->getEditBox());
                    for (std::size_t n = std::string(layout->getEditBox()->getText()).size(); n > 0; --n)
                        pressKey(SDLK_BACKSPACE);
                    typeText(name);
                    pressKey(SDLK_RETURN);
                    app->stepFrames(1, kStep);
                }
                else if (layout->isReady())
                {
                    tapNode(layout->getCloseButton());
                }
                idle = 0;
            }
        }
        return running<T>() != nullptr;
    }

    static CMessageWindow* messageWindowOn(engine::Node* scene)
    {
        for (engine::Node* child : scene->getChildren())
        {
            if (auto* window = dynamic_cast<CMessageWindow*>(child))
                return window;
        }
        return nullptr;
    }
};

TEST_F(PlaythroughTest, ANewGameGoesFromTheSplashAndTheTitleThroughTheNameEntryAndTheOpeningToTheTemple)
{
    launch();
    app->stepFrames(2); // the first frame after the frames start is an empty step
    ASSERT_NE(running<CSplashScene>(), nullptr);
    // The start-up picture: its sky at the top, its sand at the bottom.
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(10, 950), Pixel{0x7a, 0xc8, 0xff, 255}, 6));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(600, 40), Pixel{0xf4, 0xd8, 0x90, 255}, 40));

    CTitleScene* title = reachReady<CTitleScene>();
    ASSERT_NE(title, nullptr);
    app->stepFrames(180); // the logo has risen and floats
    // The title's sky in its second band near the top, the orange start button in the middle of its row.
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(10, 912), Pixel{114, 191, 231, 255}, 6));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(222, 220), Pixel{0xff, 0x9a, 0x3a, 255}, 8));
    EXPECT_FALSE(title->getLayout()->getRestartButton()->isVisible());

    // Start without a game: the interstitial is switched on and the new game begins with the name entry.
    tap(320.0f, 220.0f);
    EXPECT_TRUE(CSavedataUtility::sharedSavedataConfig()->isPopEnable());
    ASSERT_TRUE(playUntil<CNameEntryScene>("", 300));

    // The guide asks for a name; it is typed, confirmed, and the opening follows, then the temple.
    ASSERT_TRUE(playUntil<COpeningScene>("星野", 60 * 90));
    EXPECT_EQ(save()->getSavedataUser()->getName(), "星野");
    ASSERT_TRUE(playUntil<CTempleScene>("星野", 60 * 240));
    EXPECT_TRUE(save()->getSavedataUser()->isInit());
    app->stepFrames(60);
    EXPECT_NE(running<CTempleScene>(), nullptr);

    // Going to the background before the tutorial's ninth talk writes nothing.
    AppDelegate* application = static_cast<AppDelegate*>(engine::Application::getInstance());
    application->applicationDidEnterBackground();
    EXPECT_FALSE(fileExists(app->writablePath() + "user.dat"));
    application->applicationWillEnterForeground();
}

TEST_F(PlaythroughTest, ALateGameEndsWithTheEndingTheCongratulationTheReplayAndARestartConfirmedTwice)
{
    launch();
    ASSERT_NE(reachReady<CTitleScene>(), nullptr);
    // A cleared game, as the rules leave it after the rank-10 ending, saved and read back.
    CSavedataUser* user = save()->getSavedataUser();
    user->setTutorialFlag(9, true);
    user->setInit(true);
    user->setRank(10);
    user->setClear(true);
    user->setWing(1234);
    user->setName("小神");
    save()->getSavedataTime()->setPlay(41);
    AppDelegate* application = static_cast<AppDelegate*>(engine::Application::getInstance());
    application->applicationDidEnterBackground();
    application->applicationWillEnterForeground();
    {
        CSavedataUtility reread;
        reread.load();
        EXPECT_EQ(reread.getSavedataUser()->getRank(), 10u);
        EXPECT_EQ(reread.getSavedataUser()->getWing(), 1234u);
        EXPECT_EQ(reread.getSavedataUser()->getName(), "小神");
        EXPECT_TRUE(reread.getSavedataUser()->isClear());
    }

    // The rank-10 ending plays to its end and leads to the congratulation.
    engine::Director::getInstance()->replaceScene(CEndingScene::create());
    ASSERT_TRUE(playUntil<CCongratsScene>("", 60 * 240));
    app->stepFrames(30);
    // The congratulation's panel, beside the player's figure.
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(120, 420), Pixel{0xff, 0xf7, 0xe4, 255}, 6));
    EXPECT_EQ(countEvents({"游戏行进", "游戏通关", 41}), 1);

    tap(320.0f, 170.0f); // next
    ASSERT_NE(reachReady<CReplayScene>(), nullptr);
    tap(320.0f, 190.0f); // back to the title
    CTitleScene* title = reachReady<CTitleScene>();
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(title->getLayout()->getRestartButton()->isVisible());

    // Restart: two pages, and the buttons only with the second.
    tapNode(title->getLayout()->getRestartButton());
    CMessageWindow* window = messageWindowOn(title);
    ASSERT_NE(window, nullptr);
    app->stepFrames(30);
    EXPECT_FALSE(window->getLayout()->getButtonNode()->isVisible());
    tap(320.0f, 480.0f); // the second page
    app->stepFrames(30);
    ASSERT_TRUE(window->allPagesShown());
    ASSERT_TRUE(window->getLayout()->getButtonNode()->isVisible());
    ASSERT_TRUE(window->getLayout()->getAddedButton()->isVisible());
    EXPECT_EQ(user->getRank(), 10u);
    tapNode(window->getLayout()->getAddedButton());
    app->stepFrames(30);

    // The world starts over; the feathers, the name and the game's having been cleared stay. The reset is
    // saved at once.
    CSavedataUser* fresh = save()->getSavedataUser();
    EXPECT_EQ(fresh->getRank(), 0u);
    EXPECT_TRUE(fresh->isClear());
    EXPECT_EQ(fresh->getWing(), 1234u);
    EXPECT_EQ(fresh->getName(), "小神");
    {
        CSavedataUtility reread;
        reread.load();
        EXPECT_EQ(reread.getSavedataUser()->getRank(), 0u);
        EXPECT_EQ(reread.getSavedataUser()->getWing(), 1234u);
    }
    EXPECT_EQ(countEvents({"游戏行进", "再次开始", 0}), 1);
    // The new play-through begins with the name entry.
    EXPECT_TRUE(reach<CNameEntryScene>());
}

TEST_F(PlaythroughTest, RestartThenCancelChangesNothing)
{
    launch();
    ASSERT_NE(reachReady<CTitleScene>(), nullptr);
    save()->getSavedataUser()->setRank(10);
    save()->getSavedataUser()->setWing(50);
    engine::Director::getInstance()->replaceScene(CTitleScene::create());
    ASSERT_TRUE(stepUntil(
        []
        {
            return running<CTitleScene>() && running<CTitleScene>()->isTransitionAllowed() &&
                   running<CTitleScene>()->getLayout()->getRestartButton()->isVisible();
        }));
    CTitleScene* title = running<CTitleScene>();

    tapNode(title->getLayout()->getRestartButton());
    CMessageWindow* window = messageWindowOn(title);
    ASSERT_NE(window, nullptr);
    window->retain();
    app->stepFrames(30);
    tap(320.0f, 480.0f);
    app->stepFrames(30);
    tapNode(window->getLayout()->getCancelButton());
    app->stepFrames(30);
    EXPECT_EQ(window->getParent(), nullptr);
    window->release();
    EXPECT_EQ(save()->getSavedataUser()->getRank(), 10u);
    EXPECT_EQ(countEvents({"游戏行进", "再次开始", 0}), 0);
    EXPECT_EQ(running<CTitleScene>(), title);
}

} // namespace
