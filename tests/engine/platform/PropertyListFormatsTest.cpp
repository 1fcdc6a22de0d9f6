/*
 * Checks the property list reader on XML, binary and old-style text by parsing lists and comparing
 * the resulting Value trees with ones built by hand. XML and text inputs are literals, while
 * binary ones come from BinaryWriter, which stores encoded objects by index and then lays them out
 * with an offset table and a trailer. Malformed binary lists start either from a good one whose
 * bytes are patched or cut, or from raw objects with bad markers, lengths or references. The
 * refusal loops also check that a failed parse leaves the caller's root as it was.
 */
#include "support/TempFolder.h"

#include "engine/platform/FileUtils.h"
#include "engine/platform/PropertyList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace engine;

namespace
{

// Writes binary property lists object by object, so tests can build both sound and broken ones.
class BinaryWriter
{
public:
    // refSize limits how many objects a list can hold and offsetSize how long it can be: bigEndian
    // drops higher bytes silently, so with one-byte references index 256 would be written as 0.
    explicit BinaryWriter(unsigned refSize = 1, unsigned offsetSize = 2)
        : _refSize(refSize), _offsetSize(offsetSize)
    {
    }

    // Stores the encoded object unchecked and returns its index, which arrays, dictionaries and
    // build take as a reference. Broken objects go in through here, as do empty placeholders that
    // replace fills later.
    size_t raw(const std::string& bytes)
    {
        _objects.push_back(bytes);
        return _objects.size() - 1;
    }
    size_t boolean(bool v) { return raw(std::string(1, char(v ? 0x09 : 0x08))); }
    // The marker's low nibble is the base-two logarithm of the width, so 8 bytes give 0x13. Widths
    // must be 1, 2, 4, 8 or 16: another one gets the 16-byte marker without 16 bytes behind it.
    size_t integer(int64_t v, unsigned bytes = 8)
    {
        unsigned nibble = bytes == 1 ? 0 : bytes == 2 ? 1 : bytes == 4 ? 2 : bytes == 8 ? 3 : 4;
        std::string out(1, char(0x10 | nibble));
        if (bytes == 16)
            out += bigEndian(v < 0 ? ~uint64_t(0) : 0, 8);
        // bigEndian shifts a 64-bit value, so it can give at most 8 bytes. A 16-byte integer has
        // its upper half filled with the sign first: -2 is fifteen bytes of 0xFF, then 0xFE.
        out += bigEndian(uint64_t(v), bytes > 8 ? 8 : bytes);
        return raw(out);
    }
    size_t real(double v)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        return raw(char(0x23) + bigEndian(bits, 8));
    }
    size_t real32(float v)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        return raw(char(0x22) + bigEndian(bits, 4));
    }
    size_t date(double secs)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &secs, 8);
        return raw(char(0x33) + bigEndian(bits, 8));
    }
    size_t data(const std::string& bytes) { return raw(marker(0x4, bytes.size()) + bytes); }
    size_t ascii(const std::string& text) { return raw(marker(0x5, text.size()) + text); }
    size_t utf16(const std::u16string& text)
    {
        // The count is in 16-bit units, not bytes: 神殿 gives marker 0x62 and four bytes, and a
        // surrogate pair counts as two.
        std::string out = marker(0x6, text.size());
        for (char16_t u : text)
            out += bigEndian(u, 2);
        return raw(out);
    }
    size_t array(const std::vector<size_t>& refs, uint8_t type = 0xA) { return raw(arrayBytes(refs, type)); }
    size_t dict(const std::vector<std::pair<size_t, size_t>>& entries)
    {
        // The key references all come before the value references, so an entry's value lies
        // entries.size() references after its key.
        std::string out = marker(0xD, entries.size());
        for (const auto& e : entries)
            out += bigEndian(e.first, _refSize);
        for (const auto& e : entries)
            out += bigEndian(e.second, _refSize);
        return raw(out);
    }
    // Fills in an object written earlier, so it can refer to objects written after it.
    void replace(size_t index, const std::string& bytes) { _objects[index] = bytes; }
    std::string arrayBytes(const std::vector<size_t>& refs, uint8_t type = 0xA) const
    {
        std::string out = marker(type, refs.size());
        for (size_t r : refs)
            out += bigEndian(r, _refSize);
        return out;
    }

    std::string build(size_t top) const
    {
        std::string out = "bplist00";
        std::vector<uint64_t> offsets;
        for (const std::string& o : _objects)
        {
            offsets.push_back(out.size());
            out += o;
        }
        const uint64_t tableOffset = out.size();
        for (uint64_t off : offsets)
            out += bigEndian(off, _offsetSize);
        // The trailer is 32 bytes: six zero bytes, two one-byte sizes and three eight-byte
        // numbers. patchTrailer and the field constants below depend on this layout.
        out += std::string(6, '\0');
        out += char(_offsetSize);
        out += char(_refSize);
        out += bigEndian(_objects.size(), 8);
        out += bigEndian(top, 8);
        out += bigEndian(tableOffset, 8);
        return out;
    }

    static std::string bigEndian(uint64_t v, unsigned n)
    {
        std::string out(n, '\0');
        for (unsigned i = 0; i < n; ++i)
            out[n - 1 - i] = char((v >> (8 * i)) & 0xFF);
        return out;
    }

