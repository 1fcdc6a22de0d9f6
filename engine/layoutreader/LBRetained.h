/*
 * Ties one retain and one release to the lifetime of a small value, so containers and members can
 * hold reference-counted objects without manual calls.
 */
#pragma once

#include <utility>

namespace layoutreader
{

// Holds one reference to a reference-counted object (or nothing); copies take another reference.
template <class T> class LBRetained
{
public:
    LBRetained() = default;
    explicit LBRetained(T* object) : _object(object)
    {
        if (_object != nullptr)
        {
            _object->retain();
        }
    }
    LBRetained(const LBRetained& other) : LBRetained(other._object) {}
    // Takes over the source's reference without touching the count; the source is left null, so
    // its destructor releases nothing.
    LBRetained(LBRetained&& other) noexcept : _object(std::exchange(other._object, nullptr)) {}
    ~LBRetained()
    {
        if (_object != nullptr)
        {
            _object->release();
        }
    }
    // The by-value parameter already carries its own reference, and after the swap it releases the
    // old object on destruction. Self-assignment therefore never drops the last reference.
    LBRetained& operator=(LBRetained other) noexcept
    {
        std::swap(_object, other._object);
        return *this;
    }

    T* get() const { return _object; }
    T* operator->() const { return _object; }
    explicit operator bool() const { return _object != nullptr; }

private:
    T* _object = nullptr;
};

} // namespace layoutreader
