// The world map's dotted grid on a draw node (rebuilt, and drawn once built), and a clipping node with an
// alpha-tested sprite stencil drawn each frame.
#include "bench/support/HeadlessFrames.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/math/Mat4.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

using namespace engine;

// Four rows of 60 dots and four columns of 45, as the world map lays them out.
void fillGrid(DrawNode* node)
{
    // Makes 4 * 60 + 4 * 45 = 420 dots. Rows run from x = 80 to 552 at y = 270, 390, 510 and 630;
    // columns run from y = 270 to 622 at x = 80, 240, 400 and 560. Where the first three rows and
    // columns cross, the same dot is added twice, nine times in all.
    const Color4F color(0, 0, 0, 0.5f);
    const float left = 80;
    for (int row = 0; row < 4; ++row)
    {
        for (int k = 0; k < 60; ++k)
        {
            node->drawDot(
                Vec2(left + 8.0f * static_cast<float>(k), 270.0f + 120.0f * static_cast<float>(row)), 1,
                color);
        }
    }
    for (int column = 0; column < 4; ++column)
    {
        for (int k = 0; k < 45; ++k)
        {
            node->drawDot(
                Vec2(left + 160.0f * static_cast<float>(column), 270.0f + 8.0f * static_cast<float>(k)), 1,
                color);
        }
    }
}

void BM_DotGridRebuild(benchmark::State& state)
{
    if (!qxbench::headlessSurface(state))
        return;
    DrawNode* node = DrawNode::create();
    node->retain();
    for (auto _ : state)
    {
        // Without the clear, each iteration would add another 420 dots to the last one's and the
        // time would grow with the iteration count.
        node->clear();
        fillGrid(node);
        // Using the count keeps the compiler from treating the rebuilt geometry as unused.
        benchmark::DoNotOptimize(node->getTriangleVertexCount());
    }
    node->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_DotGridRebuild)->Unit(benchmark::kMicrosecond);

void BM_DotGridFrame(benchmark::State& state)
{
    Renderer* renderer = qxbench::headlessRenderer(state);
    if (!renderer)
        return;
    DrawNode* node = DrawNode::create();
    node->retain();
    // Filled once, outside the measured frames, so they show the cost of drawing a finished grid
    // and not of building it.
    fillGrid(node);
    qxbench::measureFrames(state, renderer, "allocs_visit",
                           [&] { node->visit(renderer, Mat4::IDENTITY, 0); });
    node->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_DotGridFrame)->Unit(benchmark::kMicrosecond);

void BM_AlphaClippedFrame(benchmark::State& state)
{
    Renderer* renderer = qxbench::headlessRenderer(state);
    if (!renderer)
        return;
    // A 64 x 64 disc of opaque pixels in a clear square.
    std::vector<uint8_t> pixels(64 * 64 * 4, 0);
    for (int y = 0; y < 64; ++y)
    {
        for (int x = 0; x < 64; ++x)
        {
            const int dx = x - 32;
            const int dy = y - 32;
            // The test is strict: an offset of 29 along an axis is inside (841 < 900) and 30 is
            // outside. The outermost pixels thus stay clear on every side.
            if (dx * dx + dy * dy < 30 * 30)
            {
                for (int c = 0; c < 4; ++c)
                    pixels[static_cast<size_t>((y * 64 + x) * 4 + c)] = 255;
            }
        }
    }
    auto* texture = new Texture2D();
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                          Texture2D::PixelFormat::RGBA8888, 64, 64, Size(64, 64));
    Sprite* stencil = Sprite::createWithTexture(texture);
    // The sprite holds the texture from here on.
    texture->release();
    stencil->setPosition(Vec2(320, 480));
    // Enlarges the 64-pixel square to 256 units a side.
    stencil->setScale(4);
    ClippingNode* clip = ClippingNode::create(stencil);
    // The pixels' alpha is either 0 or 1, so a threshold of 0.05 separates them cleanly: the disc
    // shapes the stencil and the clear corners do not.
    clip->setAlphaThreshold(0.05f);
    clip->addChild(LayerColor::create(Color4B(255, 0, 0, 255)));
    // Keeps the clipping node, and through it the stencil and the red layer, until the release
    // after the measurement.
    clip->retain();
    qxbench::measureFrames(state, renderer, "allocs_visit",
                           [&] { clip->visit(renderer, Mat4::IDENTITY, 0); });
    clip->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_AlphaClippedFrame)->Unit(benchmark::kMicrosecond);

} // namespace
