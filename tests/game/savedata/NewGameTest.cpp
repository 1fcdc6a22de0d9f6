/*
 * Tests the two ways a world begins: the abilities granted at a first start, and the replay reset,
 * which keeps what belongs to the player and restarts the rest. The world has two maps, with the
 * start village 67 placed on one of them. The replay test fills nearly every section with telling
 * values, resets, and then checks section by section what survived, at last through a fresh load
 * as well.
 */
#include "game/data/CDatabaseItem.h"

#include "RulesTestSupport.h"

namespace
{

using savedatatest::RulesFixture;

class NewGameTest : public RulesFixture
{
protected:
    void SetUp() override
    {
        RulesFixture::SetUp();
        makeWorld(2, [](qxtest::MapBuilder& b) { b.placeObject(20, 20, 2, 2, 1, 67); });
    }
};

TEST_F(NewGameTest, StartingAbilitiesUnlockFourUpgradesAndReviveTheStartVillage)
{
    data().grantStartingAbilities();
    std::vector<unsigned> ids;
    for (const CUpgradeData& row : data().getUnlockedUpgrades())
        ids.push_back(row.id);
    EXPECT_EQ(ids, (std::vector<unsigned>{1, 8, 9, 48}));
    EXPECT_EQ(data().getSavedataVillage()->getLevel(67), 1u);
    EXPECT_FLOAT_EQ(data().getSavedataTemple()->getFeverCharge(), 3600.0f);
    EXPECT_TRUE(user()->isInit());
    EXPECT_EQ(data().getOrderSlotCount(), 1u);
}

TEST_F(NewGameTest, ReplayKeepsThePlayerAndRestartsTheWorld)
{
    CSavedataItem* items = data().getSavedataItem();
    user()->setName("星野");
    user()->setWing(321);
    user()->setSupportMoney(7);
    user()->setExp(5000);
    user()->setRank(7);
    user()->setTutorialFlag(9, true);
    user()->setTutorialFlag(43, true);
    user()->setStep(4);
    // Three items whose bonus was taken (bonus values 1 of the food items) and one with stock only.
    for (uint32_t id : {1u, 2u, 3u})
    {
        items->addGet(id, 4);
        items->setStock(id, 9);
        items->setBonus(id, true);
    }
    items->addGet(20, 1);
    items->setStock(20, 5);
    data().getSavedataCombo()->setState(3, ComboState::kHeld);
    data().getSavedataLog()->addOrder(12);
    data().getSavedataConfig()->setBgm(false);
    data().getSavedataVillage()->setLevel(1, 4);
    setGreen(1, 4, 4);
    setGreen(2, 9, 9);

    // Summed from the master data before the reset; it is the part of the maximum stamina that
    // taken item bonuses must still provide afterwards.
    unsigned bonus = 0;
    for (uint32_t id : {1u, 2u, 3u})
        bonus += CDatabase::sharedDatabaseItem()->getData(id).bonus;

    data().resetForReplay();
    // Fetched again so that the checks do not rely on the earlier pointer outlasting the reset.
    items = data().getSavedataItem();

    EXPECT_EQ(user()->getName(), "星野");
    EXPECT_EQ(user()->getWing(), 321u);
    EXPECT_EQ(user()->getSupportMoney(), 7u);
    EXPECT_TRUE(user()->isTutorialFlag(9));
    EXPECT_TRUE(user()->isTutorialFlag(43));
    // Flag 8 was never set, so this shows that the reset keeps the flags as they were and does not
    // simply set them all.
    EXPECT_FALSE(user()->isTutorialFlag(8));
    EXPECT_EQ(user()->getStep(), 4u);
    EXPECT_EQ(user()->getExp(), 0u);
    EXPECT_EQ(user()->getRank(), 0u);
    // The bonuses raise only the maximum; current stamina starts at the plain 10, so the player
    // begins below full.
    EXPECT_EQ(user()->getStaminaMax(), 10u + bonus);
    EXPECT_EQ(user()->getStamina(), 10u);
    EXPECT_TRUE(user()->isClear());
    EXPECT_TRUE(user()->isInit());
    // Stock is emptied but the record of having obtained an item stays, also for item 20, whose
    // bonus was not taken.
    for (uint32_t id : {1u, 2u, 3u, 20u})
    {
        EXPECT_EQ(items->getStock(id), 0u) << id;
        EXPECT_TRUE(items->isGet(id)) << id;
    }
    EXPECT_TRUE(items->isBonus(1));
    EXPECT_EQ(data().getSavedataCombo()->getState(3), ComboState::kHeld);
    EXPECT_EQ(data().getSavedataLog()->getOrder(), 12u);
    EXPECT_FALSE(data().getSavedataConfig()->isBgm());
    EXPECT_EQ(data().getSavedataVillage()->getLevel(1), 0u);
    // The start village is back at level 1 because the reset grants the starting abilities again,
    // while village 1 falls from 4 to 0.
    EXPECT_EQ(data().getSavedataVillage()->getLevel(67), 1u);
    EXPECT_EQ(map(1)->getGreenCount(), 0u);
    EXPECT_EQ(map(2)->getGreenCount(), 0u);
    // With the clear flag set, map 2 asks for no rank.
    EXPECT_EQ(CDatabase::sharedDatabaseGameParameter()->getMapOpenRank(2, user()->isClear()), 0u);
    EXPECT_EQ(time()->getUpdate(), mNow);
    EXPECT_FALSE(user()->isDirty()) << "saved at once";

    // And it is what a new load reads.
    newSave();
    EXPECT_EQ(user()->getName(), "星野");
    EXPECT_EQ(user()->getSupportMoney(), 7u);
    EXPECT_EQ(data().getSavedataItem()->getStock(1), 0u);
    EXPECT_TRUE(user()->isClear());
}

} // namespace
