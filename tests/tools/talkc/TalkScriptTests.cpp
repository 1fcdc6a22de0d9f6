/*
 * Checks the talk script compiler at both ends: parseScript turns text into talks or one error
 * message, and printTable turns the talks into source text for a table. Good scripts are checked
 * field by field and then again through the printed table, searched as plain text. Malformed
 * scripts are listed as cases with the message each must give, so a changed wording or line number
 * fails here.
 */
#include "tools/talkc/TalkScript.h"

#include <gtest/gtest.h>

namespace
{

// One malformed script and the whole message it must produce, with file name and line.
struct BadScript
{
    const char* text;
    const char* error;
};

} // namespace

TEST(TalkScript, ReadsStepsLinesAndComments)
{
    // Talk 2 stands before talk 1, one line ends in CRLF, and a blank line parts two steps, so
    // ordering and line handling are tested together.
    const std::string text = "# comment\n"
                             "talk 2 女神\r\n"
                             "- 你好，\n"
                             "  <username>。\n"
                             "\n"
                             "- 再见\n"
                             "end\n"
                             "talk 1 拉米\n"
                             "end\n";
    std::vector<talkc::Talk> talks;
    std::string error;
    ASSERT_TRUE(talkc::parseScript(text, "t.talk", talks, error)) << error;
    ASSERT_EQ(talks.size(), 2u);
    // The talks come out in order of ID, not in the order of the text.
    EXPECT_EQ(talks[0].id, 1u);
    EXPECT_TRUE(talks[0].steps.empty());
    // Equality also shows that the carriage return did not end up in the speaker's name.
    EXPECT_EQ(talks[1].speaker, "女神");
    ASSERT_EQ(talks[1].steps.size(), 2u);
    EXPECT_EQ(talks[1].steps[0], "你好，\n<username>。");
    EXPECT_EQ(talks[1].steps[1], "再见");

    const std::string table = talkc::printTable(talks, "t.talk");
    // The last number of each row is the talk's step count, 0 for talk 1 and 2 for talk 2.
    EXPECT_NE(table.find("{1u, 0u, 0u}"), std::string::npos) << table;
    EXPECT_NE(table.find("{2u, 0u, 2u}"), std::string::npos) << table;
    EXPECT_NE(table.find("\\n<username>"), std::string::npos) << table;
    EXPECT_NE(table.find("kTalkCount = 2u"), std::string::npos) << table;
}

TEST(TalkScript, RefusesMalformedScriptsWithTheLine)
{
    const BadScript cases[] = {
        {"talk 1 拉米\n- a\n", "t.talk:2: talk 1 has no end"},
        {"talk 1 拉米\ntalk 2 拉米\nend\n", "t.talk:2: talk inside a talk (missing end)"},
        {"end\n", "t.talk:1: end without a talk"},
        {"- a\n", "t.talk:1: a step outside a talk"},
        {"talk 1 拉米\n  b\nend\n", "t.talk:2: a continued line without a step before it"},
        {"talk 1 拉米\n- a\n  b\n  c\nend\n", "t.talk:4: a step has at most two lines"},
        {"talk 0 拉米\nend\n", "t.talk:1: expected: talk ID SPEAKER (ID from 1)"},
        {"talk x 拉米\nend\n", "t.talk:1: expected: talk ID SPEAKER (ID from 1)"},
        {"talk 1\nend\n", "t.talk:1: expected: talk ID SPEAKER (ID from 1)"},
        {"talk 1 a b\nend\n", "t.talk:1: the speaker is one word"},
        {"talk 1 a\nend\ntalk 1 a\nend\n", "t.talk:3: talk 1 appears twice"},
        {"talk 1 a\n-  a\nend\n", "t.talk:2: a step starts right after \"- \""},
        {"talk 1 a\n-\tb\nend\n", "t.talk:2: tabs and NUL characters are not allowed"},
        {"talk 1 a\n\xff\nend\n", "t.talk:0: the file is not valid UTF-8"},
        {"talk 1 a\n\xe6\x8b\nend\n", "t.talk:0: the file is not valid UTF-8"},
        {"talk 1 a\nhello\nend\n", "t.talk:2: expected talk, end, a step (\"- \") or its second line"},
    };
    for (const BadScript& bad : cases)
    {
        std::vector<talkc::Talk> talks;
        std::string error;
        EXPECT_FALSE(talkc::parseScript(bad.text, "t.talk", talks, error)) << bad.text;
        EXPECT_EQ(error, bad.error) << bad.text;
    }
}

