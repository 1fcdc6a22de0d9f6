/*
 * Checks that one CDatabase gives access to the loaded master tables and that it loads numbered
 * maps in sequence. The table test goes through the shared instance and its static getters. The
 * map tests create their own holders and pass loadMaps two functions, one telling whether a map
 * number exists and one producing the map. Loading starts at number 1 and ends at the first number
 * that is absent or yields no map.
 */
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseAchievement.h"
#include "game/data/CDatabaseCombo.h"
#include "game/data/CDatabaseGameParameter.h"
#include "game/data/CDatabaseItem.h"
#include "game/data/CDatabaseMapCharacter.h"
#include "game/data/CDatabasePowerSpot.h"
#include "game/data/CDatabaseQuest.h"
#include "game/data/CDatabaseRummyMission.h"
#include "game/data/CDatabaseText.h"
#include "game/data/CDatabaseUpgrade.h"
#include "game/data/CDatabaseVillage.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

TEST(DatabaseHolder, OwnsEveryTableThroughTheSingleton)
{
    CDatabase* holder = CDatabase::sharedInstance();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(TSingleton<CDatabase>::getInstance(), holder);
    EXPECT_EQ(CDatabase::sharedDatabaseItem(), holder->getDatabaseItem());
    // The counts are exact, so adding or removing a master row means updating the number here.
    EXPECT_EQ(CDatabase::sharedDatabaseItem()->getCount(), 90u);
    EXPECT_EQ(CDatabase::sharedDatabaseCombo()->getCount(), 33u);
    EXPECT_EQ(CDatabase::sharedDatabaseUpgrade()->getCount(), 67u);
    EXPECT_EQ(CDatabase::sharedDatabaseAchievement()->getCount(), 99u);
    EXPECT_EQ(CDatabase::sharedDatabaseVillage()->getCount(), 67u);
    EXPECT_EQ(CDatabase::sharedDatabasePowerSpot()->getCount(), 14u);
    EXPECT_EQ(CDatabase::sharedDatabaseQuest()->getCount(), 90u);
    EXPECT_EQ(CDatabase::sharedDatabaseMapCharacter()->getCount(), 91u);
    EXPECT_EQ(CDatabase::sharedDatabaseRummyMission()->getCount(), 116u);
    EXPECT_EQ(holder->getDatabaseText()->getCount(), 1u);
    EXPECT_EQ(CDatabase::sharedDatabaseGameParameter()->getAreaName(1), "南西地区");
}

// The holder never looks inside the map data, so stand-in pointers (never dereferenced) show the loop.
std::shared_ptr<CDatabaseMap> fakeMap(unsigned mapNo)
{
    // Static storage keeps the addresses valid for the whole run, and each number gets its own
    // non-null one. mapNo must stay below 32.
    static int anchors[32];
    // The aliasing constructor makes the pointer own the small int while pointing at the anchor.
    // Releasing it frees only the int and never runs a CDatabaseMap destructor on the fake
    // address.
    return std::shared_ptr<CDatabaseMap>(std::make_shared<int>(0),
                                         reinterpret_cast<CDatabaseMap*>(&anchors[mapNo]));
}

TEST(DatabaseHolder, MapsEndAtTheFirstMissingNumber)
{
    CDatabase holder;
    const struct
    {
        std::set<unsigned> present;
        unsigned count;
    } cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 9},
        {{1, 2, 4, 5, 6, 7, 8, 9}, 2},
        {{2, 3}, 0},
        {{}, 0},
    };
    // One holder serves all the cases, so each load must also discard the maps of the one before:
    // after nine maps, the second case has to report two and return null for map 3.
    for (const auto& c : cases)
    {
        const unsigned count = holder.loadMaps([&](unsigned n) { return c.present.count(n) > 0; }, fakeMap);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(holder.getLoadedMapCount(), c.count);
        for (unsigned n = 1; n <= c.count; ++n)
        {
            EXPECT_NE(holder.getDatabaseMap(n), nullptr) << n;
        }
        EXPECT_EQ(holder.getDatabaseMap(c.count + 1), nullptr);
        EXPECT_EQ(holder.getDatabaseMap(0), nullptr);
    }
}

TEST(DatabaseHolder, AMapThatCannotBeReadEndsTheList)
{
    CDatabase holder;
    // Number 4 exists but its reader returns null, so the count stays at 3 even though 5 to 9
    // could be read.
    const unsigned count = holder.loadMaps([](unsigned n) { return n <= 9; },
                                           [](unsigned n) { return n == 4 ? nullptr : fakeMap(n); });
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(holder.getDatabaseMap(4), nullptr);
    // Without a function to ask for existence, no map is loaded, and the three from the previous
    // call no longer count.
    EXPECT_EQ(holder.loadMaps(nullptr, fakeMap), 0u);
}

} // namespace
