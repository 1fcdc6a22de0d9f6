/*
 * Translates between the text form of a layout and the in-memory Document, in both directions.
 * Parsing runs in two passes: the text is first split into numbered lines of tokens, then
 * recursive readers consume those lines and fill the Document. checkDocument is a separate step
 * for rules that need the whole document, such as references between sequences. Printing walks the
 * Document and uses the same name tables, type signatures and optional-field rule as the parser,
 * so a change to the syntax on one side has to be matched on the other.
 */
#include "tools/layoutc/LayoutText.h"

#include "tools/layoutc/LayoutBinary.h"

#include "engine/layoutreader/LBTypes.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

namespace layoutc
{

namespace
{

// A view of one of the static name tables below; it owns nothing. The position of a name in its
// table is the number stored for it.
struct Names
{
    const char* const* names;
    size_t count;
};

// Indexed by the stored number, so "bottomLeft" is 0 and "percent" is 4. Inserting a name anywhere
// but at the end renumbers those after it, and existing documents would then print and compile
// differently.
const char* const POSITION_TYPES[] = {"bottomLeft",  "topLeft", "topRight",
                                      "bottomRight", "percent", "scaled"};
const char* const SIZE_TYPES[] = {"absolute", "percent", "relative", "hpercent", "vpercent", "scaled"};
const char* const SCALE_TYPES[] = {"absolute", "scaled"};
const char* const TARGETS[] = {"none", "root", "owner"};
// Also indexed by the stored number, from "instant" at 0 to "backInOut" at 13. The same number is
// handed to easingHasOption, which decides whether a keyframe has an extra value.
const char* const EASINGS[] = {"instant",     "linear",     "cubicIn",      "cubicOut", "cubicInOut",
                               "elasticIn",   "elasticOut", "elasticInOut", "bounceIn", "bounceOut",
                               "bounceInOut", "backIn",     "backOut",      "backInOut"};
// Here the index is a bit position, not a value: "touchDown" is bit 0 (1) and "valueChanged" is
// bit 8 (256). A field may combine several of them.
const char* const EVENTS[] = {"touchDown",     "dragInside",     "dragOutside", "dragEnter",   "dragExit",
                              "touchUpInside", "touchUpOutside", "touchCancel", "valueChanged"};

// Blend factors carry their value explicitly because the numbers jump from 1 to 0x300 and so
// cannot be table positions.
struct BlendName
{
    const char* name;
    uint32_t value;
};
const BlendName BLENDS[] = {{"zero", 0},
                            {"one", 1},
                            {"srcColor", 0x300},
                            {"oneMinusSrcColor", 0x301},
                            {"srcAlpha", 0x302},
                            {"oneMinusSrcAlpha", 0x303},
                            {"dstAlpha", 0x304},
                            {"oneMinusDstAlpha", 0x305},
                            {"dstColor", 0x306},
                            {"oneMinusDstColor", 0x307},
                            {"srcAlphaSaturate", 0x308}};

// Takes the array by reference so that its length is deduced, which keeps the count right when a
// table grows.
template <size_t N> Names names(const char* const (&list)[N])
{
    return {list, N};
}

// Blend factors and control events have no list here because their numbers are not table
// positions; blend() and events() read them instead.
Names enumNames(char kind)
{
    switch (kind)
    {
    case FieldKind::POSITION_TYPE:
        return names(POSITION_TYPES);
    case FieldKind::SIZE_TYPE:
        return names(SIZE_TYPES);
    case FieldKind::SCALE_TYPE:
        return names(SCALE_TYPES);
    case FieldKind::TARGET:
        return names(TARGETS);
    default:
        return {nullptr, 0};
    }
}

// Kinds that may be left off the end of a value list. Both values() and printFields() ask this
// function, so what the printer omits is what the parser fills in with 0.
bool optionalKind(char kind)
{
    return kind == FieldKind::POSITION_TYPE || kind == FieldKind::SIZE_TYPE || kind == FieldKind::SCALE_TYPE;
}

// ---- Numbers -------------------------------------------------------------------------------------------

bool parseInteger(const std::string& word, int64_t& out)
{
    if (word.empty())
    {
        return false;
    }
    // Hexadecimal is for unsigned 32-bit patterns: "0xFFFFFFFF" gives 4294967295, and one more is
    // refused. A signed form such as "-0x10" does not match this test and then fails as decimal,
    // because reading stops at the 'x'.
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    errno = 0;
    char* end = nullptr;
    if (hex)
    {
        const unsigned long long v = std::strtoull(word.c_str() + 2, &end, 16);
        if (errno != 0 || *end != '\0' || end == word.c_str() + 2 || v > 0xFFFFFFFFull)
        {
            return false;
        }
        out = static_cast<int64_t>(v);
        return true;
    }
    // Base 10 is fixed, so a leading zero does not mean octal: "010" is 10. The checks after it
    // refuse overflow, trailing characters and a word with no digits at all.
    const long long v = std::strtoll(word.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || end == word.c_str())
    {
        return false;
    }
    out = v;
    return true;
}

bool parseFloat(const std::string& word, FloatCode& out)
{
    // The raw form "float(TAG,PAYLOAD)" names an encoding directly instead of letting
    // FloatCode::of choose one. "float(5,0x3f800000)" keeps 1.0 as four raw bytes, where a plain
    // "1" would become tag 1.
    if (word.compare(0, 6, "float(") == 0 && word.back() == ')')
    {
        const std::string inner = word.substr(6, word.size() - 7);
        const size_t comma = inner.find(',');
        int64_t tag;
        int64_t value;
        // Tags 0 to 3 are refused since they have no payload and the plain numbers 0, 1, -1 and
        // 0.5 already give them. The upper limit is what the one-byte tag can hold.
        if (comma == std::string::npos || !parseInteger(inner.substr(0, comma), tag) ||
            !parseInteger(inner.substr(comma + 1), value) || tag < 4 || tag > 255)
        {
            return false;
        }
        out = FloatCode();
        out.tag = static_cast<uint8_t>(tag);
        if (tag == 4)
        {
            if (value < INT32_MIN || value > INT32_MAX)
            {
                return false;
            }
            out.code = static_cast<int32_t>(value);
        }
        else
        {
            if (value < 0 || value > 0xFFFFFFFFll)
            {
                return false;
            }
            out.bits = static_cast<uint32_t>(value);
        }
        return true;
    }
    // strtof would also accept words such as "inf" and "nan", so the first character has to look
    // like the start of a number. "-inf" gets past this and is stopped by the isfinite test below.
    if (word.empty() || !(std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-' ||
                          word[0] == '+' || word[0] == '.'))
    {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const float v = std::strtof(word.c_str(), &end);
    // An overflowing number such as "1e400" comes back as infinity and is refused. errno is not
    // consulted, so a number too small for a float is accepted as whatever strtof rounds it to.
    if (*end != '\0' || end == word.c_str() || !std::isfinite(v))
    {
        return false;
    }
    out = FloatCode::of(v);
    return true;
}

// The shortest text that reads back as the same float; plain decimals where they do.
std::string formatFloat(float v)
{
    char buffer[64];
    // Tries plain decimals with a growing number of places and takes the first text that reads
    // back equal: 0.1f fails as "0" and succeeds as "0.1". Below 1e9 the digits, the sign and
    // twelve places fit the buffer easily.
    if (std::fabs(v) < 1e9f)
    {
        for (int decimals = 0; decimals <= 12; ++decimals)
        {
            std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(v));
            if (std::strtof(buffer, nullptr) == v)
            {
                return buffer;
            }
        }
    }
    // Reached by large values and by tiny ones that twelve decimals cannot express, such as
    // 1e-20f. Nine significant digits are enough to identify any finite float, so the last round
    // yields a text that reads back.
    for (int precision = 1; precision <= 9; ++precision)
    {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(v));
        if (std::strtof(buffer, nullptr) == v)
        {
            break;
        }
    }
    return buffer;
}

std::string printFloat(const FloatCode& f)
{
    // A plain number is printed only if reading it back would choose the same encoding. Tag 4 with
    // code 1 has the value 1.0, for which FloatCode::of picks tag 1, so it has to be printed as
    // "float(4,1)". Infinities and NaNs also take the raw form because parseFloat refuses them as
    // numbers.
    if (f.isCanonical() && std::isfinite(f.value()))
    {
        return formatFloat(f.value());
    }
    char buffer[64];
    if (f.tag == 4)
    {
        std::snprintf(buffer, sizeof buffer, "float(4,%d)", f.code);
    }
    else
    {
        // Tags 0 to 3 do not get here, since their values are finite and map back to the same
        // tags; what is left is tag 5 and up, whose payload is the bits.
        std::snprintf(buffer, sizeof buffer, "float(%u,0x%08x)", static_cast<unsigned>(f.tag), f.bits);
    }
    return buffer;
}

// ---- Lexing ---------------------------------------------------------------------------------------------

struct Token
{
    enum Kind
    {
        WORD,
        STRING,
        COLON
    };
    // Keeps quoted text apart from bare words after the quotes are gone, so that a quoted "end"
    // can be a name while a bare one closes a block.
    Kind kind;
    std::string text;
};

// Carries its own line number because lines without tokens are dropped, so its index in the list
// does not give its place in the file.
struct Line
{
    int number;
    std::vector<Token> tokens;
};

// Returns -1 for a character that is not a hex digit, which lexEscape tests for before it combines
// two digits.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F')
    {
        return c - 'A' + 10;
    }
    return -1;
}

