/*
 * Puts small scenes derived from CBaseScene through entry, exit and celebrations, and checks what
 * the base class does by itself. A test first sets the savedata and ad switches, then builds a
 * FlagScene with the wanted flags and runs it, because the banner, the HUD and the save take
 * effect on entry. Time is then moved on with wait, and taps close the level-up windows. The
 * outcome is read from the scene's children, from the calls recorded in ads and sound, from the
 * savedata and from the director's running scene.
 */
#include "UiTestSupport.h"

#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "game/hud/CCockpit.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataLog.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/SavedataServices.h"
#include "game/services/CVideoAdManager.h"
#include "game/story/CEndingScene.h"
#include "game/story/CStoryScene.h"
#include "game/ui/CInstantMessageWindow.h"
#include "game/ui/CLevelUpEffect.h"
#include "game/ui/CLevelUpWindow.h"
#include "game/ui/CMessageWindow.h"
#include "game/ui/CRankUpEffect.h"

#include <gtest/gtest.h>

namespace
{

// A scene whose flags a test sets before it enters, and which counts its HUD hooks.
class FlagScene : public CBaseScene
{
public:
    // The flags are set after init but before the scene runs, so its entry already sees them. The
    // returned scene is autoreleased: a test that still uses it after another scene has taken its
    // place must retain it first.
    static FlagScene* create(bool cockpit, bool banner, bool time)
    {
        auto* scene = new FlagScene();
        scene->init();
        scene->setHasCockpit(cockpit);
        scene->setShowsAdBanner(banner);
        scene->setUpdatesTimeOnEnter(time);
        scene->autorelease();
        return scene;
    }
};

class SceneBaseTest : public uitest::UiTest
{
protected:
    // Looks at direct children only, so a window inside the HUD is not found through the scene.
    // The cast also accepts derived types, and a null parent gives an empty list. The pointers are
    // not retained and hold only as long as the children stay attached.
    template <class T> static std::vector<T*> childrenOf(engine::Node* parent)
    {
        std::vector<T*> found;
        if (parent == nullptr)
            return found;
        for (engine::Node* child : parent->getChildren())
        {
            if (auto* typed = dynamic_cast<T*>(child))
            {
                found.push_back(typed);
            }
        }
        return found;
    }
    // Tells only that a file of this name exists in the writable path, not what is in it.
    static bool fileSaved(const std::string& name)
    {
        return engine::FileUtils::getInstance()->isFileExist(
            engine::FileUtils::getInstance()->getWritablePath() + name);
    }
};

TEST_F(SceneBaseTest, PlainSceneTakesTheBannerDownAndSavesOnceTheBasicTutorialIsDone)
{
    CSavedataUtility::sharedSavedataConfig()->setBgm(true);
    run(FlagScene::create(false, false, false));
    EXPECT_TRUE(ads.has("banner off"));
    EXPECT_FALSE(fileSaved("config.dat"));

    // Tutorial flag 9 is what the save on entry waits for: the first scene entered without it and
    // left no config.dat, while the second, entering with it set, writes the file.
    CSavedataUtility::sharedSavedataUser()->setTutorialFlag(9, true);
    FlagScene* scene = FlagScene::create(false, false, false);
    run(scene);
    EXPECT_TRUE(fileSaved("config.dat"));
    EXPECT_EQ(scene->getCockpit(), nullptr);
    EXPECT_EQ(scene->getBannerBackground(), nullptr);
}

TEST_F(SceneBaseTest, BannerStripOnlyWithAdsOn)
{
    setAds(false);
    // The wish for a banner is already turned down while the scene is built: the flag is passed as
    // true, yet showsAdBanner answers false before the scene has run.
    FlagScene* without = FlagScene::create(false, true, false);
    EXPECT_FALSE(without->showsAdBanner());
    run(without);
    EXPECT_EQ(without->getBannerBackground(), nullptr);

    setAds(true);
    FlagScene* with = FlagScene::create(false, true, false);
    run(with);
    engine::Sprite* strip = with->getBannerBackground();
    ASSERT_NE(strip, nullptr);
    // Anchor (0, 1) at y 960 pins the strip's top left corner to the top left of the
    // 960-point-high screen, so it hangs down from the edge whatever its height.
    EXPECT_EQ(strip->getAnchorPoint(), engine::Vec2(0.0f, 1.0f));
    EXPECT_EQ(strip->getPosition(), engine::Vec2(0.0f, 960.0f));
    EXPECT_EQ(strip->getLocalZOrder(), 255);
    EXPECT_TRUE(ads.has("banner"));
    // The shop switched ads off: the strip goes.
    strip->retain();
    // The strip was retained above because its removal here may drop the last other reference, and
    // its parent is still asked for afterwards.
    with->onAdRemoved();
    EXPECT_EQ(with->getBannerBackground(), nullptr);
    EXPECT_EQ(strip->getParent(), nullptr);
    strip->release();
}

// The banner flag is taken when a scene is built, with the ads on; they may go before it enters (a scene
// built ahead) or before it enters again. It enters as a scene built without the ads: no strip, no banner.
TEST_F(SceneBaseTest, ASceneEnteringAfterTheAdsWentShowsNoBannerWhenEverItWasBuilt)
{
    const struct
    {
        const char* name;
        bool enteredWithAdsFirst;
    } cases[] = {{"built with the ads, first entered without them", false},
                 {"entered with the ads, entered again without them", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        setAds(true);
        FlagScene* scene = FlagScene::create(false, true, false);
        // The scene is left and entered again in the second case, and its children are read after
        // its run in both. This reference keeps it alive until the release at the end of the loop.
        scene->retain();
        ASSERT_TRUE(scene->showsAdBanner());
        if (c.enteredWithAdsFirst)
        {
            run(scene);
            ASSERT_NE(scene->getBannerBackground(), nullptr);
            // Another scene has to take over in between, so that the run below is a real second
            // entry and not a call on a scene that is already running.
            runTestScene();
        }
        setAds(false);
        // Forgets the calls of the first entry, which asked for a banner. Whatever is recorded
        // from here on comes from the entry without ads.
        ads.calls.clear();
        run(scene);
        EXPECT_FALSE(scene->showsAdBanner());
        EXPECT_EQ(scene->getBannerBackground(), nullptr);
        // The getter alone would not notice a sprite that was forgotten but is still attached, so
        // the children are searched as well.
        EXPECT_TRUE(childrenOf<engine::Sprite>(scene).empty()) << "a strip is left in the scene";
        EXPECT_TRUE(ads.has("banner off"));
        EXPECT_FALSE(ads.has("banner"));
        runTestScene();
        scene->release();
    }
}

TEST_F(SceneBaseTest, HudIsBuiltOnEntryAndWindowsAndToastsGoIntoIt)
{
    FlagScene* scene = FlagScene::create(true, false, false);
    run(scene);
    CCockpit* hud = scene->getCockpit();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->getParent(), scene);
    EXPECT_EQ(hud->getLocalZOrder(), 1);
    EXPECT_EQ(hud->getScene(), scene);
    CMessageWindow* window = CMessageWindow::createOnRunningScene();
    // Message windows and toasts hang on the HUD itself, while getWindowParent answers the HUD's
    // window node, so the two parents must not be mixed up.
    EXPECT_EQ(window->getParent(), hud);
    CInstantMessageWindow* toast = CInstantMessageWindow::show("好", 0.0f, 1.0f);
    EXPECT_EQ(toast->getParent(), hud);
    EXPECT_EQ(scene->getWindowParent(), hud->getWindowNode());
}

// Transitions are allowed from a scene's entry until its exit, and changeScene outside that span
// has no effect. The first scene is retained because it is still called after the second has
// replaced it. Each wait gives a request time to complete, so one that was wrongly accepted would
// show as a different running scene.
TEST_F(SceneBaseTest, SceneChangesWaitUntilTheSceneHasEntered)
{
    FlagScene* first = FlagScene::create(false, false, false);
    first->retain();
    // Not yet running: ignored.
    first->changeScene(FlagScene::create(false, false, false));
    EXPECT_FALSE(first->isTransitionAllowed());
    run(first);
    EXPECT_TRUE(first->isTransitionAllowed());
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene(), first);

