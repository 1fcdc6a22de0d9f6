/*
 * Turns a JSON tree into an 88-byte header and a body of four areas: object types, their
 * attributes, 16-byte nodes and a string pool. encode() walks the tree breadth first through a
 * queue, so the children of a container lie side by side and their parent needs only a count and
 * the offset of the first. Nodes name their type by index and their strings and children by
 * offsets within an area, so they can be filled in before the areas have their places in the body.
 * An Encoder's tables are not cleared, so each document gets a new one.
 */
#include "support/CompactJsonEncoder.h"

#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

namespace qxtest
{

namespace
{

using Record = std::array<unsigned char, 16>;

// Writes the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void putU32(unsigned char* p, uint32_t v)
{
    p[0] = v & 0xff;
    p[1] = (v >> 8) & 0xff;
    p[2] = (v >> 16) & 0xff;
    p[3] = (v >> 24) & 0xff;
}

// The cast to uint16_t gives negative numbers their two's complement form, so -1 is stored as ff
// ff.
void putI16(unsigned char* p, int v)
{
    p[0] = uint16_t(v) & 0xff;
    p[1] = (uint16_t(v) >> 8) & 0xff;
}

// Added to 'N', the code gives an attribute its letter, from 'N' for null to 'T' for a number.
// True and false have different codes, so objects that differ only in a boolean's value get
// different types.
int typeCode(const rapidjson::Value& v)
{
    switch (v.GetType())
    {
    case rapidjson::kNullType:
        return 0;
    case rapidjson::kFalseType:
        return 1;
    case rapidjson::kTrueType:
        return 2;
    case rapidjson::kObjectType:
        return 3;
    case rapidjson::kArrayType:
        return 4;
    case rapidjson::kStringType:
        return 5;
    default:
        return 6;
    }
}

std::string scalarText(const rapidjson::Value& v)
{
    char buffer[64];
    if (v.IsString())
    {
        return std::string(v.GetString(), v.GetStringLength());
    }
    if (v.IsBool())
    {
        return v.GetBool() ? "1" : "0";
    }
    if (v.IsInt64())
    {
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(v.GetInt64()));
        return buffer;
    }
    // Reached by fractions and by integers too big for int64_t; nine significant digits are kept,
    // so 1.0 becomes "1" and 0.123456789012 becomes "0.123456789".
    if (v.IsNumber())
    {
        std::snprintf(buffer, sizeof buffer, "%.9g", v.GetDouble());
        return buffer;
    }
    return "";
}

class Encoder
{
public:
    std::string encode(const rapidjson::Value& root, bool compressed)
    {
        text("");
        nodes.push_back(makeContainer(root, -1, -1));
        pending.push_back({&root, 0});
        while (!pending.empty())
        {
            // The pair is copied, not bound by reference, because pop_front() destroys the
            // element.
            auto [value, index] = pending.front();
            pending.pop_front();
            placeChildren(*value, index);
        }

        std::string body;
        for (const auto& type : types)
        {
            unsigned char r[12] = {};
            putU32(r + 4, type.name);
            putU32(r + 8, type.attributeTable);
            body.append(reinterpret_cast<char*>(r), sizeof r);
        }
        // Area offsets count from the start of the body, not of the file: with two types of 12
        // bytes each, the attributes start at 24.
        const uint32_t attributeArea = uint32_t(body.size());
        // This must go through the types in the order they were made, since each attributeTable
        // was worked out from the attributes of the types before it.
        for (const auto& type : types)
        {
            for (const auto& [letter, key] : type.attributes)
            {
                unsigned char r[8] = {};
                r[0] = static_cast<unsigned char>(letter);
                putU32(r + 4, key);
                body.append(reinterpret_cast<char*>(r), sizeof r);
            }
        }
        const uint32_t nodeArea = uint32_t(body.size());
        for (const auto& node : nodes)
        {
            body.append(reinterpret_cast<const char*>(node.data()), node.size());
        }
        const uint32_t stringArea = uint32_t(body.size());
        body += strings;

        std::string payload = body;
        uint32_t compressedSize = 0;
        if (compressed)
        {
            // compressBound() gives the largest size the result can have; compress2() then sets
            // length to the size used, and the payload is cut to that.
            uLongf length = compressBound(body.size());
            payload.assign(length, '\0');
            compress2(reinterpret_cast<Bytef*>(payload.data()), &length,
                      reinterpret_cast<const Bytef*>(body.data()), body.size(), 9);
            payload.resize(length);
            compressedSize = uint32_t(length);
        }
        unsigned char header[88] = {};
        // Copies the 19 characters without their ending zero, which the zeroed header already
        // holds.
        std::memcpy(header, "qxtest compact json", 19);
        // This is the size before compression, and the area offsets below also refer to the
        // uncompressed body; a compressed size of 0 marks a body stored as it is.
        putU32(header + 64, uint32_t(body.size()));
        putU32(header + 68, compressedSize);
        putU32(header + 76, attributeArea);
        putU32(header + 80, nodeArea);
        putU32(header + 84, stringArea);
        return std::string(reinterpret_cast<char*>(header), sizeof header) + payload;
    }

private:
    struct ObjectType
    {
        uint32_t name = 0;
        uint32_t attributeTable = 0;
        std::vector<std::pair<char, uint32_t>> attributes;
    };