// ---- Parsing --------------------------------------------------------------------------------------------

// Deep enough for any real layout, shallow enough that hostile text cannot exhaust the stack.
constexpr int MAX_DEPTH = 200;

// Reads one text: lex() must succeed first, then document() consumes the lines it stored. The
// position in those lines is shared by all the block readers, each of which leaves it just after
// its own 'end'. An instance keeps its lines, position and error, so it serves for one text.
class Parser
{
public:
    Parser(const std::string& fileName) : fileName(fileName) {}

    // Splits the whole text into lines before anything is interpreted, so a lexical error far down
    // is reported ahead of a syntax error near the top.
    bool lex(const std::string& text)
    {
        Cursor at{text, 0, 1};
        // The bound includes the end of the text so that a last line without a newline is handled
        // like the others. Stepping over the newline, or past the end, is what makes the loop
        // finish.
        while (at.i <= text.size())
        {
            Line line;
            line.number = at.number;
            while (at.i < text.size() && text[at.i] != '\n')
            {
                if (!token(at, line))
                {
                    return false;
                }
            }
            ++at.i;
            // Blank and comment lines vanish here, which lets later code read tokens[0] of a
            // stored line without checking for it.
            if (!line.tokens.empty())
            {
                lines.push_back(std::move(line));
            }
            ++at.number;
        }
        return true;
    }

    // Dispatches top-level statements by their first word, in whatever order they appear. A
    // statement that opens a block consumes the lines up to its 'end' itself, so this loop next
    // sees the line after the block.
    bool document(Document& d)
    {
        using Read = bool (Parser::*)(const Line&, Document&);
        static const struct
        {
            const char* name;
            Read read;
        } kStatements[] = {
            {"version", &Parser::readVersion},   {"scripted", &Parser::readScripted},
            {"strings", &Parser::readStrings},   {"autoplay", &Parser::readAutoplay},
            {"sequence", &Parser::readSequence}, {"node", &Parser::readRoot},
            {"end", &Parser::readStrayEnd},
        };
        while (next < lines.size())
        {
            // The position moves on before the reader runs, so a block reader's nextLine() starts
            // inside the block. The reference stays valid because no line is added after lexing.
            const Line& line = lines[next++];
            current = line.number;
            const std::string& head = line.tokens[0].text;
            if (line.tokens[0].kind != Token::WORD)
            {
                return fail("expected a statement");
            }
            const auto* entry = std::find_if(std::begin(kStatements), std::end(kStatements),
                                             [&](const auto& e) { return head == e.name; });
            if (entry == std::end(kStatements))
            {
                return fail("unknown statement '" + head + "'");
            }
            if (!(this->*entry->read)(line, d))
            {
                return false;
            }
        }
        if (!haveRoot)
        {
            current = lines.empty() ? 1 : lines.back().number;
            return fail("no root node (a document needs one 'node' block)");
        }
        return true;
    }

    // Holds the first failure, with file and line; parseText copies it out when parsing fails.
    std::string error;

private:
    // ---- Statements of a document -------------------------------------------------------------------------

