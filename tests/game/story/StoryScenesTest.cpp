// The rank-up story, the opening and the ending played headless through the talk windows' buttons.
#include "StorySceneFixture.h"

#include "engine/actions/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/app/AppDelegate.h"
#include "game/character/CCharacter.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseUpgrade.h"
#include "game/data/CDatabaseVillage.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/scene/CCongratsScene.h"
#include "game/story/CEndingScene.h"
#include "game/story/COpeningScene.h"
#include "game/story/CStoryScene.h"
#include "game/temple/CTempleScene.h"
#include "game/ui/CSceneLinks.h"

#include <cmath>

namespace
{

using storytest::CStandInScene;
using storytest::PlayedTalk;
using storytest::StorySceneTest;

// Runs whole story scenes frame by frame: a test puts a scene on with replaceScene, steps until a
// condition holds or a time limit passes, and compares the elapsed now() with the expected
// duration. Talks are played by playTalk, whose record gives one speaker per step, the 1-based
// steps on which the guide hopped, and the texts. Steps, fades and goddess moves follow one
// another, so each test has to wait for one stage before it looks for the next. OpeningTest adds a
// map and loaded savedata, which the opening's grants need.
class StoryScenesTest : public StorySceneTest
{
protected:
    void TearDown() override
    {
        // A test may have put a link into CSceneLinks that captures one of its local variables by
        // reference. Setting the links up again here keeps a later test from calling it once that
        // variable is gone.
        AppDelegate::setUpLinks();
        StorySceneTest::TearDown();
    }
};

TEST_F(StoryScenesTest, RankThreeTalksAfterTheFadeAndTheDescentThenReturnsToTheMap)
{
    CStandInScene* map = nullptr;
    // The links are copied, one is changed and the whole set is put back, so the other links stay
    // as they were.
    CSceneLinks links = CSceneLinks::get();
    links.newMapScene = [&map]
    {
        // Keeping the pointer lets the test tell two moments apart: the map scene being made, when
        // the fade to it starts, and the map scene running, when that fade is over.
        map = CStandInScene::create();
        return map;
    };
    CSceneLinks::set(links);
    CStoryScene* story = CStoryScene::create();
    ASSERT_NE(story, nullptr);
    story->setStory(3);
    EXPECT_EQ(story->getStoryIndex(), 3u);
    CSavedataUtility::sharedSavedataUser()->setName("星野");

    // As the rank-up handler does: a white fade of 2 s.
    const double start = now();
    origin->replaceScene(story, engine::Color3B::WHITE, 2.0f);
    ASSERT_TRUE(stepUntil([&] { return running() == story && story->isTransitionAllowed(); }, 2.5));
    EXPECT_NEAR(now() - start, 2.0, 0.05);
    const double entered = now();
    EXPECT_EQ(CQuoraxSound::getInstance()->getCurrentBGM(), Music::kStory1)
        << "the story music from the fade's end";
    EXPECT_EQ(story->getCockpit(), nullptr);

    // The goddess descends (2.2 s, one action tick later); then the talk opens, without its backdrop.
    ASSERT_TRUE(stepUntil([] { return find<CTalkWindow>() != nullptr; }, 3.0));
    EXPECT_NEAR(now() - entered, 2.2, 0.06);
    EXPECT_NEAR(story->getGoddess()->getPositionY(), CStoryBaseScene::kGoddessRestY, 16.5);
    CTalkWindow* window = find<CTalkWindow>();
    EXPECT_FALSE(window->getLayer()->mpFadeLayer->isVisible());
    // No backdrop: the sky shows around the talk.
    step();
    const engine::PlatformHost::Pixel sky = app->pixelAt(20, 900);
    EXPECT_GT(sky.b, 150) << int(sky.r) << " " << int(sky.g) << " " << int(sky.b);

    const PlayedTalk talk = playTalk(story->getGuide());
    // One letter a step, G for the goddess and R for the guide: 18 letters, so 18 steps. The hops
    // on the next line fall on steps 2 and 13, both spoken by the guide.
    EXPECT_EQ(letters(talk.speakers), "GRRGRRRGRGRRRGGGRG");
    EXPECT_EQ(talk.hops, (std::vector<unsigned>{2, 13}));
    // Texts are indexed from 0 but hops from 1, so at(1) is the text of step 2, the first one with
    // a hop.
    EXPECT_EQ(talk.texts.at(1), "他们用木头和石头\n盖起了房子！");

    // The goddess rises (1.9 s), then a 0.2 s black fade to a new map scene.
    const double closed = now();
    ASSERT_TRUE(stepUntil([&] { return map != nullptr; }, 2.5));
    EXPECT_NEAR(now() - closed, 1.9, 0.06);
    EXPECT_GT(story->getGoddess()->getPositionY(), getWindowHeight());
    ASSERT_TRUE(stepUntil([&] { return running() == map; }, 1.0));
    // Counted from the same moment as the rise: 1.9 s for the goddess plus 0.2 s of fade gives 2.1
    // s.
    EXPECT_NEAR(now() - closed, 2.1, 0.08);
}

TEST_F(StoryScenesTest, ARankUpLeadsToItsStoryAndTheTenthToTheEnding)
{
    origin->onRankUpped(3);
    // The limit is generous because only the destination matters here; the timing of the stages is
    // measured in other tests.
    ASSERT_TRUE(stepUntil([] { return dynamic_cast<CStoryScene*>(running()) != nullptr; }, 20.0));
    auto* story = dynamic_cast<CStoryScene*>(running());
    EXPECT_EQ(story->getStoryIndex(), 3u);

    // The second rank-up starts from the story scene itself, so the test first waits until that
    // scene allows a transition.
    ASSERT_TRUE(stepUntil([&] { return story->isTransitionAllowed(); }, 3.0));
    story->onRankUpped(10);
    ASSERT_TRUE(stepUntil([] { return dynamic_cast<CEndingScene*>(running()) != nullptr; }, 20.0));
}

TEST_F(StoryScenesTest, EveryRankHasItsTalkAndTheGuideHopsFromTheGround)
{
    struct Case
    {
        unsigned rank;
        unsigned index;
    };
    // Ranks 1 to 9 have a talk each and a higher rank takes the last one: 9 stays 9, while 10 and
    // 42 both give 9.
    for (const Case c : {Case{1, 1}, Case{9, 9}, Case{10, 9}, Case{42, 9}})
    {
        CStoryScene* story = CStoryScene::create();
        story->setStory(c.rank);
        EXPECT_EQ(story->getStoryIndex(), c.index) << c.rank;
    }

    CStoryScene* story = CStoryScene::create();
    story->setStory(1);
    origin->replaceScene(story, engine::Color3B::WHITE, 0.1f);
    ASSERT_TRUE(stepUntil([&] { return running() == story; }, 1.0));
    CCharacter* guide = story->getGuide();
    EXPECT_EQ(guide->getPosition(), engine::Vec2(460.0f, 460.0f));
    story->jumpRummy();
    // Nine frames are about 0.15 s at 60 frames a second, enough to lift the guide more than 10
    // above the ground at 460 but not to land him again.
    step(9);
    EXPECT_GT(guide->getPositionY(), 470.0f);
    story->jumpRummy(); // mid-hop: starts again from the ground
    // Without the return to the ground the second hop would start in mid-air and leave the guide
    // standing too high. The check after 40 more frames shows that he lands on 460 again.
    EXPECT_FLOAT_EQ(guide->getPositionY(), 460.0f);
    step(40);
    EXPECT_FLOAT_EQ(guide->getPositionY(), 460.0f);
}

TEST_F(StoryScenesTest, TheGoddessComesAndGoesOnTime)
{
    CStoryScene* story = CStoryScene::create();
    story->setStory(2);
    origin->replaceScene(story, engine::Color3B::WHITE, 0.1f);
    ASSERT_TRUE(stepUntil([&] { return running() == story; }, 1.0));
    CCharacter* goddess = story->getGoddess();
    // The scene brings the goddess down by itself after its fade. Her actions are stopped and she
    // is put back above the screen so that only the two calls below move her.
    goddess->stopAllActions();
    goddess->setPosition(engine::Vec2(320.0f, getWindowHeight() + 152.0f));

    // A negative time means that the callback has not run yet; the wait ends as soon as it stores
    // the current time.
    double arrived = -1.0;
    const double called = now();
    story->appearGoddess([&] { arrived = now(); });
    ASSERT_TRUE(stepUntil([&] { return arrived >= 0.0; }, 3.0));
    EXPECT_NEAR(arrived - called, 2.2, 0.05);
    engine::Node* halo = goddess->getChildByTag(CStoryBaseScene::kHaloTag);
    ASSERT_NE(halo, nullptr);
    EXPECT_GT(halo->getOpacity(), 100);

    double left = -1.0;
    const double leaving = now();
    story->disappearGoddess([&] { left = now(); });
    ASSERT_TRUE(stepUntil([&] { return left >= 0.0; }, 3.0));
    EXPECT_NEAR(left - leaving, 1.9, 0.05);
    EXPECT_FLOAT_EQ(goddess->getPositionY(), getWindowHeight() + 176.0f);
    // The halo is still read through the pointer taken after the descent, so it has to remain her
    // child when she leaves: it fades to 0 but is not removed.
    EXPECT_EQ(halo->getOpacity(), 0);
}

class OpeningTest : public StorySceneTest
{
protected:
    void SetUp() override
    {
        StorySceneTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the set-up would go on with a half-built world.
        if (HasFatalFailure())
            return;
        // The start village of a new game stands on the first map.
        ASSERT_TRUE(
            qxtest::installWorld(2, [](qxtest::MapBuilder& b) { b.placeObject(20, 20, 2, 2, 1, 67); }));
        CSavedataUtility* save = TSingleton<CSavedataUtility>::getInstance();
        save->createParts();
        save->load();
    }
};

TEST_F(OpeningTest, TheOpeningGrantsTheStartAndLeadsToTheTemple)
{
    CSavedataUtility::sharedSavedataUser()->setName("星野");
    COpeningScene* opening = COpeningScene::create();
    ASSERT_NE(opening, nullptr);
    origin->replaceScene(opening, engine::Color3B::WHITE, 1.0f);
    ASSERT_TRUE(stepUntil([&] { return find<CTalkWindow>() != nullptr; }, 1.5));
    EXPECT_TRUE(opening->isTransitionAllowed()) << "the first talk waits for the fade";
    CCharacter* goddess = opening->getGoddess();
    CCharacter* guide = opening->getGuide();

    // Away from the scene the goddess waits above the top edge of the window, so a y below the
    // window's height means she is in view.
    auto goddessShown = [&] { return goddess->getPositionY() < getWindowHeight(); };
    std::string speakers;
    std::vector<unsigned> hops;
    std::vector<bool> goddessDuring;
    for (int talk = 1; talk <= 4; ++talk)
    {
        ASSERT_TRUE(stepUntil([] { return find<CTalkWindow>() != nullptr; }, 5.0)) << talk;
        // Taken as soon as the talk opens, before playTalk runs on, so it tells whether she had
        // arrived by the first step.
        goddessDuring.push_back(goddessShown());
        const PlayedTalk played = playTalk(guide);
        // The bar closes each talk, so a step that moved from one talk to its neighbour would
        // change the string even if the order of speakers stayed the same.
        speakers += letters(played.speakers) + "|";
        // Talk and step are packed into one number: step 14 of talk 4 becomes 414.
        for (unsigned h : played.hops)
            hops.push_back(talk * 100 + h);
        if (talk == 1)
            EXPECT_EQ(played.texts.at(0), "女神大人！我把新神\n星野带来了！");
    }
    EXPECT_FALSE(CSavedataUtility::sharedSavedataUser()->isInit()) << "nothing is granted before the end";

    // The goddess's four gifts, page by page; only the button goes on.
    ASSERT_TRUE(stepUntil([] { return find<CMessageWindow>() != nullptr; }, 1.0));
    CMessageWindow* gifts = find<CMessageWindow>();
    EXPECT_EQ(gifts->getPages(),
              (std::vector<std::string>{"获得了\n『土地再生的力量Lv.1』！", "获得了\n『镇再生的力量』！",
                                        "获得了\n『遗迹再生的力量』！", "获得了\n『倾听民意Lv.1』！"}));
    // The window leaves its parent when it closes. The extra reference keeps the object alive so
    // that getParent() can still be read afterwards, and is given back by release().
    gifts->retain();
    // Taps on the window's face turn the pages, with 20 frames between them for a page to show.
    // The count of 40 ends the loop if the last page never comes.
    for (int i = 0; i < 40 && !gifts->allPagesShown(); ++i)
    {
        step(20);
        tapNode(gifts->getLayout()->getWindowLayer());
    }
    step(30);
    // All pages have been shown and tapped, yet the next talk must not have opened: the face does
    // not close the window.
    EXPECT_EQ(find<CTalkWindow>(), nullptr);
    EXPECT_EQ(
        gifts->getLayout()->getCancelButton()->getTitleForState(engine::extension::Control::State::NORMAL),
        "OK");
    tapNode(gifts->getLayout()->getCancelButton());
    step(30);
    EXPECT_EQ(gifts->getParent(), nullptr);
    gifts->release();

    ASSERT_TRUE(stepUntil([] { return find<CTalkWindow>() != nullptr; }, 2.0));
    goddessDuring.push_back(goddessShown());
    const PlayedTalk last = playTalk(guide);
    speakers += letters(last.speakers);
    for (unsigned h : last.hops)
        hops.push_back(500 + h);

    EXPECT_EQ(speakers, "R|GGRG|RR|GGGGGGRRGGGGGRGG|GGGGRGGR");
    EXPECT_EQ(hops, (std::vector<unsigned>{301, 414, 508}));
    // She is in view just for the talks in which she speaks: 2, 4 and 5. Talks 1 and 3 are the
    // guide's alone.
    EXPECT_EQ(goddessDuring, (std::vector<bool>{false, true, false, true, true}));

    // The start: the first ability of kinds 1, 2, 3 and 16, the start village revived, a game exists.
    CSavedataUtility* save = CSavedataUtility::sharedInstance();
    // No frame is stepped between the end of the last talk and these checks, so the grants must be
    // in place when the talk closes, before the fade has run.
    for (AbilityKind kind : {AbilityKind::kGreening, AbilityKind::kReviveVillage,
                             AbilityKind::kRevivePowerSpot, AbilityKind::kOrders})
    {
        const CUpgradeData first = CDatabase::sharedDatabaseUpgrade()->getDataListByKind(kind).at(0);
        EXPECT_TRUE(save->getSavedataUpgrade()->isVisible(first.id)) << unsigned(kind);
    }
    EXPECT_EQ(save->getSavedataVillage()->getLevel(67), 1u);
    EXPECT_TRUE(CSavedataUtility::sharedSavedataUser()->isInit());
    // A 3 s white fade to the temple.
    const double granted = now();
    ASSERT_TRUE(stepUntil([] { return dynamic_cast<CTempleScene*>(running()) != nullptr; }, 3.5));
    EXPECT_NEAR(now() - granted, 3.0, 0.06);
}

TEST_F(StoryScenesTest, TheEndingGathersTheVillagersChangesTheMusicAndLeadsOn)
{
    CEndingScene* ending = CEndingScene::create();
    ASSERT_NE(ending, nullptr);
    CSavedataUtility::sharedSavedataUser()->setName("星野");
    origin->replaceScene(ending, engine::Color3B::WHITE, 2.0f);
    CCharacter* guide = ending->getGuide();

    std::string speakers;
    std::vector<unsigned> hops;
    for (int talk = 1; talk <= 3; ++talk)
    {
        ASSERT_TRUE(stepUntil([] { return find<CTalkWindow>() != nullptr; }, 6.0)) << talk;
        const PlayedTalk played = playTalk(guide);
        speakers += letters(played.speakers) + "|";
        for (unsigned h : played.hops)
            hops.push_back(talk * 100 + h);
        if (talk == 3)
            EXPECT_EQ(CQuoraxSound::getInstance()->getCurrentBGM(), Music::kStory1)
                << "faded out, not yet changed";
    }

    // The farewell view is built while the chip covers the screen, 1 s after talk 3.
    step(64);
    engine::Node* holder = ending->getFarewellHolder();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(CQuoraxSound::getInstance()->getCurrentBGM(), Music::kStory2);
    std::vector<CCharacter*> villagers;
    for (engine::Node* child : holder->getChildren())
    {
        // The holder may have other children besides the villagers, so only the characters among
        // them are counted.
        if (auto* villager = dynamic_cast<CCharacter*>(child))
            villagers.push_back(villager);
    }
    ASSERT_EQ(villagers.size(), 48u);
    // Eight columns have seven gaps, so x runs from 80 to 80 + 480 = 560 in steps of about 68.6.
    const float column = 480.0f / 7.0f;
    const std::vector<CVillageData> list = CDatabase::sharedDatabaseVillage()->getDataList();
    for (int r = 0; r < 6; ++r)
    {
        for (int c = 0; c < 8; ++c)
        {
            const float x = 80.0f + static_cast<float>(c) * column;
            // Rows are 64 apart and even columns stand 24 higher. Row 1, column 2 gives x = 80 +
            // 137.1 = 217.1 and y = 360 + 64 + 24 = 448.
            const float y = 360.0f + 64.0f * static_cast<float>(r) + (c % 2 == 0 ? 24.0f : 0.0f);
            // Found near its place, drawn by its row.
            bool found = false;
            for (CCharacter* v : villagers)
            {
                // Places lie much further apart than the tolerance of 4, so no villager can match
                // two of them, and 48 found places use up all 48 villagers. The z order is the
                // negated y of the place, not of the shifted villager, so lower ones are drawn in
                // front.
                if (std::fabs(v->getPositionX() - x) <= 4.0f && std::fabs(v->getPositionY() - y) <= 4.0f &&
                    v->getLocalZOrder() == -static_cast<int>(y))
                {
                    found = true;
                }
            }
            EXPECT_TRUE(found) << "row " << r << " column " << c;
        }
    }
    EXPECT_EQ(list.size(), 67u);

    // Talk 4 belongs to the villagers; the view goes under the chip again before talk 5.
    ASSERT_TRUE(stepUntil([] { return find<CTalkWindow>() != nullptr; }, 2.0));
    const PlayedTalk crowd = playTalk(guide);
    speakers += letters(crowd.speakers) + "|";
    EXPECT_EQ(crowd.texts.at(1), "大家都最喜欢星野了！");
    // The view has to be gone before the next window is awaited, which shows that talk 5 opens
    // without the crowd.
    ASSERT_TRUE(stepUntil([&] { return ending->getFarewellHolder() == nullptr; }, 1.5));
    ASSERT_TRUE(stepUntil([] { return find<CTalkWindow>() != nullptr; }, 2.0));
    EXPECT_EQ(CQuoraxSound::getInstance()->getCurrentBGM(), Music::kStory2);
    const PlayedTalk last = playTalk(guide);
    speakers += letters(last.speakers);
    for (unsigned h : last.hops)
        hops.push_back(500 + h);

    EXPECT_EQ(speakers, "RRR|GGGRGG|RR|VVVV|GGGGGGGRRRGRRGGGGGRGRRRGRGRR");
    EXPECT_EQ(hops, (std::vector<unsigned>{101, 301, 509, 513, 519, 521, 523}));
    // The music fades out with a 5 s white fade to the congratulation scene.
    const double closed = now();
    ASSERT_TRUE(stepUntil([] { return dynamic_cast<CCongratsScene*>(running()) != nullptr; }, 5.5));
    EXPECT_NEAR(now() - closed, 5.0, 0.06);
}

} // namespace
