/*
 * Checks the saved sections of the game one by one: the limits their setters, adders and
 * subtractors keep, the keys and numbers they store, and how they load texts that lack keys or
 * hold unknown ones. A test builds a section inside Owned, changes it through its methods, then
 * looks at getters, at the stored fields through fieldsOf, or at a second object filled by
 * reloaded. Older texts are planted with setUserDefault under the section's file name before load
 * is called. Sections with a record per master row are compared with the CDatabase tables, so
 * several expectations depend on the table contents.
 */
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseAchievement.h"
#include "game/data/CDatabaseCombo.h"
#include "game/data/CDatabaseItem.h"
#include "game/data/CDatabasePowerSpot.h"
#include "game/data/CDatabaseQuest.h"
#include "game/data/CDatabaseUpgrade.h"
#include "game/data/CDatabaseVillage.h"
#include "game/savedata/CSavedataAchievement.h"
#include "game/savedata/CSavedataCombo.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataLog.h"
#include "game/savedata/CSavedataMission.h"
#include "game/savedata/CSavedataOrder.h"
#include "game/savedata/CSavedataPowerSpot.h"
#include "game/savedata/CSavedataQuest.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataTemple.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataVillage.h"

#include "SavedataTestSupport.h"

#include <functional>
#include <map>

