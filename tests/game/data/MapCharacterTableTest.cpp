/*
 * Checks the table of map characters: filtering by kind and map, the columns of sample rows, and
 * rules that hold across the whole list. Each test constructs its own CDatabaseMapCharacter and
 * reads it without changing it. The ids have gaps, so rows are addressed by id and not by
 * position.
 */
#include "game/data/CDatabaseMapCharacter.h"

#include <gtest/gtest.h>

namespace
{

using Ids = std::vector<unsigned>;

// Reduces rows to their ids, so one comparison checks both which rows were selected and their
// order.
Ids idsOf(const std::vector<CMapCharacterData>& list)
{
    Ids ids;
    for (const CMapCharacterData& row : list)
    {
        ids.push_back(row.id);
    }
    return ids;
}

TEST(MapCharacterTable, ListsByKindAndMapWithZeroMatchingAny)
{
    CDatabaseMapCharacter characters;
    ASSERT_EQ(characters.getCount(), 91u);
    using Kind = MapCharacterKind;
    EXPECT_EQ(idsOf(characters.getDataList(Kind::kClient, 2)), (Ids{4, 5, 6, 7, 8}));
    EXPECT_EQ(idsOf(characters.getDataList(Kind::kAny, 9)), (Ids{32, 33, 34, 134, 135, 136, 137, 138, 219}));
    EXPECT_EQ(characters.getDataList(Kind::kAny, 0).size(), 91u);
    // The three kinds split the table without a remainder: 34 + 38 + 19 = 91.
    EXPECT_EQ(characters.getDataList(Kind::kClient, 0).size(), 34u);
    EXPECT_EQ(characters.getDataList(Kind::kTalkOnly, 0).size(), 38u);
    EXPECT_EQ(characters.getDataList(Kind::kEvent, 0).size(), 19u);
    EXPECT_TRUE(characters.getDataList(Kind(4), 0).empty());
    EXPECT_TRUE(characters.getDataList(Kind::kAny, 10).empty());
    EXPECT_EQ(characters.getDataList().size(), 91u);
}

TEST(MapCharacterTable, RowsReadEveryColumn)
{
    CDatabaseMapCharacter characters;
    const CMapCharacterData client = characters.getData(16);
    EXPECT_EQ(client.charaId, 261u);
    EXPECT_EQ(client.kind, MapCharacterKind::kClient);
    EXPECT_EQ(client.name, "斯皮卡");
    EXPECT_EQ(client.map, 4u);
    EXPECT_EQ(client.point, 4u);
    EXPECT_EQ(client.waitDirection, MapCharacterDirection::kLeft);
    EXPECT_EQ(client.requestCategory, 27u);
    EXPECT_NE(client.orderText.find('\n'), std::string::npos);
    ASSERT_EQ(client.reactionTexts.size(), 3u);

    const CMapCharacterData crow = characters.getData(215);
    EXPECT_EQ(crow.kind, MapCharacterKind::kEvent);
    EXPECT_EQ(crow.point, 201u);
    EXPECT_EQ(crow.gimmick, 1u);
    EXPECT_EQ(crow.waitDirection, MapCharacterDirection::kDown);
    EXPECT_EQ(crow.moveDirection, MapCharacterDirection::kDown);
    EXPECT_EQ(crow.moveAmount, 25u);

    // Talk-only points count from 101 on each map.
    EXPECT_EQ(characters.getData(103).point, 101u);
    // Point 107 at id 109 followed by 101 at id 110 shows the count starting over with the next
    // map.
    EXPECT_EQ(characters.getData(109).point, 107u);
    EXPECT_EQ(characters.getData(110).point, 101u);
}

TEST(MapCharacterTable, WalkersWithoutADirectionAndEmptyOrderTexts)
{
    CDatabaseMapCharacter characters;
    for (unsigned id = 120; id <= 124; ++id)
    {
        const CMapCharacterData goat = characters.getData(id);
        // The amounts rise with the ids: 120 walks 1, 122 walks 3 and 124 walks 5, though none of
        // them has a direction.
        EXPECT_EQ(goat.moveAmount, id - 119);
        EXPECT_EQ(goat.moveDirection, MapCharacterDirection::kNone);
    }
    for (const CMapCharacterData& row : characters.getDataList())
    {
        if (row.kind != MapCharacterKind::kClient)
        {
            EXPECT_EQ(row.orderText, "") << row.id;
            EXPECT_EQ(row.requestCategory, 0u) << row.id;
        }
        // The size is asserted first because the loop below would pass silently on an empty list.
        ASSERT_EQ(row.reactionTexts.size(), 3u);
        for (const std::string& text : row.reactionTexts)
        {
            EXPECT_FALSE(text.empty()) << row.id;
        }
    }
    // 139 falls into a gap: 138 and 201 upwards hold rows. The default record also has no reaction
    // texts, so a caller must not index them unchecked.
    const CMapCharacterData none = characters.getData(139);
    EXPECT_EQ(none.name, "invalid");
    EXPECT_EQ(none.orderText, "invalid");
    EXPECT_TRUE(none.reactionTexts.empty());
    EXPECT_STREQ(characters.getFileName(), "map_character_list.csv");
}

} // namespace
