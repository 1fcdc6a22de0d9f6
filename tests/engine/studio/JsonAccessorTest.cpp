/*
 * Checks JsonAccessor, which reads typed values from a rapidjson document and gives the caller's
 * default where a value cannot be had. The fixture parses one document with a member for each
 * case, and its tests read it through the accessor singleton, which gets the document with each
 * call. A missing member or element is answered with one shared null value, so lookups can be
 * chained without checks between them. The last tests cover parsing itself, its depth limit, and
 * the conversion of text to int.
 */
#include "engine/studio/JsonAccessor.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include <string>

using studio::JsonAccessor;

namespace
{

class JsonAccessorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // "big" is a number past int's range, "whole" a whole number written with a decimal point,
        // and "one" a number that might be taken for a boolean.
        const char* text = R"({"int": 7, "float": 2.5, "t": true, "f": false, "one": 1, "str": "hi",
            "nul": null, "arr": [1.5, "x", null], "obj": {"k": 3}, "big": 1e20, "whole": 12.0})";
        ASSERT_TRUE(JsonAccessor::parse(doc, text, std::strlen(text)));
    }

    rapidjson::Document doc;
    JsonAccessor& json = *JsonAccessor::getInstance();
};

TEST_F(JsonAccessorTest, TypedReadsOfPresentMembers)
{
    EXPECT_EQ(json.readInt(doc, "int", -1), 7);
    EXPECT_FLOAT_EQ(json.readFloat(doc, "float", -1), 2.5f);
    EXPECT_FLOAT_EQ(json.readFloat(doc, "int", -1), 7.0f);
    EXPECT_EQ(json.readInt(doc, "whole", -1), 12);
    // 1e20 does not fit an int and is clamped to the largest one, not replaced by the default.
    EXPECT_EQ(json.readInt(doc, "big", -1), INT_MAX);
    EXPECT_TRUE(json.readBool(doc, "t", false));
    EXPECT_FALSE(json.readBool(doc, "f", true));
    // A member of another type reads as false even though the default is true: the default of
    // readBool stands for a missing or null member, not for a wrong type.
    EXPECT_FALSE(json.readBool(doc, "one", true));
    EXPECT_FALSE(json.readBool(doc, "str", true));
    EXPECT_STREQ(json.readString(doc, "str", nullptr), "hi");
    EXPECT_EQ(json.readArraySize(doc, "arr", -1), 3);
    EXPECT_FLOAT_EQ(json.readFloatAt(doc, "arr", 0, -1), 1.5f);
    EXPECT_STREQ(json.readStringAt(doc, "arr", 1, nullptr), "x");
    EXPECT_EQ(json.readInt(json.member(doc, "obj"), "k", 0), 3);
}

TEST_F(JsonAccessorTest, MissingNullAndWrongTypedReadsGiveTheDefault)
{
    // A member that is there but null counts as missing for the typed reads.
    for (const char* key : {"absent", "nul"})
    {
        SCOPED_TRACE(key);
        EXPECT_EQ(json.readInt(doc, key, 5), 5);
        EXPECT_FLOAT_EQ(json.readFloat(doc, key, 1.5f), 1.5f);
        EXPECT_TRUE(json.readBool(doc, key, true));
        EXPECT_STREQ(json.readString(doc, key, "d"), "d");
        EXPECT_EQ(json.readArraySize(doc, key, 4), 4);
    }
    EXPECT_EQ(json.readInt(doc, "str", 5), 5);
    EXPECT_FLOAT_EQ(json.readFloat(doc, "obj", 1.5f), 1.5f);
    EXPECT_STREQ(json.readString(doc, "int", "d"), "d");
    EXPECT_EQ(json.readArraySize(doc, "obj", 4), 4);
    // Elements follow the same rule: "x" is no number and the third element is null, so both give
    // the default.
    EXPECT_FLOAT_EQ(json.readFloatAt(doc, "arr", 1, 9), 9.0f);
    EXPECT_STREQ(json.readStringAt(doc, "arr", 2, "d"), "d");
    EXPECT_EQ(json.readInt(doc, nullptr, 5), 5);
}

