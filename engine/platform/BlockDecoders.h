#pragma once

#include <cstddef>
#include <cstdint>

namespace engine
{

// Software decoders for GPU block-compressed textures, used when the GL cannot sample the format.
// RGBA outputs are width x height words written as bytes R, G, B, A, top row first. Each decoder checks
// that the input holds every block it reads and returns false otherwise (the output is then unspecified).

// Which alpha block precedes each colour block (S3TC: DXT1 / DXT3 / DXT5; ATITC: RGB / explicit /
// interpolated alpha).
enum class BlockVariant : int
{
    Opaque = 1,
    ExplicitAlpha = 3,
    InterpolatedAlpha = 5,
};

// Bytes of a level of that size in the file layout (blocks of 4 x 4, rounded up).
size_t s3tcLevelSize(int width, int height, BlockVariant variant);

// Only whole 4 x 4 blocks are written: a partial block at the right or bottom edge, and a level smaller
// than 4 pixels, keep the caller's buffer contents.
bool s3tcDecode(const uint8_t* data, size_t length, uint8_t* outRGBA, int width, int height,
                BlockVariant variant);
bool atitcDecode(const uint8_t* data, size_t length, uint8_t* outRGBA, int width, int height,
                 BlockVariant variant);

// ETC1 into 3-byte RGB (pixelSize 3) or little-endian RGB565 words (pixelSize 2), rows `stride` bytes
// apart. Only the visible width x height pixels are written. False for any other pixel size.
size_t etc1LevelSize(int width, int height);
bool etc1Decode(const uint8_t* data, size_t length, uint8_t* out, int width, int height, int pixelSize,
                int stride);

// PVRTC at 4 or 2 bits per pixel, blocks in Morton order, into RGBA.
size_t pvrtcLevelSize(int width, int height, bool twoBitsPerPixel);
bool pvrtcDecode(const uint8_t* data, size_t length, uint8_t* outRGBA, int width, int height,
                 bool twoBitsPerPixel);

} // namespace engine
