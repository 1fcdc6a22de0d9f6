/*
 * Checks the tutorial script behind getTutorialTalkSteps against a hand-kept table of how many
 * steps each talk has, how many of them name the player and who speaks. One test compares counts
 * and speakers, the next measures the texts against the talk window's limits, and the last asks
 * for ids outside the script. Lengths are taken in UTF-16 units because a Chinese character needs
 * several bytes in UTF-8. The tests share only constants and helpers, so their order does not
 * matter.
 */
#include "game/talk/TutorialTalkTable.h"

#include "engine/core/StringUtils.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct TalkRow
{
    unsigned id;
    unsigned steps;
    // Steps that contain the placeholder, not occurrences of it.
    unsigned names;
    const char* speaker;
};

const char* const GUIDE = "拉米";
const char* const GODDESS = "女神";

// The script as the game's design fixes it: steps, steps that name the player, speaker.
const TalkRow ROWS[] = {
    {1, 6, 1, GUIDE},    {2, 6, 2, GUIDE},  {3, 7, 2, GUIDE},   {4, 7, 3, GUIDE},  {5, 7, 2, GUIDE},
    {6, 11, 1, GODDESS}, {7, 6, 0, GUIDE},  {8, 2, 1, GUIDE},   {9, 12, 3, GUIDE}, {10, 8, 2, GUIDE},
    {11, 5, 3, GUIDE},   {12, 5, 1, GUIDE}, {13, 6, 1, GUIDE},  {14, 4, 1, GUIDE}, {15, 6, 2, GUIDE},
    {16, 4, 2, GUIDE},   {17, 4, 2, GUIDE}, {18, 5, 2, GUIDE},  {19, 4, 1, GUIDE}, {20, 6, 1, GUIDE},
    {21, 9, 2, GUIDE},   {22, 3, 2, GUIDE}, {23, 13, 2, GUIDE}, {24, 4, 1, GUIDE}, {25, 3, 1, GUIDE},
    {26, 6, 2, GUIDE},   {27, 7, 2, GUIDE}, {28, 3, 0, GUIDE},  {29, 2, 1, GUIDE}, {30, 2, 0, GUIDE},
    {31, 3, 1, GUIDE},   {32, 4, 1, GUIDE}, {33, 7, 1, GUIDE},  {34, 6, 0, GUIDE}, {35, 6, 1, GODDESS},
    {36, 3, 0, GUIDE},   {37, 4, 0, GUIDE}, {38, 5, 0, GUIDE},  {39, 7, 3, GUIDE}, {40, 4, 0, GUIDE},
    {41, 6, 1, GUIDE},   {42, 8, 4, GUIDE}, {43, 0, 0, GUIDE},
};

const std::string PLACEHOLDER = "<username>";

// Counts matches that do not overlap, since the search resumes behind the last one. The searched
// string must not be empty, or the search would never advance.
size_t countOf(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
    {
        ++count;
    }
    return count;
}

// Characters as the talk window counts them (UTF-16 units).
size_t units(const std::string& text)
{
    std::u16string wide;
    EXPECT_TRUE(engine::StringUtils::UTF8ToUTF16(text, wide)) << text;
    return wide.size();
}

} // namespace

TEST(TutorialTalkTable, EveryTalkHasItsStepsSpeakerAndNames)
{
    unsigned totalSteps = 0;
    unsigned totalNames = 0;
    for (const TalkRow& row : ROWS)
    {
        SCOPED_TRACE("talk " + std::to_string(row.id));
        const TutorialTalkSteps talk = getTutorialTalkSteps(row.id);
        // Fatal, because the loop below relies on the count; a mismatch ends the test and leaves
        // the later rows unchecked.
        ASSERT_EQ(talk.count, row.steps);
        unsigned names = 0;
        for (size_t i = 0; i < talk.count; ++i)
        {
            EXPECT_STREQ(talk.steps[i].speaker, row.speaker) << "step " << i;
            const size_t placeholders = countOf(talk.steps[i].text, PLACEHOLDER);
            EXPECT_LE(placeholders, 1u) << "step " << i << ": " << talk.steps[i].text;
            names += placeholders > 0 ? 1 : 0;
        }
        EXPECT_EQ(names, row.names);
        totalSteps += row.steps;
        totalNames += names;
    }
    EXPECT_EQ(totalSteps, 236u);
    EXPECT_EQ(totalNames, 58u);
    // Talk 43 has no steps but still counts as the highest id.
    EXPECT_EQ(getTutorialTalkMaxId(), 43u);
}

// Besides the name, a step holds at most 27 characters (its line break counted) on one or two lines of at
// most 17, and is never empty: the talk window's frame is sized for that.
TEST(TutorialTalkTable, EveryStepFitsTheWindow)
{
    for (const TalkRow& row : ROWS)
    {
        const TutorialTalkSteps talk = getTutorialTalkSteps(row.id);
        for (size_t i = 0; i < talk.count; ++i)
        {
            SCOPED_TRACE("talk " + std::to_string(row.id) + " step " + std::to_string(i));
            std::string text = talk.steps[i].text;
            // Each pass removes one placeholder and searches again from the start, until none is
            // left.
            for (size_t at = text.find(PLACEHOLDER); at != std::string::npos; at = text.find(PLACEHOLDER))
            {
                text.erase(at, PLACEHOLDER.size());
            }
            EXPECT_FALSE(text.empty());
            EXPECT_LE(units(text), 27u) << talk.steps[i].text;
            EXPECT_LE(countOf(text, "\n"), 1u) << talk.steps[i].text;
            size_t start = 0;
            while (true)
            {
                const size_t end = text.find('\n', start);
                // Without a further break, substr gets npos and takes the rest: "ab\ncd" gives
                // "ab", then "cd". A text ending in a break gives an empty last line, which the
                // next check rejects.
                const std::string line = text.substr(start, end == std::string::npos ? end : end - start);
                EXPECT_FALSE(line.empty()) << talk.steps[i].text;
                EXPECT_LE(units(line), 17u) << talk.steps[i].text;
                if (end == std::string::npos)
                {
                    break;
                }
                start = end + 1;
            }
        }
    }
}

TEST(TutorialTalkTable, IdsOutsideTheScriptHaveNoSteps)
{
    // 0 and 44 lie directly on either side of the valid range 1 to 43.
    for (const unsigned id : {0u, 44u, 1000u})
    {
        const TutorialTalkSteps talk = getTutorialTalkSteps(id);
        EXPECT_EQ(talk.count, 0u) << id;
        EXPECT_EQ(talk.steps, nullptr) << id;
    }
}
