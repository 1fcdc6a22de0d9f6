/*
 * Draws into offscreen textures through a headless 64 x 96 window and checks the result pixel by
 * pixel, in the texture, in the window and in saved files. A test records work between begin() and
 * end(), lets renderFrame() run it, then reads the texture with newImage() or the window with
 * pixelAt(). Window points and GL rows count y upwards, while upright images count rows from the
 * top, so many checks convert between the two. Targets used across frames go through hold(), and
 * images are released by a Releaser.
 */
#include "engine/scene/RenderTexture.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "tests/support/HeadlessApp.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

using namespace engine;
using qxtest::PixelNear;
using Pixel = PlatformHost::Pixel;

namespace
{

const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
const Pixel kBlack{0, 0, 0, 255};
// Alpha 0 tells untouched texture pixels from the window's opaque black.
const Pixel kNothing{0, 0, 0, 0};

// (x, y) of an image, y counted from the image's first row.
Pixel imagePixel(const Image* image, int x, int y)
{
    // Expects four bytes per pixel. In an image 30 wide, (15, 10) starts at byte (10 * 30 + 15) *
    // 4 = 1260. The cast makes the multiplication run in size_t rather than int.
    const unsigned char* p = image->getData() + (static_cast<size_t>(y) * image->getWidth() + x) * 4;
    return Pixel{p[0], p[1], p[2], p[3]};
}

// Releases an engine object at the end of a scope.
struct Releaser
{
    // One reference owned by the holder of this struct. Being dropped by the destructor, it also
    // goes when a failed ASSERT leaves the test early.
    Ref* object;
    ~Releaser()
    {
        if (object != nullptr)
            object->release();
    }
};

// A 64 x 96 window showing an empty (black) scene, past the start-up frame that is never drawn.
class RenderTextureTest : public qxtest::HeadlessAppTest
{
protected:
    RenderTextureTest() : qxtest::HeadlessAppTest(64, 96) {}

    void SetUp() override
    {
        // The base class goes first, as the director and app are used right after it.
        qxtest::HeadlessAppTest::SetUp();
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        app->stepFrames(2);
    }

    // A sprite of w x h points whose upper half is `top` and lower half `bottom`, opaque.
    static Sprite* twoToneSprite(int w, int h, const Pixel& top, const Pixel& bottom)
    {
        std::vector<unsigned char> bytes(static_cast<size_t>(w) * h * 4);
        // With h = 16, rows 0 to 7 take the top colour and 8 to 15 the bottom one. An odd height
        // would give the extra row to the bottom.
        for (int y = 0; y < h; ++y)
        {
            // Texture rows run from the top of the picture down.
            const Pixel& colour = y < h / 2 ? top : bottom;
            for (int x = 0; x < w; ++x)
            {
                unsigned char* p = &bytes[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = colour.r;
                p[1] = colour.g;
                p[2] = colour.b;
                p[3] = colour.a;
            }
        }
        auto* texture = new Texture2D();
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(texture->initWithData(bytes.data(), static_cast<ssize_t>(bytes.size()),
                                          Texture2D::PixelFormat::RGBA8888, w, h,
                                          Size(static_cast<float>(w), static_cast<float>(h))));
        Sprite* sprite = Sprite::createWithTexture(texture);
        // Drops the reference from new; from here the sprite keeps the texture alive.
        texture->release();
        return sprite;
    }

    void TearDown() override
    {
        // Done before the base TearDown, so the targets and their GL objects go while the app is
        // still up.
        for (Ref* object : held)
            object->release();
        held.clear();
        qxtest::HeadlessAppTest::TearDown();
    }

    // Keeps an autoreleased object past the frames of the test.
    template <class T> T* hold(T* object)
    {
        // Null passes through unchanged, so the caller's ASSERT_NE can report a failed create().
        if (object != nullptr)
        {
            object->retain();
            held.push_back(object);
        }
        return object;
    }

    // Everything queued outside a frame runs in the next one.
    void renderFrame() { app->stepFrames(1); }

    Scene* scene = nullptr;
    std::vector<Ref*> held;
};

// With the default arguments a target is RGBA8888, has no depth buffer and does not draw its
// children by itself. The child sprite is flipped because GL fills the texture from the bottom row
// up, while sprites read their first row as the top.
TEST_F(RenderTextureTest, CreateBuildsTextureFramebufferAndFlippedSpriteChild)
{
    RenderTexture* target = RenderTexture::create(30, 20);
    ASSERT_NE(target, nullptr);
    EXPECT_NE(target->getFramebuffer(), 0u);
    EXPECT_EQ(target->getDepthRenderBuffer(), 0u);
    EXPECT_EQ(target->getPixelFormat(), Texture2D::PixelFormat::RGBA8888);
    EXPECT_FALSE(target->isAutoDraw());

    Sprite* sprite = target->getSprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getParent(), target);
    EXPECT_TRUE(sprite->isFlippedY());
    EXPECT_EQ(sprite->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    Texture2D* texture = sprite->getTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 30);
    EXPECT_EQ(texture->getPixelsHigh(), 20);
    EXPECT_EQ(sprite->getContentSize(), Size(30, 20));

