#pragma once

// Writes compiled layout documents byte by byte for the reader's tests, including malformed ones that the
// layout compiler (tools/layoutc) would refuse to make: the primitive codes (the compiler's own), a string
// cache gathered while the body is written, and helpers for the records that come up again and again.
// Well-formed documents are better written as layout text and compiled (see SeedCorpusTests.cpp).

#include "tools/layoutc/LayoutBinary.h"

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

    // Primitive codes, appended to the body, in the layout compiler's encodings.
    LBWriter& u(uint32_t value)
    {
        layoutc::ByteWriter(body).unsignedCode(value);
        return *this;
    }
    LBWriter& s(int32_t value)
    {
        layoutc::ByteWriter(body).signedCode(value);
        return *this;
    }
    LBWriter& byte(unsigned char value)
    {
        body.push_back(value);
        return *this;
    }
    LBWriter& boolean(bool value) { return byte(value ? 1 : 0); }
    // Tags 0..3 for the constants, otherwise tag 5 and the raw bytes (byte counts in the tests rely on it).
    LBWriter& f(float value)
    {
        const layoutc::FloatCode shortest = layoutc::FloatCode::of(value);
        return shortest.tag <= 3 ? byte(shortest.tag) : rawFloat(5, value);
    }
    LBWriter& rawFloat(unsigned char tag, float value)
    {
        layoutc::FloatCode code;
        code.tag = tag;
        std::memcpy(&code.bits, &value, 4);
        layoutc::ByteWriter(body).floatCode(code);
        return *this;
    }
    LBWriter& intFloat(int32_t value)
    {
        layoutc::FloatCode code;
        code.tag = 4;
        code.code = value;
        layoutc::ByteWriter(body).floatCode(code);
        return *this;
    }
    static void utf8To(Bytes& out, const std::string& text) { layoutc::ByteWriter(out).utf8(text); }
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
        layoutc::ByteWriter head(out);
        head.unsignedCode(version);
        head.boolean(scriptControlled);
        head.unsignedCode(static_cast<uint32_t>(strings.size()));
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
};

} // namespace lbtest