private:
    static std::string marker(uint8_t type, size_t count)
    {
        // Counts up to 14 fit in the low nibble; 15 there says that an integer object with the
        // count follows. A string of 40 ASCII characters thus starts with 0x5F, 0x13 and eight
        // bytes ending in 0x28.
        if (count < 15)
            return std::string(1, char((type << 4) | count));
        return std::string(1, char((type << 4) | 0xF)) + char(0x13) + bigEndian(count, 8);
    }

    unsigned _refSize;
    unsigned _offsetSize;
    std::vector<std::string> _objects;
};

// Trailer fields, counted from the end of the list.
void patchTrailer(std::string& list, size_t fieldOffset, uint64_t v, unsigned n)
{
    // Here n must be the field's own width, or the neighbouring fields change too. The list must
    // still have its full trailer, because the position is found by subtracting 32 from the size.
    const std::string bytes = BinaryWriter::bigEndian(v, n);
    list.replace(list.size() - 32 + fieldOffset, n, bytes);
}
constexpr size_t kOffsetSizeField = 6;
constexpr size_t kRefSizeField = 7;
constexpr size_t kCountField = 8;
constexpr size_t kTopField = 16;
constexpr size_t kTableField = 24;

bool parse(const std::string& bytes, Value& root)
{
    return PropertyList::parse(bytes.data(), bytes.size(), root);
}

const char kTemple[] = "\xE7\xA5\x9E\xE6\xAE\xBF"; // 神殿 in UTF-8

// The shared content: what XML and binary lists give.
Value expectedContent()
{
    ValueMap deep{{"deep", Value(3.25)}};
    ValueVector list{Value(1), Value("two"), Value(deep)};
    ValueMap nested{{"inner", Value("value")}};
    // The lists store 4294967301 for wide, which is 2^32 + 5, and the cut to 32 bits leaves 5.
    // There is no blob entry because data is dropped.
    ValueMap map{
        {"name", Value("Temple")}, {"count", Value(42)},      {"negative", Value(-7)},  {"wide", Value(5)},
        {"ratio", Value(1.5)},     {"enabled", Value(true)},  {"hidden", Value(false)}, {"list", Value(list)},
        {"nested", Value(nested)}, {"title", Value(kTemple)},
    };
    return Value(map);
}

