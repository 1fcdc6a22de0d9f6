#pragma once

#include "engine/core/Ref.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine
{

// A vector of reference-counted objects that holds one reference to every element it stores.
// Every change retains what comes in before it releases what goes out, and releases only after the storage is
// consistent again, so an element whose destructor touches this vector (or the vector's owner) sees a sound
// state.
template <class T> class Vector
{
    static_assert(std::is_convertible<T, Ref*>::value,
                  "engine::Vector holds pointers to Ref-derived objects");

public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    using reverse_iterator = typename std::vector<T>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

    Vector() = default;
    explicit Vector(ptrdiff_t capacity) { reserve(capacity); }
    Vector(std::initializer_list<T> list)
    {
        _data.reserve(list.size());
        for (T object : list)
            pushBack(object);
    }
    Vector(const Vector& other) : _data(other._data) { retainAll(_data); }
    Vector(Vector&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }
    ~Vector() { clear(); }

    Vector& operator=(const Vector& other)
    {
        if (this != &other)
        {
            // Retain the new elements first: the old ones may be the only owners of the other vector.
            std::vector<T> incoming(other._data);
            retainAll(incoming);
            _data.swap(incoming);
            releaseAll(incoming);
        }
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept
    {
        if (this != &other)
        {
            std::vector<T> old;
            old.swap(_data);
            _data.swap(other._data);
            releaseAll(old);
        }
        return *this;
    }

    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }
    reverse_iterator rbegin() { return _data.rbegin(); }
    const_reverse_iterator rbegin() const { return _data.rbegin(); }
    reverse_iterator rend() { return _data.rend(); }
    const_reverse_iterator rend() const { return _data.rend(); }

    void reserve(ptrdiff_t capacity)
    {
        if (capacity > 0)
            _data.reserve(static_cast<size_t>(capacity));
    }
    ptrdiff_t capacity() const { return static_cast<ptrdiff_t>(_data.capacity()); }
    ptrdiff_t size() const { return static_cast<ptrdiff_t>(_data.size()); }
    bool empty() const { return _data.empty(); }
    ptrdiff_t max_size() const { return static_cast<ptrdiff_t>(_data.max_size()); }
    void shrinkToFit() { _data.shrink_to_fit(); }

    // Index of the first occurrence, -1 when absent.
    ptrdiff_t getIndex(T object) const
    {
        auto it = std::find(_data.begin(), _data.end(), object);
        return it == _data.end() ? -1 : static_cast<ptrdiff_t>(it - _data.begin());
    }
    const_iterator find(T object) const { return std::find(_data.begin(), _data.end(), object); }
    iterator find(T object) { return std::find(_data.begin(), _data.end(), object); }
    bool contains(T object) const { return find(object) != _data.end(); }

    // Out of range gives null rather than undefined behaviour.
    T at(ptrdiff_t index) const { return inRange(index) ? _data[static_cast<size_t>(index)] : nullptr; }
    T front() const { return _data.empty() ? nullptr : _data.front(); }
    T back() const { return _data.empty() ? nullptr : _data.back(); }
    T getRandomObject() const
    {
        if (_data.empty())
            return nullptr;
        static std::minstd_rand generator(5489u);
        std::uniform_int_distribution<size_t> pick(0, _data.size() - 1);
        return _data[pick(generator)];
    }

    // Same elements in the same order.
    bool equals(const Vector& other) const { return _data == other._data; }

    // A null object is refused.
    void pushBack(T object)
    {
        if (object == nullptr)
            return;
        _data.push_back(object);
        object->retain();
    }
    void pushBack(const Vector& other)
    {
        if (&other == this)
        {
            Vector copy(other);
            pushBack(copy);
            return;
        }
        _data.reserve(_data.size() + other._data.size());
        for (T object : other._data)
            pushBack(object);
    }
    // Index past the end appends; a null object is refused.
    void insert(ptrdiff_t index, T object)
    {
        if (object == nullptr)
            return;
        if (index < 0 || index > size())
            index = size();
        _data.insert(_data.begin() + index, object);
        object->retain();
    }

    void popBack()
    {
        if (_data.empty())
            return;
        T last = _data.back();
        _data.pop_back();
        last->release();
    }

    // Removes the first occurrence (every occurrence when removeAll) and releases what it removed.
    void eraseObject(T object, bool removeAll = false)
    {
        if (object == nullptr)
            return;
        if (removeAll)
        {
            auto it = std::remove(_data.begin(), _data.end(), object);
            size_t removed = static_cast<size_t>(_data.end() - it);
            _data.erase(it, _data.end());
            for (size_t i = 0; i < removed; ++i)
                object->release();
            return;
        }
        auto it = std::find(_data.begin(), _data.end(), object);
        if (it == _data.end())
            return;
        _data.erase(it);
        object->release();
    }
    // Returns the iterator after the removed element (in the vector as it stands before the release).
    iterator erase(iterator position)
    {
        T object = *position;
        auto index = position - _data.begin();
        _data.erase(position);
        object->release();
        return _data.begin() + index;
    }
    iterator erase(iterator first, iterator last)
    {
        auto index = first - _data.begin();
        std::vector<T> removed(first, last);
        _data.erase(first, last);
        releaseAll(removed);
        return _data.begin() + index;
    }
    // An index out of range is ignored.
    void erase(ptrdiff_t index)
    {
        if (!inRange(index))
            return;
        erase(_data.begin() + index);
    }

    void clear()
    {
        std::vector<T> old;
        old.swap(_data);
        releaseAll(old);
    }

    void swap(T object1, T object2)
    {
        ptrdiff_t a = getIndex(object1);
        ptrdiff_t b = getIndex(object2);
        if (a >= 0 && b >= 0)
            std::swap(_data[static_cast<size_t>(a)], _data[static_cast<size_t>(b)]);
    }
    void swap(ptrdiff_t index1, ptrdiff_t index2)
    {
        if (inRange(index1) && inRange(index2))
            std::swap(_data[static_cast<size_t>(index1)], _data[static_cast<size_t>(index2)]);
    }
    // Puts object at index (which must exist), releasing the element that stood there.
    void replace(ptrdiff_t index, T object)
    {
        if (!inRange(index) || object == nullptr)
            return;
        object->retain();
        T old = _data[static_cast<size_t>(index)];
        _data[static_cast<size_t>(index)] = object;
        old->release();
    }
    void reverse() { std::reverse(_data.begin(), _data.end()); }

    // Orders by the comparison (stable, so equal elements keep their arrival order).
    template <class Compare> void sort(Compare compare)
    {
        std::stable_sort(_data.begin(), _data.end(), compare);
    }

private:
    bool inRange(ptrdiff_t index) const { return index >= 0 && index < size(); }
    static void retainAll(std::vector<T>& objects)
    {
        for (T object : objects)
            object->retain();
    }
    static void releaseAll(std::vector<T>& objects)
    {
        for (T object : objects)
            object->release();
    }

    std::vector<T> _data;
};

} // namespace engine
