/*
 * Checks the village table, which holds 30 towns followed by 37 villages, and the helpers of its
 * records: picture and frame names, level texts and the random choice of a resident. The fixture
 * gives each test its own table. The random test seeds the shared generator first, so its draws
 * are the same on each run.
 */
#include "game/common/Utility.h"
#include "game/data/CDatabaseVillage.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

using Ids = std::vector<unsigned>;

class VillageTable : public ::testing::Test
{
protected:
    CDatabaseVillage villages;
};

TEST_F(VillageTable, TownsAndVillages)
{
    ASSERT_EQ(villages.getCount(), 67u);
    const auto towns = villages.getTownDataList();
    ASSERT_EQ(towns.size(), 30u);
    // Town numbers need not equal ids (town 12 has number 21), so a set proves that the 30 numbers
    // are distinct.
    std::set<unsigned> numbers;
    for (unsigned i = 0; i < 30; ++i)
    {
        EXPECT_EQ(towns[i].id, i + 1);
        EXPECT_TRUE(towns[i].isTown());
        EXPECT_EQ(towns[i].maxLevel, 4u);
        EXPECT_EQ(towns[i].cost, 10u);
        EXPECT_FALSE(towns[i].text.empty());
        numbers.insert(towns[i].no);
    }
    EXPECT_EQ(numbers.size(), 30u);
    for (unsigned id = 31; id <= 67; ++id)
    {
        const CVillageData village = villages.getData(id);
        EXPECT_FALSE(village.isTown());
        EXPECT_EQ(village.maxLevel, 1u);
        // From id 31 on the number equals the id, unlike in the towns.
        EXPECT_EQ(village.no, id);
        EXPECT_EQ(village.text, "");
        EXPECT_EQ(village.items.size(), 3u);
        EXPECT_EQ(village.residents.size(), 1u);
        EXPECT_EQ(village.interval, 3600u);
    }
}

TEST_F(VillageTable, RowsReadEveryColumn)
{
    const CVillageData town = villages.getData(12);
    EXPECT_EQ(town.name, "珠宝之城");
    EXPECT_EQ(town.no, 21u);
    EXPECT_EQ(town.category, 2u);
    EXPECT_EQ(town.residents, (Ids{110, 111}));
    EXPECT_EQ(town.items, (Ids{34, 35, 36}));
    EXPECT_EQ(town.board, "把宝石输往世界各地。");

    const CVillageData rice = villages.getData(31);
    EXPECT_EQ(rice.cost, 3u);
    // The list keeps three places whatever the row fills in; unused places hold 0.
    EXPECT_EQ(rice.items, (Ids{1, 0, 0}));
    const CVillageData start = villages.getData(67);
    EXPECT_EQ(start.name, "初始之村");
    EXPECT_EQ(start.cost, 0u);
    EXPECT_EQ(start.category, 0u);
    EXPECT_EQ(start.items, (Ids{0, 0, 0}));
    EXPECT_EQ(start.residents, (Ids{1}));
    EXPECT_EQ(villages.getData(20).board, "舞步！一・二！");
    EXPECT_STREQ(villages.getFileName(), "village_list.csv");
}

TEST_F(VillageTable, DefaultRecordHoldsThreeZeroItems)
{
    const CVillageData none = villages.getData(68);
    EXPECT_EQ(none.id, 0u);
    EXPECT_EQ(none.name, "invalid");
    EXPECT_EQ(none.text, "invalid");
    EXPECT_EQ(none.board, "invalid");
    EXPECT_EQ(none.items, (Ids{0, 0, 0}));
    EXPECT_TRUE(none.residents.empty());
    EXPECT_EQ(none.maxLevel, 0u);
    // With no residents to choose from, the random choice gives 0.
    EXPECT_EQ(none.getRandomResidentId(), 0u);
}

TEST_F(VillageTable, ImageNamesByLevel)
{
    const CVillageData town = villages.getData(1);
    // Of the town names tested, only the level 4 one has a second number; level 0 gives the ruins.
    EXPECT_EQ(town.getImageFileName(4), "town_lv_4_1.png");
    EXPECT_EQ(town.getImageFileName(2), "town_lv_2.png");
    EXPECT_EQ(town.getImageFileName(0), "town_ruins.png");
    const CVillageData stone = villages.getData(40);
    // The number in a village's picture is neither its id nor its level: village 40 at level 1
    // gives 2, village 67 at level 1 gives 0.
    EXPECT_EQ(stone.getImageFileName(1), "village_2.png");
    EXPECT_EQ(stone.getImageFileName(0), "village_ruins.png");
    EXPECT_EQ(villages.getData(67).getImageFileName(1), "village_0.png");
}

TEST_F(VillageTable, FramesAndLevelTexts)
{
    const CVillageData town = villages.getData(1);
    const struct
    {
        unsigned level;
        const char* frame;
        const char* text;
    } cases[] = {
        {0, "frame_1.png", "Lv.0"}, {1, "frame_1.png", "Lv.1"},   {2, "frame_2.png", "Lv.2"},
        {3, "frame_3.png", "Lv.3"}, {4, "frame_4.png", "Lv.MAX"}, {5, "frame_1.png", "Lv.MAX"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(town.getFrameFileName(c.level), c.frame) << c.level;
        EXPECT_EQ(town.getLevelText(c.level), c.text) << c.level;
    }
}

TEST_F(VillageTable, RandomResidents)
{
    seedRandom(3u);
    EXPECT_EQ(villages.getData(67).getRandomResidentId(), 1u);
    std::set<unsigned> seen;
    // With two residents and even draws, a hundred tries leave practically no chance of missing
    // one; the set comparison also catches an id from outside the list.
    for (int i = 0; i < 100; ++i)
    {
        seen.insert(villages.getData(12).getRandomResidentId());
    }
    EXPECT_EQ(seen, (std::set<unsigned>{110, 111}));
}

} // namespace