    // A fresh target reads back as all zero.
    Image* image = target->newImage();
    ASSERT_NE(image, nullptr);
    Releaser keep{image};
    EXPECT_EQ(image->getWidth(), 30);
    EXPECT_EQ(image->getHeight(), 20);
    // Tolerance 0: the texture has to be exactly zero, not merely dark.
    EXPECT_TRUE(PixelNear(imagePixel(image, 15, 10), kNothing, 0));
}

TEST_F(RenderTextureTest, BadSizesAndFormatsAreRefused)
{
    struct Case
    {
        int w;
        int h;
        Texture2D::PixelFormat format;
        GLuint depth;
    };
    // The sizes cover zero, negative and overflowing values: INT_MAX times four bytes does not fit
    // an int. 1 x 1000000 needs just 4000000 bytes, so there it is the long side that must be
    // refused. The last row has a valid size and colour format, leaving the depth value as the
    // sole reason.
    const Case cases[] = {
        {0, 10, Texture2D::PixelFormat::RGBA8888, 0},      {10, 0, Texture2D::PixelFormat::RGBA8888, 0},
        {-4, 10, Texture2D::PixelFormat::RGBA8888, 0},     {10, -4, Texture2D::PixelFormat::RGBA8888, 0},
        {INT_MIN, 1, Texture2D::PixelFormat::RGBA8888, 0}, {INT_MAX, 1, Texture2D::PixelFormat::RGBA8888, 0},
        {1, 1000000, Texture2D::PixelFormat::RGBA8888, 0}, {8, 8, Texture2D::PixelFormat::A8, 0},
        {8, 8, Texture2D::PixelFormat::PVRTC4, 0},         {8, 8, Texture2D::PixelFormat::AUTO, 0},
        {8, 8, Texture2D::PixelFormat::RGBA8888, 0x1234},
    };
    for (const Case& c : cases)
    {
        // The message names the case, since all of them fail on the same line.
        EXPECT_EQ(RenderTexture::create(c.w, c.h, c.format, c.depth), nullptr)
            << c.w << " x " << c.h << ", format " << static_cast<int>(c.format) << ", depth " << c.depth;
    }
    // A refused format leaves no GL error behind for the next caller.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The smallest target and one with depth and stencil are fine.
    EXPECT_NE(RenderTexture::create(1, 1), nullptr);
    RenderTexture* withDepth =
        RenderTexture::create(8, 8, Texture2D::PixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES);
    ASSERT_NE(withDepth, nullptr);
    EXPECT_NE(withDepth->getDepthRenderBuffer(), 0u);
}

// The sprite is centred at (16, 24) in the target, so its red half covers y 24 to 32 and its blue
// half 16 to 24. Reading the same points upright and in GL order shows which way up each image is.
TEST_F(RenderTextureTest, SpriteVisitedBetweenBeginAndEndLandsInTheTexture)
{
    RenderTexture* target = hold(RenderTexture::create(32, 48));
    ASSERT_NE(target, nullptr);
    Sprite* sprite = twoToneSprite(16, 16, kRed, kBlue);
    // Covers x 8..24, y 16..32 of the target (y up).
    sprite->setPosition(Vec2(16, 24));

    // These three calls just queue commands; the texture changes when renderFrame() runs them.
    target->begin();
    sprite->visit();
    target->end();
    renderFrame();

    Image* upright = target->newImage(true);
    ASSERT_NE(upright, nullptr);
    Releaser keepUpright{upright};
    ASSERT_EQ(upright->getWidth(), 32);
    ASSERT_EQ(upright->getHeight(), 48);
    // First row is the top: GL row y is image row 47 - y.
    EXPECT_TRUE(PixelNear(imagePixel(upright, 16, 47 - 28), kRed));
    // GL row 20 is image row 27, in the blue half. The next two points lie left of the sprite (x
    // 4, below 8) and above it (y 40, over 32), where the texture must still be empty.
    EXPECT_TRUE(PixelNear(imagePixel(upright, 16, 47 - 20), kBlue));
    EXPECT_TRUE(PixelNear(imagePixel(upright, 4, 47 - 24), kNothing, 0));
    EXPECT_TRUE(PixelNear(imagePixel(upright, 16, 47 - 40), kNothing, 0));

    Image* glOrder = target->newImage(false);
    ASSERT_NE(glOrder, nullptr);
    Releaser keepGlOrder{glOrder};
    // Unflipped, the GL row is the image row, so 28 and 20 are used as they are.
    EXPECT_TRUE(PixelNear(imagePixel(glOrder, 16, 28), kRed));
    EXPECT_TRUE(PixelNear(imagePixel(glOrder, 16, 20), kBlue));

    // The window saw none of it.
    EXPECT_TRUE(PixelNear(app->pixelAt(16, 28), kBlack));
    EXPECT_TRUE(PixelNear(app->pixelAt(16, 20), kBlack));
}

TEST_F(RenderTextureTest, ContentsStayUntilClearedAndBeginWithClearReplacesThem)
{
    RenderTexture* target = hold(RenderTexture::create(16, 16));
    ASSERT_NE(target, nullptr);

    target->beginWithClear(0, 1, 0, 1);
    target->end();
    renderFrame();
    // Nothing is queued for the target in this second frame, so the green has to survive by
    // itself.
    renderFrame();
    Image* kept = target->newImage();
    ASSERT_NE(kept, nullptr);
    Releaser keepKept{kept};
    EXPECT_TRUE(PixelNear(imagePixel(kept, 8, 8), kGreen));

    // A plain begin keeps the green underneath a sprite drawn on top.
    Sprite* sprite = twoToneSprite(4, 4, kRed, kRed);
    sprite->setPosition(Vec2(2, 2));
    target->begin();
    sprite->visit();
    target->end();
    renderFrame();
    Image* both = target->newImage(false);
    ASSERT_NE(both, nullptr);
    Releaser keepBoth{both};
    // The 4 x 4 sprite centred at (2, 2) covers 0 to 4 on both axes: (1, 1) lies inside it and
    // (10, 10) outside.
    EXPECT_TRUE(PixelNear(imagePixel(both, 1, 1), kRed));
    EXPECT_TRUE(PixelNear(imagePixel(both, 10, 10), kGreen));

    target->beginWithClear(0, 0, 1, 1);
    target->end();
    renderFrame();
    Image* cleared = target->newImage(false);
    ASSERT_NE(cleared, nullptr);
    Releaser keepCleared{cleared};
    // Both points turn blue, so the clear wiped the red sprite as well as the green around it.
    EXPECT_TRUE(PixelNear(imagePixel(cleared, 1, 1), kBlue));
    EXPECT_TRUE(PixelNear(imagePixel(cleared, 10, 10), kBlue));
}

// Clear values are global GL state shared with the window. Each target clear has to put back what
// it found, or the window's next clear would use the target's values.
TEST_F(RenderTextureTest, ClearsRestoreTheClearValuesAndLeaveTheWindowAlone)
{
    RenderTexture* target =
        hold(RenderTexture::create(16, 16, Texture2D::PixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES));
    ASSERT_NE(target, nullptr);

    // Values set directly in GL, different from those the target uses below. The window is cleared
    // with this colour, which reads back as 0.25 * 255 = 63.75, about 64, then 128 and 191.
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClearDepthf(0.75f);
    glClearStencil(3);

    target->beginWithClear(1, 0, 0, 1, 0.25f, 7);
    target->end();
    target->clearDepth(0.5f);
    target->clearStencil(9);
    // Stencil clears wait for the renderer like the others: the window's stencil is not touched now.
    GLint stencilNow = 0;
    // Still 3 although clearStencil(9) has been called, because that clear is waiting in the
    // queue.
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencilNow);
    EXPECT_EQ(stencilNow, 3);
    renderFrame();

