/*
 * Checks property lists as FileUtils delivers them, and the reading of points, sizes and rects
 * from strings. XML bodies are wrapped by plist(), which adds the declaration and the root
 * element, and mapOf() passes the text to FileUtils, which answers with an empty map when it is
 * refused or its root is no dictionary. The round-trip test writes a map to a temporary file and
 * compares what comes back with a copy adjusted for values that do not survive. The geometry tests
 * stand apart and feed tables of strings to the converters.
 */
#include "support/TempFolder.h"

#include "engine/platform/FileUtils.h"
#include "engine/platform/PlistGeometry.h"
#include "engine/platform/PropertyList.h"

#include <gtest/gtest.h>

using namespace engine;

namespace
{

std::string plist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

// A refused document and an empty dictionary look alike here, because only a map comes back; a
// test that must tell them apart has to call PropertyList::parse.
ValueMap mapOf(const std::string& xml)
{
    return FileUtils::getInstance()->getValueMapFromData(xml.data(), int(xml.size()));
}

} // namespace

TEST(PropertyList, ScalarKindsFollowTheElements)
{
    ValueMap map = mapOf(plist(R"(<dict>
        <key>flag</key><true/>
        <key>off</key><false/>
        <key>one</key><integer>1</integer>
        <key>neg</key><integer> -42 </integer>
        <key>wide</key><integer>4294967297</integer>
        <key>half</key><real>1.5</real>
        <key>exp</key><real>-2.5e3</real>
        <key>text</key><string> spaced &amp; &lt;escaped&gt; </string>
        <key>empty</key><string/>
        <key>utf8</key><string>天空</string>
    </dict>)"));
    struct Case
    {
        const char* key;
        Value::Type type;
        std::string text;
    };
    // Blanks around the number in neg are skipped, while those in text are kept and its entities
    // decoded. wide is 2^32 + 1, so the cut leaves 1. asString gives doubles sixteen decimals,
    // which the expected texts repeat.
    const Case cases[] = {
        {"flag", Value::Type::BOOLEAN, "true"},
        {"off", Value::Type::BOOLEAN, "false"},
        {"one", Value::Type::INTEGER, "1"},
        {"neg", Value::Type::INTEGER, "-42"},
        {"wide", Value::Type::INTEGER, "1"}, // wider integers are cut to 32 bits
        {"half", Value::Type::DOUBLE, "1.5000000000000000"},
        {"exp", Value::Type::DOUBLE, "-2500.0000000000000000"},
        {"text", Value::Type::STRING, " spaced & <escaped> "},
        {"empty", Value::Type::STRING, ""},
        {"utf8", Value::Type::STRING, "天空"},
    };
    EXPECT_EQ(map.size(), std::size(cases));
    for (const Case& c : cases)
    {
        auto it = map.find(c.key);
        // Ends the test before the end iterator of a missing key would be dereferenced.
        ASSERT_NE(it, map.end()) << c.key;
        EXPECT_EQ(it->second.getType(), c.type) << c.key;
        EXPECT_EQ(it->second.asString(), c.text) << c.key;
    }
}

TEST(PropertyList, EntriesWithoutAValueFormAreDropped)
{
    // The whole text has to be a number, so 12abc is dropped and not read as 12. lonely is
    // followed directly by another key, and dropping it must not take the kept entry along.
    ValueMap map = mapOf(plist(R"(<dict>
        <key>when</key><date>2014-01-01T00:00:00Z</date>
        <key>blob</key><data>AAEC</data>
        <key>odd</key><widget/>
        <key>badint</key><integer>12abc</integer>
        <key>badreal</key><real></real>
        <key>lonely</key>
        <key>kept</key><string>yes</string>
        <key>list</key><array><integer>1</integer><date>2014-01-01T00:00:00Z</date><string>two</string></array>
    </dict>)"));
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at("kept").asString(), "yes");
    const ValueVector& list = map.at("list").asValueVector();
    // The date leaves no gap: "two" is the third element in the XML and sits at index 1 here.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].asInt(), 1);
    EXPECT_EQ(list[1].asString(), "two");
}

TEST(PropertyList, MalformedOrForeignRootsGiveEmptyResults)
{
    const std::string inputs[] = {
        "",
        "not xml at all",
        plist("<dict><key>a</key><string>unclosed</dict>"),
        "<root><dict><key>a</key><true/></dict></root>", // not a plist element
        plist("<array><true/></array>"),                // an array root is not a map
        plist("<string>lonely</string>"),
        plist(""),
    };
    for (const std::string& in : inputs)
        EXPECT_TRUE(mapOf(in).empty()) << in;
    EXPECT_TRUE(FileUtils::getInstance()->getValueMapFromData(nullptr, 10).empty());
}

TEST(PropertyList, WrittenValuesReadBackTheSame)
{
    ValueMap inner;
    inner["pi"] = Value(3.141592653589793);
    // With sixteen fixed decimals, as asString gives, this number would be written as 0.
    inner["tiny"] = Value(1e-300);
    inner["name"] = Value("<a & b>");
    ValueVector list;
    list.push_back(Value(-7));
    list.push_back(Value(false));
    list.push_back(Value(ValueVector()));
    list.push_back(Value()); // none: left out
    ValueMap map;
    map["int"] = Value(2147483647);
    map["bool"] = Value(true);
    map["dbl"] = Value(0.1);
    map["float"] = Value(2.5f);
    map["str"] = Value("text with\nnewline and  spaces ");
    map["map"] = Value(inner);
    map["list"] = Value(list);
    map["none"] = Value();
    map["byte"] = Value((unsigned char)5);
    ValueMapIntKey intKeys;
    intKeys[1] = Value(1);
    map["intkeys"] = Value(intKeys);

    TempFolder folder;
    const std::string path = folder.path() + "round.plist";
    ASSERT_TRUE(FileUtils::getInstance()->writeToFile(map, path));
    ValueMap back = FileUtils::getInstance()->getValueMapFromFile(path);

    // An empty value, an unsigned char and a map with integer keys are missing after the round
    // trip. The list loses its trailing empty value too, which leaves -7, false and the empty
    // array.
    ValueMap expected = map;
    expected.erase("none");
    expected.erase("byte");
    expected.erase("intkeys");
    expected["float"] = Value(2.5); // a float is stored as a real and comes back as a double
    ValueVector expectedList = list;
    expectedList.pop_back();
    expected["list"] = Value(expectedList);
    EXPECT_EQ(Value(back), Value(expected)) << Value(back).getDescription();
}

TEST(PropertyList, ArrayRootsReadAsVectors)
{
    TempFolder folder;
    const std::string path =
        folder.write("list.plist", plist("<array><string>a</string><dict><key>k</key><integer>3</integer></dict></array>"));
    ValueVector v = FileUtils::getInstance()->getValueVectorFromFile(path);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1].asValueMap().at("k").asInt(), 3);
    // Asked for as a map, the same file gives nothing because its root is an array; a missing file
    // likewise ends in an empty result.
    EXPECT_TRUE(FileUtils::getInstance()->getValueMapFromFile(path).empty());
    EXPECT_TRUE(FileUtils::getInstance()->getValueVectorFromFile(folder.path() + "missing.plist").empty());
}

