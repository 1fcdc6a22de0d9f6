// The title screen: its buttons by rank, start with and without a game, the two-step restart and the hidden
// button; touches through the view.
#include "SceneTestSupport.h"

#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataUser.h"
#include "game/scene/CTitleScene.h"
#include "game/services/CQuoraxSound.h"
#include "game/story/CNameEntryScene.h"
#include "game/temple/CTempleScene.h"

namespace
{

using scenetest::GameRunTest;

// Each test launches the real game, steps frames until the title accepts input, then taps design
// points and checks the save data, the analytics log or the scene that follows. The save is shared
// by the whole process, so a test changes it only once the title is up, and the fixture's teardown
// restores the defaults. The order is launch, wait, change the save, tap.
class TitleSceneTest : public GameRunTest
{
protected:
    // Launches and waits until the title takes touches; with `rank` set first, a new title is shown for it.
    CTitleScene* title()
    {
        launch();
        // The order matters: the second wait dereferences the running title without a null check,
        // which holds because reach() has just found one and stepUntil() tests its condition
        // before it steps a frame.
        if (!reach<CTitleScene>() || !stepUntil([] { return running<CTitleScene>()->isTransitionAllowed(); }))
            return nullptr;
        return running<CTitleScene>();
    }
    // Null when either title fails to come up in time. The first title is kept only to tell the
    // second from it by address.
    CTitleScene* titleAtRank(unsigned rank)
    {
        CTitleScene* first = title();
        if (!first)
            return nullptr;
        save()->getSavedataUser()->setRank(rank);
        engine::Director::getInstance()->replaceScene(CTitleScene::create());
        if (!stepUntil(
                [first]
                {
                    // The null test is needed beside the comparison: while another kind of scene
                    // runs, running() gives null, which also differs from `first`.
                    return running<CTitleScene>() != first && running<CTitleScene>() != nullptr &&
                           running<CTitleScene>()->isTransitionAllowed();
                }))
            return nullptr;
        return running<CTitleScene>();
    }

    // The hidden button rides on the floating logo: tap the middle of its reach.
    void tapSecret() { tap(320.0f, 704.0f); }
};

TEST_F(TitleSceneTest, BeforeTheGameIsClearedOnlyStartShowsCentredAndFromRankTenBothShow)
{
    // 9 and 10 are the two sides of the threshold, so a limit shifted by one rank fails one half
    // of the test.
    CTitleScene* scene = titleAtRank(9);
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->getLayout()->getStartButton()->isVisible());
    EXPECT_FLOAT_EQ(scene->getLayout()->getStartButton()->getPositionX(), 320.0f);
    EXPECT_FALSE(scene->getLayout()->getRestartButton()->isVisible());

    save()->getSavedataUser()->setRank(10);
    engine::Director::getInstance()->replaceScene(CTitleScene::create());
    // Being allowed to leave is not awaited here, as the buttons are only looked at and never
    // tapped.
    ASSERT_TRUE(stepUntil([scene] { return running<CTitleScene>() && running<CTitleScene>() != scene; }));
    CTitleLayer* cleared = running<CTitleScene>()->getLayout();
    EXPECT_TRUE(cleared->getRestartButton()->isVisible());
    EXPECT_LT(cleared->getStartButton()->getPositionX(), cleared->getRestartButton()->getPositionX());
}

TEST_F(TitleSceneTest, EnteringAdvancesTheClockAndStartsTheTitleMusic)
{
    CTitleScene* scene = title();
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->updatesTimeOnEnter());
    EXPECT_FALSE(scene->hasCockpit());
    EXPECT_EQ(CQuoraxSound::getInstance()->getCurrentBGM(), Music::kStory2);
    EXPECT_NE(analytics().find("标题画面"), std::string::npos);
}

TEST_F(TitleSceneTest, StartWithoutAGameSwitchesTheInterstitialOnAndLeavesForTheNameEntry)
{
    CTitleScene* scene = title();
    ASSERT_NE(scene, nullptr);
    ASSERT_FALSE(save()->getSavedataUser()->isInit());
    // Checked before the tap, so that the tap alone can account for the switch being on
    // afterwards.
    ASSERT_FALSE(CSavedataUtility::sharedSavedataConfig()->isPopEnable());
    tap(320.0f, 220.0f);
    EXPECT_TRUE(CSavedataUtility::sharedSavedataConfig()->isPopEnable());
    EXPECT_TRUE(reach<CNameEntryScene>());
}

TEST_F(TitleSceneTest, StartWithAGameContinuesInTheTemple)
{
    CTitleScene* scene = title();
    ASSERT_NE(scene, nullptr);
    // Set after the title was made, so the start button has to look at the save when pressed, not
    // when the scene is built.
    save()->getSavedataUser()->setInit(true);
    tap(320.0f, 220.0f);
    EXPECT_TRUE(reach<CTempleScene>());
    EXPECT_FALSE(CSavedataUtility::sharedSavedataConfig()->isPopEnable());
}

TEST_F(TitleSceneTest, TheHiddenButtonRevealsItsSecretOnceAtTheSeventhPress)
{
    CTitleScene* scene = title();
    ASSERT_NE(scene, nullptr);
    CSavedataUser* user = save()->getSavedataUser();
    // Stops one press short of kSecretPresses; the tap after the loop is the one that counts.
    for (int press = 1; press < CTitleScene::kSecretPresses; ++press)
    {
        tapSecret();
        ASSERT_EQ(user->getUrawaza(), 0u) << "press " << press;
    }
    EXPECT_EQ(analytics().find("秘技"), std::string::npos);
    tapSecret();
    EXPECT_EQ(user->getUrawaza(), 1u);
    const std::string afterSecret = analytics();
    // The quotes match the word as a whole JSON string, while the check before the last press
    // rules it out anywhere in the log.
    EXPECT_NE(afterSecret.find("\"秘技\""), std::string::npos);

    // Any later press does nothing.
    for (int press = 0; press < CTitleScene::kSecretPresses; ++press)
    {
        // A full second round, so a counter that started over would reach the secret again and
        // lengthen the log.
        tapSecret();
    }
    EXPECT_EQ(analytics(), afterSecret);
}

TEST_F(TitleSceneTest, FeathersKeepFallingAndLeave)
{
    CTitleScene* scene = title();
    ASSERT_NE(scene, nullptr);
    auto feathers = [scene]
    {
        int count = 0;
        for (engine::Node* child : scene->getLayout()->getChildren())
        {
            if (child->getTag() == engine::Node::INVALID_TAG && child->getLocalZOrder() < 0)
                ++count;
        }
        return count;
    };
    // About 4 every 3 s, each 17 s on screen: after 30 s about 23 are falling, never more than 24.
    app->stepFrames(30 * 60);
    // The lower bound shows that new feathers keep coming; the upper one that old ones are
    // removed, since 30 s at 4 every 3 s would otherwise leave about 40.
    EXPECT_GE(feathers(), 20);
    EXPECT_LE(feathers(), 24);
}

} // namespace
