/*
 * Tests the villagers' orders from the choice of client and item to delivery, expiry and the paid
 * call that ends all waits. A slot either waits, counting timetoshow down, or holds an open order;
 * updateOrders advances both kinds by the seconds given. For an order to appear, a client must
 * stand on green ground and an item must have been obtained, so tests call setGreen and obtain
 * first. The draw is random, which is why several tests repeat it and check ranges or orderings.
 */
#include "game/data/CDatabaseCombo.h"

#include "RulesTestSupport.h"

#include <map>

namespace
{

using savedatatest::RulesFixture;

// Map 1 with the standing points 1 to 3 of its clients 1 to 3 (clients 1 and 2 ask for staple food:
// items 1, 2, 3 of ranks 1, 2, 3), and a town (village 1) at (30, 5).
class OrdersTest : public RulesFixture
{
protected:
    void SetUp() override
    {
        RulesFixture::SetUp();
        makeWorld(1,
                  [](qxtest::MapBuilder& b)
                  {
                      b.placeCharacterPosition(5, 5, 1)
                          .placeCharacterPosition(8, 8, 2)
                          .placeCharacterPosition(12, 12, 3)
                          .placeObject(30, 5, 2, 2, 1, 1);
                  });
        unlockKind(AbilityKind::kOrders, 1);
    }

    CSavedataOrder* orders() { return data().getSavedataOrder(); }
    CSavedataItem* items() { return data().getSavedataItem(); }

    void obtain(uint32_t item, uint32_t stock)
    {
        items()->addGet(item, 1);
        items()->setStock(item, stock);
    }

    // A fresh request in slot 1.
    CSavedataOrder::Unit pick()
    {
        // The emptied slot is stored before the draw because a client with an open order cannot be
        // chosen: with only client 1 on green ground, the previous order would leave nobody to
        // ask. The result is read back from the section, so it is what was really stored.
        CSavedataOrder::Unit slot = orders()->getUnit(1);
        slot.clear();
        orders()->setUnit(slot);
        data().pickOrderCandidate(slot);
        return orders()->getUnit(1);
    }
};

TEST_F(OrdersTest, WithoutAClientOnGreenGroundTheSlotRetriesIn5Seconds)
{
    obtain(1, 5);
    // Even a step of 0 seconds tries to fill an empty slot. With no client available it sets a
    // wait of 5, which the steps of 4 and 1 below then use up.
    data().updateOrders(0);
    EXPECT_EQ(orders()->getUnit(1).timetoshow, 5u);
    EXPECT_EQ(orders()->getUnit(1).item, 0u);
    EXPECT_EQ(orders()->getUnit(2).timetoshow, 0u) << "one slot in use at level 1";

    setGreen(1, 5, 5);
    data().updateOrders(4);
    EXPECT_EQ(orders()->getUnit(1).timetoshow, 1u);
    data().updateOrders(1);
    const CSavedataOrder::Unit slot = orders()->getUnit(1);
    EXPECT_EQ(slot.getState(), OrderState::kOpen) << "a wait running out is filled in the same step";
    EXPECT_EQ(slot.chara, 1u);
    EXPECT_EQ(slot.item, 1u);
}

TEST_F(OrdersTest, ClientsNeedAnOpenAreaGreenGroundAndNoOpenOrder)
{
    setGreen(1, 5, 5);
    setGreen(1, 8, 8);
    std::vector<unsigned> ids;
    for (const CMapCharacterData& c : data().getOrderCharacters())
        ids.push_back(c.id);
    // Client 3 is missing because its ground at (12, 12) was not made green.
    EXPECT_EQ(ids, (std::vector<unsigned>{1, 2}));

    // Client 1 gets an open order by hand, without a draw, so it must drop out of the list while
    // client 2 stays.
    obtain(1, 5);
    CSavedataOrder::Unit slot = orders()->getUnit(1);
    slot.chara = 1;
    slot.item = 1;
    orders()->setUnit(slot);
    ids.clear();
    for (const CMapCharacterData& c : data().getOrderCharacters())
        ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<unsigned>{2}));
}

