/*
 * Checks the reader of compact JSON, a binary form with an 88-byte header and a body of object
 * types, attributes, nodes and strings. The test encoder turns JSON text into such a file, stored
 * or compressed; CompactJsonLoader loads it and its nodes are asked for keys, types and texts.
 * Other tests patch bytes of a stored file at offsets worked out by areasOf and attributeOf,
 * either to get shapes the encoder does not write or to damage it. Nodes hold offsets, not texts,
 * so each call on a node is given the loader.
 */
#include "engine/studio/CompactJson.h"
#include "support/CompactJsonEncoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using studio::CompactJsonLoader;
using studio::CompactJsonNode;

namespace
{

// One member of each kind, at the root and again inside a list, so that the table in the test
// below can name a key, a type and a text for each position.
const char* kDocument = R"({
  "name": "root", "count": 3, "ratio": 0.5, "on": true, "off": false, "nothing": null,
  "child": {"x": 1, "y": "two"},
  "list": [7, "eight", {"k": "v"}, [1, 2]]
})";

// Reads four bytes, lowest first: 01 02 00 00 is 1 + 2 * 256 = 513. The step through uint8_t is
// needed where char is signed; a byte of 0x80 or more would otherwise widen to a negative number
// and fill the upper bits.
uint32_t u32(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// The inverse of u32, in place; the string must already reach to at + 3.
void putU32(std::string& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes[at + i] = char((v >> (8 * i)) & 0xff);
    }
}

// Byte offsets of a stored file's areas.
struct Areas
{
    // Counted from the start of the file, header included. They hold for a stored file; in a
    // compressed one the body has to be inflated first.
    size_t attributes, nodes, strings;
};

Areas areasOf(const std::string& file)
{
    // The header gives the areas' offsets from the start of the body, hence the 88 added to each.
    return {88 + u32(file, 76), 88 + u32(file, 80), 88 + u32(file, 84)};
}

// The attribute record whose key text is `key` in a stored file.
size_t attributeOf(const std::string& file, const char* key)
{
    const Areas a = areasOf(file);
    // An attribute record takes 8 bytes and the node area follows the last one. The second half of
    // a record is the key's offset in the string area.
    for (size_t at = a.attributes; at + 8 <= a.nodes; at += 8)
    {
        if (std::strcmp(file.c_str() + a.strings + u32(file, at + 4), key) == 0)
        {
            return at;
        }
    }
    // The failure marks the test; 0 keeps the caller's index inside the file.
    ADD_FAILURE() << "no attribute " << key;
    return 0;
}

// The parameter says whether the encoder compresses the body; both forms must read the same.
class CompactJsonForms : public ::testing::TestWithParam<bool>
{
};

