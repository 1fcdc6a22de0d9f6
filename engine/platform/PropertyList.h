#pragma once

#include "engine/core/Value.h"

#include <cstddef>
#include <string>

namespace engine
{

// Property lists to and from values.
// Reading takes XML, binary ("bplist00") and old-style text lists, told apart by their first bytes:
// string -> string, true/false -> boolean, integer -> integer (cut to 32 bits), real -> double,
// dict -> map, array -> vector; anything else (data, dates, sets, UIDs, unknown elements) is left out of
// its dictionary or array. Old-style lists hold only strings, dictionaries and arrays: "1" stays a string.
// Writing: XML only; integer, float and double, boolean, string, vector and map; none, byte and int-key map
// values are left out.
class PropertyList
{
public:
    // Containers nest no deeper than this in any format. It is what the XML reader can hold, so every list
    // that is read can be written out and read back.
    static constexpr int MAX_DEPTH = 96;

    // False (with a log line) when the bytes are not a well-formed property list whose root is a dictionary
    // or an array; `root` is then untouched.
    static bool parse(const char* bytes, size_t size, Value& root);

    // The XML text of a property list whose root is the value (a map or a vector).
    static std::string serialize(const Value& root);
};

} // namespace engine
