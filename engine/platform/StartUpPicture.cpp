/*
 * Decodes a picture file and scales it to a window-sized array of 0x00RRGGBB pixels. load owns the
 * Image for the length of the call and passes it to compose, which fits the picture to the full
 * width, centres it vertically and leaves black where it does not reach. An empty result means
 * failure in both.
 */
#include "engine/platform/StartUpPicture.h"

#include "engine/core/Log.h"
#include "engine/platform/Image.h"

#include <algorithm>
#include <new>

namespace engine
{

std::vector<uint32_t> StartUpPicture::compose(const Image& picture, int width, int height)
{
    const int pictureWidth = picture.getWidth();
    const int pictureHeight = picture.getHeight();
    const PixelFormat format = picture.getRenderFormat();
    const int channels = format == PixelFormat::RGBA8888 ? 4 : format == PixelFormat::RGB888 ? 3 : 0;
    // The length is computed in ssize_t, so large dimensions do not overflow int, and a short
    // buffer is refused before the loops index into it.
    if (width <= 0 || height <= 0 || pictureWidth <= 0 || pictureHeight <= 0 || channels == 0 ||
        picture.getData() == nullptr ||
        picture.getDataLen() < static_cast<ssize_t>(pictureWidth) * pictureHeight * channels)
    {
        return {};
    }
    const bool premultiplied = channels == 3 || picture.hasPremultipliedAlpha();
    const double scale = static_cast<double>(width) / pictureWidth;
    // Negative when the scaled picture is taller than the window, which crops top and bottom
    // equally. A 100 x 50 picture in a 200 x 200 window has scale 2 and top 50, filling rows 50 to
    // 149.
    const double top = (height - pictureHeight * scale) / 2.0;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0u);
    // Each window pixel takes the picture pixel under its centre, as GL's nearest filtering does.
    std::vector<int> columns(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
    {
        // Worked out once, since the columns are the same for each row; the clamp keeps rounding
        // from reaching past the last column.
        columns[x] = std::min(pictureWidth - 1, static_cast<int>((x + 0.5) / scale));
    }
    for (int y = 0; y < height; ++y)
    {
        const double pictureY = (y + 0.5 - top) / scale;
        if (pictureY < 0.0 || pictureY >= pictureHeight)
        {
            continue;
        }
        const unsigned char* row =
            picture.getData() + static_cast<size_t>(pictureY) * pictureWidth * channels;
        uint32_t* out = &pixels[static_cast<size_t>(y) * width];
        for (int x = 0; x < width; ++x)
        {
            const unsigned char* texel = row + columns[x] * channels;
            uint32_t r = texel[0];
            uint32_t g = texel[1];
            uint32_t b = texel[2];
            if (!premultiplied)
            {
                const uint32_t a = texel[3];
                // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100. The
                // result is the picture laid over black.
                r = (r * a + 127) / 255;
                g = (g * a + 127) / 255;
                b = (b * a + 127) / 255;
            }
            out[x] = (r << 16) | (g << 8) | b;
        }
    }
    return pixels;
}

std::vector<uint32_t> StartUpPicture::load(const std::string& file, int width, int height)
{
    Image* picture = new (std::nothrow) Image();
    if (!picture)
    {
        return {};
    }
    std::vector<uint32_t> pixels;
    if (picture->initWithImageFile(file))
    {
        pixels = compose(*picture, width, height);
    }
    // Covers both a failed decode and a picture compose refused.
    if (pixels.empty())
    {
        log("StartUpPicture: %s cannot be shown", file.c_str());
    }
    picture->release();
    return pixels;
}

} // namespace engine