const char kXmlContent[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>name</key><string>Temple</string>
    <key>count</key><integer>42</integer>
    <key>negative</key><integer>-7</integer>
    <key>wide</key><integer>4294967301</integer>
    <key>ratio</key><real>1.5</real>
    <key>enabled</key><true/>
    <key>hidden</key><false/>
    <key>list</key><array><integer>1</integer><string>two</string><dict><key>deep</key><real>3.25</real></dict></array>
    <key>nested</key><dict><key>inner</key><string>value</string></dict>
    <key>title</key><string>神殿</string>
    <key>blob</key><data>AAEC</data>
</dict>
</plist>
)";

std::string binaryContent()
{
    // Braced initializers are evaluated left to right, so a key is numbered before its value. The
    // root comes last, as object 29 of 30, because a dictionary needs the indexes of its contents.
    BinaryWriter w;
    std::vector<std::pair<size_t, size_t>> entries;
    entries.push_back({w.ascii("name"), w.ascii("Temple")});
    entries.push_back({w.ascii("count"), w.integer(42, 1)});
    entries.push_back({w.ascii("negative"), w.integer(-7, 8)});
    entries.push_back({w.ascii("wide"), w.integer(4294967301LL, 8)});
    entries.push_back({w.ascii("ratio"), w.real(1.5)});
    entries.push_back({w.ascii("enabled"), w.boolean(true)});
    entries.push_back({w.ascii("hidden"), w.boolean(false)});
    const size_t deep = w.dict({{w.ascii("deep"), w.real(3.25)}});
    entries.push_back({w.ascii("list"), w.array({w.integer(1, 1), w.ascii("two"), deep})});
    entries.push_back({w.ascii("nested"), w.dict({{w.ascii("inner"), w.ascii("value")}})});
    entries.push_back({w.ascii("title"), w.utf16(u"神殿")});
    entries.push_back({w.ascii("blob"), w.data(std::string("\0\1\2", 3))});
    return w.build(w.dict(entries));
}

// Old-style lists hold only strings: every scalar is its text.
const char kTextContent[] = R"(// the same content
{
    name = Temple;
    count = 42;
    negative = -7;
    wide = 4294967301;
    ratio = 1.5;
    enabled = YES;
    hidden = NO;
    list = (1, "two", { deep = 3.25; });
    nested = { inner = value; };
    title = "\U795E\U6BBF";
    blob = <00 0102>;
}
)";

Value expectedTextContent()
{
    // Scalars keep their spelling, so wide is not cut to 32 bits and YES does not become a
    // boolean.
    ValueMap deep{{"deep", Value("3.25")}};
    ValueVector list{Value("1"), Value("two"), Value(deep)};
    ValueMap nested{{"inner", Value("value")}};
    ValueMap map{
        {"name", Value("Temple")},     {"count", Value("42")},  {"negative", Value("-7")},
        {"wide", Value("4294967301")}, {"ratio", Value("1.5")}, {"enabled", Value("YES")},
        {"hidden", Value("NO")},       {"list", Value(list)},   {"nested", Value(nested)},
        {"title", Value(kTemple)},
    };
    return Value(map);
}

std::string nestedArrays(int depth)
{
    BinaryWriter w;
    // The innermost array is empty but counts as a level, so the loop adds depth - 1 more. Each
    // level is one object, and one-byte references allow 256 of them.
    size_t inner = w.array({});
    for (int i = 1; i < depth; ++i)
        inner = w.array({inner});
    return w.build(inner);
}

std::string nestedText(int depth)
{
    return std::string(size_t(depth), '(') + std::string(size_t(depth), ')');
}

} // namespace

TEST(PropertyListFormats, TheSameContentReadsTheSameInEveryFormat)
{
    Value fromXml;
    Value fromBinary;
    Value fromText;
    ASSERT_TRUE(parse(kXmlContent, fromXml));
    ASSERT_TRUE(parse(binaryContent(), fromBinary));
    ASSERT_TRUE(parse(kTextContent, fromText));
    EXPECT_EQ(fromXml, expectedContent()) << fromXml.getDescription();
    EXPECT_EQ(fromBinary, expectedContent()) << fromBinary.getDescription();
    EXPECT_EQ(fromText, expectedTextContent()) << fromText.getDescription();
    EXPECT_EQ(fromBinary.asValueMap().count("blob"), 0u);
    EXPECT_EQ(fromText.asValueMap().count("blob"), 0u);
}

