// The game played from the start as a player would: the shell's launch, then only touches through the view,
// a fixed seed, a stepped frame clock and a game clock that moves on only when the player waits. It checks
// the scenes reached, the save read back and the pixels of the key screens. Each chapter starts from a save
// the rules made (the earlier chapters' play, or the scenes' own calls), so each runs as a test of its own.
#include "PlaythroughPlayer.h"

#include "engine/scene/MenuItem.h"
#include "game/hud/CCockpit.h"
#include "game/hud/CCockpitLayer.h"
#include "game/map/CShrineWindow.h"
#include "game/menu/CWorldMapMenu.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataLog.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataTime.h"
#include "game/scene/CCongratsScene.h"
#include "game/scene/CReplayScene.h"
#include "game/story/CEndingScene.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace
{

using Pixel = engine::PlatformHost::Pixel;

class PlaythroughTest : public scenetest::Playthrough
{
protected:
    // Days of greening after the tutorial, by the rules' own greening (a cell at a time wherever greening
    // reaches), until map 1 is one percent short of the first rank's share. The title is running.
    void asDaysOfGreeningLeaveIt()
    {
        asTheMapTutorialLeavesIt();
        if (HasFatalFailure())
            return;
        CSavedataUser* user = save()->getSavedataUser();
        const float goal = CDatabase::sharedDatabaseGameParameter()->getRankUpRecoveryRate(0);
        while (save()->getRankRecoveryRate().first < goal - 0.01f)
        {
            const CMapData next =
                findCell([](const CMapData& c) { return c.isLand && !isGreen(c) && save()->canGreen(c); });
            ASSERT_NE(next.id, 0u);
            greenByTheRules(next);
        }
        user->setStamina(user->getStaminaMax());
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

TEST_F(PlaythroughTest, TheTempleSendsTheNewGodToTheMapWhereTheGuideLeadsThroughTheElevenMarkedCells)
{
    ASSERT_NE(newGameAtTheTemple(), nullptr);
    ASSERT_TRUE(readAll()); // the guide's welcome, ending with an arrow at the map button
    tap(640.0f - 72.0f, 130.0f);
    ASSERT_TRUE(playUntil<CMapScene>("", 600));
    app->stepFrames(30, kStep);
    // The map's first talk over the field: its window at the bottom, the desert around the start above.
    EXPECT_NE(shownInRunning<CTalkWindow>(), nullptr);
    CSavedataUser* user = save()->getSavedataUser();
    for (unsigned step = user->getStep(); step <= 10; step = user->getStep())
    {
        ASSERT_TRUE(readAll());
        const CMapData marked =
            findCell([step](const CMapData& c) { return c.flagType == 5 && c.flagNo == int32_t(step + 1); });
        ASSERT_NE(marked.id, 0u) << "step " << step;
        // Anything but the marked cell does nothing while the guide leads.
        if (step == 0)
        {
            const CMapData other = findCell(
                [](const CMapData& c) {
                    return c.isLand && c.flagType != 5 && !isGreen(c) && save()->canGreen(c) &&
                           !save()->isGimmickActive(c);
                });
            ASSERT_NE(other.id, 0u);
            tapCell(other);
            EXPECT_FALSE(isGreen(other));
        }
        tapCell(marked);
        ASSERT_TRUE(isGreen(marked)) << "step " << step;
        ASSERT_EQ(user->getStep(), step + 1);
    }
    ASSERT_TRUE(readAll());
    // The talk of step 6, level 2's and the ruins' came on the way.
    for (unsigned flag : {2u, 3u, 4u, 5u})
        EXPECT_TRUE(user->isTutorialFlag(flag)) << flag;
    EXPECT_EQ(save()->getLevelInfo().level, 2u);
    EXPECT_FALSE(user->isTutorialFlag(9));

    // Before the tutorial's end the background pass writes nothing.
    awayFor(60);
    EXPECT_FALSE(fileExists(app->writablePath() + "user.dat"));
}

TEST_F(PlaythroughTest, AfterTheMarkedCellsARevivedRuinTheGoddessesGiftAndALongPressEndTheTutorial)
{
    asTheMarkedCellsLeaveIt();
    if (HasFatalFailure())
        return;
    fromTheTitleToTheMap();
    if (HasFatalFailure())
        return;
    CSavedataUser* user = save()->getSavedataUser();

    // The ruins: a tap shows what they cost, the second revives them; the goddess's gift follows.
    const CMapData ruin = ruinInReach();
    ASSERT_NE(ruin.id, 0u);
    tapCell(ruin);
    EXPECT_FALSE(CSavedataUtility::sharedSavedataVillage()->isRevived(uint32_t(ruin.objectId)));
    tapCell(ruin);
    ASSERT_TRUE(CSavedataUtility::sharedSavedataVillage()->isRevived(uint32_t(ruin.objectId)));
    EXPECT_LT(save()->getLevelInfo().level, 3u) << "the revival must not skip the goddess's lessons";
    ASSERT_TRUE(playOn([user] { return user->isTutorialFlag(7); }, "", 30 * 20));
    ASSERT_TRUE(readAll());
    EXPECT_EQ(user->getGoddess(), 5u);

    // A long press with the goddess's energy greens the cells around at once.
    const CMapData desert = nearestDesert();
    ASSERT_NE(desert.id, 0u);
    holdCell(desert, 2.5f);
    EXPECT_TRUE(isGreen(desert));
    EXPECT_EQ(user->getGoddess(), 4u);

    // Greening on, a tap at a time, until the guide's last lesson.
    for (int taps = 0; taps < 100 && !user->isTutorialFlag(9); ++taps)
    {
        ASSERT_TRUE(readAll());
        if (user->isTutorialFlag(9))
            break;
        const CMapData next = nearestDesert();
        ASSERT_NE(next.id, 0u);
        tapCell(next);
    }
    ASSERT_TRUE(readAll());
    ASSERT_TRUE(user->isTutorialFlag(9));
    ASSERT_NE(mapScene(), nullptr);
    EXPECT_GE(save()->getLevelInfo().level, 3u);

    // The tutorial's end is kept: the background pass writes it, and a fresh read finds it.
    awayFor(60);
    CSavedataUtility reread;
    reread.load();
    EXPECT_TRUE(reread.getSavedataUser()->isTutorialFlag(9));
    EXPECT_EQ(reread.getSavedataUser()->getStep(), user->getStep());
    EXPECT_EQ(reread.getSavedataUser()->getExp(), user->getExp());
    EXPECT_TRUE(reread.getSavedataVillage()->hasRevivedVillage());
    EXPECT_EQ(reread.getSavedataUser()->getName(), "星野");

    // A copy of this save for measuring the frame rates of the temple and the map (bench/game_fps.sh).
    if (const char* keep = std::getenv("QX_PLAYTHROUGH_KEEP_SAVE"); keep != nullptr && *keep != '\0')
    {
        std::error_code error;
        std::filesystem::create_directories(keep, error);
        std::filesystem::copy(app->writablePath(), keep,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing,
                              error);
        EXPECT_FALSE(error) << error.message();
    }
}

TEST_F(PlaythroughTest, DaysOfGreeningAndANightAwayGrowThePopulationButNotYetTheRank)
{
    asDaysOfGreeningLeaveIt();
    if (HasFatalFailure())
        return;
    CSavedataUser* user = save()->getSavedataUser();
    const CDatabaseGameParameter* rules = CDatabase::sharedDatabaseGameParameter();

    // The title's start continues the game in the temple; the HUD's right button leads to the map.
    fromTheTitleToTheMap();
    if (HasFatalFailure())
        return;

    // A night away: the revived villages grow.
    while (user->getPopulation() < rules->getRankUpPopulation(0))
        awayFor(CSavedataUtility::kMaxBackgroundSeconds);
    ASSERT_TRUE(readAll());
    EXPECT_EQ(user->getRank(), 0u) << "map 1 is not green enough yet";

    // What grew while away is written by the next background pass.
    awayFor(60);
    CSavedataUtility reread;
    reread.load();
    EXPECT_GE(reread.getSavedataUser()->getPopulation(), rules->getRankUpPopulation(0));
}

TEST_F(PlaythroughTest, TheLastCellsByTouchBringRankOneAndItsStory)
{
    // As the chapter before leaves it: the population the rank asks for, grown while away.
    asDaysOfGreeningLeaveIt();
    if (HasFatalFailure())
        return;
    CSavedataUser* user = save()->getSavedataUser();
    const CDatabaseGameParameter* rules = CDatabase::sharedDatabaseGameParameter();
    const float goal = rules->getRankUpRecoveryRate(0);
    user->setPopulation(rules->getRankUpPopulation(0));
    fromTheTitleToTheMap();
    if (HasFatalFailure())
        return;

    // The last cells by touch; when tired, the player rests an hour. The cell that reaches the share
    // brings the rank.
    for (int taps = 0; user->getRank() == 0 && taps < 80; ++taps)
    {
        ASSERT_TRUE(readAll(30 * 60, 10));
        if (user->getRank() > 0 || running<CMapScene>() == nullptr)
            break;
        if (user->getStamina() == 0)
        {
            awayFor(3600);
            ASSERT_TRUE(playOn([user] { return user->getStamina() > 0; }, "", 120)); // the clock's next step
            continue;
        }
        const CMapData next = nearestDesert();
        ASSERT_NE(next.id, 0u);
        tapCell(next);
        app->stepFrames(6, kStep); // the greening runs 0.02 s a cell
    }
    ASSERT_EQ(user->getRank(), 1u);
    EXPECT_GE(save()->getMapRecoveryRate(1), goal);

    // The rank-up show, then its story, then the map again.
    ASSERT_TRUE(playUntil<CStoryScene>("", 60 * 30));
    ASSERT_TRUE(playUntil<CMapScene>("", 60 * 240));
    {
        CSavedataUtility reread;
        reread.load();
        EXPECT_EQ(reread.getSavedataUser()->getRank(), 1u);
        EXPECT_GE(reread.getSavedataUser()->getPopulation(), rules->getRankUpPopulation(0));
    }
}

TEST_F(PlaythroughTest, AtRankOneTheWorldMapOpensTheNextArea)
{
    // The save as the chapter before leaves it, by the rules: map 1 green to the rank's share, the
    // population the rank asks for, and the rank itself with its story seen.
    asDaysOfGreeningLeaveIt();
    if (HasFatalFailure())
        return;
    CSavedataUser* user = save()->getSavedataUser();
    const CDatabaseGameParameter* rules = CDatabase::sharedDatabaseGameParameter();
    while (save()->getRankRecoveryRate().first < rules->getRankUpRecoveryRate(0))
    {
        const CMapData next =
            findCell([](const CMapData& c) { return c.isLand && !isGreen(c) && save()->canGreen(c); });
        ASSERT_NE(next.id, 0u);
        greenByTheRules(next);
    }
    user->setPopulation(rules->getRankUpPopulation(0));
    user->addRank(1);
    user->setStamina(user->getStaminaMax());
    fromTheTitleToTheMap();
    if (HasFatalFailure())
        return;

    // The world map by the HUD's left button: the second area has opened; a tap there goes to its map.
    ASSERT_TRUE(readAll());
    tapNode(mapScene()->getCockpit()->getLayer()->mpLeftButton);
    app->stepFrames(40, kStep);
    auto* world = dynamic_cast<CWorldMapMenu*>(mapScene()->getCockpit()->getItem());
    ASSERT_NE(world, nullptr);
    // The world map's panel, its pressed first tab (where the player stands) beside an orange one.
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(60, 400), Pixel{255, 247, 228, 255}, 6));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(60, 230), Pixel{208, 96, 32, 255}, 6));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(190, 230), Pixel{255, 154, 58, 255}, 6));
    engine::MenuItem* second = world->getLayer()->getAreaItems().at(1);
    ASSERT_TRUE(second->isEnabled());
    CMapScene* first = mapScene();
    tapNode(second);
    ASSERT_TRUE(playOn([first] { return mapScene() != nullptr && mapScene() != first; }, "", 600));
    ASSERT_TRUE(readAll());
    EXPECT_EQ(user->getMap(), 2u);
    {
        CSavedataUtility reread;
        reread.load();
        EXPECT_EQ(reread.getSavedataUser()->getMap(), 2u);
    }
}

