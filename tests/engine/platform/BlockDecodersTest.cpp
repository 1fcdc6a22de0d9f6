#include "engine/platform/BlockDecoders.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace engine;

namespace
{

struct Px
{
    int r, g, b, a;
    bool operator==(const Px& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

std::ostream& operator<<(std::ostream& os, const Px& p)
{
    return os << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

Px pixel(const std::vector<uint8_t>& rgba, int width, int x, int y)
{
    const uint8_t* p = &rgba[size_t(y * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void put32(uint8_t* p, uint32_t v)
{
    put16(p, uint16_t(v));
    put16(p + 2, uint16_t(v >> 16));
}

// A colour block with every pixel taking the same 2-bit index.
void colourBlock(uint8_t* p, uint16_t c0, uint16_t c1, int index)
{
    put16(p, c0);
    put16(p + 2, c1);
    uint32_t indices = 0;
    for (int i = 0; i < 16; ++i)
        indices |= uint32_t(index) << (2 * i);
    put32(p + 4, indices);
}

// A DXT5 alpha block with every pixel taking the same 3-bit index.
void interpolatedAlphaBlock(uint8_t* p, int a0, int a1, int index)
{
    p[0] = uint8_t(a0);
    p[1] = uint8_t(a1);
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= uint64_t(index) << (3 * i);
    for (int i = 0; i < 6; ++i)
        p[2 + i] = uint8_t(bits >> (8 * i));
}

Px decodeOneS3tc(const std::vector<uint8_t>& block, BlockVariant variant)
{
    std::vector<uint8_t> out(4 * 4 * 4, 0);
    EXPECT_TRUE(s3tcDecode(block.data(), block.size(), out.data(), 4, 4, variant));
    return pixel(out, 4, 1, 2);
}

} // namespace

TEST(S3tcDecode, Dxt5ColoursUseTheWideningAndTheThirdsApproximation)
{
    struct Case
    {
        int index;
        Px expected;
    };
    // Two whites (0xFFFF) widen to 248/255/248; the thirds use *21 >> 6 and land slightly low.
    for (Case c : {Case{0, {248, 255, 248, 255}}, Case{2, {244, 251, 244, 255}}})
    {
        std::vector<uint8_t> block(16);
        interpolatedAlphaBlock(block.data(), 255, 255, 0);
        colourBlock(block.data() + 8, 0xFFFF, 0xFFFF, c.index);
        EXPECT_EQ(decodeOneS3tc(block, BlockVariant::InterpolatedAlpha), c.expected) << "index " << c.index;
    }
}

TEST(S3tcDecode, Dxt5AlphaTable)
{
    struct Case
    {
        int a0, a1, index, alpha;
    };
    const Case cases[] = {
        {255, 0, 0, 255}, {255, 0, 1, 0},   {255, 0, 2, 218}, {255, 0, 7, 36}, // eight-value table
        {0, 255, 2, 51},  {0, 255, 5, 204}, {0, 255, 6, 0},   {0, 255, 7, 255}, // six values, 0 and 255
        {10, 10, 6, 0},                                                           // equal ends: six-value table
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> block(16);
        interpolatedAlphaBlock(block.data(), c.a0, c.a1, c.index);
        colourBlock(block.data() + 8, 0, 0, 0);
        EXPECT_EQ(decodeOneS3tc(block, BlockVariant::InterpolatedAlpha).a, c.alpha)
            << "a0 " << c.a0 << " a1 " << c.a1 << " index " << c.index;
    }
}

TEST(S3tcDecode, Dxt3ExplicitAlphaNibbles)
{
    for (auto [nibble, alpha] : {std::pair{0xF, 255}, std::pair{0x8, 136}, std::pair{0x0, 0}})
    {
        std::vector<uint8_t> block(16, 0);
        for (int i = 0; i < 8; ++i)
            block[size_t(i)] = uint8_t(nibble | (nibble << 4));
        colourBlock(block.data() + 8, 0xF800, 0, 0);
        EXPECT_EQ(decodeOneS3tc(block, BlockVariant::ExplicitAlpha), (Px{248, 0, 0, alpha}));
    }
}

TEST(S3tcDecode, Dxt1TwoColourModeHasAverageAndTransparentBlack)
{
    std::vector<uint8_t> block(8);
    // colour 0 (red) is not greater than colour 1 (0xF81F): the block uses the two-colour palette.
    colourBlock(block.data(), 0x001F, 0xF81F, 3);
    EXPECT_EQ(decodeOneS3tc(block, BlockVariant::Opaque), (Px{0, 0, 0, 0}));
    colourBlock(block.data(), 0x001F, 0xF81F, 2);
    EXPECT_EQ(decodeOneS3tc(block, BlockVariant::Opaque), (Px{124, 0, 248, 255}));
    // colour 0 greater: four-colour palette, index 3 is the far third.
    colourBlock(block.data(), 0xF81F, 0x001F, 3);
    EXPECT_EQ(decodeOneS3tc(block, BlockVariant::Opaque), (Px{81, 0, 244, 255}));
}

TEST(S3tcDecode, LevelsBelowFourPixelsAndPartialBlocksAreLeftUntouched)
{
    std::vector<uint8_t> block(8);
    colourBlock(block.data(), 0xFFFF, 0, 0);
    std::vector<uint8_t> out(2 * 2 * 4, 0xAB);
    EXPECT_TRUE(s3tcDecode(block.data(), block.size(), out.data(), 2, 2, BlockVariant::Opaque));
    EXPECT_EQ(out, std::vector<uint8_t>(16, 0xAB));

    // 6 x 8: the file holds two blocks per row; the right-hand partial blocks are not written, and the
    // second block row is read at the file's row length.
    std::vector<uint8_t> data(s3tcLevelSize(6, 8, BlockVariant::Opaque));
    ASSERT_EQ(data.size(), 4u * 8u);
    colourBlock(&data[0], 0xF800, 0, 0);  // row 0, column 0: red
    colourBlock(&data[8], 0x07E0, 0, 0);  // row 0, column 1 (partial)
    colourBlock(&data[16], 0x001F, 0, 0); // row 1, column 0: blue
    colourBlock(&data[24], 0x07E0, 0, 0);
    std::vector<uint8_t> image(6 * 8 * 4, 0);
    ASSERT_TRUE(s3tcDecode(data.data(), data.size(), image.data(), 6, 8, BlockVariant::Opaque));
    EXPECT_EQ(pixel(image, 6, 0, 0), (Px{248, 0, 0, 255}));
    EXPECT_EQ(pixel(image, 6, 3, 7), (Px{0, 0, 248, 255}));
    EXPECT_EQ(pixel(image, 6, 4, 0), (Px{0, 0, 0, 0}));
    EXPECT_EQ(pixel(image, 6, 5, 7), (Px{0, 0, 0, 0}));
}

TEST(S3tcDecode, RefusesInputShorterThanTheLevel)
{
    std::vector<uint8_t> data(s3tcLevelSize(8, 8, BlockVariant::InterpolatedAlpha) - 1);
    std::vector<uint8_t> out(8 * 8 * 4);
    EXPECT_FALSE(s3tcDecode(data.data(), data.size(), out.data(), 8, 8, BlockVariant::InterpolatedAlpha));
}

TEST(AtitcDecode, ColourLayoutsAndModes)
{
    std::vector<uint8_t> block(8);
    std::vector<uint8_t> out(64);
    // Colour 0 keeps red in its low bits; colour 1 keeps blue in its high bits.
    colourBlock(block.data(), 0x000F, 0xF800, 0);
    ASSERT_TRUE(atitcDecode(block.data(), 8, out.data(), 4, 4, BlockVariant::Opaque));
    EXPECT_EQ(pixel(out, 4, 0, 0), (Px{120, 0, 0, 255}));
    colourBlock(block.data(), 0x000F, 0xF800, 3);
    ASSERT_TRUE(atitcDecode(block.data(), 8, out.data(), 4, 4, BlockVariant::Opaque));
    EXPECT_EQ(pixel(out, 4, 0, 0), (Px{0, 0, 248, 255}));
    // Unlike S3TC there is no two-colour mode: colour 0 <= colour 1 still interpolates.
    colourBlock(block.data(), 0x000F, 0xF800, 1);
    ASSERT_TRUE(atitcDecode(block.data(), 8, out.data(), 4, 4, BlockVariant::Opaque));
    EXPECT_EQ(pixel(out, 4, 0, 0), (Px{78, 0, 81, 255}));
    // Mode flag: index 0 is all zero, index 2 is colour 0, index 1 is colour 0 minus a quarter of colour 1.
    colourBlock(block.data(), 0x800F, 0x001F, 0);
    ASSERT_TRUE(atitcDecode(block.data(), 8, out.data(), 4, 4, BlockVariant::Opaque));
    EXPECT_EQ(pixel(out, 4, 0, 0), (Px{0, 0, 0, 0}));
    colourBlock(block.data(), 0x800F, 0x001F, 2);
    ASSERT_TRUE(atitcDecode(block.data(), 8, out.data(), 4, 4, BlockVariant::Opaque));
    EXPECT_EQ(pixel(out, 4, 0, 0), (Px{120, 0, 0, 255}));
    colourBlock(block.data(), 0x800F, 0x001F, 1);
    ASSERT_TRUE(atitcDecode(block.data(), 8, out.data(), 4, 4, BlockVariant::Opaque));
    EXPECT_EQ(pixel(out, 4, 0, 0), (Px{120 - 62, 0, 0, 255}));
}

namespace
{

// An ETC1 block in individual mode: both halves one 4-bit colour each, table codewords t1/t2, and the
// 2-bit index of every pixel given column by column.
std::array<uint8_t, 8> etcIndividual(int c1, int c2, int t1, int t2, bool flip, const int idx[16])
{
    std::array<uint8_t, 8> b{};
    for (int ch = 0; ch < 3; ++ch)
        b[size_t(ch)] = uint8_t((c1 << 4) | c2);
    b[3] = uint8_t((t1 << 5) | (t2 << 2) | (flip ? 1 : 0));
    uint32_t msb = 0, lsb = 0;
    for (int i = 0; i < 16; ++i)
    {
        msb |= uint32_t((idx[i] >> 1) & 1) << i;
        lsb |= uint32_t(idx[i] & 1) << i;
    }
    uint32_t bits = (msb << 16) | lsb;
    b[4] = uint8_t(bits >> 24);
    b[5] = uint8_t(bits >> 16);
    b[6] = uint8_t(bits >> 8);
    b[7] = uint8_t(bits);
    return b;
}

} // namespace

TEST(Etc1Decode, IndividualModeSubBlocksModifiersAndIndexOrder)
{
    int idx[16] = {};
    idx[1 * 4 + 0] = 1; // x 1, y 0: +b
    idx[0 * 4 + 2] = 3; // x 0, y 2: -b
    idx[0 * 4 + 3] = 2; // x 0, y 3: -a
    auto block = etcIndividual(8, 2, 0, 7, false, idx);
    std::vector<uint8_t> out(4 * 4 * 3);
    ASSERT_TRUE(etc1Decode(block.data(), 8, out.data(), 4, 4, 3, 12));
    auto at = [&](int x, int y) { return int(out[size_t(y * 12 + x * 3)]); };
    EXPECT_EQ(at(0, 0), 136 + 2);  // left half: 0x88, table 0, +a
    EXPECT_EQ(at(1, 0), 136 + 8);  // +b
    EXPECT_EQ(at(0, 2), 136 - 8);  // -b
    EXPECT_EQ(at(0, 3), 136 - 2);  // -a
    EXPECT_EQ(at(2, 0), 34 + 47);  // right half: 0x22, table 7
    EXPECT_EQ(at(3, 3), 34 + 47);

    // Flipped: the halves are the top and bottom two rows.
    int zero[16] = {};
    block = etcIndividual(8, 2, 0, 7, true, zero);
    ASSERT_TRUE(etc1Decode(block.data(), 8, out.data(), 4, 4, 3, 12));
    EXPECT_EQ(at(3, 1), 138);
    EXPECT_EQ(at(0, 2), 81);
}

TEST(Etc1Decode, DifferentialModeAndClamping)
{
    std::array<uint8_t, 8> b{};
    // base 31 with delta -1 (30), then base 16 with delta +3 for the other channels.
    b[0] = uint8_t((31 << 3) | 7);
    b[1] = uint8_t((16 << 3) | 3);
    b[2] = uint8_t((0 << 3) | 4); // the second half's blue (0 - 4) must not go negative
    b[3] = uint8_t((7 << 5) | (7 << 2) | 2); // tables 7/7, differential, no flip
    // all indices 1 (+183): saturates
    b[4] = 0;
    b[5] = 0;
    b[6] = 0xFF;
    b[7] = 0xFF;
    std::vector<uint8_t> out(4 * 4 * 3);
    ASSERT_TRUE(etc1Decode(b.data(), 8, out.data(), 4, 4, 3, 12));
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out[2], 183);
    // all indices 3 (-183): clamps at zero
    b[4] = b[5] = b[6] = b[7] = 0xFF;
    ASSERT_TRUE(etc1Decode(b.data(), 8, out.data(), 4, 4, 3, 12));
    EXPECT_EQ(out[0], (255 - 183)); // 31 -> 255
    EXPECT_EQ(out[1], 132 - 132);   // 16 -> 132, minus 183, clamped
}

TEST(Etc1Decode, FiveByFiveReadsFourBlocksAndWritesOnlyVisiblePixels)
{
    int zero[16] = {};
    std::vector<uint8_t> data;
    for (int c : {1, 2, 3, 4})
    {
        auto b = etcIndividual(c, c, 0, 0, false, zero);
        data.insert(data.end(), b.begin(), b.end());
    }
    ASSERT_EQ(etc1LevelSize(5, 5), data.size());
    const int stride = 20; // 15 bytes of pixels, 5 of padding that must survive
    std::vector<uint8_t> out(size_t(stride) * 5, 0xCD);
    ASSERT_TRUE(etc1Decode(data.data(), data.size(), out.data(), 5, 5, 3, stride));
    auto red = [&](int x, int y) { return int(out[size_t(y * stride + x * 3)]); };
    EXPECT_EQ(red(0, 0), 0x11 + 2);
    EXPECT_EQ(red(4, 0), 0x22 + 2);
    EXPECT_EQ(red(0, 4), 0x33 + 2);
    EXPECT_EQ(red(4, 4), 0x44 + 2);
    for (int y = 0; y < 5; ++y)
        for (int i = 15; i < stride; ++i)
            EXPECT_EQ(out[size_t(y * stride + i)], 0xCD) << "row " << y << " byte " << i;
}

TEST(Etc1Decode, Rgb565PixelsAndPixelSizeChecks)
{
    int zero[16] = {};
    auto b = etcIndividual(15, 15, 0, 0, false, zero); // 255 + 2 clamps to white
    std::vector<uint8_t> out(4 * 4 * 2);
    ASSERT_TRUE(etc1Decode(b.data(), 8, out.data(), 4, 4, 2, 8));
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0xFF);
    b = etcIndividual(8, 8, 0, 0, false, zero); // 138 each: 5-6-5 = 17, 34, 17
    ASSERT_TRUE(etc1Decode(b.data(), 8, out.data(), 4, 4, 2, 8));
    uint16_t v = uint16_t(out[0] | (out[1] << 8));
    EXPECT_EQ(v, (17 << 11) | (34 << 5) | 17);

    EXPECT_FALSE(etc1Decode(b.data(), 8, out.data(), 4, 4, 4, 16));
    EXPECT_TRUE(etc1Decode(b.data(), 8, out.data(), 4, 0, 3, 12)); // empty height: nothing to do
    EXPECT_FALSE(etc1Decode(b.data(), 7, out.data(), 4, 4, 2, 8));
}

namespace
{

// Every PVRTC block of a w x h image set to the same words.
std::vector<uint8_t> pvrtcUniform(int w, int h, bool twoBpp, uint32_t modulation, uint32_t colours)
{
    std::vector<uint8_t> data(pvrtcLevelSize(w, h, twoBpp));
    for (size_t i = 0; i < data.size(); i += 8)
    {
        put32(&data[i], modulation);
        put32(&data[i + 4], colours);
    }
    return data;
}

uint32_t repeat2(int v)
{
    uint32_t m = 0;
    for (int i = 0; i < 16; ++i)
        m |= uint32_t(v) << (2 * i);
    return m;
}

// Opaque colour A (black, with the mode flag given) and opaque colour B (white).
uint32_t blackToWhite(bool modeFlag) { return (0xFFFFu << 16) | 0x8000u | (modeFlag ? 1u : 0u); }

} // namespace

TEST(PvrtcDecode, FourBitModulationWeights)
{
    struct Case
    {
        bool modeFlag;
        int value;
        Px expected;
    };
    const Case cases[] = {
        {false, 0, {0, 0, 0, 255}},     {false, 1, {95, 95, 95, 255}},     {false, 2, {159, 159, 159, 255}},
        {false, 3, {255, 255, 255, 255}}, {true, 1, {127, 127, 127, 255}}, {true, 2, {127, 127, 127, 0}},
        {true, 3, {255, 255, 255, 255}},
    };
    for (const Case& c : cases)
    {
        auto data = pvrtcUniform(8, 8, false, repeat2(c.value), blackToWhite(c.modeFlag));
        std::vector<uint8_t> out(8 * 8 * 4);
        ASSERT_TRUE(pvrtcDecode(data.data(), data.size(), out.data(), 8, 8, false));
        EXPECT_EQ(pixel(out, 8, 3, 5), c.expected) << "mode " << c.modeFlag << " value " << c.value;
    }
}

TEST(PvrtcDecode, TranslucentColoursWiden)
{
    // Colour A translucent: alpha 7 (x2 = 14), red 15, green 0, blue 7 (3 bits); colour B opaque white.
    uint32_t a = (7u << 12) | (15u << 8) | (0u << 4) | (7u << 1);
    auto data = pvrtcUniform(8, 8, false, 0, (0xFFFFu << 16) | a);
    std::vector<uint8_t> out(8 * 8 * 4);
    ASSERT_TRUE(pvrtcDecode(data.data(), data.size(), out.data(), 8, 8, false));
    // 4-bit 15 -> 5-bit 31 -> 255; alpha 14 -> 238.
    EXPECT_EQ(pixel(out, 8, 0, 0), (Px{255, 0, 255, 238}));
}

TEST(PvrtcDecode, TwoBitDirectAndInterpolatedModulation)
{
    std::vector<uint8_t> out(16 * 8 * 4);
    auto direct = pvrtcUniform(16, 8, true, 0xFFFFFFFFu, blackToWhite(false));
    ASSERT_TRUE(pvrtcDecode(direct.data(), direct.size(), out.data(), 16, 8, true));
    EXPECT_EQ(pixel(out, 16, 5, 3), (Px{255, 255, 255, 255}));

    // Interpolated: the stored (even) pixels hold value 1 (weight 3); the others average four neighbours.
    auto interp = pvrtcUniform(16, 8, true, repeat2(1), blackToWhite(true));
    ASSERT_TRUE(pvrtcDecode(interp.data(), interp.size(), out.data(), 16, 8, true));
    EXPECT_EQ(pixel(out, 16, 0, 0), (Px{95, 95, 95, 255}));
    EXPECT_EQ(pixel(out, 16, 1, 0), (Px{95, 95, 95, 255}));
}

TEST(PvrtcDecode, BlocksAreReadInMortonOrder)
{
    // 16 x 8 at 4 bpp: a 4 x 2 block grid. Block (row 1, column 3) is stored at index 1 | 2 | 4 = 7.
    auto data = pvrtcUniform(16, 8, false, 0, (0x8000u << 16) | 0x8000u); // black everywhere
    put32(&data[7 * 8 + 4], (0x8000u << 16) | 0x8000u | (31u << 10));     // colour A red
    std::vector<uint8_t> out(16 * 8 * 4);
    ASSERT_TRUE(pvrtcDecode(data.data(), data.size(), out.data(), 16, 8, false));
    // At a block's centre the colour is that block's alone.
    EXPECT_EQ(pixel(out, 16, 14, 6), (Px{255, 0, 0, 255}));
    EXPECT_EQ(pixel(out, 16, 2, 2), (Px{0, 0, 0, 255}));
    // Halfway between centres it is a blend.
    Px mid = pixel(out, 16, 12, 6);
    EXPECT_GT(mid.r, 0);
    EXPECT_LT(mid.r, 255);
}

TEST(PvrtcDecode, SmallAndShortInputs)
{
    // Levels below the 2 x 2 block minimum still read 2 x 2 blocks and write only their own pixels.
    auto data = pvrtcUniform(1, 1, false, repeat2(3), blackToWhite(false));
    EXPECT_EQ(data.size(), 32u);
    std::vector<uint8_t> out(4);
    ASSERT_TRUE(pvrtcDecode(data.data(), data.size(), out.data(), 1, 1, false));
    EXPECT_EQ(pixel(out, 1, 0, 0), (Px{255, 255, 255, 255}));
    EXPECT_FALSE(pvrtcDecode(data.data(), data.size() - 1, out.data(), 1, 1, false));
}
