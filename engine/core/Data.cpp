#include "engine/core/Data.h"

#include <cstdlib>
#include <cstring>

namespace engine
{

const Data Data::Null;

Data::Data(const Data& other)
{
    copy(other._bytes, other._size);
}

Data::Data(Data&& other) noexcept : _bytes(other._bytes), _size(other._size)
{
    other._bytes = nullptr;
    other._size = 0;
}

Data::~Data()
{
    clear();
}

Data& Data::operator=(const Data& other)
{
    if (this != &other)
        copy(other._bytes, other._size);
    return *this;
}

Data& Data::operator=(Data&& other) noexcept
{
    if (this != &other)
    {
        // A target that still holds bytes gives them back rather than leaking them.
        std::free(_bytes);
        _bytes = other._bytes;
        _size = other._size;
        other._bytes = nullptr;
        other._size = 0;
    }
    return *this;
}

void Data::copy(const unsigned char* bytes, ptrdiff_t size)
{
    unsigned char* fresh = nullptr;
    if (size > 0 && bytes)
    {
        // Copied before the old block is freed, so copying from our own bytes works.
        fresh = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
        if (fresh)
            std::memcpy(fresh, bytes, static_cast<size_t>(size));
    }
    clear();
    if (fresh)
    {
        _bytes = fresh;
        _size = size;
    }
}

void Data::takeBuffer(unsigned char* bytes, ptrdiff_t size)
{
    if (_bytes != bytes)
        std::free(_bytes);
    _bytes = bytes;
    _size = size;
}

void Data::clear()
{
    std::free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

} // namespace engine
