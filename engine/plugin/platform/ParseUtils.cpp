/*
 * Converts between JSON text and engine values, with picojson as the middle form. Reading checks
 * the UTF-8, parses through BoundedContext and then converts with toValue; parseJson offers the
 * parsing step alone, without the UTF-8 check. Writing goes through toJson, which refuses whatever
 * JSON cannot carry and passes the reason up to be logged once at the top. Both directions recurse
 * over nested data, so both are limited by kMaxDepth. Failure is reported by an empty optional or
 * false.
 */
#include "engine/plugin/platform/ParseUtils.h"

#include "engine/core/Log.h"

#include <picojson.h>

#include <cmath>
#include <cstdint>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace
{

// The parser keeps strings as bytes; a platform string must be valid UTF-8.
bool isValidUtf8(const std::string& text)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n)
    {
        const auto c = static_cast<uint8_t>(text[i]);
        size_t extra = 0;
        uint32_t code = 0;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        // The lead byte tells how many bytes follow and holds the top bits of the code point. 0xC0
        // and 0xC1 could only begin overlong forms and bytes above 0xF4 only code points past the
        // last plane, so they are refused here.
        if (c >= 0xC2 && c <= 0xDF)
        {
            extra = 1;
            code = c & 0x1Fu;
        }
        else if (c >= 0xE0 && c <= 0xEF)
        {
            extra = 2;
            code = c & 0x0Fu;
        }
        else if (c >= 0xF0 && c <= 0xF4)
        {
            extra = 3;
            code = c & 0x07u;
        }
        else
        {
            return false;
        }
        // The last continuation byte is at i + extra and must lie inside the text; this guards the
        // reads in the loop below.
        if (i + extra >= n)
        {
            return false;
        }
        for (size_t k = 1; k <= extra; ++k)
        {
            const auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0u) != 0x80u)
            {
                return false;
            }
            // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and ends
            // as 0x20AC.
            code = (code << 6) | (next & 0x3Fu);
        }
        // Overlong forms, surrogates and code points past the last plane.
        if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
        {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

// The parser's default context lets objects nest without limit and throws on numbers out of range; this one
// bounds arrays and objects alike and refuses such numbers.
class BoundedContext
{
public:
    // Writes into a value owned by the caller, which must outlive the context. Each nested context
    // gets its own copy of the remaining depth, while all of them share one refused flag, so a bad
    // number deep inside still reaches parseJson.
    BoundedContext(picojson::value* out, size_t depths, bool* refused)
        : _out(out), _depths(depths), _refused(refused)
    {
    }
    BoundedContext(const BoundedContext&) = delete;
    BoundedContext& operator=(const BoundedContext&) = delete;

    bool set_null()
    {
        *_out = picojson::value();
        return true;
    }
    bool set_bool(bool b)
    {
        *_out = picojson::value(b);
        return true;
    }
#ifdef PICOJSON_USE_INT64
    bool set_int64(int64_t i)
    {
        *_out = picojson::value(i);
        return true;
    }
#endif
    bool set_number(double f)
    {
        // Text such as 1e999 reads as infinity, and building a picojson value from that would
        // throw.
        if (!std::isfinite(f))
        {
            // The parser ignores this result, hence the flag.
            *_refused = true;
            return false;
        }
        *_out = picojson::value(f);
        return true;
    }
    template <typename Iter> bool parse_string(picojson::input<Iter>& in)
    {
        *_out = picojson::value(picojson::string_type, false);
        return picojson::_parse_string(_out->get<std::string>(), in);
    }
    bool parse_array_start()
    {
        // The depth left counts down on entry and back up on the matching stop. Starting from 256,
        // the 256th nested array or object is accepted and the 257th fails the parse.
        if (_depths == 0)
        {
            return false;
        }
        --_depths;
        *_out = picojson::value(picojson::array_type, false);
        return true;
    }
    template <typename Iter> bool parse_array_item(picojson::input<Iter>& in, size_t)
    {
        picojson::array& items = _out->get<picojson::array>();
        items.push_back(picojson::value());
        // The item is parsed in place inside the array. The pointer stays good because the array
        // does not grow again until this item is finished.
        BoundedContext inner(&items.back(), _depths, _refused);
        return picojson::_parse(inner, in);
    }
    bool parse_array_stop(size_t)
    {
        ++_depths;
        return true;
    }
    bool parse_object_start()
    {
        if (_depths == 0)
        {
            return false;
        }
        --_depths;
        *_out = picojson::value(picojson::object_type, false);
        return true;
    }
    template <typename Iter> bool parse_object_item(picojson::input<Iter>& in, const std::string& key)
    {
        picojson::object& entries = _out->get<picojson::object>();
        // A repeated key yields the same slot, so the last value in the text replaces the earlier
        // ones.
        BoundedContext inner(&entries[key], _depths, _refused);
        return picojson::_parse(inner, in);
    }
    bool parse_object_stop()
    {
        ++_depths;
        return true;
    }

private:
    picojson::value* _out;
    size_t _depths;
    bool* _refused;
};

// Recurses without a depth check of its own and relies on parseJson having limited the nesting. A
// JSON null matches none of the tests and falls through to the empty Value at the end.
Value toValue(const picojson::value& json)
{
    if (json.is<bool>())
    {
        return Value(json.get<bool>());
    }
    if (json.is<double>())
    {
        const double number = json.get<double>();
        // JSON has a single number type, so whole numbers that fit an int become ints: 3.0 gives
        // the integer 3, while 2147483648 and 0.5 stay doubles. The range test must come before
        // the cast, which is undefined for values outside it.
        if (std::floor(number) == number && number >= -2147483648.0 && number <= 2147483647.0)
        {
            return Value(static_cast<int>(number));
        }
        return Value(number);
    }
    if (json.is<std::string>())
    {
        return Value(json.get<std::string>());
    }
    if (json.is<picojson::array>())
    {
        ValueVector items;
        items.reserve(json.get<picojson::array>().size());
        for (const auto& item : json.get<picojson::array>())
        {
            items.push_back(toValue(item));
        }
        return Value(std::move(items));
    }
    if (json.is<picojson::object>())
    {
        ValueMap entries;
        for (const auto& member : json.get<picojson::object>())
        {
            entries[member.first] = toValue(member.second);
        }
        return Value(std::move(entries));
    }
    return Value();
}

// Depth is 0 for the outermost value and grows by one per container. On false, error holds the
// reason and the caller should discard whatever was built so far.
bool toJson(const Value& value, picojson::value& out, int depth, std::string& error)
{
    if (depth > ParseUtils::kMaxDepth)
    {
        error = "nesting too deep";
        return false;
    }
    switch (value.getType())
    {
    case Value::Type::NONE:
        out = picojson::value();
        return true;
    case Value::Type::BYTE:
    case Value::Type::INTEGER:
        // A double holds every 32-bit integer exactly, so nothing is lost here.
        out = picojson::value(static_cast<double>(value.asInt()));
        return true;
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
    {
        const double number = value.asDouble();
        // The JSON writer refuses these by throwing.
        if (!std::isfinite(number))
        {
            error = "number is not finite";
            return false;
        }
        out = picojson::value(number);
        return true;
    }
    case Value::Type::BOOLEAN:
        out = picojson::value(value.asBool());
        return true;
    case Value::Type::STRING:
    {
        std::string text = value.asString();
        if (!isValidUtf8(text))
        {
            error = "text is not valid UTF-8";
            return false;
        }
        out = picojson::value(std::move(text));
        return true;
    }
    case Value::Type::VECTOR:
    {
        picojson::array items;
        items.reserve(value.asValueVector().size());
        for (const Value& item : value.asValueVector())
        {
            // Adds an empty slot first and lets the recursive call fill it, which saves copying
            // nested arrays and maps.
            items.emplace_back();
            if (!toJson(item, items.back(), depth + 1, error))
            {
                return false;
            }
        }
        out = picojson::value(std::move(items));
        return true;
    }
    case Value::Type::MAP:
    {
        picojson::object entries;
        for (const auto& entry : value.asValueMap())
        {
            // Keys need their own check, since only values pass through the STRING case.
            if (!isValidUtf8(entry.first))
            {
                error = "key is not valid UTF-8";
                return false;
            }
            if (!toJson(entry.second, entries[entry.first], depth + 1, error))
            {
                return false;
            }
        }
        out = picojson::value(std::move(entries));
        return true;
    }
    case Value::Type::INT_KEY_MAP:
        error = "dictionary keys must be text";
        return false;
    }
    error = "unknown value kind";
    return false;
}

} // namespace

