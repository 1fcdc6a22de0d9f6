/*
 * Checks the rules that decide which cells can be greened, what can be recovered or broken, and
 * when areas, missions and the share bonus open up. SetUp builds a world of two maps; the tests
 * then change green cells, cleared flags, abilities or section values and ask data() for the
 * verdict, mostly both before and after the change. Two table tests need no world, as they call
 * static functions of CSavedataUtility.
 */
#include "RulesTestSupport.h"

namespace
{

using savedatatest::RulesFixture;

// Map 1: a village 2 x 2 at (10, 10) (id 31), a power spot at (20, 10) (id 1), a shrine at (30, 10)
// (id 1), a big rock at (10, 20), a small rock at (5, 5), a treasure at (6, 5), a big magma at (20, 20),
// a spring at (25, 25); the cell (3, 3) is not land.
class GreeningTest : public RulesFixture
{
protected:
    void SetUp() override
    {
        RulesFixture::SetUp();
        makeWorld(2,
                  [](qxtest::MapBuilder& b)
                  {
                      // Runs for each map of the world. Map 2 stays bare, which
                      // RulesFollowTheCurrentMap relies on.
                      if (b.build()->mMapNo != 1)
                          return;
                      // placeObject takes position, size, kind (1 village, 2 power spot, 3 shrine)
                      // and id; placeGimmick takes position and gimmick kind.
                      b.placeObject(10, 10, 2, 2, 1, 31)
                          .placeObject(20, 10, 1, 1, 2, 1)
                          .placeObject(30, 10, 1, 1, 3, 1)
                          .placeGimmick(10, 20, 2)
                          .placeGimmick(5, 5, 1)
                          .placeGimmick(6, 5, 7)
                          .placeGimmick(20, 20, 6)
                          .placeSpringBridge(25, 25, 1)
                          .setLand(3, 3, false);
                  });
    }

