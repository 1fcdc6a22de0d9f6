// Sprite throughput: N sprites of one 32x32 texture as ordinary sprite nodes under a scene, each moved by its
// own velocity every frame and bouncing off the edges. Prints the frame rate, the cost of each phase of the
// frame (update, visit and queue, render, swap) and the heap allocations per frame.
//
//   bench_bunnymark [--sprites N] [--frames F] [--warmup W] [--window|--headless] [--nearest]
//                   [--width W] [--height H] [--seed S]
//
// Frames are not paced: each one starts as soon as the last has been swapped. Run it on a quiet machine;
// bench/bunnymark_vs_sdl.sh finds the largest N that holds 60 frames per second, beside SDL's own test.
#include "bench/support/AllocationCounter.h"

#include "engine/core/EventCustom.h"
#include "engine/core/Scheduler.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/DirectorCaller.h"
#include "engine/platform/GLView.h"
#include "engine/platform/linux/PlatformHost.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

// Kept for the life of the process; visible outside so the leak checker sees it is still reachable.
engine::PlatformHost* gKeptHost = nullptr;

namespace
{

using Clock = std::chrono::steady_clock;

struct Options
{
    int sprites = 1000;
    int frames = 600;
    int warmup = 60;
    int width = 800;
    int height = 450;
    unsigned seed = 1;
    bool nearest = false;
    engine::PlatformHost::SurfaceKind kind = engine::PlatformHost::SurfaceKind::Auto;
};

bool readInt(const char* text, int low, int high, int& out)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < low || value > high)
        return false;
    out = static_cast<int>(value);
    return true;
}

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        int seed = 0;
        if (arg == "--sprites" && hasValue && readInt(argv[i + 1], 1, 1000000, options.sprites))
            ++i;
        else if (arg == "--frames" && hasValue && readInt(argv[i + 1], 1, 10000000, options.frames))
            ++i;
        else if (arg == "--warmup" && hasValue && readInt(argv[i + 1], 0, 100000, options.warmup))
            ++i;
        else if (arg == "--width" && hasValue && readInt(argv[i + 1], 16, 8192, options.width))
            ++i;
        else if (arg == "--height" && hasValue && readInt(argv[i + 1], 16, 8192, options.height))
            ++i;
        else if (arg == "--seed" && hasValue && readInt(argv[i + 1], 0, 1 << 30, seed))
        {
            options.seed = static_cast<unsigned>(seed);
            ++i;
        }
        else if (arg == "--nearest")
            options.nearest = true;
        else if (arg == "--window")
            options.kind = engine::PlatformHost::SurfaceKind::Window;
        else if (arg == "--headless")
            options.kind = engine::PlatformHost::SurfaceKind::Headless;
        else
            return false;
    }
    return true;
}

// A 32x32 creature: a light body with darker ears and eyes on a transparent ground, premultiplied.
engine::Texture2D* makeTexture(bool nearest)
{
    constexpr int kSize = 32;
    std::vector<uint8_t> pixels(kSize * kSize * 4, 0);
    auto put = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b)
    {
        uint8_t* p = &pixels[static_cast<size_t>((y * kSize + x) * 4)];
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = 255;
    };
    for (int y = 0; y < kSize; ++y)
    {
        for (int x = 0; x < kSize; ++x)
        {
            const int dx = x - 16, dy = y - 20;
            if (dx * dx + dy * dy <= 100)
                put(x, y, 240, 236, 228);
            else if (y < 12 && ((x >= 9 && x <= 12) || (x >= 19 && x <= 22)))
                put(x, y, 220, 180, 190);
        }
    }
    put(12, 18, 30, 30, 40);
    put(20, 18, 30, 30, 40);
    auto* texture = new engine::Texture2D();
    if (!texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                               engine::Texture2D::PixelFormat::RGBA8888, kSize, kSize, engine::Size(kSize, kSize)))
    {
        texture->release();
        return nullptr;
    }
    if (nearest)
        texture->setAliasTexParameters();
    else
        texture->setAntiAliasTexParameters();
    return texture;
}

// Stamps the end of the visit (every sprite queued), before the queue is drawn.
class BunnyScene : public engine::Scene
{
public:
    static BunnyScene* create()
    {
        auto* scene = new (std::nothrow) BunnyScene();
        if (scene && scene->init())
        {
            scene->autorelease();
            return scene;
        }
        delete scene;
        return nullptr;
    }

    void visit(engine::Renderer* renderer, const engine::Mat4& parentTransform, uint32_t parentFlags) override
    {
        engine::Scene::visit(renderer, parentTransform, parentFlags);
        if (visitEnd)
            *visitEnd = Clock::now();
    }