namespace
{

using savedatatest::fieldsOf;
using savedatatest::SavedataFixture;
using FieldMap = CSavedataBase::FieldMap;

// Sections are reference counted; the tests own one reference.
template <class T> struct Owned
{
    // Passes its arguments on to T's constructor and takes over the reference that comes with new;
    // the destructor gives it back at the end of the scope.
    template <class... A> explicit Owned(A&&... args) : p(new T(std::forward<A>(args)...)) {}
    ~Owned() { p->release(); }
    T* operator->() const { return p; }
    // Open to the tests because fieldsOf and reloaded take the section itself, as *x.p.
    T* p;
};

// The section read back through its own stored text.
template <class T, class... A> Owned<T> reloaded(T& section, A&&... args)
{
    // The save has to come first, since the second object gets its values only from the stored
    // text. A value that matches afterwards has therefore gone through both writing and reading.
    EXPECT_TRUE(section.save(true));
    Owned<T> copy(std::forward<A>(args)...);
    EXPECT_TRUE(copy->load());
    return copy;
}

using SectionsTest = SavedataFixture;

// Sums are clamped at the top and differences at zero, so neither end wraps round in unsigned
// arithmetic.
TEST_F(SectionsTest, UserCapsSumsAndDifferences)
{
    Owned<CSavedataUser> user;
    // Stamina is held to the current maximum, which is 10 in a new section, so 15 becomes 10.
    user->setStamina(15);
    EXPECT_EQ(user->getStamina(), 10u);
    // The maximum has to rise before the second setStamina, or 15 would be cut to 10 again.
    user->setStaminaMax(20);
    user->setStamina(15);
    user->setStaminaMax(5); // lowering the maximum leaves stamina
    EXPECT_EQ(user->getStamina(), 15u);

    user->setWing(9500);
    // 9500 + 1000 = 10500, which is cut to 9999.
    user->addWing(1000);
    EXPECT_EQ(user->getWing(), 9999u);
    user->addWing(UINT32_MAX); // saturates instead of wrapping to a small number
    EXPECT_EQ(user->getWing(), 9999u);
    user->setGp(2);
    // 2 - 3 stops at 0.
    user->subGp(3);
    EXPECT_EQ(user->getGp(), 0u);
    // Population needs 64 bits: 9999999990 + 100 = 10000000090, cut to 9999999999, and both lie
    // above the 32-bit range.
    user->setPopulation(9999999990ull);
    user->addPopulation(100);
    EXPECT_EQ(user->getPopulation(), 9999999999ull);

    // Setter and getter pairs, matched by position with the expected caps below. A new pair needs
    // its cap at the same index.
    const std::pair<std::function<void(uint32_t)>, std::function<uint32_t()>> caps[] = {
        {[&](uint32_t v) { user->setExp(v); }, [&] { return user->getExp(); }},
        {[&](uint32_t v) { user->setStaminaMax(v); }, [&] { return user->getStaminaMax(); }},
        {[&](uint32_t v) { user->setGoddess(v); }, [&] { return user->getGoddess(); }},
        {[&](uint32_t v) { user->setRank(v); }, [&] { return user->getRank(); }},
        {[&](uint32_t v) { user->setStep(v); }, [&] { return user->getStep(); }},
        {[&](uint32_t v) { user->setSupportMoney(v); }, [&] { return user->getSupportMoney(); }},
        {[&](uint32_t v) { user->setCampaignMoney(v); }, [&] { return user->getCampaignMoney(); }},
        {[&](uint32_t v) { user->setMap(v); }, [&] { return user->getMap(); }},
    };
    // The last entry belongs to the map, which has no cap and gives UINT32_MAX back unchanged.
    const uint32_t expected[] = {99999999u, 999u, 5u, 99u, 11u, 9999u, 9999u, UINT32_MAX};
    for (size_t i = 0; i < std::size(caps); ++i)
    {
        caps[i].first(UINT32_MAX);
        // The index is printed on failure and names the pair: 2, for example, is the goddess with
        // its cap of 5.
        EXPECT_EQ(caps[i].second(), expected[i]) << i;
    }
}

// 20 scalars and 43 flags make the 63 stored fields. A new field in the section changes this
// count.
TEST_F(SectionsTest, UserStoresTwentyScalarsAndFortyThreeTutorialFlags)
{
    Owned<CSavedataUser> user;
    EXPECT_EQ(user->getName(), "エデン");
    EXPECT_EQ(user->getSupportId(), "-");
    // Flag ids run from 1 to 43 but their keys count from 0, so flag 9 is stored as "tutorial_8"
    // and "tutorial_42" is the last key.
    user->setTutorialFlag(9, true);
    EXPECT_TRUE(user->isTutorialFlag(9));
    // Ids on either side of the range, 0 and 44, read as false.
    EXPECT_FALSE(user->isTutorialFlag(0));
    EXPECT_FALSE(user->isTutorialFlag(44));
    const FieldMap fields = fieldsOf(*user.p);
    EXPECT_EQ(fields.size(), 63u);
    EXPECT_TRUE(fields.at("tutorial_8").get<bool>());
    EXPECT_FALSE(fields.at("tutorial_9").get<bool>());
    EXPECT_EQ(fields.count("tutorial_43"), 0u);

    // Spaces and multibyte characters have to survive the stored text. The population is above
    // 4294967295, so a 32-bit step on the way would show.
    user->setName("神 様 エデン");
    user->setPopulation(5000000001ull);
    Owned<CSavedataUser> copy = reloaded(*user.p);
    EXPECT_EQ(copy->getName(), "神 様 エデン");
    EXPECT_EQ(copy->getPopulation(), 5000000001ull);
    EXPECT_TRUE(copy->isTutorialFlag(9));
    // Loading fills the fields without leaving the section marked as changed.
    EXPECT_FALSE(copy->isDirty());
}

TEST_F(SectionsTest, TimeDefaultsCapsAndOlderTexts)
{
    Owned<CSavedataTime> time;
    EXPECT_EQ(time->getPlay(), 0u);
    EXPECT_EQ(time->getHeal(), 60u);
    EXPECT_NE(time->getUpdate(), 0u);
    // Twitter time is cut at 172800, so 200000 does not fit.
    time->setTwitter(200000);
    EXPECT_EQ(time->getTwitter(), 172800u);
    time->setHeal(5);
    // 5 - 10 stops at 0.
    time->subHeal(10);
    EXPECT_EQ(time->getHeal(), 0u);

    // Written before "video" existed.
    setUserDefault("time.dat", stored("{\"heal\":30.000000,\"play\":4.000000}"));
    Owned<CSavedataTime> old;
    // The planted text has no value for video, so the field is set to a known 0 before the load
    // and must still read 0 after it.
    old->setVideo(0);
    ASSERT_TRUE(old->load());
    EXPECT_EQ(old->getHeal(), 30u);
    EXPECT_EQ(old->getPlay(), 4u);
    EXPECT_EQ(old->getVideo(), 0u);
}

// Compares the whole text, so key order, number format and default values are all fixed here. The
// keys stand in alphabetical order and booleans are written bare.
TEST_F(SectionsTest, ConfigDefaultsAreWrittenWithSixDecimals)
{
    Owned<CSavedataConfig> config;
    EXPECT_EQ(plain(config->makeStoredText()),
              "{\"ad\":true,\"bgm\":true,\"bgmvolume\":0.200000,\"item\":true,\"popenable\":false,"
              "\"popfreq\":0.000000,\"se\":true,\"sevolume\":0.400000,\"shrine\":true,\"stamina\":true}");
    // 0.2 + 0.9 = 1.1 is cut to 1.0, and below 0.4 - 0.5 stops at 0.0: volumes stay between 0 and
    // 1.
    config->addBgmVolume(0.9f);
    EXPECT_FLOAT_EQ(config->getBgmVolume(), 1.0f);
    config->subSeVolume(0.5f);
    EXPECT_FLOAT_EQ(config->getSeVolume(), 0.0f);
    // One above the cap of 99999999.
    config->setPopFreq(100000000);
    EXPECT_EQ(config->getPopFreq(), 99999999u);
}

// Covers the counters' limits, the dirty mark and a text that holds only some of the counters.
TEST_F(SectionsTest, LogCountersStopAtTheirCapAndZero)
{
    Owned<CSavedataLog> log;
    log->setShrine(100000000);
    EXPECT_EQ(log->getShrine(), 99999999u);
    // Adding at the cap leaves the counter where it is.
    log->addShrine(1);
    EXPECT_EQ(log->getShrine(), 99999999u);
    log->setVideo(3);
    log->subVideo(5);
    EXPECT_EQ(log->getVideo(), 0u);

    ASSERT_TRUE(log->save(true));
    // Subtracting nothing still counts as a change. The save comes first so that the mark can only
    // stem from this call.
    log->subOrder(0);
    EXPECT_TRUE(log->isDirty());

    // Only two counters are in this text. The load still succeeds, popup reads 0, and the section
    // writes its full set of 14 fields again. The key "sequencial" is spelled as the section
    // stores it and must stay so for saved texts to be found.
    setUserDefault("log.dat", stored("{\"login\":12.000000,\"sequencial\":3.000000}"));
    Owned<CSavedataLog> old;
    ASSERT_TRUE(old->load());
    EXPECT_EQ(old->getLogin(), 12u);
    EXPECT_EQ(old->getSequencial(), 3u);
    EXPECT_EQ(old->getPopup(), 0u);
    EXPECT_EQ(fieldsOf(*old.p).size(), 14u);
}

// The record counts are taken from the tables at run time, so adding a master row needs no change
// here.
TEST_F(SectionsTest, FlagSectionsHaveOneRecordPerMasterRow)
{
    Owned<CSavedataQuest> quest;
    Owned<CSavedataAchievement> achievement;
    Owned<CSavedataUpgrade> upgrade;
    Owned<CSavedataPowerSpot> spot;
    Owned<CSavedataCombo> combo;
    EXPECT_EQ(fieldsOf(*quest.p).size(), CDatabase::sharedDatabaseQuest()->getCount());
    EXPECT_EQ(achievement->getCount(), CDatabase::sharedDatabaseAchievement()->getCount());
    EXPECT_EQ(fieldsOf(*spot.p).size(), CDatabase::sharedDatabasePowerSpot()->getCount());
    EXPECT_EQ(fieldsOf(*combo.p).size(), CDatabase::sharedDatabaseCombo()->getCount());
    const FieldMap upgrades = fieldsOf(*upgrade.p);
    // An upgrade row has two stored fields where a quest, power spot or combo row has one.
    EXPECT_EQ(upgrades.size(), 2 * CDatabase::sharedDatabaseUpgrade()->getCount());
    for (const CUpgradeData& row : CDatabase::sharedDatabaseUpgrade()->getDataList())
    {
        // Upgrades start out marked as new, without any setter having run.
        EXPECT_TRUE(upgrade->isNew(row.id)) << row.id;
    }
}

// The setter does not compare with the present value: setting false on an uncleared quest marks
// the section, and a save then clears the mark.
TEST_F(SectionsTest, SettingAFlagToItsValueStillMarksDirty)
{
    Owned<CSavedataQuest> quest;
    const uint32_t id = CDatabase::sharedDatabaseQuest()->getDataAt(0).id;
    quest->setCleared(id, false);
    EXPECT_TRUE(quest->isDirty());
    ASSERT_TRUE(quest->save(false));
    EXPECT_FALSE(quest->isDirty());
    EXPECT_NE(userDefault("quest.dat"), "");
}

// The records come from the table and the text only supplies values for them, so either side may
// have rows the other lacks.
TEST_F(SectionsTest, RowsAddedOrRemovedSinceTheSaveAreHandled)
{
    const uint32_t first = CDatabase::sharedDatabaseQuest()->getDataAt(0).id;
    const uint32_t second = CDatabase::sharedDatabaseQuest()->getDataAt(1).id;
    // A text from a table where only the first row existed, plus a row that is gone now.
    setUserDefault("quest.dat",
                   stored("{\"cleared_" + std::to_string(first) + "\":true,\"cleared_99999\":true}"));
    Owned<CSavedataQuest> quest;
    ASSERT_TRUE(quest->load());
    EXPECT_TRUE(quest->isCleared(first));
    // The second row has no key in the text and stays uncleared.
    EXPECT_FALSE(quest->isCleared(second));
    // An id outside the table gets no record, so its key is also gone from the fields written
    // next.
    EXPECT_EQ(quest->findUnit(99999), nullptr);
    EXPECT_EQ(fieldsOf(*quest.p).count("cleared_99999"), 0u);
}

TEST_F(SectionsTest, AchievementListsAndCounts)
{
    Owned<CSavedataAchievement> achievement;
    const auto rows = CDatabase::sharedDatabaseAchievement()->getDataList();
    // The later row is cleared first on purpose: the list below must come out in ascending id
    // order, not in the order of clearing.
    achievement->setCleared(rows[2].id, true);
    achievement->setCleared(rows[0].id, true);
    EXPECT_EQ(achievement->getClearedCount(), 2u);
    const auto cleared = achievement->getClearedUnits();
    ASSERT_EQ(cleared.size(), 2u);
    EXPECT_LT(cleared[0].id, cleared[1].id);
    // Cleared and uncleared units together make up the whole table.
    EXPECT_EQ(achievement->getUnclearedUnits().size(), rows.size() - 2);
}

TEST_F(SectionsTest, ComboUnknownIdsByRarity)
{
    Owned<CSavedataCombo> combo;
    const auto rows = CDatabase::sharedDatabaseCombo()->getDataList();
    // Counted from the table, as the number of combos with rarity 3 belongs to the data and not to
    // this test.
    unsigned rarity3 = 0;
    for (const CComboData& row : rows)
        rarity3 += row.rarity == 3 ? 1 : 0;
    // Besides showing that the filter has something to find, this keeps rarity3 - 1 below from
    // wrapping.
    ASSERT_GT(rarity3, 0u);
    // Rarity 0 means no filter: the ids of all unknown combos come back.
    EXPECT_EQ(combo->getUnknownComboIds(0).size(), rows.size());
    EXPECT_EQ(combo->getUnknownComboIds(3).size(), rarity3);
    // Marks the first combo of rarity 3 as held. One is enough: it leaves the unknown list and is
    // counted as discovered.
    for (const CComboData& row : rows)
    {
        if (row.rarity == 3)
        {
            combo->setState(row.id, ComboState::kHeld);
            break;
        }
    }
    EXPECT_EQ(combo->getUnknownComboIds(3).size(), rarity3 - 1);
    EXPECT_EQ(combo->getDiscoveredCount(), 1u);
}

// combo.dat keeps the numbers it always held: 0 unknown, 1 hinted, 2 held.
TEST_F(SectionsTest, ComboStatesAreStoredAsTheirNumbers)
{
    Owned<CSavedataCombo> combo;
    const auto rows = CDatabase::sharedDatabaseCombo()->getDataList();
    ASSERT_GE(rows.size(), 3u);
    // One row per state, so the three values can be checked in a single section.
    const struct
    {
        uint32_t id;
        ComboState state;
        double stored;
    } cases[] = {{rows[0].id, ComboState::kUnknown, 0.0},
                 {rows[1].id, ComboState::kHinted, 1.0},
                 {rows[2].id, ComboState::kHeld, 2.0}};
    for (const auto& c : cases)
        combo->setState(c.id, c.state);
    // The raw fields show the number that is written, and the reloaded section shows that the
    // number turns back into the same state. Reordering the enum would pass the second check but
    // fail the first.
    const FieldMap fields = fieldsOf(*combo.p);
    const Owned<CSavedataCombo> back = reloaded(*combo.p);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(fields.at("state_" + std::to_string(c.id)).get<double>(), c.stored);
        EXPECT_EQ(back->getState(c.id), c.state);
    }
}