TEST_F(JsonAccessorTest, ElementAccessIsBoundsChecked)
{
    // The array has three elements, so 3 is the first index past its end; -1 must not wrap round
    // to a huge unsigned index.
    for (int index : {-1, 3, 1000})
    {
        EXPECT_TRUE(json.element(json.member(doc, "arr"), index).IsNull()) << index;
        EXPECT_FLOAT_EQ(json.readFloatAt(doc, "arr", index, 9), 9.0f);
        EXPECT_STREQ(json.readStringAt(doc, "arr", index, "d"), "d");
        EXPECT_FALSE(json.hasElement(json.member(doc, "arr"), index));
    }
    // The last element is null, yet it is there: hasElement tells presence, not value.
    EXPECT_TRUE(json.hasElement(json.member(doc, "arr"), 2));
    EXPECT_TRUE(json.memberElement(doc, "obj", 0).IsNull());
    EXPECT_TRUE(json.arrayElement(doc, "str", 0).IsNull());
    EXPECT_FLOAT_EQ(json.arrayElement(doc, "arr", 0).GetFloat(), 1.5f);
}

TEST_F(JsonAccessorTest, PresenceAndTheSharedNull)
{
    // Unlike the typed reads, hasMember tells a null member from an absent one.
    EXPECT_TRUE(json.hasMember(doc, "nul"));
    EXPECT_FALSE(json.hasMember(doc, "absent"));
    EXPECT_FALSE(json.hasMember(json.member(doc, "arr"), "k"));
    const rapidjson::Value& missing = json.member(doc, "absent");
    EXPECT_FALSE(json.isValid(missing));
    EXPECT_TRUE(json.isValid(doc));
    // Reading from the null value gives the default again, so a chain through missing members ends
    // there.
    EXPECT_EQ(json.readInt(missing, "k", 8), 8);
    EXPECT_FALSE(json.hasMember(missing, "k"));
    // Compares addresses, not values: the result is the shared null itself.
    EXPECT_EQ(&json.member(doc, "absent"), &JsonAccessor::nullValue());
    EXPECT_EQ(&json.member(json.member(doc, "int"), "x"), &JsonAccessor::nullValue());
}

TEST(JsonAccessorParse, RefusesBrokenAndTooDeepText)
{
    rapidjson::Document doc;
    for (const std::string& text : {std::string("{\"a\": "), std::string(""), std::string("[1,]")})
    {
        EXPECT_FALSE(JsonAccessor::parse(doc, text.c_str(), text.size())) << text;
        // After a failed parse the document is null, with no half-read tree in it. It is used
        // again for the next text.
        EXPECT_TRUE(doc.IsNull());
    }
    // One level over the limit; the 200 levels below are accepted.
    const int tooDeep = JsonAccessor::kMaxDepth + 1;
    const std::string deep = std::string(tooDeep, '[') + std::string(tooDeep, ']');
    EXPECT_FALSE(JsonAccessor::parse(doc, deep.c_str(), deep.size()));
    // Far deeper than any stack would allow a recursive parser.
    const std::string hostile = std::string(200000, '[');
    EXPECT_FALSE(JsonAccessor::parse(doc, hostile.c_str(), hostile.size()));
    const std::string fine = std::string(200, '[') + std::string(200, ']');
    EXPECT_TRUE(JsonAccessor::parse(doc, fine.c_str(), fine.size()));
    EXPECT_FALSE(JsonAccessor::parse(doc, nullptr, 0));
}

TEST(JsonAccessorParse, TextToIntClamps)
{
    // Reads leading digits and stops at the first other character, so "-3x" is -3; no digits or a
    // null pointer give 0.
    EXPECT_EQ(studio::textToInt("42"), 42);
    EXPECT_EQ(studio::textToInt("-3x"), -3);
    EXPECT_EQ(studio::textToInt(""), 0);
    EXPECT_EQ(studio::textToInt(nullptr), 0);
    EXPECT_EQ(studio::textToInt("99999999999999"), INT_MAX);
}

} // namespace
