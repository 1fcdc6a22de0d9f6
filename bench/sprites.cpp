// Texture-cache look-ups and a frame of batched sprites cut from one sprite sheet.
#include "bench/support/HeadlessFrames.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Value.h"
#include "engine/director/Director.h"
#include "engine/math/Mat4.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrameCache.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

using namespace engine;

// Two costs are timed on the headless surface: a look-up by string key in the Director's texture
// cache, and the visit and render of many sprites under one batch node. For the second, a plain
// texture and a dictionary that divides it into cells are registered with the shared
// SpriteFrameCache, and sprites are then created by frame name. Set-up stays outside the timed
// loops, and each benchmark removes what it put in the shared caches.
constexpr int kSheetSize = 256;
constexpr int kCell = 32;
constexpr int kCellsPerRow = kSheetSize / kCell;

// The caller owns the reference made by new and has to release it.
Texture2D* sheetTexture()
{
    std::vector<uint8_t> pixels(kSheetSize * kSheetSize * 4, 180);
    auto* texture = new Texture2D();
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), Texture2D::PixelFormat::RGBA8888,
                          kSheetSize, kSheetSize, Size(kSheetSize, kSheetSize));
    return texture;
}

// A format-2 sheet dictionary with one frame per 32x32 cell, named "cell_N.png".
ValueMap sheetDictionary()
{
    ValueMap frames;
    char text[64];
    // Cells are numbered row by row, 8 to a row: i = 10 gives x = (10 % 8) * 32 = 64 and y = (10 /
    // 8) * 32 = 32, so "cell_10.png" maps to "{{64,32},{32,32}}".
    for (int i = 0; i < kCellsPerRow * kCellsPerRow; ++i)
    {
        ValueMap frame;
        std::snprintf(text, sizeof text, "{{%d,%d},{%d,%d}}", (i % kCellsPerRow) * kCell, (i / kCellsPerRow) * kCell,
                      kCell, kCell);
        frame["frame"] = Value(text);
        frame["offset"] = Value("{0,0}");
        frame["rotated"] = Value(false);
        std::snprintf(text, sizeof text, "{%d,%d}", kCell, kCell);
        frame["sourceSize"] = Value(text);
        std::snprintf(text, sizeof text, "cell_%d.png", i);
        frames[text] = Value(frame);
    }
    ValueMap metadata;
    metadata["format"] = Value(2);
    ValueMap sheet;
    sheet["frames"] = Value(frames);
    sheet["metadata"] = Value(metadata);
    return sheet;
}

void BM_CachedTextureForKey(benchmark::State& state)
{
    if (!qxbench::headlessSurface(state))
    {
        return;
    }
    TextureCache* cache = Director::getInstance()->getTextureCache();
    auto* image = new Image();
    std::vector<uint8_t> pixels(16 * 16 * 4, 255);
    image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 16, 16, 8, false);
    const std::string key = "bench/cached_texture.png";
    cache->addImage(image, key);
    image->release();

    for (auto _ : state)
    {
        // Using the result keeps the compiler from dropping the look-up.
        benchmark::DoNotOptimize(cache->getTextureForKey(key));
    }
    // The cache outlives this function, which the library may call several times, so the entry is
    // taken out again.
    cache->removeTextureForKey(key);
}
BENCHMARK(BM_CachedTextureForKey);

// 5,000 sprites from the sheet's frames under one batch node: visit and render of one frame.
void BM_BatchedSheetSprites(benchmark::State& state)
{
    const int sprites = static_cast<int>(state.range(0));
    Renderer* renderer = qxbench::headlessRenderer(state);
    if (renderer == nullptr)
    {
        return;
    }
    Texture2D* texture = sheetTexture();
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    frames->addSpriteFramesWithDictionary(sheetDictionary(), texture);

    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, sprites);
    // The batch comes from create with only the pool's reference; without this retain, the clear
    // below would destroy it before the first frame.
    batch->retain();
    char name[32];
    for (int i = 0; i < sprites; ++i)
    {
        // The index wraps at 64 frames, so sprite 64 shows cell_0.png again.
        std::snprintf(name, sizeof name, "cell_%d.png", i % (kCellsPerRow * kCellsPerRow));
        Sprite* sprite = Sprite::createWithSpriteFrameName(name);
        // The remainders spread positions over x 16 to 623 and y 16 to 943, inside the 640 by 960
        // surface; i = 100 lands at (68, 676).
        sprite->setPosition(
            Vec2(static_cast<float>((i * 37) % 608) + 16.0f, static_cast<float>((i * 53) % 928) + 16.0f));
        batch->addChild(sprite);
    }
    // Drops the pool's references before measuring; the sprites live on as children of the batch.
    PoolManager::getInstance()->getCurrentPool()->clear();

    qxbench::measureFrames(state, renderer, "allocs_visit", [&] { batch->visit(renderer, Mat4::IDENTITY, 0); });
    batch->release();
    frames->removeSpriteFrames();
    texture->release();
}
BENCHMARK(BM_BatchedSheetSprites)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace
