#pragma once

#include "engine/core/Value.h"

#include <cstddef>
#include <string>

namespace engine
{

// XML property lists to and from values.
// Reading: string -> string, true/false -> boolean, integer -> integer (cut to 32 bits), real -> double,
// dict -> map, array -> vector; anything else (data, date, unknown elements) is left out of its dictionary
// or array.
// Writing: integer, float and double, boolean, string, vector and map; none, byte and int-key map values
// are left out.
class PropertyList
{
public:
    // False when the bytes are not a well-formed XML property list; `root` is then untouched.
    static bool parse(const char* bytes, size_t size, Value& root);

    // The XML text of a property list whose root is the value (a map or a vector).
    static std::string serialize(const Value& root);
};

} // namespace engine