TEST(PropertyListFormats, FileUtilsReadsEveryFormat)
{
    const std::string binary = binaryContent();
    ValueMap map = FileUtils::getInstance()->getValueMapFromData(binary.data(), int(binary.size()));
    EXPECT_EQ(Value(map), expectedContent());

    TempFolder folder;
    const std::string textPath = folder.write("list.plist", "( a, { b = c; } )");
    ValueVector vector = FileUtils::getInstance()->getValueVectorFromFile(textPath);
    ASSERT_EQ(vector.size(), 2u);
    EXPECT_EQ(vector[1].asValueMap().at("b").asString(), "c");

    // Both files are named .plist, so the format has to be told from the bytes and not from the
    // name.
    const std::string binaryPath = folder.write("map.plist", binary);
    EXPECT_EQ(Value(FileUtils::getInstance()->getValueMapFromFile(binaryPath)), expectedContent());
}

TEST(BinaryPropertyList, ObjectKindsAndWidths)
{
    BinaryWriter w(2, 4);
    const std::string longText(40, 'x');
    const size_t shared = w.ascii("shared");
    // The values make a wrong width or sign show: 200 in one byte would be -56 if read as signed,
    // and 65535 in two bytes would be -1. Elements left out leave no gap, so 17 elements give 12
    // values in the same order.
    std::vector<size_t> elements = {
        w.integer(200, 1),                 // unsigned byte
        w.integer(65535, 2),               // unsigned short
        w.integer(int64_t(0xFFFFFFFF), 4), // 32 bits read as -1 once cut
        w.integer(-2, 16),                 // 128-bit
        w.real32(0.25f),
        w.ascii(longText),       // length after the marker
        w.utf16(u"\U0001F600!"), // surrogate pair
        w.utf16(u"\xFEFFmark"),  // a leading U+FEFF is text, not a byte-order mark
        shared,
        shared,                            // one object referenced twice
        w.date(1.0),                       // left out
        w.raw(std::string("\x80\x01", 2)), // UID, left out
        w.raw(std::string(1, char(0x00))), // null, left out
        w.array({shared}, 0xC),            // set, left out
        w.raw(std::string(1, char(0x70))), // unknown marker, left out
        w.ascii("caf\xC3\xA9"),            // UTF-8 where ASCII is expected stays as it is
        w.ascii("caf\xE9"),                // other high bytes read as Latin-1
    };
    const size_t top = w.array(elements);
    Value root;
    ASSERT_TRUE(parse(w.build(top), root));
    ValueVector expected{Value(200),
                         Value(65535),
                         Value(-1),
                         Value(-2),
                         Value(0.25),
                         Value(longText),
                         Value("\xF0\x9F\x98\x80!"),
                         Value("\xEF\xBB\xBFmark"),
                         Value("shared"),
                         Value("shared"),
                         Value("caf\xC3\xA9"),
                         Value("caf\xC3\xA9")};
    EXPECT_EQ(root, Value(expected)) << root.getDescription();
}

TEST(BinaryPropertyList, UnusableKeysAndBrokenTextAreLeftOutOrReplaced)
{
    BinaryWriter w;
    // An unusable key or value drops the whole entry, while a lone surrogate costs just itself: it
    // becomes U+FFFD, the bytes EF BF BD, and the letters around it stay.
    const size_t top = w.dict({
        {w.integer(1, 1), w.ascii("number key")}, // keys must be strings
        {w.ascii("lone"), w.utf16(u"a\xD800z")},  // a lone surrogate
        {w.ascii("when"), w.date(0)},             // a date
        {w.ascii("kept"), w.boolean(true)},
    });
    Value root;
    ASSERT_TRUE(parse(w.build(top), root));
    ValueMap expected{{"lone", Value("a\xEF\xBF\xBDz")}, {"kept", Value(true)}};
    EXPECT_EQ(root, Value(expected)) << root.getDescription();
}

