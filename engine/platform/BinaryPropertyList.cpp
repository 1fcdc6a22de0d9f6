#include "engine/platform/BinaryPropertyList.h"

#include "engine/core/StringUtils.h"
#include "engine/platform/PropertyList.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace engine
{

namespace
{

constexpr size_t kHeaderSize = 8;
constexpr size_t kTrailerSize = 32;

// Values a list may expand to beyond its own size: objects shared by many references are copied each time,
// and a few such shares are normal, but not the exponential growth of containers nested within each other.
constexpr uint64_t kExpansionAllowance = 1u << 18;
constexpr uint64_t kExpansionFactor = 16;
// Claimed counts are only trusted this far for reserving room.
constexpr uint64_t kMaxReserve = 1024;

enum Marker : uint8_t
{
    SIMPLE = 0x0,
    INT = 0x1,
    REAL = 0x2,
    DATE = 0x3,
    DATA = 0x4,
    ASCII_STRING = 0x5,
    UTF16_STRING = 0x6,
    UID = 0x8,
    ARRAY = 0xA,
    ORDERED_SET = 0xB,
    SET = 0xC,
    DICT = 0xD,
};

uint64_t readBigEndian(const uint8_t* p, unsigned n)
{
    uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

class Reader
{
public:
    Reader(const uint8_t* bytes, size_t size) : _bytes(bytes), _size(size) {}

    bool read(Value& root)
    {
        if (!readTrailer())
            return false;
        _onPath.assign(size_t(_objectCount), 0);
        _budget = uint64_t(_size) * kExpansionFactor + kExpansionAllowance;
        bool kept = false;
        Value value;
        if (!convert(_topObject, 0, value, &kept))
            return false;
        if (!kept)
            return fail("the top object has no value form");
        root = std::move(value);
        return true;
    }

    const char* error() const { return _error; }

private:
    bool fail(const char* why)
    {
        if (!_error)
            _error = why;
        return false;
    }

    bool readTrailer()
    {
        if (_size < kHeaderSize + kTrailerSize + 2)
            return fail("too short for a binary list");
        if (std::memcmp(_bytes, "bplist00", kHeaderSize) != 0)
            return fail("unsupported binary list version");
        const uint8_t* t = _bytes + _size - kTrailerSize;
        _offsetSize = t[6];
        _refSize = t[7];
        _objectCount = readBigEndian(t + 8, 8);
        _topObject = readBigEndian(t + 16, 8);
        const uint64_t tableOffset = readBigEndian(t + 24, 8);
        if (_offsetSize < 1 || _offsetSize > 8 || _refSize < 1 || _refSize > 8)
            return fail("bad offset or reference size in the trailer");
        const uint64_t tableRoom = _size - kTrailerSize;
        // Every object needs an entry in the offset table, which lies within the bytes: this caps the count
        // before anything is sized by it.
        if (_objectCount == 0 || _objectCount > tableRoom / _offsetSize)
            return fail("bad object count in the trailer");
        if (_topObject >= _objectCount)
            return fail("top object out of range");
        if (tableOffset <= kHeaderSize || tableOffset > tableRoom ||
            _objectCount * _offsetSize > tableRoom - tableOffset)
            return fail("offset table outside the list");
        _tableOffset = size_t(tableOffset);
        return true;
    }

    bool objectOffset(uint64_t ref, size_t* out)
    {
        if (ref >= _objectCount)
            return fail("object reference out of range");
        const uint64_t offset = readBigEndian(_bytes + _tableOffset + size_t(ref) * _offsetSize, _offsetSize);
        // Objects lie between the header and the offset table.
        if (offset < kHeaderSize || offset >= _tableOffset)
            return fail("object offset outside the list");
        *out = size_t(offset);
        return true;
    }

    // Bytes left for an object's content from `pos` to the offset table.
    size_t room(size_t pos) const { return pos < _tableOffset ? _tableOffset - pos : 0; }

    // The length of a data, string or container object: the low nibble, or an integer object after the
    // marker when the nibble is 0xF. `pos` moves past what was read.
    bool readLength(uint8_t info, size_t* pos, uint64_t* length)
    {
        if (info != 0xF)
        {
            *length = info;
            return true;
        }
        if (room(*pos) < 1)
            return fail("object cut off");
        const uint8_t marker = _bytes[*pos];
        if ((marker >> 4) != INT || (marker & 0xF) > 3)
            return fail("bad length of an object");
        const unsigned n = 1u << (marker & 0xF);
        if (room(*pos + 1) < n)
            return fail("object cut off");
        *length = readBigEndian(_bytes + *pos + 1, n);
        *pos += 1 + n;
        return true;
    }

    bool spend(uint64_t cost)
    {
        if (cost > _budget)
            return fail("the list expands far beyond its size");
        _budget -= cost;
        return true;
    }

    // Callers have checked that the reference lies before the offset table.
    uint64_t readRef(size_t pos) const { return readBigEndian(_bytes + pos, _refSize); }

    // Reads a string object into `out`; `isString` is false (and nothing is read) for other objects.
    bool readString(uint64_t ref, std::string& out, bool* isString)
    {
        size_t pos = 0;
        if (!objectOffset(ref, &pos))
            return false;
        const uint8_t marker = _bytes[pos];
        const uint8_t type = marker >> 4;
        *isString = type == ASCII_STRING || type == UTF16_STRING;
        if (!*isString)
            return true;
        ++pos;
        uint64_t length = 0;
        if (!readLength(marker & 0xF, &pos, &length))
            return false;
        if (type == ASCII_STRING)
        {
            if (length > room(pos))
                return fail("string cut off");
            if (!spend(length))
                return false;
            return readSingleByteText(_bytes + pos, size_t(length), out);
        }
        if (length > room(pos) / 2)
            return fail("string cut off");
        if (!spend(length * 3))
            return false;
        return readUTF16(_bytes + pos, size_t(length), out);
    }

    bool readSingleByteText(const uint8_t* p, size_t n, std::string& out)
    {
        out.assign(reinterpret_cast<const char*>(p), n);
        bool ascii = true;
        for (size_t i = 0; i < n && ascii; ++i)
            ascii = p[i] < 0x80;
        if (ascii)
            return true;
        // Some writers put UTF-8 here; keep it when it is, else read the bytes as Latin-1.
        std::u32string text;
        if (StringUtils::UTF8ToUTF32(out, text))
            return true;
        text.assign(p, p + n);
        return StringUtils::UTF32ToUTF8(text, out) || fail("unreadable string");
    }

    bool readUTF16(const uint8_t* p, size_t n, std::string& out)
    {
        // A leading mark of our own keeps the converter from taking the text's first unit for one.
        std::u16string units;
        units.reserve(n + 1);
        units += char16_t(0xFEFF);
        for (size_t i = 0; i < n; ++i)
            units += char16_t((p[2 * i] << 8) | p[2 * i + 1]);
        if (StringUtils::UTF16ToUTF8(units, out))
            return true;
        // Lone surrogates become replacement characters rather than costing the whole list.
        for (size_t i = 1; i < units.size(); ++i)
        {
            const char16_t u = units[i];
            const bool high = u >= 0xD800 && u <= 0xDBFF;
            const bool low = u >= 0xDC00 && u <= 0xDFFF;
            if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
                ++i;
            else if (high || low)
                units[i] = 0xFFFD;
        }
        return StringUtils::UTF16ToUTF8(units, out) || fail("unreadable UTF-16 string");
    }

    // Converts the object `ref`; `kept` is false for objects that have no value form (they are left out).
    bool convert(uint64_t ref, int depth, Value& out, bool* kept)
    {
        *kept = false;
        if (!spend(1))
            return false;
        size_t pos = 0;
        if (!objectOffset(ref, &pos))
            return false;
        const uint8_t marker = _bytes[pos++];
        const uint8_t type = marker >> 4;
        const uint8_t info = marker & 0xF;
        switch (type)
        {
        case SIMPLE:
            if (info == 0x8 || info == 0x9)
            {
                out = Value(info == 0x9);
                *kept = true;
            }
            return true; // null, fill and unknown simple objects are left out
        case INT:
        {
            if (info > 4)
                return fail("bad integer size");
            const unsigned n = 1u << info;
            if (room(pos) < n)
                return fail("integer cut off");
            // Wider integers are cut to their low 32 bits; for 16 bytes those are the last four.
            const uint64_t v = n > 8 ? readBigEndian(_bytes + pos + 8, 8) : readBigEndian(_bytes + pos, n);
            out = Value(int(uint32_t(v)));
            *kept = true;
            return true;
        }
        case REAL:
        {
            if (info != 2 && info != 3)
                return fail("bad real size");
            const unsigned n = 1u << info;
            if (room(pos) < n)
                return fail("real cut off");
            const uint64_t bits = readBigEndian(_bytes + pos, n);
            if (n == 4)
            {
                const uint32_t bits32 = uint32_t(bits);
                float f = 0;
                std::memcpy(&f, &bits32, sizeof(f));
                out = Value(double(f));
            }
            else
            {
                double d = 0;
                std::memcpy(&d, &bits, sizeof(d));
                out = Value(d);
            }
            *kept = true;
            return true;
        }
        case DATE:
            if (info != 3 || room(pos) < 8)
                return fail("bad date");
            return true;
        case DATA:
        {
            uint64_t length = 0;
            if (!readLength(info, &pos, &length))
                return false;
            if (length > room(pos))
                return fail("data cut off");
            return true;
        }
        case UID:
            if (room(pos) < size_t(info) + 1)
                return fail("UID cut off");
            return true;
        case ASCII_STRING:
        case UTF16_STRING:
        {
            std::string text;
            bool isString = false;
            if (!readString(ref, text, &isString))
                return false;
            out = Value(std::move(text));
            *kept = true;
            return true;
        }
        case ARRAY:
        case ORDERED_SET:
        case SET:
        {
            uint64_t count = 0;
            if (!readLength(info, &pos, &count))
                return false;
            if (count > room(pos) / _refSize)
                return fail("array cut off");
            if (type != ARRAY)
                return true; // sets have no value form
            if (depth >= PropertyList::MAX_DEPTH)
                return fail("containers nested too deeply");
            _onPath[size_t(ref)] = 1;
            ValueVector vector;
            vector.reserve(size_t(count < kMaxReserve ? count : kMaxReserve));
            for (uint64_t i = 0; i < count; ++i)
            {
                const uint64_t child = readRef(pos + size_t(i) * _refSize);
                if (child < _objectCount && _onPath[size_t(child)])
                    return fail("an array contains itself");
                Value value;
                bool childKept = false;
                if (!convert(child, depth + 1, value, &childKept))
                    return false;
                if (childKept)
                    vector.push_back(std::move(value));
            }
            _onPath[size_t(ref)] = 0;
            out = Value(std::move(vector));
            *kept = true;
            return true;
        }
        case DICT:
        {
            uint64_t count = 0;
            if (!readLength(info, &pos, &count))
                return false;
            if (count > room(pos) / _refSize / 2)
                return fail("dictionary cut off");
            if (depth >= PropertyList::MAX_DEPTH)
                return fail("containers nested too deeply");
            _onPath[size_t(ref)] = 1;
            ValueMap map;
            const size_t valuesAt = pos + size_t(count) * _refSize;
            for (uint64_t i = 0; i < count; ++i)
            {
                const uint64_t keyRef = readRef(pos + size_t(i) * _refSize);
                const uint64_t valueRef = readRef(valuesAt + size_t(i) * _refSize);
                std::string key;
                bool isString = false;
                if (!readString(keyRef, key, &isString))
                    return false;
                if (valueRef < _objectCount && _onPath[size_t(valueRef)])
                    return fail("a dictionary contains itself");
                Value value;
                bool valueKept = false;
                if (!convert(valueRef, depth + 1, value, &valueKept))
                    return false;
                // Keys that are not strings have no form in a value map.
                if (isString && valueKept)
                    map[key] = std::move(value);
            }
            _onPath[size_t(ref)] = 0;
            out = Value(std::move(map));
            *kept = true;
            return true;
        }
        default:
            return true; // unknown objects are left out
        }
    }

    const uint8_t* _bytes;
    size_t _size;
    unsigned _offsetSize = 0;
    unsigned _refSize = 0;
    uint64_t _objectCount = 0;
    uint64_t _topObject = 0;
    size_t _tableOffset = 0;
    uint64_t _budget = 0;
    std::vector<uint8_t> _onPath;
    const char* _error = nullptr;
};

} // namespace

bool BinaryPropertyList::hasMagic(const char* bytes, size_t size)
{
    return bytes && size >= 6 && std::memcmp(bytes, "bplist", 6) == 0;
}

bool BinaryPropertyList::parse(const char* bytes, size_t size, Value& root, const char** error)
{
    Reader reader(reinterpret_cast<const uint8_t*>(bytes), bytes ? size : 0);
    if (reader.read(root))
        return true;
    if (error)
        *error = reader.error();
    return false;
}

} // namespace engine