    GLfloat colour[4] = {};
    GLfloat depth = 0.0f;
    GLint stencil = 0;
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencil);
    EXPECT_FLOAT_EQ(colour[0], 0.25f);
    EXPECT_FLOAT_EQ(colour[1], 0.5f);
    EXPECT_FLOAT_EQ(colour[2], 0.75f);
    EXPECT_FLOAT_EQ(colour[3], 1.0f);
    EXPECT_FLOAT_EQ(depth, 0.75f);
    EXPECT_EQ(stencil, 3);
    // The beginWithClear() call above gave colour, depth and stencil values, so the flags hold all
    // three bits.
    EXPECT_EQ(target->getClearFlags(),
              static_cast<GLbitfield>(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));

    Image* image = target->newImage();
    ASSERT_NE(image, nullptr);
    Releaser keep{image};
    EXPECT_TRUE(PixelNear(imagePixel(image, 8, 8), kRed));
    // The window was cleared with the colour set above, never with the target's red.
    EXPECT_TRUE(PixelNear(app->pixelAt(8, 8), Pixel{64, 128, 191, 255}, 2));
}

// The inner target is opened and closed inside the outer one, so ending it must bring back the
// outer framebuffer, viewport and matrices, not the window's.
TEST_F(RenderTextureTest, NestedTargetRestoresTheOuterTargetAndViewport)
{
    // A window-filling layer drawn after both targets shows the window's viewport came back.
    LayerColor* backdrop = LayerColor::create(Color4B(255, 255, 0, 255));
    scene->addChild(backdrop);

    RenderTexture* outer = hold(RenderTexture::create(32, 48));
    RenderTexture* inner = hold(RenderTexture::create(16, 16));
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    Sprite* inside = twoToneSprite(8, 8, kRed, kRed);
    inside->setPosition(Vec2(4, 4));
    // Left half of the outer target only.
    Sprite* afterInner = twoToneSprite(16, 48, kGreen, kGreen);
    afterInner->setPosition(Vec2(8, 24));

    // The outer target is blue before the inner one begins. The green sprite visited after
    // inner->end() must land in the outer texture, over its left half.
    outer->beginWithClear(0, 0, 1, 1);
    inner->beginWithClear(0, 0, 0, 1);
    inside->visit();
    inner->end();
    afterInner->visit();
    outer->end();
    renderFrame();

    Image* outerImage = outer->newImage(false);
    ASSERT_NE(outerImage, nullptr);
    Releaser keepOuter{outerImage};
    // With the inner 16 x 16 viewport still set, the green would reach just x 0 to 8 and y 0 to
    // 16, and this point would stay blue.
    EXPECT_TRUE(PixelNear(imagePixel(outerImage, 4, 24), kGreen));
    EXPECT_TRUE(PixelNear(imagePixel(outerImage, 24, 24), kBlue));
    EXPECT_TRUE(PixelNear(imagePixel(outerImage, 31, 47), kBlue));

    Image* innerImage = inner->newImage(false);
    ASSERT_NE(innerImage, nullptr);
    Releaser keepInner{innerImage};
    // The red sprite covers 0 to 8 on both axes, so (12, 12) shows the inner target's own black
    // clear.
    EXPECT_TRUE(PixelNear(imagePixel(innerImage, 2, 2), kRed));
    EXPECT_TRUE(PixelNear(imagePixel(innerImage, 12, 12), kBlack));

    // Corners and centre together show that the layer fills the window. A viewport left at a
    // target's size would leave the far corner (63, 95) black.
    for (const auto& corner : {std::make_pair(0, 0), std::make_pair(63, 95), std::make_pair(63, 0),
                               std::make_pair(0, 95), std::make_pair(32, 48)})
    {
        EXPECT_TRUE(PixelNear(app->pixelAt(corner.first, corner.second), Pixel{255, 255, 0, 255}))
            << corner.first << ", " << corner.second;
    }
}

