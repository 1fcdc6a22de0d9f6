#pragma once

#include "engine/core/Value.h"

#include <picojson.h>

#include <optional>
#include <string>

// JSON text to and from values for platform plug-ins (UTF-8 throughout).
class ParseUtils
{
public:
    // The parsed array, dictionary or bare value; nothing when the text is not JSON or nests deeper than
    // kMaxDepth. JSON null comes back as a null Value.
    static std::optional<engine::Value> NSStringToArrayOrNSDictionary(const std::string& text);

    // Compact JSON of an array or dictionary (keys sorted); nothing, after a log line, for anything else,
    // for a number that is not finite, or for a dictionary with integer keys.
    static std::optional<std::string> NSDictionaryToNSString(const engine::Value& object);

    // The JSON text of {key: object}.
    static std::optional<std::string> MakeJsonStringWithObject(const engine::Value& object,
                                                               const std::string& key);

    // The JSON value of a text from outside: false (out unchanged) when the text is not one JSON value with
    // only white space after it, nests arrays or objects deeper than kMaxDepth, or holds a number out of
    // the double range. Never throws, and its recursion is bounded.
    static bool parseJson(const std::string& text, picojson::value& out);

    static constexpr int kMaxDepth = 256;
};