    bool readVersion(const Line& line, Document& d)
    {
        int64_t v;
        if (!arity(line, 2) || !integer(line.tokens[1], v, 0, UINT32_MAX))
        {
            return false;
        }
        d.version = static_cast<uint32_t>(v);
        return true;
    }

    bool readScripted(const Line& line, Document& d)
    {
        if (!arity(line, 1))
        {
            return false;
        }
        d.scriptControlled = true;
        return true;
    }

    bool readStrings(const Line& line, Document& d)
    {
        for (size_t i = 1; i < line.tokens.size(); ++i)
        {
            if (line.tokens[i].kind != Token::STRING)
            {
                return fail("strings takes quoted strings");
            }
            // Order matters because these become the leading string-cache entries. Several
            // 'strings' statements add up instead of replacing each other.
            d.strings.push_back(line.tokens[i].text);
        }
        return true;
    }

    bool readAutoplay(const Line& line, Document& d)
    {
        int64_t v;
        // Takes negative numbers because -1 stands for no auto-play. Whether another id exists is
        // left to checkDocument, since the sequence may be defined further down.
        if (!arity(line, 2) || !integer(line.tokens[1], v, INT32_MIN, INT32_MAX))
        {
            return false;
        }
        d.autoPlayId = static_cast<int32_t>(v);
        return true;
    }

    bool readSequence(const Line& line, Document& d)
    {
        // The entry is created first and filled in place. The reference stays good because
        // sequence() adds nothing to d.sequences.
        d.sequences.emplace_back();
        return sequence(line, d.sequences.back());
    }

    bool readRoot(const Line& line, Document& d)
    {
        if (haveRoot)
        {
            return fail("a document has one root node");
        }
        // Set before the node is read; document() uses the same flag at the end to tell that a
        // root was present.
        haveRoot = true;
        return node(line, d.root, 0);
    }

    // A block reader consumes its own 'end', so one that reaches the top level has nothing to
    // close.
    bool readStrayEnd(const Line&, Document&) { return fail("'end' without a block to close"); }

    // ---- Lexing a line ------------------------------------------------------------------------------------

    // Where the lexer stands: the text, the next character and its line.
    struct Cursor
    {
        // A reference to the caller's text, which has to outlive the cursor; lex() keeps both for
        // a single call.
        const std::string& text;
        size_t i;
        int number;
    };

    // One token, or a blank or comment, chosen by the character it starts with; anything else starts a word.
    bool token(Cursor& at, Line& line)
    {
        using Lex = bool (Parser::*)(Cursor&, Line&);
        // The tests do not overlap, so the order of the rows has no effect. The carriage return
        // counts as blank, which makes files with CRLF line ends read the same as those with plain
        // newlines.
        static const struct
        {
            bool (*starts)(char c);
            Lex lex;
        } kTokens[] = {
            {[](char c) { return c == ' ' || c == '\t' || c == '\r'; }, &Parser::lexBlank},
            {[](char c) { return c == '#'; }, &Parser::lexComment},
            {[](char c) { return c == ':'; }, &Parser::lexColon},
            {[](char c) { return c == '"'; }, &Parser::lexString},
            {[](char c) { return c == '\0'; }, &Parser::lexNul},
        };
        const char c = at.text[at.i];
        for (const auto& kind : kTokens)
        {
            if (kind.starts(c))
            {
                return (this->*kind.lex)(at, line);
            }
        }
        // Since the table has taken blanks, '#', ':', '"' and NUL, and the line loop stops at a
        // newline, lexWord starts on a character it can consume.
        return lexWord(at, line);
    }

    bool lexBlank(Cursor& at, Line&)
    {
        ++at.i;
        return true;
    }

    // Runs to the end of the line, leaving the newline to the line loop.
    bool lexComment(Cursor& at, Line&)
    {
        while (at.i < at.text.size() && at.text[at.i] != '\n')
        {
            ++at.i;
        }
        return true;
    }

    bool lexColon(Cursor& at, Line& line)
    {
        // A colon is a token of its own, so "name:Type", "name: Type" and "name : Type" all give
        // the same three tokens.
        line.tokens.push_back({Token::COLON, ":"});
        ++at.i;
        return true;
    }

    bool lexString(Cursor& at, Line& line)
    {
        std::string value;
        ++at.i;
        for (;;)
        {
            // Strings cannot span lines; a line break inside one has to be written as \n. Stopping
            // here keeps a missing quote from swallowing the rest of the file.
            if (at.i >= at.text.size() || at.text[at.i] == '\n')
            {
                return failAt(at.number, "unterminated string");
            }
            char d = at.text[at.i++];
            if (d == '"')
            {
                break;
            }
            // Runs after the test for the closing quote and replaces d, so an escaped quote is
            // added to the value instead of ending the string.
            if (d == '\\' && !lexEscape(at, d))
            {
                return false;
            }
            // Tested after the escape is resolved, so \x00 is refused as well as a raw NUL.
            if (d == '\0')
            {
                // The reader would cut the string there.
                return failAt(at.number, "a string cannot hold a NUL byte");
            }
            value.push_back(d);
        }
        line.tokens.push_back({Token::STRING, value});
        return true;
    }

    // The character after a backslash, and the two hex digits of \xHH.
    bool lexEscape(Cursor& at, char& out)
    {
        static const struct
        {
            char letter;
            char value;
        } kEscapes[] = {{'n', '\n'}, {'t', '\t'}, {'"', '"'}, {'\\', '\\'}};
        if (at.i >= at.text.size())
        {
            return failAt(at.number, "unterminated string");
        }
        const std::string& text = at.text;
        const char e = text[at.i++];
        for (const auto& escape : kEscapes)
        {
            if (e == escape.letter)
            {
                out = escape.value;
                return true;
            }
        }
        // Exactly two hex digits are taken: "\x41b" is 'A' followed by 'b'. The length test covers
        // both digits before either is read.
        if (e == 'x' && at.i + 1 < text.size() && hexDigit(text[at.i]) >= 0 && hexDigit(text[at.i + 1]) >= 0)
        {
            out = static_cast<char>(hexDigit(text[at.i]) * 16 + hexDigit(text[at.i + 1]));
            at.i += 2;
            return true;
        }
        return failAt(at.number, "unknown escape in string (use \\\" \\\\ \\n \\t \\xHH)");
    }

