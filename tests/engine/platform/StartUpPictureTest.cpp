/*
 * Checks how a picture becomes the window's first pixels: scaled, centred, cropped or padded, laid
 * over black, and an empty result when there is nothing to show. Pictures are built in memory from
 * 0xRRGGBBAA values, and compose gives one 0xRRGGBB value per window pixel, row by row from the
 * top, so expected results read as small grids. Loading from disk is tried only with files that
 * must fail.
 */
#include "support/TempFolder.h"

#include "engine/platform/Image.h"
#include "engine/platform/StartUpPicture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

// A picture from its RGBA rows, top first; 0xRRGGBBAA a pixel.
engine::Image* picture(int width, int height, const std::vector<uint32_t>& rgba, bool premultiplied = true)
{
    std::vector<unsigned char> bytes;
    for (uint32_t pixel : rgba)
    {
        // The highest byte goes first, which gives R, G, B, A in memory on a machine of either
        // byte order.
        for (int shift : {24, 16, 8, 0})
        {
            bytes.push_back(static_cast<unsigned char>(pixel >> shift));
        }
    }
    auto* image = new engine::Image();
    EXPECT_TRUE(image->initWithRawData(bytes.data(), static_cast<ssize_t>(bytes.size()), width, height, 8,
                                       premultiplied));
    // The caller owns the image and has to release it.
    return image;
}

// No two channel values are alike among the four colours, so a swapped channel or pixel shows up.
constexpr uint32_t A = 0x112233ff;
constexpr uint32_t B = 0x445566ff;
constexpr uint32_t C = 0x778899ff;
constexpr uint32_t D = 0xaabbccff;

// As the game's first frame draws it: the picture scaled to the window's width, the nearest picture pixel
// under each window pixel's centre, centred, black where it does not reach.
TEST(StartUpPictureTest, ScalesToTheWidthCentresAndCrops)
{
    struct Case
    {
        const char* what;
        int pictureWidth, pictureHeight;
        std::vector<uint32_t> picture;
        int width, height;
        std::vector<uint32_t> expected;
    };
    // In the last case window pixel 0 has its centre at 0.5, which is 1.0 in the picture and so B;
    // pixel 1 gives 3.0, D. The tall picture grows to 2 x 8, and its rows 2 to 5 are shown: B
    // twice, then C twice.
    const std::vector<Case> cases = {
        {"twice as large, filling the window",
         2,
         2,
         {A, B, C, D},
         4,
         4,
         {0x112233, 0x112233, 0x445566, 0x445566, //
          0x112233, 0x112233, 0x445566, 0x445566, //
          0x778899, 0x778899, 0xaabbcc, 0xaabbcc, //
          0x778899, 0x778899, 0xaabbcc, 0xaabbcc}},
        {"shorter than the window: black above and below",
         2,
         1,
         {A, B},
         2,
         3,
         {0, 0, 0x112233, 0x445566, 0, 0}},
        {"taller than the window: its middle",
         1,
         4,
         {A, B, C, D},
         2,
         4,
         {0x445566, 0x445566, 0x445566, 0x445566, 0x778899, 0x778899, 0x778899, 0x778899}},
        {"smaller than the picture", 4, 1, {A, B, C, D}, 2, 1, {0x445566, 0xaabbcc}},
    };
    for (const Case& test : cases)
    {
        engine::Image* image = picture(test.pictureWidth, test.pictureHeight, test.picture);
        EXPECT_EQ(engine::StartUpPicture::compose(*image, test.width, test.height), test.expected)
            << test.what;
        image->release();
    }
}

TEST(StartUpPictureTest, StraightAlphaIsLaidOverBlack)
{
    engine::Image* straight = picture(2, 1, {0xff800080, 0x40404000}, false);
    // Alpha 0x80 is about half: ff becomes 80 and 80 becomes 40. At alpha 0 the colour does not
    // matter.
    EXPECT_EQ(engine::StartUpPicture::compose(*straight, 2, 1), (std::vector<uint32_t>{0x804000, 0}));
    straight->release();
    // Premultiplied colour is already what black under it gives.
    engine::Image* premultiplied = picture(1, 1, {0x80400080});
    EXPECT_EQ(engine::StartUpPicture::compose(*premultiplied, 1, 1), (std::vector<uint32_t>{0x804000}));
    premultiplied->release();
}

TEST(StartUpPictureTest, NothingToShowIsEmpty)
{
    engine::Image* image = picture(1, 1, {A});
    EXPECT_TRUE(engine::StartUpPicture::compose(*image, 0, 960).empty());
    EXPECT_TRUE(engine::StartUpPicture::compose(*image, 640, -1).empty());
    image->release();
    // An image that was never initialised has no pixels to scale.
    engine::Image* empty = new engine::Image();
    EXPECT_TRUE(engine::StartUpPicture::compose(*empty, 640, 960).empty());
    empty->release();

    TempFolder folder;
    // The PNG signature is right but no valid chunk follows, so the failure comes in decoding, not
    // in recognising the format.
    const std::string corrupt = folder.write("corrupt.png", "\x89PNG\r\n\x1a\nnot a picture");
    EXPECT_TRUE(engine::StartUpPicture::load(corrupt, 640, 960).empty());
    EXPECT_TRUE(engine::StartUpPicture::load(folder.path() + "missing.png", 640, 960).empty());
}

} // namespace