// The texture holds its bottom row first, so without the sprite's vertical flip blue would appear
// above red.
TEST_F(RenderTextureTest, TargetInTheSceneShowsItsTextureUpright)
{
    RenderTexture* target = hold(RenderTexture::create(32, 48));
    ASSERT_NE(target, nullptr);
    target->setPosition(Vec2(32, 48));
    scene->addChild(target);

    Sprite* content = twoToneSprite(32, 48, kRed, kBlue);
    content->setPosition(Vec2(16, 24));
    target->begin();
    content->visit();
    target->end();
    renderFrame();
    // The picture was queued once; this frame shows the scene again from what the texture kept.
    renderFrame();

    // The sprite is centred on the target's position: window x 16..48, y 24..72, red above blue.
    EXPECT_TRUE(PixelNear(app->pixelAt(32, 64), kRed));
    EXPECT_TRUE(PixelNear(app->pixelAt(32, 30), kBlue));
    EXPECT_TRUE(PixelNear(app->pixelAt(8, 48), kBlack));
    EXPECT_TRUE(PixelNear(app->pixelAt(32, 80), kBlack));
}

TEST_F(RenderTextureTest, AutoDrawRendersChildrenIntoTheTextureOnly)
{
    // The texture holds window points 0..32 x 0..48; centred at (16, 24) it shows them where they are.
    RenderTexture* target = hold(RenderTexture::create(32, 48));
    ASSERT_NE(target, nullptr);
    target->setPosition(Vec2(16, 24));
    // From here each frame clears the texture with the flags and colour below and draws the
    // children into it; no begin() or end() is needed.
    target->setAutoDraw(true);
    target->setClearFlags(GL_COLOR_BUFFER_BIT);
    target->setClearColor(Color4F(0, 0, 1, 1));
    // Wider than the target: what sticks out is not drawn anywhere.
    Sprite* child = twoToneSprite(60, 8, kRed, kRed);
    target->addChild(child);
    scene->addChild(target);
    // The first frame already shows its own picture.
    renderFrame();

    // The child sits on the target's centre and spans x -14 to 46, y 20 to 28 in the window. (40,
    // 24) would be red if it were drawn straight to the window, but the texture ends at x 32. (16,
    // 40) is inside the texture but off the child, so it shows the blue clear.
    EXPECT_TRUE(PixelNear(app->pixelAt(16, 24), kRed));
    EXPECT_TRUE(PixelNear(app->pixelAt(2, 24), kRed));
    EXPECT_TRUE(PixelNear(app->pixelAt(16, 40), kBlue));
    EXPECT_TRUE(PixelNear(app->pixelAt(40, 24), kBlack));
    EXPECT_TRUE(PixelNear(app->pixelAt(16, 60), kBlack));

    // Redrawn every frame.
    child->setPosition(Vec2(0, 16));
    renderFrame();
    // Moved up by 16, the child covers y 36 to 44. Its old place is blue again, which shows that
    // the texture was cleared before the redraw.
    EXPECT_TRUE(PixelNear(app->pixelAt(16, 24), kBlue));
    EXPECT_TRUE(PixelNear(app->pixelAt(16, 40), kRed));

    // Off again: the texture keeps the last picture.
    target->setAutoDraw(false);
    child->setPosition(Vec2(0, 0));
    renderFrame();
    // The child is back at y 20 to 28, yet (16, 24) stays blue: with auto draw off it is drawn
    // neither into the texture nor into the window.
    EXPECT_TRUE(PixelNear(app->pixelAt(16, 40), kRed));
    EXPECT_TRUE(PixelNear(app->pixelAt(16, 24), kBlue));
}

