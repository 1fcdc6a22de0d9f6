/*
 * Turns a field map into the stored text of a save section and back. Encoding writes JSON,
 * replaces the spaces and scrambles; decoding undoes these steps in the opposite order, then
 * parses. Both directions call the same scramble, which is its own inverse for the bytes the
 * writer produces, so the escaping rules and the scramble depend on each other. The parser walks a
 * pointer range and reports failure by returning false up through its recursion, and the caller's
 * fields are replaced only after the whole text has been accepted.
 */
#include "game/savedata/SavedataText.h"

#include "game/common/Utility.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace savedatatext
{

namespace
{

// The writer puts no white space between tokens, so the spaces this replaces come from keys and
// string values.
const char kSpaceMark[] = "[[space]]";
// Bounds the parser's recursion, and with it the stack a deeply nested text can use. The outermost
// object or array counts as level 1, so the 65th open bracket is refused.
constexpr unsigned kMaxDepth = 64;

// Appends text as a quoted JSON string. Bytes from 0x80 up go out unchanged, so UTF-8 text stays
// as it is. The bytes are compared as unsigned because a signed char would make those bytes
// negative and take them for control characters.
void appendEscaped(const std::string& text, std::string& out)
{
    static const char hex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char ch : text)
    {
        const auto byte = static_cast<unsigned char>(ch);
        switch (byte)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            out += "\\/";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F)
            {
                out += "\\u00";
                out.push_back(hex[byte >> 4]);
                out.push_back(hex[byte & 0xF]);
            }
            else
            {
                out.push_back(ch);
            }
        }
    }
    out.push_back('"');
}

void appendNumber(double number, std::string& out)
{
    // Fixed notation with six decimals, as "%f" in the C locale; to_chars never looks at the locale.
    char buffer[400];
    // to_chars would write inf or nan, which are not JSON and which the parser refuses.
    if (!std::isfinite(number))
    {
        number = 0.0;
    }
    // The largest double has 309 digits before the point; with a sign, the point and six decimals
    // that makes 317 characters, so the buffer has room. A value of 3 is written as 3.000000, and
    // digits past the sixth decimal are rounded away.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), number, std::chars_format::fixed, 6);
    if (result.ec != std::errc())
    {
        out += "0.000000";
        return;
    }
    out.append(buffer, result.ptr);
}

// Writes one value and calls itself for the items of arrays and objects. A value that matches none
// of the tested types is written as null.
void appendValue(const picojson::value& value, std::string& out)
{
    if (value.is<bool>())
    {
        out += value.get<bool>() ? "true" : "false";
    }
    else if (value.is<double>())
    {
        appendNumber(value.get<double>(), out);
    }
    else if (value.is<std::string>())
    {
        appendEscaped(value.get<std::string>(), out);
    }
    else if (value.is<picojson::array>())
    {
        out.push_back('[');
        bool first = true;
        for (const picojson::value& item : value.get<picojson::array>())
        {
            if (!first)
            {
                out.push_back(',');
            }
            first = false;
            appendValue(item, out);
        }
        out.push_back(']');
    }
    else if (value.is<picojson::object>())
    {
        out.push_back('{');
        bool first = true;
        for (const auto& pair : value.get<picojson::object>())
        {
            if (!first)
            {
                out.push_back(',');
            }
            first = false;
            appendEscaped(pair.first, out);
            out.push_back(':');
            appendValue(pair.second, out);
        }
        out.push_back('}');
    }
    else
    {
        out += "null";
    }
}

// Strict recursive-descent JSON reader over a bounded range.
class Parser
{
public:
    // Keeps pointers into the caller's text, which must outlive the parser.
    Parser(const char* begin, const char* end) : mPos(begin), mBegin(begin), mEnd(end) {}

    // Reads one value and stops right behind it without looking at the rest; a caller that cares
    // about trailing text compares consumed() with the length.
    bool parse(picojson::value& out)
    {
        skipSpace();
        return parseValue(out, 0);
    }

