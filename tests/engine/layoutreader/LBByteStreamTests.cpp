/*
 * Reads short byte arrays with LBByteStream and checks the decoded value, the position after it
 * and the failure flag. Integer codes, float tags, strings and the magic each have a test with
 * fixed bytes; one more reads back what LBWriter wrote, so the two sides are held to the same
 * format. The rule behind the failure tests is that a failed read gives zero or an empty string,
 * and that the flag then stays set for good.
 */
#include "LBWriter.h"

#include "engine/layoutreader/LBByteStream.h"

#include <gtest/gtest.h>

#include <vector>

using layoutreader::LBByteStream;

namespace
{

using Bytes = std::vector<unsigned char>;

// One integer code with the value it must give. The same bytes can mean different numbers: 0x02 is
// 1 when read as unsigned and -1 as signed.
struct IntCase
{
    Bytes bytes;
    bool isSigned;
    int expected;
};

TEST(LBByteStream, IntegerCodesDecodeAndEndOnAByte)
{
    const IntCase cases[] = {
        {{0x01}, false, 0}, {{0x02}, false, 1},         {{0x06}, false, 2}, {{0x04}, false, 3},
        {{0x0C}, false, 5}, {{0xC0, 0x14}, false, 100}, {{0x01}, true, 0},  {{0x06}, true, 1},
        {{0x02}, true, -1}, {{0x14}, true, 2},          {{0x04}, true, -2},
    };
    for (const IntCase& c : cases)
    {
        LBByteStream stream(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(stream.readInt(c.isSigned), c.expected) << "first byte " << int(c.bytes[0]);
        EXPECT_FALSE(stream.hasFailed());
        // The unused bits of a code's last byte are skipped, so the next read starts on a whole
        // byte. The code for 100 takes two bytes and leaves the position at 2, bit 0.
        EXPECT_EQ(stream.getBytePosition(), c.bytes.size());
        EXPECT_EQ(stream.getBitPosition(), 0);
    }
}

TEST(LBByteStream, WriterRoundTripsTheWholeRange)
{
    const uint32_t unsignedValues[] = {0, 1, 2, 7, 8, 255, 256, 65535, 1u << 30, 0x7FFFFFFFu, 0xFFFFFFFEu};
    const int32_t signedValues[] = {0, 1, -1, 2, -2, 1000, -1000, 0x3FFFFFFF, -0x40000000, 0x7FFFFFFF};
    lbtest::LBWriter w;
    for (uint32_t v : unsignedValues)
    {
        w.u(v);
    }
    for (int32_t v : signedValues)
    {
        w.s(v);
    }
    // All codes lie in one buffer without separators, so they must be read in the order they were
    // written, the unsigned ones first.
    LBByteStream stream(w.body.data(), w.body.size());
    for (uint32_t v : unsignedValues)
    {
        // readInt returns an int, so values above 0x7FFFFFFF arrive negative, 0xFFFFFFFE as -2;
        // the cast restores them for the comparison.
        EXPECT_EQ(static_cast<uint32_t>(stream.readInt(false)), v);
    }
    for (int32_t v : signedValues)
    {
        EXPECT_EQ(stream.readInt(true), v);
    }
    EXPECT_FALSE(stream.hasFailed());
    EXPECT_EQ(stream.remaining(), 0u);
}

TEST(LBByteStream, FloatTags)
{
    // Tags 0..3 are constants, 4 an integer code, 5 and anything above four raw little-endian bytes.
    const Bytes bytes = {0x00, 0x01, 0x02, 0x03, 0x04, 0x14, 0x05, 0x00, 0x00, 0x20, 0x41,
                         0x09, 0x00, 0x00, 0x20, 0xC1, 0xFF, 0x00, 0x00, 0x80, 0x3F};
    LBByteStream stream(bytes.data(), bytes.size());
    // Tags 0 to 3 take one byte in all, tag 4 adds a signed integer code, and the last three
    // values come from tags 0x05, 0x09 and 0xFF, each with four bytes behind it.
    const float expected[] = {0.0f, 1.0f, -1.0f, 0.5f, 2.0f, 10.0f, -10.0f, 1.0f};
    for (float value : expected)
    {
        EXPECT_FLOAT_EQ(stream.readFloat(), value);
    }
    EXPECT_FALSE(stream.hasFailed());
    EXPECT_EQ(stream.remaining(), 0u);
}

TEST(LBByteStream, StringsStopAtNulButAdvanceByTheirLength)
{
    const Bytes bytes = {0x00, 0x03, 'A', 0x00, 'B', 0x00, 0x00, 0x01, 0x02, 0x00};
    LBByteStream stream(bytes.data(), bytes.size());
    EXPECT_EQ(stream.readUTF8(), "A");
    // Two length bytes and the three bytes they announce make 5, although the text ended at the
    // NUL after the first letter.
    EXPECT_EQ(stream.getBytePosition(), 5u);
    EXPECT_EQ(stream.readUTF8(), "");
    EXPECT_EQ(stream.readByte(), 0x01);
    // The byte here is 0x02, so a bool is true for more than just the value 1.
    EXPECT_TRUE(stream.readBool());
    EXPECT_FALSE(stream.readBool());
    EXPECT_FALSE(stream.hasFailed());
}

TEST(LBByteStream, ReadsPastTheEndFailAndStayFailed)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        int read; // 0 int, 1 float, 2 string, 3 byte
    };
    const Case cases[] = {
        {"empty code", {}, 0},
        {"code without its 1 bit", {0x00, 0x00}, 0},
        {"code whose value bits are cut", {0x00, 0x01}, 0}, // 16 zeros announced, 1 bit and end
        {"code of more than 32 zero bits", {0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, 0},
        {"float tag without bytes", {0x05, 0x00, 0x00}, 1},
        {"float tag 4 without code", {0x04}, 1},
        {"string longer than the data", {0x00, 0x05, 'a', 'b'}, 2},
        {"string length cut", {0x00}, 2},
        {"byte at the end", {}, 3},
    };
    for (const Case& c : cases)
    {
        LBByteStream stream(c.bytes.data(), c.bytes.size());
        switch (c.read)
        {
        case 0:
            EXPECT_EQ(stream.readInt(false), 0) << c.what;
            break;
        case 1:
            EXPECT_EQ(stream.readFloat(), 0.0f) << c.what;
            break;
        case 2:
            EXPECT_EQ(stream.readUTF8(), "") << c.what;
            break;
        default:
            EXPECT_EQ(stream.readByte(), 0) << c.what;
            break;
        }
        // Zero and the empty string are also valid results, so just this flag tells a failure
        // apart.
        EXPECT_TRUE(stream.hasFailed()) << c.what;
        EXPECT_EQ(stream.readByte(), 0) << c.what;
        EXPECT_TRUE(stream.hasFailed()) << c.what;
    }
    const Bytes good = {0x02};
    // One byte is too short for a string length. Read as an integer from a new stream it would
    // give 1, so the 0 below shows that the failure blocks later reads.
    LBByteStream stream(good.data(), good.size());
    stream.readUTF8();
    EXPECT_TRUE(stream.hasFailed());
    EXPECT_EQ(stream.readInt(false), 0) << "a failed stream reads nothing more";
}

TEST(LBByteStream, Magic)
{
    const Bytes good = {'n', 'i', 'b', 'l', 0x0C};
    LBByteStream stream(good.data(), good.size());
    EXPECT_TRUE(stream.readMagic());
    // readMagic consumes its four bytes on success, and the next read starts right behind them.
    EXPECT_EQ(stream.readInt(false), 5);
    const Bytes bad = {'l', 'b', 'i', 'n'};
    LBByteStream other(bad.data(), bad.size());
    EXPECT_FALSE(other.readMagic());
    // A null pointer with size 0 is a valid way to make an empty stream.
    LBByteStream empty(nullptr, 0);
    EXPECT_FALSE(empty.readMagic());
}

} // namespace