TEST_F(OrdersTest, TheBestStockedItemIsAskedForMostOften)
{
    setGreen(1, 5, 5);
    obtain(1, 3);
    obtain(2, 5);
    obtain(3, 5);
    std::map<uint32_t, int> asked;
    for (int i = 0; i < 400; ++i)
    {
        ++asked[pick().item];
    }
    // Preference 2, 3, 1 (stock descending, then id): about 70 %, 20 %, 10 %.
    EXPECT_GT(asked[2], asked[3]);
    // Over 400 draws about 280, 80 and 40 are expected. Only the order of the counts is checked,
    // since exact shares would fail by chance.
    EXPECT_GT(asked[3], asked[1]);
    EXPECT_GT(asked[1], 0);
    // The sum shows that no draw came back empty or with another item.
    EXPECT_EQ(asked[2] + asked[3] + asked[1], 400);
}

TEST_F(OrdersTest, QuantityAndExperienceFollowRankAndItemRank)
{
    setGreen(1, 5, 5);
    obtain(1, 5); // rank 1
    for (int i = 0; i < 50; ++i)
    {
        const CSavedataOrder::Unit slot = pick();
        ASSERT_EQ(slot.quantity, 3u);
        ASSERT_EQ(slot.exp, 22u);
        ASSERT_EQ(slot.hint, 0u) << "no shrine revived";
    }
    items()->setStock(1, 0);
    items()->setStock(2, 9); // rank 2
    user()->setRank(4);
    for (int i = 0; i < 50; ++i)
    {
        const CSavedataOrder::Unit slot = pick();
        if (slot.item != 2)
            continue;
        // Quantity and experience vary here, unlike at rank 0 with the rank 1 item, so only bounds
        // can be checked; 72 to 88 is 80 give or take a tenth.
        EXPECT_GE(slot.quantity, 20u);
        EXPECT_LE(slot.quantity, 24u);
        EXPECT_GE(slot.exp, 72u);
        EXPECT_LE(slot.exp, 88u);
    }
}

TEST_F(OrdersTest, AHintedOrderRunsItsLimitOnlyOnceOpened)
{
    setGreen(1, 5, 5);
    obtain(1, 5);
    data().getSavedataShrine()->setEnabled(1, true);
    CSavedataOrder::Unit slot;
    // A revived shrine makes hints possible, not certain, so the draw is repeated up to 100 times
    // until one appears.
    for (int i = 0; i < 100 && slot.hint == 0; ++i)
    {
        slot = pick();
    }
    ASSERT_NE(slot.hint, 0u);
    EXPECT_EQ(slot.exp, 44u) << "a hint doubles the experience";
    EXPECT_EQ(slot.timelimit, 3599u);
    EXPECT_EQ(CDatabase::sharedDatabaseCombo()->getData(slot.hint).rarity, 3u);

    data().updateOrders(1000);
    EXPECT_EQ(orders()->getUnit(1).timelimit, 3599u);
    // Until this flag is set the limit stands still, as the step of 1000 above showed; from here
    // on it runs: 3599 - 1000 = 2599.
    orders()->setActivated(1, true);
    data().updateOrders(1000);
    EXPECT_EQ(orders()->getUnit(1).timelimit, 2599u);
    // 3000 seconds overrun the remaining 2599 by 401. The excess is not taken off the new wait,
    // which starts at its full 300.
    data().updateOrders(3000);
    const CSavedataOrder::Unit expired = orders()->getUnit(1);
    EXPECT_EQ(expired.item, 0u);
    EXPECT_EQ(expired.hint, 0u);
    EXPECT_EQ(expired.timetoshow, 300u);
}