TEST(TalkScript, AStepMayNameItsOwnSpeakerAndMakeTheGuideHop)
{
    const std::string text = "talk 3 女神\n"
                             "- [拉米] 甲\n"
                             "- [hop] 乙\n"
                             "  丙\n"
                             "- [拉米 hop] 丁\n"
                             "- [x] 戊\n"
                             "end\n";
    std::vector<talkc::Talk> talks;
    std::string error;
    ASSERT_TRUE(talkc::parseScript(text, "t.talk", talks, error)) << error;
    ASSERT_EQ(talks.size(), 1u);
    const talkc::Talk& talk = talks[0];
    // The three lists run in parallel, one entry per step. An empty speaker means that the step
    // names none, and the marks themselves are gone from the text.
    EXPECT_EQ(talk.steps, (std::vector<std::string>{"甲", "乙\n丙", "丁", "戊"}));
    EXPECT_EQ(talk.stepSpeakers, (std::vector<std::string>{"拉米", "", "拉米", "x"}));
    EXPECT_EQ(talk.hops, (std::vector<bool>{false, true, true, false}));

    // Step rows in order: their speaker (the talk's when they name none) and the hop.
    const std::string table = talkc::printTable(talks, "t.talk");
    // 拉米 and 女神 as the table escapes them.
    const std::string guide = "\"\\346\\213\\211\\347\\261\\263\"";
    const std::string goddess = "\"\\345\\245\\263\\347\\245\\236\"";
    std::vector<std::string> rows;
    // A step row starts with four spaces, a brace and a quote. Searching on from at + 1 finds the
    // next row.
    for (size_t at = table.find("    {\""); at != std::string::npos; at = table.find("    {\"", at + 1))
    {
        const size_t comma = table.find(", ", at);
        // The hop is the last field, so the four characters before the closing brace read "true"
        // or, for false, "alse".
        const bool hop = table.compare(table.find("},\n", at) - 4, 4, "true") == 0;
        // Skipping 5 characters passes the spaces and the brace but keeps the opening quote, so
        // the cut-out text is the whole quoted literal.
        rows.push_back(table.substr(at + 5, comma - at - 5) + (hop ? " hop" : ""));
    }
    EXPECT_EQ(rows, (std::vector<std::string>{guide, goddess + " hop", guide + " hop", "\"x\""})) << table;

    // Shared by the cases whose mark is malformed. The last case has a valid mark followed by two
    // spaces, so it meets the ordinary rule for the start of a step instead.
    const char* const kBadMarks = "t.talk:2: expected [speaker], [hop] or [speaker hop] and a space";
    const BadScript cases[] = {
        {"talk 1 a\n- [拉米]甲\nend\n", kBadMarks},
        {"talk 1 a\n- [] 甲\nend\n", kBadMarks},
        {"talk 1 a\n- [a b] 甲\nend\n", kBadMarks},
        {"talk 1 a\n- [a hop x] 甲\nend\n", kBadMarks},
        {"talk 1 a\n- [hop]  甲\nend\n", "t.talk:2: a step starts right after \"- \""},
    };
    for (const BadScript& bad : cases)
    {
        std::vector<talkc::Talk> parsed;
        EXPECT_FALSE(talkc::parseScript(bad.text, "t.talk", parsed, error)) << bad.text;
        EXPECT_EQ(error, bad.error) << bad.text;
    }
}
