/*
 * Wraps std::unordered_map so that storing an object keeps it alive and removing it gives the
 * reference back. Copy assignment, move assignment and clear do their releasing on a local table
 * that was swapped out, so a destructor started by release() meets a finished map. Single-entry
 * changes keep the same order in insert and in the iterator form of erase, which the key forms end
 * up calling. Lookups hand out plain pointers without retaining them, so a caller that keeps one
 * past the entry's removal must retain it itself.
 */
#pragma once

#include "engine/core/Ref.h"

#include <cstddef>
#include <iterator>
#include <random>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine
{

// An unordered map from a key (text, integer or pointer) to reference-counted objects; it holds one reference
// to every value. Iteration runs in the hash map's bucket order. Like Vector, every change retains what comes
// in before it releases what goes out, and releases only once the table is consistent again.
template <class K, class V> class Map
{
    // Checked when the class is instantiated: a forward-declared object type fails here, because
    // its conversion to Ref* is not yet known.
    static_assert(std::is_convertible<V, Ref*>::value, "engine::Map holds pointers to Ref-derived objects");

    using Table = std::unordered_map<K, V>;

public:
    using iterator = typename Table::iterator;
    using const_iterator = typename Table::const_iterator;

    Map() { _data.max_load_factor(1.0f); }
    explicit Map(ptrdiff_t capacity) : Map() { reserve(capacity); }
    Map(const Map& other) : _data(other._data) { retainAll(_data); }
    // The references travel with the entries, so no count changes; the explicit clear leaves the
    // source empty and its destructor with nothing to release.
    Map(Map&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }
    ~Map() { clear(); }

    Map& operator=(const Map& other)
    {
        if (this != &other)
        {
            // Copying and retaining first matters when an old value owns `other`: the release
            // below may destroy that map, but the new entries already hold their own references.
            Table incoming(other._data);
            retainAll(incoming);
            _data.swap(incoming);
            releaseAll(incoming);
        }
        return *this;
    }
    Map& operator=(Map&& other) noexcept
    {
        if (this != &other)
        {
            // After the two swaps this map has the entries of `other`, `other` is empty, and the
            // former entries wait in `old` for their release.
            Table old;
            old.swap(_data);
            _data.swap(other._data);
            releaseAll(old);
        }
        return *this;
    }

    // Assigning a value through a mutable iterator bypasses the reference counting; replace values
    // with insert instead.
    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }

    void reserve(ptrdiff_t capacity)
    {
        // The test also keeps a negative capacity from becoming a huge size_t.
        if (capacity > 0)
            _data.reserve(static_cast<size_t>(capacity));
    }
    size_t bucketCount() const { return _data.bucket_count(); }
    size_t bucketSize(size_t bucket) const { return _data.bucket_size(bucket); }
    size_t bucket(const K& key) const { return _data.bucket(key); }
    ptrdiff_t size() const { return static_cast<ptrdiff_t>(_data.size()); }
    bool empty() const { return _data.empty(); }

    std::vector<K> keys() const
    {
        std::vector<K> result;
        result.reserve(_data.size());
        for (auto& entry : _data)
            result.push_back(entry.first);
        return result;
    }
    // Every key under which the object is stored.
    std::vector<K> keys(V object) const
    {
        std::vector<K> result;
        for (auto& entry : _data)
            if (entry.second == object)
                result.push_back(entry.first);
        return result;
    }

    // The value under the key, null when absent.
    V at(const K& key) const
    {
        auto it = _data.find(key);
        return it == _data.end() ? nullptr : it->second;
    }
    iterator find(const K& key) { return _data.find(key); }
    const_iterator find(const K& key) const { return _data.find(key); }
    bool contains(const K& key) const { return _data.find(key) != _data.end(); }

    // Replaces (and releases) a value stored under the same key; a null object is refused.
    void insert(const K& key, V object)
    {
        if (object == nullptr)
            return;
        // Retaining before the replacement makes it harmless to insert the object already stored
        // here: a count of 1 rises to 2 and the release of `old` brings it back to 1.
        object->retain();
        auto it = _data.find(key);
        if (it == _data.end())
        {
            _data.emplace(key, object);
            return;
        }
        V old = it->second;
        it->second = object;
        old->release();
    }

    iterator erase(const_iterator position)
    {
        // The pointer is read first because erasing destroys the entry. The position must refer to
        // an entry, not end().
        V object = position->second;
        iterator next = _data.erase(position);
        object->release();
        return next;
    }
    // Number of entries removed (0 or 1).
    size_t erase(const K& key)
    {
        auto it = _data.find(key);
        if (it == _data.end())
            return 0;
        erase(const_iterator(it));
        return 1;
    }
    void erase(const std::vector<K>& keys)
    {
        for (const K& key : keys)
            erase(key);
    }

    void clear()
    {
        // The swap also gives away the bucket array, so room set aside by an earlier reserve is
        // gone after a clear.
        Table old;
        old.swap(_data);
        _data.max_load_factor(1.0f);
        releaseAll(old);
    }

    // The generator has a fixed seed and is shared by maps of the same K and V, so the drawn
    // positions repeat from run to run for the same calls. With 3 entries it draws 0 to 2 and
    // walks that many steps from begin(), so the cost grows with the size.
    V getRandomObject() const
    {
        if (_data.empty())
            return nullptr;
        static std::minstd_rand generator(5489u);
        std::uniform_int_distribution<size_t> pick(0, _data.size() - 1);
        auto it = _data.begin();
        std::advance(it, static_cast<ptrdiff_t>(pick(generator)));
        return it->second;
    }

private:
    static void retainAll(Table& table)
    {
        for (auto& entry : table)
            entry.second->retain();
    }
    static void releaseAll(Table& table)
    {
        for (auto& entry : table)
            entry.second->release();
    }

    Table _data;
};

} // namespace engine