TEST(BinaryPropertyList, NestingUpToTheCapIsRead)
{
    Value root;
    // The cap counts the innermost, empty array too; one level more is among the refused lists
    // below.
    EXPECT_TRUE(parse(nestedArrays(PropertyList::MAX_DEPTH), root));
    // What was read can be written as XML and read back.
    const std::string xml = PropertyList::serialize(root);
    Value again;
    ASSERT_TRUE(parse(xml, again));
    EXPECT_EQ(again, root);
}

TEST(BinaryPropertyList, BrokenListsAreRefused)
{
    // This list is 281 bytes long: the header, 181 bytes of objects, the offset table at 189 with
    // two bytes for each of the 30 objects, and the trailer at 249.
    const std::string good = binaryContent();
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"magic only", "bplist00"});
    cases.push_back({"truncated trailer", good.substr(0, good.size() - 5)});
    cases.push_back({"cut in the middle", good.substr(0, good.size() / 2)});
    {
        std::string b = good;
        b[7] = '1';
        cases.push_back({"unknown version", b});
    }
    for (uint64_t size : {0u, 9u})
    {
        std::string b = good;
        patchTrailer(b, kOffsetSizeField, size, 1);
        cases.push_back({"bad offset size", b});
        b = good;
        patchTrailer(b, kRefSizeField, size, 1);
        cases.push_back({"bad reference size", b});
    }
    // Zero leaves no object to be the root. 281 objects would need a table of 562 bytes, longer
    // than the list, and the largest count no longer fits in 64 bits once doubled.
    for (uint64_t count : {uint64_t(0), uint64_t(1) << 40, ~uint64_t(0), uint64_t(good.size())})
    {
        std::string b = good;
        patchTrailer(b, kCountField, count, 8);
        cases.push_back({"bad object count", b});
    }
    {
        std::string b = good;
        patchTrailer(b, kTopField, 1000, 8);
        cases.push_back({"top object out of range", b});
    }
    // The second value, 241, lies inside the list, but a 60-byte table from there would run into
    // the trailer at 249. 3 is inside the header, and the last value wraps past zero once the
    // table's size is added.
    for (uint64_t table : {uint64_t(good.size()), uint64_t(good.size() - 40), uint64_t(3), ~uint64_t(0) - 4})
    {
        std::string b = good;
        patchTrailer(b, kTableField, table, 8);
        cases.push_back({"offset table outside the list", b});
    }
    {
        BinaryWriter w;
        const size_t top = w.array({w.boolean(true), 7}); // object 7 does not exist
        cases.push_back({"reference out of range", w.build(top)});
    }
    {
        BinaryWriter w;
        w.raw("");
        w.replace(0, w.arrayBytes({0}));
        cases.push_back({"array holding itself", w.build(0)});
    }
    {
        BinaryWriter w;
        const size_t key = w.ascii("k");
        w.raw(""); // object 1: a dictionary holding object 2, which holds object 1
        w.raw("");
        // 0xD1 is a dictionary with one entry: key reference 0, then value reference 2.
        w.replace(1, std::string(1, char(0xD1)) + char(key) + char(2));
        w.replace(2, w.arrayBytes({1}));
        cases.push_back({"cycle through a dictionary", w.build(1)});
    }
    {
        BinaryWriter w;
        size_t level = w.array({w.boolean(true)});
        // Only 62 small objects, yet following each reference would give 4^60 copies of the
        // innermost array. Sharing an object is allowed, as ObjectKindsAndWidths shows, so a
        // repeated reference alone is no ground for refusal.
        for (int i = 0; i < 60; ++i)
            level = w.array({level, level, level, level}); // four copies per level
        cases.push_back({"exponential expansion", w.build(level)});
    }
    cases.push_back({"nested too deeply", nestedArrays(PropertyList::MAX_DEPTH + 1)});
    {
        BinaryWriter w;
        // A length of 2^64 - 1 wraps when added to a position, so the computed end could look as
        // if it were inside the list.
        const size_t s =
            w.raw(std::string(1, char(0x5F)) + char(0x13) + BinaryWriter::bigEndian(~uint64_t(0), 8));
        cases.push_back({"string longer than the list", w.build(w.array({s}))});
        BinaryWriter w2;
        // 2^63 units of two bytes are 2^64 bytes, which wraps to 0 and would pass a check made
        // after multiplying.
        const size_t u = w2.raw(std::string(1, char(0x6F)) + char(0x13) +
                                BinaryWriter::bigEndian(uint64_t(1) << 63, 8) + "ab");
        cases.push_back({"UTF-16 length overflowing", w2.build(w2.array({u}))});
    }
    {
        BinaryWriter w;
        const size_t a =
            w.raw(std::string(1, char(0xAF)) + char(0x12) + BinaryWriter::bigEndian(0x7FFFFFFF, 4));
        cases.push_back({"array count beyond the list", w.build(a)});
        BinaryWriter w2;
        // 0x50 marks an empty ASCII string, in the place where the dictionary's count has to be an
        // integer object.
        const size_t d = w2.raw(std::string(1, char(0xDF)) + char(0x50) + "x");
        cases.push_back({"length that is not an integer", w2.build(d)});
    }
    {
        BinaryWriter w;
        cases.push_back(
            {"integer of 32 bytes", w.build(w.array({w.raw(std::string(1, char(0x15)) + "1234")}))});
        BinaryWriter w2;
        cases.push_back({"real of 2 bytes", w2.build(w2.array({w2.raw(std::string(1, char(0x21)) + "12")}))});
        BinaryWriter w3;
        // Eight bytes are announced and two are there. Read anyway, they would be bytes 9 to 16,
        // taking in the array at 11 and the offset table at 13 and ending just before the trailer
        // at 17, so a bound at the trailer would not catch this.
        cases.push_back({"integer cut off", w3.build(w3.array({w3.raw(std::string(1, char(0x13)) + "12")}))});
    }
    {
        BinaryWriter w;
        // These two lists are well formed and are refused for the kind of their root.
        cases.push_back({"a string root", w.build(w.ascii("alone"))});
        BinaryWriter w2;
        cases.push_back({"a data root", w2.build(w2.data("xy"))});
    }
    {
        // The first object's offset points at the offset table itself.
        std::string b = good;
        // Reads the table's position, 189, back from the last eight bytes. The first entry there
        // belongs to object 0, the key "name", which the root dictionary refers to.
        uint64_t table = 0;
        for (size_t i = b.size() - 8; i < b.size(); ++i)
            table = (table << 8) | uint8_t(b[i]);
        b.replace(size_t(table), 2, BinaryWriter::bigEndian(table, 2));
        cases.push_back({"object offset past the objects", b});
        b.replace(size_t(table), 2, BinaryWriter::bigEndian(2, 2));
        cases.push_back({"object offset in the header", b});
    }
    for (const Case& c : cases)
    {
        Value root(std::string("untouched"));
        EXPECT_FALSE(parse(c.bytes, root)) << c.what;
        EXPECT_EQ(root, Value("untouched")) << c.what;
    }
}

