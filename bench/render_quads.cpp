// CPU cost of one frame of sprite-like quads through the renderer: each frame every command is
// re-initialised (as a sprite's draw does), queued and rendered on the headless surface.
#include "engine/director/Director.h"
#include "engine/platform/GLDrawArea.h"
#include "engine/platform/linux/PlatformHost.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/QuadIndices.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/WorkCounter.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/support/HeadlessFrames.h"

namespace
{

using namespace engine;

// One index across the three vectors stands for one sprite: its corners, its draw command and its
// place on the surface. They are sized once before the frames run, because commands are queued by
// address and a later resize would move them under the renderer.
struct Scene
{
    std::vector<V3F_C4B_T2F_Quad> quads;
    std::vector<QuadCommand> commands;
    std::vector<Mat4> transforms;
};

// With `counting`, the renderer's work counter is on (as under --stats): the difference is what counting
// costs.
void renderQuads(benchmark::State& state, bool counting)
{
    const int sprites = static_cast<int>(state.range(0));
    if (!qxbench::headlessSurface(state))
    {
        return;
    }
    Director* director = Director::getInstance();
    Mat4 projection;
    Mat4::createOrthographicOffCenter(0, qxbench::kSurfaceWidth, 0, qxbench::kSurfaceHeight, -1024, 1024,
                                      &projection);
    // Left, right, bottom and top are the surface's own bounds, so one world unit is one surface
    // pixel, with y counted upwards from the bottom.
    director->loadMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, projection);

    auto renderer = std::make_unique<Renderer>();
    renderer->initGLView();
    GLProgramState* programState =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    // Each byte is 200, alpha too, so colour never exceeds alpha and the texels are valid for the
    // premultiplied blend used below.
    std::vector<uint8_t> pixels(32 * 32 * 4, 200);
    // Held by this function's own reference until the release at the end, since each queued
    // command asks for its GL name again.
    auto* texture = new Texture2D();
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                          Texture2D::PixelFormat::RGBA8888, 32, 32, Size(32, 32));

    Scene scene;
    scene.quads.resize(static_cast<size_t>(sprites));
    scene.commands.resize(static_cast<size_t>(sprites));
    scene.transforms.resize(static_cast<size_t>(sprites));
    const Color4B white(255, 255, 255, 255);
    for (int i = 0; i < sprites; ++i)
    {
        V3F_C4B_T2F_Quad& quad = scene.quads[static_cast<size_t>(i)];
        // The corners are in local space and the sprite's transform places them. Texture v runs
        // downwards, so the bottom corners take 1 and the top ones 0.
        quad.bl = {Vec3(0, 0, 0), white, Tex2F(0, 1)};
        quad.br = {Vec3(32, 0, 0), white, Tex2F(1, 1)};
        quad.tl = {Vec3(0, 32, 0), white, Tex2F(0, 0)};
        quad.tr = {Vec3(32, 32, 0), white, Tex2F(1, 0)};
        // The steps 37 and 53 scatter the quads without a random source, so each run draws the
        // same picture. x stays within 0 to 607 and y within 0 to 927: sprite 17 lands at (21,
        // 901).
        Mat4::createTranslation(static_cast<float>((i * 37) % 608), static_cast<float>((i * 53) % 928), 0.0f,
                                &scene.transforms[static_cast<size_t>(i)]);
    }

    WorkCounter::setCounting(counting);
    // The callback only queues; the renderer is handed over beside it. Commands differ just in
    // quad and transform, while depth, texture, program state and blend are shared.
    qxbench::measureFrames(state, renderer.get(), "allocs_queue",
                           [&]
                           {
                               WorkCounter::beginFrame(qxbench::kSurfaceWidth, qxbench::kSurfaceHeight);
                               for (int i = 0; i < sprites; ++i)
                               {
                                   const size_t k = static_cast<size_t>(i);
                                   scene.commands[k].init(0.0f, texture->getName(), programState,
                                                          BlendFunc::ALPHA_PREMULTIPLIED, &scene.quads[k], 1,
                                                          scene.transforms[k]);
                                   renderer->addCommand(&scene.commands[k]);
                               }
                           });
    if (counting)
    {
        // Read once after the loop, so this is the count for the last frame and not a sum over the
        // run.
        state.counters["pixels"] = static_cast<double>(WorkCounter::getFrame().pixels);
        // The switch is static and outlives this benchmark, so it is turned off for those that run
        // next in the process.
        WorkCounter::setCounting(false);
    }
    texture->release();
}

void BM_RenderQuads(benchmark::State& state)
{
    renderQuads(state, false);
}

void BM_RenderQuadsCounted(benchmark::State& state)
{
    renderQuads(state, true);
}

