/*
 * Turns S3TC, ATITC, ETC1 and PVRTC blocks into plain pixels on the CPU. S3TC and ATITC share one
 * block loop, which is handed the format's palette builder and adds in the alpha decoded from a
 * separate block. ETC1 blocks are decoded one at a time and clipped to the image. PVRTC needs
 * several passes, because a pixel blends the colours of four neighbouring blocks: all blocks are
 * unpacked first, then the modulation weights are worked out, then the pixels are mixed. Nothing
 * is kept between calls, and the input length is checked before the first block is read.
 */
#include "engine/platform/BlockDecoders.h"

#include <algorithm>
#include <vector>

namespace engine
{

namespace
{

// The readers assemble little-endian values byte by byte, so the data needs no alignment and the
// host's byte order doesn't matter.
inline uint16_t read16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t read32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t read64(const uint8_t* p) { return uint64_t(read32(p)) | (uint64_t(read32(p + 4)) << 32); }

struct Rgba
{
    int r, g, b, a;
};

// The low three bits stay zero, so full intensity gives 248, whereas widen6 repeats its top bits
// and takes 63 to 255.
inline int widen5(int v) { return v << 3; }
inline int widen6(int v) { return (v << 2) | (v >> 4); }

// S3TC colour: red in bits 15-11, green 10-5, blue 4-0.
inline Rgba s3tcColour(uint16_t c, int alpha)
{
    return {widen5((c >> 11) & 31), widen6((c >> 5) & 63), widen5(c & 31), alpha};
}

// The palette thirds use *21 >> 6 in place of a division by 3.
inline Rgba twoThirds(const Rgba& c0, const Rgba& c1, int alpha)
{
    return {(2 * c0.r + c1.r) * 21 >> 6, (2 * c0.g + c1.g) * 21 >> 6, (2 * c0.b + c1.b) * 21 >> 6, alpha};
}

// Fills one alpha value per pixel, row by row, from the 8 bytes that precede the colour block.
// Anything other than ExplicitAlpha is read as interpolated, so callers must not pass Opaque.
void alphaValues(const uint8_t* block, BlockVariant variant, uint8_t out[16])
{
    if (variant == BlockVariant::ExplicitAlpha)
    {
        // Each pixel has four bits, lowest first; times 17 spreads 0..15 evenly over 0..255, so 8
        // becomes 136.
        uint64_t bits = read64(block);
        for (int i = 0; i < 16; ++i)
            out[i] = uint8_t(((bits >> (4 * i)) & 15) * 17);
        return;
    }
    int a0 = block[0];
    int a1 = block[1];
    int table[8] = {a0, a1, 0, 0, 0, 0, 0, 255};
    // The order of the two endpoints selects the mode. With a0 above a1 there are six steps
    // between them: 200 and 60 give (6 * 200 + 60) / 7 = 180 for entry 2. Otherwise there are four
    // steps, and entries 6 and 7 keep the fixed 0 and 255 set in the table.
    if (a0 > a1)
    {
        for (int i = 2; i < 8; ++i)
            table[i] = ((8 - i) * a0 + (i - 1) * a1) / 7;
    }
    else
    {
        for (int i = 2; i < 6; ++i)
            table[i] = ((6 - i) * a0 + (i - 1) * a1) / 5;
    }
    // Shifting out the two endpoint bytes leaves 48 bits, three for each of the 16 pixels.
    uint64_t bits = read64(block) >> 16;
    for (int i = 0; i < 16; ++i)
        out[i] = uint8_t(table[(bits >> (3 * i)) & 7]);
}

using PaletteFn = void (*)(const uint8_t* colourBlock, BlockVariant variant, Rgba palette[4]);

void s3tcPalette(const uint8_t* block, BlockVariant variant, Rgba palette[4])
{
    uint16_t c0 = read16(block);
    uint16_t c1 = read16(block + 2);
    // Palette alpha is 0 when an alpha block exists, because decodeBlocks adds the two; a nonzero
    // value here would overflow the byte.
    int alpha = variant == BlockVariant::Opaque ? 255 : 0;
    palette[0] = s3tcColour(c0, alpha);
    palette[1] = s3tcColour(c1, alpha);
    // The raw 16-bit words are compared, not the widened colours. Opaque blocks with c0 <= c1 use
    // a midpoint and a fully transparent black instead of two thirds; variants with an alpha block
    // always get the four-colour palette, whatever the order.
    if (c0 > c1 || variant != BlockVariant::Opaque)
    {
        palette[2] = twoThirds(palette[0], palette[1], alpha);
        palette[3] = twoThirds(palette[1], palette[0], alpha);
    }
    else
    {
        palette[2] = {(palette[0].r + palette[1].r) >> 1, (palette[0].g + palette[1].g) >> 1,
                      (palette[0].b + palette[1].b) >> 1, 255};
        palette[3] = {0, 0, 0, 0};
    }
}

// Here the endpoints sit at indices 0 and 3 with the thirds between them, unlike S3TC, where they
// are 0 and 1. Bit 15 of the first word is the mode flag, so that word's top field lies in bits
// 14-10, while the second word uses all 16 bits.
void atitcPalette(const uint8_t* block, BlockVariant variant, Rgba palette[4])
{
    uint16_t w0 = read16(block);
    uint16_t w1 = read16(block + 2);
    int alpha = variant == BlockVariant::Opaque ? 255 : 0;
    Rgba c0 = {widen5(w0 & 31), (((w0 >> 4) & 63) << 2) | ((w0 >> 8) & 3), widen5((w0 >> 10) & 31), alpha};
    Rgba c1 = {widen5(w1 & 31), widen6((w1 >> 5) & 63), widen5((w1 >> 11) & 31), alpha};
    if (w0 & 0x8000)
    {
        palette[0] = {0, 0, 0, 0};
        // No clamping: the channels wrap; red loses its lowest bit.
        palette[1] = {((c0.r - c1.r / 4) & 0xFF) & 0xFE, (c0.g - c1.g / 4) & 0xFF, (c0.b - c1.b / 4) & 0xFF, alpha};
        palette[2] = c0;
        palette[3] = c1;
    }
    else
    {
        palette[0] = c0;
        palette[1] = twoThirds(c0, c1, alpha);
        palette[2] = twoThirds(c1, c0, alpha);
        palette[3] = c1;
    }
}

// Shared loop for both palette formats. `paletteOf` receives the colour half of the block and must
// fill all four entries, since any 2-bit index can occur.
bool decodeBlocks(const uint8_t* data, size_t length, uint8_t* out, int width, int height,
                  BlockVariant variant, PaletteFn paletteOf)
{
    if (!data || !out || width <= 0 || height <= 0)
        return false;
    const int columns = width / 4;
    const int rows = height / 4;
    // A level with no whole block succeeds without touching the output, and before the length is
    // looked at.
    if (columns == 0 || rows == 0)
        return true;
    // Variants with alpha put 8 alpha bytes in front of the 8 colour bytes. The length must cover
    // the rounded-up size, including partial blocks that are never written: a width of 10 writes 2
    // columns but steps over 3 blocks per row.
    const size_t blockSize = variant == BlockVariant::Opaque ? 8 : 16;
    if (length < s3tcLevelSize(width, height, variant))
        return false;
    // Blocks are stored for the size rounded up to 4, so a row of blocks is that wide even when its last
    // (partial) block is not written.
    const size_t blocksPerRow = size_t(width + 3) / 4;
    for (int by = 0; by < rows; ++by)
    {
        for (int bx = 0; bx < columns; ++bx)
        {
            const uint8_t* block = data + (size_t(by) * blocksPerRow + size_t(bx)) * blockSize;
            uint8_t alpha[16] = {};
            if (variant != BlockVariant::Opaque)
            {
                alphaValues(block, variant, alpha);
                block += 8;
            }
            Rgba palette[4];
            paletteOf(block, variant, palette);
            uint32_t indices = read32(block + 4);
            for (int i = 0; i < 16; ++i)
            {
                // Indices run row by row from the lowest bits: i = 6 takes bits 12-13 and lands at
                // x + 2, y + 1 within the block.
                const Rgba& c = palette[(indices >> (2 * i)) & 3];
                int x = bx * 4 + (i & 3);
                int y = by * 4 + (i >> 2);
                uint8_t* px = out + (size_t(y) * size_t(width) + size_t(x)) * 4;
                px[0] = uint8_t(c.r);
                px[1] = uint8_t(c.g);
                px[2] = uint8_t(c.b);
                px[3] = uint8_t(c.a + alpha[i]);
            }
        }
    }
    return true;
}

// --- ETC1 ---------------------------------------------------------------------------------------------

const int kEtcModifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};

inline int clampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Decodes one block into rgb[y][x]. The block is split into two halves, each with its own base
// colour and modifier table; byte 3 holds both table numbers and the two mode bits.
void etc1Block(const uint8_t* b, uint8_t rgb[4][4][3])
{
    const bool diff = (b[3] & 2) != 0;
    const bool flip = (b[3] & 1) != 0;
    int base[2][3];
    for (int ch = 0; ch < 3; ++ch)
    {
        // Differential mode stores a 5-bit base and a signed 3-bit step for the second half. For
        // 0x87, c is 16 and d is 7 - 8 = -1, so c2 is 15 and the bases are 132 and 123. The mask
        // keeps c2 within five bits when the sum leaves that range.
        if (diff)
        {
            int c = b[ch] >> 3;
            int d = b[ch] & 7;
            if (d >= 4)
                d -= 8;
            int c2 = (c + d) & 31;
            base[0][ch] = (c << 3) | (c >> 2);
            base[1][ch] = (c2 << 3) | (c2 >> 2);
        }
        else
        {
            // Individual mode gives each half its own four bits, repeated to fill the byte: 0xA
            // becomes 0xAA.
            int c1 = b[ch] >> 4;
            int c2 = b[ch] & 15;
            base[0][ch] = (c1 << 4) | c1;
            base[1][ch] = (c2 << 4) | c2;
        }
    }
    const int table[2] = {b[3] >> 5, (b[3] >> 2) & 7};
    // These bytes are big-endian, unlike the other formats here, so read32 can't be used.
    const uint32_t bits = (uint32_t(b[4]) << 24) | (uint32_t(b[5]) << 16) | (uint32_t(b[6]) << 8) | b[7];
    for (int x = 0; x < 4; ++x)
    {
        for (int y = 0; y < 4; ++y)
        {
            // With flip set the halves are top and bottom, otherwise left and right.
            int sub = flip ? (y >= 2) : (x >= 2);
            // Pixels are numbered down the columns. The pixel at x = 1, y = 2 has i = 6 and takes
            // its sign from bit 22 and the small or large modifier from bit 6.
            int i = x * 4 + y;
            int msb = (bits >> (16 + i)) & 1;
            int lsb = (bits >> i) & 1;
            int mod = kEtcModifiers[table[sub]][lsb];
            if (msb)
                mod = -mod;
            for (int ch = 0; ch < 3; ++ch)
                rgb[y][x][ch] = uint8_t(clampByte(base[sub][ch] + mod));
        }
    }
}

// --- PVRTC --------------------------------------------------------------------------------------------

struct PvrColour
{
    int r, g, b, a; // 5-bit colour, 4-bit alpha
};

// `from` must be 3 or 4. Repeating the top bits keeps full intensity full: 7 in three bits becomes
// 28 | 3 = 31.
inline int widenBits(int v, int from)
{
    // Copies the top bits into the new low bits (4 -> 5 or 3 -> 5).
    int shift = 5 - from;
    return (v << shift) | (v >> (from - shift));
}

// Bit 15 marks an opaque colour, which has more colour bits and gets alpha 15. Otherwise three
// alpha bits are doubled, giving 0..14. Colour A has one blue bit fewer than B, because its bit 0
// is the block's mode flag.
PvrColour unpackPvrColour(uint32_t c, bool isA)
{
    if (c & 0x8000)
    {
        int blue = isA ? widenBits((c >> 1) & 15, 4) : (c & 31);
        return {int((c >> 10) & 31), int((c >> 5) & 31), blue, 15};
    }
    int alpha = int((c >> 12) & 7) * 2;
    int blue = isA ? widenBits((c >> 1) & 7, 3) : widenBits(c & 15, 4);
    return {widenBits((c >> 8) & 15, 4), widenBits((c >> 4) & 15, 4), blue, alpha};
}

// Interleaves row bits (even positions) with column bits (odd positions) up to the shorter side,
// then puts the longer side's remaining bits on top. In a grid 8 wide and 4 high, row 2, column 5
// gives 6 from the interleaving plus 1 << 4, which is 22.
uint32_t mortonIndex(uint32_t row, uint32_t column, uint32_t blocksX, uint32_t blocksY)
{
    uint32_t minDim = std::min(blocksX, blocksY);
    uint32_t result = 0;
    int k = 0;
    for (uint32_t bit = 1; bit < minDim; bit <<= 1, ++k)
    {
        if (row & bit)
            result |= 1u << (2 * k);
        if (column & bit)
            result |= 1u << (2 * k + 1);
    }
    uint32_t high = blocksX > blocksY ? (column >> k) : (row >> k);
    return result | (high << (2 * k));
}

} // namespace

