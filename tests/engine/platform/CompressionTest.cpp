/*
 * Checks Base64 coding and the inflation of zlib, gzip and ZTX data, with inputs built in memory
 * instead of read from fixtures. One helper makes reproducible bytes, another compresses them and
 * a third puts a ZTX header in front, so a test can spoil one part and keep the rest valid. The
 * decoders hand back a heap buffer through an out pointer, which the caller releases with free.
 * Tests of failure preset that pointer to a non-null marker, so a null afterwards shows that the
 * call itself cleared it.
 */
#include "engine/platform/Base64.h"
#include "engine/platform/ZipUtils.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using engine::ZipUtils;

namespace
{
// windowBits 15 gives a zlib stream, 31 a gzip one.
std::vector<unsigned char> deflateBytes(const std::vector<unsigned char>& data, int windowBits)
{
    z_stream s;
    // Zeroed allocator fields make zlib use its default allocation functions.
    std::memset(&s, 0, sizeof(s));
    EXPECT_EQ(deflateInit2(&s, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // A single deflate call with Z_FINISH must complete the stream, so the buffer is sized from
    // zlib's worst-case bound with a little to spare.
    std::vector<unsigned char> out(deflateBound(&s, data.size()) + 32);
    s.next_in = const_cast<unsigned char*>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// Gives the same bytes on each run, and the shifted term varies the pattern from one stretch of 32
// bytes to the next: at i = 32 the value is 224 ^ 1 = 225.
std::vector<unsigned char> patterned(size_t n)
{
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i)
    {
        v[i] = static_cast<unsigned char>((i * 7) ^ (i >> 5));
    }
    return v;
}

// Lays out a 16-byte header followed by the stream. Type and version are 16-bit and length is
// 32-bit, high byte first, so 3000 (0x0BB8) is stored as 00 00 0B B8. Bytes 8 to 11 stay zero.
std::vector<unsigned char> ztx(const char sig[4], unsigned type, unsigned version, unsigned length,
                               const std::vector<unsigned char>& stream)
{
    std::vector<unsigned char> b(16, 0);
    std::memcpy(b.data(), sig, 4);
    b[4] = static_cast<unsigned char>(type >> 8);
    b[5] = static_cast<unsigned char>(type);
    b[6] = static_cast<unsigned char>(version >> 8);
    b[7] = static_cast<unsigned char>(version);
    b[12] = static_cast<unsigned char>(length >> 24);
    b[13] = static_cast<unsigned char>(length >> 16);
    b[14] = static_cast<unsigned char>(length >> 8);
    b[15] = static_cast<unsigned char>(length);
    b.insert(b.end(), stream.begin(), stream.end());
    return b;
}

struct Decoded
{
    int length;
    std::string bytes;
    // Kept apart from the bytes, because a null result and an empty buffer would both give an
    // empty string.
    bool outIsNull;
};

Decoded decode(const std::string& text)
{
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    const int n = engine::base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<unsigned int>(text.size()), &out);
    // The bytes are copied before the buffer is freed. The n > 0 test keeps a negative length from
    // turning into a huge size_t.
    Decoded d{n, out ? std::string(reinterpret_cast<char*>(out), n > 0 ? static_cast<size_t>(n) : 0) : "",
              out == nullptr};
    std::free(out);
    return d;
}
} // namespace

TEST(Base64Test, DecodesTable)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // In the last row the digits are 63, 62, 63, 62; their 24 bits regroup as 11111111 11101111
    // 11111110, which is FF EF FE.
    const Case cases[] = {
        {"YWJj", "abc"},
        {"YWI=", "ab"},
        {"YQ==", "a"},
        {"YW\nJj\r\nZG Vm", "abcdef"}, // breaks and blanks are skipped
        {"YQ==YWJj", "a"},             // the first '=' ends the text
        {"YWJjZA", "abc"},             // pending digits without '=' are dropped
        {"/+/+", "\xff\xef\xfe"},
    };
    for (const Case& c : cases)
    {
        const Decoded d = decode(c.text);
        EXPECT_EQ(d.length, static_cast<int>(std::strlen(c.expected))) << c.text;
        EXPECT_EQ(d.bytes, c.expected) << c.text;
        EXPECT_FALSE(d.outIsNull) << c.text;
    }
}

TEST(Base64Test, MalformedOrEmptyGivesNothing)
{
    // A single digit carries 6 bits, too few for a byte, so "Y===" yields nothing. In "YWJjY=" the
    // same lone digit follows a good group, and the whole text is refused instead of returning
    // "abc".
    for (const char* text : {"Y===", "YWJjY=", "", "=", "!!!"})
    {
        const Decoded d = decode(text);
        EXPECT_EQ(d.length, 0) << text;
        EXPECT_TRUE(d.outIsNull) << text;
    }
}

TEST(Base64Test, EncodeRoundTrips)
{
    EXPECT_EQ(engine::base64Encode(reinterpret_cast<const unsigned char*>("a"), 1), "YQ==");
    EXPECT_EQ(engine::base64Encode(reinterpret_cast<const unsigned char*>("ab"), 2), "YWI=");
    EXPECT_EQ(engine::base64Encode(reinterpret_cast<const unsigned char*>("abc"), 3), "YWJj");
    // 1000 is 333 groups of three plus one byte, so the round trip also passes through "=="
    // padding.
    const std::vector<unsigned char> data = patterned(1000);
    const std::string text = engine::base64Encode(data.data(), data.size());
    const Decoded d = decode(text);
    ASSERT_EQ(d.length, 1000);
    // The pattern contains zero bytes, so the comparison goes by length and not by terminator.
    EXPECT_EQ(0, std::memcmp(d.bytes.data(), data.data(), 1000));
}

TEST(ZipUtilsTest, BufferKinds)
{
    const unsigned char gz[] = {0x1F, 0x8B};
    EXPECT_TRUE(ZipUtils::isGZipBuffer(gz, 2));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(gz, 1));
    const std::vector<unsigned char> header = ztx("ZTX!", 0, 0, 0, {});
    EXPECT_TRUE(ZipUtils::isZTXBuffer(header.data(), 16));
    EXPECT_FALSE(ZipUtils::isZTXBuffer(header.data(), 15));
    // The "ZTXp" signature counts as ZTX here even though inflating such a buffer without a key
    // fails in the header test below.
    EXPECT_TRUE(ZipUtils::isZTXBuffer(ztx("ZTXp", 0, 0, 0, {}).data(), 16));
    EXPECT_FALSE(ZipUtils::isZTXBuffer(ztx("ZTX?", 0, 0, 0, {}).data(), 16));
}

TEST(ZipUtilsTest, InflatesZlibAndGzipBeyondTheHint)
{
    // From a hint of 1000, seven doublings (128000) are needed before 100000 bytes fit.
    const std::vector<unsigned char> data = patterned(100000);
    for (int windowBits : {15, 31})
    {
        const std::vector<unsigned char> packed = deflateBytes(data, windowBits);
        unsigned char* out = nullptr;
        // A hint of 1000 needs several doublings.
        const ssize_t n =
            ZipUtils::inflateMemoryWithHint(packed.data(), static_cast<ssize_t>(packed.size()), &out, 1000);
        ASSERT_EQ(n, 100000) << windowBits;
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(0, std::memcmp(out, data.data(), data.size()));
        // Each successful call returns a new buffer, so the old one is released before the pointer
        // is used again.
        std::free(out);

        // An exact hint; and the default one.
        out = nullptr;
        EXPECT_EQ(
            ZipUtils::inflateMemoryWithHint(packed.data(), static_cast<ssize_t>(packed.size()), &out, 100000),
            100000);
        std::free(out);
        out = nullptr;
        EXPECT_EQ(ZipUtils::inflateMemory(packed.data(), static_cast<ssize_t>(packed.size()), &out), 100000);
        std::free(out);
    }
}

TEST(ZipUtilsTest, CorruptOrTruncatedStreamsFailWithNullOutput)
{
    const std::vector<unsigned char> data = patterned(5000);
    std::vector<unsigned char> packed = deflateBytes(data, 15);

    std::vector<unsigned char> corrupt = packed;
    // Damage in the middle leaves the zlib header valid, so the failure has to be found while
    // inflating or by the checksum at the end.
    corrupt[corrupt.size() / 2] ^= 0xFF;
    corrupt[corrupt.size() / 2 + 1] ^= 0x55;
    // Half a stream can inflate to some good bytes but never reaches its end marker; the partial
    // output must not be returned.
    std::vector<unsigned char> truncated(packed.begin(),
                                         packed.begin() + static_cast<long>(packed.size() / 2));
    std::vector<unsigned char> garbage = {'n', 'o', 't', ' ', 'z', 'l', 'i', 'b'};

    for (const auto* input : {&corrupt, &truncated, &garbage})
    {
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        // A hint of 0 must not spin forever either.
        for (ssize_t hint : {ssize_t(0), ssize_t(16), ssize_t(1 << 18)})
        {
            // Set again for each hint, since the previous call leaves the pointer null and would
            // hide a call that did not write it.
            out = reinterpret_cast<unsigned char*>(1);
            EXPECT_EQ(ZipUtils::inflateMemoryWithHint(input->data(), static_cast<ssize_t>(input->size()),
                                                      &out, hint),
                      0);
            EXPECT_EQ(out, nullptr);
        }
    }
}

