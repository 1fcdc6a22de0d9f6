/*
 * Checks the variant type Value through its public calls: what a stored kind yields when read as
 * another kind, how nested containers are printed, and what happens to the payload on copy, move
 * and assignment. The conversion tests work on temporaries and share nothing. The ownership tests
 * keep named values and look at both sides after the operation, writing through the references
 * that the container accessors return. The last test pins what those accessors do on a value of
 * another kind.
 */
#include "engine/core/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

TEST(Value, ScalarConversions)
{
    EXPECT_EQ(Value(3.99f).asInt(), 3);
    EXPECT_EQ(Value(-3.99).asInt(), -3);
    // A byte takes the integer modulo 256: 300 - 256 = 44, and on the next line -1 + 256 = 255.
    EXPECT_EQ(Value(300).asByte(), 44);
    EXPECT_EQ(Value(-1).asByte(), 255);
    EXPECT_EQ(Value(static_cast<unsigned char>(200)).asInt(), 200);
    EXPECT_FLOAT_EQ(Value(true).asFloat(), 1.0f);
    EXPECT_EQ(Value(false).asInt(), 0);
    // Not-a-number differs from zero, so it reads as true, although it reads as 0 when asked for
    // an integer below.
    EXPECT_TRUE(Value(std::nanf("")).asBool());
    EXPECT_FALSE(Value(0.0).asBool());
    EXPECT_TRUE(Value(static_cast<unsigned char>(1)).asBool());
    // Out-of-range floating values stay defined rather than overflowing the conversion.
    EXPECT_EQ(Value(1e20).asInt(), std::numeric_limits<int>::max());
    EXPECT_EQ(Value(std::nan("")).asInt(), 0);
}

TEST(Value, TextConversions)
{
    EXPECT_EQ(Value("12abc").asInt(), 12);
    EXPECT_EQ(Value("300").asByte(), 44);
    EXPECT_FLOAT_EQ(Value("abc").asFloat(), 0.0f);
    // Text is cut, not rounded, after seven decimals; rounding would give 2.1234568.
    EXPECT_DOUBLE_EQ(Value("2.123456789").asDouble(), 2.1234567);
    const std::pair<const char*, bool> bools[] = {
        {"", true}, {"0", false}, {"false", false}, {"False", true}, {"00", true}, {"no", true},
    };
    for (const auto& b : bools)
        EXPECT_EQ(Value(b.first).asBool(), b.second) << '"' << b.first << '"';
    EXPECT_EQ(Value(static_cast<const char*>(nullptr)).asString(), "");
}

TEST(Value, AsString)
{
    EXPECT_EQ(Value(true).asString(), "true");
    EXPECT_EQ(Value(false).asString(), "false");
    EXPECT_EQ(Value(2.5f).asString(), "2.5000000");
    EXPECT_EQ(Value(1.5).asString(), "1.5000000000000000");
    EXPECT_EQ(Value(static_cast<unsigned char>(65)).asString(), "A");
    EXPECT_EQ(Value(-17).asString(), "-17");
    EXPECT_EQ(Value().asString(), "");
    EXPECT_EQ(Value(ValueVector{Value(1)}).asString(), "");
    EXPECT_EQ(Value(ValueVector{}).asInt(), 0);
}

TEST(Value, DescriptionOfVectorMapAndNone)
{
    Value v(ValueVector{Value(7), Value(8)});
    EXPECT_EQ(v.getDescription(), "\n[\n\t0: 7\n\t1: 8\n]\n");
    EXPECT_EQ(Value().getDescription(), "\n\n");

    ValueMap m;
    m["v"] = Value(ValueVector{Value(1), Value(2)});
    EXPECT_EQ(Value(m).getDescription(), "\n{\n\tv: \n\t[\n\t\t0: 1\n\t\t1: 2\n\t]\n}\n");

    engine::ValueMapIntKey ik;
    ik[5] = Value("x");
    EXPECT_EQ(Value(ik).getDescription(), "\n{\n\t5: x\n}\n");
}

TEST(Value, CopiesAreDeepAndMovesEmptyTheSource)
{
    ValueMap m;
    m["list"] = Value(ValueVector{Value("a")});
    Value original(m);
    Value copy = original;
    // The write goes through two levels of the copy, so a shallow copy of the inner vector would
    // show up as a second element in the original.
    copy.asValueMap()["list"].asValueVector().push_back(Value(2));
    EXPECT_EQ(original.asValueMap().at("list").asValueVector().size(), 1u);
    EXPECT_NE(copy, original);

    Value& self = copy;
    copy = self;
    EXPECT_EQ(copy.asValueMap().at("list").asValueVector().size(), 2u);
    // A move onto itself must not take the empty-the-source path checked below, or the map would
    // be lost.
    copy = std::move(self);
    EXPECT_EQ(copy.getType(), Value::Type::MAP);

    Value s("text");
    Value moved(std::move(s));
    EXPECT_EQ(s.getType(), Value::Type::NONE);
    EXPECT_EQ(moved.asString(), "text");

    // Assigning a container of a value into that same value keeps it intact.
    Value list(ValueVector{Value(1), Value(2)});
    // The right side refers to the payload being replaced, so it has to be copied before the old
    // one is freed.
    list = list.asValueVector();
    EXPECT_EQ(list.asValueVector().size(), 2u);
}

TEST(Value, AssignmentChangesTypeAndFreesThePayload)
{
    Value v("a long enough text to live on the heap, not in a small buffer");
    v = 5;
    EXPECT_EQ(v.getType(), Value::Type::INTEGER);
    v = 2.5f;
    EXPECT_EQ(v.getType(), Value::Type::FLOAT);
    v = ValueMap{{"k", Value(true)}};
    EXPECT_EQ(v.getType(), Value::Type::MAP);
    EXPECT_TRUE(v.asValueMap().at("k").asBool());
    v.clear();
    EXPECT_TRUE(v.isNull());
    EXPECT_EQ(sizeof(Value), 16u);
    EXPECT_TRUE(engine::ValueMapNull.empty());
    EXPECT_TRUE(Value::Null.isNull());
}

} // namespace

namespace
{

TEST(Value, ContainerOfTheWrongKindReadsAsEmptyAndStaysIntact)
{
    const Value number(5);
    EXPECT_TRUE(number.asValueMap().empty());
    EXPECT_TRUE(number.asValueVector().empty());
    EXPECT_TRUE(number.asIntKeyMap().empty());

    Value text("keep");
    // The reference returned here does not lead into the string. What is written to it must be
    // gone by the next call, because the map is read as empty again at the end.
    text.asValueMap()["lost"] = Value(1);
    text.asValueVector().push_back(Value(2));
    EXPECT_EQ(text.getType(), Value::Type::STRING);
    EXPECT_EQ(text.asString(), "keep");
    EXPECT_TRUE(text.asValueMap().empty()) << "writes to a value of another kind are not kept";
}

} // namespace
