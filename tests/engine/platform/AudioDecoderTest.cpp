#include "tests/engine/audio/AudioTestSupport.h"

#include "engine/audio/ios/CDSoundEngine.h"
#include "engine/platform/audio/AudioDecoder.h"
#include "support/AllocationCounter.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace audiotest;

namespace
{

struct DecodeCase
{
    const char* file;
    bool ok;
    int format;
    int frequency;
    size_t bytes; // 0: any non-zero size
};

TEST(AudioDecoder, FilesDecodeToTheOpenALFormatTheirReaderGives)
{
    const DecodeCase cases[] = {
        // Stored PCM, kept as stored.
        {"sine_mono16.wav", true, AL_FORMAT_MONO16, 22050, 2205 * 2},
        {"sine_stereo8.wav", true, AL_FORMAT_STEREO8, 11025, 1102 * 2},
        {"SINE_CAPS.WAV", true, AL_FORMAT_STEREO16, 22050, 2205 * 4},
        // The stored-PCM reader takes neither 24-bit, big-endian nor more than two channels.
        {"sine_24bit.wav", false, 0, 0, 0},
        {"sine_bigendian.wav", false, 0, 0, 0},
        {"sine_3ch.wav", false, 0, 0, 0},
        // Other extensions are converted to 16-bit.
        {"sine_24bit.aiff", true, AL_FORMAT_MONO16, 22050, 2205 * 2},
        {"sine.flac", true, AL_FORMAT_MONO16, 22050, 2205 * 2},
        {"sine.ogg", true, AL_FORMAT_MONO16, 22050, 0},
        {"sine.mp3", true, AL_FORMAT_MONO16, 22050, 0},
        {"music.ogg", true, AL_FORMAT_STEREO16, 22050, 0},
        // Broken or foreign bytes.
        {"corrupt.wav", false, 0, 0, 0},
        {"not_audio.ogg", false, 0, 0, 0},
        {"not_audio.mp3", false, 0, 0, 0},
        {"missing.wav", false, 0, 0, 0},
    };
    for (const DecodeCase& c : cases)
    {
        SCOPED_TRACE(c.file);
        CDAudioData pcm;
        ASSERT_EQ(CDLoadAudioData(fixture(c.file), &pcm), c.ok);
        if (!c.ok)
        {
            EXPECT_TRUE(pcm.bytes.empty());
            continue;
        }
        EXPECT_EQ(pcm.format, c.format);
        EXPECT_EQ(pcm.frequency, c.frequency);
        if (c.bytes != 0)
            EXPECT_EQ(pcm.bytes.size(), c.bytes);
        else
            EXPECT_GT(pcm.bytes.size(), 1000u);
    }
}

TEST(AudioDecoder, EightBitSamplesStayUnsignedAroundTheMiddle)
{
    CDAudioData pcm;
    ASSERT_TRUE(CDLoadAudioData(fixture("sine_stereo8.wav"), &pcm));
    // A sine at half amplitude: never near the rails, centred on 128.
    int minimum = 255;
    int maximum = 0;
    for (unsigned char b : pcm.bytes)
    {
        minimum = std::min<int>(minimum, b);
        maximum = std::max<int>(maximum, b);
    }
    EXPECT_GT(minimum, 40);
    EXPECT_LT(maximum, 215);
    EXPECT_LT(minimum, 100);
    EXPECT_GT(maximum, 156);
}

TEST(AudioDecoder, TruncatedFilesAreRefusedAtEveryLength)
{
    engine::Data whole = engine::FileUtils::getInstance()->getDataFromFile(fixture("sine_mono16.wav"));
    ASSERT_FALSE(whole.isNull());
    // Cut inside the header: nothing to play.
    for (ptrdiff_t length : {1, 4, 12, 20, 43})
    {
        SCOPED_TRACE(length);
        engine::Data cut;
        cut.copy(whole.getBytes(), length);
        CDAudioData pcm;
        EXPECT_FALSE(CDDecodeAudioData(cut, "cut.wav", &pcm));
    }
    // Cut inside the samples: what is there plays.
    engine::Data cut;
    cut.copy(whole.getBytes(), 44 + 1000);
    CDAudioData pcm;
    ASSERT_TRUE(CDDecodeAudioData(cut, "cut.wav", &pcm));
    EXPECT_EQ(pcm.bytes.size(), 1000u);
}

TEST(AudioDecoder, ExtensionChoosesTheReader)
{
    EXPECT_EQ(engine::AudioDecoder::kindForPath("a/b/Song.MP3"), engine::AudioDecoder::Kind::Mpeg);
    EXPECT_EQ(engine::AudioDecoder::kindForPath("a/b/song.ogg"), engine::AudioDecoder::Kind::Sndfile);
    EXPECT_EQ(engine::AudioDecoder::extensionOf("dir.v2/file"), "");
    EXPECT_EQ(engine::AudioDecoder::extensionOf("x.WaV"), "wav");

    // A file without extension is read as stored PCM.
    engine::Data wav = engine::FileUtils::getInstance()->getDataFromFile(fixture("sine_mono16.wav"));
    CDAudioData pcm;
    ASSERT_TRUE(CDDecodeAudioData(wav, "noextension", &pcm));
    EXPECT_EQ(pcm.format, AL_FORMAT_MONO16);
    // MP3 bytes under an .ogg name are not MP3 to the sndfile reader's stored-PCM path.
    engine::Data mp3 = engine::FileUtils::getInstance()->getDataFromFile(fixture("sine.mp3"));
    EXPECT_FALSE(CDDecodeAudioData(mp3, "sine.wav", &pcm));
}

// Headers that declare more than the file holds are refused (or read) before anything of that size is
// allocated. The sizes declared are tens of megabytes; the decoders' own buffers stay far below the limit.
TEST(AudioDecoder, DeclaredSizesAreBoundedByTheFileBeforeAllocating)
{
    ASSERT_TRUE(qxtest::AllocationCounter::available());
    const auto bytesOf = [](const char* file)
    {
        engine::Data data = engine::FileUtils::getInstance()->getDataFromFile(fixture(file));
        return std::string(reinterpret_cast<const char*>(data.getBytes()),
                           static_cast<size_t>(data.getSize()));
    };
    const auto id3Tag = [](uint32_t length)
    {
        std::string tag("ID3\x03\x00\x00", 6);
        for (int shift = 21; shift >= 0; shift -= 7)
            tag += static_cast<char>((length >> shift) & 0x7F);
        return tag + std::string(std::min<uint32_t>(length, 64), '\0');
    };
    std::string flacSeekTable = bytesOf("sine.flac");
    // The second metadata block becomes a seek table of almost 16 MB.
    flacSeekTable.replace(42, 4, "\x83\xFF\xFF\xF0");
    std::string flacLength = bytesOf("sine.flac");
    // Its stream information claims 2^36 - 1 samples.
    flacLength[21] = static_cast<char>(flacLength[21] | 0x0F);
    flacLength.replace(22, 4, "\xFF\xFF\xFF\xFF");
    std::string oggComments = bytesOf("sine.ogg");
    const size_t header = oggComments.find("\x03vorbis");
    ASSERT_NE(header, std::string::npos);
    const size_t vendor = static_cast<unsigned char>(oggComments[header + 7]);
    // Four million comments in a file of a few kilobytes.
    oggComments.replace(header + 11 + vendor, 4, std::string("\x00\x09\x3D\x00", 4));

    enum Outcome
    {
        kRefused,
        kEither, // what the decoder makes of the bytes it has
        kPlays,
    };
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* name;
        Outcome outcome;
    };
    const Case cases[] = {
        {"FLAC metadata block longer than the file", flacSeekTable, "a.flac", kRefused},
        {"FLAC stream longer than its bytes can hold", flacLength, "a.flac", kEither},
        {"Ogg comment count beyond the file", oggComments, "a.ogg", kRefused},
        {"ID3 tag longer than the file", id3Tag(16u << 20) + bytesOf("sine.mp3"), "a.mp3", kRefused},
        {"ID3 tag that fits", id3Tag(64) + bytesOf("sine.mp3"), "a.mp3", kPlays},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        engine::Data data;
        data.copy(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                  static_cast<ptrdiff_t>(c.bytes.size()));
        qxtest::AllocationCounter counter;
        CDAudioData pcm;
        const bool decoded = CDDecodeAudioData(data, c.name, &pcm);
        EXPECT_LT(counter.largest(), 4L << 20);
        if (c.outcome != kEither)
            EXPECT_EQ(decoded, c.outcome == kPlays);
    }
}

TEST(AudioDecoder, StreamingDecoderSeeksAndReadsBlocks)
{
    std::unique_ptr<engine::AudioDecoder> decoder = engine::AudioDecoder::openFile(fixture("music.mp3"));
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->channels(), 1);
    EXPECT_EQ(decoder->sampleRate(), 22050);
    std::vector<int16_t> block(1024);
    size_t total = 0;
    while (size_t n = decoder->readFrames(block.data(), block.size()))
        total += n;
    EXPECT_FALSE(decoder->failed());
    EXPECT_GT(total, 22050u * 19 / 10);
    ASSERT_TRUE(decoder->seekFrame(0));
    EXPECT_EQ(decoder->readFrames(block.data(), block.size()), block.size());
}

} // namespace
