/*
 * Checks how a nine-slice sprite cuts its image, stretches the parts and passes colour, flips and
 * scene state on to them. Most images are grids of nine solid colours, so a single pixel tells
 * which image cell was drawn at a point. The tests build a frame from such a texture, create a
 * sprite, change its size or insets, step a frame and then read slice geometry or pixels. Image
 * rows count down from the top, while screen y counts up from the bottom, so the image's top row
 * appears at the high y values.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/director/Director.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/widgets/Scale9Sprite.h"
#include "tests/engine/controls/ControlsTestSupport.h"

using namespace engine;
using engine::ui::Scale9Sprite;
using Pixel = PlatformHost::Pixel;

namespace
{

// Nine distinct opaque colours, one per cell of a three-by-three grid (row 0 at the top of the image).
const Pixel kCellColours[9] = {
    {255, 0, 0, 255},   {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}, {255, 0, 255, 255},
    {0, 255, 255, 255}, {128, 0, 0, 255}, {0, 128, 0, 255}, {0, 0, 128, 255},
};
// Indices into kCellColours, row by row from the top left; the order must match that table.
enum Cell
{
    TL,
    T,
    TR,
    L,
    C,
    R,
    BL,
    B,
    BR
};

// A texture whose pixel (x, y), y counted from the top, takes the colour the function gives.
Texture2D* makeTexture(int width, int height, const std::function<Pixel(int, int)>& colourAt)
{
    // Four bytes per pixel, red first, with rows packed one after another from the top.
    std::vector<uint8_t> data(static_cast<size_t>(width * height * 4));
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const Pixel p = colourAt(x, y);
            uint8_t* out = &data[static_cast<size_t>((y * width + x) * 4)];
            out[0] = p.r;
            out[1] = p.g;
            out[2] = p.b;
            out[3] = p.a;
        }
    }
    auto* texture = new Texture2D();
    texture->initWithData(data.data(), static_cast<ssize_t>(data.size()), Texture2D::PixelFormat::RGBA8888,
                          width, height, Size(static_cast<float>(width), static_cast<float>(height)));
    // Nearest-pixel sampling keeps the cells' colours from blending at their borders when a slice
    // is stretched, so samples close to a border stay exact.
    texture->setAliasTexParameters();
    // The caller gets no reference of its own. A texture that must outlive the next draining of
    // the pool has to be retained, directly or by a frame.
    texture->autorelease();
    return texture;
}

// A grid image: columns split at cw and 2 cw, rows at ch and 2 ch.
Texture2D* gridTexture(int cw, int ch)
{
    // Integer division finds the cell: with 10 x 10 cells, pixel (25, 12) gives row 1 and column
    // 2, so index 5, the colour of R.
    return makeTexture(3 * cw, 3 * ch, [=](int x, int y) { return kCellColours[(y / ch) * 3 + x / cw]; });
}

class Scale9SpriteTest : public controlstest::ControlsTest
{
protected:
    // Shown with its bottom-left corner at (x, y).
    Scale9Sprite* place(Scale9Sprite* sprite, float x, float y)
    {
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setPosition(x, y);
        scene->addChild(sprite);
        return sprite;
    }

    void expectColour(int x, int y, const Pixel& expected)
    {
        EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(x, y), expected)) << "at " << x << ", " << y;
    }

    // Every pixel of two equally sized screen areas agrees.
    void expectSameArea(int x1, int y1, int x2, int y2, int width, int height)
    {
        std::vector<uint8_t> first;
        std::vector<uint8_t> second;
        // A failed read leaves this helper but not the test that called it, so the caller's
        // cleanup still runs.
        ASSERT_TRUE(app->readPixels(x1, y1, width, height, first));
        ASSERT_TRUE(app->readPixels(x2, y2, width, height, second));
        int differing = 0;
        for (size_t i = 0; i < first.size(); ++i)
        {
            // The bytes widen to int before the subtraction, so the difference can be negative. A
            // channel may differ by up to 3; the count is of channels, not pixels.
            differing += std::abs(first[i] - second[i]) > 3;
        }
        EXPECT_EQ(differing, 0);
    }
};

TEST_F(Scale9SpriteTest, CornersKeepTheirSizeEdgesStretchAlongOneAxisAndTheCentreAlongBoth)
{
    auto* frame = SpriteFrame::createWithTexture(gridTexture(10, 10), Rect(0, 0, 30, 30));
    Scale9Sprite* sprite = place(Scale9Sprite::createWithSpriteFrame(frame), 50, 50);
    ASSERT_NE(sprite, nullptr);
    // With 10-point corners, the edges and the centre share what remains: 180 points across and 80
    // up.
    sprite->setPreferredSize(Size(200, 100)); // box (50, 50) to (250, 150)
    app->stepFrames(1);

    // Corners: 10 x 10 at each corner of the box.
    expectColour(51, 149, kCellColours[TL]);
    // The point (59, 141) is just inside the top-left corner. Two points to the right lies the top
    // edge, and two points down the left edge.
    expectColour(59, 141, kCellColours[TL]);
    expectColour(61, 141, kCellColours[T]);
    expectColour(59, 139, kCellColours[L]);
    expectColour(249, 149, kCellColours[TR]);
    expectColour(241, 141, kCellColours[TR]);
    expectColour(51, 51, kCellColours[BL]);
    expectColour(249, 51, kCellColours[BR]);
    expectColour(241, 59, kCellColours[BR]);
    expectColour(239, 59, kCellColours[B]);
    // Edges and centre fill what is left.
    expectColour(150, 145, kCellColours[T]);
    expectColour(150, 55, kCellColours[B]);
    expectColour(55, 100, kCellColours[L]);
    expectColour(245, 100, kCellColours[R]);
    // The centre covers (60, 60) to (240, 140), so this sample and the next lie just inside two
    // opposite corners of it.
    expectColour(61, 61, kCellColours[C]);
    expectColour(239, 139, kCellColours[C]);
    // Nothing outside the box.
    expectColour(49, 100, Pixel{0, 0, 0, 255});
    expectColour(251, 100, Pixel{0, 0, 0, 255});
    expectColour(150, 151, Pixel{0, 0, 0, 255});
}

TEST_F(Scale9SpriteTest, ZeroCapInsetsCutTheImageInThirds)
{
    auto* frame = SpriteFrame::createWithTexture(gridTexture(30, 20), Rect(0, 0, 90, 60));
    Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    // No insets are given, so the 90 x 60 image is cut into nine cells of 30 x 20.
    EXPECT_EQ(sprite->getSlices().size(), 9u);
    for (Sprite* slice : sprite->getSlices())
    {
        EXPECT_FLOAT_EQ(slice->getContentSize().width, 30);
        EXPECT_FLOAT_EQ(slice->getContentSize().height, 20);
    }
    EXPECT_EQ(sprite->getContentSize(), Size(90, 60));
    EXPECT_EQ(sprite->getPreferredSize(), Size(90, 60));
    EXPECT_EQ(sprite->getOriginalSize(), Size(90, 60));
    // Texture rectangles count from the image's top left, so the bottom-right cell starts at (60,
    // 40).
    EXPECT_EQ(sprite->getTopLeftSlice()->getTextureRect(), Rect(0, 0, 30, 20));
    EXPECT_EQ(sprite->getBottomRightSlice()->getTextureRect(), Rect(60, 40, 30, 20));

    place(sprite, 10, 10);
    app->stepFrames(1);
    // At the natural size the centre has 90 - 30 - 30 = 30 points for 30 columns, so nothing is
    // stretched.
    EXPECT_FLOAT_EQ(sprite->getCenterSlice()->getScaleX(), 1);
    EXPECT_FLOAT_EQ(sprite->getCenterSlice()->getScaleY(), 1);
}

TEST_F(Scale9SpriteTest, CapInsetsChooseTheCellsAndKeepTheContentSize)
{
    auto* frame = SpriteFrame::createWithTexture(gridTexture(10, 10), Rect(0, 0, 30, 30));
    Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(frame);
    sprite->setPreferredSize(Size(120, 90));
    // The rectangle names the centre cell. What is left of the 30 x 30 image gives the other
    // insets: 30 - 5 - 12 = 13 on the right and 30 - 8 - 10 = 12 at the bottom.
    sprite->setCapInsets(Rect(5, 8, 12, 10));

    // The size set earlier must survive the new cut; the scales below are worked out from these
    // 120 x 90 points.
    EXPECT_EQ(sprite->getContentSize(), Size(120, 90));
    EXPECT_EQ(sprite->getPreferredSize(), Size(30, 30)); // the rebuild reset it to the image's size
    EXPECT_EQ(sprite->getTopLeftSlice()->getTextureRect(), Rect(0, 0, 5, 8));
    EXPECT_EQ(sprite->getCenterSlice()->getTextureRect(), Rect(5, 8, 12, 10));
    EXPECT_EQ(sprite->getBottomRightSlice()->getTextureRect(), Rect(17, 18, 13, 12));
    EXPECT_FLOAT_EQ(sprite->getInsetLeft(), 5);
    EXPECT_FLOAT_EQ(sprite->getInsetTop(), 8);
    EXPECT_FLOAT_EQ(sprite->getInsetRight(), 13);
    EXPECT_FLOAT_EQ(sprite->getInsetBottom(), 12);

    place(sprite, 0, 0);
    app->stepFrames(1);
    // The centre gets 120 - 5 - 13 = 102 points for 12 columns, a scale of 8.5, and 90 - 8 - 12 =
    // 70 points for 10 rows, a scale of 7.
    EXPECT_FLOAT_EQ(sprite->getCenterSlice()->getScaleX(), (120.0f - 5 - 13) / 12);
    EXPECT_FLOAT_EQ(sprite->getCenterSlice()->getScaleY(), (90.0f - 8 - 12) / 10);
    // The top edge is image x 5..17 stretched 8.5 times from x 5: its red part (image x < 10) ends at 47.5.
    expectColour(2, 86, kCellColours[TL]);
    expectColour(46, 86, kCellColours[TL]);
    expectColour(49, 86, kCellColours[T]);
    // The left edge is image y 8..18 stretched 7 times down from y 82: red down to 68, then yellow.
    expectColour(2, 69, kCellColours[TL]);
    expectColour(2, 66, kCellColours[L]);
    // The bottom-right corner is image (17, 18) to (30, 30), unstretched at (107, 0) to (120, 12).
    expectColour(119, 1, kCellColours[BR]);
    // Inside this corner, image column 20 falls on screen x 110 and image row 20 on screen y 10,
    // so the four samples hit four different cells.
    expectColour(119, 11, kCellColours[R]);
    expectColour(108, 1, kCellColours[B]);
    expectColour(108, 11, kCellColours[C]);
}

TEST_F(Scale9SpriteTest, InsetsSetOneByOneBecomeCapInsets)
{
    auto* frame = SpriteFrame::createWithTexture(gridTexture(20, 40), Rect(0, 0, 60, 120));
    Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(frame);
    // Each setter changes one edge, and the centre rectangle is what the four edges leave over.
    sprite->setInsetLeft(25.6f);
    sprite->setInsetTop(25.6f);
    sprite->setInsetRight(25.6f);
    sprite->setInsetBottom(64);
    const Rect& insets = sprite->getCapInsets();
    EXPECT_FLOAT_EQ(insets.origin.x, 25.6f);
    EXPECT_FLOAT_EQ(insets.origin.y, 25.6f);
    // 60 - 25.6 - 25.6 = 8.8 across and 120 - 25.6 - 64 = 30.4 down, compared with a tolerance
    // because of float rounding.
    EXPECT_NEAR(insets.size.width, 60 - 51.2f, 1e-4);
    EXPECT_NEAR(insets.size.height, 120 - 89.6f, 1e-4);

    // All four back at zero: the default thirds, and the insets read as the whole image.
    sprite->setInsetLeft(0);
    sprite->setInsetTop(0);
    sprite->setInsetRight(0);
    sprite->setInsetBottom(0);
    EXPECT_EQ(sprite->getCapInsets(), Rect::ZERO);
    EXPECT_EQ(sprite->getCenterSlice()->getTextureRect(), Rect(20, 40, 20, 40));
    // The right inset is computed from the stored zero rectangle, 60 - 0 - 0 = 60, and not from
    // the 20-point column the default cut uses.
    EXPECT_FLOAT_EQ(sprite->getInsetRight(), 60);
    EXPECT_FLOAT_EQ(sprite->getInsetBottom(), 120);
}

// Drawn at its own size, a nine-slice sprite looks exactly like a plain sprite of the same frame, also for
// trimmed and rotated frames.
TEST_F(Scale9SpriteTest, AtItsOwnSizeItLooksLikeThePlainSpriteOfTheFrame)
{
    // A case describes one frame as an atlas would store it. rect gives the upright size, so for a
    // rotated frame the texture has width and height exchanged: a 90 x 60 rectangle comes from a
    // 60 x 90 texture. offset is how far the trimmed part's centre lies from the centre of the
    // original image, with y up.
    struct Case
    {
        const char* what;
        Texture2D* texture;
        Rect rect;
        bool rotated;
        Vec2 offset;
        Size original;
        // Cells that were trimmed away completely get no slice. A 60-wide part moved 15 to the
        // right in a 90-wide original covers x 30..90, so the left column is gone and 6 slices
        // remain. Trimming a row as well leaves 4.
        size_t slices;
    };
    const Case cases[] = {
        {"whole image", gridTexture(30, 20), Rect(0, 0, 90, 60), false, Vec2::ZERO, Size(90, 60), 9},
        {"rotated", gridTexture(20, 30), Rect(0, 0, 90, 60), true, Vec2::ZERO, Size(90, 60), 9},
        {"trimmed sideways", gridTexture(20, 20), Rect(0, 0, 60, 60), false, Vec2(15, 0), Size(90, 60), 6},
        {"trimmed to a corner",
         makeTexture(60, 40, [](int x, int y) { return kCellColours[(y / 20) * 3 + x / 30]; }),
         Rect(0, 0, 60, 40), false, Vec2(15, -10), Size(90, 60), 4},
        {"trimmed upwards",
         makeTexture(60, 40, [](int x, int y) { return kCellColours[(y / 20) * 3 + x / 30]; }),
         Rect(0, 0, 60, 40), false, Vec2(-15, 10), Size(90, 60), 4},
        {"rotated and trimmed",
         makeTexture(40, 60, [](int x, int y) { return kCellColours[(y / 30) * 3 + x / 20]; }),
         Rect(0, 0, 60, 40), true, Vec2(15, -10), Size(90, 60), 4},
    };
    for (const Case& c : cases)
    {
        c.texture->retain(); // each case's frame comes after frames that drained the pool
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* frame = SpriteFrame::createWithTexture(c.texture, c.rect, c.rotated, c.offset, c.original);
        Sprite* plain = Sprite::createWithSpriteFrame(frame);
        plain->setAnchorPoint(Vec2(0, 0));
        plain->setPosition(20, 20);
        // The plain sprite covers x 20..110 and the sliced one starts at 150, so they do not
        // overlap.
        scene->addChild(plain);
        Scale9Sprite* sliced = place(Scale9Sprite::createWithSpriteFrame(frame), 150, 20);
        EXPECT_EQ(sliced->getSlices().size(), c.slices);
        EXPECT_EQ(sliced->getContentSize(), c.original);
        app->stepFrames(1);
        // The area compared is the untrimmed 90 x 60, so the blank margins of trimmed frames have
        // to agree too.
        expectSameArea(20, 20, 150, 20, 90, 60);
        // Both sprites leave the scene because the next case draws at the same two places.
        plain->removeFromParent();
        sliced->removeFromParent();
    }
    // Gives back the references taken before the loop, one for each case.
    for (const Case& c : cases)
    {
        c.texture->release();
    }
}

TEST_F(Scale9SpriteTest, ContentNarrowerThanBothCornersMirrorsTheMiddleColumn)
{
    auto* frame = SpriteFrame::createWithTexture(gridTexture(30, 20), Rect(0, 0, 90, 60));
    Scale9Sprite* sprite = place(Scale9Sprite::createWithSpriteFrame(frame), 10, 10);
    sprite->setContentSize(Size(40, 60));
    app->stepFrames(1);
    // The two 30-point corners need 60 points but have 40, so the middle column gets 40 - 60 = -20
    // points for its 30 columns. The negative scale is what mirrors it.
    EXPECT_FLOAT_EQ(sprite->getCenterSlice()->getScaleX(), -20.0f / 30);
    EXPECT_FLOAT_EQ(sprite->getTopSlice()->getScaleX(), -20.0f / 30);
}

TEST_F(Scale9SpriteTest, WithoutNineSliceModeTheImageKeepsItsNaturalSize)
{
    auto* frame = SpriteFrame::createWithTexture(gridTexture(10, 10), Rect(0, 0, 30, 30));
    Scale9Sprite* sprite = place(Scale9Sprite::createWithSpriteFrame(frame), 50, 50);
    sprite->setPreferredSize(Size(200, 100));
    sprite->setScale9Enabled(false);
    // Leaving nine-slice mode drops the slices, and the 30 x 30 image is drawn whole at (50, 50)
    // to (80, 80), whatever the preferred size was.
    EXPECT_TRUE(sprite->getSlices().empty());
    sprite->setAnchorPoint(Vec2(0, 0)); // reaches the image now
    app->stepFrames(1);
    expectColour(51, 51, kCellColours[BL]);
    expectColour(79, 79, kCellColours[TR]);
    expectColour(81, 81, Pixel{0, 0, 0, 255});
    expectColour(200, 140, Pixel{0, 0, 0, 255});

    sprite->setScale9Enabled(true);
    EXPECT_EQ(sprite->getSlices().size(), 9u);
    // The preferred size is set again after the slices are rebuilt; (150, 100) is then the middle
    // of the 200 x 100 box.
    sprite->setPreferredSize(Size(200, 100));
    app->stepFrames(1);
    expectColour(150, 100, kCellColours[C]);
}

TEST_F(Scale9SpriteTest, FlippingKeepsTheVisibleScaleAndStoresTheSign)
{
    Scale9Sprite* sprite = Scale9Sprite::create();
    sprite->setScaleX(2);
    sprite->setFlippedX(true);
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 2);
    // The qualified call skips the sprite's own getter and reads the scale the node really holds,
    // where the flip is kept as a minus sign.
    EXPECT_FLOAT_EQ(static_cast<Node*>(sprite)->Node::getScaleX(), -2);
    // Setting a scale on a flipped sprite must keep the flip: 3 is reported, -3 is stored for x,
    // and y stays positive.
    sprite->setScale(3);
    EXPECT_FLOAT_EQ(sprite->getScale(), 3);
    EXPECT_FLOAT_EQ(sprite->Node::getScaleX(), -3);
    EXPECT_FLOAT_EQ(sprite->Node::getScaleY(), 3);
    sprite->setFlippedX(false);
    // Removing the flip restores the sign and leaves the size of the scale alone.
    EXPECT_FLOAT_EQ(sprite->Node::getScaleX(), 3);
    sprite->setFlippedY(true);
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 3);
    EXPECT_FLOAT_EQ(sprite->Node::getScaleY(), -3);
}

TEST_F(Scale9SpriteTest, FlippedXMirrorsTheImage)
{
    auto* frame = SpriteFrame::createWithTexture(gridTexture(10, 10), Rect(0, 0, 30, 30));
    Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(frame);
    sprite->setPosition(100, 100); // centred: box (85, 85) to (115, 115)
    scene->addChild(sprite);
    sprite->setFlippedX(true);
    app->stepFrames(1);
    // The box's top-left corner now shows the image's top-right cell, and the other way round. The
    // rows are not exchanged.
    expectColour(87, 113, kCellColours[TR]);
    expectColour(113, 113, kCellColours[TL]);
}

TEST_F(Scale9SpriteTest, ColourAndOpacityReachTheSlicesAndSurviveRebuilds)
{
    // A white image takes on the tint unchanged, so the pixel drawn equals the colour set.
    auto* frame = SpriteFrame::createWithTexture(makeTexture(30, 30,
                                                             [](int, int) {
                                                                 return Pixel{255, 255, 255, 255};
                                                             }),
                                                 Rect(0, 0, 30, 30));

    // Tinted before it has an image: the first slices show the tint too.
    Scale9Sprite* early = Scale9Sprite::create();
    early->setColor(Color3B(255, 0, 0));
    early->setSpriteFrame(frame);
    for (Sprite* slice : early->getSlices())
    {
        // The colour was set while there were no slices to receive it, so the sprite has to hand
        // it on when they are made.
        EXPECT_EQ(slice->getDisplayedColor(), Color3B(255, 0, 0));
    }

    Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(frame);
    sprite->setColor(Color3B(0, 0, 255));
    sprite->setOpacity(128);
    sprite->setCapInsets(Rect(5, 5, 20, 20)); // a rebuild
    ASSERT_EQ(sprite->getSlices().size(), 9u);
    // The new insets replace the slices, and the replacements must carry the colour and opacity
    // set before.
    for (Sprite* slice : sprite->getSlices())
    {
        EXPECT_EQ(slice->getDisplayedColor(), Color3B(0, 0, 255));
        EXPECT_EQ(slice->getDisplayedOpacity(), 128);
    }

    place(early, 10, 10);
    app->stepFrames(1);
    // The sprite covers (10, 10) to (40, 40), so this point is its centre.
    expectColour(25, 25, Pixel{255, 0, 0, 255});
}

TEST_F(Scale9SpriteTest, ParentColourCascadesIntoTheSlicesOnly)
{
    auto* frame = SpriteFrame::createWithTexture(gridTexture(10, 10), Rect(0, 0, 30, 30));
    Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(frame);
    Node* child = Node::create();
    sprite->addChild(child);
    // This call plays the part of a parent passing its colour down. The sprite's own colour is
    // white, so the result is the parent's 128.
    sprite->updateDisplayedColor(Color3B(128, 128, 128));
    EXPECT_EQ(sprite->getCenterSlice()->getDisplayedColor(), Color3B(128, 128, 128));
    // The sprite that holds the whole image takes the colour along with the slices, although it is
    // not one of them.
    EXPECT_EQ(sprite->getSprite()->getDisplayedColor(), Color3B(128, 128, 128));
    EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 255, 255)); // cascading is off
    sprite->setCascadeColorEnabled(true);
    sprite->updateDisplayedColor(Color3B(128, 128, 128));
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 128, 128));
    sprite->setCascadeColorEnabled(false);
    // Switching cascading off must also undo what was passed down, for the child and the slices
    // alike.
    EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 255, 255));
    EXPECT_EQ(sprite->getCenterSlice()->getDisplayedColor(), Color3B(255, 255, 255));
}

TEST_F(Scale9SpriteTest, SpriteFrameNamesComeFromTheCache)
{
    auto* frame = SpriteFrame::createWithTexture(gridTexture(10, 10), Rect(0, 0, 30, 30));
    // The cache is shared by the whole process, so the frame added here is removed again at the
    // end of the test.
    SpriteFrameCache::getInstance()->addSpriteFrame(frame, "controls_test_frame.png");
    Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrameName("controls_test_frame.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(30, 30));
    EXPECT_EQ(sprite->getSlices().size(), 9u);

    // An unknown name or a null frame gives null from the create functions and false from the init
    // function; no empty sprite is returned.
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrameName("no_such_frame.png"), nullptr);
    EXPECT_FALSE(sprite->initWithSpriteFrameName("no_such_frame.png"));
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrame(nullptr), nullptr);
    SpriteFrameCache::getInstance()->removeSpriteFrameByName("controls_test_frame.png");
}

TEST_F(Scale9SpriteTest, SwappingTheFrameTakesTheNewSizeUnlessTheCallerRestoresIt)
{
    Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(
        SpriteFrame::createWithTexture(gridTexture(10, 10), Rect(0, 0, 30, 30)));
    sprite->setPreferredSize(Size(300, 100));
    // The size is copied by value, since the swap below changes the one inside the sprite.
    const Size kept = sprite->getContentSize();
    sprite->setSpriteFrame(SpriteFrame::createWithTexture(gridTexture(20, 20), Rect(0, 0, 60, 60)));
    EXPECT_EQ(sprite->getContentSize(), Size(60, 60));
    sprite->setPreferredSize(kept);
    EXPECT_EQ(sprite->getContentSize(), Size(300, 100));
    // The cut follows the new image: 60 x 60 in thirds puts the centre at (20, 20), though the
    // sprite itself is 300 x 100.
    EXPECT_EQ(sprite->getCenterSlice()->getTextureRect(), Rect(20, 20, 20, 20));
}

TEST_F(Scale9SpriteTest, EmptyAndUnreadableSourcesLeaveAnEmptyNode)
{
    Scale9Sprite* empty = Scale9Sprite::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getSprite(), nullptr);
    EXPECT_TRUE(empty->getSlices().empty());
    EXPECT_EQ(empty->getContentSize(), Size::ZERO);
    empty->setCapInsets(Rect(1, 1, 1, 1)); // nothing to slice: no crash, no slices
    empty->setInsetLeft(3);
    EXPECT_TRUE(empty->getSlices().empty());

    // An unreadable file still counts as a successful init; the missing image shows up in
    // getSprite.
    EXPECT_TRUE(empty->initWithFile("no/such/image.png"));
    EXPECT_EQ(empty->getSprite(), nullptr);
    // Drawing an empty sprite must work as well; this frame has no further check.
    place(empty, 0, 0);
    app->stepFrames(1);
}

TEST_F(Scale9SpriteTest, AZeroWidthCentreColumnStaysFinite)
{
    auto* frame = SpriteFrame::createWithTexture(gridTexture(10, 10), Rect(0, 0, 30, 30));
    Scale9Sprite* sprite = place(Scale9Sprite::createWithSpriteFrame(frame), 50, 50);
    // The insets of 15 on the left and 15 on the right use up the 30 columns, so the centre column
    // has no width.
    sprite->setCapInsets(Rect(15, 10, 0, 10));
    sprite->setPreferredSize(Size(100, 60));
    app->stepFrames(1);
    // No slice is made for an empty cell. A scale for it would be (100 - 15 - 15) / 0, and the
    // checks below make sure no such value reaches the neighbours' positions and scales.
    EXPECT_EQ(sprite->getCenterSlice(), nullptr);
    ASSERT_NE(sprite->getRightSlice(), nullptr);
    EXPECT_TRUE(std::isfinite(sprite->getRightSlice()->getPositionX()));
    EXPECT_TRUE(std::isfinite(sprite->getLeftSlice()->getScaleY()));
}

TEST_F(Scale9SpriteTest, SlicesFollowTheNodeIntoAndOutOfTheScene)
{
    auto* frame = SpriteFrame::createWithTexture(gridTexture(10, 10), Rect(0, 0, 30, 30));
    Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(frame);
    // The scene's reference goes away with removeFromParent, so the test needs its own to look at
    // the slices afterwards.
    sprite->retain();
    scene->addChild(sprite);
    // The slices have to enter and leave the scene together with the sprite that owns them.
    EXPECT_TRUE(sprite->getCenterSlice()->isRunning());
    sprite->removeFromParent();
    EXPECT_FALSE(sprite->getCenterSlice()->isRunning());
    sprite->release();
}

} // namespace
