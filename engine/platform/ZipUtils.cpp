/*
 * Unpacks compressed buffers through zlib into malloc'd memory. Plain gzip and zlib streams do not
 * announce a size the code uses, so their output buffer grows as inflate fills it; a ZTX header
 * does, so that path allocates once and insists on an exact match. Both paths clear *out before
 * looking at the input and set it only on success, and each failure after the allocation frees the
 * buffer itself. No state is kept between calls.
 */
#include "engine/platform/ZipUtils.h"

#include "engine/core/Log.h"

#include <zlib.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace engine
{

namespace
{
// Nine doublings take this from 256 KiB to exactly the 128 MiB cap.
constexpr ssize_t kDefaultHint = 256 * 1024;
// The fields read are the mark at 0, the compression type at 4, the version at 6 and the length at
// 12.
constexpr ssize_t kZTXHeaderSize = 16;

// The bytes 01 02 give 258.
unsigned int readBigEndian16(const unsigned char* p)
{
    return (static_cast<unsigned int>(p[0]) << 8) | p[1];
}

unsigned long readBigEndian32(const unsigned char* p)
{
    // The casts come before the shifts because a byte is otherwise promoted to int, where a top
    // byte of 0x80 or more would run into the sign bit.
    return (static_cast<unsigned long>(p[0]) << 24) | (static_cast<unsigned long>(p[1]) << 16) |
           (static_cast<unsigned long>(p[2]) << 8) | p[3];
}
} // namespace

ssize_t ZipUtils::inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out)
{
    return inflateMemoryWithHint(in, inLength, out, kDefaultHint);
}

ssize_t ZipUtils::inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                        ssize_t outLengthHint)
{
    if (out == nullptr)
    {
        return 0;
    }
    *out = nullptr;
    // zlib counts input in a uInt, so a longer length would be cut by the cast below.
    if (in == nullptr || inLength <= 0 || static_cast<unsigned long long>(inLength) > UINT_MAX)
    {
        return 0;
    }

    // A zero hint would never grow; an oversized one is cut to the cap.
    ssize_t bufferSize = outLengthHint > 0 ? outLengthHint : kDefaultHint;
    if (bufferSize > kMaxInflatedSize)
    {
        bufferSize = kMaxInflatedSize;
    }
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(bufferSize)));
    if (buffer == nullptr)
    {
        return 0;
    }

    z_stream stream;
    // Null allocator fields make zlib use its own defaults, and a null msg is what the error log
    // tests for.
    std::memset(&stream, 0, sizeof(stream));
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(inLength);
    stream.next_out = buffer;
    stream.avail_out = static_cast<uInt>(bufferSize);
    // 15 + 32: a gzip or a zlib header, detected from the data.
    if (inflateInit2(&stream, 15 + 32) != Z_OK)
    {
        // The stream was never set up, so only the buffer needs releasing.
        std::free(buffer);
        return 0;
    }

    for (;;)
    {
        const int err = inflate(&stream, Z_NO_FLUSH);
        if (err == Z_STREAM_END)
        {
            break;
        }
        // Z_BUF_ERROR is not in this list: it only means no progress was possible, and the checks
        // below tell a full buffer from exhausted input.
        if (err == Z_NEED_DICT || err == Z_DATA_ERROR || err == Z_MEM_ERROR || err == Z_STREAM_ERROR)
        {
            log("ZipUtils: corrupt compressed data (%s)", stream.msg ? stream.msg : "inflate error");
            inflateEnd(&stream);
            std::free(buffer);
            return 0;
        }
        if (stream.avail_out != 0)
        {
            // Room left but no end of stream: the input ran out. Growing would never help.
            log("ZipUtils: compressed data is truncated");
            inflateEnd(&stream);
            std::free(buffer);
            return 0;
        }
        // The buffer is full here and the stream has not ended, so at the cap there is no room
        // left to offer.
        if (bufferSize >= kMaxInflatedSize)
        {
            log("ZipUtils: inflated data exceeds %ld bytes", static_cast<long>(kMaxInflatedSize));
            inflateEnd(&stream);
            std::free(buffer);
            return 0;
        }
        ssize_t newSize = bufferSize * 2;
        // A hint of 100 MiB would double to 200, so it grows to 128 instead.
        if (newSize > kMaxInflatedSize)
        {
            newSize = kMaxInflatedSize;
        }
        unsigned char* grown =
            static_cast<unsigned char*>(std::realloc(buffer, static_cast<size_t>(newSize)));
        if (grown == nullptr)
        {
            // A failed realloc leaves the old block allocated, so it still has to be freed.
            inflateEnd(&stream);
            std::free(buffer);
            return 0;
        }
        buffer = grown;
        // The block may have moved, so the write position is rebuilt. bufferSize must still hold
        // the old size here: the buffer was full, so that is also the number of bytes written.
        stream.next_out = buffer + bufferSize;
        stream.avail_out = static_cast<uInt>(newSize - bufferSize);
        bufferSize = newSize;
    }

    // The block is not trimmed and may be larger than the count returned. A valid stream of no
    // bytes also returns 0, but with *out set, and the caller must still free it.
    const ssize_t produced = bufferSize - static_cast<ssize_t>(stream.avail_out);
    inflateEnd(&stream);
    *out = buffer;
    return produced;
}