    // Needs its own row in the token table: lexWord stops at a NUL without consuming it, so it
    // would give empty words without end.
    bool lexNul(Cursor& at, Line&) { return failAt(at.number, "a NUL byte outside a string"); }

    bool lexWord(Cursor& at, Line& line)
    {
        const size_t start = at.i;
        // strchr would also match the list's own terminator: a NUL ends the word, never starts one.
        while (at.i < at.text.size() && at.text[at.i] != '\0' &&
               std::strchr(" \t\r\n#:\"", at.text[at.i]) == nullptr)
        {
            ++at.i;
        }
        line.tokens.push_back({Token::WORD, at.text.substr(start, at.i - start)});
        return true;
    }

    // Keeps the first message and ignores later ones. Callers can therefore add a general message
    // after a precise one has failed, and the precise one survives. It returns false so that a
    // reader can report and give up in one statement.
    bool failAt(int line, const std::string& message)
    {
        if (error.empty())
        {
            error = fileName + ":" + std::to_string(line) + ": " + message;
        }
        return false;
    }
    // Reports at the line last taken by document() or nextLine(). Lexing and unclosed blocks name
    // their line through failAt instead.
    bool fail(const std::string& message) { return failAt(current, message); }

    // The count includes the statement word itself, so 'version 5' is checked with 2 and the
    // message speaks of 1 value.
    bool arity(const Line& line, size_t count)
    {
        if (line.tokens.size() != count)
        {
            return fail("'" + line.tokens[0].text + "' takes " + std::to_string(count - 1) + " value(s)");
        }
        return true;
    }

    // Limits and result are 64-bit so that one function serves both the signed and the unsigned
    // 32-bit ranges; callers narrow the result only after it has passed.
    bool integer(const Token& token, int64_t& out, int64_t low, int64_t high)
    {
        if (token.kind != Token::WORD || !parseInteger(token.text, out))
        {
            return fail("expected an integer, got '" + token.text + "'");
        }
        if (out < low || out > high)
        {
            return fail("integer " + token.text + " out of range");
        }
        return true;
    }

    bool floating(const Token& token, FloatCode& out)
    {
        if (token.kind != Token::WORD || !parseFloat(token.text, out))
        {
            return fail("expected a number, got '" + token.text + "'");
        }
        return true;
    }

    // Insists on quotes, so file names and texts cannot be confused with keywords or numbers.
    bool string(const Token& token, std::string& out)
    {
        if (token.kind != Token::STRING)
        {
            return fail("expected a quoted string, got '" + token.text + "'");
        }
        out = token.text;
        return true;
    }

    // A word or a quoted string.
    bool name(const Token& token, std::string& out)
    {
        if (token.kind == Token::COLON)
        {
            return fail("expected a name");
        }
        // A quoted name loses its quotes here, and this is how a name with blanks or one that
        // matches a keyword gets in.
        out = token.text;
        return true;
    }

    // Accepts a name from the list or any unsigned 32-bit number, so a stored value outside the
    // table can still be written: "percent" among the position types gives 4, and "9" gives 9.
    bool enumeration(const Token& token, Names list, int64_t& out)
    {
        for (size_t i = 0; i < list.count; ++i)
        {
            if (token.kind == Token::WORD && token.text == list.names[i])
            {
                out = static_cast<int64_t>(i);
                return true;
            }
        }
        if (token.kind == Token::WORD && parseInteger(token.text, out) && out >= 0 && out <= UINT32_MAX)
        {
            return true;
        }
        std::string known;
        for (size_t i = 0; i < list.count; ++i)
        {
            known += (i ? ", " : "") + std::string(list.names[i]);
        }
        return fail("expected one of " + known + " or a number, got '" + token.text + "'");
    }

    bool target(const Token& token, uint32_t& out)
    {
        int64_t v;
        if (!enumeration(token, names(TARGETS), v))
        {
            return false;
        }
        // The cast loses nothing because enumeration() yields either a table index or a number no
        // larger than UINT32_MAX.
        out = static_cast<uint32_t>(v);
        return true;
    }

    bool blend(const Token& token, int64_t& out)
    {
        // Names are looked up by text and give the value beside them, so "srcAlpha" becomes 0x302.
        // A plain number in the 32-bit range is accepted for factors that have no name.
        for (const BlendName& b : BLENDS)
        {
            if (token.kind == Token::WORD && token.text == b.name)
            {
                out = b.value;
                return true;
            }
        }
        if (token.kind == Token::WORD && parseInteger(token.text, out) && out >= 0 && out <= UINT32_MAX)
        {
            return true;
        }
        return fail("expected a blend factor (one, srcAlpha, oneMinusSrcAlpha, ... or a number), got '" +
                    token.text + "'");
    }

    // Reads a number, or event names joined by '|' in a single word: "touchDown|valueChanged" sets
    // bits 0 and 8 and gives 257. Blanks around the bar would split the word into several tokens,
    // which the value count then refuses.
    bool events(const Token& token, int64_t& out)
    {
        if (token.kind == Token::WORD && parseInteger(token.text, out) && out >= 0 && out <= UINT32_MAX)
        {
            return true;
        }
        out = 0;
        size_t start = 0;
        const std::string& text = token.text;
        // The bound includes the end of the text so that a trailing bar leaves one empty part,
        // which is refused as an unknown event. After the last part, start is one past the end and
        // the loop stops.
        while (token.kind == Token::WORD && start <= text.size())
        {
            size_t bar = text.find('|', start);
            if (bar == std::string::npos)
            {
                bar = text.size();
            }
            const std::string part = text.substr(start, bar - start);
            bool found = false;
            for (size_t i = 0; i < sizeof EVENTS / sizeof EVENTS[0]; ++i)
            {
                if (part == EVENTS[i])
                {
                    out |= int64_t(1) << i;
                    found = true;
                }
            }
            if (!found)
            {
                return fail("unknown control event '" + part + "'");
            }
            start = bar + 1;
        }
        // A token that is not a word skipped the loop above and is refused here.
        return token.kind == Token::WORD || fail("expected control events");
    }