    FlagScene* second = FlagScene::create(false, false, false);
    first->changeScene(second);
    wait(0.3f);
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene(), second);
    EXPECT_FALSE(first->isTransitionAllowed());
    // The old scene left: its requests are ignored.
    first->changeScene(FlagScene::create(false, false, false));
    wait(0.3f);
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene(), second);
    first->release();
}

TEST_F(SceneBaseTest, LevelUpPlaysTheEffectThenTheWindowWhoseCloseRunsDone)
{
    FlagScene* scene = FlagScene::create(false, false, false);
    run(scene);
    int done = 0;
    scene->onLevelUpped([&done] { ++done; });
    EXPECT_TRUE(scene->isCelebrationBusy());
    EXPECT_EQ(childrenOf<CLevelUpEffect>(scene).size(), 1u);
    wait(CLevelUpEffect::kSeconds);
    // Busy covers the effect, not the window: it is false again as soon as the window stands,
    // although the completion has not run yet.
    EXPECT_FALSE(scene->isCelebrationBusy());
    const std::vector<CLevelUpWindow*> windows = childrenOf<CLevelUpWindow>(scene);
    ASSERT_EQ(windows.size(), 1u);
    // The level is not handed to onLevelUpped. The window's title has to match the level that the
    // savedata reports at this moment.
    EXPECT_EQ(windows[0]->getLayout()->getTitleLabel()->getString(),
              CLevelUpWindow::titleOf(CSavedataUtility::sharedInstance()->getLevelInfo().level));
    EXPECT_EQ(done, 0);
    // The window gets time to open before the tap that closes it. The completion belongs to the
    // close, so done is still 0 up to here.
    wait(0.3f);
    tap(320, 10);
    wait(0.3f);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(childrenOf<CLevelUpWindow>(scene).empty());
}

