/*
 * Checks songs from text to sound: the text is parsed, the song is rendered to 16-bit samples, and
 * the tests measure those samples instead of comparing them with stored audio. Pitch is judged by
 * counting zero crossings, loudness by the peak, and length by the number of samples. Parse faults
 * are checked through the error text, and the WAV writer through its header bytes.
 */
#include "tools/sound/Song.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

// EXPECT_TRUE only records a failure, so a song that did not parse is still returned and the
// calling test runs on with it.
tools::Song parsed(const std::string& text)
{
    tools::Song song;
    std::string error;
    EXPECT_TRUE(song.parse(text, "t.song", error)) << error;
    return song;
}

// A steady tone passes from below zero to zero or above once a cycle, so over one second the count
// is its pitch in hertz.
int upwardCrossings(const std::vector<int16_t>& s, size_t from, size_t to)
{
    int n = 0;
    for (size_t i = from + 1; i < to && i < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0)
            ++n;
    return n;
}

TEST(Song, NotesSoundAtTheirPitchForTheirBeats)
{
    // One beat a second: a4 for one second, a rest, then a5 for one second.
    const tools::Song song = parsed("tempo 60\nrate 16000\ninstrument s sine attack=0 decay=0 sustain=1 "
                                    "release=0\ntrack s: a4/1 r/1 a5/1\n");
    const std::vector<int16_t> samples = song.render();
    ASSERT_GE(samples.size(), 48000u);
    EXPECT_NEAR(upwardCrossings(samples, 0, 16000), 440, 2);
    // The window stays 100 samples inside the rest on both sides, so the edges of the neighbouring
    // notes are not counted.
    EXPECT_LE(upwardCrossings(samples, 16100, 31900), 1);
    EXPECT_NEAR(upwardCrossings(samples, 32000, 48000), 880, 2);
    EXPECT_EQ(song.sampleRate(), 16000);
}

TEST(Song, TheLoudestSampleReachesTheGain)
{
    for (const char* gain : {"0.5", "1"})
    {
        // The unequal volumes must not change the peak: gain 0.5 wants 16383.5, give or take 2.
        const tools::Song song = parsed(std::string("tempo 120\nrate 8000\ngain ") + gain +
                                        "\ninstrument a square volume=0.1\ninstrument b saw volume=0.9\n"
                                        "track a: c4/1 e4/1\ntrack b: g3/2\n");
        const std::vector<int16_t> s = song.render();
        int peak = 0;
        for (int16_t v : s)
            peak = std::max(peak, std::abs(int(v)));
        EXPECT_NEAR(peak, std::atof(gain) * 32767, 2) << gain;
    }
}

TEST(Song, ALoopIsExactlyItsBeatsLongAndItsTailRingsAtTheStart)
{
    // The rest lasts 1.5 seconds, so the note ends at sample 16000 and its release of 0.25
    // seconds, 2000 samples, falls past the end.
    const std::string body =
        "tempo 120\nrate 8000\ninstrument s sine attack=0 decay=0 sustain=1 release=0.25\n"
        "track s: r/3 c5/1\n";
    const tools::Song once = parsed(body);
    const tools::Song looped = parsed("loop\n" + body);
    // Four beats at 120 per minute are two seconds.
    EXPECT_EQ(looped.render().size(), 16000u);
    EXPECT_GT(once.render().size(), 16000u);
    const std::vector<int16_t> s = looped.render();
    int early = 0;
    // The track has only a rest here, so any loudness must come from the wrapped release.
    for (size_t i = 0; i < 1000; ++i)
        early = std::max(early, std::abs(int(s[i])));
    EXPECT_GT(early, 1000) << "the release did not wrap to the beginning";
}

TEST(Song, GlidesAndNoiseRender)
{
    const tools::Song song =
        parsed("tempo 60\nrate 16000\ninstrument s sine sustain=1 attack=0 decay=0 release=0\n"
               "instrument n noise\ntrack s: a4>a5/1\ntrack n: c6/0.5\n");
    const std::vector<int16_t> s = song.render();
    EXPECT_GT(upwardCrossings(s, 12000, 16000), upwardCrossings(s, 600, 4600));
}

TEST(Song, FaultsNameTheFileAndLine)
{
    const struct
    {
        const char* text;
        const char* where;
        const char* why;
    } cases[] = {
        {"tempo fast\n", "t.song:1:", "bad tempo"},
        {"\nrate 100\n", "t.song:2:", "bad rate"},
        {"instrument a organ\n", "t.song:1:", "unknown wave"},
        {"instrument a sine duty=2\n", "t.song:1:", "bad instrument option"},
        {"instrument a sine\ntrack b: c4/1\n", "t.song:2:", "unknown instrument"},
        {"instrument a sine\ntrack a: h4/1\n", "t.song:2:", "bad note"},
        {"instrument a sine\ntrack a: c4\n", "t.song:2:", "NOTE/BEATS"},
        {"instrument a sine\ntrack a: c4/0\n", "t.song:2:", "NOTE/BEATS"},
        {"tempo 20\ninstrument a sine\ntrack a: c4/64 c4/64\n", "t.song:3:", "longer than"},
        {"instrument a sine\n", "t.song:0:", "no tracks"},
        {"play c4\n", "t.song:1:", "unknown statement"},
    };
    for (const auto& c : cases)
    {
        tools::Song song;
        std::string error;
        EXPECT_FALSE(song.parse(c.text, "t.song", error)) << c.text;
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << c.text << " -> " << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(Song, WavFileIsMono16BitPcmWithItsSizes)
{
    const std::string wav = tools::wavFile({1, -2, 3}, 22050);
    ASSERT_EQ(wav.size(), 44u + 6u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    auto u32 = [&](size_t at)
    {
        uint32_t v = 0;
        std::memcpy(&v, wav.data() + at, 4);
        return v;
    };
    // The RIFF size leaves out the first 8 bytes of the file: 50 - 8 = 42.
    EXPECT_EQ(u32(4), 42u);
    EXPECT_EQ(u32(24), 22050u);
    EXPECT_EQ(u32(28), 44100u);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(u32(40), 6u);
    EXPECT_EQ(static_cast<uint8_t>(wav[46]), 0xfe); // -2, little endian
}

} // namespace
