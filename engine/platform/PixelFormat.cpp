/*
 * Maps each uploadable pixel format to one constant record of its bits per pixel, compression and
 * alpha. The records are function statics, so a returned pointer stays valid for the rest of the
 * program, repeated calls give the same pointer, and the caller has nothing to free.
 */
#include "engine/platform/PixelFormat.h"

namespace engine
{

const PixelFormatTraits* pixelFormatTraits(PixelFormat format)
{
    // A8 is marked without alpha, as textures have always taken it.
    static const PixelFormatTraits kBgra8888{32, false, true};
    static const PixelFormatTraits kRgba8888{32, false, true};
    static const PixelFormatTraits kRgba4444{16, false, true};
    static const PixelFormatTraits kRgb5a1{16, false, true};
    static const PixelFormatTraits kRgb565{16, false, false};
    static const PixelFormatTraits kRgb888{24, false, false};
    static const PixelFormatTraits kA8{8, false, false};
    static const PixelFormatTraits kI8{8, false, false};
    static const PixelFormatTraits kAi88{16, false, true};
    // Below 8 bits a pixel has no whole number of bytes, so sizes must be multiplied out in bits
    // first: 64 x 64 at 2 bits is 8192 bits, 1024 bytes.
    static const PixelFormatTraits kPvrtc2{2, true, false};
    static const PixelFormatTraits kPvrtc2a{2, true, true};
    static const PixelFormatTraits kPvrtc4{4, true, false};
    static const PixelFormatTraits kPvrtc4a{4, true, true};
    switch (format)
    {
    case PixelFormat::BGRA8888:
        return &kBgra8888;
    case PixelFormat::RGBA8888:
        return &kRgba8888;
    case PixelFormat::RGBA4444:
        return &kRgba4444;
    case PixelFormat::RGB5A1:
        return &kRgb5a1;
    case PixelFormat::RGB565:
        return &kRgb565;
    case PixelFormat::RGB888:
        return &kRgb888;
    case PixelFormat::A8:
        return &kA8;
    case PixelFormat::I8:
        return &kI8;
    case PixelFormat::AI88:
        return &kAi88;
    case PixelFormat::PVRTC2:
        return &kPvrtc2;
    case PixelFormat::PVRTC2A:
        return &kPvrtc2a;
    case PixelFormat::PVRTC4:
        return &kPvrtc4;
    case PixelFormat::PVRTC4A:
        return &kPvrtc4a;
    // AUTO, NONE, ETC and the S3TC and ATC formats end here, so callers must test for null before
    // reading a field.
    default:
        return nullptr;
    }
}

} // namespace engine