    // Leading white space counts, trailing white space does not: for a text of one space, 12 and
    // another space the result is 3.
    size_t consumed() const { return static_cast<size_t>(mPos - mBegin); }

private:
    void skipSpace()
    {
        while (mPos < mEnd && (*mPos == ' ' || *mPos == '\t' || *mPos == '\n' || *mPos == '\r'))
        {
            ++mPos;
        }
    }

    // Moves the reader only when the whole word is there; a cut-off word such as "tru" leaves it
    // in place.
    bool match(const char* word)
    {
        const char* p = mPos;
        for (; *word; ++word, ++p)
        {
            if (p >= mEnd || *p != *word)
            {
                return false;
            }
        }
        mPos = p;
        return true;
    }

    // Chooses the reader by the first character, so white space must have been skipped before.
    // depth is the number of brackets already open around this value. Whatever starts no other
    // kind goes to parseNumber, which refuses it unless it is a number.
    bool parseValue(picojson::value& out, unsigned depth)
    {
        if (mPos >= mEnd)
        {
            return false;
        }
        switch (*mPos)
        {
        case '{':
            return parseObject(out, depth + 1);
        case '[':
            return parseArray(out, depth + 1);
        case '"':
        {
            std::string text;
            if (!parseString(text))
            {
                return false;
            }
            out = picojson::value(std::move(text));
            return true;
        }
        case 't':
            return parseLiteral("true", picojson::value(true), out);
        case 'f':
            return parseLiteral("false", picojson::value(false), out);
        case 'n':
            return parseLiteral("null", picojson::value(), out);
        default:
            return parseNumber(out);
        }
    }

    bool parseLiteral(const char* word, picojson::value value, picojson::value& out)
    {
        if (!match(word))
        {
            return false;
        }
        out = std::move(value);
        return true;
    }

    // The items of an object or an array up to its closing bracket, each read by `item` after the white
    // space before it; the reader stands on the opening bracket.
    template <class ReadItem> bool parseItems(char close, unsigned depth, ReadItem item)
    {
        if (depth > kMaxDepth)
        {
            return false;
        }
        ++mPos; // the opening bracket
        skipSpace();
        // An empty container is accepted here, before the loop, because the loop demands an item
        // on each pass.
        if (mPos < mEnd && *mPos == close)
        {
            ++mPos;
            return true;
        }
        for (;;)
        {
            skipSpace();
            if (!item())
            {
                return false;
            }
            skipSpace();
            if (mPos >= mEnd)
            {
                return false;
            }
            if (*mPos == ',')
            {
                ++mPos;
                // The next pass requires another item, so a trailing comma as in [1,] is an error.
                continue;
            }
            if (*mPos == close)
            {
                ++mPos;
                return true;
            }
            return false;
        }
    }

    bool parseObject(picojson::value& out, unsigned depth)
    {
        picojson::object object;
        const bool read = parseItems('}', depth,
                                     [&]
                                     {
                                         std::string key;
                                         // parseString steps over the first character unchecked,
                                         // so the quote has to be confirmed here.
                                         if (mPos >= mEnd || *mPos != '"' || !parseString(key))
                                         {
                                             return false;
                                         }
                                         skipSpace();
                                         if (mPos >= mEnd || *mPos != ':')
                                         {
                                             return false;
                                         }
                                         ++mPos;
                                         skipSpace();
                                         picojson::value item;
                                         if (!parseValue(item, depth))
                                         {
                                             return false;
                                         }
                                         object[key] = std::move(item); // a repeated key keeps its last value
                                         return true;
                                     });
        if (read)
        {
            out = picojson::value(std::move(object));
        }
        return read;
    }

    bool parseArray(picojson::value& out, unsigned depth)
    {
        picojson::array array;
        const bool read = parseItems(']', depth,
                                     [&]
                                     {
                                         picojson::value item;
                                         if (!parseValue(item, depth))
                                         {
                                             return false;
                                         }
                                         array.push_back(std::move(item));
                                         return true;
                                     });
        if (read)
        {
            out = picojson::value(std::move(array));
        }
        return read;
    }

