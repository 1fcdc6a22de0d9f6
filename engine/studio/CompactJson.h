#pragma once

#include <cstddef>
#include <cstdint>

namespace studio
{

class CompactJsonLoader;

// Value type codes of the compact form.
enum CompactJsonType
{
    kCompactNull = 0,
    kCompactFalse = 1,
    kCompactTrue = 2,
    kCompactObject = 3,
    kCompactArray = 4,
    kCompactString = 5,
    kCompactNumber = 6,
};

// One 16-byte value record of the editor's compact JSON form, viewed in place. The record has byte alignment
// (the body may start anywhere in the caller's bytes), so every field is decoded, never dereferenced as an
// integer. Records only ever come from a loader that accepted its file, so every offset they hold is known to
// lie inside that loader's body.
struct CompactJsonNode
{
    unsigned char raw[16];

    int objectTypeIndex() const;
    int attributeIndex() const;

    // By the node's shape: an object (3), an array (4), a member's type from its attribute record, or a
    // scalar array element's own code. Booleans are told by their text: a leading "0" is false.
    int valueType(const CompactJsonLoader* loader) const;
    // The value text; a string whose text is "null" reads as the empty text.
    const char* valueText(const CompactJsonLoader* loader) const;
    const char* keyText(const CompactJsonLoader* loader) const;
    // Children of an object or an array; 0 for a scalar element of an array, whose count byte is its type.
    int childCount() const;
    // The first child record (the others follow at 16-byte steps), or null without children.
    const CompactJsonNode* childNodes(const CompactJsonLoader* loader) const;

    // Child at index, or null when out of range.
    const CompactJsonNode* child(const CompactJsonLoader* loader, int index) const;
    // The first child whose key equals `key`, or null.
    const CompactJsonNode* findChild(const CompactJsonLoader* loader, const char* key) const;
};
static_assert(sizeof(CompactJsonNode) == 16, "node records are 16 bytes");

// Reads the editor's compact binary JSON container (".sbin"): an 88-byte header, then a body that is stored
// or zlib-compressed. A plain object for the caller's stack. `load` checks the whole file before anything is
// read from it: the header, both sizes, the inflation, and every record, offset, index and text reachable
// from the root. A file that fails any check is refused and the loader stays empty.
class CompactJsonLoader
{
public:
    static constexpr size_t kHeaderSize = 88;
    // A body larger than this is refused before anything is allocated for it.
    static constexpr uint32_t kMaxPlainSize = 64u * 1024u * 1024u;
    // Object and array nesting deeper than this is refused (a child array may point back at an ancestor).
    static constexpr int kMaxDepth = 256;

    CompactJsonLoader();
    ~CompactJsonLoader();
    CompactJsonLoader(const CompactJsonLoader&) = delete;
    CompactJsonLoader& operator=(const CompactJsonLoader&) = delete;

    // Reads `size` bytes of a file. The bytes must outlive the loader when the body is stored; they are
    // never written to. Returns false (and logs why) for a file that fails a check. A second load on a loader
    // that holds a file keeps the first and returns true.
    bool load(const char* data, size_t size);

    // Null until a load succeeded.
    const CompactJsonNode* getRootNode() const { return _root; }

    // Text at an offset into the string area; only for offsets the load has checked.
    const char* stringAt(uint32_t offset) const;
    // Record helpers for nodes: the object type's name and attribute records, by index.
    const char* objectTypeName(int typeIndex) const;
    const unsigned char* attributeRecord(int typeIndex, int attributeIndex) const;
    const CompactJsonNode* nodeAt(uint32_t childArrayOffset) const;

private:
    bool checkBody();
    bool checkNode(const CompactJsonNode* node, int depth, size_t& budget) const;
    bool checkString(uint64_t offset) const;
    bool checkRecord(uint64_t offset, uint64_t size) const;

    const unsigned char* _header = nullptr;
    const CompactJsonNode* _root = nullptr;
    const unsigned char* _objectTypes = nullptr;
    const unsigned char* _body = nullptr;
    unsigned char* _ownedBody = nullptr;
    size_t _bodySize = 0;
    uint32_t _attributeArea = 0;
    uint32_t _nodeArea = 0;
    uint32_t _stringArea = 0;
    // Offsets (from the body start) at or below this have a NUL terminator inside the body.
    uint64_t _lastNul = 0;
    bool _hasNul = false;
};

} // namespace studio