// The target must keep its own reference to the texture, because the framebuffer draws into it
// whichever sprite shows it.
TEST_F(RenderTextureTest, SwappedOutSpriteTakesNotTheTextureWithIt)
{
    RenderTexture* target = hold(RenderTexture::create(16, 16));
    ASSERT_NE(target, nullptr);
    Sprite* original = target->getSprite();
    Texture2D* texture = original->getTexture();
    // After these two calls the target no longer holds the original sprite, so that sprite's
    // reference to the texture may go with it.
    target->setSprite(Sprite::create());
    target->removeChild(original);

    target->beginWithClear(0, 1, 0, 1);
    target->end();
    renderFrame();
    Image* image = target->newImage();
    ASSERT_NE(image, nullptr);
    Releaser keep{image};
    EXPECT_TRUE(PixelNear(imagePixel(image, 8, 8), kGreen));
    // Still the texture the framebuffer draws into.
    Sprite* viewer = Sprite::createWithTexture(texture);
    viewer->setPosition(Vec2(8, 8));
    scene->addChild(viewer);
    renderFrame();
    // The picture is one plain colour, so the viewer needs no flip.
    EXPECT_TRUE(PixelNear(app->pixelAt(8, 8), kGreen));
}

// Auto draw is set up as in the test above, where it gives a blue texture. Hidden, the target must
// skip its clear too, so the texture stays at zero and the window black.
TEST_F(RenderTextureTest, InvisibleTargetDrawsNothing)
{
    RenderTexture* target = hold(RenderTexture::create(32, 48));
    ASSERT_NE(target, nullptr);
    target->setPosition(Vec2(32, 48));
    target->setAutoDraw(true);
    target->setClearFlags(GL_COLOR_BUFFER_BIT);
    target->setClearColor(Color4F(0, 0, 1, 1));
    target->setVisible(false);
    scene->addChild(target);
    renderFrame();
    EXPECT_TRUE(PixelNear(app->pixelAt(32, 48), kBlack));
    Image* image = target->newImage();
    ASSERT_NE(image, nullptr);
    Releaser keep{image};
    EXPECT_TRUE(PixelNear(imagePixel(image, 16, 24), kNothing, 0));
}