    bool propertyType(const Token& token, uint32_t& out)
    {
        for (uint32_t t = 0; t < PROPERTY_TYPE_COUNT; ++t)
        {
            if (token.kind == Token::WORD && token.text == propertyTypeInfo(t)->name)
            {
                out = t;
                return true;
            }
        }
        int64_t v;
        // "type40" stands for type number 40, the form printTypeName uses for numbers outside the
        // table. Such a type has no signature, so the property or keyframe can carry no values.
        if (token.kind == Token::WORD && token.text.compare(0, 4, "type") == 0 &&
            parseInteger(token.text.substr(4), v) && v >= 0 && v <= UINT32_MAX)
        {
            out = static_cast<uint32_t>(v);
            return true;
        }
        return fail("unknown property type '" + token.text + "'");
    }

    // Values of a signature from tokens[first..]; the tokens must be used up exactly.
    bool values(const char* signature, const std::vector<Token>& tokens, size_t first, size_t last,
                std::vector<Field>& out, const std::string& typeName)
    {
        // The caller guarantees that last is not below first; otherwise this unsigned difference
        // would wrap.
        const size_t given = last - first;
        const size_t full = std::strlen(signature);
        size_t required = full;
        // Only kinds at the end of the signature can be optional, as the tokens are matched by
        // position. For Position, "ffP", this gives two required values out of three.
        while (required > 0 && optionalKind(signature[required - 1]))
        {
            --required;
        }
        if (given < required || given > full)
        {
            const std::string count = required == full
                                          ? std::to_string(full)
                                          : std::to_string(required) + " or " + std::to_string(full);
            return fail(typeName + " takes " + count + " value(s), got " + std::to_string(given));
        }
        for (size_t k = 0; k < full; ++k)
        {
            Field field;
            field.kind = signature[k];
            // An omitted optional value still gets its field, with the number 0, so the list has
            // one entry for each signature letter: "Position 10 20" yields three fields.
            if (k >= given)
            {
                out.push_back(field);
                continue;
            }
            const Token& token = tokens[first + k];
            switch (field.kind)
            {
            case FieldKind::FLOAT:
                if (!floating(token, field.f))
                {
                    return false;
                }
                break;
            case FieldKind::SIGNED:
                if (!integer(token, field.i, INT32_MIN, INT32_MAX))
                {
                    return false;
                }
                break;
            case FieldKind::UNSIGNED:
                if (!integer(token, field.i, 0, UINT32_MAX))
                {
                    return false;
                }
                break;
            case FieldKind::BOOL:
                // Besides the two words, any byte value is accepted, because a stored flag other
                // than 0 or 1 is printed as a number and has to survive the way back.
                if (token.kind == Token::WORD && (token.text == "true" || token.text == "false"))
                {
                    field.i = token.text == "true" ? 1 : 0;
                }
                else if (!integer(token, field.i, 0, 255))
                {
                    return false;
                }
                break;
            case FieldKind::BYTE:
                if (!integer(token, field.i, 0, 255))
                {
                    return false;
                }
                break;
            case FieldKind::STRING:
                if (!string(token, field.s))
                {
                    return false;
                }
                break;
            case FieldKind::BLEND:
                if (!blend(token, field.i))
                {
                    return false;
                }
                break;
            case FieldKind::EVENTS:
                if (!events(token, field.i))
                {
                    return false;
                }
                break;
            default:
                // The position, size, scale and target kinds come here, each with its own list
                // from enumNames.
                if (!enumeration(token, enumNames(field.kind), field.i))
                {
                    return false;
                }
                break;
            }
            out.push_back(std::move(field));
        }
        return true;
    }

    // name: Type values... [platform N]
    bool property(const Line& line, size_t first, Property& p)
    {
        // first is the index of the name: 0 for a regular property and 1 after the word 'extra'.
        // The colon and the type follow it, so the values start at first + 3.
        const std::vector<Token>& t = line.tokens;
        p.line = line.number;
        if (t.size() < first + 3 || t[first + 1].kind != Token::COLON)
        {
            return fail("expected 'name: Type values...'");
        }
        if (!name(t[first], p.name) || !propertyType(t[first + 2], p.type))
        {
            return false;
        }
        size_t last = t.size();
        // Looks for the suffix from the end and requires at least the three leading tokens before
        // it. In 'fntFile: FontFile "a.fnt" platform 2' it cuts last from 6 to 4, leaving one
        // value. A quoted "platform" is a string token and stays a value.
        if (last >= first + 5 && t[last - 2].kind == Token::WORD && t[last - 2].text == "platform")
        {
            int64_t platform;
            if (!integer(t[last - 1], platform, 0, 255))
            {
                return false;
            }
            p.platform = static_cast<uint8_t>(platform);
            last -= 2;
        }
        const PropertyTypeInfo* info = propertyTypeInfo(p.type);
        // A type outside the table gets the empty signature, so any value after it is an error.
        return values(info ? info->signature : "", t, first + 3, last, p.fields, t[first + 2].text);
    }

    // Hands out the next stored line and makes it the one that fail() reports; null means the text
    // ended inside a block. The pointers stay valid because the list does not change after lexing.
    const Line* nextLine()
    {
        if (next >= lines.size())
        {
            return nullptr;
        }
        const Line* line = &lines[next++];
        current = line->number;
        return line;
    }

    static bool isEnd(const Line& line)
    {
        // The kind is compared too, so a quoted "end" is an ordinary name.
        return line.tokens[0].kind == Token::WORD && line.tokens[0].text == "end";
    }

    bool unclosed(const char* what, int opened)
    {
        // Points at the line that opened the block, since the place where the text ran out says
        // little about which 'end' is missing.
        return failAt(opened, std::string("'") + what + "' block is not closed with 'end'");
    }