    // Reads four hex digits, shifting earlier ones up by 4 bits each time: 00e9 gives 0xE9. A
    // wrong digit leaves the reader moved, which does no harm since the failure ends the whole
    // parse.
    bool readHex4(unsigned& code)
    {
        if (mEnd - mPos < 4)
        {
            return false;
        }
        code = 0;
        for (int i = 0; i < 4; ++i)
        {
            const char ch = *mPos++;
            code <<= 4;
            if (ch >= '0' && ch <= '9')
                code |= static_cast<unsigned>(ch - '0');
            else if (ch >= 'a' && ch <= 'f')
                code |= static_cast<unsigned>(ch - 'a' + 10);
            else if (ch >= 'A' && ch <= 'F')
                code |= static_cast<unsigned>(ch - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // Encodes one code point in one to four bytes. 0x20AC falls in the three-byte range and gives
    // E2 82 AC. Surrogate halves are refused or combined by parseString before they get here.
    static void appendUtf8(unsigned code, std::string& out)
    {
        if (code < 0x80)
        {
            out.push_back(static_cast<char>(code));
        }
        else if (code < 0x800)
        {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else if (code < 0x10000)
        {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }

    // Appends the unescaped text to out and leaves the reader behind the closing quote. Unescaped
    // control characters are refused; bytes from 0x80 up are copied without a check that they form
    // valid UTF-8.
    bool parseString(std::string& out)
    {
        ++mPos; // opening quote
        while (mPos < mEnd)
        {
            const auto byte = static_cast<unsigned char>(*mPos++);
            if (byte == '"')
            {
                return true;
            }
            if (byte < 0x20)
            {
                return false;
            }
            if (byte != '\\')
            {
                out.push_back(static_cast<char>(byte));
                continue;
            }
            if (mPos >= mEnd)
            {
                return false;
            }
            const char escape = *mPos++;
            // The one-letter escapes and the characters they stand for, at the same places.
            static const char kEscapes[] = "\"\\/bfnrt";
            static const char kEscaped[] = "\"\\/\b\f\n\r\t";
            // strchr also finds the terminating zero of the list, so a zero byte after the
            // backslash is kept out of the search and fails in the switch below.
            if (const char* found = escape != '\0' ? std::strchr(kEscapes, escape) : nullptr)
            {
                out.push_back(kEscaped[found - kEscapes]);
                continue;
            }
            switch (escape)
            {
            case 'u':
            {
                unsigned code = 0;
                if (!readHex4(code))
                {
                    return false;
                }
                if (code >= 0xDC00 && code <= 0xDFFF)
                {
                    return false; // a low surrogate without its high half
                }
                // A high surrogate must be followed at once by an escaped low one. D83D and DE00
                // combine to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                if (code >= 0xD800 && code <= 0xDBFF)
                {
                    unsigned low = 0;
                    if (mEnd - mPos < 2 || mPos[0] != '\\' || mPos[1] != 'u')
                    {
                        return false;
                    }
                    mPos += 2;
                    if (!readHex4(low) || low < 0xDC00 || low > 0xDFFF)
                    {
                        return false;
                    }
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(code, out);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    static bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

    // Walks the JSON number grammar first and converts afterwards, because from_chars alone would
    // also take forms JSON forbids, such as inf or 01. The reader moves only on success.
    bool parseNumber(picojson::value& out)
    {
        const char* start = mPos;
        const char* p = mPos;
        if (p < mEnd && *p == '-')
        {
            ++p;
        }
        if (p >= mEnd || !isDigit(*p))
        {
            return false;
        }
        // A leading zero ends the integer part. Of 012 the number read is 0, and inside an array
        // or object the 1 that follows is then refused, being neither a comma nor the closing
        // bracket.
        if (*p == '0')
        {
            ++p;
        }
        else
        {
            while (p < mEnd && isDigit(*p))
                ++p;
        }
        if (p < mEnd && *p == '.')
        {
            ++p;
            if (p >= mEnd || !isDigit(*p))
            {
                return false;
            }
            while (p < mEnd && isDigit(*p))
                ++p;
        }
        if (p < mEnd && (*p == 'e' || *p == 'E'))
        {
            ++p;
            if (p < mEnd && (*p == '+' || *p == '-'))
            {
                ++p;
            }
            if (p >= mEnd || !isDigit(*p))
            {
                return false;
            }
            while (p < mEnd && isDigit(*p))
                ++p;
        }
        double number = 0.0;
        const auto result = std::from_chars(start, p, number);
        if (result.ec != std::errc() || result.ptr != p || !std::isfinite(number))
        {
            return false; // beyond the range of a double
        }
        mPos = p;
        out = picojson::value(number);
        return true;
    }

    const char* mPos;
    const char* mBegin;
    const char* mEnd;
};

} // namespace

// XORs each byte with its position, but keeps the result only if it is printable, 0x21 to 0x7E. A
// printable byte either changes and is changed back by a second pass, or is skipped both times.
// Positions stay below 128, so bytes from 0x80 up keep their top bit and are skipped. A space at
// position 1 would become 0x21 and stay so, since 0x20 is outside the range; hence encode replaces
// spaces first.
void scramble(std::string& text)
{
    unsigned position = 0;
    for (char& ch : text)
    {
        const auto byte = static_cast<unsigned char>(ch);
        const unsigned mixed = byte ^ position;
        if (mixed >= 0x21 && mixed <= 0x7E)
        {
            ch = static_cast<char>(mixed);
        }
        // Skipped bytes advance the position too, so both passes pair each byte with the same
        // number.
        if (++position == kScramblePeriod)
        {
            position = 0;
        }
    }
}

// Appends to out without clearing it. The map's own order gives the sorted keys, so equal fields
// give equal text.
void writeJson(const FieldMap& fields, std::string& out)
{
    out.push_back('{');
    bool first = true;
    for (const auto& pair : fields)
    {
        if (!first)
        {
            out.push_back(',');
        }
        first = false;
        appendEscaped(pair.first, out);
        out.push_back(':');
        appendValue(pair.second, out);
    }
    out.push_back('}');
}

std::string encode(const FieldMap& fields)
{
    std::string json;
    writeJson(fields, json);
    // Has to come before the scramble, which does not bring a space back.
    if (json.find(' ') != std::string::npos)
    {
        json = replaceAll(std::move(json), " ", kSpaceMark);
    }
    scramble(json);
    return json;
}

// On failure out keeps its old value, while consumed is still set, to the place where the reader
// stopped.
bool parseJsonValue(const std::string& text, picojson::value& out, size_t* consumed)
{
    Parser parser(text.data(), text.data() + text.size());
    const bool ok = parser.parse(out);
    if (consumed)
    {
        *consumed = parser.consumed();
    }
    return ok;
}

DecodeResult decode(const std::string& stored, FieldMap& fields)
{
    if (stored.empty())
    {
        return DecodeResult::Empty;
    }
    std::string text = stored;
    scramble(text);
    // Done on the whole text before parsing, so keys and string values both get their spaces back.
    if (text.find(kSpaceMark) != std::string::npos)
    {
        text = replaceAll(std::move(text), kSpaceMark, " ");
    }
    picojson::value root;
    if (!parseJsonValue(text, root))
    {
        return DecodeResult::BadSyntax;
    }
    if (!root.is<picojson::object>())
    {
        return DecodeResult::NotObject;
    }
    FieldMap parsed;
    for (auto& pair : root.get<picojson::object>())
    {
        parsed.emplace(pair.first, std::move(pair.second));
    }
    // Replaces the old contents as a whole; fields absent from the stored text do not survive from
    // before.
    fields.swap(parsed);
    return DecodeResult::Ok;
}

} // namespace savedatatext
