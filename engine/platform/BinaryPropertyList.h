#pragma once

#include "engine/core/Value.h"

#include <cstddef>

namespace engine
{

// Reader of binary property lists ("bplist00"), with the conversion rules of PropertyList. Every offset,
// reference and length is checked against the bytes; reference cycles, nesting deeper than
// PropertyList::MAX_DEPTH and lists that expand far beyond their own size are refused.
class BinaryPropertyList
{
public:
    // True when the bytes start with the binary magic (of any version).
    static bool hasMagic(const char* bytes, size_t size);

    // False when the bytes are not a sound binary list or its top object has no value form; `error` then
    // names the fault (static text) and `root` is untouched. PropertyList decides which roots it accepts.
    static bool parse(const char* bytes, size_t size, Value& root, const char** error);
};

} // namespace engine
