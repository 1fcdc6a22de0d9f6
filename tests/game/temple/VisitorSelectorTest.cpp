/*
 * Checks how the temple chooses its visitors and how the player, the guide and the ability menu
 * react in a running scene. The selector tests need no scene: they set village levels and waiting
 * times in the save, ask the selector for a village and its item, and read back what the choice
 * has written to the save. The later tests use the plain temple fixture, enter a whole temple and
 * compare positions, child nodes and sound counts after a set time.
 */
#include "TempleTestSupport.h"

#include "engine/actions/Action.h"
#include "game/data/CDatabaseVillage.h"
#include "game/savedata/CSavedataItem.h"
#include "game/temple/CTemplePlayer.h"
#include "game/temple/CTempleRummy.h"
#include "game/temple/CTempleVisitor.h"
#include "game/temple/CTempleVisitorSelector.h"
#include "game/temple/TempleGeometry.h"

#include <gtest/gtest.h>

namespace
{

using templetest::TempleTest;

class VisitorSelectorTest : public TempleTest
{
protected:
    void SetUp() override
    {
        TempleTest::SetUp();
        if (HasFatalFailure())
            return;
        selector = CTempleVisitorSelector::create();
        ASSERT_NE(selector, nullptr);
        // The fixture holds its own reference for the length of the test and gives it back in
        // TearDown.
        selector->retain();
    }

    void TearDown() override
    {
        // Still null if SetUp stopped early.
        if (selector != nullptr)
            selector->release();
        TempleTest::TearDown();
    }

    // Revived at that level and waiting for its own interval (not ready).
    static void revive(unsigned id, unsigned level, bool ready)
    {
        villages()->setLevel(id, level);
        // An item time of 0 makes the village ready; 100 leaves it waiting.
        villages()->setItemTime(id, ready ? 0 : 100);
    }

    // Priority 0 lets villages of any category through here, while another number asks for that
    // category. A result with village id 0 means that none was found.
    CTempleVisitorSelector::tVillageItemSet select(unsigned priority)
    {
        return selector->selectVillageItem(villages()->getRevivedUnits(), priority);
    }