// A level-up reported during a celebration is queued (not dropped): both completions run, each after its
// own window.
TEST_F(SceneBaseTest, SecondLevelUpDuringACelebrationIsQueuedWithItsCompletion)
{
    FlagScene* scene = FlagScene::create(false, false, false);
    run(scene);
    std::vector<int> done;
    scene->onLevelUpped([&done] { done.push_back(1); });
    scene->onLevelUpped([&done] { done.push_back(2); });
    // Two level-ups were reported, but one effect plays; the second waits with its completion
    // until the first window has closed.
    EXPECT_EQ(childrenOf<CLevelUpEffect>(scene).size(), 1u);
    wait(CLevelUpEffect::kSeconds + 0.3f);
    EXPECT_EQ(childrenOf<CLevelUpWindow>(scene).size(), 1u);
    tap(320, 10);
    wait(0.3f);
    // Closing the first window runs completion 1 and starts the second effect. Completion 2 has to
    // wait for its own window, so the list is {1} here and {1, 2} only after the second tap.
    EXPECT_EQ(done, std::vector<int>{1});
    // The queued celebration follows.
    EXPECT_EQ(childrenOf<CLevelUpEffect>(scene).size(), 1u);
    wait(CLevelUpEffect::kSeconds + 0.3f);
    tap(320, 10);
    wait(0.3f);
    EXPECT_EQ(done, (std::vector<int>{1, 2}));
}

TEST_F(SceneBaseTest, RankUpPlaysItsEffectAndJingleAndRunsWaitingCompletions)
{
    FlagScene* scene = FlagScene::create(false, false, false);
    run(scene);
    std::vector<int> done;
    scene->onLevelUpped([&done] { done.push_back(1); });
    scene->onLevelUpped([&done] { done.push_back(2); });
    scene->onRankUpped(2);
    // The rank-up empties the queue at once, which runs completion 2. Completion 1 is not in the
    // queue any more: it belongs to the effect already playing and runs when that ends, so the
    // order becomes 2, 3, 1.
    EXPECT_EQ(done, std::vector<int>{2});
    EXPECT_EQ(childrenOf<CRankUpEffect>(scene).size(), 1u);
    // Calling back() on an empty vector is undefined, so the test has to stop here if no music was
    // recorded.
    ASSERT_FALSE(sound->music.empty());
    EXPECT_EQ(sound->music.back(), std::string(CQuoraxSound::getBGMFile(Music::kRankUpJingle)) + " once");
    // A level-up during the rank-up shows nothing; its follow-up runs at once.
    scene->onLevelUpped([&done] { done.push_back(3); });
    EXPECT_EQ(done, (std::vector<int>{2, 3}));
    // The first level-up's effect ends without a window; its follow-up runs.
    wait(CLevelUpEffect::kSeconds);
    EXPECT_TRUE(childrenOf<CLevelUpWindow>(scene).empty());
    EXPECT_EQ(done, (std::vector<int>{2, 3, 1}));
    // The level-up effect is over, but the longer rank-up effect still plays and keeps the scene
    // busy.
    EXPECT_TRUE(scene->isCelebrationBusy());
}

