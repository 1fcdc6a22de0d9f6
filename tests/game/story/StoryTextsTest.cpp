// The story's texts against the shapes the story scenes rely on: the number of steps of every talk, the
// speaker of every step, the steps that make the guide hop and the steps that name the player, and the
// talk window's limits on every step.
#include "game/story/StoryTalkTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Holds the expected form of every story talk in one table and checks the script's texts against
// it. The first test goes through the table step by step and compares speaker, hop and player
// name. The second counts from the script's side, so a talk added there but not in the table is
// noticed too. The third applies the talk window's length and line limits to each step, leaving
// out the name placeholder. A change to the script therefore needs the same change in the table
// and in the totals.
struct Shape
{
    unsigned id;
    // One letter a step: G the goddess, R the guide, Q the guide still unnamed, V the villagers.
    const char* speakers;
    std::vector<unsigned> hops;  // 1-based steps
    std::vector<unsigned> names; // 1-based steps holding "<username>"
};

const std::vector<Shape>& shapes()
{
    // An id is the base of its group plus a 1-based number, so kRankUp + 3 is the talk for rank 3.
    // Step numbers in the two lists count from 1 as well.
    static const std::vector<Shape> table = {
        {storytalk::kNameEntry + 1, "QQR", {}, {}},
        {storytalk::kNameEntry + 2, "RRRR", {}, {1, 2}},
        {storytalk::kOpening + 1, "R", {}, {1}},
        {storytalk::kOpening + 2, "GGRG", {}, {1}},
        {storytalk::kOpening + 3, "RR", {1}, {2}},
        {storytalk::kOpening + 4, "GGGGGGRRGGGGGRGG", {14}, {14}},
        {storytalk::kOpening + 5, "GGGGRGGR", {8}, {8}},
        {storytalk::kRankUp + 1, "GGRRGGRRGRRGG", {3}, {}},
        {storytalk::kRankUp + 2, "GGRRGRGRGRG", {3, 10}, {}},
        {storytalk::kRankUp + 3, "GRRGRRRGRGRRRGGGRG", {2, 13}, {}},
        {storytalk::kRankUp + 4, "GRRRRRRGGRRGG", {2, 10, 11}, {13}},
        {storytalk::kRankUp + 5, "GRRRGGGRRGGGRRG", {2, 13}, {14}},
        {storytalk::kRankUp + 6, "GGRRGRGRRGRRRRG", {3, 6}, {}},
        {storytalk::kRankUp + 7, "GRRGRRGGRRRG", {2, 9}, {}},
        {storytalk::kRankUp + 8, "GGRRRGRRRRGG", {3, 7}, {9}},
        {storytalk::kRankUp + 9, "GGRGGRRRGG", {3, 8}, {7}},
        {storytalk::kEnding + 1, "RRR", {1}, {1}},
        {storytalk::kEnding + 2, "GGGRGG", {}, {2, 5}},
        {storytalk::kEnding + 3, "RR", {1}, {}},
        {storytalk::kEnding + 4, "VVVV", {}, {2, 3, 4}},
        {storytalk::kEnding + 5,
         "GGGGGGGRRRGRRGGGGGRGRRRGRGRR",
         {9, 13, 19, 21, 23},
         {1, 4, 5, 10, 13, 15, 17, 22}},
    };
    return table;
}

const char* speakerOf(char letter)
{
    switch (letter)
    {
    case 'G':
        return "女神";
    case 'R':
        return "拉米";
    case 'Q':
        return "？？？";
    // V and any letter not listed above count as the villagers.
    default:
        return "大家";
    }
}

// Characters as the talk window counts them: UTF-16 units.
std::size_t characterCount(const std::string& text)
{
    std::size_t n = 0;
    for (unsigned char c : text)
    {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped, so each character
        // is counted once, at its first byte.
        if ((c & 0xc0) != 0x80)
        {
            // A first byte from 0xf0 on starts a four-byte character, which takes two UTF-16
            // units; a Chinese character of three bytes counts as 1.
            n += c >= 0xf0 ? 2 : 1;
        }
    }
    return n;
}

const std::string kName = "<username>";

// Counts matches that do not overlap, going on behind each one. `what` must not be empty, or the
// search would stay in place.
std::size_t occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
    {
        ++n;
    }
    return n;
}

// The name's length depends on the player, so the limits are checked on the text without it:
// "你好，<username>！" becomes "你好，！", 4 characters.
std::string withoutName(std::string text)
{
    for (std::size_t at = text.find(kName); at != std::string::npos; at = text.find(kName))
    {
        text.erase(at, kName.size());
    }
    return text;
}

