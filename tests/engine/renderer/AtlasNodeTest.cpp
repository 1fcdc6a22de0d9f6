/*
 * Checks how AtlasNode divides a texture into a grid, how opacity and the texture's alpha form
 * decide its colour and blending, and how many indices its draw command submits. Textures are
 * solid white and built in memory, so size and the premultiplied flag are what the tests vary.
 * Objects made here with new are reference counted by hand and released by the test that holds
 * them.
 */
#include "GLCallLog.h"
#include "RenderTestContext.h"

#include "engine/platform/Image.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/AtlasNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace engine;

namespace
{

class AtlasNodeTest : public ::testing::Test
{
protected:
    // A failed assertion here makes the framework skip the test body, so no test runs without a GL
    // context.
    void SetUp() override { ASSERT_TRUE(qxtest::RenderTestContext::ensure()); }

    // A width x height RGBA texture, premultiplied or not.
    static Texture2D* makeTexture(int width, int height, bool premultiplied)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 255);
        auto* image = new Image();
        EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height,
                                           8, premultiplied));
        auto* texture = new Texture2D();
        EXPECT_TRUE(texture->initWithImage(image));
        // The image is needed only for the upload. The texture is returned with the reference from
        // new, which the caller must release.
        image->release();
        return texture;
    }

    static AtlasNode* makeNode(Texture2D* texture, int itemWidth, int itemHeight, int items)
    {
        auto* node = new AtlasNode();
        EXPECT_TRUE(node->initWithTexture(texture, itemWidth, itemHeight, items));
        return node;
    }
};

} // namespace

// Only whole items count: 256 / 20 gives 12 per row and 64 / 30 gives 2 per column. An item wider
// than the texture gives 0 per row but still initialises, while a width of zero is refused.
TEST_F(AtlasNodeTest, GridFollowsTheTextureSize)
{
    Texture2D* texture = makeTexture(256, 64, true);
    const struct
    {
        int width, height, perRow, perColumn;
    } cases[] = {{16, 32, 16, 2}, {20, 30, 12, 2}, {300, 10, 0, 6}};
    for (const auto& c : cases)
    {
        AtlasNode* node = makeNode(texture, c.width, c.height, 4);
        EXPECT_EQ(node->getItemsPerRow(), c.perRow) << c.width << " x " << c.height;
        EXPECT_EQ(node->getItemsPerColumn(), c.perColumn) << c.width << " x " << c.height;
        node->release();
    }
    auto* invalid = new AtlasNode();
    EXPECT_FALSE(invalid->initWithTexture(texture, 0, 16, 4));
    invalid->release();
    texture->release();
}

TEST_F(AtlasNodeTest, OpacityPremultipliesTheColourAsSet)
{
    Texture2D* texture = makeTexture(32, 32, true);
    AtlasNode* node = makeNode(texture, 16, 16, 4);
    EXPECT_TRUE(node->isOpacityModifyRGB());
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);

    node->setOpacity(128);
    node->setColor(Color3B(255, 100, 0));
    EXPECT_EQ(node->getColor(), Color3B(255, 100, 0));
    // The qualified call skips the override and shows the colour used for drawing: 100 * 128 / 255
    // is 50 after rounding down.
    EXPECT_EQ(node->Node::getColor(), Color3B(128, 50, 0));

    // Full opacity must bring back 100, which works only if the colour is computed from the one
    // set, not from the dimmed 50.
    node->setOpacity(255);
    EXPECT_EQ(node->Node::getColor(), Color3B(255, 100, 0));
    node->release();
    texture->release();
}

TEST_F(AtlasNodeTest, StraightAlphaTexturesBlendWithSourceAlpha)
{
    Texture2D* premultiplied = makeTexture(32, 32, true);
    Texture2D* straight = makeTexture(32, 32, false);
    AtlasNode* node = makeNode(premultiplied, 16, 16, 4);
    // Changing the texture must also update the blending and the opacity handling chosen for the
    // first one.
    node->setTexture(straight);
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(node->isOpacityModifyRGB());
    EXPECT_EQ(node->getTexture(), straight);
    node->release();
    premultiplied->release();
    straight->release();
}

TEST_F(AtlasNodeTest, DrawQueuesOneCommandOfQuadsToDraw)
{
    Texture2D* texture = makeTexture(32, 32, true);
    AtlasNode* node = makeNode(texture, 16, 16, 4);
    // Marks four quads as present in the atlas, which is the upper limit for the draws below.
    node->getTextureAtlas()->increaseTotalQuadsWith(4);
    node->setQuadsToDraw(3);

    auto renderer = std::make_unique<Renderer>();
    renderer->initGLView();
    qxtest::glCalls().reset();
    node->draw(renderer.get(), Mat4::IDENTITY, 0);
    renderer->render();
    // Each quad takes six indices, so 3 quads give 18. The later request for 100 is cut to the
    // atlas's 4, giving 24.
    EXPECT_EQ(qxtest::glCalls().drawElements, std::vector<GLsizei>({18}));

    // More quads than the atlas holds are never read.
    qxtest::glCalls().reset();
    node->setQuadsToDraw(100);
    node->draw(renderer.get(), Mat4::IDENTITY, 0);
    renderer->render();
    EXPECT_EQ(qxtest::glCalls().drawElements, std::vector<GLsizei>({24}));

    renderer.reset();
    node->release();
    texture->release();
}

TEST_F(AtlasNodeTest, MissingImageFileGivesNoNode)
{
    EXPECT_EQ(AtlasNode::create("no/such/atlas.png", 16, 16, 4), nullptr);
}
