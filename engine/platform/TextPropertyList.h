#pragma once

#include "engine/core/Value.h"

#include <cstddef>

namespace engine
{

// Reader of old-style (OpenStep) text property lists: { key = value; }, ( a, b ), "quoted" or unquoted
// strings and <hex data>, with // and /* */ comments. Every value is a string, dictionary or array (data is
// left out); a file of bare key = value; pairs reads as one dictionary. Nesting is capped at
// PropertyList::MAX_DEPTH.
class TextPropertyList
{
public:
    // True for the characters that may open an old-style list (after white space).
    static bool startsList(char c);

    // False on any syntax error; `error` then names it (static text), `errorOffset` gives the byte where it
    // was found, and `root` is untouched.
    static bool parse(const char* bytes, size_t size, Value& root, const char** error, size_t* errorOffset);
};

} // namespace engine
