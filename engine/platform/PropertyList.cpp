/*
 * Reads property lists into Value trees and writes such trees back as XML. Reading looks at the
 * first bytes to choose the binary, XML or old-style parser, builds into a local value, and hands
 * it over only once the root proves to be a container. The XML path walks the tinyxml2 tree
 * recursively, dropping elements it cannot convert while keeping their siblings. Writing recurses
 * the same way through an XMLPrinter, testing each value before anything is printed for it.
 */
#include "engine/platform/PropertyList.h"

#include "engine/core/Log.h"
#include "engine/platform/BinaryPropertyList.h"
#include "engine/platform/TextPropertyList.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <tinyxml2.h>

namespace engine
{

namespace
{

using tinyxml2::XMLElement;

// Returns a pointer into the element's own text with the length in len. The end is not terminated,
// so callers must use the length, and the pointer is good only while the document lives. A missing
// text counts as empty.
const char* trimmedText(const XMLElement* e, size_t* len)
{
    const char* text = e->GetText();
    if (!text)
        text = "";
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        ++text;
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\n' || text[n - 1] == '\r'))
        --n;
    *len = n;
    return text;
}

bool parseInteger(const XMLElement* e, int* out)
{
    size_t len = 0;
    const char* text = trimmedText(e, &len);
    // std::from_chars takes no leading plus sign, so it is stepped over here; "+5" reads as 5.
    if (len > 0 && text[0] == '+')
    {
        ++text;
        --len;
    }
    long long v = 0;
    auto res = std::from_chars(text, text + len, v);
    // The end pointer must reach the end of the trimmed text, otherwise "12abc" would pass as 12.
    if (len == 0 || res.ec != std::errc() || res.ptr != text + len)
    {
        // Values beyond 64 bits still count as integers; they are cut like any wide integer.
        unsigned long long u = 0;
        // Reached for values above the signed 64-bit range: 18446744073709551615 fits unsigned and
        // is cut to -1. Anything larger, or below the signed minimum, fails and the element is
        // left out.
        auto ures = std::from_chars(text, text + len, u);
        if (len == 0 || ures.ec != std::errc() || ures.ptr != text + len)
            return false;
        v = static_cast<long long>(u);
    }
    *out = static_cast<int>(static_cast<uint32_t>(static_cast<unsigned long long>(v)));
    return true;
}

// Same rules as parseInteger: blanks trimmed, one plus allowed, the whole text consumed.
// std::from_chars ignores the locale, so the decimal separator is a point on every system.
bool parseReal(const XMLElement* e, double* out)
{
    size_t len = 0;
    const char* text = trimmedText(e, &len);
    if (len > 0 && text[0] == '+')
    {
        ++text;
        --len;
    }
    auto res = std::from_chars(text, text + len, *out);
    return len > 0 && res.ec == std::errc() && res.ptr == text + len;
}

// Converts one value element; false for elements that have no Value form (they are left out).
bool convert(const XMLElement* e, Value& out)
{
    const char* name = e->Name();
    if (std::strcmp(name, "string") == 0)
    {
        // GetText gives null for an empty element, which becomes an empty string and not a missing
        // value.
        const char* text = e->GetText();
        out = Value(text ? text : "");
        return true;
    }
    if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0)
    {
        out = Value(name[0] == 't');
        return true;
    }
    if (std::strcmp(name, "integer") == 0)
    {
        int v = 0;
        if (!parseInteger(e, &v))
            return false;
        out = Value(v);
        return true;
    }
    if (std::strcmp(name, "real") == 0)
    {
        double v = 0;
        if (!parseReal(e, &v))
            return false;
        out = Value(v);
        return true;
    }
    if (std::strcmp(name, "dict") == 0)
    {
        ValueMap map;
        for (const XMLElement* child = e->FirstChildElement(); child; child = child->NextSiblingElement())
        {
            // Elements that stand where a key is expected are passed over, so one stray element
            // does not shift the pairs after it.
            if (std::strcmp(child->Name(), "key") != 0)
                continue;
            const XMLElement* valueElement = child->NextSiblingElement();
            if (!valueElement)
                break;
            // Only the first key is dropped: the loop moves on to the second one, which may still
            // have its value. For key a, key b, string x the map holds just b.
            if (std::strcmp(valueElement->Name(), "key") == 0)
                continue; // a key without a value
            Value value;
            const char* key = child->GetText();
            // The entry is made only after conversion succeeds, so an unsupported value leaves no
            // empty entry behind. Of duplicate keys the last convertible one wins.
            if (convert(valueElement, value))
                map[key ? key : ""] = std::move(value);
            // Steps onto the value, converted or not, so the loop's own advance lands on the
            // element after the pair.
            child = valueElement;
        }
        out = Value(std::move(map));
        return true;
    }
    if (std::strcmp(name, "array") == 0)
    {
        ValueVector vector;
        for (const XMLElement* child = e->FirstChildElement(); child; child = child->NextSiblingElement())
        {
            Value value;
            // A dropped element leaves no gap: later ones move down, and indexes may differ from
            // the positions in the file.
            if (convert(child, value))
                vector.push_back(std::move(value));
        }
        out = Value(std::move(vector));
        return true;
    }
    return false;
}

// Converts the first element under the plist root; further ones are ignored. An empty plist fails.
bool parseXML(const char* bytes, size_t size, Value& out)
{
    tinyxml2::XMLDocument doc;
    if (doc.Parse(bytes, size) != tinyxml2::XML_SUCCESS)
        return false;
    const XMLElement* plist = doc.RootElement();
    if (!plist || std::strcmp(plist->Name(), "plist") != 0)
        return false;
    const XMLElement* top = plist->FirstChildElement();
    return top && convert(top, out);
}

void write(tinyxml2::XMLPrinter& printer, const Value& value);

// Must accept the same types as the switch in write. A type accepted here but not handled there
// would put out a key with no value after it.
bool writable(const Value& value)
{
    switch (value.getType())
    {
    case Value::Type::INTEGER:
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
    case Value::Type::BOOLEAN:
    case Value::Type::STRING:
    case Value::Type::VECTOR:
    case Value::Type::MAP:
        return true;
    default:
        return false;
    }
}

// The shortest form of a double takes at most 24 characters, so the buffer has room for it and the
// terminator, which to_chars does not add.
void writeReal(tinyxml2::XMLPrinter& printer, double v)
{
    // Shortest text that reads back as the same double.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof(buf), v);
    *res.ptr = 0;
    printer.OpenElement("real", true);
    printer.PushText(buf);
    printer.CloseElement(true);
}

void write(tinyxml2::XMLPrinter& printer, const Value& value)
{
    switch (value.getType())
    {
    case Value::Type::INTEGER:
        printer.OpenElement("integer", true);
        printer.PushText(value.asInt());
        printer.CloseElement(true);
        break;
    case Value::Type::FLOAT:
        // Widening is exact, but the text is the shortest for the double: 0.1f is written as
        // 0.10000000149011612.
        writeReal(printer, double(value.asFloat()));
        break;
    case Value::Type::DOUBLE:
        writeReal(printer, value.asDouble());
        break;
    case Value::Type::BOOLEAN:
        printer.OpenElement(value.asBool() ? "true" : "false", true);
        printer.CloseElement(true);
        break;
    case Value::Type::STRING:
        printer.OpenElement("string", true);
        printer.PushText(value.asString().c_str());
        printer.CloseElement(true);
        break;
    case Value::Type::VECTOR:
        printer.OpenElement("array");
        for (const Value& element : value.asValueVector())
        {
            if (writable(element))
                write(printer, element);
        }
        printer.CloseElement();
        break;
    case Value::Type::MAP:
        printer.OpenElement("dict");
        for (const auto& entry : value.asValueMap())
        {
            // Tested before the key is printed, because a key alone would break the key and value
            // pairing.
            if (!writable(entry.second))
                continue;
            printer.OpenElement("key", true);
            printer.PushText(entry.first.c_str());
            printer.CloseElement(true);
            write(printer, entry.second);
        }
        printer.CloseElement();
        break;
    default:
        break;
    }
}

} // namespace

