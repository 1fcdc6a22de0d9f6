/*
 * Plays ten minutes of a new game one second at a time on a small built map, then checks that a
 * save and reload give back the same state. The fixture lays out the world, a helper greens land
 * for stamina, and the test loop drives clock, population, festival, order and village rules
 * together. Each milestone is guarded by a flag so that it happens once. At the end a tuple of
 * values read from the running game is compared with the same tuple read from a second instance
 * loaded from the stored files.
 */
#include "game/data/CDatabaseCombo.h"
#include "game/data/CDatabaseMap.h"

#include "RulesTestSupport.h"

#include <algorithm>
#include <tuple>

namespace
{

using savedatatest::RulesFixture;

// The start village 67 at (20, 20), the small village 31 at (24, 23), client 1's standing point (23, 20)
// and shrine 1 at (18, 23) on map 1.
class DayOfPlayTest : public RulesFixture
{
protected:
    void SetUp() override
    {
        RulesFixture::SetUp();
        // The last argument of each placeObject call is the object's id; the one before it is 1
        // for both villages and 3 for the shrine.
        makeWorld(1,
                  [](qxtest::MapBuilder& b)
                  {
                      b.placeObject(20, 20, 2, 2, 1, 67)
                          .placeObject(24, 23, 1, 1, 1, 31)
                          .placeObject(18, 23, 1, 1, 3, 1)
                          .placeCharacterPosition(23, 20, 1);
                  });
    }

    // One charge of radius 2 at the greenable cell nearest to a target: stamina 1 and experience 1 a cell.
    void chargeToward(int tx, int ty)
    {
        const CDatabaseMap* mapData = CDatabase::sharedDatabaseMap(1);
        const CMapData* best = nullptr;
        float bestDistance = 0;
        for (const CMapData& cell : mapData->mMapDataList)
        {
            const float dx = cell.gridPoint.x - static_cast<float>(tx);
            const float dy = cell.gridPoint.y - static_cast<float>(ty);
            // Squared distances are enough to rank cells. For target (24, 22), a cell at (23, 20)
            // scores 1 + 4 = 5 and loses to one at (22, 22) with 4. The strict comparison keeps
            // the earlier cell on a tie.
            if (cell.isLand && data().canGreen(cell) && (!best || dx * dx + dy * dy < bestDistance))
            {
                best = &cell;
                bestDistance = dx * dx + dy * dy;
            }
        }
        if (!best)
            return;
        for (const CMapData& cell : mapData->getDesertLandDataAroundGridPoint(
                 best->gridPoint, 2, false, map(1), data().getSavedataUpgrade()))
        {
            // Stamina is paid before each cell turns green, so running out midway keeps the cells
            // already paid for and leaves the rest untouched.
            if (!data().spendStamina(1))
                return;
            setGreen(1, static_cast<int>(cell.gridPoint.x), static_cast<int>(cell.gridPoint.y));
            data().addExp(1);
        }
    }