    // sequence ID "name" DURATION [chain N]
    bool sequence(const Line& head, Sequence& s)
    {
        const std::vector<Token>& t = head.tokens;
        s.line = head.number;
        // Four tokens without a chain, six with one; five would mean 'chain' without its id.
        if (t.size() != 4 && t.size() != 6)
        {
            return fail("expected 'sequence ID \"name\" DURATION [chain ID]'");
        }
        int64_t id;
        if (!integer(t[1], id, 0, UINT32_MAX) || !string(t[2], s.name) || !floating(t[3], s.duration))
        {
            return false;
        }
        s.id = static_cast<uint32_t>(id);
        if (t.size() == 6)
        {
            int64_t chain;
            // If integer() has already reported a problem, its message stays and this one is
            // ignored.
            if (t[4].text != "chain" || !integer(t[5], chain, INT32_MIN, INT32_MAX))
            {
                return fail("expected 'chain ID' after the duration");
            }
            s.chainedId = static_cast<int32_t>(chain);
        }
        // Callbacks and sounds may be mixed in the text, but they go into separate lists, so only
        // the order within each kind is kept.
        while (const Line* line = nextLine())
        {
            if (isEnd(*line))
            {
                return arity(*line, 1);
            }
            const std::vector<Token>& k = line->tokens;
            if (k[0].text == "callback" && k[0].kind == Token::WORD)
            {
                CallbackKey key;
                if (!arity(*line, 4) || !floating(k[1], key.time) || !string(k[2], key.name) ||
                    !target(k[3], key.target))
                {
                    return false;
                }
                s.callbacks.push_back(std::move(key));
            }
            else if (k[0].text == "sound" && k[0].kind == Token::WORD)
            {
                SoundKey key;
                if (!arity(*line, 6) || !floating(k[1], key.time) || !string(k[2], key.file) ||
                    !floating(k[3], key.pitch) || !floating(k[4], key.pan) || !floating(k[5], key.gain))
                {
                    return false;
                }
                s.sounds.push_back(std::move(key));
            }
            else
            {
                return fail("expected 'callback', 'sound' or 'end' in a sequence");
            }
        }
        return unclosed("sequence", head.number);
    }

    bool node(const Line& head, Node& n, int depth)
    {
        // Checked on entry to each recursion, before a line of the block is read. The root has
        // depth 0, so a node at depth 200 is accepted and its child is not.
        if (depth > MAX_DEPTH)
        {
            return fail("nodes nested too deeply");
        }
        n.line = head.number;
        if (head.tokens.size() != 2 || !name(head.tokens[1], n.className))
        {
            return fail("expected 'node ClassName'");
        }
        while (const Line* line = nextLine())
        {
            const std::vector<Token>& t = line->tokens;
            // Comes before the colon test, so a property whose name is "end" has to be quoted;
            // printName does that.
            if (isEnd(*line))
            {
                return arity(*line, 1);
            }
            // A colon in second place marks a property whatever the first word is, so even "node:
            // Float 1" is read as a property called "node".
            if (t.size() >= 2 && t[1].kind == Token::COLON)
            {
                n.properties.emplace_back();
                if (!property(*line, 0, n.properties.back()))
                {
                    return false;
                }
                continue;
            }
            const std::string& head2 = t[0].kind == Token::WORD ? t[0].text : std::string();
            if (head2 == "extra")
            {
                n.extras.emplace_back();
                if (!property(*line, 1, n.extras.back()))
                {
                    return false;
                }
            }
            else if (head2 == "node")
            {
                n.children.emplace_back();
                // Recursion fills the child in place. It adds grandchildren to the child's own
                // list and leaves n.children alone, so the reference stays valid while the child
                // is read.
                if (!node(*line, n.children.back(), depth + 1))
                {
                    return false;
                }
            }
            else if (head2 == "controller")
            {
                if (!arity(*line, 2) || !string(t[1], n.controller))
                {
                    return false;
                }
            }
            else if (head2 == "member")
            {
                if (t.size() < 2 || !target(t[1], n.memberType))
                {
                    return false;
                }
                // The type decides how many tokens are right: 'member none' stands alone, while
                // any other target needs the member's name after it.
                if (n.memberType == 0 ? !arity(*line, 2) : (!arity(*line, 3) || !name(t[2], n.memberName)))
                {
                    return false;
                }
            }
            else if (head2 == "animate")
            {
                n.timelines.emplace_back();
                if (!timeline(*line, n.timelines.back()))
                {
                    return false;
                }
            }
            else
            {
                return fail("expected a property ('name: Type values'), 'extra', 'member', 'controller', "
                            "'animate', 'node' or 'end'");
            }
        }
        return unclosed("node", head.number);
    }

    // Reads one 'animate ID' block. Each line in it names an animated property and opens an inner
    // block of keys with its own 'end', so the text has two levels to close.
    bool timeline(const Line& head, NodeTimeline& timeline)
    {
        int64_t id;
        timeline.line = head.number;
        if (!arity(head, 2) || !integer(head.tokens[1], id, 0, UINT32_MAX))
        {
            return false;
        }
        timeline.sequenceId = static_cast<uint32_t>(id);
        while (const Line* line = nextLine())
        {
            const std::vector<Token>& t = line->tokens;
            if (isEnd(*line))
            {
                return arity(*line, 1);
            }
            AnimatedProperty animated;
            animated.line = line->number;
            if (t.size() != 3 || t[1].kind != Token::COLON || !name(t[0], animated.name) ||
                !propertyType(t[2], animated.type))
            {
                // One condition covers both a wrong shape and a failed name or type; the general
                // message is used only if no precise one was recorded.
                return error.empty() ? fail("expected 'name: Type' of an animated property, or 'end'")
                                     : false;
            }
            if (!keyframes(*line, animated))
            {
                return false;
            }
            timeline.properties.push_back(std::move(animated));
        }
        return unclosed("animate", head.number);
    }

    bool keyframes(const Line& head, AnimatedProperty& animated)
    {
        while (const Line* line = nextLine())
        {
            const std::vector<Token>& t = line->tokens;
            if (isEnd(*line))
            {
                return arity(*line, 1);
            }
            Keyframe key;
            // Kept wide because enumeration() writes 64 bits; the value is narrowed once its range
            // has been checked.
            int64_t easing;
            if (t.size() < 3 || t[0].text != "key" || t[0].kind != Token::WORD)
            {
                return fail("expected 'key TIME EASING [OPTION] values...' or 'end'");
            }
            if (!floating(t[1], key.time) || !enumeration(t[2], names(EASINGS), easing))
            {
                return false;
            }
            key.easing = static_cast<uint32_t>(easing);
            // The values begin after 'key', the time and the easing, or one token later if the
            // easing takes an option: 'key 0.5 linear 10 20' against 'key 0.5 elasticIn 0.3 10 20'
            // when elasticIn has one.
            size_t first = 3;
            if (layoutreader::easingHasOption(static_cast<int>(key.easing)))
            {
                if (t.size() < 4)
                {
                    return fail("easing " + t[2].text + " takes a rate or period after it");
                }
                if (!floating(t[3], key.option))
                {
                    return false;
                }
                first = 4;
            }
            // Uses the keyframe signature, which can differ from the property's: Position takes
            // "ffP" as a property but only "ff" in a key. The type name in the message comes from
            // the third token of the line that opened the block.
            if (!values(keyframeSignature(animated.type), t, first, t.size(), key.value,
                        "a keyframe of " + head.tokens[2].text))
            {
                return false;
            }
            animated.keyframes.push_back(std::move(key));
        }
        return unclosed(animated.name.c_str(), head.number);
    }

