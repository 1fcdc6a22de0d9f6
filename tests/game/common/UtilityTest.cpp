/*
 * Pins down the results of the plain helpers for text, numbers, random values, dates and timers,
 * mostly with tables of inputs and edge cases. The random helpers share one generator, so these
 * tests seed it first and can then predict or repeat its draws. The date tests work on day
 * numbers, where the next date must be one higher. A small class of its own shows that the
 * singleton base creates its instance on first use.
 */
#include "game/common/Utility.h"
#include "game/common/CTimer.h"
#include "game/common/NodeUtility.h"
#include "game/common/TSingleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <random>

namespace
{

TEST(FormatTime, MinutesBelowAnHourAndHoursFromIt)
{
    // Hours are not padded and appear from 3600 s on: 36061 is 10 * 3600 + 60 + 1, so 10:01:01.
    // Negative times show as zero.
    const struct
    {
        int seconds;
        const char* text;
    } cases[] = {
        {0, "00:00"}, {59, "00:59"}, {3599, "59:59"}, {3600, "1:00:00"}, {36061, "10:01:01"}, {-5, "00:00"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(formatTime(c.seconds), c.text) << c.seconds;
    }
}

TEST(FormatWithCommas, GroupsOfThreeFromTheRight)
{
    EXPECT_EQ(formatWithCommas(1234567), "1,234,567");
    EXPECT_EQ(formatWithCommas(999), "999");
    EXPECT_EQ(formatWithCommas(1000), "1,000");
    EXPECT_EQ(formatWithCommas(0), "0");
    EXPECT_EQ(formatWithCommas(18446744073709551615ull), "18,446,744,073,709,551,615");
}

TEST(ReplaceAll, InsertedTextIsNotSearchedAgain)
{
    EXPECT_EQ(replaceAll("a<br>b<br>", "<br>", "\n"), "a\nb\n");
    // "a" -> "aa" would never end if the inserted text were searched again.
    EXPECT_EQ(replaceAll("aXa", "a", "aa"), "aaXaa");
    EXPECT_EQ(replaceAll("<comma><comma>", "<comma>", ","), ",,");
    // An empty search text matches nothing and returns the input.
    EXPECT_EQ(replaceAll("unchanged", "", "x"), "unchanged");
    EXPECT_EQ(replaceAll("", "a", "b"), "");
}

TEST(String2Value, ReadsTheLeadingNumberLikeAStream)
{
    // Leading white space and a plus sign are accepted, and reading stops at the first character
    // that does not fit. No digits give 0, and too large a number gives the maximum. Unlike a
    // standard stream, which would wrap -3 to 4294967293, a negative number gives 0.
    const struct
    {
        const char* text;
        uint32_t value;
    } cases[] = {
        {"7", 7},
        {" 7", 7},
        {"7a", 7},
        {"12abc", 12},
        {"a7", 0},
        {"", 0},
        {"abc", 0},
        {"\t42\r", 42},
        {"+3", 3},
        {"-3", 0},
        {"3.9", 3},
        {"4294967295", 4294967295u},
        {"4294967296", 4294967295u},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(string2value<uint32_t>(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(String2Value, SixtyFourBitAndFloat)
{
    EXPECT_EQ(string2value<uint64_t>("9999999999"), 9999999999ull);
    EXPECT_EQ(string2value<uint64_t>("99999999999999999999999"), UINT64_MAX);
    EXPECT_FLOAT_EQ(string2value<float>("1.5"), 1.5f);
    EXPECT_FLOAT_EQ(string2value<float>(" 2x"), 2.0f);
    EXPECT_FLOAT_EQ(string2value<float>(".5"), 0.5f);
    EXPECT_FLOAT_EQ(string2value<float>("-1.25"), -1.25f);
    EXPECT_FLOAT_EQ(string2value<float>("1e3"), 1000.0f);
    // Overflow ends at the largest finite float, and the words inf and nan count as text without a
    // number, so neither gets through as a value.
    EXPECT_FLOAT_EQ(string2value<float>("1e999"), 3.40282347e38f);
    EXPECT_EQ(string2value<float>("inf"), 0.0f);
    EXPECT_EQ(string2value<float>("nan"), 0.0f);
    EXPECT_EQ(string2value<float>("."), 0.0f);
    EXPECT_EQ(string2value<float>(""), 0.0f);
}

TEST(Value2String, SixtyFourBit)
{
    EXPECT_EQ(value2string<uint64_t>(0), "0");
    EXPECT_EQ(value2string<uint64_t>(9999999999ull), "9999999999");
}

TEST(Random, IsTheStandardMersenneTwisterAndReplaysFromASeed)
{
    // 5489 is the default seed of std::mt19937, so the unseeded reference must give the same
    // draws.
    seedRandom(5489u);
    std::mt19937 reference; // standard default seed
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(getRandomUInt32(), reference());
    }
    seedRandom(1234u);
    const uint32_t first = getRandomUInt32();
    seedRandom(1234u);
    EXPECT_EQ(getRandomUInt32(), first);
}

TEST(Random, IntegerRangesIncludeBothEnds)
{
    seedRandom(7u);
    // A separate generator with the same seed tells the first draw without using it up.
    const uint32_t next = []
    {
        std::mt19937 copy(7u);
        return static_cast<uint32_t>(copy());
    }();
    // min == max answers without drawing, so the next draw is still the generator's first.
    EXPECT_EQ(getRandomInt(5, 5), 5u);
    EXPECT_EQ(getRandomUInt32(), next);

    bool seen[2] = {false, false};
    for (int i = 0; i < 200; ++i)
    {
        const unsigned value = getRandomInt(0, 1);
        // ASSERT, because value is the index into seen on the next line.
        ASSERT_LE(value, 1u);
        seen[value] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]);
    for (int i = 0; i < 200; ++i)
    {
        const unsigned value = getRandomInt(10, 12);
        EXPECT_GE(value, 10u);
        EXPECT_LE(value, 12u);
    }
    // The whole 32-bit range must not overflow the span.
    getRandomInt(0, UINT32_MAX);
}

TEST(Random, FloatsStayInTheirRanges)
{
    seedRandom(99u);
    for (int i = 0; i < 500; ++i)
    {
        const float u = getRandomFloat();
        EXPECT_GE(u, 0.0f);
        EXPECT_LE(u, 1.0f);
        const float around = getRandomFloatAround(10.0f, 2.0f);
        EXPECT_GE(around, 8.0f);
        EXPECT_LE(around, 12.0f);
    }
    EXPECT_EQ(getRandomFloatAround(3.0f, 0.0f), 3.0f);
}

TEST(DayNumber, CountsFrom1900AndRisesByOneAcrossEveryDate)
{
    EXPECT_EQ(getDayNumberOfDate(1900, 1, 1), 0u);
    EXPECT_EQ(getDayNumberOfDate(1900, 3, 1), 59u); // 1900 is not a leap year
    // 70 years of 365 days are 25550, and the 17 leap days from 1904 to 1968 make 25567.
    EXPECT_EQ(getDayNumberOfDate(1970, 1, 1), 25567u);

    const struct
    {
        int year;
        unsigned month, day, nextYear, nextMonth, nextDay;
    } pairs[] = {
        {2024, 2, 28, 2024, 2, 29}, {2024, 2, 29, 2024, 3, 1}, {2023, 2, 28, 2023, 3, 1},
        {2024, 12, 31, 2025, 1, 1}, {2000, 2, 29, 2000, 3, 1}, {2026, 6, 30, 2026, 7, 1},
    };
    for (const auto& p : pairs)
    {
        EXPECT_EQ(getDayNumberOfDate(p.nextYear, p.nextMonth, p.nextDay),
                  getDayNumberOfDate(p.year, p.month, p.day) + 1)
            << p.year << "-" << p.month << "-" << p.day;
    }
}

TEST(DayNumber, FollowsTheLocalCalendarDate)
{
    // Local noon of 31 December 2024 and of 1 January 2025, whatever the time zone.
    std::tm a{};
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 11 are December 2024. The -1 below
    // lets mktime() work out daylight saving time.
    a.tm_year = 124;
    a.tm_mon = 11;
    a.tm_mday = 31;
    a.tm_hour = 12;
    a.tm_isdst = -1;
    // Copied before mktime() runs, as that call rewrites its argument.
    std::tm b = a;
    b.tm_year = 125;
    b.tm_mon = 0;
    b.tm_mday = 1;
    const std::time_t ta = std::mktime(&a);
    const std::time_t tb = std::mktime(&b);
    EXPECT_EQ(getDayNumberAt(ta), getDayNumberOfDate(2024, 12, 31));
    EXPECT_EQ(getDayNumberAt(tb), getDayNumberAt(ta) + 1);
    EXPECT_GT(getDayNumber(), getDayNumberOfDate(2020, 1, 1));
    EXPECT_GT(getUnixTime(), 1600000000u);
}

TEST(CTimer, OneShotStopsAtItsDurationAndLoopCountsLaps)
{
    CTimer once(1.0f, false);
    once.update(0.6f);
    once.update(0.6f);
    EXPECT_FLOAT_EQ(once.getElapsed(), 1.0f);
    EXPECT_TRUE(once.isFinished());
    once.update(5.0f);
    EXPECT_FLOAT_EQ(once.getElapsed(), 1.0f);

    CTimer loop(1.0f, true);
    loop.update(0.6f);
    loop.update(0.6f);
    // 1.2 s wraps to 0.2 with one lap. Adding 2.9 gives 3.1, so three more laps and 0.1 left.
    EXPECT_NEAR(loop.getElapsed(), 0.2f, 1e-5f);
    EXPECT_EQ(loop.getRepeatCount(), 1);
    loop.update(2.9f);
    EXPECT_NEAR(loop.getElapsed(), 0.1f, 1e-4f);
    EXPECT_EQ(loop.getRepeatCount(), 4);
}

TEST(CTimer, DegenerateStepsEndAtOnce)
{
    CTimer zero(0.0f, true);
    zero.update(1.0f);
    EXPECT_EQ(zero.getElapsed(), 0.0f);
    EXPECT_EQ(zero.getRepeatCount(), 0);

    // A huge stall must not spin, and infinity or NaN must not poison the timer.
    CTimer loop(0.1f, true);
    // At 1e30 a float cannot change by 0.1, so taking off one lap at a time would never end.
    loop.update(1e30f);
    EXPECT_GE(loop.getElapsed(), 0.0f);
    EXPECT_LT(loop.getElapsed(), 0.1f);
    CTimer other(1.0f, true);
    other.update(INFINITY);
    other.update(NAN);
    EXPECT_EQ(other.getElapsed(), 0.0f);
}

// Counts its constructor calls, so the test can tell one creation from two.
struct CCountedManager : public TSingleton<CCountedManager>
{
    static inline int constructed = 0;
    CCountedManager() { ++constructed; }
};

TEST(TSingleton, CreatesOneInstanceOnFirstUse)
{
    // Must come before the first getInstance(). The class is local to this file, so no other file
    // can have created it.
    EXPECT_EQ(TSingleton<CCountedManager>::mpInstance, nullptr);
    CCountedManager* first = CCountedManager::getInstance();
    CCountedManager* second = TSingleton<CCountedManager>::getInstance();
    EXPECT_EQ(first, second);
    EXPECT_EQ(CCountedManager::constructed, 1);
    EXPECT_EQ(TSingleton<CCountedManager>::mpInstance, first);
}

TEST(Sizes, DesignWidth)
{
    EXPECT_EQ(getDesignWidth(), 640.0f);
    EXPECT_EQ(getDesignHalfWidth(), 320.0f);
    EXPECT_EQ(getLanguageCode(), 9);
}

} // namespace