    // Returns the string's offset in the pool, adding it only the first time it is seen. The
    // ending zero counts too: after "ab" at 0, the next string starts at 3.
    uint32_t text(const std::string& s)
    {
        auto it = stringOffsets.find(s);
        if (it != stringOffsets.end())
        {
            return it->second;
        }
        const auto offset = uint32_t(strings.size());
        strings += s;
        strings.push_back('\0');
        stringOffsets.emplace(s, offset);
        return offset;
    }

    int typeFor(const rapidjson::Value& object)
    {
        // The signature holds each member's letter and name in order, so {"a":1,"b":"x"} gives
        // "Ta", a zero, "Sb", a zero. The same members in another order make another type.
        std::string signature;
        for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it)
        {
            signature += char('N' + typeCode(it->value));
            signature.append(it->name.GetString(), it->name.GetStringLength());
            signature.push_back('\0');
        }
        auto found = typeIndex.find(signature);
        if (found != typeIndex.end())
        {
            return found->second;
        }
        ObjectType type;
        type.name = text("");
        // Attribute records take 8 bytes, so after a first type with two attributes the next table
        // starts at 16. Read this before attributeCount grows below.
        type.attributeTable = attributeCount * 8;
        for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it)
        {
            type.attributes.emplace_back(char('N' + typeCode(it->value)),
                                         text(std::string(it->name.GetString(), it->name.GetStringLength())));
        }
        attributeCount += uint32_t(type.attributes.size());
        types.push_back(type);
        const int index = int(types.size()) - 1;
        typeIndex.emplace(signature, index);
        return index;
    }

    static int countOf(const rapidjson::Value& v)
    {
        return v.IsObject() ? int(v.MemberCount()) : v.IsArray() ? int(v.Size()) : 0;
    }

    // An object (type >= 0, attribute < 0), an array (both < 0) or a member (both >= 0).
    Record makeContainer(const rapidjson::Value& v, int type, int attribute)
    {
        Record r{};
        // A member comes with its owner's type and its place in it, so only an object standing
        // alone, as the root or an array element, looks up its own type here.
        if (type < 0 && attribute < 0 && v.IsObject())
        {
            type = typeFor(v);
        }
        putI16(r.data(), type);
        putI16(r.data() + 2, attribute);
        r[4] = static_cast<unsigned char>(countOf(v));
        putU32(r.data() + 8, text(scalarText(v)));
        return r;
    }

    void placeChildren(const rapidjson::Value& v, size_t index)
    {
        const int count = countOf(v);
        // Scalar members are queued like containers and end here, as do empty containers; their
        // child offset stays 0.
        if (count == 0)
        {
            return;
        }
        const auto first = nodes.size();
        // The children start at the next free node, so a first child at index 5 gives offset 80.
        // Nodes are reached by index because push_back() may move them.
        putU32(nodes[index].data() + 12, uint32_t(first * 16));
        if (v.IsObject())
        {
            const int type = typeFor(v);
            int i = 0;
            for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it, ++i)
            {
                // The index i matches the attribute's place in the type, as typeFor() walks the
                // members in the same order.
                nodes.push_back(makeContainer(it->value, type, i));
                pending.push_back({&it->value, nodes.size() - 1});
            }
            return;
        }
        for (const auto& element : v.GetArray())
        {
            if (element.IsObject() || element.IsArray())
            {
                nodes.push_back(makeContainer(element, -1, -1));
                pending.push_back({&element, nodes.size() - 1});
                continue;
            }
            // A scalar in an array has no attribute to tell its kind, so the byte that holds a
            // container's child count holds the type code instead. The pair -1 and 0 sets it apart
            // from an array's -1 and -1.
            Record r{};
            putI16(r.data(), -1);
            putI16(r.data() + 2, 0);
            r[4] = static_cast<unsigned char>(typeCode(element));
            putU32(r.data() + 8, text(scalarText(element)));
            putU32(r.data() + 12, text(""));
            nodes.push_back(r);
        }
    }

    std::string strings;
    std::map<std::string, uint32_t> stringOffsets;
    std::vector<ObjectType> types;
    std::map<std::string, int> typeIndex;
    uint32_t attributeCount = 0;
    std::vector<Record> nodes;
    // Holds pointers into the caller's document, which must stay alive and unchanged until
    // encode() returns, each with the index of the node already made for it.
    std::deque<std::pair<const rapidjson::Value*, size_t>> pending;
};

} // namespace

std::string encodeCompactJson(const rapidjson::Value& root, bool compressed)
{
    return Encoder().encode(root, compressed);
}

std::string encodeCompactJsonText(const std::string& json, bool compressed)
{
    rapidjson::Document document;
    document.Parse(json.c_str(), json.size());
    if (document.HasParseError())
    {
        return {};
    }
    return encodeCompactJson(document, compressed);
}

} // namespace qxtest
