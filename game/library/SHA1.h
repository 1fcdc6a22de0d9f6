#pragma once

#include <cstdint>

// SHA-1 (FIPS 180-1) over bytes fed in pieces; the server client sends the digest as the request's
// hash field.
class SHA1
{
public:
    SHA1();
    // Wipes the state, so that no trace of the hashed text stays in memory.
    ~SHA1();

    SHA1(const SHA1&) = delete;
    SHA1& operator=(const SHA1&) = delete;

    // Appends num bytes. A null data with a positive count, a negative count, or a call after the
    // digest has been taken is refused (false, logged) and changes nothing; num 0 adds nothing.
    bool addBytes(const char* data, int num);

    // Finishes the message and returns 20 newly allocated bytes (the five words, big-endian) that the
    // caller releases with free; null only when memory runs out. Later calls return the same digest.
    unsigned char* getDigest();

    static void storeBigEndianUint32(unsigned char* byte, uint32_t value);

private:
    void process();
    void finish();

    uint32_t mH[5];
    unsigned char mBytes[64];
    int mUnprocessedBytes = 0;
    // Byte count of the whole message; 64 bits, so that the encoded length is right for any size.
    uint64_t mSize = 0;
    bool mFinished = false;
};
