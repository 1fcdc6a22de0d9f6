#pragma once

#include <cstdint>

namespace engine
{

// The formats pixels are kept and uploaded in. The numbers are used across the engine and in files. Texture2D
// names the same type Texture2D::PixelFormat.
enum class PixelFormat : int32_t
{
    NONE = -1,
    AUTO = 0,
    BGRA8888 = 1,
    RGBA8888 = 2,
    RGB888 = 3,
    RGB565 = 4,
    A8 = 5,
    I8 = 6,
    AI88 = 7,
    RGBA4444 = 8,
    RGB5A1 = 9,
    PVRTC4 = 10,
    PVRTC4A = 11,
    PVRTC2 = 12,
    PVRTC2A = 13,
    ETC = 14,
    S3TC_DXT1 = 15,
    S3TC_DXT3 = 16,
    S3TC_DXT5 = 17,
    ATC_RGB = 18,
    ATC_EXPLICIT_ALPHA = 19,
    ATC_INTERPOLATED_ALPHA = 20,
    DEFAULT = AUTO,
};

// One mipmap level.
struct MipmapInfo
{
    unsigned char* address;
    int len;
};

// What a format is, whatever the GL calls it.
struct PixelFormatTraits
{
    int bpp;
    bool compressed;
    bool alpha;
};

// The traits of the 13 formats this platform can upload (the texture's format table holds the same ones);
// nullptr for any other.
const PixelFormatTraits* pixelFormatTraits(PixelFormat format);

} // namespace engine
