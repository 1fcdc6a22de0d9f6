/*
 * Parses JSON text under a nesting limit and reads values from it without failing on an unexpected
 * shape. A missing key, a wrong type or an index out of range gives the caller's default or a
 * shared null value. That null value is itself accepted as input, so lookups can be chained
 * without checks in between. References and strings found in a document belong to it and last no
 * longer than it does.
 */
#include "engine/studio/JsonAccessor.h"

#include "engine/core/Utils.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace studio
{

namespace
{

// Deepest nesting of the document, stopping once it passes `limit`; no recursion.
bool depthWithin(const rapidjson::Value& root, int limit)
{
    // The pending values sit in a heap vector, so deep input cannot exhaust the call stack.
    std::vector<std::pair<const rapidjson::Value*, int>> stack;
    stack.emplace_back(&root, 0);
    while (!stack.empty())
    {
        // The pair is copied out before the pop, which would otherwise leave the names referring
        // to a removed element.
        const auto [value, depth] = stack.back();
        stack.pop_back();
        // The root has depth 0 and scalars count as a level. With a limit of 2, {"a":1} passes,
        // while {"a":{"b":1}} is refused when the 1 is reached at depth 2.
        if (depth >= limit)
        {
            return false;
        }
        if (value->IsObject())
        {
            for (auto it = value->MemberBegin(); it != value->MemberEnd(); ++it)
            {
                stack.emplace_back(&it->value, depth + 1);
            }
        }
        else if (value->IsArray())
        {
            for (const auto& element : value->GetArray())
            {
                stack.emplace_back(&element, depth + 1);
            }
        }
    }
    return true;
}

// A member that exists and is not null, or null.
const rapidjson::Value* present(const rapidjson::Value& value, const char* key)
{
    if (!key || !value.IsObject())
    {
        return nullptr;
    }
    auto it = value.FindMember(key);
    // An explicit JSON null counts as absent, so the readers built on this return their default
    // for it.
    if (it == value.MemberEnd() || it->value.IsNull())
    {
        return nullptr;
    }
    return &it->value;
}

} // namespace

JsonAccessor* JsonAccessor::getInstance()
{
    static JsonAccessor instance;
    return &instance;
}

const rapidjson::Value& JsonAccessor::nullValue()
{
    // One constant null serves every failed lookup, so a reference to it stays valid after the
    // call.
    static const rapidjson::Value null;
    return null;
}

bool JsonAccessor::parse(rapidjson::Document& document, const char* text, size_t length)
{
    // Cleared first so that a failure leaves a null document and not the content of an earlier
    // parse.
    document.SetNull();
    if (!text)
    {
        return false;
    }
    // The iterative flag keeps the parser itself from recursing on nested input, since the depth
    // can be checked only once parsing is done. Strings are copied into the document, so the text
    // may be freed afterwards.
    document.Parse<rapidjson::kParseIterativeFlag>(text, length);
    if (document.HasParseError() || !depthWithin(document, kMaxDepth))
    {
        document.SetNull();
        return false;
    }
    return true;
}

const rapidjson::Value& JsonAccessor::member(const rapidjson::Value& value, const char* key) const
{
    if (!key || !value.IsObject())
    {
        return nullValue();
    }
    auto it = value.FindMember(key);
    return it == value.MemberEnd() ? nullValue() : it->value;
}

const rapidjson::Value& JsonAccessor::element(const rapidjson::Value& value, int index) const
{
    // The range check comes first because rapidjson's own indexing only asserts on a bad index.
    return hasElement(value, index) ? value[rapidjson::SizeType(index)] : nullValue();
}

const rapidjson::Value& JsonAccessor::memberElement(const rapidjson::Value& value, const char* key,
                                                    int index) const
{
    // A missing key yields the null value, which has no elements, so the result is null again.
    return element(member(value, key), index);
}

const rapidjson::Value& JsonAccessor::arrayElement(const rapidjson::Value& value, const char* key,
                                                   int index) const
{
    return memberElement(value, key, index);
}

int JsonAccessor::readInt(const rapidjson::Value& value, const char* key, int defaultValue) const
{
    const rapidjson::Value* found = present(value, key);
    if (!found || !found->IsNumber())
    {
        return defaultValue;
    }
    // Whole numbers that fit an int are returned exactly; others, such as 2.5 or 3000000000, go
    // through a double and the saturating cast.
    return found->IsInt() ? found->GetInt() : engine::saturatingCast<int>(found->GetDouble());
}

float JsonAccessor::readFloat(const rapidjson::Value& value, const char* key, float defaultValue) const
{
    const rapidjson::Value* found = present(value, key);
    return found && found->IsNumber() ? float(found->GetDouble()) : defaultValue;
}

bool JsonAccessor::readBool(const rapidjson::Value& value, const char* key, bool defaultValue) const
{
    const rapidjson::Value* found = present(value, key);
    // Only a literal true gives true. A number 1 or a text "true" gives false and not the default,
    // which is kept for absent or null members.
    return found ? found->IsTrue() : defaultValue;
}

const char* JsonAccessor::readString(const rapidjson::Value& value, const char* key,
                                     const char* defaultValue) const
{
    const rapidjson::Value* found = present(value, key);
    // The default pointer is handed back as it is, so a caller passing null has to expect null.
    return found && found->IsString() ? found->GetString() : defaultValue;
}

int JsonAccessor::readArraySize(const rapidjson::Value& value, const char* key, int defaultValue) const
{
    const rapidjson::Value* found = present(value, key);
    // An empty array gives 0, which a caller can tell from a missing one by choosing another
    // default, such as -1.
    return found && found->IsArray() ? int(found->Size()) : defaultValue;
}

float JsonAccessor::readFloatAt(const rapidjson::Value& value, const char* key, int index,
                                float defaultValue) const
{
    const rapidjson::Value& found = memberElement(value, key, index);
    return found.IsNumber() ? float(found.GetDouble()) : defaultValue;
}

const char* JsonAccessor::readStringAt(const rapidjson::Value& value, const char* key, int index,
                                       const char* defaultValue) const
{
    const rapidjson::Value& found = memberElement(value, key, index);
    return found.IsString() ? found.GetString() : defaultValue;
}

bool JsonAccessor::hasMember(const rapidjson::Value& value, const char* key) const
{
    // Unlike the readers, this counts a member whose value is null as present.
    return key && value.IsObject() && value.HasMember(key);
}

bool JsonAccessor::hasElement(const rapidjson::Value& value, int index) const
{
    // Negative indexes are ruled out before the cast to an unsigned type. An array of 3 accepts 0
    // to 2.
    return value.IsArray() && index >= 0 && rapidjson::SizeType(index) < value.Size();
}

int textToInt(const char* text)
{
    if (!text)
    {
        return 0;
    }
    // Reading stops at the first character that is not part of the number, so "5.0.0" gives 5 and
    // "abc" gives 0. strtoll saturates on overflow, so even a very long digit string reaches the
    // clamp below and ends as INT_MAX.
    const long long number = std::strtoll(text, nullptr, 10);
    return number > INT_MAX ? INT_MAX : number < INT_MIN ? INT_MIN : int(number);
}

} // namespace studio