    // Everything the day changed, read from a save.
    static auto snapshot(CSavedataUtility& d)
    {
        CSavedataUser* u = d.getSavedataUser();
        const CSavedataOrder::Unit order = d.getSavedataOrder()->getUnit(1);
        std::vector<uint32_t> unlocked;
        for (const CSavedataUpgrade::Unit& unit : d.getSavedataUpgrade()->getUnlockedIds())
            unlocked.push_back(unit.id);
        // make_tuple copies the values, so a snapshot stays as taken while the game runs on.
        // Comparing two is exact, floats included.
        return std::make_tuple(
            std::make_tuple(u->getExp(), u->getGp(), u->getStamina(), u->getStaminaMax(), u->getWing(),
                            u->getPopulation(), u->isInit()),
            std::make_tuple(d.getSavedataMap(1)->getGreenCount(), d.getSavedataVillage()->getLevel(31),
                            d.getSavedataVillage()->getLevel(67), d.getSavedataItem()->getStock(1),
                            d.getSavedataItem()->getUnit(1).sell),
            std::make_tuple(order.chara, order.item, order.quantity, order.exp, order.timetoshow,
                            order.timelimit),
            std::make_tuple(d.getSavedataShrine()->getTime(1), d.getSavedataShrine()->getRate(1),
                            d.getSavedataCombo()->getState(1), d.getSavedataLog()->getOrder(),
                            d.getSavedataLog()->getShrine(), d.getSavedataLog()->getLogin()),
            std::make_tuple(d.getSavedataTime()->getPlay(), d.getSavedataTime()->getUpdate(),
                            d.getSavedataTime()->getHeal(), d.getSavedataTemple()->getFeverCharge()),
            unlocked);
    }
};

TEST_F(DayOfPlayTest, ANewGameIsPlayedSavedAndReadBack)
{
    data().grantStartingAbilities();
    for (int i = 0; i < 10; ++i)
        data().takeTempleItem(1);
    // Read after the starting grants, so the later check measures only what the loop gains.
    const uint64_t startPopulation = user()->getPopulation();

    bool delivered = false;
    bool revived = false;
    bool festival = false;
    for (int second = 1; second <= 600; ++second)
    {
        step(1);
        data().updatePopulation(1.0f);
        data().updateFestivalTimes(1.0f);
        if (second % 10 == 0)
        {
            chargeToward(24, 22);
        }
        // Only the first open order is completed; the one that follows is left alone, which the
        // closing check for an open order relies on.
        if (!delivered && data().getSavedataOrder()->getUnit(1).getState() == OrderState::kOpen)
        {
            data().getSavedataOrder()->setActivated(1, true);
            ASSERT_EQ(data().getSavedataOrder()->getUnit(1).chara, 1u);
            data().completeOrder(1, &delivered);
            ASSERT_TRUE(delivered);
        }
        // The order of the conditions matters: the 3 stamina are spent only once the village can
        // be revived, and never again afterwards. If stamina is short, the next second tries
        // again.
        if (!revived && data().canRecoverObject(cellOf(1, 24, 23)) && data().spendStamina(3))
        {
            data().reviveVillage(31);
            revived = true;
        }
        if (second == 300)
        {
            // The shrine is revived and the food festival offered.
            const CComboData combo = CDatabase::sharedDatabaseCombo()->getData(1);
            CSavedataShrine* shrine = data().getSavedataShrine();
            shrine->setEnabled(1, true);
            shrine->setTime(1, static_cast<float>(combo.baseTime));
            shrine->setRate(1, combo.rate);
            // Fills at most three item slots, fewer when the combo lists fewer items.
            for (unsigned i = 0; i < 3 && i < combo.items.size(); ++i)
                shrine->setItem(1, i, combo.items[i]);
            data().getSavedataCombo()->setState(1, ComboState::kHeld);
            data().getSavedataLog()->addShrine(1);
            data().updatePopulationRate();
            festival = true;
        }
    }
    ASSERT_TRUE(delivered) << "the client's point was greened and an order came";
    ASSERT_TRUE(revived);
    ASSERT_TRUE(festival);
    EXPECT_GT(map(1)->getGreenCount(), 20u);
    EXPECT_GT(user()->getExp(), 20u);
    EXPECT_EQ(data().getSavedataLog()->getOrder(), 1u);
    EXPECT_EQ(data().getSavedataLog()->getLogin(), 1u);
    EXPECT_EQ(time()->getPlay(), 1u);
    EXPECT_GT(user()->getPopulation(), startPopulation);
    // The festival began at second 300 after that second's update, so 300 one-second updates have
    // run on its time by now.
    EXPECT_GT(data().getSavedataShrine()->getTime(1), 0.0f);
    EXPECT_LT(data().getSavedataShrine()->getTime(1), 800.0f);
    EXPECT_EQ(data().getSavedataOrder()->getUnit(1).getState(), OrderState::kOpen)
        << "the next order came after its wait";

    const auto before = snapshot(data());
    ASSERT_TRUE(data().save(false));

    // A separate instance, so its values can come only from loading, while the played game stays
    // available for comparing the population rate.
    CSavedataUtility reloaded;
    ASSERT_TRUE(reloaded.load());
    EXPECT_EQ(snapshot(reloaded), before);
    EXPECT_NEAR(reloaded.getPopulationRate(), data().getPopulationRate(), 1e-6);
}

} // namespace
