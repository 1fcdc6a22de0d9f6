/*
 * Checks the quest table: three quests for each of the 30 towns, the columns of the first and last
 * rows, and where line-break marks are converted. Each test builds its own table, and the last one
 * replaces the rows with a single hand-written line.
 */
#include "game/data/CDatabaseQuest.h"

#include <gtest/gtest.h>

namespace
{

TEST(QuestTable, ThreeQuestsPerTownInOrderOfPlay)
{
    CDatabaseQuest quests;
    ASSERT_EQ(quests.getCount(), 90u);
    const auto green = quests.getDataListByVillage(10);
    ASSERT_EQ(green.size(), 3u);
    // Quest ids do not follow town numbers: town 10 owns quests 4 to 6.
    EXPECT_EQ(green[0].id, 4u);
    EXPECT_EQ(green[1].id, 5u);
    EXPECT_EQ(green[2].id, 6u);
    EXPECT_TRUE(quests.getDataListByVillage(31).empty());
    for (unsigned town = 1; town <= 30; ++town)
    {
        const auto list = quests.getDataListByVillage(town);
        // Asserted rather than expected, since the next line indexes the third element.
        ASSERT_EQ(list.size(), 3u) << town;
        EXPECT_EQ(list[0].charaId, list[2].charaId) << "one resident asks all three";
    }
}

TEST(QuestTable, RowsReadEveryColumnAndConvertBreaksInTheirTexts)
{
    CDatabaseQuest quests;
    const CQuestData first = quests.getData(1);
    EXPECT_EQ(first.villageId, 1u);
    EXPECT_EQ(first.charaId, 5u);
    EXPECT_EQ(first.title, "新人厨师的烦恼");
    EXPECT_EQ(first.answerId, 1u);
    const CQuestData last = quests.getData(90);
    EXPECT_EQ(last.villageId, 4u);
    EXPECT_EQ(last.charaId, 41u);
    EXPECT_EQ(last.title, "冷吗爷爷");
    EXPECT_EQ(last.answerId, 47u);
    for (const CQuestData& quest : quests.getDataList())
    {
        EXPECT_NE(quest.text.find('\n'), std::string::npos) << quest.id;
        EXPECT_EQ(quest.text.find("<br>"), std::string::npos) << quest.id;
        EXPECT_EQ(quest.successText.find("<br>"), std::string::npos) << quest.id;
        EXPECT_EQ(quest.failureText.find("<br>"), std::string::npos) << quest.id;
        EXPECT_FALSE(quest.failureText.empty()) << quest.id;
    }
    EXPECT_EQ(quests.getData(91).title, "invalid");
    EXPECT_EQ(quests.getData(91).successText, "invalid");
    EXPECT_STREQ(quests.getFileName(), "quest_list.csv");
}

TEST(QuestTable, TitleColumnKeepsItsMarks)
{
    CDatabaseQuest quests;
    // One row with marks in the title, the text and both answers. The successText mark ends its
    // field and the failureText mark begins its field, so the newline must survive at the edges
    // too.
    quests.loadText("quest_list<EOL><EOL>ID<EOL>7,城,2,3,a<br>b,c<br>d,物,9,e<br>,<br>f<EOL>");
    const CQuestData quest = quests.getData(7);
    EXPECT_EQ(quest.title, "a<br>b");
    EXPECT_EQ(quest.text, "c\nd");
    EXPECT_EQ(quest.answerId, 9u);
    EXPECT_EQ(quest.successText, "e\n");
    EXPECT_EQ(quest.failureText, "\nf");
}

} // namespace
