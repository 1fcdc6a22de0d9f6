/*
 * Opens a compact binary JSON body and lets callers walk it in place without building a tree. load
 * locates or inflates the body, notes where its areas start and checks the records reachable from
 * the root; only then is the root published. The accessors follow stored offsets without range
 * checks, so they rely on that walk and need the loader alive. A new field read by an accessor
 * needs a matching check in checkNode.
 */
#include "engine/studio/CompactJson.h"

#include "engine/core/Log.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace studio
{

namespace
{

// Assembles little-endian bytes at any alignment: 10 02 00 00 (hex) gives 0x210, or 528. The casts
// keep the top byte from being shifted into a sign bit.
uint32_t readU32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The 16-bit step restores the sign: bytes FF FF give -1, and a negative index means that the
// record has none.
int readI16(const unsigned char* p)
{
    return int16_t(uint16_t(p[0] | (p[1] << 8)));
}

// An object type record has its name's offset at byte 4 and the start of its attributes at 8; an
// attribute record has its type letter at 0 and its name's offset at 4.
constexpr size_t kObjectTypeSize = 12;
constexpr size_t kAttributeSize = 8;
constexpr size_t kNodeSize = sizeof(CompactJsonNode);

int booleanFromText(const char* text)
{
    return text[0] == '0' ? kCompactFalse : kCompactTrue;
}

} // namespace

int CompactJsonNode::objectTypeIndex() const
{
    return readI16(raw);
}

int CompactJsonNode::attributeIndex() const
{
    return readI16(raw + 2);
}

int CompactJsonNode::valueType(const CompactJsonLoader* loader) const
{
    const int type = objectTypeIndex();
    const int attribute = attributeIndex();
    if (type >= 0 && attribute < 0)
    {
        return kCompactObject;
    }
    if (type < 0 && attribute < 0)
    {
        return kCompactArray;
    }
    const char* rawText = loader->stringAt(readU32(raw + 8));
    if (type < 0)
    {
        const int code = raw[4];
        return (code == kCompactFalse || code == kCompactTrue) ? booleanFromText(rawText) : code;
    }
    // The letters count up from 'N' in the order of the type codes: 'S' gives 5, a string, and 'T'
    // gives 6, a number. 'O' and 'P' are both booleans, and the text decides which.
    const char letter = char(loader->attributeRecord(type, attribute)[0]);
    if (letter == 'O' || letter == 'P')
    {
        return booleanFromText(rawText);
    }
    return letter - 'N';
}

// For an object or array this field holds its key, so the result is then the key, not a value.
const char* CompactJsonNode::valueText(const CompactJsonLoader* loader) const
{
    const char* text = loader->stringAt(readU32(raw + 8));
    // The null rule is applied on every read: the caller's bytes are never written.
    if (std::strcmp(text, "null") == 0 && valueType(loader) == kCompactString)
    {
        return "";
    }
    return text;
}

// The shape decides where the key lies: an object carries its own and falls back to its type name
// when that is empty, a member takes it from its attribute record, an array from its text field
// and a scalar element from its last field.
const char* CompactJsonNode::keyText(const CompactJsonLoader* loader) const
{
    const int type = objectTypeIndex();
    const int attribute = attributeIndex();
    if (type >= 0 && attribute < 0)
    {
        const char* text = loader->stringAt(readU32(raw + 8));
        return text[0] != '\0' ? text : loader->objectTypeName(type);
    }
    if (type >= 0)
    {
        return loader->stringAt(readU32(loader->attributeRecord(type, attribute) + 4));
    }
    if (attribute < 0)
    {
        return loader->stringAt(readU32(raw + 8));
    }
    return loader->stringAt(readU32(raw + 12));
}

int CompactJsonNode::childCount() const
{
    if (objectTypeIndex() < 0 && attributeIndex() >= 0)
    {
        return 0;
    }
    return raw[4];
}

const CompactJsonNode* CompactJsonNode::childNodes(const CompactJsonLoader* loader) const
{
    if (childCount() == 0)
    {
        return nullptr;
    }
    return loader->nodeAt(readU32(raw + 12));
}

const CompactJsonNode* CompactJsonNode::child(const CompactJsonLoader* loader, int index) const
{
    if (index < 0 || index >= childCount())
    {
        return nullptr;
    }
    // The range check above also covers the childless case, where childNodes is null.
    return childNodes(loader) + index;
}

const CompactJsonNode* CompactJsonNode::findChild(const CompactJsonLoader* loader, const char* key) const
{
    const int count = childCount();
    const CompactJsonNode* children = childNodes(loader);
    for (int i = 0; i < count; ++i)
    {
        if (std::strcmp(children[i].keyText(loader), key) == 0)
        {
            return children + i;
        }
    }
    return nullptr;
}

CompactJsonLoader::CompactJsonLoader() = default;

CompactJsonLoader::~CompactJsonLoader()
{
    std::free(_ownedBody);
}

bool CompactJsonLoader::load(const char* data, size_t size)
{
    if (_body)
    {
        return true;
    }
    if (!data || size < kHeaderSize)
    {
        engine::log("CompactJsonLoader: %zu bytes are too few for a header", size);
        return false;
    }
    const auto* header = reinterpret_cast<const unsigned char*>(data);
    const uint32_t plainSize = readU32(header + 64);
    const uint32_t compressedSize = readU32(header + 68);
    const size_t available = size - kHeaderSize;
    if (plainSize > kMaxPlainSize)
    {
        engine::log("CompactJsonLoader: body of %u bytes is too large", plainSize);
        return false;
    }
    if (compressedSize != 0)
    {
        if (compressedSize > available || plainSize == 0)
        {
            engine::log("CompactJsonLoader: compressed body does not fit the file");
            return false;
        }
        auto* buffer = static_cast<unsigned char*>(std::malloc(plainSize));
        if (!buffer)
        {
            return false;
        }
        // uncompress takes the buffer's capacity here and returns the length written; a shorter
        // result would leave unset bytes inside the body.
        uLongf produced = plainSize;
        const int rc = uncompress(buffer, &produced, header + kHeaderSize, compressedSize);
        if (rc != Z_OK || produced != plainSize)
        {
            engine::log("CompactJsonLoader: body does not inflate to its %u bytes", plainSize);
            std::free(buffer);
            return false;
        }
        // Only an inflated body is owned and freed; a stored one points into the caller's bytes.
        _ownedBody = buffer;
        _body = buffer;
    }
    else
    {
        if (plainSize > available)
        {
            engine::log("CompactJsonLoader: stored body of %u bytes runs past the file", plainSize);
            return false;
        }
        _body = header + kHeaderSize;
    }
    _bodySize = plainSize;
    _header = header;
    _attributeArea = readU32(header + 76);
    _nodeArea = readU32(header + 80);
    _stringArea = readU32(header + 84);
    if (!checkBody())
    {
        engine::log("CompactJsonLoader: a record, offset or text lies outside the body");
        // Clearing _body lets the same loader try another file; for a stored body the free gets
        // null and does nothing.
        std::free(_ownedBody);
        _ownedBody = nullptr;
        _body = nullptr;
        _header = nullptr;
        _bodySize = 0;
        return false;
    }
    _objectTypes = _body;
    _root = reinterpret_cast<const CompactJsonNode*>(_body + _nodeArea);
    return true;
}

// The sums are 64-bit, so 32-bit file offsets cannot wrap. In a 100-byte body a 16-byte record
// passes at 84 and fails at 85.
bool CompactJsonLoader::checkRecord(uint64_t offset, uint64_t size) const
{
    return offset + size <= _bodySize;
}

// One comparison with the last NUL replaces a scan of each text. If the body has 40 bytes and its
// last NUL is at 35, a text at 36 starts inside but fails, since it would run off the end.
bool CompactJsonLoader::checkString(uint64_t offset) const
{
    const uint64_t at = uint64_t(_stringArea) + offset;
    return _hasNul && at < _bodySize && at <= _lastNul;
}

bool CompactJsonLoader::checkBody()
{
    const void* nul = _bodySize ? memrchr(_body, 0, _bodySize) : nullptr;
    _hasNul = nul != nullptr;
    _lastNul = nul ? uint64_t(static_cast<const unsigned char*>(nul) - _body) : 0;
    // A root record that fits also keeps the subtraction for the budget from going below zero.
    // With 80 bytes from the node area on, the budget is 80 / 16 = 5 visits.
    if (!checkRecord(_nodeArea, kNodeSize) || _stringArea > _bodySize || _attributeArea > _bodySize)
    {
        return false;
    }
    // A real tree never visits more records than the node area holds; shared or cyclic child arrays would.
    size_t budget = (_bodySize - _nodeArea) / kNodeSize;
    return checkNode(reinterpret_cast<const CompactJsonNode*>(_body + _nodeArea), 0, budget);
}

// Walks depth first; the budget is shared by the whole walk, so a child array reached twice is
// paid for twice.
bool CompactJsonLoader::checkNode(const CompactJsonNode* node, int depth, size_t& budget) const
{
    if (budget == 0)
    {
        return false;
    }
    --budget;
    const int type = node->objectTypeIndex();
    const int attribute = node->attributeIndex();
    if (!checkString(readU32(node->raw + 8)))
    {
        return false;
    }
    if (type >= 0)
    {
        const uint64_t typeRecord = uint64_t(type) * kObjectTypeSize;
        if (!checkRecord(typeRecord, kObjectTypeSize) || !checkString(readU32(_body + typeRecord + 4)))
        {
            return false;
        }
        if (attribute >= 0)
        {
            // With the attribute area at 48, the type's attributes starting at 16 and attribute 1,
            // the record lies at 48 + 16 + 1 * 8 = 72.
            const uint64_t record = uint64_t(_attributeArea) + readU32(_body + typeRecord + 8) +
                                    uint64_t(attribute) * kAttributeSize;
            if (!checkRecord(record, kAttributeSize) || !checkString(readU32(_body + record + 4)))
            {
                return false;
            }
        }
    }
    else if (attribute >= 0)
    {
        // A scalar array element: its last field is a key text, and it has no children.
        return checkString(readU32(node->raw + 12));
    }
    const int count = node->childCount();
    if (count == 0)
    {
        return true;
    }
    if (depth + 1 > kMaxDepth)
    {
        return false;
    }
    const uint64_t children = uint64_t(_nodeArea) + readU32(node->raw + 12);
    if (!checkRecord(children, uint64_t(count) * kNodeSize))
    {
        return false;
    }
    const auto* first = reinterpret_cast<const CompactJsonNode*>(_body + children);
    for (int i = 0; i < count; ++i)
    {
        if (!checkNode(first + i, depth + 1, budget))
        {
            return false;
        }
    }
    return true;
}

const char* CompactJsonLoader::stringAt(uint32_t offset) const
{
    return reinterpret_cast<const char*>(_body + _stringArea + offset);
}

const char* CompactJsonLoader::objectTypeName(int typeIndex) const
{
    return stringAt(readU32(_body + size_t(typeIndex) * kObjectTypeSize + 4));
}

const unsigned char* CompactJsonLoader::attributeRecord(int typeIndex, int attributeIndex) const
{
    // Same address as in checkNode; change both together.
    const unsigned char* type = _body + size_t(typeIndex) * kObjectTypeSize;
    return _body + _attributeArea + readU32(type + 8) + size_t(attributeIndex) * kAttributeSize;
}

const CompactJsonNode* CompactJsonLoader::nodeAt(uint32_t childArrayOffset) const
{
    // The offset counts bytes from the node area, not records: 32 is the third record.
    return reinterpret_cast<const CompactJsonNode*>(_body + _nodeArea + childArrayOffset);
}

} // namespace studio
