#pragma once

#include <cstddef>

namespace engine
{

// An owned byte buffer from malloc; file reads return one. Empty means bytes null and size 0.
class Data
{
public:
    static const Data Null;

    Data() = default;
    Data(const Data& other);
    Data(Data&& other) noexcept;
    ~Data();

    Data& operator=(const Data& other);
    Data& operator=(Data&& other) noexcept;

    // Replaces the content with a copy of size bytes; size <= 0 leaves it empty.
    void copy(const unsigned char* bytes, ptrdiff_t size);
    // Adopts a malloc'ed block without copying; the block is freed by this Data.
    void takeBuffer(unsigned char* bytes, ptrdiff_t size);
    void clear();

    bool isNull() const { return _bytes == nullptr || _size == 0; }
    unsigned char* getBytes() const { return _bytes; }
    ptrdiff_t getSize() const { return _size; }

private:
    unsigned char* _bytes = nullptr;
    ptrdiff_t _size = 0;
};

} // namespace engine
