/*
 * Draws random numbers, reads the clock, and converts between text, numbers and dates. The random
 * draws share one generator: getRandomInt and the float draws go through getRandomUInt32, so each
 * draw moves the same sequence on, and after a fixed seed the order of calls decides the results.
 * getDayNumber passes through getDayNumberAt to getDayNumberOfDate, which alone holds the calendar
 * arithmetic. The integer readers only choose the type for readUnsigned.
 */
#include "game/common/Utility.h"

#include "engine/core/Random.h"
#include "engine/director/Director.h"
#include "engine/platform/Application.h"

#include <cfloat>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

namespace
{

std::mt19937& generator()
{
    static std::mt19937 engine; // default seed 5489
    return engine;
}

bool isStreamBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Position of the first character after the leading blanks.
size_t skipBlanks(const std::string& text)
{
    size_t pos = 0;
    while (pos < text.size() && isStreamBlank(text[pos]))
    {
        ++pos;
    }
    return pos;
}

// Digits are collected even after a minus sign or an overflow; the flags decide the result at the
// end, and the sign comes first, so "-99999999999" reads 0 and not the maximum.
template <class T> T readUnsigned(const std::string& text)
{
    size_t pos = skipBlanks(text);
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
    {
        negative = text[pos] == '-';
        ++pos;
    }
    T value = 0;
    bool overflow = false;
    for (; pos < text.size() && isDigit(text[pos]); ++pos)
    {
        const T digit = static_cast<T>(text[pos] - '0');
        // Tested before multiplying, since value * 10 + digit could wrap. For 32 bits, with value
        // at 429496729 a digit 5 passes (limit 429496729) and gives 4294967295, while a 6 lowers
        // the limit to 429496728 and counts as overflow.
        if (value > (std::numeric_limits<T>::max() - digit) / 10)
        {
            overflow = true;
        }
        else
        {
            value = value * 10 + digit;
        }
    }
    if (negative)
    {
        return 0;
    }
    return overflow ? std::numeric_limits<T>::max() : value;
}

} // namespace

uint32_t getRandomUInt32()
{
    return static_cast<uint32_t>(generator()());
}

void seedRandom()
{
    seedRandom(static_cast<uint32_t>(std::time(nullptr)));
}

void seedRandom(uint32_t seed)
{
    generator().seed(seed);
    engine::Random::getInstance().seed(seed);
}

float getRandomFloat()
{
    return static_cast<float>(static_cast<double>(getRandomUInt32()) * (1.0 / 4294967296.0));
}

unsigned getRandomInt(unsigned min, unsigned max)
{
    if (min == max)
    {
        return max;
    }
    const uint64_t span = static_cast<uint64_t>(max) - min + 1; // may be 2^32 for the full range
    // With min 3 and max 7 the span is 5, so a draw of 12 gives 3 + 2 = 5. Needs min <= max: with
    // max one below min the span is 0 and the remainder would divide by zero.
    return static_cast<unsigned>(min + getRandomUInt32() % span);
}

float getRandomFloatAround(float center, float range)
{
    const double u = static_cast<double>(getRandomUInt32()) * (1.0 / 4294967296.0);
    return static_cast<float>((center - range) + 2.0 * range * u);
}

uint32_t getUnixTime()
{
    const std::time_t now = std::time(nullptr);
    // The failure value must be caught before the cast, which would turn -1 into 4294967295.
    if (now == static_cast<std::time_t>(-1))
    {
        return 0;
    }
    return static_cast<uint32_t>(now);
}

unsigned getDayNumber()
{
    const std::time_t now = std::time(nullptr);
    if (now == static_cast<std::time_t>(-1))
    {
        return 0;
    }
    return getDayNumberAt(now);
}

unsigned getDayNumberAt(std::time_t when)
{
    std::tm local{};
    if (!localtime_r(&when, &local))
    {
        return 0;
    }
    return getDayNumberOfDate(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                              static_cast<unsigned>(local.tm_mday));
}

