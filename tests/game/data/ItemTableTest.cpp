/*
 * Checks the item table a default-constructed CDatabaseItem holds: its row count, the split into
 * categories, lookups by id, by index and by category, and the records given for unknown keys. The
 * fixture builds a new table for each test, so the last test can replace the rows through loadText
 * without disturbing the others. The expected totals describe the table's current data and must
 * change together with it.
 */
#include "game/data/CDatabaseItem.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

class ItemTable : public ::testing::Test
{
protected:
    CDatabaseItem items;
};

TEST_F(ItemTable, EighteenItemsInEachCategoryAndNoneWithout)
{
    EXPECT_EQ(items.getCount(), 90u);
    // Five categories of 18 rows make up the 90 counted above, which leaves no row over for None.
    for (unsigned c = 1; c <= 5; ++c)
    {
        const auto list = items.getDataListByCategory(static_cast<CItemData::Category>(c));
        EXPECT_EQ(list.size(), 18u) << c;
        for (size_t i = 1; i < list.size(); ++i)
        {
            // Strictly smaller also rules out the same id appearing twice in one category.
            EXPECT_LT(list[i - 1].id, list[i].id) << "table order";
        }
    }
    EXPECT_TRUE(items.getDataListByCategory(CItemData::None).empty());
}

TEST_F(ItemTable, CategoryNamesComeFromTheFirstItemOfEach)
{
    const std::map<unsigned, std::string> names{
        {1, "食物"}, {2, "自然"}, {3, "工业"}, {4, "娱乐"}, {5, "药"}};
    for (const auto& [category, name] : names)
    {
        EXPECT_EQ(items.getCategoryName(static_cast<CItemData::Category>(category)), name);
    }
    // The cast reaches a category no row has; the name is then empty, not the "invalid" a missing
    // id gives.
    EXPECT_EQ(items.getCategoryName(static_cast<CItemData::Category>(9)), "");
    EXPECT_EQ(items.getCategoryName(CItemData::None), "");
}

TEST_F(ItemTable, RowsFollowTheGroupsOfThree)
{
    unsigned bonusTotal = 0;
    for (unsigned i = 0; i < items.getCount(); ++i)
    {
        const CItemData item = items.getDataAt(i);
        EXPECT_EQ(item.id, i + 1);
        EXPECT_EQ(item.no, item.id);
        EXPECT_EQ(item.rank, i % 3 + 1) << item.id;
        // i - i % 3 is the first index of the triple: for i = 17 it is 15, so ids 16, 17 and 18
        // share one group.
        EXPECT_EQ(item.group, items.getDataAt(i - i % 3).group) << item.id;
        EXPECT_NE(item.text.find('\n'), std::string::npos) << "line breaks converted in " << item.id;
        EXPECT_EQ(item.text.find("<br>"), std::string::npos);
        bonusTotal += item.bonus;
    }
    EXPECT_EQ(bonusTotal, 136u);
}

TEST_F(ItemTable, SampleRowsReadEveryColumn)
{
    const CItemData beer = items.getData(18);
    EXPECT_EQ(beer.name, "啤酒");
    EXPECT_EQ(beer.category, CItemData::Food);
    EXPECT_EQ(beer.categoryName, "食物");
    EXPECT_EQ(beer.group, 6u);
    EXPECT_EQ(beer.norma, 60u);
    EXPECT_EQ(beer.bonus, 3u);
    EXPECT_EQ(beer.rank, 3u);

    // Group 10 sits between groups 6 and 7 in id order.
    EXPECT_EQ(items.getData(19).group, 10u);
    EXPECT_EQ(items.getData(22).group, 7u);
    EXPECT_EQ(items.getData(76).name, "苦药");
    EXPECT_EQ(items.getData(90).bonus, 3u);
    EXPECT_EQ(items.getData(90).category, CItemData::Medicine);
}

TEST_F(ItemTable, MissingIdsGiveTheDefaultRecord)
{
    // The ids are one below the first row, one past the last, and one beyond the signed 32-bit
    // range.
    for (unsigned id : {0u, 91u, 4000000000u})
    {
        const CItemData item = items.getData(id);
        EXPECT_EQ(item.id, 0u);
        EXPECT_EQ(item.name, "invalid");
        EXPECT_EQ(item.categoryName, "invalid");
        EXPECT_EQ(item.text, "invalid");
        EXPECT_EQ(item.bonus, 0u);
    }
}

TEST_F(ItemTable, FileNames)
{
    EXPECT_STREQ(items.getFileName(), "item_list.csv");
    EXPECT_EQ(items.getData(7).getImageFileName(), "item_7.png");
    EXPECT_EQ(items.getData(7).getFrameFileName(false), "frame_2.png");
    EXPECT_EQ(items.getData(7).getFrameFileName(true), "frame_4.png");
}

TEST_F(ItemTable, ReloadingForgetsTheOldCategoryNames)
{
    // The row names its category differently from the built-in table, so a name kept from the
    // earlier load would show up below.
    items.loadText("item_list<EOL><EOL>ID<EOL>1,1,饭团,食品,1,主食,1,10,1,a<br>b,1,1,,,<EOL>");
    EXPECT_EQ(items.getCount(), 1u);
    EXPECT_EQ(items.getCategoryName(CItemData::Food), "食品");
    EXPECT_EQ(items.getCategoryName(CItemData::Nature), "");
    EXPECT_EQ(items.getData(1).text, "a\nb");
}

} // namespace
