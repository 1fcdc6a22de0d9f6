/*
 * Computes a SHA-1 digest over bytes that arrive in pieces of any size. addBytes gathers them in a
 * 64-byte block and has process fold each full block into the five state words. The first
 * getDigest calls finish, which pads the message and appends its length; later calls just copy the
 * words out again. Padding changes the state for good, so one object serves one message.
 */
#include "game/library/SHA1.h"

#include "engine/core/Log.h"

#include <cstdlib>
#include <cstring>

namespace
{

// bits must lie between 1 and 31, since a shift by 32 is undefined; the callers use 1, 5 and 30.
uint32_t rotateLeft(uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

} // namespace

SHA1::SHA1()
{
    mH[0] = 0x67452301u;
    mH[1] = 0xEFCDAB89u;
    mH[2] = 0x98BADCFEu;
    mH[3] = 0x10325476u;
    mH[4] = 0xC3D2E1F0u;
    std::memset(mBytes, 0, sizeof(mBytes));
}

SHA1::~SHA1()
{
    // volatile keeps the wipe from being dropped as a dead store.
    volatile unsigned char* p = reinterpret_cast<volatile unsigned char*>(mH);
    for (size_t i = 0; i < sizeof(mH); ++i)
    {
        p[i] = 0;
    }
    p = mBytes;
    for (size_t i = 0; i < sizeof(mBytes); ++i)
    {
        p[i] = 0;
    }
    mUnprocessedBytes = 0;
    mSize = 0;
}

bool SHA1::addBytes(const char* data, int num)
{
    if (num < 0 || (num > 0 && !data))
    {
        engine::log("SHA1: refused %d bytes at %p", num, static_cast<const void*>(data));
        return false;
    }
    if (mFinished)
    {
        engine::log("SHA1: bytes added after the digest was taken");
        return false;
    }
    mSize += static_cast<uint64_t>(num);
    while (num > 0)
    {
        // With 60 bytes waiting and 10 arriving, 4 complete the block and the other 6 open the
        // next. A full block is processed at once, so between calls mUnprocessedBytes stays within
        // 0 to 63.
        const int toCopy = num < 64 - mUnprocessedBytes ? num : 64 - mUnprocessedBytes;
        std::memcpy(mBytes + mUnprocessedBytes, data, static_cast<size_t>(toCopy));
        data += toCopy;
        num -= toCopy;
        mUnprocessedBytes += toCopy;
        if (mUnprocessedBytes == 64)
        {
            process();
        }
    }
    return true;
}

void SHA1::process()
{
    uint32_t w[80];
    for (int t = 0; t < 16; ++t)
    {
        // The casts come before the shifts because a byte of 0x80 or more, promoted to int, would
        // not fit after a shift by 24.
        w[t] = (static_cast<uint32_t>(mBytes[t * 4]) << 24) |
               (static_cast<uint32_t>(mBytes[t * 4 + 1]) << 16) |
               (static_cast<uint32_t>(mBytes[t * 4 + 2]) << 8) | static_cast<uint32_t>(mBytes[t * 4 + 3]);
    }
    for (int t = 16; t < 80; ++t)
    {
        w[t] = rotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    }
    uint32_t a = mH[0];
    uint32_t b = mH[1];
    uint32_t c = mH[2];
    uint32_t d = mH[3];
    uint32_t e = mH[4];
    for (int t = 0; t < 80; ++t)
    {
        uint32_t f;
        uint32_t k;
        if (t < 20)
        {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        }
        else if (t < 40)
        {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        }
        else if (t < 60)
        {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        }
        else
        {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const uint32_t temp = rotateLeft(a, 5) + f + e + w[t] + k;
        e = d;
        d = c;
        c = rotateLeft(b, 30);
        b = a;
        a = temp;
    }
    // Added to the old words rather than replacing them, so the result depends on the blocks
    // before this one too.
    mH[0] += a;
    mH[1] += b;
    mH[2] += c;
    mH[3] += d;
    mH[4] += e;
    mUnprocessedBytes = 0;
}

void SHA1::finish()
{
    const uint64_t bitLength = mSize * 8;
    mBytes[mUnprocessedBytes++] = 0x80;
    // The length needs the last 8 bytes. A 55-byte tail becomes 56 with the marker and still fits;
    // a 56-byte tail becomes 57, so this block is sent off and a second one, started at 0 by
    // process, carries the length.
    if (mUnprocessedBytes > 56)
    {
        std::memset(mBytes + mUnprocessedBytes, 0, static_cast<size_t>(64 - mUnprocessedBytes));
        process();
    }
    std::memset(mBytes + mUnprocessedBytes, 0, static_cast<size_t>(56 - mUnprocessedBytes));
    storeBigEndianUint32(mBytes + 56, static_cast<uint32_t>(bitLength >> 32));
    storeBigEndianUint32(mBytes + 60, static_cast<uint32_t>(bitLength));
    process();
    mFinished = true;
}

unsigned char* SHA1::getDigest()
{
    if (!mFinished)
    {
        finish();
    }
    // The message is already finished here, so after a failed allocation another call can still
    // return the digest.
    auto* digest = static_cast<unsigned char*>(std::malloc(20));
    if (!digest)
    {
        return nullptr;
    }
    for (int i = 0; i < 5; ++i)
    {
        storeBigEndianUint32(digest + i * 4, mH[i]);
    }
    return digest;
}

// Shifts make the byte order independent of the machine: 0x01020304 is stored as 01 02 03 04.
void SHA1::storeBigEndianUint32(unsigned char* byte, uint32_t value)
{
    byte[0] = static_cast<unsigned char>(value >> 24);
    byte[1] = static_cast<unsigned char>(value >> 16);
    byte[2] = static_cast<unsigned char>(value >> 8);
    byte[3] = static_cast<unsigned char>(value);
}
