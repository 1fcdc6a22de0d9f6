/*
 * Packs small generated images with packSheet and checks the frame records, the sheet's pixels and
 * the property list made by sheetPlist. The block helper supplies images whose visible part is
 * known, so trimming can be checked against exact numbers. The last test closes the loop: it
 * writes the list to a temporary folder and reads it with the engine's own reader. Each test keeps
 * its own sheet and error string.
 */
#include "tools/art/SheetPacker.h"

#include "engine/platform/FileUtils.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/HeadlessApp.h"

namespace
{

using tools::Image;
using tools::NamedImage;
using tools::Rgba;

// Makes a w x h image that is clear but for a bw x bh block at (bx, by). The block has to lie
// inside the image, as the loops do no clipping.
NamedImage block(const std::string& name, int w, int h, int bx, int by, int bw, int bh, Rgba c)
{
    NamedImage n{name, Image(w, h)};
    for (int y = by; y < by + bh; ++y)
        for (int x = bx; x < bx + bw; ++x)
            n.image.at(x, y) = c;
    return n;
}

TEST(SheetPacker, TrimsAndRecordsWhereTheTrimmedPixelsSat)
{
    tools::PackedSheet sheet;
    std::string error;
    // A 16 x 16 frame whose only pixels are a 4 x 3 block at (2, 1).
    ASSERT_TRUE(tools::packSheet({block("a.png", 16, 16, 2, 1, 4, 3, {9, 9, 9, 255})}, 2, sheet, error))
        << error;
    ASSERT_EQ(sheet.frames.size(), 1u);
    const tools::PackedFrame& f = sheet.frames[0];
    EXPECT_EQ(f.width, 4);
    EXPECT_EQ(f.height, 3);
    EXPECT_EQ(f.trimX, 2);
    EXPECT_EQ(f.trimY, 1);
    EXPECT_EQ(f.sourceWidth, 16);
    EXPECT_EQ(sheet.image.at(f.x, f.y), (Rgba{9, 9, 9, 255}));
    // The edge repeats one pixel into the padding, so filtered sampling at the border keeps the colour.
    EXPECT_EQ(sheet.image.at(f.x - 1, f.y), (Rgba{9, 9, 9, 255}));
    // With a padding of 2, one pixel holds the repeated edge and the outer one stays clear.
    EXPECT_EQ(sheet.image.at(f.x - 2, f.y), (Rgba{0, 0, 0, 0}));
    // The frame list gives the trimmed centre's offset from the untrimmed centre, y up.
    const std::string plist = tools::sheetPlist(sheet, "s.png");
    // The block's centre is at x = 2 + 4 / 2 = 4 and y = 1 + 3 / 2 = 2.5, the frame's centre at
    // (8, 8). That gives 4 - 8 = -4, and 8 - 2.5 = 5.5 once y points up.
    EXPECT_NE(plist.find("<key>offset</key><string>{-4,5.5}</string>"), std::string::npos) << plist;
    EXPECT_NE(plist.find("<key>sourceSize</key><string>{16,16}</string>"), std::string::npos);
    EXPECT_NE(plist.find("<key>format</key><integer>2</integer>"), std::string::npos);
}

TEST(SheetPacker, FramesNeverOverlapAndKeepTheirPaddingInAPowerOfTwoSheet)
{
    std::vector<NamedImage> images;
    // Widths run from 5 to 11 and heights from 3 to 13, and no two images share both. The blocks
    // fill their images, so trimming takes nothing away.
    for (int i = 0; i < 40; ++i)
        images.push_back(block("f" + std::to_string(i) + ".png", 5 + i % 7, 3 + i % 11, 0, 0, 5 + i % 7,
                               3 + i % 11, {uint8_t(i), 1, 1, 255}));
    tools::PackedSheet sheet;
    std::string error;
    ASSERT_TRUE(tools::packSheet(images, 2, sheet, error)) << error;
    const int w = sheet.image.width(), h = sheet.image.height();
    // A power of two has a single bit set, so for example 64 & 63 is 0.
    EXPECT_EQ(w & (w - 1), 0);
    EXPECT_EQ(h & (h - 1), 0);
    for (size_t i = 0; i < sheet.frames.size(); ++i)
    {
        const auto& a = sheet.frames[i];
        EXPECT_TRUE(a.x >= 2 && a.y >= 2 && a.x + a.width + 2 <= w && a.y + a.height + 2 <= h) << a.name;
        for (size_t j = i + 1; j < sheet.frames.size(); ++j)
        {
            const auto& b = sheet.frames[j];
            // One free direction is enough. A frame 5 wide at x = 2 needs its right neighbour at x
            // = 9 or beyond.
            const bool apart = a.x + a.width + 2 <= b.x || b.x + b.width + 2 <= a.x ||
                               a.y + a.height + 2 <= b.y || b.y + b.height + 2 <= a.y;
            EXPECT_TRUE(apart) << a.name << " and " << b.name;
        }
    }
}

TEST(SheetPacker, RefusesRepeatedNamesAndKeepsEmptyFrames)
{
    tools::PackedSheet sheet;
    std::string error;
    // Frames are looked up by name in the list, so a second "a.png" could not be told from the
    // first.
    EXPECT_FALSE(tools::packSheet(
        {block("a.png", 2, 2, 0, 0, 1, 1, {1, 1, 1, 255}), block("a.png", 2, 2, 0, 0, 1, 1, {1, 1, 1, 255})},
        0, sheet, error));
    EXPECT_NE(error.find("a.png"), std::string::npos);
    ASSERT_TRUE(tools::packSheet({NamedImage{"clear.png", Image(8, 8)}}, 0, sheet, error)) << error;
    ASSERT_EQ(sheet.frames.size(), 1u);
    EXPECT_EQ(sheet.frames[0].sourceWidth, 8);
    // A frame without visible pixels shrinks to a width of 1, not 0, and still records its source
    // size.
    EXPECT_EQ(sheet.frames[0].width, 1);
}

TEST(SheetPacker, TheFrameListReadsBackThroughTheEnginesPropertyListReader)
{
    tools::PackedSheet sheet;
    std::string error;
    // The "&" has to be escaped in the XML and come back as the same key. The visible part is only
    // 2 x 2, while sourceSize must stay {4,4}.
    ASSERT_TRUE(tools::packSheet({block("a&b.png", 4, 4, 1, 1, 2, 2, {1, 2, 3, 255}),
                                  block("c.png", 3, 3, 0, 0, 3, 3, {1, 2, 3, 255})},
                                 1, sheet, error))
        << error;
    qxtest::TemporaryFolder folder;
    const std::string path = folder.path() + "s.plist";
    std::ofstream(path) << tools::sheetPlist(sheet, "s.png");
    const engine::ValueMap root = engine::FileUtils::getInstance()->getValueMapFromFile(path);
    ASSERT_EQ(root.count("frames"), 1u);
    const engine::ValueMap& frames = root.at("frames").asValueMap();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames.at("a&b.png").asValueMap().at("sourceSize").asString(), "{4,4}");
    EXPECT_EQ(root.at("metadata").asValueMap().at("textureFileName").asString(), "s.png");
}

} // namespace
