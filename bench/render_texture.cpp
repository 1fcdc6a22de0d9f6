// A frame of a render texture redrawing its children every frame (auto draw), shown through its sprite.
#include "bench/support/HeadlessFrames.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/math/Mat4.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

using namespace engine;

// The caller owns the one reference that new gives and must release it.
Texture2D* plainTexture()
{
    std::vector<uint8_t> pixels(32 * 32 * 4, 200);
    auto* texture = new Texture2D();
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                          Texture2D::PixelFormat::RGBA8888, 32, 32, Size(32, 32));
    return texture;
}

void BM_AutoDrawFrame(benchmark::State& state)
{
    Renderer* renderer = qxbench::headlessRenderer(state);
    if (renderer == nullptr)
    {
        return;
    }
    const int children = static_cast<int>(state.range(0));
    RenderTexture* target = RenderTexture::create(256, 256);
    if (target == nullptr)
    {
        state.SkipWithError("no render texture");
        return;
    }
    // Needed before the pool is cleared below, which would otherwise drop the only reference to
    // the new target.
    target->retain();
    target->setPosition(Vec2(128, 128));
    target->setAutoDraw(true);
    target->setClearFlags(GL_COLOR_BUFFER_BIT);
    Texture2D* texture = plainTexture();
    for (int i = 0; i < children; ++i)
    {
        Sprite* sprite = Sprite::createWithTexture(texture);
        // Offsets run from -128 to 127 around the target's origin: child 5 sits at (57, -119).
        sprite->setPosition(
            Vec2(static_cast<float>((i * 37) % 256 - 128), static_cast<float>((i * 53) % 256 - 128)));
        target->addChild(sprite);
    }
    // The sprites hold the texture from here on.
    texture->release();
    AutoreleasePool* pool = PoolManager::getInstance()->getCurrentPool();
    // Empties the pool of what the setup left, so that the first measured frame does not pay for
    // it.
    pool->clear();

    const Mat4 root;
    qxbench::measureFrames(state, renderer, "allocs_visit",
                           [&]
                           {
                               // What the frame loop does after each frame: the target holds itself until
                               // its queued drawing has run.
                               pool->clear();
                               // The dirty flag makes each visit work as if the parent had moved,
                               // so transforms are updated every frame.
                               target->visit(renderer, root, Node::FLAGS_TRANSFORM_DIRTY);
                           });
    // The callback clears only what the frame before it left, so the last frame's hold on the
    // target is dropped here, ahead of the final release.
    pool->clear();
    target->release();
}
// One child against a hundred separates the fixed cost of the target from the cost per child.
BENCHMARK(BM_AutoDrawFrame)->Arg(1)->Arg(100);

} // namespace