TEST(ZipUtilsTest, InflateIsBounded)
{
    // 200 MiB of zeros packs into a few hundred KiB; it must be refused, not grown without end.
    z_stream s;
    std::memset(&s, 0, sizeof(s));
    ASSERT_EQ(deflateInit(&s, 9), Z_OK);
    // One 1 MiB block is fed 200 times, so the test never holds the 200 MiB itself.
    std::vector<unsigned char> zeros(1 << 20, 0);
    std::vector<unsigned char> packed(1 << 20);
    size_t used = 0;
    for (int i = 0; i < 200; ++i)
    {
        s.next_in = zeros.data();
        s.avail_in = static_cast<uInt>(zeros.size());
        // Repeats until the block is consumed. In the last round it also goes on while the output
        // was filled to the brim, because Z_FINISH may still have bytes to deliver.
        do
        {
            if (packed.size() - used < 65536)
            {
                packed.resize(packed.size() * 2);
            }
            // Recomputed from the offset on each pass, because the resize above can move the
            // storage.
            s.next_out = packed.data() + used;
            s.avail_out = static_cast<uInt>(packed.size() - used);
            // Only the last block finishes the stream; the earlier ones leave zlib free to hold
            // output back.
            deflate(&s, i == 199 ? Z_FINISH : Z_NO_FLUSH);
            used = packed.size() - s.avail_out;
        } while (s.avail_in > 0 || (i == 199 && s.avail_out == 0));
    }
    deflateEnd(&s);
    packed.resize(used);

    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(ZipUtils::inflateMemory(packed.data(), static_cast<ssize_t>(packed.size()), &out), 0);
    EXPECT_EQ(out, nullptr);
}

TEST(ZipUtilsTest, ZTXHeaderChecks)
{
    const std::vector<unsigned char> data = patterned(3000);
    const std::vector<unsigned char> stream = deflateBytes(data, 15);
    struct Case
    {
        const char* sig;
        unsigned type;
        unsigned version;
        unsigned length;
        int expected;
        const char* why;
    };
    // Each refused row differs from the accepted version 0 row in one field, and the stream is the
    // same throughout, so a failure points to that field. The length must match exactly: 2999 is
    // refused just as 5000 is.
    const Case cases[] = {
        {"ZTX!", 0, 2, 3000, 3000, "version 2, zlib"},
        {"ZTX!", 0, 0, 3000, 3000, "version 0"},
        {"ZTX!", 0, 3, 3000, -1, "version 3"},
        {"ZTX!", 1, 0, 3000, -1, "unknown compression"},
        {"ZTXp", 0, 0, 3000, -1, "enciphered: no key"},
        {"ZTX!", 0, 0, 2999, -1, "header shorter than the data"},
        {"ZTX!", 0, 0, 5000, -1, "header longer than the data"},
        {"ZTX!", 0, 0, 0xFFFFFFFFu, -1, "absurd length"},
        {"ZTX!", 0, 0, 0, -1, "zero length"},
    };
    for (const Case& c : cases)
    {
        const std::vector<unsigned char> buffer = ztx(c.sig, c.type, c.version, c.length, stream);
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        const int n = ZipUtils::inflateZTXBuffer(buffer.data(), static_cast<ssize_t>(buffer.size()), &out);
        // Failure is -1 here, unlike the plain inflate calls, which return 0.
        EXPECT_EQ(n, c.expected) << c.why;
        if (n > 0)
        {
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(0, std::memcmp(out, data.data(), data.size()));
        }
        else
        {
            EXPECT_EQ(out, nullptr) << c.why;
        }
        // The marker did not come from malloc, so it must not reach free if the checks above fail
        // and the loop goes on.
        std::free(out == reinterpret_cast<unsigned char*>(1) ? nullptr : out);
    }

    // A bare 16-byte header with version 2 passes the header checks and fails only on the missing stream.
    const std::vector<unsigned char> bare = ztx("ZTX!", 0, 2, 16, {});
    unsigned char* out = nullptr;
    EXPECT_EQ(ZipUtils::inflateZTXBuffer(bare.data(), 16, &out), -1);
    EXPECT_EQ(out, nullptr);
}
