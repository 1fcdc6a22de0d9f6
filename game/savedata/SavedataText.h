#pragma once

#include <picojson.h>

#include <map>
#include <string>

// The stored form of a save section: a flat JSON object, keys in byte order, no whitespace, numbers as
// "%f", every space written "[[space]]", then a position-keyed byte scramble. The scramble only hides the
// text from a casual look; it is a fixed, public transform and protects nothing.
namespace savedatatext
{

using FieldMap = std::map<std::string, picojson::value>;

// Period of the scramble's position value; part of the stored format, so it never changes.
constexpr unsigned kScramblePeriod = 128;

// Applies the scramble in place; applying it twice gives the text back for any save text.
void scramble(std::string& text);

// The JSON object of the fields: "{", "key":value pairs joined by ",", "}". Numbers are written in fixed
// notation with six decimals whatever the C locale; non-finite numbers cannot occur in a field map.
void writeJson(const FieldMap& fields, std::string& out);

// Fields to stored text: JSON, spaces escaped, scrambled.
std::string encode(const FieldMap& fields);

// What decoding a stored text gave.
enum class DecodeResult
{
    Ok,
    Empty,     // the stored text was empty
    BadSyntax, // not one JSON value at the start of the text
    NotObject, // a JSON value, but not an object
};

// Stored text to fields: unscramble, "[[space]]" back to " ", parse one JSON value from the start
// (anything after it is ignored). Fields are filled only on Ok.
DecodeResult decode(const std::string& stored, FieldMap& fields);

// Parses one JSON value from the start of the text (strict JSON, nesting limited to 64 levels,
// numbers that do not fit a double refused). Sets *consumed to the bytes used. False on any error.
bool parseJsonValue(const std::string& text, picojson::value& out, size_t* consumed = nullptr);

} // namespace savedatatext