    CTempleVisitorSelector* selector = nullptr;
};

TEST_F(VisitorSelectorTest, ReadyVillagesAreServedHighestIdFirstAndThenWaitTheirInterval)
{
    revive(3, 1, true);
    revive(12, 1, true);
    const CTempleVisitorSelector::tVillageItemSet first = select(0);
    EXPECT_EQ(first.village.id, 12u);
    // Choosing a village writes its interval into its item time. Village 12 is therefore no longer
    // ready, and the next call falls to village 3.
    EXPECT_EQ(villages()->findUnit(12)->itemtime, first.village.interval);
    EXPECT_EQ(select(0).village.id, 3u);
}

TEST_F(VisitorSelectorTest, AReadyTownSendsItsItemsInTurn)
{
    revive(1, 2, true); // two item frames: 1 and 2
    // The save holds the item sent last, so after 1 comes 2, and after 2 the turn goes back to 1.
    villages()->setItem(1, 1);
    EXPECT_EQ(select(0).item.id, 2u);
    EXPECT_EQ(villages()->getItem(1), 2u);
    // The first choice set the village waiting again; without this reset the second call would not
    // take the path for ready villages.
    villages()->setItemTime(1, 0);
    EXPECT_EQ(select(0).item.id, 1u);
    EXPECT_EQ(villages()->getItem(1), 1u);
}

TEST_F(VisitorSelectorTest, APriorityNoVillageServesMakesNoVisitor)
{
    revive(1, 1, false); // food
    revive(2, 1, true);  // food
    // Village 2 is ready, yet it is passed over: readiness does not outweigh the priority.
    EXPECT_EQ(select(2).village.id, 0u);
    // createVisitor() takes the priority from the save, whereas select() is handed it as an
    // argument.
    temple()->setPriority(2);
    EXPECT_EQ(selector->createVisitor(), nullptr);
    // Priority 1 takes them.
    EXPECT_EQ(select(1).village.id, 2u);
    temple()->setPriority(1);
    CTempleVisitor* visitor = selector->createVisitor();
    ASSERT_NE(visitor, nullptr);
    EXPECT_EQ(visitor->getVillage().category, 1u);
}

TEST_F(VisitorSelectorTest, WithoutReadyVillagesTheDrawFavoursItemsWhoseBonusIsStillToBeHad)
{
    revive(1, 3, false);
    revive(2, 3, false);
    // Every item of village 1 has its bonus; village 2 none: whenever the preference applies, village 2
    // comes.
    for (unsigned id : {1u, 2u, 3u})
    {
        CSavedataUtility::sharedSavedataItem()->setBonus(id, true);
    }
    unsigned fromTwo = 0;
    // With 400 draws about 300 should go to village 2, and the limits are 260 and 340. The seeded
    // random engine makes the result repeatable.
    const unsigned draws = 400;
    for (unsigned n = 0; n < draws; ++n)
    {
        fromTwo += select(0).village.id == 2 ? 1 : 0;
    }
    // Half preferred (always 2), half uniform (2 half of the time): about three quarters.
    EXPECT_GT(fromTwo, draws * 65 / 100);
    EXPECT_LT(fromTwo, draws * 85 / 100);
}

TEST_F(VisitorSelectorTest, ThePeriodFollowsTheFeverAndTheVisitAbility)
{
    selector->restart(false);
    EXPECT_FLOAT_EQ(selector->getTimer().getDuration(), 8.0f);
    EXPECT_EQ(selector->getTimer().getElapsed(), 0.0f);
    // With true the timer starts with its whole period already elapsed, 8 of 8 seconds, so a
    // visitor is due at once.
    selector->restart(true);
    EXPECT_FLOAT_EQ(selector->getTimer().getElapsed(), 8.0f);
    setAbilityLevel(AbilityKind::kVisitors, 5);
    user()->setPopulation(100000);
    selector->restart(false);
    // The ability at level 5 and the population of 100000 together take 3 seconds off, which
    // leaves 5.
    EXPECT_FLOAT_EQ(selector->getTimer().getDuration(), 8.0f - 2.0f - 1.0f);
    temple()->setFeverTime(10.0f);
    selector->restart(false);
    // A fever replaces the shortened period instead of reducing it further: 0.4 seconds, not 5
    // minus something.
    EXPECT_FLOAT_EQ(selector->getTimer().getDuration(), 0.4f);
}

TEST_F(TempleTest, EachCatchPushesThePlayerBackUnlessTheNoRecoilAbilityIsOwned)
{
    CTempleScene* scene = enterTemple();
    CTemplePlayer* player = scene->getPlayer();
    const engine::Vec2 base = player->getPosition();
    for (int n = 0; n < 10; ++n)
    {
        // Two frames apart: an action makes no progress in the frame it starts.
        player->onGetItem(90.0f);
        frames(2);
    }
    // The ten pushes together leave the player 20 units below its base; the wait below gives it
    // time to return.
    EXPECT_NEAR(player->getPositionY(), base.y - 20.0f, 0.01f);
    EXPECT_EQ(sound->count(3), 10);
    wait(1.5f);
    EXPECT_NEAR(player->getPositionX(), base.x, 0.01f);
    EXPECT_NEAR(player->getPositionY(), base.y, 0.01f);

    setAbilityLevel(AbilityKind::kNoRecoil, 1);
    // The ability is bought while the scene is already running, so the scene has to pass it on
    // before the next catch.
    scene->updatePlayer();
    player->onGetItem(90.0f);
    frames(2);
    // Compared exactly, without a tolerance, because the player must not have moved at all. The
    // catch sound still plays, as the eleventh.
    EXPECT_EQ(player->getPosition(), base);
    EXPECT_EQ(sound->count(3), 11);
}

TEST_F(TempleTest, TheGuideHopsThroughAFeverAtTheDanceAbilitysPace)
{
    EXPECT_EQ(CTempleRummy::getHopSeconds(false), 0.3f);
    EXPECT_EQ(CTempleRummy::getHopSeconds(true), 0.15f);
    CTempleScene* scene = enterTemple();
    CTempleRummy* rummy = scene->getRummy();
    rummy->showChargeEffect();
    rummy->showChargeEffect();
    unsigned particles = 0;
    for (engine::Node* child : rummy->getBodyNode()->getChildren())
    {
        particles += child->getTag() == CTempleRummy::kParticleTag ? 1 : 0;
    }
    // Two calls leave a single tagged particle node, so the charge effect does not pile up.
    EXPECT_EQ(particles, 1u);
    rummy->startHopping();
    // One and a half hops of 0.3 seconds, which catches the body away from its resting place.
    wait(0.45f);
    EXPECT_NE(rummy->getBodyNode()->getPosition(), engine::Vec2::ZERO);
    rummy->stopHopping();
    // Longer than one hop, so a hop under way has time to end at zero.
    wait(0.4f);
    EXPECT_EQ(rummy->getBodyNode()->getPosition(), engine::Vec2::ZERO);
}

} // namespace

#include "game/hud/CCockpit.h"
#include "game/menu/CUpgradeMenu.h"

namespace
{

TEST_F(TempleTest, TouchingThePlayersBodyOpensTheAbilityMenu)
{
    CTempleScene* scene = enterTemple();
    const engine::Vec2 body = scene->getPlayer()->getBodyCenter();
    // The two taps lie half a unit either side of 70 units from the body's centre: 70.5 misses and
    // 69.5 hits.
    tap(body.x + 70.5f, body.y);
    frames(1);
    EXPECT_EQ(scene->getCockpit()->getItem(), nullptr);
    tap(body.x + 69.5f, body.y);
    wait(0.5f);
    EXPECT_NE(dynamic_cast<CUpgradeMenu*>(scene->getCockpit()->getItem()), nullptr);
    // Counted after both taps, so the one that missed made no sound.
    EXPECT_EQ(sound->count(0), 1);
}

} // namespace