bool contains(const std::vector<unsigned>& list, unsigned value)
{
    for (unsigned v : list)
    {
        if (v == value)
        {
            return true;
        }
    }
    return false;
}

TEST(StoryTexts, EveryTalkHasItsStepsSpeakersHopsAndNames)
{
    for (const Shape& shape : shapes())
    {
        SCOPED_TRACE("talk " + std::to_string(shape.id));
        const TutorialTalkSteps talk = getStoryTalkSteps(shape.id);
        // This has to stop the test on a mismatch, because the loop below uses the step index to
        // read the speakers' string.
        ASSERT_EQ(talk.count, std::string(shape.speakers).size());
        for (unsigned i = 0; i < talk.count; ++i)
        {
            const TalkStepText& step = talk.steps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + step.text);
            EXPECT_STREQ(step.speaker, speakerOf(shape.speakers[i]));
            EXPECT_EQ(step.hop, contains(shape.hops, i + 1));
            // A step that names the player must do so exactly once; a second placeholder fails as
            // well.
            EXPECT_EQ(occurrences(step.text, kName), contains(shape.names, i + 1) ? 1u : 0u);
        }
    }
}

TEST(StoryTexts, TheTotalsAreThoseOfTheStory)
{
    // (talks, steps, hops) from a first id on, up to the first id the script lacks.
    auto totals = [](unsigned first)
    {
        std::vector<std::size_t> sum = {0, 0, 0};
        // The count ends at the first id without steps, so a gap in the numbering would hide the
        // talks behind it, and two groups must not follow each other without a free id.
        for (unsigned id = first + 1; getStoryTalkSteps(id).count > 0; ++id)
        {
            const TutorialTalkSteps talk = getStoryTalkSteps(id);
            sum[0] += 1;
            sum[1] += talk.count;
            for (std::size_t i = 0; i < talk.count; ++i)
            {
                sum[2] += talk.steps[i].hop ? 1 : 0;
            }
        }
        return sum;
    };
    EXPECT_EQ(totals(storytalk::kNameEntry), (std::vector<std::size_t>{2, 7, 0}));
    EXPECT_EQ(totals(storytalk::kOpening), (std::vector<std::size_t>{5, 31, 3}));
    // The table gives the same sum: 13 + 11 + 18 + 13 + 15 + 15 + 12 + 12 + 10 = 119 steps.
    EXPECT_EQ(totals(storytalk::kRankUp), (std::vector<std::size_t>{9, 119, 18}));
    EXPECT_EQ(totals(storytalk::kEnding), (std::vector<std::size_t>{5, 43, 7}));
    EXPECT_EQ(getStoryTalkSteps(storytalk::kRankUp + 10).count, 0u);
    EXPECT_EQ(getStoryTalkSteps(0).count, 0u);
}

TEST(StoryTexts, EveryStepFitsTheTalkWindow)
{
    for (const Shape& shape : shapes())
    {
        const TutorialTalkSteps talk = getStoryTalkSteps(shape.id);
        for (std::size_t i = 0; i < talk.count; ++i)
        {
            const std::string text = talk.steps[i].text;
            SCOPED_TRACE("talk " + std::to_string(shape.id) + " step " + std::to_string(i + 1) + ": " + text);
            const std::string shown = withoutName(text);
            // A step made of nothing but the player's name fails here.
            EXPECT_GT(characterCount(shown), 0u);
            // The line break counts as a character too, so two full lines of 17 are too long: 17 +
            // 1 + 9 = 27 is the most after a full first line.
            EXPECT_LE(characterCount(shown), 27u);
            EXPECT_LE(occurrences(text, "\n"), 1u);
            const std::size_t lineBreak = shown.find('\n');
            // Without a line break the position is npos and substr returns the whole text, so a
            // single line may have 17 characters, not 27.
            EXPECT_LE(characterCount(shown.substr(0, lineBreak)), 17u);
            if (lineBreak != std::string::npos)
            {
                EXPECT_LE(characterCount(shown.substr(lineBreak + 1)), 17u);
                // A break at the very end would leave an empty second line.
                EXPECT_GT(characterCount(shown.substr(lineBreak + 1)), 0u);
            }
            // Only the placeholder uses angle brackets: a misspelt one would reach the screen.
            EXPECT_EQ(shown.find('<'), std::string::npos);
            EXPECT_EQ(shown.find('>'), std::string::npos);
        }
    }
}

} // namespace