TEST_F(SectionsTest, UpgradeLevelIsTheHighestBoughtWhateverTheOrder)
{
    const CDatabaseUpgrade* table = CDatabase::sharedDatabaseUpgrade();
    // A kind with at least two levels.
    std::vector<CUpgradeData> rows;
    // Stops at the first kind with three or more rows, since the test uses indexes 0 and 2. If
    // there is none, rows keeps the last kind tried and the assertion below ends the test.
    for (const CUpgradeData& row : table->getDataList())
    {
        rows = table->getDataListByKind(row.kind);
        if (rows.size() >= 3)
            break;
    }
    ASSERT_GE(rows.size(), 3u);
    Owned<CSavedataUpgrade> upgrade;
    // With nothing bought the level of a kind is 0.
    EXPECT_EQ(upgrade->getLevel(rows[0].kind), 0u);
    // The third row is bought before the first and the second not at all, so neither the order nor
    // a gap may affect the level.
    upgrade->setVisible(rows[2].id, true);
    upgrade->setVisible(rows[0].id, true);
    EXPECT_EQ(upgrade->getLevel(rows[0].kind), std::max(rows[0].level, rows[2].level));
    EXPECT_FALSE(upgrade->isAllVisible());
    // Counts the bought rows, though both belong to one kind.
    EXPECT_EQ(upgrade->getUnlockedIds().size(), 2u);
}