TEST(TextPropertyList, StringsEscapesAndComments)
{
    Value root;
    ASSERT_TRUE(parse(R"(
        /* a block
           comment */ {
        plain = a_$+/:.-Z9;     // every unquoted character
        "quoted key" = "tab\there\nquote\" backslash\\ bell\a";
        single = 'it"s';
        unicode = "\U00e9\UD83D\UDE00";
        octal = "\101\351\0end";
        other = "\q\'";
        empty = "";
        list = ( one, <0a0b>, two, );
        none = ();
        blank = {};
        raw = "神殿
second line";
    })",
                      root));
    // The pair D83D DE00 joins to U+1F600. Octal 351 is 233, or U+00E9, which takes two bytes in
    // UTF-8, and \0 stops at the letter e; the result is seven bytes with a zero among them, hence
    // the explicit length. An unknown escape such as \q gives the character itself, and the data
    // element is dropped from the list.
    ValueMap expected{
        {"plain", Value("a_$+/:.-Z9")},
        {"quoted key", Value("tab\there\nquote\" backslash\\ bell\a")},
        {"single", Value("it\"s")},
        {"unicode", Value("\xC3\xA9\xF0\x9F\x98\x80")},
        {"octal", Value(std::string("A\xC3\xA9\0end", 7))},
        {"other", Value("q'")},
        {"empty", Value("")},
        {"list", Value(ValueVector{Value("one"), Value("two")})},
        {"none", Value(ValueVector{})},
        {"blank", Value(ValueMap{})},
        {"raw", Value(std::string(kTemple) + "\nsecond line")},
    };
    EXPECT_EQ(root, Value(expected)) << root.getDescription();
}