TEST_P(CompactJsonForms, ReadsEveryShapeOfTheDocument)
{
    const std::string file = qxtest::encodeCompactJsonText(kDocument, GetParam());
    CompactJsonLoader loader;
    ASSERT_TRUE(loader.load(file.data(), file.size()));
    const CompactJsonNode* root = loader.getRootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->valueType(&loader), studio::kCompactObject);
    ASSERT_EQ(root->childCount(), 8);

    struct Expect
    {
        const char* key;
        int type;
        const char* text;
    };
    // The type numbers run from 0 for null over 1 false, 2 true, 3 object, 4 array, 5 string to 6
    // number. Booleans read as the texts "1" and "0", numbers keep their written digits, and null,
    // objects and arrays read as an empty text.
    const Expect members[] = {{"name", 5, "root"}, {"count", 6, "3"},  {"ratio", 6, "0.5"}, {"on", 2, "1"},
                              {"off", 1, "0"},     {"nothing", 0, ""}, {"child", 3, ""},    {"list", 4, ""}};
    for (int i = 0; i < 8; ++i)
    {
        const CompactJsonNode* child = root->child(&loader, i);
        SCOPED_TRACE(members[i].key);
        EXPECT_STREQ(child->keyText(&loader), members[i].key);
        EXPECT_EQ(child->valueType(&loader), members[i].type);
        EXPECT_STREQ(child->valueText(&loader), members[i].text);
    }

    const CompactJsonNode* child = root->findChild(&loader, "child");
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(child->childCount(), 2);
    EXPECT_STREQ(child->findChild(&loader, "y")->valueText(&loader), "two");

    const CompactJsonNode* list = root->findChild(&loader, "list");
    ASSERT_EQ(list->childCount(), 4);
    EXPECT_EQ(list->child(&loader, 0)->valueType(&loader), studio::kCompactNumber);
    EXPECT_STREQ(list->child(&loader, 0)->valueText(&loader), "7");
    // A list element that is a plain value carries its text itself and has no children.
    EXPECT_EQ(list->child(&loader, 0)->childCount(), 0);
    EXPECT_STREQ(list->child(&loader, 1)->valueText(&loader), "eight");
    EXPECT_EQ(list->child(&loader, 2)->valueType(&loader), studio::kCompactObject);
    EXPECT_STREQ(list->child(&loader, 2)->findChild(&loader, "k")->valueText(&loader), "v");
    EXPECT_EQ(list->child(&loader, 3)->valueType(&loader), studio::kCompactArray);
    EXPECT_EQ(list->child(&loader, 3)->childCount(), 2);
    // One past the last index gives null, as does a key that is not there.
    EXPECT_EQ(list->child(&loader, 4), nullptr);
    EXPECT_EQ(root->findChild(&loader, "absent"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(StoredAndCompressed, CompactJsonForms, ::testing::Bool());

TEST(CompactJson, SecondLoadKeepsTheFirstFile)
{
    const std::string first = qxtest::encodeCompactJsonText(R"({"a": 1})", false);
    const std::string second = qxtest::encodeCompactJsonText(R"({"b": 2, "c": 3})", true);
    CompactJsonLoader loader;
    ASSERT_TRUE(loader.load(first.data(), first.size()));
    // The second load reports success yet changes nothing: the root still has the key "a" of the
    // first file.
    EXPECT_TRUE(loader.load(second.data(), second.size()));
    EXPECT_STREQ(loader.getRootNode()->child(&loader, 0)->keyText(&loader), "a");
}

TEST(CompactJson, NullTextReadsEmptyOnlyForStringsAndNeverWritesTheCallersBytes)
{
    std::string file = qxtest::encodeCompactJsonText(R"({"s": "null", "n": "null", "b": "null"})", false);
    // The encoder wrote three strings. The first byte of an attribute record is its type letter,
    // so overwriting it makes the same text "null" read as another kind of value.
    file[attributeOf(file, "n")] = 'T';
    file[attributeOf(file, "b")] = 'P';
    const std::string before = file;
    CompactJsonLoader loader;
    ASSERT_TRUE(loader.load(file.data(), file.size()));
    const CompactJsonNode* root = loader.getRootNode();
    EXPECT_STREQ(root->findChild(&loader, "s")->valueText(&loader), "");
    EXPECT_STREQ(root->findChild(&loader, "n")->valueText(&loader), "null");
    // A boolean is decided from its raw text: "null" does not start with "0".
    EXPECT_EQ(root->findChild(&loader, "b")->valueType(&loader), studio::kCompactTrue);
    // The loader was given the caller's own buffer; comparing it with the copy shows that reading
    // did not write into it.
    EXPECT_EQ(file, before);
}

TEST(CompactJson, OnlyALeadingZeroMakesABooleanFalse)
{
    std::string file = qxtest::encodeCompactJsonText(
        R"({"a": "0", "b": "1", "c": "true", "d": "false", "e": "0.5"})", false);
    for (const char* key : {"a", "b", "c", "d", "e"})
    {
        file[attributeOf(file, key)] = 'O';
    }
    CompactJsonLoader loader;
    ASSERT_TRUE(loader.load(file.data(), file.size()));
    const CompactJsonNode* root = loader.getRootNode();
    // 1 is false and 2 is true. Just the first character counts: "0" and "0.5" are false, while
    // "false" starts with an f and so comes out true.
    const int expected[] = {1, 2, 2, 2, 1};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(root->child(&loader, i)->valueType(&loader), expected[i]) << i;
    }
}

TEST(CompactJson, ObjectWithoutValueTextIsKeyedByItsTypeName)
{
    std::string file = qxtest::encodeCompactJsonText(R"([{"k": 1}])", false);
    const Areas a = areasOf(file);
    // Name the first object type "item" by pointing it at a text appended to the string area.
    const uint32_t offset = uint32_t(file.size() - a.strings);
    file += std::string("item") + '\0';
    // The plain size in the header has to grow with the body: four letters and the closing zero
    // are 5 bytes.
    putU32(file, 64, u32(file, 64) + 5);
    // The object types stand at the start of the body, and the second word of a record is the
    // offset of its name.
    putU32(file, 88 + 4, offset);
    CompactJsonLoader loader;
    ASSERT_TRUE(loader.load(file.data(), file.size()));
    EXPECT_STREQ(loader.getRootNode()->child(&loader, 0)->keyText(&loader), "item");
}

// Each case damages a valid stored file; the loader must refuse it and stay empty.
struct Damage
{
    const char* name;
    // The lambdas below capture nothing, so they convert to this plain function pointer.
    void (*apply)(std::string& file);
};

// The offsets follow the layout: 64 holds the plain size, 68 the compressed size, 80 and 84 the
// node and string areas. A node takes 16 bytes, with the object type index at 0, the attribute
// index at 2, the text at 8 and the child array at 12; nodes + 16 is therefore the second node.
// Pointing that node's children at offset 0 makes the root its own descendant, a loop that a walk
// would not get out of.
const Damage kDamages[] = {
    {"shorter than a header", [](std::string& f) { f.resize(87); }},
    {"plain size over the cap", [](std::string& f) { putU32(f, 64, 0x7fffffff); }},
    {"stored body past the file", [](std::string& f) { putU32(f, 64, u32(f, 64) + 1); }},
    {"compressed size past the file", [](std::string& f) { putU32(f, 68, uint32_t(f.size())); }},
    {"compressed body that does not inflate", [](std::string& f) { putU32(f, 68, uint32_t(f.size() - 88)); }},
    {"node area past the body", [](std::string& f) { putU32(f, 80, u32(f, 64)); }},
    {"string area past the body", [](std::string& f) { putU32(f, 84, u32(f, 64) + 1); }},
    {"root text past the strings", [](std::string& f) { putU32(f, areasOf(f).nodes + 8, 100000); }},
    {"object type index past the table", [](std::string& f) { f[areasOf(f).nodes] = 0x7f; }},
    {"attribute index past the area", [](std::string& f) { f[areasOf(f).nodes + 16 + 2] = 0x7f; }},
    {"child array past the body", [](std::string& f) { putU32(f, areasOf(f).nodes + 12, 100000); }},
    {"child array pointing at the root", [](std::string& f) { putU32(f, areasOf(f).nodes + 16 + 12, 0); }},
    {"no terminated text",
     [](std::string& f)
     {
         const Areas a = areasOf(f);
         // Overwrites the zeros too, so a text would run on past the end of the file.
         for (size_t i = a.strings; i < f.size(); ++i)
         {
             f[i] = 'x';
         }
     }},
};

TEST(CompactJson, RefusesDamagedFiles)
{
    const std::string good = qxtest::encodeCompactJsonText(R"({"a": {"b": [1, 2]}, "c": "d"})", false);
    {
        // Loads the undamaged file first, so that a refusal below comes from the damage. The file
        // is stored, as the damages patch the body in place.
        CompactJsonLoader loader;
        ASSERT_TRUE(loader.load(good.data(), good.size()));
    }
    for (const Damage& damage : kDamages)
    {
        SCOPED_TRACE(damage.name);
        std::string file = good;
        damage.apply(file);
        CompactJsonLoader loader;
        EXPECT_FALSE(loader.load(file.data(), file.size()));
        EXPECT_EQ(loader.getRootNode(), nullptr);
    }
}

TEST(CompactJson, RefusesCompressedBodiesOfAnotherSize)
{
    std::string file = qxtest::encodeCompactJsonText(R"({"a": [1, 2, 3]})", true);
    // The body still inflates, but to one byte less than the header now promises.
    putU32(file, 64, u32(file, 64) + 1);
    CompactJsonLoader loader;
    EXPECT_FALSE(loader.load(file.data(), file.size()));
    EXPECT_FALSE(loader.load(nullptr, 0));
}

TEST(CompactJson, RefusesNestingPastTheLimit)
{
    // Two levels over the limit; the arrays are properly closed, so depth is the reason for the
    // refusal. The 100 levels below show that ordinary nesting still loads.
    const int depth = CompactJsonLoader::kMaxDepth + 2;
    const std::string json = std::string(depth, '[') + std::string(depth, ']');
    const std::string file = qxtest::encodeCompactJsonText(json, true);
    CompactJsonLoader loader;
    EXPECT_FALSE(loader.load(file.data(), file.size()));

    const std::string shallow =
        qxtest::encodeCompactJsonText(std::string(100, '[') + std::string(100, ']'), true);
    CompactJsonLoader accepted;
    EXPECT_TRUE(accepted.load(shallow.data(), shallow.size()));
}

} // namespace