// The section has nine fixed slots with ids 1 to 9, all of them empty at first.
TEST_F(SectionsTest, OrderSlotStates)
{
    Owned<CSavedataOrder> order;
    const FieldMap fields = fieldsOf(*order.p);
    for (uint32_t id = 1; id <= 9; ++id)
    {
        EXPECT_EQ(order->getUnit(id).getState(), OrderState::kEmpty);
        EXPECT_EQ(fields.count("chara_" + std::to_string(id)), 1u);
    }
    EXPECT_EQ(fields.count("chara_10"), 0u);

    // The four fields that decide a slot's state, with the state they must give.
    struct Case
    {
        uint32_t timetoshow, item, hint, timelimit;
        OrderState state;
    };
    // Item 0 means an empty slot. The time limit only matters with a hint: {0, 5, 3, 0} has
    // expired, while {0, 5, 0, 0} has the same limit of 0 and stays open.
    const Case cases[] = {
        {12, 5, 0, 0, OrderState::kWaiting}, // waiting comes first
        {0, 0, 0, 0, OrderState::kEmpty},
        {0, 5, 0, 0, OrderState::kOpen}, // an ordinary order never expires
        {0, 5, 3, 10, OrderState::kOpen},
        {0, 5, 3, 0, OrderState::kExpired},
    };
    for (const Case& c : cases)
    {
        // The state is worked out from the unit's own fields, so a unit outside any section is
        // enough.
        CSavedataOrder::Unit unit;
        unit.timetoshow = c.timetoshow;
        unit.item = c.item;
        unit.hint = c.hint;
        unit.timelimit = c.timelimit;
        EXPECT_EQ(unit.getState(), c.state)
            << c.timetoshow << " " << c.item << " " << c.hint << " " << c.timelimit;
    }

    // Character 7 waits in slot 1, has expired in slot 2 and is open in slot 3.
    const Case slots[] = {{12, 5, 0, 0, OrderState::kWaiting},
                          {0, 5, 3, 0, OrderState::kExpired},
                          {0, 5, 0, 0, OrderState::kOpen}};
    EXPECT_FALSE(order->hasOpenOrder());
    for (uint32_t i = 0; i < 3; ++i)
    {
        // Works on a copy that already carries its slot id, which is how setUnit knows where to
        // put it back.
        CSavedataOrder::Unit unit = order->getUnit(i + 1);
        unit.chara = 7;
        unit.timetoshow = slots[i].timetoshow;
        unit.item = slots[i].item;
        unit.hint = slots[i].hint;
        order->setUnit(unit);
    }
    // Slots 1 and 2 hold the same character but are passed over, as neither is open. 0 can stand
    // for "none" because slot ids start at 1.
    EXPECT_EQ(order->findOpenOrderByChara(7), 3u);
    EXPECT_EQ(order->findOpenOrderByChara(8), 0u);
    EXPECT_TRUE(order->hasOpenOrder());
    CSavedataOrder::Unit unit = order->getUnit(3);
    // Clears only the local copy and keeps its id. Slot 3 of the section is unchanged, since
    // setUnit is not called.
    unit.clear();
    EXPECT_EQ(unit.id, 3u);
    EXPECT_EQ(unit.getState(), OrderState::kEmpty);

    order->setActivated(3, true);
    Owned<CSavedataOrder> copy = reloaded(*order.p);
    EXPECT_TRUE(copy->getUnit(3).activated);
    EXPECT_EQ(copy->getUnit(2).hint, 3u);
}