// Adds what the file tests share: a target already painted, and a check for a file on disk.
class RenderTextureSaveTest : public RenderTextureTest
{
protected:
    // A target holding an opaque red-over-blue picture, rendered.
    RenderTexture* paintedTarget()
    {
        RenderTexture* target = hold(RenderTexture::create(20, 30));
        // A helper that returns a value cannot use ASSERT, so it records the failure and returns
        // null, on which the callers stop.
        EXPECT_NE(target, nullptr);
        if (target == nullptr)
            return nullptr;
        Sprite* content = twoToneSprite(20, 30, kRed, kBlue);
        content->setPosition(Vec2(10, 15));
        target->beginWithClear(0, 0, 0, 1);
        content->visit();
        target->end();
        // Rendered before returning, so that newImage() can read the picture at once.
        renderFrame();
        return target;
    }

    static bool fileExists(const std::string& path)
    {
        // Opening for reading serves as the existence test, so an unreadable file counts as
        // absent.
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file != nullptr)
            std::fclose(file);
        return file != nullptr;
    }
};

TEST_F(RenderTextureSaveTest, PngDecodesBackToTheSamePixelsAndCallsBackWithTheFullPath)
{
    RenderTexture* target = paintedTarget();
    ASSERT_NE(target, nullptr);
    Image* expected = target->newImage();
    ASSERT_NE(expected, nullptr);
    Releaser keepExpected{expected};

    std::vector<std::string> calls;
    // The name's ending outranks the format argument: JPG is passed here, but the file must decode
    // as PNG.
    ASSERT_TRUE(target->saveToFile("shot.png", Image::Format::JPG, true,
                                   [&](RenderTexture* saved, const std::string& path)
                                   {
                                       EXPECT_EQ(saved, target);
                                       EXPECT_TRUE(fileExists(path));
                                       calls.push_back(path);
                                   }));
    // Written when the frame is drawn, not before.
    const std::string path = app->writablePath() + "shot.png";
    // Right after the call neither the file nor the callback may have happened; both belong to the
    // next frame.
    EXPECT_FALSE(fileExists(path));
    EXPECT_TRUE(calls.empty());
    renderFrame();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], path);

    Image decoded;
    ASSERT_TRUE(decoded.initWithImageFile(path));
    EXPECT_EQ(decoded.getFileType(), Image::Format::PNG);
    ASSERT_EQ(decoded.getWidth(), 20);
    ASSERT_EQ(decoded.getHeight(), 30);
    ASSERT_EQ(decoded.getDataLen(), expected->getDataLen());
    // PNG is lossless, so the bytes must match exactly. The lengths are compared first, which also
    // rules out a different number of channels.
    EXPECT_EQ(std::vector<unsigned char>(decoded.getData(), decoded.getData() + decoded.getDataLen()),
              std::vector<unsigned char>(expected->getData(), expected->getData() + expected->getDataLen()));
    EXPECT_TRUE(PixelNear(imagePixel(&decoded, 10, 5), kRed));
    EXPECT_TRUE(PixelNear(imagePixel(&decoded, 10, 25), kBlue));
}