    std::string fileName;
    std::vector<Line> lines;
    // Index of the first line not yet consumed; document() and nextLine() are the two places that
    // advance it.
    size_t next = 0;
    // Starts at 1 so that a message has a line number even before one has been read.
    int current = 1;
    bool haveRoot = false;
};

// ---- Printing -------------------------------------------------------------------------------------------

std::string quote(const std::string& text)
{
    // Writes a string in the form lexString reads, so that it stays on one line and a quote or
    // backslash inside it does not end or alter it.
    std::string out = "\"";
    for (const char c : text)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += c;
        }
        else if (c == '\n')
        {
            out += "\\n";
        }
        else if (c == '\t')
        {
            out += "\\t";
        }
        else if (u < 0x20 || u == 0x7F)
        {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", u);
            out += buffer;
        }
        else
        {
            out += c;
        }
    }
    return out + "\"";
}

// Tells whether a name can stand without quotes and still come back from the lexer as one word
// that starts no statement.
bool isPlainName(const std::string& text)
{
    if (text.empty())
    {
        return false;
    }
    for (const char c : text)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        // The range test comes first, so a NUL is caught before strchr, which would match its own
        // terminator.
        if (u <= 0x20 || u == 0x7F || std::strchr("#:\"", c) != nullptr)
        {
            return false;
        }
    }
    // Words that open statements would read back as those statements.
    static const char* const KEYWORDS[] = {"end", "node", "extra", "member", "controller", "animate", "key"};
    for (const char* keyword : KEYWORDS)
    {
        if (text == keyword)
        {
            return false;
        }
    }
    return true;
}

std::string printName(const std::string& text)
{
    return isPlainName(text) ? text : quote(text);
}

std::string printEnum(Names list, int64_t value)
{
    // The counterpart of enumeration(): a number beyond the list is printed as digits, which that
    // function accepts.
    if (value >= 0 && static_cast<size_t>(value) < list.count)
    {
        return list.names[value];
    }
    return std::to_string(value);
}

std::string printTypeName(uint32_t type)
{
    const PropertyTypeInfo* info = propertyTypeInfo(type);
    // The "typeN" form is read back by propertyType().
    return info ? info->name : "type" + std::to_string(type);
}

// Puts a blank before each value, so callers append the result directly after a type or an easing,
// and an empty list adds nothing.
std::string printFields(const std::vector<Field>& fields)
{
    std::string out;
    // Trailing optional zeros are left out.
    size_t count = fields.size();
    // Position 10 20 with a third field of 0 prints as "10 20", and with 4 as "10 20 percent".
    // values() puts the zero back.
    while (count > 0 && optionalKind(fields[count - 1].kind) && fields[count - 1].i == 0)
    {
        --count;
    }
    for (size_t k = 0; k < count; ++k)
    {
        const Field& field = fields[k];
        out += ' ';
        switch (field.kind)
        {
        case FieldKind::FLOAT:
            out += printFloat(field.f);
            break;
        case FieldKind::BOOL:
            out += field.i == 0 ? "false" : field.i == 1 ? "true" : std::to_string(field.i);
            break;
        case FieldKind::STRING:
            out += quote(field.s);
            break;
        case FieldKind::BLEND:
        {
            // Starts from the digits and replaces them if the factor has a name.
            std::string text = std::to_string(field.i);
            for (const BlendName& b : BLENDS)
            {
                if (b.value == field.i)
                {
                    text = b.name;
                }
            }
            out += text;
            break;
        }
        case FieldKind::EVENTS:
        {
            std::string text;
            int64_t rest = field.i;
            for (size_t i = 0; i < sizeof EVENTS / sizeof EVENTS[0]; ++i)
            {
                if (rest & (int64_t(1) << i))
                {
                    text += (text.empty() ? "" : "|") + std::string(EVENTS[i]);
                    rest &= ~(int64_t(1) << i);
                }
            }
            // The names are used only if they account for every bit. 257 prints as
            // "touchDown|valueChanged", but 513 has bit 9, which has no name, so the whole number
            // is printed. Zero has no names either and prints as "0".
            out += (rest != 0 || text.empty()) ? std::to_string(field.i) : text;
            break;
        }
        case FieldKind::POSITION_TYPE:
        case FieldKind::SIZE_TYPE:
        case FieldKind::SCALE_TYPE:
        case FieldKind::TARGET:
            out += printEnum(enumNames(field.kind), field.i);
            break;
        default:
            out += std::to_string(field.i);
            break;
        }
    }
    return out;
}

void printProperty(std::string& out, const std::string& indent, const char* prefix, const Property& p)
{
    out += indent + prefix + printName(p.name) + ": " + printTypeName(p.type) + printFields(p.fields);
    // Platform 0 is what the parser assumes without the suffix, so it is left out.
    if (p.platform != 0)
    {
        out += " platform " + std::to_string(p.platform);
    }
    out += '\n';
}