TEST_F(PlaythroughTest, AnOfferingAtARevivedShrineStartsAFestivalThatTheSaveKeeps)
{
    asTheMapTutorialLeavesIt();
    if (HasFatalFailure())
        return;
    // Later in the game, by the rules: the first map with a shrine is open and the player is there; the land
    // around the shrine is green, the shrine was revived and held a festival whose offering it remembers,
    // and the temple has brought in those items again.
    unsigned mapNo = 0;
    const CMapData shrine = toTheMapOfAShrine(0, mapNo);
    ASSERT_NE(mapNo, 0u);
    const uint32_t shrineId = uint32_t(shrine.objectId);
    CSavedataShrine* shrines = CSavedataUtility::sharedSavedataShrine();
    shrines->setEnabled(shrineId, true);
    for (unsigned slot = 0; slot < 3; ++slot)
    {
        shrines->setItem(shrineId, slot, slot + 1);
        CSavedataUtility::sharedSavedataItem()->addGet(slot + 1, 1);
        CSavedataUtility::sharedSavedataItem()->setStock(slot + 1, 3);
    }
    const unsigned festivals = CSavedataUtility::sharedSavedataLog()->getShrine();

    // From the title through the temple to that map; a tap on the shrine opens its window with the last
    // offering placed again; its OK starts the festival.
    fromTheTitleToTheMap();
    if (HasFatalFailure())
        return;
    tapCell(shrine);
    app->stepFrames(20, kStep);
    CShrineWindow* window = shownInRunning<CShrineWindow>();
    ASSERT_NE(window, nullptr) << "the shrine tap opened no window";
    EXPECT_EQ(window->getLayer()->getUnits()[0].item.id, 1u);
    // The window over the map: its cream panel, the orange "举办祭典" button, the sea beside it.
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(60, 400), Pixel{255, 247, 228, 255}, 6));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(400, 192), Pixel{255, 154, 58, 255}, 6));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(630, 240), Pixel{58, 138, 224, 255}, 12));
    tapNode(window->getLayer()->getOKButton());
    ASSERT_TRUE(readAll()); // a new festival is announced first
    EXPECT_EQ(CSavedataUtility::sharedSavedataLog()->getShrine(), festivals + 1);
    EXPECT_GT(shrines->getTime(shrineId), 0.0f);
    EXPECT_EQ(shownInRunning<CShrineWindow>(), nullptr);
    EXPECT_EQ(CSavedataUtility::sharedSavedataItem()->getStock(1), 2u);

    // The background pass keeps it: a fresh read finds the festival running.
    awayFor(60);
    CSavedataUtility reread;
    reread.load();
    EXPECT_GT(reread.getSavedataShrine()->getTime(shrineId), 0.0f);
    EXPECT_EQ(reread.getSavedataLog()->getShrine(), festivals + 1);
}

} // namespace