bool PropertyList::parse(const char* bytes, size_t size, Value& root)
{
    if (!bytes || size == 0)
    {
        log("Property list refused: no bytes");
        return false;
    }
    Value value;
    // Binary goes first because its magic is an exact match; the text formats are told apart by
    // their first character that is not blank.
    if (BinaryPropertyList::hasMagic(bytes, size))
    {
        const char* error = "unreadable";
        if (!BinaryPropertyList::parse(bytes, size, value, &error))
        {
            log("Binary property list refused: %s", error);
            return false;
        }
    }
    else
    {
        // The index only serves to look past a UTF-8 byte order mark and blanks. The parsers still
        // get the whole buffer, so the byte offset in the text error counts from its start.
        size_t i = 0;
        if (size >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0)
            i = 3;
        while (i < size && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r'))
            ++i;
        if (i < size && bytes[i] == '<')
        {
            if (!parseXML(bytes, size, value))
            {
                log("XML property list refused: not a well-formed plist document");
                return false;
            }
        }
        else if (i < size && TextPropertyList::startsList(bytes[i]))
        {
            const char* error = "unreadable";
            size_t at = 0;
            if (!TextPropertyList::parse(bytes, size, value, &error, &at))
            {
                log("Text property list refused: %s at byte %zu", error, at);
                return false;
            }
        }
        else
        {
            log("Property list refused: neither XML, binary nor old-style text");
            return false;
        }
    }
    // The XML reader accepts a lone string or number as its top element, so the container rule is
    // enforced here for all three formats.
    if (value.getType() != Value::Type::MAP && value.getType() != Value::Type::VECTOR)
    {
        log("Property list refused: its root is neither a dictionary nor an array");
        return false;
    }
    // The only write to root, which is why each refusal above leaves it as it was.
    root = std::move(value);
    return true;
}

std::string PropertyList::serialize(const Value& root)
{
    tinyxml2::XMLPrinter printer;
    printer.PushHeader(false, true);
    printer.PushUnknown("DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"");
    printer.OpenElement("plist");
    printer.PushAttribute("version", "1.0");
    // A root of an unsupported type gives an empty plist element, which parse would refuse.
    if (writable(root))
        write(printer, root);
    printer.CloseElement();
    // CStrSize counts the terminating zero, which must not end up in the string.
    return std::string(printer.CStr(), printer.CStrSize() > 0 ? size_t(printer.CStrSize() - 1) : 0);
}

} // namespace engine
