/*
 * Converts text between UTF-8, UTF-16 and UTF-32, formats printf-style strings and classifies or
 * trims UTF-16 units. Reading UTF-8 goes through `decodeUTF8Char`, which measures, validates and
 * assembles one character at a time. Writing UTF-8 goes through `encodeUTF8`, which does no
 * validation, so its callers first exclude surrogates and values above U+10FFFF. The functions
 * share no mutable state; results travel through return values and output parameters.
 */
#include "engine/core/StringUtils.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace engine
{
namespace StringUtils
{
namespace
{
// With the terminating zero the largest buffer is exactly 100 * 1024 bytes.
constexpr int kMaxFormattedLength = 100 * 1024 - 1;

enum class ConversionResult
{
    ok,
    // The input ends before the character or surrogate pair that its first unit announces.
    sourceExhausted,
    sourceIllegal,
    targetExhausted,
};

constexpr uint32_t kReplacementMax = 0x10FFFF;
constexpr uint32_t kSurrogateHighStart = 0xD800;
constexpr uint32_t kSurrogateHighEnd = 0xDBFF;
constexpr uint32_t kSurrogateLowStart = 0xDC00;
constexpr uint32_t kSurrogateLowEnd = 0xDFFF;

// Judges by the lead byte alone. Stray continuation bytes (0x80 to 0xBF) count as single bytes and
// the old five- and six-byte leads still get a length; `isLegalUTF8` refuses both afterwards.
int trailingBytesForUTF8(uint8_t lead)
{
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

// Checks from the last byte back to the first by falling through the cases. The length must be the
// one derived from `s[0]`, and that many bytes must be readable.
bool isLegalUTF8(const uint8_t* s, int length)
{
    uint8_t a;
    switch (length)
    {
    default:
        return false;
    case 4:
        a = s[3];
        if (a < 0x80 || a > 0xBF)
            return false;
        [[fallthrough]];
    case 3:
        a = s[2];
        if (a < 0x80 || a > 0xBF)
            return false;
        [[fallthrough]];
    case 2:
        a = s[1];
        // Only the upper bound is common to all leads; the lower one depends on the lead byte and
        // is tested in the switch below.
        if (a > 0xBF)
            return false;
        switch (s[0])
        {
        // A second byte below 0xA0 would be an overlong form of a code point under U+0800.
        case 0xE0:
            if (a < 0xA0)
                return false;
            break;
        // Above 0x9F lie the surrogates: ED A0 80 would decode to U+D800.
        case 0xED:
            if (a < 0x80 || a > 0x9F)
                return false;
            break;
        // Below 0x90 the character would fit in three bytes.
        case 0xF0:
            if (a < 0x90)
                return false;
            break;
        // Above 0x8F the code point would exceed U+10FFFF.
        case 0xF4:
            if (a < 0x80 || a > 0x8F)
                return false;
            break;
        default:
            if (a < 0x80)
                return false;
        }
        [[fallthrough]];
    case 1:
        // 0x80 to 0xBF are continuation bytes, and C0 and C1 could only begin overlong forms of
        // ASCII.
        if (s[0] >= 0x80 && s[0] < 0xC2)
            return false;
    }
    return s[0] <= 0xF4;
}

// Decodes one character at src; on success advances src and returns the code point in cp.
ConversionResult decodeUTF8Char(const uint8_t*& src, const uint8_t* end, uint32_t& cp)
{
    int extra = trailingBytesForUTF8(*src);
    // Must come before the legality check, which reads the last byte first. A three-byte lead with
    // two bytes left gives 2 >= 2 and stops here.
    if (extra >= end - src)
        return ConversionResult::sourceExhausted;
    if (!isLegalUTF8(src, extra + 1))
        return ConversionResult::sourceIllegal;
    // Strips the length marker from the lead byte: the mask is 0x7F, 0x1F, 0x0F or 0x07 for 0 to 3
    // trailing bytes. E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
    uint32_t ch = *src & (0xFFu >> (extra == 0 ? 1 : extra + 2));
    for (int i = 1; i <= extra; ++i)
        ch = (ch << 6) | (src[i] & 0x3F);
    if ((ch >= kSurrogateHighStart && ch <= kSurrogateLowEnd) || ch > kReplacementMax)
        return ConversionResult::sourceIllegal;
    src += extra + 1;
    cp = ch;
    return ConversionResult::ok;
}

// Appends the UTF-8 form of a valid code point; returns the number of bytes written.
size_t encodeUTF8(uint32_t cp, char* dst)
{
    if (cp < 0x80)
    {
        dst[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800)
    {
        dst[0] = static_cast<char>(0xC0 | (cp >> 6));
        dst[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    // Tested before the three-byte form, which serves as the fallback for what remains. The bytes
    // get no terminator, and dst needs room for up to four.
    if (cp >= 0x10000 && cp <= kReplacementMax)
    {
        dst[0] = static_cast<char>(0xF0 | (cp >> 18));
        dst[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        dst[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        dst[3] = static_cast<char>(0x80 | (cp & 0x3F));
        return 4;
    }
    dst[0] = static_cast<char>(0xE0 | (cp >> 12));
    dst[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    dst[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
}

// Writes into a worst-case buffer and trims it at the end. On failure out keeps its oversized,
// partly filled state, so the caller passes a scratch string.
ConversionResult convertUTF16ToUTF8(const char16_t* src, const char16_t* srcEnd, std::string& out)
{
    // Four bytes per unit always suffice: a pair of units never needs more than four.
    out.assign(static_cast<size_t>(srcEnd - src) * 4 + 1, '\0');
    size_t written = 0;
    while (src < srcEnd)
    {
        uint32_t ch = *src++;
        if (ch >= kSurrogateHighStart && ch <= kSurrogateHighEnd)
        {
            if (src >= srcEnd)
                return ConversionResult::sourceExhausted;
            uint32_t low = *src;
            if (low < kSurrogateLowStart || low > kSurrogateLowEnd)
                return ConversionResult::sourceIllegal;
            ++src;
            // Each half carries ten bits above the 0x10000 offset: D83D DE00 gives 0xF400 + 0x200
            // + 0x10000 = 0x1F600.
            ch = ((ch - kSurrogateHighStart) << 10) + (low - kSurrogateLowStart) + 0x10000;
        }
        else if (ch >= kSurrogateLowStart && ch <= kSurrogateLowEnd)
        {
            return ConversionResult::sourceIllegal;
        }
        written += encodeUTF8(ch, &out[written]);
    }
    out.resize(written);
    return ConversionResult::ok;
}

} // namespace

// The first pass both produces short results and measures long ones. A negative count from
// `vsnprintf` yields an empty string.
std::string format(const char* format, ...)
{
    // Most results are short: format on the stack and allocate only the result.
    char stackBuffer[512];
    va_list args;
    va_start(args, format);
    va_list retry;
    // `vsnprintf` uses up its argument list, so a second pass needs a copy taken beforehand.
    va_copy(retry, args);
    int n = std::vsnprintf(stackBuffer, sizeof(stackBuffer), format, args);
    va_end(args);
    std::string result;
    // The count excludes the terminator, so 511 characters still fit and 512 go to the second
    // pass.
    if (n >= 0 && static_cast<size_t>(n) < sizeof(stackBuffer))
    {
        result.assign(stackBuffer, static_cast<size_t>(n));
    }
    else if (n > 0)
    {
        size_t length = n > kMaxFormattedLength ? kMaxFormattedLength : static_cast<size_t>(n);
        // One extra character takes the terminator that `vsnprintf` writes; the last resize drops
        // it again.
        result.resize(length + 1);
        std::vsnprintf(&result[0], length + 1, format, retry);
        result.resize(length);
    }
    va_end(retry);
    return result;
}

bool UTF8ToUTF16(const std::string& utf8, std::u16string& out)
{
    if (utf8.empty())
    {
        out.clear();
        return true;
    }
    // Validated and measured first, so a failure leaves the output alone and a success reuses its storage:
    // a label whose text changes every frame converts without allocating.
    const auto* const begin = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto* const end = begin + utf8.size();
    size_t units = 0;
    bool zeroSeen = false;
    for (const uint8_t* src = begin; src < end;)
    {
        uint32_t cp = 0;
        if (decodeUTF8Char(src, end, cp) != ConversionResult::ok)
            return false;
        // Counting stops at the first zero, but validation runs to the end, so malformed bytes
        // after it still fail the whole call.
        zeroSeen = zeroSeen || cp == 0;
        if (!zeroSeen)
            units += cp <= 0xFFFF ? 1 : 2;
    }
    out.resize(units);
    char16_t* dst = &out[0];
    // Bounded by the units counted above, which makes it stop before a zero byte. The decode
    // result needs no check because the same bytes have already passed.
    for (const uint8_t* src = begin; units > 0;)
    {
        uint32_t cp = 0;
        decodeUTF8Char(src, end, cp);
        if (cp <= 0xFFFF)
        {
            *dst++ = static_cast<char16_t>(cp);
            --units;
        }
        else
        {
            // U+1F600 becomes 0xF600; its high ten bits give D83D and its low ten give DE00.
            cp -= 0x10000;
            *dst++ = static_cast<char16_t>((cp >> 10) + kSurrogateHighStart);
            *dst++ = static_cast<char16_t>((cp & 0x3FF) | kSurrogateLowStart);
            units -= 2;
        }
    }
    return true;
}

bool UTF16ToUTF8(const std::u16string& utf16, std::string& out)
{
    if (utf16.empty())
    {
        out.clear();
        return true;
    }
    const std::u16string* source = &utf16;
    std::u16string swapped;
    // This is the byte-order mark 0xFEFF read in the opposite byte order. Swapping a copy leaves
    // the caller's string alone and turns the mark into the form skipped below.
    if (utf16[0] == 0xFFFE)
    {
        swapped = utf16;
        for (char16_t& unit : swapped)
            unit = static_cast<char16_t>((unit << 8) | (unit >> 8));
        source = &swapped;
    }
    const char16_t* begin = source->data();
    const char16_t* end = begin + source->size();
    if (*begin == 0xFEFF)
        ++begin;
    std::string result;
    if (convertUTF16ToUTF8(begin, end, result) != ConversionResult::ok)
    {
        out.clear();
        return false;
    }
    out.swap(result);
    return true;
}

bool UTF8ToUTF32(const std::string& utf8, std::u32string& out)
{
    std::u32string result;
    // A character takes at least one byte, so the byte count is enough room. Zero bytes are
    // converted like other characters here, unlike in `UTF8ToUTF16`.
    result.reserve(utf8.size());
    const auto* src = reinterpret_cast<const uint8_t*>(utf8.data());
    const uint8_t* end = src + utf8.size();
    while (src < end)
    {
        uint32_t cp = 0;
        if (decodeUTF8Char(src, end, cp) != ConversionResult::ok)
        {
            out.clear();
            return false;
        }
        result.push_back(static_cast<char32_t>(cp));
    }
    out.swap(result);
    return true;
}

bool UTF32ToUTF8(const std::u32string& utf32, std::string& out)
{
    std::string result(utf32.size() * 4, '\0');
    size_t written = 0;
    for (char32_t unit : utf32)
    {
        uint32_t cp = unit;
        // `encodeUTF8` would write these as malformed three-byte sequences, so they are refused
        // first.
        if (cp > kReplacementMax || (cp >= kSurrogateHighStart && cp <= kSurrogateLowEnd))
        {
            out.clear();
            return false;
        }
        written += encodeUTF8(cp, &result[written]);
    }
    result.resize(written);
    out.swap(result);
    return true;
}

// Counts code points, not UTF-16 units: a character that needs a surrogate pair counts once.
int getCharacterCountInUTF8String(const std::string& utf8)
{
    const auto* p = reinterpret_cast<const uint8_t*>(utf8.c_str());
    const uint8_t* end = p + std::strlen(utf8.c_str());
    int count = 0;
    while (p < end)
    {
        uint32_t cp = 0;
        if (decodeUTF8Char(p, end, cp) != ConversionResult::ok)
            return 0;
        ++count;
    }
    return count;
}

// Includes the no-break spaces U+00A0 and U+202F; the zero-width space U+200B falls just outside
// the range.
bool isUnicodeSpace(char16_t ch)
{
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 || ch == 0x1680 ||
           (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F ||
           ch == 0x3000;
}

// Takes a single unit, so ideographs stored as surrogate pairs are not recognised. Kana and Hangul
// syllables are within the ranges.
bool isCJKUnicode(char16_t ch)
{
    return (ch >= 0x2E80 && ch <= 0x2FDF) || (ch >= 0x2FF0 && ch <= 0x30FF) ||
           (ch >= 0x3100 && ch <= 0x31BF) || (ch >= 0x31C0 && ch <= 0x4DFF) ||
           (ch >= 0x4E00 && ch <= 0x9FBF) || (ch >= 0xAC00 && ch <= 0xD7AF) ||
           (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFE30 && ch <= 0xFE4F);
}

void trimUTF16Vector(std::vector<char16_t>& str)
{
    while (!str.empty() && isUnicodeSpace(str.back()))
        str.pop_back();
}

int getIndexOfLastNotChar16(const std::vector<char16_t>& str, char16_t c)
{
    // The signed index lets the loop run down past 0; an empty vector starts at -1 and skips it.
    for (int i = static_cast<int>(str.size()) - 1; i >= 0; --i)
    {
        if (str[static_cast<size_t>(i)] != c)
            return i;
    }
    return -1;
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F')
    {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace StringUtils
} // namespace engine
