#pragma once

#include <sys/types.h>

namespace engine
{

// Whole-buffer unpacking of gzip/zlib streams and of the "ZTX" container (16-byte big-endian header, then a
// zlib stream). Output buffers come from malloc and belong to the caller.
class ZipUtils
{
public:
    // Never produces more than this many bytes: a hostile stream or header cannot make us grow without end.
    static constexpr ssize_t kMaxInflatedSize = 128 * 1024 * 1024;

    // Inflates a gzip or zlib stream (header kind detected). Returns the bytes produced, with *out owning
    // them; on failure (corrupt or truncated data, more than kMaxInflatedSize bytes) 0 and *out null.
    static ssize_t inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out);
    // The same, starting with a buffer of outLengthHint bytes that doubles whenever it is full.
    static ssize_t inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                         ssize_t outLengthHint);

    static bool isZTXBuffer(const unsigned char* buffer, ssize_t len);
    static bool isGZipBuffer(const unsigned char* buffer, ssize_t len);

    // Returns the uncompressed length, with *out owning the bytes, or -1 (and *out null) when the header is
    // refused, the stream is corrupt or it does not inflate to exactly the length the header gives.
    // The enciphered "ZTXp" form is refused: nothing here holds a key for it.
    static int inflateZTXBuffer(const unsigned char* buffer, ssize_t len, unsigned char** out);
};

} // namespace engine
