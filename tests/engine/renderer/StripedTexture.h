#pragma once

#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qxtest
{

// 8 x 8 texels in stripes of colour, each texel's alpha `alphaAt(x, y)`, made from an image so that the
// texture knows which texels are opaque. Autoreleased.
template <class AlphaAt> engine::Texture2D* stripedTexture(AlphaAt alphaAt)
{
    std::vector<uint8_t> texels(8 * 8 * 4);
    for (int i = 0; i < 64; ++i)
    {
        texels[i * 4 + 0] = static_cast<uint8_t>(30 * (i % 8));
        texels[i * 4 + 1] = static_cast<uint8_t>(20 * (i / 8));
        texels[i * 4 + 2] = 140;
        texels[i * 4 + 3] = alphaAt(i % 8, i / 8);
    }
    auto* image = new engine::Image();
    auto* texture = new engine::Texture2D();
    EXPECT_TRUE(image->initWithRawData(texels.data(), static_cast<ssize_t>(texels.size()), 8, 8, 8) &&
                texture->initWithImage(image));
    image->release();
    texture->autorelease();
    return texture;
}

} // namespace qxtest
