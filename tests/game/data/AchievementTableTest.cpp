/*
 * Pins the shipped achievement rows to exact values and checks how the table answers lookups by
 * id, by kind and for its special titles. The tests read the table's own text, except where one
 * feeds a small text through loadText to isolate the cell conversion. Lists come back in row
 * order, so the tests can compare by position. Changing the master data means changing the numbers
 * here as well.
 */
#include "game/data/CDatabaseAchievement.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

// GoogleTest builds a new fixture for each test, so the rows that one test replaces with loadText
// are back to the shipped ones in the next.
class AchievementTable : public ::testing::Test
{
protected:
    CDatabaseAchievement titles;
};

TEST_F(AchievementTable, PopulationTitlesNeedTheSixtyFourBitValue)
{
    ASSERT_EQ(titles.getCount(), 99u);
    EXPECT_EQ(titles.getData(151).value, 1000000000ull);
    // 9999999999 is above 4294967295, the largest 32-bit unsigned number, so a narrower value
    // field or parser would fail here while title 151 still passed.
    EXPECT_EQ(titles.getData(2001).value, 9999999999ull);
    EXPECT_EQ(titles.getData(2001).type, AchievementCondition::kPopulation);
    EXPECT_EQ(titles.getData(2001).reward, 11u);
    EXPECT_EQ(titles.getData(2001).name, "【繁华至极】");
}

TEST_F(AchievementTable, CommaMarksBecomeCommasButBreakMarksStay)
{
    const std::string text = titles.getData(151).text;
    EXPECT_EQ(text, "人口超过了1,000,000,000人");
    EXPECT_EQ(std::count(text.begin(), text.end(), ','), 3);

    // Three header rows come first, and the final <EOL> leaves an empty piece for the loader to
    // drop. The mark has to be replaced after the row is split on ",", or the text would end at
    // "a<br>b".
    titles.loadText("achievement_list<EOL><EOL>ID<EOL>1,名,1,条件,1,5,5,a<br>b<comma>c,,,<EOL>");
    EXPECT_EQ(titles.getData(1).text, "a<br>b,c");
}

TEST_F(AchievementTable, SpecialTitlesAndTitlesByKind)
{
    const auto special = titles.getSpecialDataList();
    ASSERT_EQ(special.size(), 2u);
    EXPECT_EQ(special[0].id, 2001u);
    EXPECT_EQ(special[1].id, 2101u);

    const auto towns = titles.getDataListByType(AchievementCondition::kQuest);
    ASSERT_EQ(towns.size(), 30u);
    // Town k has id 1100 + k and value 3k, so the list runs from 1101 with value 3 to 1130 with
    // value 90.
    for (unsigned k = 1; k <= 30; ++k)
    {
        EXPECT_EQ(towns[k - 1].id, 1100 + k);
        EXPECT_EQ(towns[k - 1].value, 3ull * k) << "the third quest of town No. " << k;
    }
    EXPECT_EQ(towns.front().name, "主食城");
    EXPECT_EQ(towns.back().name, "蔬菜之城");
    EXPECT_TRUE(titles.getDataListByType(static_cast<AchievementCondition>(21)).empty());
    EXPECT_EQ(titles.getDataListByType(AchievementCondition::kRank).size(), 11u);
}

TEST_F(AchievementTable, ThereIsNoTitle301)
{
    // A missing id gives a default record instead of an error, so callers recognise it by id 0.
    EXPECT_EQ(titles.getData(301).id, 0u);
    EXPECT_EQ(titles.getData(301).name, "invalid");
    EXPECT_EQ(titles.getData(301).text, "invalid");
    const auto combos = titles.getDataListByType(AchievementCondition::kCombos);
    ASSERT_EQ(combos.size(), 5u);
    EXPECT_EQ(combos.front().id, 302u);
    EXPECT_EQ(combos.back().value, 33u);
}

TEST_F(AchievementTable, SampleRows)
{
    const CAchievementData first = titles.getData(101);
    EXPECT_EQ(first.name, "新生神明");
    EXPECT_EQ(first.display, 1u);
    EXPECT_EQ(first.type, AchievementCondition::kRank);
    EXPECT_EQ(first.value, 0u);
    EXPECT_EQ(first.reward, 5u);
    EXPECT_EQ(titles.getData(111).reward, 10u);
    EXPECT_EQ(titles.getData(508).value, 61u);
    EXPECT_EQ(titles.getData(903).reward, 10u);
    EXPECT_EQ(titles.getData(2101).display, 3u);
    EXPECT_STREQ(titles.getFileName(), "achievement_list.csv");
    // Starting at 0 makes the first row prove that its id is not 0, the id of the missing record.
    // The strict comparison then rejects duplicates as well as rows out of order.
    unsigned previous = 0;
    for (const CAchievementData& row : titles.getDataList())
    {
        EXPECT_GT(row.id, previous);
        previous = row.id;
        EXPECT_FALSE(row.text.empty()) << row.id;
    }
}

} // namespace
