// The game-clear screen and the replay screen: their reports, the review and share buttons, and the way
// back to the title.
#include "SceneTestSupport.h"

#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataUser.h"
#include "game/scene/CCongratsScene.h"
#include "game/scene/CReplayScene.h"
#include "game/scene/CTitleScene.h"
#include "game/services/PlatformBridge.h"

#include <fstream>
#include <iterator>
#include <string>

namespace
{

using scenetest::GameRunTest;

// Drives the game-clear and replay screens with taps at fixed points, then checks the analytics
// events, the running scene and the shared message. Each test starts from congratulation(), which
// launches the game, fills in the save and puts the clear screen up. It returns null when a scene
// is not ready in time, so the tests assert on its result before they tap.
class CongratsReplayTest : public GameRunTest
{
protected:
    // Launches to the title, then shows the congratulation as the ending does.
    CCongratsScene* congratulation()
    {
        launch();
        // Reaching the title is not enough: the scene is replaced only once the title also allows
        // a transition.
        if (!reach<CTitleScene>() || !stepUntil([] { return running<CTitleScene>()->isTransitionAllowed(); }))
            return nullptr;
        save()->getSavedataUser()->setRank(10);
        save()->getSavedataUser()->setClear(true);
        // Set before the scene is created; this 23 is the value the first test expects in the
        // clear event.
        save()->getSavedataTime()->setPlay(23);
        engine::Director::getInstance()->replaceScene(CCongratsScene::create());
        // The cast gives null until the new scene is the running one, so it is tested before the
        // call on it.
        if (!stepUntil(
                [] { return running<CCongratsScene>() && running<CCongratsScene>()->isTransitionAllowed(); }))
            return nullptr;
        return running<CCongratsScene>();
    }

    void tapNext() { tap(320.0f, 170.0f); }
    void tapReview() { tap(180.0f, 290.0f); }
    void tapShare() { tap(460.0f, 290.0f); }
};

TEST_F(CongratsReplayTest, ClearIsReportedWithTheDaysPlayedAndWhetherFeathersWereBought)
{
    ASSERT_NE(congratulation(), nullptr);
    EXPECT_EQ(countEvents({"游戏行进", "游戏通关", 23}), 1);
    EXPECT_EQ(countEvents({"游戏内课金", "不购入通关", 0}), 1);
    EXPECT_NE(analytics().find("恭喜画面"), std::string::npos);
}

TEST_F(CongratsReplayTest, APlayerWhoBoughtFeathersIsReportedWithTheirNumber)
{
    // Stored before the launch, so the amount is already there when the screen reports: 700 here
    // comes back as the event's value.
    engine::UserDefault::getInstance()->setIntegerForKey("iap_value", 700);
    ASSERT_NE(congratulation(), nullptr);
    EXPECT_EQ(countEvents({"游戏内课金", "购入后通关", 700}), 1);
    EXPECT_EQ(countEvents({"游戏内课金", "不购入通关", 0}), 0);
}

TEST_F(CongratsReplayTest, NextWithoutReviewLeadsToTheReplayAndThenBackToTheTitle)
{
    ASSERT_NE(congratulation(), nullptr);
    tapNext();
    EXPECT_EQ(countEvents({"评论", "通关时 不写", 0}), 1);
    ASSERT_TRUE(reach<CReplayScene>());
    ASSERT_TRUE(stepUntil([] { return running<CReplayScene>()->isTransitionAllowed(); }));
    EXPECT_NE(analytics().find("重新开始画面"), std::string::npos);

    tap(320.0f, 190.0f);
    ASSERT_TRUE(reach<CTitleScene>());
    // Cleared: the title now offers the restart.
    EXPECT_TRUE(running<CTitleScene>()->getLayout()->getRestartButton()->isVisible());
}

TEST_F(CongratsReplayTest, ReviewingFirstIsReportedAndATwiceTappedNextChangesTheSceneOnce)
{
    CCongratsScene* scene = congratulation();
    ASSERT_NE(scene, nullptr);
    tapReview();
    EXPECT_TRUE(scene->isReviewed());
    // Both taps land before the fade: one change, two reports.
    scene->onNextButtonPushed();
    // Called directly instead of tapped, so no frame is stepped between the two presses.
    scene->onNextButtonPushed();
    EXPECT_EQ(countEvents({"评论", "通关时 写", 0}), 2);
    ASSERT_TRUE(reach<CReplayScene>());
    // Gives a second scene change, had one been queued, time to show.
    app->stepFrames(60);
    EXPECT_NE(running<CReplayScene>(), nullptr);
}

TEST_F(CongratsReplayTest, ShareCanBePressedAgainAndAgainWithTheSameMessage)
{
    ASSERT_NE(congratulation(), nullptr);
    const std::string& message = CCongratsScene::getShareMessage();
    tapShare();
    tapShare();
    tapShare();
    // Compares addresses, not text: the reference taken before the taps must still name the same
    // string.
    EXPECT_EQ(&CCongratsScene::getShareMessage(), &message);
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(message.rfind("完全再生了Zembrilla！\n", 0), 0u);
    EXPECT_NE(message.find("for iPhone/Android\n"), std::string::npos);
    EXPECT_EQ(message.back(), '\n');
    EXPECT_NE(running<CCongratsScene>(), nullptr);

    // The packaged picture goes with the message: a real JPEG, passed on whole.
    const std::string picture =
        engine::FileUtils::getInstance()->fullPathForFilename("twitter_post_image.jpg");
    ASSERT_FALSE(picture.empty());
    const std::string shared = getSharedImagePath();
    ASSERT_FALSE(shared.empty());
    auto bytesOf = [](const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    const std::string bytes = bytesOf(shared);
    // A file that could not be opened reads as empty and fails here, before two empty strings
    // could compare equal below.
    EXPECT_EQ(bytes.compare(0, 3, "\xFF\xD8\xFF"), 0);
    EXPECT_EQ(bytes, bytesOf(picture));
}

} // namespace