// The argument is the number of sprites, read back through state.range(0).
BENCHMARK(BM_RenderQuads)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderQuadsCounted)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The counting alone, without GL: one indexed draw of that many 32 x 32 quads in world space, some partly
// off the window, under the window's orthographic projection.
void BM_CountQuads(benchmark::State& state)
{
    const int quads = static_cast<int>(state.range(0));
    if (!qxbench::headlessSurface(state))
    {
        return;
    }
    Mat4 projection;
    Mat4::createOrthographicOffCenter(0, qxbench::kSurfaceWidth, 0, qxbench::kSurfaceHeight, -1024, 1024,
                                      &projection);
    std::vector<V3F_C4B_T2F_Quad> vertices(static_cast<size_t>(quads));
    for (int i = 0; i < quads; ++i)
    {
        // Starting 16 units outside the left and bottom edges puts some quads across the border:
        // quad 0 spans -16 to 16 on both axes, so only a quarter of it lies inside.
        const float x = static_cast<float>((i * 37) % 640) - 16.0f;
        const float y = static_cast<float>((i * 53) % 960) - 16.0f;
        V3F_C4B_T2F_Quad& quad = vertices[static_cast<size_t>(i)];
        // Only positions are filled in, as the count is given just the three position floats of
        // each vertex; colours and texture coordinates play no part.
        quad.bl.vertices = Vec3(x, y, 0);
        quad.br.vertices = Vec3(x + 32, y, 0);
        quad.tl.vertices = Vec3(x, y + 32, 0);
        quad.tr.vertices = Vec3(x + 32, y + 32, 0);
    }
    // Six indices make the two triangles of a quad, so 10000 quads take 60000.
    std::vector<GLushort> indices(static_cast<size_t>(quads) * 6);
    fillQuadIndices(indices.data(), quads);
    GL::viewport(0, 0, qxbench::kSurfaceWidth, qxbench::kSurfaceHeight);
    WorkCounter::setCounting(true);
    for (auto _ : state)
    {
        WorkCounter::beginFrame(qxbench::kSurfaceWidth, qxbench::kSurfaceHeight);
        // 16-bit indices reach 16384 vertices: the quads go in draws of at most 4096, as batches do.
        for (int first = 0; first < quads; first += 4096)
        {
            // The last draw takes what remains: 10000 quads go as 4096, 4096 and 1808, while 2000
            // fit in one.
            const int count = std::min(4096, quads - first);
            // The vertex pointer moves on to the batch's first quad while the index offset stays
            // 0, so the leading indices serve each batch again. The stride is one whole vertex,
            // which steps over colour and texture coordinates.
            WorkCounter::countDraw(GL_TRIANGLES,
                                   {&vertices[static_cast<size_t>(first)], sizeof(V3F_C4B_T2F), 3},
                                   indices.data(), 0, count * 6, projection);
        }
        benchmark::DoNotOptimize(WorkCounter::getFrame().pixels);
    }
    WorkCounter::setCounting(false);
    state.counters["pixels"] = static_cast<double>(WorkCounter::getFrame().pixels);
    // Lets the report show quads per second, comparable between the two sizes.
    state.SetItemsProcessed(state.iterations() * quads);
}

BENCHMARK(BM_CountQuads)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same frame with the scene graph: sprites under one parent are visited (transforms, culling, queueing)
// and rendered.
void BM_VisitAndRenderSprites(benchmark::State& state)
{
    const int sprites = static_cast<int>(state.range(0));
    Renderer* renderer = qxbench::headlessRenderer(state);
    if (renderer == nullptr)
    {
        return;
    }
    std::vector<uint8_t> pixels(32 * 32 * 4, 200);
    auto* texture = new Texture2D();
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                          Texture2D::PixelFormat::RGBA8888, 32, 32, Size(32, 32));

    Node* root = Node::create();
    // create() hands out an autoreleased node; this reference keeps the tree alive through the
    // frames until the release below.
    root->retain();
    for (int i = 0; i < sprites; ++i)
    {
        Sprite* sprite = Sprite::createWithTexture(texture);
        // The added 16 is half a sprite's side, so a sprite centred on its position covers the
        // same square as the quad of that index in renderQuads.
        sprite->setPosition(
            Vec2(static_cast<float>((i * 37) % 608) + 16.0f, static_cast<float>((i * 53) % 928) + 16.0f));
        root->addChild(sprite);
    }

    // Flags of 0 report no change above the root, so no transform update is forced on the sprites
    // from there.
    qxbench::measureFrames(state, renderer, "allocs_visit",
                           [&] { root->visit(renderer, Mat4::IDENTITY, 0); });
    root->release();
    texture->release();
}

BENCHMARK(BM_VisitAndRenderSprites)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