// Items sit in fixed slots and are listed in slot order, so a removal leaves a gap and does not
// shift the others.
TEST_F(SectionsTest, TempleSlotsFillTheFirstGap)
{
    Owned<CSavedataTemple> temple;
    ASSERT_EQ(temple->getSlotCount(), 300u);
    temple->addItem(11);
    temple->addItem(12);
    temple->addItem(13);
    temple->removeItem(12);
    EXPECT_EQ(temple->getItems(), (std::vector<uint32_t>{11, 13}));
    // 14 goes into the gap that 12 left, between 11 and 13.
    temple->addItem(14);
    EXPECT_EQ(temple->getItems(), (std::vector<uint32_t>{11, 14, 13}));
    // The list is now 11, 14, 13, 11. Removing 11 takes only the first of the two, which leaves
    // 14, 13, 11.
    temple->addItem(11);
    temple->removeItem(11);
    EXPECT_EQ(temple->getItems(), (std::vector<uint32_t>{14, 13, 11}));
    // Removing an item that is not there changes nothing.
    temple->removeItem(99);
    EXPECT_EQ(temple->getItemCount(), 3u);

    // 3 + 17 = 20 items, which fills the temple at level 0 but not at level 1. The level limits
    // only hasFreeSlot: addItem can go on up to the 300 slots.
    for (int i = 0; i < 17; ++i)
        temple->addItem(5);
    EXPECT_EQ(temple->getItemCount(), 20u);
    EXPECT_FALSE(temple->hasFreeSlot(0));
    EXPECT_TRUE(temple->hasFreeSlot(1));

    // Fever time is cut to 60, and 4 - 10 stops at 0, which also ends the fever.
    temple->setFeverTime(75);
    EXPECT_FLOAT_EQ(temple->getFeverTime(), 60.0f);
    temple->setFeverTime(4);
    temple->subFeverTime(10);
    EXPECT_FLOAT_EQ(temple->getFeverTime(), 0.0f);
    EXPECT_FALSE(temple->isFeverTime());
    // The section's own cap on the charge is 86400.
    temple->setFeverCharge(100000);
    EXPECT_FLOAT_EQ(temple->getFeverCharge(), 86400.0f);
}