// The reverse of the test above: a .jpg name with PNG as the argument gives a JPEG. The second
// save in the same frame must not replace the first, so the callback count is 2.
TEST_F(RenderTextureSaveTest, JpegFollowsTheFileNameAndTwoSavesInAFrameBothHappen)
{
    RenderTexture* target = paintedTarget();
    ASSERT_NE(target, nullptr);

    int calls = 0;
    auto count = [&](RenderTexture*, const std::string&) { ++calls; };
    ASSERT_TRUE(target->saveToFile("screenshot.jpg", Image::Format::PNG, true, count));
    ASSERT_TRUE(target->saveToFile("second.png", Image::Format::PNG, false, count));
    renderFrame();
    EXPECT_EQ(calls, 2);

    Image jpeg;
    ASSERT_TRUE(jpeg.initWithImageFile(app->writablePath() + "screenshot.jpg"));
    EXPECT_EQ(jpeg.getFileType(), Image::Format::JPG);
    EXPECT_EQ(jpeg.getWidth(), 20);
    EXPECT_EQ(jpeg.getHeight(), 30);
    Image png;
    ASSERT_TRUE(png.initWithImageFile(app->writablePath() + "second.png"));
    EXPECT_EQ(png.getWidth(), 20);

    // Nothing pending: a later frame calls back no more.
    renderFrame();
    EXPECT_EQ(calls, 2);
}

TEST_F(RenderTextureSaveTest, ScreenshotOfTheRunningSceneMatchesTheWindow)
{
    Sprite* picture = twoToneSprite(64, 96, kRed, kBlue);
    picture->setPosition(Vec2(32, 48));
    scene->addChild(picture);
    renderFrame();

    const Size window = Director::getInstance()->getWinSize();
    // The window size comes as floats and the target takes whole pixels, hence the casts.
    RenderTexture* shot =
        RenderTexture::create(static_cast<int>(window.width), static_cast<int>(window.height));
    ASSERT_NE(shot, nullptr);
    shot->setPosition(Vec2(window.width / 2, window.height / 2));
    shot->begin();
    // Visits the scene an extra time to record it into the target. The frame below still draws it
    // to the window as usual.
    Director::getInstance()->getRunningScene()->visit();
    shot->end();
    ASSERT_TRUE(shot->saveToFile("screenshot.jpg", Image::Format::JPG, true, nullptr));
    renderFrame();

    Image saved;
    ASSERT_TRUE(saved.initWithImageFile(app->writablePath() + "screenshot.jpg"));
    ASSERT_EQ(saved.getWidth(), 64);
    ASSERT_EQ(saved.getHeight(), 96);
    // JPEG is lossy: compare away from the edge between the halves, with room for ringing.
    const int bytesPerPixel = saved.hasAlpha() ? 4 : 3;
    // Takes three colour bytes and sets alpha to 255, because a decoded JPEG may have no alpha
    // byte. Rows are 64 pixels long, as asserted above.
    auto at = [&](int x, int y)
    {
        const unsigned char* p = saved.getData() + (static_cast<size_t>(y) * 64 + x) * bytesPerPixel;
        return Pixel{p[0], p[1], p[2], 255};
    };
    // Row 10 is in the red top half and row 85 in the blue one, both far from the edge at row 48.
    // In the window y counts upwards, so the same colours are found the other way round below.
    EXPECT_TRUE(PixelNear(at(32, 10), kRed, 12));
    EXPECT_TRUE(PixelNear(at(32, 85), kBlue, 12));
    // The window shows the scene itself, drawn as usual.
    EXPECT_TRUE(PixelNear(app->pixelAt(32, 85), kRed));
    EXPECT_TRUE(PixelNear(app->pixelAt(32, 10), kBlue));
}

// The callback runs while the renderer is working through its queue, and a save asked for at that
// point returns false instead of being put off.
TEST_F(RenderTextureSaveTest, SaveAskedForWhileTheFrameIsDrawnIsRefused)
{
    RenderTexture* target = paintedTarget();
    ASSERT_NE(target, nullptr);
    int calls = 0;
    // Starts as true, so the false expected below can come from nothing but the nested call.
    bool nestedResult = true;
    ASSERT_TRUE(target->saveToFile("first.png", Image::Format::PNG, true,
                                   [&](RenderTexture* saved, const std::string&)
                                   {
                                       ++calls;
                                       nestedResult =
                                           saved->saveToFile("second.png", Image::Format::PNG, true, nullptr);
                                   }));
    renderFrame();
    // A second frame gives a save that was wrongly queued the chance to show up as a file.
    renderFrame();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(nestedResult);
    EXPECT_FALSE(fileExists(app->writablePath() + "second.png"));
    // Saving still works in the next frame.
    ASSERT_TRUE(target->saveToFile("third.png", Image::Format::PNG, true, nullptr));
    renderFrame();
    EXPECT_TRUE(fileExists(app->writablePath() + "third.png"));
}