std::optional<Value> ParseUtils::NSStringToArrayOrNSDictionary(const std::string& text)
{
    // Has to come before parsing, because the parser would accept bad bytes and hand them on
    // inside strings.
    if (!isValidUtf8(text))
    {
        return std::nullopt;
    }
    picojson::value json;
    if (!parseJson(text, json))
    {
        return std::nullopt;
    }
    return toValue(json);
}

bool ParseUtils::parseJson(const std::string& text, picojson::value& out)
{
    // Parsing into a local keeps the caller's value untouched on every failing path.
    picojson::value json;
    // The depth limit keeps nesting from exhausting the stack.
    bool refused = false;
    BoundedContext context(&json, kMaxDepth, &refused);
    picojson::input<std::string::const_iterator> input(text.begin(), text.end());
    if (!picojson::_parse(context, input) || refused)
    {
        return false;
    }
    // Only white space may follow the value.
    input.skip_ws();
    // The parser stops after one complete value, so "[1] x" would otherwise pass as [1].
    if (input.cur() != text.end())
    {
        return false;
    }
    out = std::move(json);
    return true;
}

std::optional<std::string> ParseUtils::NSDictionaryToNSString(const Value& object)
{
    std::string error;
    // Bare values are refused here although NSStringToArrayOrNSDictionary accepts them;
    // MakeJsonStringWithObject can carry one by wrapping it in a map.
    if (object.getType() != Value::Type::VECTOR && object.getType() != Value::Type::MAP)
    {
        error = "top level must be an array or a dictionary";
    }
    else
    {
        picojson::value json;
        if (toJson(object, json, 0, error))
        {
            return json.serialize();
        }
    }
    engine::log("Got an error: %s", error.c_str());
    return std::nullopt;
}

std::optional<std::string> ParseUtils::MakeJsonStringWithObject(const Value& object, const std::string& key)
{
    ValueMap map;
    // The wrapping map makes the top level a dictionary, so a bare 5 under the key "a" is written
    // as {"a":5}. It also uses up one level of the permitted depth.
    map[key] = object;
    return NSDictionaryToNSString(Value(std::move(map)));
}