// Partial blocks count as whole: 5 x 5 pixels need 4 blocks, 32 bytes when Opaque and 64
// otherwise.
size_t s3tcLevelSize(int width, int height, BlockVariant variant)
{
    if (width <= 0 || height <= 0)
        return 0;
    return size_t((width + 3) / 4) * size_t((height + 3) / 4) * (variant == BlockVariant::Opaque ? 8 : 16);
}

bool s3tcDecode(const uint8_t* data, size_t length, uint8_t* outRGBA, int width, int height,
                BlockVariant variant)
{
    return decodeBlocks(data, length, outRGBA, width, height, variant, s3tcPalette);
}

bool atitcDecode(const uint8_t* data, size_t length, uint8_t* outRGBA, int width, int height,
                 BlockVariant variant)
{
    return decodeBlocks(data, length, outRGBA, width, height, variant, atitcPalette);
}

size_t etc1LevelSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    return size_t((width + 3) / 4) * size_t((height + 3) / 4) * 8;
}

bool etc1Decode(const uint8_t* data, size_t length, uint8_t* out, int width, int height, int pixelSize,
                int stride)
{
    if (pixelSize != 2 && pixelSize != 3)
        return false;
    // An empty image counts as success here, even with null pointers, while the other decoders
    // return false for it.
    if (width <= 0 || height <= 0)
        return true;
    // `stride` is in bytes and may exceed the row's pixels; the padding is left unwritten.
    if (!data || !out || stride < width * pixelSize || length < etc1LevelSize(width, height))
        return false;
    const int blocksX = (width + 3) / 4;
    const int blocksY = (height + 3) / 4;
    uint8_t rgb[4][4][3];
    for (int by = 0; by < blocksY; ++by)
    {
        for (int bx = 0; bx < blocksX; ++bx)
        {
            etc1Block(data + (size_t(by) * size_t(blocksX) + size_t(bx)) * 8, rgb);
            // The block is always decoded whole, then cut to the image: at width 6 the second
            // block contributes 2 columns.
            const int w = std::min(4, width - bx * 4);
            const int h = std::min(4, height - by * 4);
            for (int y = 0; y < h; ++y)
            {
                uint8_t* row = out + size_t(by * 4 + y) * size_t(stride) + size_t(bx * 4) * size_t(pixelSize);
                for (int x = 0; x < w; ++x)
                {
                    const uint8_t* p = rgb[y][x];
                    if (pixelSize == 3)
                    {
                        row[x * 3] = p[0];
                        row[x * 3 + 1] = p[1];
                        row[x * 3 + 2] = p[2];
                    }
                    else
                    {
                        // The low bits are dropped without rounding, and the word is stored byte
                        // by byte so that it is little-endian on any host.
                        uint16_t v = uint16_t(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
                        row[x * 2] = uint8_t(v & 0xFF);
                        row[x * 2 + 1] = uint8_t(v >> 8);
                    }
                }
            }
        }
    }
    return true;
}

// At least two blocks are counted each way, so a 4 x 4 level at 4 bits per pixel takes 32 bytes.
// Sizes are rounded down, not up as in the other formats. pvrtcDecode computes the same grid, and
// the two must stay in step.
size_t pvrtcLevelSize(int width, int height, bool twoBitsPerPixel)
{
    if (width <= 0 || height <= 0)
        return 0;
    const int blockWidth = twoBitsPerPixel ? 8 : 4;
    return size_t(std::max(2, width / blockWidth)) * size_t(std::max(2, height / 4)) * 8;
}

bool pvrtcDecode(const uint8_t* data, size_t length, uint8_t* outRGBA, int width, int height,
                 bool twoBitsPerPixel)
{
    if (!data || !outRGBA || width <= 0 || height <= 0)
        return false;
    const int blockWidth = twoBitsPerPixel ? 8 : 4;
    const int blocksX = std::max(2, width / blockWidth);
    const int blocksY = std::max(2, height / 4);
    const size_t blockCount = size_t(blocksX) * size_t(blocksY);
    if (length < blockCount * 8)
        return false;

    struct Block
    {
        PvrColour a, b;
        bool modeFlag;
        uint32_t modulation;
    };
    // Blocks are moved from Morton order into rows, so the later passes can find neighbours by
    // simple arithmetic.
    std::vector<Block> blocks(blockCount);
    for (int by = 0; by < blocksY; ++by)
    {
        for (int bx = 0; bx < blocksX; ++bx)
        {
            size_t index = mortonIndex(uint32_t(by), uint32_t(bx), uint32_t(blocksX), uint32_t(blocksY));
            Block& blk = blocks[size_t(by) * size_t(blocksX) + size_t(bx)];
            if (index >= blockCount)
            {
                // Only reachable with sizes that are not powers of two: such blocks read as zero.
                blk = {{0, 0, 0, 0}, {0, 0, 0, 0}, false, 0};
                continue;
            }
            const uint8_t* p = data + index * 8;
            uint32_t colours = read32(p + 4);
            blk.modulation = read32(p);
            blk.modeFlag = (colours & 1) != 0;
            blk.a = unpackPvrColour(colours & 0xFFFF, true);
            blk.b = unpackPvrColour(colours >> 16, false);
        }
    }

    // Modulation weight (0..8) of every pixel of the block grid; -1 marks punch-through.
    const int gridW = blocksX * blockWidth;
    const int gridH = blocksY * 4;
    std::vector<int8_t> weights(size_t(gridW) * size_t(gridH), 0);
    // Punch-through is recorded apart from the weight, because such a pixel still blends its
    // colour at weight 4 and only loses its alpha. It is set only at 4 bits per pixel.
    std::vector<uint8_t> punch(weights.size(), 0);
    static const int kStandard[4] = {0, 3, 5, 8};
    static const int kPunch[4] = {0, 4, 4, 8};
    std::vector<uint8_t> interpolate; // pixels whose weight comes from their neighbours
    if (twoBitsPerPixel)
        interpolate.assign(weights.size(), 0);
    for (int by = 0; by < blocksY; ++by)
    {
        for (int bx = 0; bx < blocksX; ++bx)
        {
            const Block& blk = blocks[size_t(by) * size_t(blocksX) + size_t(bx)];
            for (int y = 0; y < 4; ++y)
            {
                for (int x = 0; x < blockWidth; ++x)
                {
                    size_t at = size_t(by * 4 + y) * size_t(gridW) + size_t(bx * blockWidth + x);
                    if (!twoBitsPerPixel)
                    {
                        int v = (blk.modulation >> (2 * (y * 4 + x))) & 3;
                        weights[at] = int8_t(blk.modeFlag ? kPunch[v] : kStandard[v]);
                        punch[at] = blk.modeFlag && v == 2;
                    }
                    else if (!blk.modeFlag)
                    {
                        // Without the mode flag, each of the 32 pixels has one bit, choosing
                        // colour A or colour B outright.
                        weights[at] = int8_t(((blk.modulation >> (y * 8 + x)) & 1) ? 8 : 0);
                    }
                    else if (((x + y) & 1) == 0)
                    {
                        // With the flag, only the pixels of a checkerboard are stored, two bits
                        // each. Halving the pixel number packs them: x = 3, y = 1 is pixel 11,
                        // entry 5, bits 10-11.
                        int v = (blk.modulation >> (2 * ((y * 8 + x) / 2))) & 3;
                        weights[at] = int8_t(kStandard[v]);
                    }
                    else
                    {
                        interpolate[at] = 1;
                    }
                }
            }
        }
    }
    if (twoBitsPerPixel)
    {
        // Block sizes are even, so a pixel's four neighbours always hold stored weights.
        for (int y = 0; y < gridH; ++y)
        {
            for (int x = 0; x < gridW; ++x)
            {
                size_t at = size_t(y) * size_t(gridW) + size_t(x);
                if (!interpolate[at])
                    continue;
                // Adding the grid size before the modulus makes -1 wrap to the far edge.
                auto w = [&](int px, int py) {
                    px = (px + gridW) % gridW;
                    py = (py + gridH) % gridH;
                    return int(weights[size_t(py) * size_t(gridW) + size_t(px)]);
                };
                int sum = w(x - 1, y) + w(x + 1, y) + w(x, y - 1) + w(x, y + 1);
                // Writing in place is harmless, since filled-in pixels are never read as
                // neighbours. Adding 2 rounds to nearest: 8 + 8 + 3 + 0 = 19 gives 5.
                weights[at] = int8_t((sum + 2) / 4);
            }
        }
    }

    // Block colours apply at block centres, so the blend is offset by half a block.
    const int halfW = blockWidth / 2;
    const int rgbShift = twoBitsPerPixel ? 2 : 1;   // 5-bit colour x 32 or x 16 down to 8 bits
    const int alphaShift = twoBitsPerPixel ? 1 : 0; // 4-bit alpha x 32 or x 16 down to 8 bits
    for (int y = 0; y < height; ++y)
    {
        // For y = 0, top is -1 and v is 2: the pixel lies halfway between the last block row,
        // reached by wrapping, and the first.
        int top = (y - 2) >> 2; // block whose centre lies at or above the pixel (floor division)
        int v = (y - 2) & 3;
        int by0 = (top % blocksY + blocksY) % blocksY;
        int by1 = (by0 + 1) % blocksY;
        for (int x = 0; x < width; ++x)
        {
            // Division would truncate towards zero, so the pixels left of the first centre are
            // given block -1 explicitly.
            int left = (x - halfW) >= 0 ? (x - halfW) / blockWidth : -1;
            int u = x - halfW - left * blockWidth;
            int bx0 = (left % blocksX + blocksX) % blocksX;
            int bx1 = (bx0 + 1) % blocksX;
            const Block& p = blocks[size_t(by0) * size_t(blocksX) + size_t(bx0)];
            const Block& q = blocks[size_t(by0) * size_t(blocksX) + size_t(bx1)];
            const Block& r = blocks[size_t(by1) * size_t(blocksX) + size_t(bx0)];
            const Block& s = blocks[size_t(by1) * size_t(blocksX) + size_t(bx1)];
            // The four weights add up to blockWidth * 4, that is 16 or 32, which the shifts below
            // take into account.
            const int wp = (blockWidth - u) * (4 - v);
            const int wq = u * (4 - v);
            const int wr = (blockWidth - u) * v;
            const int ws = u * v;
            auto mix = [&](int PvrColour::*ch, bool useB) {
                auto pick = [&](const Block& b) { return useB ? b.b.*ch : b.a.*ch; };
                return pick(p) * wp + pick(q) * wq + pick(r) * wr + pick(s) * ws;
            };
            int colourA[4];
            int colourB[4];
            int PvrColour::*channels[4] = {&PvrColour::r, &PvrColour::g, &PvrColour::b, &PvrColour::a};
            for (int c = 0; c < 4; ++c)
            {
                int ia = mix(channels[c], false);
                int ib = mix(channels[c], true);
                if (c < 3)
                {
                    ia >>= rgbShift;
                    ib >>= rgbShift;
                    // Adding the top bits back reaches full range: at 4 bits per pixel, 31 * 16 >>
                    // 1 = 248, plus 7 makes 255. Alpha does the same with 15 * 16 = 240 plus 15.
                    colourA[c] = ia + (ia >> 5);
                    colourB[c] = ib + (ib >> 5);
                }
                else
                {
                    ia >>= alphaShift;
                    ib >>= alphaShift;
                    colourA[c] = ia + (ia >> 4);
                    colourB[c] = ib + (ib >> 4);
                }
            }
            // Sizes that are not multiples of the block size wrap onto the block grid.
            size_t at = size_t(y % gridH) * size_t(gridW) + size_t(x % gridW);
            int weight = weights[at];
            uint8_t* out = outRGBA + (size_t(y) * size_t(width) + size_t(x)) * 4;
            for (int c = 0; c < 4; ++c)
                out[c] = uint8_t(clampByte((colourA[c] * 8 + (colourB[c] - colourA[c]) * weight) >> 3));
            if (punch[at])
                out[3] = 0;
        }
    }
    return true;
}

} // namespace engine