TEST(TextPropertyList, BarePairsAndMarksReadAsADictionary)
{
    Value root;
    // The input starts with a UTF-8 byte-order mark, which is skipped, and has no braces around
    // its pairs, though each pair still ends in a semicolon.
    ASSERT_TRUE(parse("\xEF\xBB\xBF\"greeting\" = \"Hello\";\nitems = (a, b);\n", root));
    ValueMap expected{{"greeting", Value("Hello")}, {"items", Value(ValueVector{Value("a"), Value("b")})}};
    EXPECT_EQ(root, Value(expected));

    ASSERT_TRUE(parse(nestedText(PropertyList::MAX_DEPTH), root));
}

TEST(TextPropertyList, SyntaxErrorsAreRefused)
{
    // Backslashes are doubled, so the parser sees \U, \UD800 and \400; the last is 256, one more
    // than a byte holds. A newline ends a // comment, which makes the final brace of the "fine
    // comment" case a surplus one.
    const std::string cases[] = {
        "{ a = b }", // ';' missing
        "{ a b; }",  // '=' missing
        "{ a = ; }", // value missing
        "{ a = b;",  // never closed
        "( a b )",   // ',' missing
        "( a, , b )",
        "(",
        "{ (x) = y; }", // key is not a string
        "\"never closed",
        "{ a = \"never closed; }",
        "{ /* never closed }",
        "{ a = <0g>; }",  // not hex
        "{ a = <abc>; }", // odd number of digits
        "{ a = <ab; }",
        "{ a = \"\\U\"; }",     // no digits
        "{ a = \"\\UD800\"; }", // lone high surrogate
        "{ a = \"\\UDC00\"; }", // lone low surrogate
        "{ a = \"\\400\"; }",   // octal above a byte
        "{} extra",
        "() )",
        "a = b", // ';' missing at the end
        "a = b; c",
        "\"lonely\"", // a string root
        "lonely",
        "<00>", // data root
        "{ a = b; } // fine comment\n }",
        nestedText(PropertyList::MAX_DEPTH + 1),
        "{ a = { b = { c = ( d, { e = f; } ) ; } ; ; }",
    };
    for (const std::string& text : cases)
    {
        Value root(std::string("untouched"));
        EXPECT_FALSE(parse(text, root)) << text;
        EXPECT_EQ(root, Value("untouched")) << text;
    }
}

TEST(PropertyListFormats, UnknownFormatsAreRefused)
{
    const std::string cases[] = {
        "", "   \n\t", "\x01\x02", "#include", "bplist", "bplist00", std::string("\0\0\0", 3),
    };
    for (const std::string& bytes : cases)
    {
        Value root(1);
        EXPECT_FALSE(parse(bytes, root));
        EXPECT_EQ(root, Value(1));
    }
    Value root;
    // A null pointer is refused even though the length claims four bytes.
    EXPECT_FALSE(PropertyList::parse(nullptr, 4, root));
}
