#pragma once

#include "engine/studio/RapidJson.h"

#include <cstddef>

namespace studio
{

// Typed reads of the editor's JSON documents. Each read names a key and a default; a missing key, a null
// value, or a value of another type than the read asks for gives the default, so every property of the
// editor's files is optional. Element reads are bounds-checked: an index outside the array reads as null.
// Strings returned point into the document.
class JsonAccessor
{
public:
    // Nesting deeper than this is refused by `parse`; the readers' walks stop at the same depth.
    static constexpr int kMaxDepth = 256;

    static JsonAccessor* getInstance();

    // Parses JSON text without recursion and refuses documents nested deeper than kMaxDepth. False (and a
    // null document) for text that does not parse.
    static bool parse(rapidjson::Document& document, const char* text, size_t length);

    const rapidjson::Value& member(const rapidjson::Value& value, const char* key) const;
    const rapidjson::Value& memberElement(const rapidjson::Value& value, const char* key, int index) const;
    const rapidjson::Value& arrayElement(const rapidjson::Value& value, const char* key, int index) const;
    const rapidjson::Value& element(const rapidjson::Value& value, int index) const;

    int readInt(const rapidjson::Value& value, const char* key, int defaultValue) const;
    float readFloat(const rapidjson::Value& value, const char* key, float defaultValue) const;
    // True only for JSON true.
    bool readBool(const rapidjson::Value& value, const char* key, bool defaultValue) const;
    const char* readString(const rapidjson::Value& value, const char* key, const char* defaultValue) const;
    int readArraySize(const rapidjson::Value& value, const char* key, int defaultValue) const;
    float readFloatAt(const rapidjson::Value& value, const char* key, int index, float defaultValue) const;
    const char* readStringAt(const rapidjson::Value& value, const char* key, int index,
                             const char* defaultValue) const;

    bool isValid(const rapidjson::Value& value) const { return !value.IsNull(); }
    // True for a member that exists, even with a null value.
    bool hasMember(const rapidjson::Value& value, const char* key) const;
    bool hasElement(const rapidjson::Value& value, int index) const;

    // The shared null value that missing members and elements read as.
    static const rapidjson::Value& nullValue();

private:
    JsonAccessor() = default;
};

// An integer text of the compact form (which stores numbers as texts), like atoi but clamped to int's range.
int textToInt(const char* text);

} // namespace studio
