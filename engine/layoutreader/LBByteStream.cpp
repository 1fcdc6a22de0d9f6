/*
 * Decodes values from a borrowed byte range through one cursor, a byte position plus a bit
 * position. A failed need() sets a sticky flag that stops later reads until reset() or a
 * successful seek() clears it. Only integer codes consume single bits, and a successful one ends
 * on a byte boundary; the byte, float and string reads rely on that, since they ignore the bit
 * position.
 */
#include "engine/layoutreader/LBByteStream.h"

#include "engine/layoutreader/LBTypes.h"

#include <cstring>

namespace layoutreader
{

namespace
{
// Valid documents never have longer codes (the value would not fit 32 bits).
constexpr int MAX_CODE_ZERO_BITS = 32;
} // namespace

void LBByteStream::reset(const unsigned char* bytes, size_t size)
{
    _bytes = bytes;
    _size = bytes != nullptr ? size : 0;
    _bytePosition = 0;
    _bitPosition = 0;
    _failed = false;
}

bool LBByteStream::seek(size_t bytePosition)
{
    if (bytePosition > _size)
    {
        _failed = true;
        return false;
    }
    _bytePosition = bytePosition;
    _bitPosition = 0;
    _failed = false;
    return true;
}

bool LBByteStream::need(size_t bytes)
{
    // Comparing with remaining() instead of adding to the position means a huge count cannot wrap
    // around.
    if (_failed || bytes > remaining())
    {
        _failed = true;
        return false;
    }
    return true;
}

bool LBByteStream::readBit()
{
    if (!need(1))
    {
        return false;
    }
    // Bits are taken lowest first within a byte.
    const bool bit = ((_bytes[_bytePosition] >> _bitPosition) & 1) != 0;
    if (++_bitPosition == 8)
    {
        _bitPosition = 0;
        ++_bytePosition;
    }
    return bit;
}

int LBByteStream::readInt(bool isSigned)
{
    int zeros = 0;
    while (!readBit())
    {
        if (_failed)
        {
            return 0;
        }
        if (++zeros > MAX_CODE_ZERO_BITS)
        {
            _failed = true;
            return 0;
        }
    }
    // The 1 bit that ended the zeros is the top bit of v; as many bits as there were zeros follow,
    // highest first. Bits 0 0 1 0 1 give v = 5, which is 4 unsigned or 2 signed.
    uint64_t v = 1;
    for (int i = 0; i < zeros; ++i)
    {
        v = (v << 1) | (readBit() ? 1u : 0u);
    }
    if (_failed)
    {
        return 0;
    }
    // Drops the rest of a partly read byte; at bit 0 readBit() has already moved on.
    if (_bitPosition != 0)
    {
        _bitPosition = 0;
        ++_bytePosition;
    }
    int64_t value;
    if (isSigned)
    {
        value = (v & 1) != 0 ? static_cast<int64_t>((v - 1) / 2) : -static_cast<int64_t>(v / 2);
    }
    else
    {
        value = static_cast<int64_t>(v - 1);
    }
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

float LBByteStream::readFloat()
{
    const unsigned char tag = readByte();
    if (_failed)
    {
        return 0.0f;
    }
    switch (tag)
    {
    case 0:
        return 0.0f;
    case 1:
        return 1.0f;
    case 2:
        return -1.0f;
    case 3:
        return 0.5f;
    case 4:
        return static_cast<float>(readInt(true));
    default:
        break;
    }
    if (!need(4))
    {
        return 0.0f;
    }
    const unsigned char* p = _bytes + _bytePosition;
    // Assembled low byte first, so the result does not depend on the host's byte order.
    const uint32_t bits = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                          (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    _bytePosition += 4;
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

unsigned char LBByteStream::readByte()
{
    if (!need(1))
    {
        return 0;
    }
    return _bytes[_bytePosition++];
}

bool LBByteStream::readBool()
{
    return readByte() != 0;
}

std::string LBByteStream::readUTF8()
{
    const unsigned hi = readByte();
    const unsigned lo = readByte();
    const size_t length = hi * 256u + lo;
    if (!need(length))
    {
        return std::string();
    }
    const char* text = reinterpret_cast<const char*>(_bytes + _bytePosition);
    // Advances by the full stored length even if the text is cut at a zero byte, so the next read
    // starts correctly.
    _bytePosition += length;
    const void* nul = std::memchr(text, 0, length);
    return std::string(text, nul != nullptr ? static_cast<const char*>(nul) - text : length);
}

bool LBByteStream::readMagic()
{
    if (_failed || remaining() < 4 || std::memcmp(_bytes + _bytePosition, LB_MAGIC, 4) != 0)
    {
        return false;
    }
    _bytePosition += 4;
    return true;
}

} // namespace layoutreader
