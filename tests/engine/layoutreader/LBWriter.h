#pragma once

// Encodes compiled layout documents for tests and fuzz seeds: the primitive codes, a string cache gathered
// while the body is written, and helpers for the records that come up again and again.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace lbtest
{

class LBWriter
{
public:
    using Bytes = std::vector<unsigned char>;

    // Primitive codes, appended to the body.
    LBWriter& u(uint32_t value) { return code(static_cast<uint64_t>(value) + 1); }
    LBWriter& s(int32_t value)
    {
        const int64_t v = value;
        return code(v > 0 ? static_cast<uint64_t>(v) * 2 + 1
                          : static_cast<uint64_t>(-v) * 2 + (v == 0 ? 1 : 0));
    }
    LBWriter& byte(unsigned char value)
    {
        body.push_back(value);
        return *this;
    }
    LBWriter& boolean(bool value) { return byte(value ? 1 : 0); }
    // Tags 0..3 for the constants, otherwise tag 5 and the raw bytes.
    LBWriter& f(float value)
    {
        if (value == 0.0f && !std::signbit(value))
        {
            return byte(0);
        }
        if (value == 1.0f)
        {
            return byte(1);
        }
        if (value == -1.0f)
        {
            return byte(2);
        }
        if (value == 0.5f)
        {
            return byte(3);
        }
        return rawFloat(5, value);
    }
    LBWriter& rawFloat(unsigned char tag, float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        byte(tag);
        for (int i = 0; i < 4; ++i)
        {
            byte(static_cast<unsigned char>(bits >> (8 * i)));
        }
        return *this;
    }
    LBWriter& intFloat(int32_t value)
    {
        byte(4);
        return s(value);
    }
    static void utf8To(Bytes& out, const std::string& text)
    {
        out.push_back(static_cast<unsigned char>(text.size() >> 8));
        out.push_back(static_cast<unsigned char>(text.size() & 0xFF));
        out.insert(out.end(), text.begin(), text.end());
    }
    LBWriter& utf8(const std::string& text)
    {
        utf8To(body, text);
        return *this;
    }
    // A cached string: the index of the text in the string cache (entered on first use).
    LBWriter& str(const std::string& text) { return u(stringIndex(text)); }

    uint32_t stringIndex(const std::string& text)
    {
        auto it = index.find(text);
        if (it != index.end())
        {
            return it->second;
        }
        const uint32_t i = static_cast<uint32_t>(strings.size());
        strings.push_back(text);
        index[text] = i;
        return i;
    }

    // Record helpers. A node header: class, (controller), member type and name.
    LBWriter& nodeHeader(const std::string& className, uint32_t memberType = 0,
                         const std::string& member = "")
    {
        str(className);
        if (scriptControlled)
        {
            str("");
        }
        u(memberType);
        if (memberType != 0)
        {
            str(member);
        }
        return *this;
    }
    // Property record header; the value follows.
    LBWriter& prop(uint32_t type, const std::string& name, unsigned char platform = 0)
    {
        u(type);
        str(name);
        return byte(platform);
    }
    // A node without sequences, properties or children.
    LBWriter& plainNode(const std::string& className, uint32_t memberType = 0, const std::string& member = "")
    {
        nodeHeader(className, memberType, member);
        return u(0).u(0).u(0).u(0);
    }
    // Header fields before the sequences: none; `finish` writes magic, version, flag and the cache.
    Bytes finish(uint32_t version = 5) const
    {
        Bytes out = {'n', 'i', 'b', 'l'};
        LBWriter head;
        head.u(version).boolean(scriptControlled).u(static_cast<uint32_t>(strings.size()));
        out.insert(out.end(), head.body.begin(), head.body.end());
        for (const std::string& text : strings)
        {
            utf8To(out, text);
        }
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

    Bytes body;
    std::vector<std::string> strings;
    std::map<std::string, uint32_t> index;
    bool scriptControlled = false;

private:
    // Elias-gamma style: n zero bits, then the n+1 bits of v from the top, least significant bit of each byte
    // first, padded to the byte.
    LBWriter& code(uint64_t v)
    {
        int n = 0;
        while ((v >> (n + 1)) != 0)
        {
            ++n;
        }
        std::vector<bool> bits(static_cast<size_t>(n), false);
        for (int i = n; i >= 0; --i)
        {
            bits.push_back(((v >> i) & 1) != 0);
        }
        for (size_t i = 0; i < bits.size(); i += 8)
        {
            unsigned char b = 0;
            for (size_t j = 0; j < 8 && i + j < bits.size(); ++j)
            {
                if (bits[i + j])
                {
                    b |= static_cast<unsigned char>(1u << j);
                }
            }
            body.push_back(b);
        }
        return *this;
    }
};

} // namespace lbtest