// Fills all 300 slots, drops the key of one and expects the other 299 items in their old order.
TEST_F(SectionsTest, TempleTextWithoutASlotLoadsItEmpty)
{
    // Items of the item table, one after another and round again.
    const std::vector<CItemData>& rows = CDatabase::sharedDatabaseItem()->getRows();
    ASSERT_GE(rows.size(), 3u);
    Owned<CSavedataTemple> temple;
    std::vector<uint32_t> expected;
    for (size_t i = 0; i < 300; ++i)
    {
        const uint32_t id = rows[i % rows.size()].id;
        temple->addItem(id);
        // Index 150 is left out here because its key, counted from 0 as well, is erased below.
        if (i != 150)
            expected.push_back(id);
    }
    FieldMap fields = fieldsOf(*temple.p);
    // 300 slot keys and three other fields.
    EXPECT_EQ(fields.size(), 303u);
    fields.erase("item_150");
    setUserDefault("temple.dat", savedatatext::encode(fields));
    Owned<CSavedataTemple> copy;
    ASSERT_TRUE(copy->load());
    EXPECT_EQ(copy->getItems(), expected);
}

// Picks its villages from the table by type, so it does not depend on particular ids.
TEST_F(SectionsTest, VillageLevelsAndRevivedTests)
{
    const CDatabaseVillage* table = CDatabase::sharedDatabaseVillage();
    // 0 stands for "not found yet", and the assertion after the loop relies on it.
    uint32_t small = 0;
    uint32_t town = 0;
    for (const CVillageData& row : table->getDataList())
    {
        // The start village does not count as revived, as the two checks further down show, so it
        // cannot serve as an example.
        if (row.id == CSavedataVillage::kStartVillageId)
            continue;
        if (row.type == VillageKind::kVillage && !small)
            small = row.id;
        if (row.isTown() && !town)
            town = row.id;
    }
    ASSERT_TRUE(small && town);
    Owned<CSavedataVillage> village;
    village->setLevel(CSavedataVillage::kStartVillageId, 1);
    EXPECT_FALSE(village->hasRevivedVillage());
    EXPECT_FALSE(village->hasRevivedTown());

    // 9 is cut to the highest level of the row itself, which can differ between villages.
    village->setLevel(small, 9);
    village->setLevel(town, 9);
    EXPECT_EQ(village->getLevel(small), table->getData(small).maxLevel);
    EXPECT_EQ(village->getLevel(town), table->getData(town).maxLevel);
    ASSERT_TRUE(village->save(true));
    // At its top level the town stays where it is, yet the call still marks the section as
    // changed.
    village->addLevel(town, 1);
    EXPECT_EQ(village->getLevel(town), table->getData(town).maxLevel);
    EXPECT_TRUE(village->isDirty());
    EXPECT_TRUE(village->hasRevivedVillage());
    EXPECT_TRUE(village->hasRevivedTown());

    village->setEventTime(small, 30);
    // 30 - 100 stops at 0.
    village->subEventTime(small, 100);
    EXPECT_EQ(village->getEventTime(small), 0u);

    // A fresh section where the town is still at level 0: the new mark does not depend on the
    // level and does not make the town revived.
    Owned<CSavedataVillage> ruins;
    ruins->setNew(town, true);
    EXPECT_TRUE(ruins->hasNewTown());
    EXPECT_FALSE(ruins->isRevived(town));
}

