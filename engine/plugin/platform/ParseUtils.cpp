#include "engine/plugin/platform/ParseUtils.h"

#include "engine/core/Log.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cmath>
#include <vector>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace
{

bool toValue(const rapidjson::Value& json, Value& out, int depth)
{
    if (depth > ParseUtils::kMaxDepth)
    {
        return false;
    }
    switch (json.GetType())
    {
    case rapidjson::kNullType:
        out = Value();
        return true;
    case rapidjson::kFalseType:
    case rapidjson::kTrueType:
        out = Value(json.GetBool());
        return true;
    case rapidjson::kNumberType:
        if (json.IsInt())
        {
            out = Value(json.GetInt());
        }
        else
        {
            out = Value(json.GetDouble());
        }
        return true;
    case rapidjson::kStringType:
        out = Value(std::string(json.GetString(), json.GetStringLength()));
        return true;
    case rapidjson::kArrayType:
    {
        ValueVector items;
        items.reserve(json.Size());
        for (const auto& item : json.GetArray())
        {
            items.emplace_back();
            if (!toValue(item, items.back(), depth + 1))
            {
                return false;
            }
        }
        out = Value(std::move(items));
        return true;
    }
    case rapidjson::kObjectType:
    {
        ValueMap entries;
        for (const auto& member : json.GetObject())
        {
            Value item;
            if (!toValue(member.value, item, depth + 1))
            {
                return false;
            }
            entries[std::string(member.name.GetString(), member.name.GetStringLength())] = std::move(item);
        }
        out = Value(std::move(entries));
        return true;
    }
    }
    return false;
}

bool write(const Value& value, rapidjson::Writer<rapidjson::StringBuffer>& writer, int depth, std::string& error)
{
    if (depth > ParseUtils::kMaxDepth)
    {
        error = "nesting too deep";
        return false;
    }
    switch (value.getType())
    {
    case Value::Type::NONE:
        return writer.Null();
    case Value::Type::BYTE:
    case Value::Type::INTEGER:
        return writer.Int(value.asInt());
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
    {
        const double number = value.asDouble();
        if (!std::isfinite(number))
        {
            error = "number is not finite";
            return false;
        }
        return writer.Double(number);
    }
    case Value::Type::BOOLEAN:
        return writer.Bool(value.asBool());
    case Value::Type::STRING:
    {
        const std::string text = value.asString();
        return writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    }
    case Value::Type::VECTOR:
        writer.StartArray();
        for (const Value& item : value.asValueVector())
        {
            if (!write(item, writer, depth + 1, error))
            {
                return false;
            }
        }
        return writer.EndArray();
    case Value::Type::MAP:
    {
        const ValueMap& map = value.asValueMap();
        std::vector<const ValueMap::value_type*> entries;
        entries.reserve(map.size());
        for (const auto& entry : map)
        {
            entries.push_back(&entry);
        }
        std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
        writer.StartObject();
        for (const auto* entry : entries)
        {
            writer.Key(entry->first.data(), static_cast<rapidjson::SizeType>(entry->first.size()));
            if (!write(entry->second, writer, depth + 1, error))
            {
                return false;
            }
        }
        return writer.EndObject();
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
    rapidjson::Document document;
    // Iterative parsing: nesting depth in the text cannot exhaust the stack.
    document.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(text.data(), text.size());
    if (document.HasParseError())
    {
        return std::nullopt;
    }
    Value out;
    if (!toValue(document, out, 0))
    {
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> ParseUtils::NSDictionaryToNSString(const Value& object)
{
    std::string error;
    if (object.getType() != Value::Type::VECTOR && object.getType() != Value::Type::MAP)
    {
        error = "top level must be an array or a dictionary";
    }
    else
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        if (write(object, writer, 0, error))
        {
            return std::string(buffer.GetString(), buffer.GetSize());
        }
        if (error.empty())
        {
            error = "text is not valid UTF-8";
        }
    }
    engine::log("Got an error: %s", error.c_str());
    return std::nullopt;
}

std::optional<std::string> ParseUtils::MakeJsonStringWithObject(const Value& object, const std::string& key)
{
    ValueMap map;
    map[key] = object;
    return NSDictionaryToNSString(Value(std::move(map)));
}