bool ZipUtils::isZTXBuffer(const unsigned char* buffer, ssize_t len)
{
    // The length check also covers the reads of the first four bytes below. A bare header with
    // nothing after it passes.
    if (buffer == nullptr || len < kZTXHeaderSize)
    {
        return false;
    }
    // Both forms count as ZTX here; inflateZTXBuffer is what turns the 'p' form away.
    return std::memcmp(buffer, "ZTX", 3) == 0 && (buffer[3] == '!' || buffer[3] == 'p');
}

bool ZipUtils::isGZipBuffer(const unsigned char* buffer, ssize_t len)
{
    if (buffer == nullptr || len < 2)
    {
        return false;
    }
    return buffer[0] == 0x1F && buffer[1] == 0x8B;
}

int ZipUtils::inflateZTXBuffer(const unsigned char* buffer, ssize_t len, unsigned char** out)
{
    if (out == nullptr)
    {
        return -1;
    }
    *out = nullptr;
    // Passing this guarantees 16 bytes, which the header reads and the length subtraction below
    // depend on.
    if (!isZTXBuffer(buffer, len))
    {
        log("ZipUtils: not a ZTX buffer");
        return -1;
    }
    if (buffer[3] == 'p')
    {
        log("ZipUtils: enciphered ZTX data is not supported");
        return -1;
    }

    const unsigned int compressionType = readBigEndian16(buffer + 4);
    const unsigned int version = readBigEndian16(buffer + 6);
    if (version > 2)
    {
        log("ZipUtils: unsupported ZTX version %u", version);
        return -1;
    }
    if (compressionType != 0)
    {
        log("ZipUtils: unsupported ZTX compression type %u", compressionType);
        return -1;
    }

    // Checked before the allocation, since the value comes from the data. The cap of 134217728
    // also means the result fits the int returned at the end.
    const unsigned long expected = readBigEndian32(buffer + 12);
    if (expected == 0 || expected > static_cast<unsigned long>(kMaxInflatedSize))
    {
        log("ZipUtils: refused ZTX length %lu", expected);
        return -1;
    }
    unsigned char* data = static_cast<unsigned char*>(std::malloc(expected));
    if (data == nullptr)
    {
        log("ZipUtils: out of memory for %lu bytes", expected);
        return -1;
    }

    // Goes in as the room available and comes back as the bytes written. A stream longer than the
    // header says makes uncompress fail, while a shorter one succeeds with a smaller count, so
    // both values are tested.
    uLongf destLength = expected;
    const uLong sourceLength = static_cast<uLong>(len - kZTXHeaderSize);
    const int err = uncompress(data, &destLength, buffer + kZTXHeaderSize, sourceLength);
    // A stream shorter than the header claims would leave the tail uninitialised.
    if (err != Z_OK || destLength != expected)
    {
        log("ZipUtils: corrupt ZTX data (zlib %d, %lu of %lu bytes)", err,
            static_cast<unsigned long>(destLength), expected);
        std::free(data);
        return -1;
    }
    *out = data;
    return static_cast<int>(expected);
}

} // namespace engine