TEST_F(OrdersTest, DeliveryChecksTheStockAndSettles)
{
    setGreen(1, 5, 5);
    obtain(1, 2);
    CSavedataOrder::Unit slot = pick();
    ASSERT_EQ(slot.quantity, 3u);
    // Starts as true so that the refusal has to write false. The out value tells whether the order
    // was delivered, while the return value tells whether the experience raised the level.
    bool delivered = true;
    EXPECT_FALSE(data().completeOrder(1, &delivered));
    EXPECT_FALSE(delivered) << "two in stock, three asked for";
    EXPECT_EQ(items()->getStock(1), 2u);
    EXPECT_EQ(orders()->getUnit(1).item, 1u);

    // 5 in stock less 3 delivered leaves 2, and the same 3 are added to the item's sell count. The
    // 22 experience pass the 8 needed for level 2, hence the true result.
    items()->setStock(1, 5);
    user()->setExp(0);
    EXPECT_TRUE(data().completeOrder(1, &delivered)) << "22 experience: level 2";
    EXPECT_TRUE(delivered);
    EXPECT_EQ(items()->getStock(1), 2u);
    EXPECT_EQ(items()->getUnit(1).sell, 3u);
    EXPECT_EQ(data().getSavedataLog()->getOrder(), 1u);
    EXPECT_EQ(user()->getExp(), 22u);
    const CSavedataOrder::Unit cleared = orders()->getUnit(1);
    EXPECT_EQ(cleared.item, 0u);
    EXPECT_EQ(cleared.timetoshow, 300u);
    EXPECT_FALSE(data().completeOrder(1, &delivered)) << "nothing open any more";
    EXPECT_FALSE(delivered);
    EXPECT_FALSE(data().completeOrder(42));
}

TEST_F(OrdersTest, ListeningEndsEveryWait)
{
    unlockKind(AbilityKind::kOrders, 3);
    setGreen(1, 5, 5);
    setGreen(1, 8, 8);
    obtain(1, 5);
    // Clearing puts all three slots of ability level 3 into a wait, which the paid call has to
    // end.
    for (uint32_t id = 1; id <= 3; ++id)
    {
        data().clearOrder(id);
    }
    EXPECT_FALSE(data().canListenOrders()) << "no town revived";
    EXPECT_FALSE(data().listenToVillagersForWings());

    data().getSavedataVillage()->setLevel(1, 2);
    data().getSavedataVillage()->setEventTime(1, 500);
    EXPECT_TRUE(data().canListenOrders());
    user()->setWing(9);
    EXPECT_FALSE(data().listenToVillagersForWings()) << "ten feathers needed";
    // The price is 10, so 12 feathers leave 2. The call also ends the village's event time of 500.
    user()->setWing(12);
    EXPECT_TRUE(data().listenToVillagersForWings());
    EXPECT_EQ(user()->getWing(), 2u);
    EXPECT_EQ(data().getSavedataVillage()->getEventTime(1), 0u);
    // Two clients can be served; the third slot found no one and waits 5 s.
    EXPECT_EQ(orders()->getUnit(1).getState(), OrderState::kOpen);
    EXPECT_EQ(orders()->getUnit(2).getState(), OrderState::kOpen);
    EXPECT_EQ(orders()->getUnit(3).timetoshow, 5u);
}

TEST_F(OrdersTest, ItemBonuses)
{
    EXPECT_FALSE(data().hasBonusReady());
    obtain(1, 9);
    EXPECT_FALSE(data().isBonusReady(1)) << "norma 10";
    // Readiness goes by the stock: the item's obtained count is still 1 from obtain(), yet 10 in
    // stock meet the norma.
    items()->setStock(1, 10);
    EXPECT_TRUE(data().isBonusReady(1));
    EXPECT_TRUE(data().hasBonusReady());
    items()->setBonus(1, true);
    EXPECT_FALSE(data().isBonusReady(1));
    std::vector<unsigned> group;
    // Obtained in the order 1, 7, 2, but listed by id. Group 0 gives every obtained item, group 1
    // only those of that group, which leaves out 7.
    obtain(7, 1);
    obtain(2, 1);
    for (const CItemData& item : data().getObtainedItems(0))
        group.push_back(item.id);
    EXPECT_EQ(group, (std::vector<unsigned>{1, 2, 7}));
    group.clear();
    for (const CItemData& item : data().getObtainedItems(1))
        group.push_back(item.id);
    EXPECT_EQ(group, (std::vector<unsigned>{1, 2}));
}

} // namespace