    // Cells are always of map 1, while the rule itself follows the user's current map, so this is
    // meant for tests that stay on map 1.
    bool canGreen(int x, int y) { return data().canGreen(cellOf(1, x, y)); }
};

TEST_F(GreeningTest, DesertNextToAFootholdCanBeGreened)
{
    EXPECT_FALSE(canGreen(2, 2));
    // The green cell (2, 3) shares an edge with (2, 2) and (1, 3), but only a corner with (1, 2).
    setGreen(1, 2, 3);
    EXPECT_TRUE(canGreen(2, 2));
    EXPECT_TRUE(canGreen(1, 3));
    EXPECT_FALSE(canGreen(2, 3)) << "a green cell is never greenable again";
    EXPECT_FALSE(canGreen(1, 2)) << "diagonal is not a neighbour";

    // A green cell that is not land is no foothold.
    setGreen(1, 3, 3);
    // (3, 3) is the only green neighbour of (4, 3), so the refusal comes from that cell not being
    // land.
    EXPECT_FALSE(canGreen(4, 3));
}

// Going west or east changes the map number by one, and going past y = 0 raises it by three, so
// the row of maps 7 to 9 lies beyond y = 0. From map 5, (10, 0) touches map 8 at (10, 29). Outer
// edges and map numbers outside 1 to 9 have no neighbour.
TEST(BorderNeighbourTest, AnEdgeCellTouchesTheMapBesideIt)
{
    // Maps 1 to 9 in rows of three; cells 40 x 30.
    using Cell = CSavedataUtility::BorderCell;
    const struct
    {
        unsigned map;
        int x;
        int y;
        // Order matters, as results are compared by index: the neighbour across x comes before the
        // one across y.
        std::vector<Cell> touching;
    } cases[] = {
        {5, 10, 10, {}},
        {5, 0, 10, {{4, 39, 10}}},
        {5, 39, 10, {{6, 0, 10}}},
        {5, 10, 0, {{8, 10, 29}}},
        {5, 10, 29, {{2, 10, 0}}},
        {5, 0, 0, {{4, 39, 0}, {8, 0, 29}}},
        {5, 39, 29, {{6, 0, 29}, {2, 39, 0}}},
        {1, 0, 10, {}},
        {4, 0, 10, {}},
        {7, 0, 10, {}},
        {3, 39, 10, {}},
        {6, 39, 10, {}},
        {9, 39, 10, {}},
        {7, 10, 0, {}},
        {9, 10, 0, {}},
        {1, 10, 29, {}},
        {3, 10, 29, {}},
        {6, 10, 0, {{9, 10, 29}}},
        {4, 10, 29, {{1, 10, 0}}},
        {0, 0, 0, {}},
        {10, 0, 0, {}},
    };
    for (const auto& c : cases)
    {
        const CSavedataUtility::BorderCells got = CSavedataUtility::getBorderNeighbours(c.map, c.x, c.y);
        // Only the first count entries of cells are part of the result.
        std::vector<Cell> cells(got.cells.begin(), got.cells.begin() + got.count);
        ASSERT_EQ(cells.size(), c.touching.size()) << "map " << c.map << " (" << c.x << ", " << c.y << ")";
        for (size_t i = 0; i < cells.size(); ++i)
        {
            EXPECT_EQ(cells[i].mapNo, c.touching[i].mapNo)
                << "map " << c.map << " (" << c.x << ", " << c.y << ")";
            EXPECT_EQ(cells[i].x, c.touching[i].x) << "map " << c.map << " (" << c.x << ", " << c.y << ")";
            EXPECT_EQ(cells[i].y, c.touching[i].y) << "map " << c.map << " (" << c.x << ", " << c.y << ")";
        }
    }
    // A world of fewer maps has no neighbour beyond its last one.
    EXPECT_EQ(CSavedataUtility::getBorderNeighbours(1, 10, 0, 2).count, 0u);
    // With two maps, the edge at y = 0 would lead to map 4 and is dropped, while the east edge
    // leads to map 2 and stays.
    EXPECT_EQ(CSavedataUtility::getBorderNeighbours(1, 39, 10, 2).count, 1u);
}

// No cell is green here, so the revived object alone makes its neighbours greenable. A village
// counts from level 1, a power spot or shrine once enabled.
TEST_F(GreeningTest, RevivedObjectsAreFootholds)
{
    EXPECT_FALSE(canGreen(12, 10));
    // The village covers (10, 10) to (11, 11), so (12, 10) touches its east side and (10, 9) its
    // side towards y = 0.
    data().getSavedataVillage()->setLevel(31, 1);
    EXPECT_TRUE(canGreen(12, 10));
    EXPECT_TRUE(canGreen(10, 9));

    EXPECT_FALSE(canGreen(21, 10));
    data().getSavedataPowerSpot()->setEnabled(1, true);
    EXPECT_TRUE(canGreen(21, 10));

    EXPECT_FALSE(canGreen(30, 11));
    data().getSavedataShrine()->setEnabled(1, true);
    EXPECT_TRUE(canGreen(30, 11));
}

TEST_F(GreeningTest, ABigGimmickIsRecoverableFromAnyOfItsCells)
{
    EXPECT_FALSE(data().canRecoverGimmick(cellOf(1, 10, 20)));
    // Touches only the bottom-right cell (11, 21).
    setGreen(1, 12, 21);
    // Three of these cells have no green neighbour themselves; the answer must come from the whole
    // 2 x 2 gimmick, whichever cell is asked.
    for (const auto& [x, y] : {std::pair{10, 20}, {11, 20}, {10, 21}, {11, 21}})
    {
        EXPECT_TRUE(data().canRecoverGimmick(cellOf(1, x, y))) << x << "," << y;
    }
    EXPECT_FALSE(data().canRecoverGimmick(cellOf(1, 0, 0))) << "no gimmick";
}

TEST_F(GreeningTest, AnObjectIsRecoverableOnceAnyCellTouchingItIsGreen)
{
    EXPECT_FALSE(data().canRecoverObject(cellOf(1, 10, 10)));
    // Touches the village only at (11, 11), yet (10, 10) becomes recoverable too. The power spot
    // at (20, 10) has no green beside it and stays refused.
    setGreen(1, 12, 11);
    EXPECT_TRUE(data().canRecoverObject(cellOf(1, 10, 10)));
    EXPECT_TRUE(data().canRecoverObject(cellOf(1, 11, 11)));
    EXPECT_FALSE(data().canRecoverObject(cellOf(1, 20, 10)));
}

TEST_F(GreeningTest, GimmicksStayActiveUntilTheirAnchorIsCleared)
{
    EXPECT_TRUE(data().isGimmickActive(cellOf(1, 11, 21)));
    // (11, 21) belongs to the big rock anchored at (10, 20). Lookups go from any cell to the
    // anchor, so a flag set on another cell has no effect.
    setGimmickCleared(1, 11, 21);
    EXPECT_TRUE(data().isGimmickActive(cellOf(1, 11, 21))) << "the flag sits on the anchor";
    setGimmickCleared(1, 10, 20);
    EXPECT_FALSE(data().isGimmickActive(cellOf(1, 11, 21)));
    EXPECT_FALSE(data().isGimmickActive(cellOf(1, 0, 0)));

    // A spring reads the same flag the other way round: it is inactive until its cell is marked as
    // cleared.
    EXPECT_TRUE(data().isInactiveSpringOrBridge(cellOf(1, 25, 25)));
    setGimmickCleared(1, 25, 25);
    EXPECT_FALSE(data().isInactiveSpringOrBridge(cellOf(1, 25, 25)));
}

TEST_F(GreeningTest, BreakingNeedsTheAbilityOfTheGimmick)
{
    EXPECT_TRUE(data().canBreakGimmick(cellOf(1, 6, 5))) << "a treasure needs no ability";
    EXPECT_FALSE(data().canBreakGimmick(cellOf(1, 5, 5)));
    EXPECT_FALSE(data().canBreakGimmick(cellOf(1, 20, 20)));
    // Each ability opens its own kind only: big magma gives way now, while the small rock still
    // waits for kBreakRock.
    unlockKind(AbilityKind::kBreakBigMagma, 1);
    EXPECT_TRUE(data().canBreakGimmick(cellOf(1, 20, 20)));
    EXPECT_FALSE(data().canBreakGimmick(cellOf(1, 5, 5)));
    unlockKind(AbilityKind::kBreakRock, 1);
    EXPECT_TRUE(data().canBreakGimmick(cellOf(1, 5, 5)));
    // A cell without a gimmick is refused although getGimmickBreaker(0) is kNone, so kNone alone
    // does not mean breakable.
    EXPECT_FALSE(data().canBreakGimmick(cellOf(1, 0, 0)));
}

// kNone covers three cases: no gimmick (0), a treasure, and numbers past the last kind.
TEST(GimmickBreakerTest, EachGimmickKindHasItsOwnAbility)
{
    const struct
    {
        unsigned gimmick;
        AbilityKind ability;
    } cases[] = {
        {0, AbilityKind::kNone},
        {GimmickKind::kRock, AbilityKind::kBreakRock},
        {GimmickKind::kBigRock, AbilityKind::kBreakBigRock},
        {GimmickKind::kIce, AbilityKind::kBreakIce},
        {GimmickKind::kBigIce, AbilityKind::kBreakBigIce},
        {GimmickKind::kMagma, AbilityKind::kBreakMagma},
        {GimmickKind::kBigMagma, AbilityKind::kBreakBigMagma},
        {GimmickKind::kTreasure, AbilityKind::kNone},
        {GimmickKind::kTreasure + 1, AbilityKind::kNone},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(CSavedataUtility::getGimmickBreaker(c.gimmick), c.ability) << "gimmick " << c.gimmick;
    }
}

TEST_F(GreeningTest, NewlyOpenedAreas)
{
    EXPECT_FALSE(data().isMapNewlyOpened(1));
    EXPECT_FALSE(data().isMapNewlyOpened(0));
    user()->setRank(3);
    EXPECT_FALSE(data().isMapNewlyOpened(5)) << "map 5 needs rank 4";
    user()->setRank(4);
    EXPECT_TRUE(data().isMapNewlyOpened(5));
    // Ends the newly opened state of map 5 even though the rank still suffices.
    user()->setTutorialFlag(15, true);
    EXPECT_FALSE(data().isMapNewlyOpened(5));
    // Rank 0 leaves the clear flag as the only reason to open. Map 6 is asked because flag 15 has
    // already settled map 5.
    user()->setRank(0);
    user()->setClear(true);
    EXPECT_TRUE(data().isMapNewlyOpened(6)) << "a cleared game opens every map";
}

TEST_F(GreeningTest, TrialAndShareBonusOffers)
{
    EXPECT_FALSE(data().isMissionUnlocked());
    // Missions need both this flag and a revived village other than 67, so the flag with village
    // 67 alone is not enough.
    user()->setTutorialFlag(35, true);
    data().getSavedataVillage()->setLevel(67, 1);
    EXPECT_FALSE(data().isMissionUnlocked()) << "the start village does not count";
    data().getSavedataVillage()->setLevel(31, 1);
    EXPECT_TRUE(data().isMissionUnlocked());

    // The bonus needs a play value of 2 with the twitter and goddess values at 0. Each is put back
    // before the next is changed, so every refusal has a single cause.
    time()->setPlay(2);
    EXPECT_TRUE(data().canShowShareBonus());
    time()->setTwitter(1);
    EXPECT_FALSE(data().canShowShareBonus());
    time()->setTwitter(0);
    user()->setGoddess(1);
    EXPECT_FALSE(data().canShowShareBonus());
    user()->setGoddess(0);
    time()->setPlay(1);
    EXPECT_FALSE(data().canShowShareBonus());
}

TEST_F(GreeningTest, SavesAfterAGimmickOnlyOnceTheBasicTutorialIsDone)
{
    // Any change makes the user section dirty, and a save clears that, so the dirty flag shows
    // whether a save took place.
    user()->setWing(7);
    data().saveIfBasicTutorialDone();
    EXPECT_TRUE(user()->isDirty());
    user()->setTutorialFlag(9, true);
    data().saveIfBasicTutorialDone();
    EXPECT_FALSE(user()->isDirty());
}

TEST_F(GreeningTest, RulesFollowTheCurrentMap)
{
    setGreen(1, 2, 3);
    // The green cell lies on map 1, so the same position on map 2 has no foothold. canGreenOnMap
    // is given its map and still answers for map 1.
    user()->setMap(2);
    EXPECT_FALSE(data().canGreen(cellOf(2, 2, 2)));
    EXPECT_TRUE(data().canGreenOnMap(1, cellOf(1, 2, 2)));
}

} // namespace