    Clock::time_point* visitEnd = nullptr;
};

struct Mover
{
    engine::Sprite* sprite;
    float x, y, vx, vy;
};

double millis(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options))
    {
        std::fprintf(stderr, "usage: bench_bunnymark [--sprites N] [--frames F] [--warmup W] [--window|--headless] "
                             "[--nearest] [--width W] [--height H] [--seed S]\n");
        return 2;
    }

    engine::PlatformHost::Options hostOptions;
    hostOptions.width = options.width;
    hostOptions.height = options.height;
    hostOptions.kind = options.kind;
    hostOptions.title = "bunnymark";
    std::unique_ptr<engine::PlatformHost> host = engine::PlatformHost::create(hostOptions);
    if (!host)
    {
        std::fprintf(stderr, "bench_bunnymark: no OpenGL ES 2.0 surface\n");
        return 1;
    }
    host->attachToDirector();
    engine::Director* director = engine::Director::getInstance();
    engine::GLView* view = director->getOpenGLView();
    view->setDesignResolutionSize(static_cast<float>(options.width), static_cast<float>(options.height),
                                  engine::ResolutionPolicy::EXACT_FIT);
    director->setProjection(engine::Director::Projection::_2D);

    engine::Texture2D* texture = makeTexture(options.nearest);
    BunnyScene* scene = BunnyScene::create();
    if (!texture || !scene)
        return 1;
    std::mt19937 random(options.seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float maxX = static_cast<float>(options.width);
    const float maxY = static_cast<float>(options.height);
    std::vector<Mover> movers;
    movers.reserve(static_cast<size_t>(options.sprites));
    for (int i = 0; i < options.sprites; ++i)
    {
        engine::Sprite* sprite = engine::Sprite::createWithTexture(texture);
        Mover mover{sprite, unit(random) * maxX, unit(random) * maxY, (unit(random) - 0.5f) * 8.0f,
                    (unit(random) - 0.5f) * 8.0f};
        sprite->setPosition(mover.x, mover.y);
        scene->addChild(sprite);
        movers.push_back(mover);
    }
    texture->release();
    director->runWithScene(scene);

    // Phase boundaries, stamped by the director's own events; the scene stamps the end of its visit, since
    // the director's after-visit notice comes once the queued commands have been drawn too.
    Clock::time_point frameStart, afterUpdate, afterVisit, afterDraw;
    scene->visitEnd = &afterVisit;
    engine::EventDispatcher* events = director->getEventDispatcher();
    events->addCustomEventListener(engine::Director::EVENT_AFTER_UPDATE,
                                   [&](engine::EventCustom*) { afterUpdate = Clock::now(); });
    events->addCustomEventListener(engine::Director::EVENT_AFTER_DRAW,
                                   [&](engine::EventCustom*) { afterDraw = Clock::now(); });
    director->getScheduler()->schedulePerFrame(
        [&](float)
        {
            for (Mover& m : movers)
            {
                m.x += m.vx;
                m.y += m.vy;
                if (m.x < 0.0f || m.x > maxX)
                    m.vx = -m.vx;
                if (m.y < 0.0f || m.y > maxY)
                    m.vy = -m.vy;
                m.sprite->setPosition(m.x, m.y);
            }
        },
        scene, 0, false);

    DirectorCaller* caller = DirectorCaller::sharedDirectorCaller();
    for (int i = 0; i < options.warmup; ++i)
        caller->doCaller();

    std::atomic<long> allocations{0};
    double update = 0, visit = 0, render = 0, swap = 0;
    const Clock::time_point begin = Clock::now();
    frameStart = begin;
    for (int i = 0; i < options.frames; ++i)
    {
        {
            qxbench::CountAllocationsInto counting(allocations);
            caller->doCaller();
        }
        const Clock::time_point end = Clock::now();
        update += millis(afterUpdate - frameStart);
        visit += millis(afterVisit - afterUpdate);
        render += millis(afterDraw - afterVisit);
        swap += millis(end - afterDraw);
        frameStart = end;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    const double frames = options.frames;
    std::printf("sprites %d frames %d fps %.1f update_ms %.3f visit_ms %.3f render_ms %.3f swap_ms %.3f "
                "allocs_per_frame %.2f surface %s filter %s\n",
                options.sprites, options.frames, frames / seconds, update / frames, visit / frames, render / frames,
                swap / frames, static_cast<double>(allocations.load()) / frames,
                host->isHeadless() ? "headless" : "window", options.nearest ? "nearest" : "linear");
    events->removeAllEventListeners();
    // As the program itself does: the surface and its driver stay until the process ends.
    gKeptHost = host.release();
    return 0;
}
