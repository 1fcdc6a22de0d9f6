/*
 * Builds sprites, sprite frames, batches and animations against a headless 64 x 64 GL window and
 * compares their quads, flags and atlas slots with values worked out by hand. The fixture starts
 * the app, reads the content scale factor and holds the textures its helper makes until the test
 * ends. Quads, colours and atlas indices are read straight from the objects, without a frame. The
 * two tests that look at pixels or culling put sprites in a running scene and step the app first,
 * because those results come from drawing.
 */
#include "support/HeadlessApp.h"

#include "engine/actions/Animation.h"
#include "engine/actions/AnimationCache.h"
#include "engine/director/Director.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace engine;

namespace
{

// Sprites need a GL context for their textures and programs.
class SpriteTest : public ::testing::Test
{
protected:
    // The app member already exists when this runs. A failed ASSERT here makes the framework skip
    // the test body but still call TearDown, which then finds an empty texture list.
    void SetUp() override
    {
        ASSERT_TRUE(app.ok()) << "no headless GL context";
        scale = Director::getInstance()->getContentScaleFactor();
    }
    // Runs before the fixture's members are destroyed, so the textures are given back while the
    // app and its GL context still exist.
    void TearDown() override
    {
        for (Texture2D* t : textures)
            t->release();
    }

    // A width x height texture of one colour; premultiplied or not.
    Texture2D* texture(int width, int height, bool premultiplied, Color4B colour = Color4B(200, 200, 200, 200))
    {
        // Four bytes a pixel in RGBA order. The default colour is no brighter than its alpha, so
        // it is a valid value for premultiplied pixels as well.
        std::vector<unsigned char> pixels;
        for (int i = 0; i < width * height; ++i)
            pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, colour.a});
        auto* image = new Image();
        EXPECT_TRUE(image->initWithRawData(pixels.data(), ssize_t(pixels.size()), width, height, 8, premultiplied));
        auto* t = new Texture2D();
        EXPECT_TRUE(t->initWithImage(image));
        image->release();
        // The list takes over the reference that came from new. Callers only borrow the pointer
        // and must not release it.
        textures.push_back(t);
        return t;
    }

    qxtest::HeadlessApp app{64, 64};
    std::vector<Texture2D*> textures;
    // Texture pixels per point. Tests divide by it where a call takes points and multiply where it
    // takes pixels, so their expected numbers do not depend on the factor.
    float scale = 1;
};

struct UV
{
    float u, v;
};

// A failure is reported at the lines in here, not at the caller, so the corner label is what tells
// the four calls for one quad apart.
void expectUV(const Tex2F& t, UV expected, const char* corner)
{
    EXPECT_FLOAT_EQ(t.u, expected.u) << corner;
    EXPECT_FLOAT_EQ(t.v, expected.v) << corner;
}

void expectXY(const Vec3& p, float x, float y, const char* corner)
{
    EXPECT_FLOAT_EQ(p.x, x) << corner;
    EXPECT_FLOAT_EQ(p.y, y) << corner;
}

} // namespace

TEST_F(SpriteTest, TextureCoordinatesWithRotationAndMirroring)
{
    // Width and height differ so that a mix-up of the two axes changes the result; in a square
    // texture some of those errors would cancel out.
    Texture2D* tex = texture(64, 32, true);
    // Rect (8, 4, 16, 8) in pixels: left 0.125, right 0.375 (or 0.25 rotated), top 0.125, bottom 0.375
    // (or 0.625 rotated).
    struct Case
    {
        bool rotated, flipX, flipY;
        UV bl, br, tl, tr;
    };
    // A rotated frame lies on its side in the texture, so its 16 x 8 rect covers 8 pixels across
    // and 16 down: right is (8 + 8) / 64 = 0.25 and bottom is (4 + 16) / 32 = 0.625. Its bottom
    // edge on screen then runs down the left side of that area, which is why bl and br share u =
    // 0.125.
    const Case cases[] = {
        {false, false, false, {0.125f, 0.375f}, {0.375f, 0.375f}, {0.125f, 0.125f}, {0.375f, 0.125f}},
        {false, true, false, {0.375f, 0.375f}, {0.125f, 0.375f}, {0.375f, 0.125f}, {0.125f, 0.125f}},
        {false, false, true, {0.125f, 0.125f}, {0.375f, 0.125f}, {0.125f, 0.375f}, {0.375f, 0.125f + 0.25f}},
        {true, false, false, {0.125f, 0.125f}, {0.125f, 0.625f}, {0.25f, 0.125f}, {0.25f, 0.625f}},
        // A rotated frame mirrored horizontally swaps top and bottom; vertically, left and right.
        {true, true, false, {0.125f, 0.625f}, {0.125f, 0.125f}, {0.25f, 0.625f}, {0.25f, 0.125f}},
        {true, false, true, {0.25f, 0.125f}, {0.25f, 0.625f}, {0.125f, 0.125f}, {0.125f, 0.625f}},
    };
    for (const Case& c : cases)
    {
        // This rect is in points, so the division makes it cover the same texture pixels at any
        // scale factor.
        Sprite* s = Sprite::createWithTexture(tex, Rect(8 / scale, 4 / scale, 16 / scale, 8 / scale), c.rotated);
        ASSERT_NE(s, nullptr);
        s->setFlippedX(c.flipX);
        s->setFlippedY(c.flipY);
        // Names the case in each failure below, since the six cases share the same check lines.
        SCOPED_TRACE(testing::Message() << "rotated " << c.rotated << " flipX " << c.flipX << " flipY " << c.flipY);
        expectUV(s->getQuad().bl.texCoords, c.bl, "bl");
        expectUV(s->getQuad().br.texCoords, c.br, "br");
        expectUV(s->getQuad().tl.texCoords, c.tl, "tl");
        expectUV(s->getQuad().tr.texCoords, c.tr, "tr");
    }
}

