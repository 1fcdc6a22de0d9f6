/*
 * Runs the static NodeLoader helpers that turn a stored position, size or scale plus a type number
 * into final values. The first two tests walk a table of type, stored value and expected value
 * against a fixed container, and the third applies scales to a real node. No document, application
 * or search path is involved.
 */
#include "engine/core/AutoreleasePool.h"
#include "engine/layoutreader/LBReader.h"
#include "engine/layoutreader/NodeLoader.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

using layoutreader::NodeLoader;

namespace
{

// Worked for a 101 x 200 container: type 1 counts y from the top (200 - 20 = 180), type 3 counts x
// from the right (101 - 10 = 91), and type 2 does both. Type 4 is a percentage brought to a whole
// number, 50.5% of 101 = 51.005 giving 51, with the sign kept. Unknown types give (0, 0).
TEST(LayoutPositionHelpers, PositionTypes)
{
    struct Case
    {
        int type;
        engine::Vec2 stored;
        engine::Vec2 expected;
    };
    const engine::Size container(101, 200);
    const Case cases[] = {
        {0, {10, 20}, {10, 20}}, {1, {10, 20}, {10, 180}},   {2, {10, 20}, {91, 180}},
        {3, {10, 20}, {91, 20}}, {4, {50.5f, 25}, {51, 50}}, {4, {-50.5f, 25}, {-51, 50}},
        {5, {10, 20}, {10, 20}}, {6, {10, 20}, {0, 0}},      {-1, {10, 20}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        const engine::Vec2 result = NodeLoader::getAbsolutePosition(c.stored, c.type, container, "position");
        EXPECT_FLOAT_EQ(result.x, c.expected.x) << "type " << c.type;
        EXPECT_FLOAT_EQ(result.y, c.expected.y) << "type " << c.type;
    }
}

// Type 1 takes percentages and drops the fraction: 25.1% of 480 = 120.48 gives 120. Type 2
// subtracts from the container (320 - 10 = 310), while types 3 and 4 apply a percentage to width
// or height alone. Unlike positions, an unknown type returns the stored size.
TEST(LayoutPositionHelpers, SizeTypes)
{
    struct Case
    {
        int type;
        engine::Size stored;
        engine::Size expected;
    };
    const engine::Size container(320, 480);
    const Case cases[] = {
        {0, {10, 20}, {10, 20}},  {1, {50, 25.1f}, {160, 120}}, {2, {10, 20}, {310, 460}},
        {3, {50, 20}, {160, 20}}, {4, {10, 50}, {10, 240}},     {5, {10, 20}, {10, 20}},
        {9, {10, 20}, {10, 20}},
    };
    for (const Case& c : cases)
    {
        const engine::Size result = NodeLoader::getAbsoluteSize(c.stored, c.type, container);
        EXPECT_FLOAT_EQ(result.width, c.expected.width) << "type " << c.type;
        EXPECT_FLOAT_EQ(result.height, c.expected.height) << "type " << c.type;
    }
}

TEST(LayoutPositionHelpers, RelativeScaleWithTheResolutionScaleOfOne)
{
    // Must exist before Node::create(), whose autoreleased node it frees at the end of the test.
    engine::AutoreleasePool pool("scale");
    // The expectations below rest on this factor: at 1, all three types leave the scale as stored.
    EXPECT_EQ(layoutreader::LBReader::getResolutionScale(), 1.0f);
    engine::Node* node = engine::Node::create();
    for (int type : {0, 1, 7})
    {
        NodeLoader::setRelativeScale(node, 2.0f, 0.5f, type, "scale");
        EXPECT_EQ(node->getScaleX(), 2.0f) << type;
        EXPECT_EQ(node->getScaleY(), 0.5f) << type;
    }
    // A null node must be ignored; getting past this call is the check.
    NodeLoader::setRelativeScale(nullptr, 1.0f, 1.0f, 0, "scale");
}

} // namespace
