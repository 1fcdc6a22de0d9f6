/*
 * Checks SHA1 against known digests, with input given whole, in pieces, at padding boundaries and
 * not at all, and checks which calls it refuses. Text goes through addBytes, getDigest ends the
 * message, and toHex turns the 20 raw bytes into hex for comparison. The big-endian store helper
 * is tested by itself.
 */
#include "game/library/SHA1.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{

// Takes ownership of the digest and releases it with free, so a caller must not use the pointer
// afterwards.
std::string toHex(unsigned char* digest)
{
    std::unique_ptr<unsigned char, decltype(&std::free)> owned(digest, &std::free);
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (int i = 0; i < 20; ++i)
    {
        // High nibble first: 0xa9 gives digits[10], 'a', then digits[9], '9'.
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

std::string digestOf(const std::string& text)
{
    SHA1 sha;
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void.
    EXPECT_TRUE(sha.addBytes(text.data(), static_cast<int>(text.size())));
    return toHex(sha.getDigest());
}

TEST(SHA1, StandardTestVectors)
{
    const struct
    {
        std::string text;
        const char* digest;
    } cases[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {"The quick brown fox jumps over the lazy dog", "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
    };
    for (const auto& c : cases)
    {
        // The message is cut to 60 characters so the million-byte case does not flood the output.
        EXPECT_EQ(digestOf(c.text), c.digest) << c.text.substr(0, 60);
    }
}

TEST(SHA1, EmptyMessageWithoutAnyCall)
{
    SHA1 sha;
    EXPECT_EQ(toHex(sha.getDigest()), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(SHA1, PiecesOfAnySizeGiveTheSameDigest)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
    {
        // Runs from '!' to 'z' and repeats every 90 bytes, out of step with the 64-byte blocks, so
        // swapped or repeated blocks would change the digest.
        text += static_cast<char>('!' + i % 90);
    }
    const std::string whole = digestOf(text);
    for (size_t piece : {1u, 3u, 55u, 63u, 64u, 65u, 128u})
    {
        SHA1 sha;
        for (size_t at = 0; at < text.size(); at += piece)
        {
            // The last piece may be short: 300 bytes in pieces of 128 go in as 128, 128 and 44.
            const size_t n = std::min(piece, text.size() - at);
            ASSERT_TRUE(sha.addBytes(text.data() + at, static_cast<int>(n)));
        }
        EXPECT_EQ(toHex(sha.getDigest()), whole) << "pieces of " << piece;
    }
}

TEST(SHA1, LengthsAroundTheLastBlockBoundary)
{
    // 55 bytes still fit the padding and length in one block; 56 and 64 need a second.
    EXPECT_EQ(digestOf(std::string(55, 'a')), "c1c8bbdc22796e28c0e15163d20899b65621d65a");
    // 56 bytes plus the 0x80 marker and the 8-byte length make 65, one over a block.
    EXPECT_EQ(digestOf(std::string(56, 'a')), "c2db330f6083854c99d4b5bfb6e8f29f201be699");
    EXPECT_EQ(digestOf(std::string(64, 'a')), "0098ba824b5c16427bd7a1122a5a442a25ec644d");
}

TEST(SHA1, RefusesBadInputWithoutChangingTheState)
{
    SHA1 sha;
    EXPECT_FALSE(sha.addBytes(nullptr, 5));
    EXPECT_FALSE(sha.addBytes("abc", -1));
    EXPECT_TRUE(sha.addBytes(nullptr, 0));
    EXPECT_TRUE(sha.addBytes("abc", 3));
    const std::string first = toHex(sha.getDigest());
    EXPECT_EQ(first, "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Finished: more bytes are refused and the digest stays the same.
    EXPECT_FALSE(sha.addBytes("d", 1));
    // toHex freed the first buffer, so this call relies on getDigest returning a new one.
    EXPECT_EQ(toHex(sha.getDigest()), first);
}

TEST(SHA1, StoreBigEndian)
{
    unsigned char bytes[4];
    SHA1::storeBigEndianUint32(bytes, 0x01020304u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 2);
    EXPECT_EQ(bytes[2], 3);
    EXPECT_EQ(bytes[3], 4);
}

} // namespace