// A trial consists of two records and a current level that selects one of them. The checks on time
// and population use the selected record.
TEST_F(SectionsTest, TrialStates)
{
    Owned<CSavedataMission> mission;
    EXPECT_FALSE(mission->isPrepared());
    EXPECT_FALSE(mission->canStart());
    CSavedataMission::Unit level1{1, 60.0f, 1000};
    CSavedataMission::Unit level2{2, 120.0f, 5000};
    mission->setUnit(level1);
    // The record of level 1 alone is not enough; the trial can start once level 2 is there too.
    EXPECT_FALSE(mission->canStart());
    mission->setUnit(level2);
    EXPECT_TRUE(mission->canStart());

    // 500 and 99999 are beyond both records, but no level is selected yet, so no result may be
    // given.
    mission->setTimeCurrent(500.0f);
    mission->setPopulationCurrent(99999);
    EXPECT_FALSE(mission->isAchieved());
    EXPECT_FALSE(mission->isTimeUp());
    EXPECT_FALSE(mission->isBelowNorm());
    EXPECT_EQ(mission->getRemainingTime(), 0.0f);

    mission->setLevel(2);
    // Reaching the limit exactly already counts as time up.
    mission->setTimeCurrent(120.0f);
    EXPECT_TRUE(mission->isTimeUp());
    EXPECT_EQ(mission->getRemainingTime(), 0.0f);
    // 120 - 100 leaves 20, and the population of 99999 set earlier is above the 5000 of level 2.
    mission->setTimeCurrent(100.0f);
    EXPECT_FLOAT_EQ(mission->getRemainingTime(), 20.0f);
    EXPECT_TRUE(mission->isAchieved());

    // A level that no record has, as a damaged text could hold, runs no trial.
    mission->setLevel(7);
    EXPECT_FALSE(mission->isAchieved());
    EXPECT_FALSE(mission->isTimeUp());
    EXPECT_EQ(mission->getRemainingTime(), 0.0f);

    // The finish count stops at 3, both when set and when added to.
    mission->setFinish(7);
    EXPECT_EQ(mission->getFinish(), 3u);
    mission->addFinish(1);
    EXPECT_EQ(mission->getFinish(), 3u);
    mission->setPopulationCurrent(20000000000ull);
    EXPECT_EQ(mission->getPopulationCurrent(), 9999999999ull);

    // Back to a level that has a record before the section is saved.
    mission->setLevel(1);
    Owned<CSavedataMission> copy = reloaded(*mission.p);
    EXPECT_EQ(copy->getLevel(), 1u);
    EXPECT_EQ(copy->getUnit(2).populationnorm, 5000u);
    // Clearing drops the trial's records but keeps the finish count.
    copy->clear();
    EXPECT_FALSE(copy->isPrepared());
    EXPECT_EQ(copy->getFinish(), 3u);
}