// Writes a node and its subtree, two blanks deeper per level. The order of kinds is fixed here,
// while the parser takes them mixed, so a hand-written file may come out rearranged; the order
// within each kind is kept.
void printNode(std::string& out, const Node& n, const std::string& indent, bool scripted)
{
    out += indent + "node " + printName(n.className) + "\n";
    const std::string in = indent + "  ";
    // Written for each node of a scripted document, even when empty. Elsewhere it is left out,
    // since checkDocument refuses a controller there.
    if (scripted)
    {
        out += in + "controller " + quote(n.controller) + "\n";
    }
    if (n.memberType != 0)
    {
        out +=
            in + "member " + printEnum(names(TARGETS), n.memberType) + " " + printName(n.memberName) + "\n";
    }
    for (const Property& p : n.properties)
    {
        printProperty(out, in, "", p);
    }
    for (const Property& p : n.extras)
    {
        printProperty(out, in, "extra ", p);
    }
    for (const NodeTimeline& timeline : n.timelines)
    {
        out += in + "animate " + std::to_string(timeline.sequenceId) + "\n";
        for (const AnimatedProperty& animated : timeline.properties)
        {
            out += in + "  " + printName(animated.name) + ": " + printTypeName(animated.type) + "\n";
            for (const Keyframe& key : animated.keyframes)
            {
                out += in + "    key " + printFloat(key.time) + " " + printEnum(names(EASINGS), key.easing);
                // Has to be the same test as in Parser::keyframes: if the two disagreed, the
                // option would be taken for the first value, or the other way round.
                if (layoutreader::easingHasOption(static_cast<int>(key.easing)))
                {
                    out += " " + printFloat(key.option);
                }
                out += printFields(key.value) + "\n";
            }
            out += in + "  end\n";
        }
        out += in + "end\n";
    }
    for (const Node& child : n.children)
    {
        printNode(out, child, in, scripted);
    }
    out += indent + "end\n";
}

} // namespace

bool parseText(const std::string& text, const std::string& fileName, Document& document, std::string& error)
{
    // Starts from defaults, so nothing from an earlier use remains. After a failure the document
    // holds whatever was read up to that point and should not be used.
    document = Document();
    Parser parser(fileName);
    // The order is required: document() reads the lines that lex() stores.
    if (!parser.lex(text) || !parser.document(document))
    {
        error = parser.error;
        return false;
    }
    return true;
}

bool checkDocument(const Document& document, const std::string& fileName, std::string& error)
{
    std::set<uint32_t> ids;
    auto failAt = [&](int line, const std::string& message)
    {
        error = fileName + ":" + std::to_string(line) + ": " + message;
        return false;
    };
    for (const Sequence& s : document.sequences)
    {
        // Collects the ids and detects duplicates in one step, since insert reports whether the id
        // was new.
        if (!ids.insert(s.id).second)
        {
            return failAt(s.line, "sequence id " + std::to_string(s.id) + " used twice");
        }
    }
    // -1 means no sequence. Other negative ids are refused before the cast, which would otherwise
    // turn them into large unsigned ids that might match.
    auto known = [&](int64_t id)
    { return id == -1 || (id >= 0 && ids.count(static_cast<uint32_t>(id)) != 0); };
    // A second pass, so that a sequence may chain to one defined after it.
    for (const Sequence& s : document.sequences)
    {
        if (!known(s.chainedId))
        {
            return failAt(s.line, "chained sequence " + std::to_string(s.chainedId) + " does not exist");
        }
    }
    if (!known(document.autoPlayId))
    {
        return failAt(1, "auto-play sequence " + std::to_string(document.autoPlayId) + " does not exist");
    }
    // The walk returns nothing, so this flag carries the result. Once it is false the remaining
    // calls return at once, and the first message is kept.
    bool ok = true;
    std::function<void(const Node&)> walk = [&](const Node& n)
    {
        if (!ok)
        {
            return;
        }
        if (!document.scriptControlled && !n.controller.empty())
        {
            ok = failAt(n.line, "'controller' needs a 'scripted' document");
            return;
        }
        if (n.memberType != 0 && n.memberName.empty())
        {
            ok = failAt(n.line, "member without a name");
            return;
        }
        for (const NodeTimeline& timeline : n.timelines)
        {
            // Only existence is checked: a node may have several timelines for the same sequence.
            if (!ids.count(timeline.sequenceId))
            {
                ok = failAt(timeline.line,
                            "sequence " + std::to_string(timeline.sequenceId) + " does not exist");
                return;
            }
        }
        for (const Node& child : n.children)
        {
            walk(child);
        }
    };
    walk(document.root);
    return ok;
}

// Settings equal to their defaults are left out, so a simple document prints as little more than
// its node tree. Sequences come before the root node, though the parser would take them in either
// order.
std::string printText(const Document& document)
{
    std::string out;
    // Without this line the parser keeps the version a new Document starts with, so that default
    // has to equal LB_VERSION for the number to survive a round trip.
    if (document.version != static_cast<uint32_t>(layoutreader::LB_VERSION))
    {
        out += "version " + std::to_string(document.version) + "\n";
    }
    if (document.scriptControlled)
    {
        out += "scripted\n";
    }
    // The string cache is written out only when first use would not give it back.
    Document plain = document;
    plain.strings.clear();
    Bytes withCache;
    Bytes withoutCache;
    std::string ignored;
    // Encodes the document with and without its listed strings and compares the bytes. If they are
    // equal, the order of first use already gives the same cache and the statement would add
    // nothing. If either encoding fails, the statement is left out and the error is dropped.
    if (encode(document, withCache, ignored) && encode(plain, withoutCache, ignored) &&
        withCache != withoutCache)
    {
        out += "strings";
        for (const std::string& text : document.strings)
        {
            out += " " + quote(text);
        }
        out += "\n";
    }
    if (document.autoPlayId != -1)
    {
        out += "autoplay " + std::to_string(document.autoPlayId) + "\n";
    }
    for (const Sequence& s : document.sequences)
    {
        out += "sequence " + std::to_string(s.id) + " " + quote(s.name) + " " + printFloat(s.duration);
        if (s.chainedId != -1)
        {
            out += " chain " + std::to_string(s.chainedId);
        }
        out += "\n";
        for (const CallbackKey& key : s.callbacks)
        {
            out += "  callback " + printFloat(key.time) + " " + quote(key.name) + " " +
                   printEnum(names(TARGETS), key.target) + "\n";
        }
        for (const SoundKey& key : s.sounds)
        {
            out += "  sound " + printFloat(key.time) + " " + quote(key.file) + " " + printFloat(key.pitch) +
                   " " + printFloat(key.pan) + " " + printFloat(key.gain) + "\n";
        }
        out += "end\n";
    }
    printNode(out, document.root, "", document.scriptControlled);
    return out;
}

} // namespace layoutc