unsigned getDayNumberOfDate(int year, unsigned month, unsigned day)
{
    // Days since the civil epoch 0000-03-01 of the proleptic Gregorian calendar, for both dates.
    auto daysFromCivil = [](long long y, unsigned m, unsigned d)
    {
        // Years run from March here, so the leap day is the last day of its year and shifts no
        // month; January and February belong to the year before. 1 January 1900 becomes day 306 of
        // year 1899.
        y -= m <= 2 ? 1 : 0;
        const long long era = (y >= 0 ? y : y - 399) / 400;
        const unsigned yoe = static_cast<unsigned>(y - era * 400);
        const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + static_cast<long long>(doe);
    };
    const long long days = daysFromCivil(year, month, day) - daysFromCivil(1900, 1, 1);
    // 1 January 1900 and earlier dates give 0, 2 January 1900 gives 1, and 1 March 1900 gives 59,
    // as that year has no leap day.
    return days > 0 ? static_cast<unsigned>(days) : 0;
}

float getDesignWidth()
{
    return 640.0f;
}

float getDesignHalfWidth()
{
    return 320.0f;
}

float getWindowHeight()
{
    return engine::Director::getInstance()->getWinSize().height;
}

float getWindowHalfHeight()
{
    return getWindowHeight() * 0.5f;
}

bool isTallScreen()
{
    engine::Application* application = engine::Application::getInstance();
    const bool pad = application && application->getTargetPlatform() == engine::Application::OS_IPAD;
    return !pad && getWindowHeight() > 960.0f;
}

std::string formatTime(int seconds)
{
    if (seconds < 0)
    {
        seconds = 0;
    }
    char buffer[32];
    if (seconds < 3600)
    {
        std::snprintf(buffer, sizeof(buffer), "%02d:%02d", seconds / 60, seconds % 60);
    }
    else
    {
        std::snprintf(buffer, sizeof(buffer), "%d:%02d:%02d", seconds / 3600, (seconds / 60) % 60,
                      seconds % 60);
    }
    return buffer;
}

std::string formatWithCommas(unsigned long long value)
{
    const std::string digits = std::to_string(value);
    std::string result;
    result.reserve(digits.size() + digits.size() / 3);
    int placed = 0;
    for (size_t i = digits.size(); i-- > 0;)
    {
        // The comma goes in only once a further digit follows, so 999 gets none in front while
        // 1000 becomes "1,000".
        if (placed == 3)
        {
            result.insert(result.begin(), ',');
            placed = 0;
        }
        result.insert(result.begin(), digits[i]);
        ++placed;
    }
    return result;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    // An empty pattern matches at every position, so the loop below would never end.
    if (from.empty())
    {
        return text;
    }
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos)
    {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
    return text;
}

template <> uint32_t string2value<uint32_t>(const std::string& text)
{
    return readUnsigned<uint32_t>(text);
}

template <> uint64_t string2value<uint64_t>(const std::string& text)
{
    return readUnsigned<uint64_t>(text);
}

template <> float string2value<float>(const std::string& text)
{
    size_t pos = skipBlanks(text);
    bool negative = false;
    // The sign is taken by hand because std::from_chars accepts no leading plus.
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
    {
        negative = text[pos] == '-';
        ++pos;
    }
    // A stream takes only decimal notation: no "inf", "nan" or hexadecimal.
    const bool startsNumber =
        pos < text.size() &&
        (isDigit(text[pos]) || (text[pos] == '.' && pos + 1 < text.size() && isDigit(text[pos + 1])));
    if (!startsNumber)
    {
        return 0.0f;
    }
    const char* first = text.data() + pos;
    const char* last = text.data() + text.size();
    double value = 0.0;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
    {
        // Too large reads as the largest float, too small as 0.
        const std::string digits(first, result.ptr);
        // from_chars reports both cases with the same code and leaves value unchanged; strtod
        // tells them apart, giving infinity for "1e999" and 0 for "1e-999".
        value = std::strtod(digits.c_str(), nullptr);
    }
    else if (result.ec != std::errc())
    {
        return 0.0f;
    }
    // Clamped while still a double, because narrowing a finite value beyond float's range is
    // undefined. The sign is applied afterwards, so "-1e50" gives -FLT_MAX.
    if (value > FLT_MAX)
    {
        value = FLT_MAX;
    }
    const float magnitude = static_cast<float>(value);
    return negative ? -magnitude : magnitude;
}

template <> std::string value2string<uint64_t>(const uint64_t& value)
{
    return std::to_string(value);
}