TEST_F(SceneBaseTest, RankUpLeadsToTheStoryOfItsRankOrTheEnding)
{
    // Rank 9 is the last checked here that leads to a story, whose index equals the rank; 10 and
    // 11 both give the ending.
    engine::Scene* nine = CBaseScene::nextSceneAfterRankUp(9);
    auto* story = dynamic_cast<CStoryScene*>(nine);
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(story->getStoryIndex(), 9u);
    EXPECT_NE(dynamic_cast<CEndingScene*>(CBaseScene::nextSceneAfterRankUp(10)), nullptr);
    EXPECT_NE(dynamic_cast<CEndingScene*>(CBaseScene::nextSceneAfterRankUp(11)), nullptr);

    // Through the celebration: 7.1 s of effect, then a 2 s white fade to the story.
    FlagScene* scene = FlagScene::create(false, false, false);
    run(scene);
    scene->onRankUpped(3);
    wait(CRankUpEffect::kSeconds + 0.1f);
    // The wait must outlast the fade, because the cast below needs the story itself to be the
    // running scene. The extra 0.1 s in both waits absorbs frame rounding.
    wait(2.1f);
    auto* next = dynamic_cast<CStoryScene*>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getStoryIndex(), 3u);
}

TEST_F(SceneBaseTest, InterstitialEveryPopfreqthEntryWithEverySwitchOn)
{
    FlagScene* scene = FlagScene::create(false, false, false);
    // The scene enters before the switches go on and the counter is set to 0, so its entry does
    // not add to the calls counted below.
    run(scene);
    CSavedataConfig* config = CSavedataUtility::sharedSavedataConfig();
    CSavedataLog* log = CSavedataUtility::sharedSavedataLog();
    CSavedataUtility::sharedSavedataUser()->setTutorialFlag(9, true);
    config->setAd(true);
    config->setPopEnable(true);
    config->setPopFreq(3);
    log->setPopup(0);
    const auto popups = [this]
    {
        int n = 0;
        for (const std::string& call : ads.calls)
            n += call == "popup" ? 1 : 0;
        return n;
    };
    // With a frequency of 3 the counter goes 0, 1, 2 without a popup. The third call shows one and
    // puts the counter back to 0.
    scene->showInterstitialIfDue();
    scene->showInterstitialIfDue();
    EXPECT_EQ(popups(), 0);
    EXPECT_EQ(log->getPopup(), 2u);
    scene->showInterstitialIfDue();
    EXPECT_EQ(popups(), 1);
    EXPECT_EQ(log->getPopup(), 0u);

    // A frequency of 0 must leave the counter at 0, and so must a disabled popup with the
    // frequency back at 3.
    config->setPopFreq(0);
    scene->showInterstitialIfDue();
    EXPECT_EQ(log->getPopup(), 0u);
    config->setPopFreq(3);
    config->setPopEnable(false);
    scene->showInterstitialIfDue();
    EXPECT_EQ(log->getPopup(), 0u);
}

TEST_F(SceneBaseTest, VideoRewardShowsItsToastOnTheRunningScene)
{
    FlagScene* scene = FlagScene::create(false, false, false);
    run(scene);
    // Ads are off so that the toast stands at its default height of 720; with ads on it would
    // stand lower, below the banner.
    setAds(false);
    // The presenter the scene base installed.
    CVideoAdManager::getInstance()->onAdColonyV4VCReward(true, "stamina", 30);
    wait(0.15f);
    const std::vector<CInstantMessageWindow*> toasts = childrenOf<CInstantMessageWindow>(scene);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0]->getLabel()->getString(), CVideoAdManager::getRewardMessage(30));
    EXPECT_FLOAT_EQ(toasts[0]->getPositionY(), 720.0f);
    EXPECT_GE(sound->count(5), 1);
}

TEST_F(SceneBaseTest, KeyLayerAnswersItsScene)
{
    // The scene is deliberately not run: the key layer is attached while the scene is built, not
    // when it enters.
    FlagScene* scene = FlagScene::create(false, false, false);
    const std::vector<CKeyLayer*> keys = childrenOf<CKeyLayer>(scene);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0]->getScene(), scene);
}

} // namespace