TEST_F(RenderTextureSaveTest, NamesLeavingTheWritableFolderAreRefused)
{
    RenderTexture* target = paintedTarget();
    ASSERT_NE(target, nullptr);
    int calls = 0;
    auto count = [&](RenderTexture*, const std::string&) { ++calls; };
    // "a/../../escape.png" goes down one level and up two, ending outside the folder. "sub/.."
    // stays inside but names the folder itself rather than a file.
    for (const char* name : {"", "../escape.png", "a/../../escape.png", "..", "/tmp/escape.png", "sub/.."})
    {
        EXPECT_FALSE(target->saveToFile(name, Image::Format::PNG, true, count)) << name;
    }
    renderFrame();
    // A refused save must not be queued either, so the callback stays silent after a frame.
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(fileExists(app->writablePath() + "../escape.png"));
}

// The queued commands have to keep the target alive themselves. It is not held here, and the test
// does not touch the pointer after the pool is cleared.
TEST_F(RenderTextureSaveTest, TargetReleasedBeforeTheFrameStillDrawsAndSaves)
{
    RenderTexture* target = RenderTexture::create(8, 8);
    ASSERT_NE(target, nullptr);
    std::string savedPath;
    target->beginWithClear(1, 0, 0, 1);
    target->end();
    ASSERT_TRUE(target->saveToFile("late.png", Image::Format::PNG, true,
                                   [&](RenderTexture*, const std::string& path) { savedPath = path; }));
    // The creator's reference goes before the renderer has run the queued work.
    PoolManager::getInstance()->getCurrentPool()->clear();
    renderFrame();
    // The path is empty until the callback runs, so this also proves that it was called.
    ASSERT_EQ(savedPath, app->writablePath() + "late.png");
    Image saved;
    ASSERT_TRUE(saved.initWithImageFile(savedPath));
    EXPECT_TRUE(PixelNear(imagePixel(&saved, 4, 4), kRed));
}

// begin() pushes matrices and end() pops them, so an end() without a begin() must pop nothing, or
// it would take a matrix that belongs to the caller.
TEST_F(RenderTextureTest, EndWithoutBeginLeavesTheMatrixStacksAlone)
{
    RenderTexture* target = RenderTexture::create(8, 8);
    ASSERT_NE(target, nullptr);
    Director* director = Director::getInstance();
    Mat4 marker;
    marker.m[0] = 7.0f;
    // The marker, an identity with 7 in its first element, goes on a pushed level, so the real
    // projection is back after popMatrix().
    director->pushMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    director->loadMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, marker);

    target->begin();
    target->end();
    EXPECT_EQ(director->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION), marker);
    // The unmatched call: popping here would remove the marker and make the next check fail.
    target->end();
    EXPECT_EQ(director->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION), marker);
    director->popMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    renderFrame();
}

// A target normally rescales the projection by the ratio of window size to its own. At 64 x 96
// that ratio is 1 on both axes, so the mirrored z is all that remains.
TEST_F(RenderTextureTest, BeginOnAWindowSizedTargetOnlyMirrorsDepth)
{
    RenderTexture* target = RenderTexture::create(64, 96);
    ASSERT_NE(target, nullptr);
    Director* director = Director::getInstance();
    // Sets the current projection again, so that the matrix read next is the window's fresh one.
    director->setProjection(director->getProjection());
    const Mat4 windowProjection = director->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);

    target->begin();
    const Mat4 inside = director->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    target->end();

    Mat4 mirrorZ;
    // Index 10 is the third diagonal element, so the identity turns into a matrix that negates z
    // and leaves x and y alone.
    mirrorZ.m[10] = -1.0f;
    Mat4 expected = windowProjection;
    expected.multiply(mirrorZ);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(inside.m[i], expected.m[i], 1e-5f) << i;
    // Compared exactly, unlike the loop above: end() restores the saved matrix, whereas the matrix
    // inside is computed and may differ by rounding.
    EXPECT_EQ(director->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION), windowProjection);

    // Keep matrix leaves the projection as it was.
    target->setKeepMatrix(true);
    target->begin();
    EXPECT_EQ(director->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION), windowProjection);
    target->end();
    renderFrame();
}

} // namespace
