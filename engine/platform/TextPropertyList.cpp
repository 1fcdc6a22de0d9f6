/*
 * Reads an old-style text property list with a recursive-descent reader that moves one cursor
 * through the caller's bytes. A step that succeeds leaves the cursor just past what it read. A
 * step that meets a problem records the message and the place, and its callers only pass the false
 * on. The form of the root is settled first; containers and their values then call one another
 * with a depth count. Hex data is checked but yields no value, which a separate flag reports so
 * that containers can leave it out.
 */
#include "engine/platform/TextPropertyList.h"

#include "engine/core/StringUtils.h"
#include "engine/platform/PropertyList.h"

#include <cstdint>
#include <string>

namespace engine
{

namespace
{

// The slash is in the set, so a//b reads as one unquoted string: comments are looked for between
// tokens, not inside them.
bool isUnquoted(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

void appendUTF8(uint32_t ch, std::string& out)
{
    std::string encoded;
    if (StringUtils::UTF32ToUTF8(std::u32string(1, char32_t(ch)), encoded))
        out += encoded;
}

// Works on the caller's bytes without a copy, so they must outlive it. Made for a single read:
// neither the cursor nor the recorded error is reset.
class Reader
{
public:
    Reader(const char* bytes, size_t size) : _begin(bytes), _p(bytes), _end(bytes + size) {}

    bool read(Value& root)
    {
        // The length is tested first so that a shorter text is not read past its end. start is
        // taken after the mark, so the rewind below does not land on it again.
        if (_end - _p >= 3 && uint8_t(_p[0]) == 0xEF && uint8_t(_p[1]) == 0xBB && uint8_t(_p[2]) == 0xBF)
            _p += 3;
        const char* start = _p;
        if (!skipSpace())
            return false;
        if (_p == _end)
            return fail("no value");
        Value value;
        bool kept = false;
        if (*_p == '"' || *_p == '\'' || isUnquoted(*_p))
        {
            // A leading string followed by '=' opens a file of bare key = value; pairs.
            std::string first;
            if (!readString(first) || !skipSpace())
                return false;
            if (_p != _end && *_p == '=')
            {
                // The first key is already consumed, so the cursor goes back and the dictionary
                // reader takes it again. For a = 1; the first look reads a and sees '=', then the
                // second reads the whole pair. Depth 1 is what a braced root dictionary gets too.
                _p = start;
                ValueMap map;
                if (!readDictionaryContent(false, 1, map))
                    return false;
                value = Value(std::move(map));
            }
            else
            {
                value = Value(std::move(first));
            }
            kept = true;
        }
        else if (!readValue(0, value, &kept))
        {
            return false;
        }
        if (!skipSpace())
            return false;
        // The root must be the whole text: { a = 1; } b fails with the offset of b.
        if (_p != _end)
            return fail("text after the root value");
        if (!kept)
            return fail("the root value has no value form");
        // The caller's value is assigned only here, after every check, which is how a failed read
        // leaves it alone.
        root = std::move(value);
        return true;
    }

    const char* error() const { return _error; }
    // Meaningful only after read has returned false; until then no place is recorded.
    size_t errorOffset() const { return size_t(_errorAt - _begin); }

private:
    // Keeps the first error, with the cursor's place at that moment, and returns false so that
    // callers can return its result directly.
    bool fail(const char* why)
    {
        if (!_error)
        {
            _error = why;
            _errorAt = _p;
        }
        return false;
    }

    // Skips white space and comments; false only for a comment that is never closed.
    bool skipSpace()
    {
        while (_p < _end)
        {
            if (isSpace(*_p))
            {
                ++_p;
            }
            else if (*_p == '/' && _end - _p >= 2 && _p[1] == '/')
            {
                while (_p < _end && *_p != '\n' && *_p != '\r')
                    ++_p;
            }
            else if (*_p == '/' && _end - _p >= 2 && _p[1] == '*')
            {
                // The search starts after the opening pair, so its star cannot also serve to close
                // the comment. The cursor stays on the opening until the end is found, so the
                // error offset shows where the comment began.
                const char* close = _p + 2;
                while (close < _end && !(*close == '*' && _end - close >= 2 && close[1] == '/'))
                    ++close;
                if (close >= _end)
                    return fail("comment never closed");
                _p = close + 2;
            }
            else
            {
                break;
            }
        }
        return true;
    }

    // `kept` is false for values that have no value form (data).
    bool readValue(int depth, Value& out, bool* kept)
    {
        *kept = false;
        if (_p == _end)
            return fail("value missing at the end");
        const char c = *_p;
        if (c == '{' || c == '(')
        {
            // depth counts the containers already open, so MAX_DEPTH nested ones pass and the next
            // is refused. This bounds the recursion whatever the input.
            if (depth >= PropertyList::MAX_DEPTH)
                return fail("containers nested too deeply");
            ++_p;
            if (c == '{')
            {
                ValueMap map;
                if (!readDictionaryContent(true, depth + 1, map))
                    return false;
                out = Value(std::move(map));
            }
            else
            {
                ValueVector vector;
                if (!readArrayContent(depth + 1, vector))
                    return false;
                out = Value(std::move(vector));
            }
            *kept = true;
            return true;
        }
        if (c == '<')
            return skipData();
        if (c == '"' || c == '\'' || isUnquoted(c))
        {
            std::string text;
            if (!readString(text))
                return false;
            out = Value(std::move(text));
            *kept = true;
            return true;
        }
        return fail("unexpected character");
    }

    // Entries up to '}' (braced) or to the end of the text.
    bool readDictionaryContent(bool braced, int depth, ValueMap& map)
    {
        while (true)
        {
            if (!skipSpace())
                return false;
            // Bare pairs have no closing mark, so the end of the text is their normal end.
            if (_p == _end)
                return braced ? fail("dictionary never closed") : true;
            if (braced && *_p == '}')
            {
                ++_p;
                return true;
            }
            if (*_p != '"' && *_p != '\'' && !isUnquoted(*_p))
                return fail("dictionary key is not a string");
            std::string key;
            if (!readString(key) || !skipSpace())
                return false;
            if (_p == _end || *_p != '=')
                return fail("'=' missing after a dictionary key");
            ++_p;
            if (!skipSpace())
                return false;
            Value value;
            bool kept = false;
            if (!readValue(depth, value, &kept) || !skipSpace())
                return false;
            // Needed after the last pair too: { a = 1 } fails at the closing brace.
            if (_p == _end || *_p != ';')
                return fail("';' missing after a dictionary value");
            ++_p;
            // A repeated key takes its last kept value. Data drops just its own pair, so a = 1;
            // followed by data for a leaves 1 in place.
            if (kept)
                map[key] = std::move(value);
        }
    }

    bool readArrayContent(int depth, ValueVector& vector)
    {
        while (true)
        {
            if (!skipSpace())
                return false;
            if (_p == _end)
                return fail("array never closed");
            if (*_p == ')')
            {
                ++_p;
                return true;
            }
            Value value;
            bool kept = false;
            // A second comma in a row ends up in readValue, which refuses it as an unexpected
            // character.
            if (!readValue(depth, value, &kept) || !skipSpace())
                return false;
            // Data leaves no gap: a, data, b gives two elements, with b at index 1.
            if (kept)
                vector.push_back(std::move(value));
            if (_p == _end)
                return fail("array never closed");
            if (*_p == ',')
                ++_p; // a comma before the closing parenthesis is allowed
            else if (*_p != ')')
                return fail("',' missing between array elements");
        }
    }

    // The cursor must be on a quote or an unquoted character, not at the end: the first character
    // is read without a test, and the callers check it beforehand.
    bool readString(std::string& out)
    {
        if (*_p != '"' && *_p != '\'')
        {
            const char* start = _p;
            while (_p < _end && isUnquoted(*_p))
                ++_p;
            out.assign(start, size_t(_p - start));
            return true;
        }
        const char quote = *_p++;
        out.clear();
        while (_p < _end && *_p != quote)
        {
            if (*_p != '\\')
            {
                out += *_p++;
                continue;
            }
            ++_p;
            // A backslash as the last byte ends in the unclosed-string error below, so readEscape
            // can count on a character being there.
            if (_p == _end)
                break;
            if (!readEscape(out))
                return false;
        }
        if (_p == _end)
            return fail("string never closed");
        ++_p;
        return true;
    }

    // After a backslash: appends what the escape stands for.
    bool readEscape(std::string& out)
    {
        const char c = *_p++;
        switch (c)
        {
        case 'a':
            out += '\a';
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'v':
            out += '\v';
            return true;
        case 'U':
        {
            uint32_t unit = 0;
            if (!readHexUnit(&unit))
                return false;
            if (unit >= 0xDC00 && unit <= 0xDFFF)
                return fail("unpaired surrogate in a \\U escape");
            if (unit >= 0xD800 && unit <= 0xDBFF)
            {
                uint32_t low = 0;
                if (_end - _p < 2 || _p[0] != '\\' || _p[1] != 'U')
                    return fail("unpaired surrogate in a \\U escape");
                _p += 2;
                if (!readHexUnit(&low))
                    return false;
                if (low < 0xDC00 || low > 0xDFFF)
                    return fail("unpaired surrogate in a \\U escape");
                // Joins the two halves of a character above U+FFFF. In hex, D83D gives 3D << 10 =
                // F400, DE00 gives 200, and with 10000 added the result is 1F600.
                unit = ((unit - 0xD800) << 10) + (low - 0xDC00) + 0x10000;
            }
            appendUTF8(unit, out);
            return true;
        }
        default:
            break;
        }
        if (c >= '0' && c <= '7')
        {
            // Up to three octal digits, taken as a code point and not as a raw byte: \101 is 65,
            // the letter A, while \351 is 233 and becomes two bytes of UTF-8. \400 would be 256
            // and is refused.
            uint32_t v = uint32_t(c - '0');
            for (int i = 0; i < 2 && _p < _end && *_p >= '0' && *_p <= '7'; ++i)
                v = v * 8 + uint32_t(*_p++ - '0');
            if (v > 0xFF)
                return fail("octal escape above \\377");
            appendUTF8(v, out);
            return true;
        }
        out += c; // any other character stands for itself
        return true;
    }

    // One to four hex digits.
    bool readHexUnit(uint32_t* unit)
    {
        // Stops early at a character that is no hex digit, so \U41 followed by g is 0x41, but
        // followed by b it is 0x41B. The limit of four digits keeps the unit within 0xFFFF.
        int digits = 0;
        uint32_t v = 0;
        while (digits < 4 && _p < _end && StringUtils::hexDigitValue(*_p) >= 0)
        {
            v = v * 16 + uint32_t(StringUtils::hexDigitValue(*_p++));
            ++digits;
        }
        if (digits == 0)
            return fail("\\U without hex digits");
        *unit = v;
        return true;
    }

    // Data has no value form; it is checked and passed over.
    bool skipData()
    {
        ++_p;
        while (true)
        {
            while (_p < _end && isSpace(*_p))
                ++_p;
            if (_p == _end)
                return fail("data never closed");
            if (*_p == '>')
            {
                ++_p;
                return true;
            }
            // White space may separate pairs but not split one: 0f 1a passes, 0 f fails, and so
            // does a single digit before the closing bracket.
            if (_end - _p < 2 || StringUtils::hexDigitValue(_p[0]) < 0 ||
                StringUtils::hexDigitValue(_p[1]) < 0)
                return fail("data is not pairs of hex digits");
            _p += 2;
        }
    }

    const char* _begin;
    const char* _p;
    const char* _end;
    // Points at a string literal, so the message stays valid after the reader is gone.
    const char* _error = nullptr;
    const char* _errorAt = nullptr;
};

} // namespace

bool TextPropertyList::startsList(char c)
{
    // The bracket that opens data is absent, as read refuses data for a root. The slash comes in
    // through isUnquoted, so text that begins with a comment passes.
    return c == '{' || c == '(' || c == '"' || c == '\'' || isUnquoted(c);
}

bool TextPropertyList::parse(const char* bytes, size_t size, Value& root, const char** error,
                             size_t* errorOffset)
{
    // Null bytes count as empty text whatever the size, which fails with "no value" at offset 0.
    Reader reader(bytes, bytes ? size : 0);
    if (reader.read(root))
        return true;
    if (error)
        *error = reader.error();
    if (errorOffset)
        *errorOffset = reader.errorOffset();
    return false;
}

} // namespace engine
