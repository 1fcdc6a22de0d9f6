/*
 * Checks the mission table, grouped by map, and the small text table. Both are built afresh in
 * each test, looked up by id, and answer with an "invalid" record for an id they lack; the text
 * table is also reloaded from a hand-written row.
 */
#include "game/data/CDatabaseRummyMission.h"
#include "game/data/CDatabaseText.h"

#include <gtest/gtest.h>

namespace
{

TEST(RummyMissionTable, EachMapListsItsMissionsEndingWithTheWholeArea)
{
    CDatabaseRummyMission missions;
    ASSERT_EQ(missions.getCount(), 116u);
    // Missions per map, from map 1 on; they add up to the 116 rows asserted above.
    const unsigned counts[] = {12, 13, 12, 13, 14, 15, 12, 13, 12};
    unsigned rewards = 0;
    for (unsigned map = 1; map <= 9; ++map)
    {
        const auto list = missions.getDataListByMap(map);
        ASSERT_EQ(list.size(), counts[map - 1]) << map;
        for (unsigned i = 0; i < list.size(); ++i)
        {
            EXPECT_EQ(list[i].no, i + 1);
            // An id holds the map and the mission number: the 14th mission of map 5 is 514.
            EXPECT_EQ(list[i].id, map * 100 + i + 1);
            EXPECT_EQ(list[i].reward, 5u);
            rewards += list[i].reward;
        }
        EXPECT_EQ(list.back().type, MissionKind::kWholeMap);
        EXPECT_EQ(list.back().value, 0u);
    }
    // 116 missions at 5 each make 580.
    EXPECT_EQ(rewards, 580u);
    const auto five = missions.getDataListByMap(5);
    EXPECT_EQ(five.front().id, 501u);
    EXPECT_EQ(five.back().id, 514u);
    EXPECT_TRUE(missions.getDataListByMap(10).empty());
    EXPECT_TRUE(missions.getDataListByMap(0).empty());
}

TEST(RummyMissionTable, TextsKeepTheVillageNamePlaceholder)
{
    CDatabaseRummyMission missions;
    const CRummyMissionData revive = missions.getData(106);
    EXPECT_EQ(revive.type, MissionKind::kVillage);
    EXPECT_EQ(revive.value, 31u);
    // The lookup hands the placeholder back unreplaced, with the number 31 kept apart in the row's
    // value.
    EXPECT_EQ(revive.text, "<villagename>再生");
    EXPECT_EQ(missions.getData(101).text, "再生100格土地");
    EXPECT_EQ(missions.getData(104).text, "破坏5个岩石");
    EXPECT_EQ(missions.getData(112).text, "南西地区完全再生");
    EXPECT_EQ(missions.getData(912).text, "完全再生东北地区");
    EXPECT_EQ(missions.getData(212).text, "帮助鸡母子");
    EXPECT_EQ(missions.getData(901).type, MissionKind::kPowerSpot);
    EXPECT_EQ(missions.getData(901).value, 14u);
    // 113 lies just past map 1's twelve missions, in the gap before map 2 starts at 201.
    EXPECT_EQ(missions.getData(113).text, "invalid");
    EXPECT_STREQ(missions.getFileName(), "rummy_list.csv");
}

TEST(TextTable, OneTestRow)
{
    CDatabaseText texts;
    ASSERT_EQ(texts.getCount(), 1u);
    EXPECT_EQ(texts.getData(1).key, "test");
    EXPECT_EQ(texts.getData(1).text, "test");
    EXPECT_EQ(texts.getData(2).key, "invalid");
    EXPECT_STREQ(texts.getFileName(), "text_list.csv");
    texts.loadText("text_list<EOL><EOL>ID<EOL>5,k<br>,a<br>b<EOL>");
    // The key column keeps its mark as written, while the text column turns the same mark into a
    // newline.
    EXPECT_EQ(texts.getData(5).key, "k<br>");
    EXPECT_EQ(texts.getData(5).text, "a\nb");
}

} // namespace