TEST(PropertyList, DeepNestingIsRefusedNotOverflowed)
{
    std::string body;
    // The tags are balanced, so the depth is what gets this refused; recursing through 5000 levels
    // could use up the stack.
    for (int i = 0; i < 5000; ++i)
        body += "<array>";
    for (int i = 0; i < 5000; ++i)
        body += "</array>";
    Value root;
    const std::string xml = plist(body);
    EXPECT_FALSE(PropertyList::parse(xml.data(), xml.size(), root));
}

TEST(PlistGeometry, PointsAndSizes)
{
    struct Case
    {
        const char* text;
        float x, y;
    };
    // Malformed text gives zero for both parts: "{3.5,}" does not keep 3.5 as x. One table serves
    // Vec2 and Size because their strings have the same form.
    const Case cases[] = {
        {"{3.5,-2}", 3.5f, -2.0f},
        {" {10, 20} ", 10.0f, 20.0f}, // text outside the braces is ignored; atof skips the blank
        {"{1.123456789,0}", 1.1234567f, 0.0f},
        {"{3.5,}", 0, 0},
        {"{1,2,3}", 0, 0},
        {"3,4", 0, 0},
        {"{{1,2}}", 0, 0},
        {"}1,2{", 0, 0},
        {"{}", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases)
    {
        Vec2 p = PointFromString(c.text);
        EXPECT_FLOAT_EQ(p.x, c.x) << c.text;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.text;
        Size s = SizeFromString(c.text);
        EXPECT_FLOAT_EQ(s.width, c.x) << c.text;
        EXPECT_FLOAT_EQ(s.height, c.y) << c.text;
    }
}

TEST(PlistGeometry, Rects)
{
    struct Case
    {
        const char* text;
        Rect expected;
    };
    // A rect needs two complete inner pairs, the comma between them and the outer braces.
    // Otherwise the result equals a default Rect, and nothing is kept of a part that could be
    // read, such as {1,2} in the third case.
    const Case cases[] = {
        {"{{1,2},{3,4}}", Rect(1, 2, 3, 4)},
        {"{{-1.5, 2}, {30, 40.25}}", Rect(-1.5f, 2, 30, 40.25f)},
        {"{{1,2},{3,4}", Rect()},
        {"{{1,2}{3,4}}", Rect()},
        {"{{1},{3,4}}", Rect()},
        {"{1,2,3,4}", Rect()},
        {"", Rect()},
    };
    for (const Case& c : cases)
    {
        Rect r = RectFromString(c.text);
        EXPECT_FLOAT_EQ(r.origin.x, c.expected.origin.x) << c.text;
        EXPECT_FLOAT_EQ(r.origin.y, c.expected.origin.y) << c.text;
        EXPECT_FLOAT_EQ(r.size.width, c.expected.size.width) << c.text;
        EXPECT_FLOAT_EQ(r.size.height, c.expected.size.height) << c.text;
    }
    // The old content shows that a failed split empties the output instead of leaving earlier
    // parts in it.
    std::vector<std::string> parts{"stale"};
    EXPECT_FALSE(splitWithForm("{a,}", parts));
    EXPECT_TRUE(parts.empty());
}
