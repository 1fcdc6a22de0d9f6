#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace layoutreader
{

// The primitive decoder of compiled layout documents: bit-packed integer codes, tagged floats, bytes and
// length-prefixed strings, read in order from a byte range it does not own. Every read is bounds-checked:
// a read past the end, or an integer code too long to be real, marks the stream failed and yields 0 (or an
// empty text); once failed, every further read yields 0 as well, so callers may check once per record.
class LBByteStream
{
public:
    LBByteStream() = default;
    LBByteStream(const unsigned char* bytes, size_t size) { reset(bytes, size); }

    void reset(const unsigned char* bytes, size_t size);

    // An unsigned code gives v - 1; a signed one (v - 1) / 2 for odd v, -(v / 2) for even v.
    int readInt(bool isSigned);
    float readFloat();
    unsigned char readByte();
    bool readBool();
    std::string readUTF8();
    // Checks that the next four bytes are "nibl" and consumes them; false (not failed) otherwise.
    bool readMagic();

    // For checks above this level (a string index beyond the cache): later reads yield 0.
    void markFailed() { _failed = true; }
    // Back to a byte boundary already passed or within the data; false (and failed) beyond the end.
    bool seek(size_t bytePosition);

    bool hasFailed() const { return _failed; }
    size_t getBytePosition() const { return _bytePosition; }
    int getBitPosition() const { return _bitPosition; }
    size_t getSize() const { return _size; }
    size_t remaining() const { return _size > _bytePosition ? _size - _bytePosition : 0; }

private:
    bool readBit();
    bool need(size_t bytes);

    const unsigned char* _bytes = nullptr;
    size_t _size = 0;
    size_t _bytePosition = 0;
    int _bitPosition = 0;
    bool _failed = false;
};

} // namespace layoutreader