TEST_F(SpriteTest, TrimmedFramesAreCentredAndMirrorTheirOffset)
{
    Texture2D* tex = texture(32, 32, true);
    // Frames take their rect, offset and original size in pixels, hence the multiplication. In
    // points this is a 10 x 10 image trimmed from a 20 x 20 original and shifted 2 to the right.
    SpriteFrame* frame = SpriteFrame::createWithTexture(tex, Rect(0, 0, 10 * scale, 10 * scale), false,
                                                        Vec2(2 * scale, 0), Size(20 * scale, 20 * scale));
    Sprite* s = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->getContentSize().width, 20);
    EXPECT_FLOAT_EQ(s->getContentSize().height, 20);
    // The trimmed image is centred in the original and then moved by its offset: x is (20 - 10) /
    // 2 + 2 = 7 and y is (20 - 10) / 2 + 0 = 5. The far corner is 10 further on both axes.
    expectXY(s->getQuad().bl.vertices, 7, 5, "bl");
    expectXY(s->getQuad().tr.vertices, 17, 15, "tr");
    EXPECT_TRUE(s->isFrameDisplayed(frame));

    // A copy rather than a reference, because the flips below rewrite the sprite's own quad.
    const V3F_C4B_T2F_Quad before = s->getQuad();
    s->setFlippedX(true);
    // Mirroring negates the horizontal offset and leaves the size alone: 5 - 2 = 3, and 3 + 10 =
    // 13 for the right edge.
    expectXY(s->getQuad().bl.vertices, 3, 5, "bl mirrored");
    expectXY(s->getQuad().tr.vertices, 13, 15, "tr mirrored");
    s->setFlippedX(true); // the same value again changes nothing
    expectXY(s->getQuad().bl.vertices, 3, 5, "bl mirrored again");
    s->setFlippedX(false);
    // Compares every byte, so positions, colours and texture coordinates must all come back
    // exactly, with no rounding left over from the two flips.
    EXPECT_EQ(std::memcmp(&before, &s->getQuad(), sizeof(before)), 0);

    // The frame a sprite reports describes what it shows.
    SpriteFrame* shown = s->getSpriteFrame();
    EXPECT_TRUE(s->isFrameDisplayed(shown));
    EXPECT_FLOAT_EQ(shown->getOriginalSize().width, 20);
    EXPECT_FALSE(Sprite::createWithSpriteFrame(nullptr));
}