TEST_F(SectionsTest, ShrineLimitsAndRates)
{
    Owned<CSavedataShrine> shrine;
    EXPECT_EQ(fieldsOf(*shrine.p).size(), 24u);
    // With no rate set the total is a neutral 1.0 and not 0.
    EXPECT_FLOAT_EQ(shrine->getTotalRate(), 1.0f);
    shrine->setTime(1, 100000.0f);
    EXPECT_FLOAT_EQ(shrine->getTime(1), 86400.0f);
    shrine->setTime(1, 3.0f);
    shrine->subTime(1, 5.0f);
    EXPECT_FLOAT_EQ(shrine->getTime(1), 0.0f);
    // A rate below 1.0 is raised to 1.0.
    shrine->setRate(1, 0.8f);
    EXPECT_FLOAT_EQ(shrine->getRate(1), 1.0f);
    shrine->setRate(1, 1.5f);
    shrine->setRate(2, 2.0f);
    // Rates are added, not multiplied: 1.5 + 2.0 = 3.5, where a product would give 3.0.
    EXPECT_FLOAT_EQ(shrine->getTotalRate(), 3.5f);
    shrine->setItem(2, 2, 44);
    // Position 3 lies outside the item places of a shrine. The call is ignored and the place reads
    // 0.
    shrine->setItem(2, 3, 45);
    EXPECT_EQ(shrine->getItem(2, 2), 44u);
    EXPECT_EQ(shrine->getItem(2, 3), 0u);
    shrine->setEnabled(2, true);
    // Ends the festival only: the rate drops to 0.0, below what setRate allows, and the items go,
    // but the shrine stays enabled.
    shrine->clearFestival(2);
    EXPECT_FLOAT_EQ(shrine->getRate(2), 0.0f);
    EXPECT_EQ(shrine->getItem(2, 2), 0u);
    EXPECT_TRUE(shrine->isEnabled(2));
    EXPECT_TRUE(shrine->hasEnabledShrine());
    Owned<CSavedataShrine> copy = reloaded(*shrine.p);
    EXPECT_FLOAT_EQ(copy->getRate(1), 1.5f);
    EXPECT_EQ(copy->getEnabledUnits().size(), 1u);
}

TEST_F(SectionsTest, ItemStockCountsAndCompletion)
{
    const auto rows = CDatabase::sharedDatabaseItem()->getDataList();
    // The completion rates below are worked out for 90 items, so a change in the table must stop
    // the test here.
    ASSERT_EQ(rows.size(), 90u);
    const uint32_t id = rows[0].id;
    Owned<CSavedataItem> item;
    EXPECT_EQ(fieldsOf(*item.p).size(), 5 * rows.size());
    item->setStock(id, 997);
    // 997 + 5 = 1002 is cut to 999.
    item->addStock(id, 5);
    EXPECT_EQ(item->getStock(id), 999u);
    item->setStock(id, 1200);
    EXPECT_EQ(item->getStock(id), 999u);
    item->setStock(id, 4);
    item->subStock(id, 10);
    EXPECT_EQ(item->getStock(id), 0u);
    item->addGet(id, 99999999);
    item->addGet(id, 1);
    EXPECT_EQ(item->getGet(id), 99999999u);

    struct Case
    {
        size_t known;
        unsigned rate;
    };
    // The rate is known x 100 / 90, rounded down: 89 items give 98.9 and so 98. It reaches 100
    // only when no item is missing.
    for (const Case c : {Case{0, 0}, Case{45, 50}, Case{89, 98}, Case{90, 100}})
    {
        // A new section for each case, so that the items of the last one do not add up.
        Owned<CSavedataItem> fresh;
        for (size_t i = 0; i < c.known; ++i)
            fresh->addGet(rows[i].id, 1);
        EXPECT_EQ(fresh->getCompletionRate(), c.rate) << c.known;
    }

    item->setNew(id, true);
    item->addSell(id, 3);
    EXPECT_TRUE(item->hasNew());
    Owned<CSavedataItem> copy = reloaded(*item.p);
    EXPECT_EQ(copy->getUnit(id).sell, 3u);
    EXPECT_TRUE(copy->isNew(id));
    // Only the item used above has been obtained; the other rows still have records but are not
    // listed.
    EXPECT_EQ(copy->getObtainedUnits().size(), 1u);
}

} // namespace
