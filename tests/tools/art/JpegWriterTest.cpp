/*
 * Writes a half red, half transparent picture with the art tool's JPEG writer, decodes it with the
 * engine and compares one point in each half, then tries two writes that have to fail.
 */
#include "tools/art/Image.h"

#include "engine/platform/Image.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

using tools::Image;
using tools::Rgba;

// The engine reads back what the art tool writes: the colours within JPEG's loss, transparency laid over
// white, and an unwritable path reported instead of a half file.
TEST(JpegWriter, WritesWhatTheEngineReadsBack)
{
    qxtest::TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    Image image(32, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            image.at(x, y) = x < 16 ? Rgba{200, 40, 40, 255} : Rgba{0, 0, 0, 0};
    const std::string path = folder.path() + "picture.jpg";
    std::string error;
    ASSERT_TRUE(tools::writeJpeg(image, path, 90, error)) << error;

    engine::Image decoded;
    ASSERT_TRUE(decoded.initWithImageFile(path));
    EXPECT_EQ(decoded.getWidth(), 32);
    EXPECT_EQ(decoded.getHeight(), 16);
    const int channels = decoded.hasAlpha() ? 4 : 3;
    // JPEG changes colours slightly, so each channel may differ by up to 15. The offset counts
    // pixels of 32-wide rows without gaps: with 3 channels, (4, 8) starts at byte (8 * 32 + 4) * 3
    // = 780.
    auto near = [&](int x, int y, Rgba want)
    {
        const unsigned char* p = decoded.getData() + (size_t(y) * 32 + x) * channels;
        return std::abs(p[0] - want.r) < 16 && std::abs(p[1] - want.g) < 16 && std::abs(p[2] - want.b) < 16;
    };
    // Both points lie well away from the colour edge at x = 16, where the loss is largest.
    EXPECT_TRUE(near(4, 8, Rgba{200, 40, 40, 255}));
    EXPECT_TRUE(near(28, 8, Rgba{255, 255, 255, 255}));

    EXPECT_FALSE(tools::writeJpeg(image, folder.path() + "missing/picture.jpg", 90, error));
    EXPECT_NE(error.find("missing/picture.jpg"), std::string::npos);
    // A picture without pixels is refused too.
    EXPECT_FALSE(tools::writeJpeg(Image(), folder.path() + "empty.jpg", 90, error));
}

} // namespace