TEST_F(SpriteTest, OpacityAndBlendingFollowPremultiplication)
{
    Sprite* pre = Sprite::createWithTexture(texture(4, 4, true));
    Sprite* straight = Sprite::createWithTexture(texture(4, 4, false));
    ASSERT_TRUE(pre && straight);
    EXPECT_EQ(pre->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(pre->isOpacityModifyRGB());
    EXPECT_EQ(straight->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(straight->isOpacityModifyRGB());

    // With premultiplied pixels the vertex colour is scaled by the opacity, so opacity 0 turns red
    // 200 into 0. With straight pixels the colour stays at 200, 100, 50 and only alpha changes.
    pre->setColor(Color3B(200, 100, 50));
    pre->setOpacity(0);
    straight->setColor(Color3B(200, 100, 50));
    straight->setOpacity(0);
    for (const V3F_C4B_T2F* v : {&pre->getQuad().bl, &pre->getQuad().tr})
    {
        EXPECT_EQ(v->colors.r, 0);
        EXPECT_EQ(v->colors.a, 0);
    }
    EXPECT_EQ(straight->getQuad().br.colors.r, 200);
    EXPECT_EQ(straight->getQuad().br.colors.g, 100);
    EXPECT_EQ(straight->getQuad().br.colors.a, 0);
    pre->setOpacity(128);
    EXPECT_EQ(pre->getQuad().tl.colors.r, 100); // 200 x 128 / 255, truncated
    EXPECT_EQ(pre->getQuad().tl.colors.a, 128);

    char expected[64];
    // The texture name is assigned by GL at run time, so the expected text has to be built here.
    // The tag is -1 because the sprite was never given one.
    std::snprintf(expected, sizeof(expected), "<Sprite | Tag = -1, TextureID = %u>", pre->getTexture()->getName());
    EXPECT_EQ(pre->getDescription(), expected);
}

TEST_F(SpriteTest, DefaultSpriteUsesTheSharedWhiteTexture)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    ASSERT_NE(cache, nullptr) << "the Director has no texture cache";
    Sprite* a = Sprite::create();
    Sprite* b = Sprite::create();
    ASSERT_TRUE(a && b);
    ASSERT_NE(a->getTexture(), nullptr);
    EXPECT_EQ(a->getTexture(), b->getTexture());
    EXPECT_EQ(cache->getTextureForKey(Sprite::WHITE_TEXTURE_KEY), a->getTexture());
    // The shared texture is 2 pixels wide, yet a default sprite has no size of its own: its
    // content size and texture rect both stay at zero.
    EXPECT_EQ(a->getTexture()->getPixelsWide(), 2);
    EXPECT_FLOAT_EQ(a->getContentSize().width, 0);
    EXPECT_FLOAT_EQ(a->getTextureRect().size.width, 0);
    EXPECT_EQ(Sprite::create("no-such-file.png"), nullptr);
}

TEST_F(SpriteTest, DirtyFlagsAndTheirRecursion)
{
    Texture2D* tex = texture(4, 4, true);
    Sprite* parent = Sprite::createWithTexture(tex);
    Sprite* child = Sprite::createWithTexture(tex);
    parent->addChild(child);
    // Cleared after addChild, so that the dirty flag found on the child at the end can only come
    // from the recursive call.
    child->setDirty(false);
    parent->setDirtyRecursively(false);
    EXPECT_FALSE(parent->isDirty());
    // The recursion does not hand the value on as it is: the parent takes the false it was given,
    // while its child ends up marked dirty.
    EXPECT_TRUE(child->isDirty());
}

TEST_F(SpriteTest, BatchCapacityGrowsByAThird)
{
    Texture2D* tex = texture(8, 8, true);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(tex, 0);
    ASSERT_NE(batch, nullptr);
    // A requested capacity of 0 still gives room for 29 quads.
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29);
    EXPECT_EQ(batch->getDescription(), "<SpriteBatchNode | tag = -1>");
    // The thirtieth sprite no longer fits in 29 places. The new capacity agrees with (capacity +
    // 1) * 4 / 3 in whole numbers: 30 * 4 / 3 = 40.
    for (int i = 0; i < 30; ++i)
        batch->addChild(Sprite::createWithTexture(tex));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 40);
    // Brings the total to 41, one more than 40 places hold, and the same sum gives 41 * 4 / 3 =
    // 54, rounded down from 54.67.
    for (int i = 30; i < 41; ++i)
        batch->addChild(Sprite::createWithTexture(tex));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 54);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 41);
}

namespace
{

// Each sprite shows its own column of the texture, so its quad can be recognised in the atlas.
Sprite* columnSprite(Texture2D* tex, int column, float scale)
{
    // One texture pixel, converted to points. In an 8 pixel wide texture, columns 1, 2 and 3 start
    // at u = 0.125, 0.25 and 0.375.
    return Sprite::createWithTexture(tex, Rect(float(column) / scale, 0, 1 / scale, 1 / scale));
}

// Looks up the slot the sprite claims and compares only the left u, which differs from column to
// column. The sprite must still be in the batch, as its index is used without a check.
bool atlasHolds(SpriteBatchNode* batch, Sprite* s)
{
    const V3F_C4B_T2F_Quad& q = batch->getTextureAtlas()->getQuads()[s->getAtlasIndex()];
    return q.bl.texCoords.u == s->getQuad().bl.texCoords.u;
}

} // namespace

