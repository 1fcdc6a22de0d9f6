// CPU cost of one frame of sprite-like quads through the renderer: each frame every command is
// re-initialised (as a sprite's draw does), queued and rendered on the headless surface.
#include "engine/director/Director.h"
#include "engine/platform/linux/PlatformHost.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/support/HeadlessFrames.h"

namespace
{

using namespace engine;

struct Scene
{
    std::vector<V3F_C4B_T2F_Quad> quads;
    std::vector<QuadCommand> commands;
    std::vector<Mat4> transforms;
};

void BM_RenderQuads(benchmark::State& state)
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
    director->loadMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, projection);

    auto renderer = std::make_unique<Renderer>();
    renderer->initGLView();
    GLProgramState* programState =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    std::vector<uint8_t> pixels(32 * 32 * 4, 200);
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
        quad.bl = {Vec3(0, 0, 0), white, Tex2F(0, 1)};
        quad.br = {Vec3(32, 0, 0), white, Tex2F(1, 1)};
        quad.tl = {Vec3(0, 32, 0), white, Tex2F(0, 0)};
        quad.tr = {Vec3(32, 32, 0), white, Tex2F(1, 0)};
        Mat4::createTranslation(static_cast<float>((i * 37) % 608), static_cast<float>((i * 53) % 928), 0.0f,
                                &scene.transforms[static_cast<size_t>(i)]);
    }

    qxbench::measureFrames(state, renderer.get(), "allocs_queue",
                           [&]
                           {
                               for (int i = 0; i < sprites; ++i)
                               {
                                   const size_t k = static_cast<size_t>(i);
                                   scene.commands[k].init(0.0f, texture->getName(), programState,
                                                          BlendFunc::ALPHA_PREMULTIPLIED, &scene.quads[k], 1,
                                                          scene.transforms[k]);
                                   renderer->addCommand(&scene.commands[k]);
                               }
                           });
    texture->release();
}

BENCHMARK(BM_RenderQuads)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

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
    root->retain();
    for (int i = 0; i < sprites; ++i)
    {
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setPosition(
            Vec2(static_cast<float>((i * 37) % 608) + 16.0f, static_cast<float>((i * 53) % 928) + 16.0f));
        root->addChild(sprite);
    }

    qxbench::measureFrames(state, renderer, "allocs_visit", [&] { root->visit(renderer, Mat4::IDENTITY, 0); });
    root->release();
    texture->release();
}

BENCHMARK(BM_VisitAndRenderSprites)->Arg(2000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
