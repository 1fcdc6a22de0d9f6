/*
 * Tests text conversion and small number helpers, mostly as tables of input and expected result.
 * The conversions check their input strictly: malformed UTF-8, unpaired surrogates and code points
 * out of range are refused through a false return. What happens to the output then differs, so the
 * tests give it content beforehand: UTF8ToUTF16 leaves it alone, the others empty it. The number
 * helpers are lenient instead and turn bad or oversized input into 0 or the end of the range.
 */
#include "engine/core/StringUtils.h"
#include "engine/core/Utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace
{

using engine::StringUtils::UTF16ToUTF8;
using engine::StringUtils::UTF8ToUTF16;

TEST(UTF8ToUTF16, ConvertsOrRefuses)
{
    struct Case
    {
        const char* name;
        std::string input;
        bool ok;
        std::u16string expected;
    };
    // The strings are raw bytes, and the one with a zero byte is given its length, since it would
    // otherwise end there. For the surrogate pair: 0x1F600 - 0x10000 = 0xF600, whose upper ten
    // bits 0x3D and lower ten bits 0x200 are added to 0xD800 and 0xDC00, giving D83D DE00.
    const Case cases[] = {
        {"ascii", "Ab", true, u"Ab"},
        {"two and three byte forms", "\xC3\xA9\xE4\xB8\xAD", true, u"\u00E9\u4E2D"},
        {"astral plane to a surrogate pair", "\xF0\x9F\x98\x80", true, std::u16string{0xD83D, 0xDE00}},
        {"highest code point", "\xF4\x8F\xBF\xBF", true, std::u16string{0xDBFF, 0xDFFF}},
        {"zero byte ends the result", std::string("ab\0cd", 5), true, u"ab"},
        {"encoded surrogate", "\xED\xA0\x80", false, {}},
        {"overlong zero", "\xC0\x80", false, {}},
        {"overlong three-byte form", "\xE0\x80\xAF", false, {}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, {}},
        {"lead byte F5", "\xF5\x80\x80\x80", false, {}},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", false, {}},
        {"lone continuation byte", "\x80", false, {}},
        {"cut-off sequence", "a\xE4\xB8", false, {}},
        {"bad continuation byte", "\xC3\x28", false, {}},
    };
    for (const Case& c : cases)
    {
        std::u16string out = u"untouched";
        EXPECT_EQ(UTF8ToUTF16(c.input, out), c.ok) << c.name;
        EXPECT_EQ(out, c.ok ? c.expected : u"untouched") << c.name;
    }
    std::u16string out = u"x";
    EXPECT_TRUE(UTF8ToUTF16("", out));
    EXPECT_TRUE(out.empty());
}

TEST(UTF16ToUTF8, ConvertsOrRefuses)
{
    struct Case
    {
        const char* name;
        std::u16string input;
        bool ok;
        std::string expected;
    };
    // A leading 0xFFFE is the byte-order mark read the wrong way round, so later units are swapped
    // too: 0x4100 becomes 0x0041, "A". The mark itself does not reach the output. A zero unit is
    // kept here, while UTF8ToUTF16 stops at a zero byte.
    const Case cases[] = {
        {"byte-swapped with mark", std::u16string{0xFFFE, 0x4100}, true, "A"},
        {"byte-order mark skipped", std::u16string{0xFEFF, 0x0041}, true, "A"},
        {"one to three bytes", u"a\u00E9\u4E2D", true, "a\xC3\xA9\xE4\xB8\xAD"},
        {"surrogate pair", std::u16string{0xD83D, 0xDE00}, true, "\xF0\x9F\x98\x80"},
        {"zero unit kept", std::u16string{0x41, 0, 0x42}, true, std::string("A\0B", 3)},
        {"lone high surrogate at the end", std::u16string{0xD800}, false, ""},
        {"high surrogate before a plain unit", std::u16string{0xD800, 0x41}, false, ""},
        {"lone low surrogate", std::u16string{0x41, 0xDC00}, false, ""},
    };
    for (const Case& c : cases)
    {
        std::string out = "untouched";
        EXPECT_EQ(UTF16ToUTF8(c.input, out), c.ok) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(UTF32, RoundTripsAndRefusesInvalidCodePoints)
{
    std::u32string wide;
    ASSERT_TRUE(engine::StringUtils::UTF8ToUTF32("a\xF0\x9F\x98\x80\xE4\xB8\xAD", wide));
    EXPECT_EQ(wide, (std::u32string{U'a', 0x1F600, 0x4E2D}));
    std::string back;
    ASSERT_TRUE(engine::StringUtils::UTF32ToUTF8(wide, back));
    EXPECT_EQ(back, "a\xF0\x9F\x98\x80\xE4\xB8\xAD");

    EXPECT_FALSE(engine::StringUtils::UTF8ToUTF32("\xED\xA0\x80", wide));
    EXPECT_TRUE(wide.empty());
    back = "x";
    EXPECT_FALSE(engine::StringUtils::UTF32ToUTF8(std::u32string{0xD800}, back));
    EXPECT_FALSE(engine::StringUtils::UTF32ToUTF8(std::u32string{0x110000}, back));
    EXPECT_TRUE(back.empty());
}

TEST(StringUtils, CharacterCount)
{
    EXPECT_EQ(engine::StringUtils::getCharacterCountInUTF8String("a\xC3\xA9\xE4\xB8\xAD"), 3);
    // A malformed string counts as 0, the same as an empty one, so 0 alone does not tell them
    // apart.
    EXPECT_EQ(engine::StringUtils::getCharacterCountInUTF8String("ab\xE4\xB8"), 0);
    EXPECT_EQ(engine::StringUtils::getCharacterCountInUTF8String("a\xFF"), 0);
    EXPECT_EQ(engine::StringUtils::getCharacterCountInUTF8String(""), 0);
    EXPECT_EQ(engine::StringUtils::getCharacterCountInUTF8String(std::string("ab\0\xFF", 4)), 2);
}

TEST(StringUtils, SpaceAndCJKClasses)
{
    for (char16_t c : {9, 13, 32, 133, 160, 5760, 8192, 8202, 8232, 8233, 8239, 8287, 12288})
        EXPECT_TRUE(engine::StringUtils::isUnicodeSpace(c)) << int(c);
    // Apart from 0x61 these sit just outside the spaces above, such as 8203 after 8202 and 12289
    // after 12288.
    for (char16_t c : {8, 14, 0x61, 8203, 12289})
        EXPECT_FALSE(engine::StringUtils::isUnicodeSpace(c)) << int(c);
    for (char16_t c : {0x4E2D, 0xAC00, 0x2E80, 0x30FF, 0xFE4F})
        EXPECT_TRUE(engine::StringUtils::isCJKUnicode(c)) << int(c);
    for (char16_t c : {0x2FE0, 0x61, 0x9FC0, 0xFE50})
        EXPECT_FALSE(engine::StringUtils::isCJKUnicode(c)) << int(c);
}

TEST(StringUtils, TrimAndLastNotChar)
{
    // Spaces are taken off the end: 10, 12288 and 32 go here, while the space between the letters
    // of inner stays.
    std::vector<char16_t> v{u'a', 32, 12288, 10};
    engine::StringUtils::trimUTF16Vector(v);
    EXPECT_EQ(v, (std::vector<char16_t>{u'a'}));
    std::vector<char16_t> inner{u'a', 32, u'b'};
    engine::StringUtils::trimUTF16Vector(inner);
    EXPECT_EQ(inner.size(), 3u);
    std::vector<char16_t> blank{32, 32};
    engine::StringUtils::trimUTF16Vector(blank);
    EXPECT_TRUE(blank.empty());

    EXPECT_EQ(engine::StringUtils::getIndexOfLastNotChar16({u'a', u'b', u'x', u'x'}, u'x'), 1);
    // -1 means that no other character was found, so result + 1 is the length to keep in all three
    // cases.
    EXPECT_EQ(engine::StringUtils::getIndexOfLastNotChar16({u'x', u'x'}, u'x'), -1);
    EXPECT_EQ(engine::StringUtils::getIndexOfLastNotChar16({}, u'x'), -1);
}

TEST(Utils, NextPowerOfTwo)
{
    // Powers of two map to themselves. Past 0x80000000 the next power would be 2^32, which does
    // not fit in uint32_t, and the result is 0.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0, 0}, {1, 1}, {2, 2}, {5, 8}, {64, 64}, {65, 128}, {0x80000000u, 0x80000000u}, {0x80000001u, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::nextPOT(c.first), c.second) << c.first;
}

TEST(Utils, LenientAtofKeepsSevenFractionDigits)
{
    // Digits after the seventh are cut, not rounded: rounding would give 0.1234568.
    EXPECT_DOUBLE_EQ(engine::utils::atof("0.123456789"), 0.1234567);
    EXPECT_DOUBLE_EQ(engine::utils::atof("12"), 12.0);
    EXPECT_DOUBLE_EQ(engine::utils::atof("-3.5e"), -3.5);
    EXPECT_DOUBLE_EQ(engine::utils::atof("abc"), 0.0);
    EXPECT_DOUBLE_EQ(engine::utils::atof(nullptr), 0.0);
    // The value is about 1.1e299, which a double can hold; the long digit string must not be cut
    // short.
    std::string longText(300, '1');
    EXPECT_GT(engine::utils::atof(longText.c_str()), 1e250);
}

// Each row: a number, and what it becomes as int, unsigned, uint64_t. Beyond a range it stops at the end;
// NaN is 0; the rest is truncated toward zero.
TEST(Utils, SaturatingCastStopsAtTheTypesEnds)
{
    struct Row
    {
        double number;
        int asInt;
        unsigned asUnsigned;
        uint64_t asUInt64;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Several rows sit on either side of a limit. 2147483648 is past int but fits unsigned;
    // 18446744073709551616 is 2^64, one above UINT64_MAX, a limit a double cannot represent
    // exactly.
    const Row rows[] = {
        {std::nan(""), 0, 0u, 0u},
        {inf, INT_MAX, UINT_MAX, UINT64_MAX},
        {-inf, INT_MIN, 0u, 0u},
        {1e38, INT_MAX, UINT_MAX, UINT64_MAX},
        {-1e38, INT_MIN, 0u, 0u},
        {2147483647.5, INT_MAX, 2147483647u, 2147483647u},
        {2147483648.0, INT_MAX, 2147483648u, 2147483648u},
        {-2147483648.0, INT_MIN, 0u, 0u},
        {-2147483649.0, INT_MIN, 0u, 0u},
        {4294967295.0, INT_MAX, UINT_MAX, 4294967295u},
        {4294967296.0, INT_MAX, UINT_MAX, 4294967296u},
        {18446744073709551616.0, INT_MAX, UINT_MAX, UINT64_MAX},
        {-1.0, -1, 0u, 0u},
        {-0.5, 0, 0u, 0u},
        {-0.0, 0, 0u, 0u},
        {99.9, 99, 99u, 99u},
    };
    for (const Row& row : rows)
    {
        // A plain cast of an out-of-range double or NaN to an integer is undefined behaviour, so
        // the function has to test the range first.
        EXPECT_EQ(engine::saturatingCast<int>(row.number), row.asInt) << row.number;
        EXPECT_EQ(engine::saturatingCast<unsigned>(row.number), row.asUnsigned) << row.number;
        EXPECT_EQ(engine::saturatingCast<uint64_t>(row.number), row.asUInt64) << row.number;
    }
}

} // namespace