TEST_F(SpriteTest, BatchedSpritesAreOrderedByZAndRemovedCleanly)
{
    Texture2D* tex = texture(8, 8, true);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(tex, 0);
    Sprite* a = columnSprite(tex, 1, scale);
    Sprite* b = columnSprite(tex, 2, scale);
    Sprite* c = columnSprite(tex, 3, scale);
    // Adding gives out atlas indices in call order, whatever the z value; the order by z only
    // appears after sortAllChildren.
    batch->addChild(a, 0);
    batch->addChild(b, -1);
    batch->addChild(c, 1);
    EXPECT_EQ(a->getAtlasIndex(), 0);
    EXPECT_EQ(b->getAtlasIndex(), 1);
    EXPECT_EQ(c->getAtlasIndex(), 2);

    batch->sortAllChildren();
    EXPECT_EQ(b->getAtlasIndex(), 0);
    EXPECT_EQ(a->getAtlasIndex(), 1);
    EXPECT_EQ(c->getAtlasIndex(), 2);
    // The indices alone could be right while the quads stayed where they were, so the slots are
    // checked as well.
    for (Sprite* s : {a, b, c})
        EXPECT_TRUE(atlasHolds(batch, s)) << "index " << s->getAtlasIndex();

    // Takes the middle slot away, so c has to move down from 2 to 1 and its quad with it.
    batch->removeChild(a, true);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 2);
    EXPECT_EQ(c->getAtlasIndex(), 1);
    EXPECT_TRUE(atlasHolds(batch, c));
    EXPECT_EQ(batch->getDescendants().size(), 2u);
}

TEST_F(SpriteTest, ABatchedParentSitsBetweenItsChildren)
{
    Texture2D* tex = texture(8, 8, true);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(tex, 0);
    Sprite* parent = columnSprite(tex, 1, scale);
    batch->addChild(parent);
    Sprite* below = columnSprite(tex, 2, scale);
    Sprite* above = columnSprite(tex, 3, scale);
    // Added in the reverse of the expected drawing order, so the result must come from the sort:
    // children with negative z go before their parent, the others after it.
    parent->addChild(above, 1);
    parent->addChild(below, -1);
    batch->sortAllChildren();
    EXPECT_EQ(below->getAtlasIndex(), 0);
    EXPECT_EQ(parent->getAtlasIndex(), 1);
    EXPECT_EQ(above->getAtlasIndex(), 2);
    for (Sprite* s : {parent, below, above})
        EXPECT_TRUE(atlasHolds(batch, s));

    // Under an invisible parent a sprite's quad collapses to the origin.
    parent->setVisible(false);
    for (Node* child : batch->getChildren()) // what the batch's draw does before it queues its command
        child->updateTransform();
    const V3F_C4B_T2F_Quad& q = batch->getTextureAtlas()->getQuads()[above->getAtlasIndex()];
    // All four corners are checked: a quad with no area draws nothing, while its slot in the atlas
    // stays taken.
    for (const Vec3* p : {&q.bl.vertices, &q.br.vertices, &q.tl.vertices, &q.tr.vertices})
    {
        EXPECT_FLOAT_EQ(p->x, 0);
        EXPECT_FLOAT_EQ(p->y, 0);
    }
    // Leaving the batch restores the sprite's own quad.
    batch->removeChild(parent, true);
    EXPECT_EQ(parent->getBatchNode(), nullptr);
    EXPECT_EQ(above->getBatchNode(), nullptr);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);
}

