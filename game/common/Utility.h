#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// The game's random draws: one MT19937 (standard default seed 5489 until seeded), apart from the engine's
// source (engine::Random) that particles and shaders draw from. Main thread.
uint32_t getRandomUInt32();
// Seeds the game's generator and the engine's source with the current time.
void seedRandom();
// Seeds both with a fixed number, so that a run (or a test) can be replayed.
void seedRandom(uint32_t seed);
// The next output scaled into [0, 1]; the very top values round up to 1.0 as floats.
float getRandomFloat();
// Uniform in [min, max], both ends included; min == max gives min without drawing.
unsigned getRandomInt(unsigned min, unsigned max);
// Uniform around center: (center - range) + 2 * range * u.
float getRandomFloatAround(float center, float range);

// Seconds since 1970; 0 when the clock cannot be read.
uint32_t getUnixTime();
// Whole days from 1 January 1900 to the local calendar date of now; rises by one at each local
// midnight. 0 when the local date cannot be had.
unsigned getDayNumber();
// The same for a given moment.
unsigned getDayNumberAt(std::time_t when);
// Days from 1 January 1900 to a calendar date (month 1-12, day 1-31).
unsigned getDayNumberOfDate(int year, unsigned month, unsigned day);

float getDesignWidth();
float getDesignHalfWidth();
// The director's window height in design points: 960 on a 2:3 screen, more on taller ones.
float getWindowHeight();
float getWindowHalfHeight();
// A phone (not a pad) whose window is taller than 960 points.
bool isTallScreen();

// "mm:ss" below an hour, "h:mm:ss" from an hour; a negative count shows as 0.
std::string formatTime(int seconds);
// Digits grouped by three with ",": 1234567 gives "1,234,567".
std::string formatWithCommas(unsigned long long value);
// Every occurrence of from replaced by to, left to right; inserted text is never searched again.
// An empty from leaves the text unchanged.
std::string replaceAll(std::string text, const std::string& from, const std::string& to);

// Reads a number the way a formatted stream read does: leading blanks skipped, the longest numeric
// prefix taken, anything after it ignored; 0 when the text does not start with a number. A negative
// number in an unsigned cell reads 0, a number too large for the type reads its largest value.
template <class T> T string2value(const std::string& text);
template <> uint32_t string2value<uint32_t>(const std::string& text);
template <> uint64_t string2value<uint64_t>(const std::string& text);
template <> float string2value<float>(const std::string& text);

// Writes the value as a formatted stream write does and keeps the text up to the first blank.
template <class T> std::string value2string(const T& value);
template <> std::string value2string<uint64_t>(const uint64_t& value);
