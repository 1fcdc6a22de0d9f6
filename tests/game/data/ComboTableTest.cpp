/*
 * Checks how festival rows are parsed and how findComboData picks one for a set of offered item
 * ids. A festival matches when it lists all the offered items; among the matches the higher rarity
 * wins, then the lower number. When nothing matches, the search returns a nameless festival with
 * id 0, which differs from the "invalid" record that getData returns for an unknown id. The tests
 * use the shipped rows, except the last, which loads a single row of its own.
 */
#include "game/data/CDatabaseCombo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

using Ids = std::vector<unsigned>;

class ComboTable : public ::testing::Test
{
protected:
    CDatabaseCombo combos;
};

TEST_F(ComboTable, RowsReadIdsRatesTimesAndItems)
{
    ASSERT_EQ(combos.getCount(), 33u);
    const CComboData food = combos.getData(1);
    EXPECT_EQ(food.name, "食物祭典");
    EXPECT_EQ(food.rarity, 1u);
    EXPECT_FLOAT_EQ(food.rate, 1.5f);
    EXPECT_EQ(food.baseTime, 800u);
    // The size is asserted first because front() and back() on an empty vector are undefined.
    ASSERT_EQ(food.items.size(), 18u);
    EXPECT_EQ(food.items.front(), 1u);
    EXPECT_EQ(food.items.back(), 18u);

    const CComboData celebration = combos.getData(8);
    EXPECT_FLOAT_EQ(celebration.rate, 4.8f);
    EXPECT_EQ(celebration.baseTime, 250u);
    // Cell order, not sorted.
    EXPECT_EQ(combos.getData(16).items, (Ids{1, 5, 4}));
    EXPECT_EQ(combos.getData(7).items.size(), 7u);
    EXPECT_EQ(combos.getData(33).name, "蘑外番首字祭典");
    EXPECT_EQ(combos.getData(34).name, "invalid");
    EXPECT_TRUE(combos.getData(34).items.empty());
    EXPECT_STREQ(combos.getFileName(), "combo_list.csv");
}

TEST_F(ComboTable, ChoosesTheRarestFestivalThatHoldsEveryOfferedItem)
{
    // The same items appear in several orders because the order of offering must not matter: 1, 4
    // and 5 give festival 16 in all three arrangements, although that row lists them as 1, 5, 4.
    const struct
    {
        Ids offered;
        unsigned festival;
    } cases[] = {
        {{1, 2, 3}, 1},    {{3, 1, 2}, 1},     {{4, 5, 1}, 16},   {{1, 4, 5}, 16},    {{5, 1, 4}, 16},
        {{18, 69, 78}, 6}, {{78, 18, 69}, 6},  {{8, 15, 75}, 8},  {{19, 20, 56}, 31}, {{37, 38, 39}, 3},
        {{2, 12, 6}, 17},  {{74, 46, 12}, 33}, {{73, 90, 88}, 5},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(combos.findComboData(c.offered).id, c.festival)
            << c.offered[0] << "," << c.offered[1] << "," << c.offered[2];
    }
}

TEST_F(ComboTable, AnyThreeOfTheSevenCautionItemsGiveItsFestival)
{
    const Ids seven{24, 27, 40, 52, 64, 73, 87};
    // The indices satisfy a < b < c, so each of the 35 ways to take three items out of seven is
    // tried once.
    for (size_t a = 0; a < seven.size(); ++a)
        for (size_t b = a + 1; b < seven.size(); ++b)
            for (size_t c = b + 1; c < seven.size(); ++c)
            {
                // The items are passed out of ascending order on purpose: 24, 27, 40 is offered as
                // 40, 24, 27.
                EXPECT_EQ(combos.findComboData({seven[c], seven[a], seven[b]}).id, 7u)
                    << seven[a] << "," << seven[b] << "," << seven[c];
            }
}

TEST_F(ComboTable, NothingMatchingGivesTheNamelessFestival)
{
    // Some of these would match under a plain membership test. Items 1 and 2 are both in festival
    // 1, so {1, 1, 2} fails only because the repeat counts, and an empty offer is contained in
    // every list yet must still give no festival.
    const Ids cases[] = {
        {1, 2, 0},    // an empty slot never matches
        {0, 0, 0},    // nothing offered
        {1, 1, 2},    // no festival lists an item twice
        {1, 19, 2},   // two categories that no special festival joins
        {91, 92, 93}, // ids outside the table
        {},
    };
    for (const Ids& offered : cases)
    {
        const CComboData nameless = combos.findComboData(offered);
        // Id 0 is the sign of no match; the rate and time below still hold working values, so
        // callers can't use those to detect it.
        EXPECT_EQ(nameless.id, 0u);
        EXPECT_EQ(nameless.no, 0u);
        EXPECT_EQ(nameless.rarity, 0u);
        EXPECT_EQ(nameless.name, "无名祭典");
        EXPECT_FLOAT_EQ(nameless.rate, 1.2f);
        EXPECT_EQ(nameless.baseTime, 600u);
        EXPECT_TRUE(nameless.items.empty());
    }
}

TEST_F(ComboTable, EqualRarityFallsBackToTheLowerNumber)
{
    // 60 and 62 are in festivals 21 and 26, both of rarity 3: the lower No. wins.
    EXPECT_EQ(combos.findComboData({60, 62}).id, 21u);
    EXPECT_EQ(combos.findComboData({62}).id, 21u);
    // Item 9 rules out festival 21, which would otherwise win the tie for 62, so the search goes
    // on to 26.
    EXPECT_EQ(combos.findComboData({9, 62}).id, 26u);
}

TEST_F(ComboTable, RowItemsStopAtTheFirstEmptyCell)
{
    std::string text = "combo_list<EOL><EOL>ID<EOL>";
    // Items 5, then an empty id cell, then 6: the 6 is never read.
    text += "1,1,3,测试,2.5,100,,5,,,,6<EOL>";
    // This replaces the 33 shipped rows, so the searches below can only find this one. Counting
    // cells from 0, the 5 is in cell 7 and the 6 in cell 11.
    combos.loadText(text);
    ASSERT_EQ(combos.getCount(), 1u);
    EXPECT_EQ(combos.getData(1).items, (Ids{5}));
    EXPECT_FLOAT_EQ(combos.getData(1).rate, 2.5f);
    EXPECT_EQ(combos.findComboData({5}).id, 1u);
    EXPECT_EQ(combos.findComboData({6}).id, 0u);
}

} // namespace