TEST_F(SpriteTest, SelfRenderedAndBatchedSpritesReachTheScreen)
{
    Texture2D* red = texture(4, 4, true, Color4B(255, 0, 0, 255));
    Texture2D* green = texture(4, 4, true, Color4B(0, 255, 0, 255));
    Scene* scene = Scene::create();
    const Size win = Director::getInstance()->getWinSize();
    Sprite* own = Sprite::createWithTexture(red);
    // Makes the sprite an eighth of the window wide, 8 of 64 pixels. Centred at a quarter of the
    // width it covers columns 12 to 20, so the probe at 16 lies well inside its edges.
    own->setScale(win.width / 8 / own->getContentSize().width);
    own->setPosition(win.width / 4, win.height / 2);
    scene->addChild(own);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(green, 0);
    Sprite* batched = Sprite::createWithTexture(green);
    batched->setScale(win.width / 8 / batched->getContentSize().width);
    batched->setPosition(win.width * 3 / 4, win.height / 2);
    batch->addChild(batched);
    scene->addChild(batch);
    Sprite* away = Sprite::createWithTexture(red);
    away->setPosition(-win.width * 4, -win.height * 4);
    scene->addChild(away);
    Director::getInstance()->runWithScene(scene);
    app.stepFrames(3);

    EXPECT_TRUE(qxtest::PixelNear(app.pixelAt(16, 32), PlatformHost::Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(qxtest::PixelNear(app.pixelAt(48, 32), PlatformHost::Pixel{0, 255, 0, 255}));
    // Column 32 lies midway between the two sprites and row 5 far from their middle row, so the
    // background must show here.
    EXPECT_TRUE(qxtest::PixelNear(app.pixelAt(32, 5), PlatformHost::Pixel{0, 0, 0, 255}));

    // A sprite found outside the window stays culled until its transform changes.
    EXPECT_TRUE(own->isInsideBounds());
    EXPECT_FALSE(away->isInsideBounds());
    // A frame without any change in between: the sprite must not flip back to visible by itself.
    app.stepFrames(1);
    EXPECT_FALSE(away->isInsideBounds());
    away->setPosition(win.width / 2, win.height / 2);
    app.stepFrames(1);
    EXPECT_TRUE(away->isInsideBounds());
}

TEST_F(SpriteTest, OnlyTheRunningScenesDefaultCameraCullsToTheWindow)
{
    Texture2D* red = texture(4, 4, true, Color4B(255, 0, 0, 255));
    const Size win = Director::getInstance()->getWinSize();
    const auto awaySprite = [&](Scene* scene, unsigned short cameraMask)
    {
        Sprite* sprite = Sprite::createWithTexture(red);
        sprite->setPosition(-win.width * 4, -win.height * 4);
        sprite->setCameraMask(cameraMask);
        scene->addChild(sprite);
        return sprite;
    };
    // The | promotes both operands to int, so this constant is an int and is converted back to
    // unsigned short when passed to the lambda.
    const auto both =
        static_cast<unsigned short>(CameraFlag::DEFAULT) | static_cast<unsigned short>(CameraFlag::USER1);

    Scene* first = Scene::create();
    Sprite* away = awaySprite(first, both);
    Director::getInstance()->runWithScene(first);
    // No camera has the USER1 flag yet, so for now only the default camera draws the sprite.
    app.stepFrames(2);
    EXPECT_FALSE(away->isInsideBounds());

    // Another camera's pass comes first and finds the moved sprite: it may show there, wherever it stands.
    Camera* user = Camera::create();
    user->setCameraFlag(CameraFlag::USER1);
    first->addChild(user);
    // Still far outside the window, but a changed transform is what makes the sprite's bounds be
    // looked at again.
    away->setPosition(win.width * 4, win.height * 4);
    app.stepFrames(2);
    EXPECT_TRUE(away->isInsideBounds());

    // The next scene's default camera is the one that culls now.
    Scene* second = Scene::create();
    Sprite* next = awaySprite(second, static_cast<unsigned short>(CameraFlag::DEFAULT));
    Director::getInstance()->replaceScene(second);
    app.stepFrames(2);
    EXPECT_FALSE(next->isInsideBounds());
}

TEST_F(SpriteTest, AnimationFramesAreShownByIndex)
{
    Texture2D* tex = texture(8, 8, true);
    Animation* animation = Animation::create();
    // The two frames differ in width, 2 and 4, so the texture rect tells which one is shown.
    animation->addSpriteFrame(SpriteFrame::createWithTexture(tex, Rect(0, 0, 2, 2)));
    animation->addSpriteFrame(SpriteFrame::createWithTexture(tex, Rect(2, 2, 4, 4)));
    AnimationCache::getInstance()->addAnimation(animation, "walk");
    Sprite* s = Sprite::createWithTexture(tex);
    s->setDisplayFrameWithAnimationName("walk", 1);
    EXPECT_FLOAT_EQ(s->getTextureRect().size.width, 4);
    // Unknown names and indices leave the sprite as it is.
    s->setDisplayFrameWithAnimationName("walk", 2);
    s->setDisplayFrameWithAnimationName("run", 0);
    EXPECT_FLOAT_EQ(s->getTextureRect().size.width, 4);
    // The cache is a singleton, so the entry is taken out again to keep it from later tests.
    AnimationCache::getInstance()->removeAnimation("walk");
}
