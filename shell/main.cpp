// The process entry. Until the game's application delegate takes over, a small demo application shows the
// platform at work: a 640 x 960 window when a display is available, the headless surface otherwise.
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/Application.h"
#include "engine/platform/GLView.h"
#include "engine/platform/linux/PlatformHost.h"
#include "engine/platform/linux/PlatformPaths.h"
#include "engine/platform/linux/PlatformSettings.h"
#include "engine/scene/Scene.h"
#include "shell/platform/PlatformServices.h"

#include <GLES2/gl2.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Kept for the life of the process (see the end of main); visible outside so the store is never dropped.
engine::PlatformHost* gKeptHost = nullptr;

namespace
{

struct Arguments
{
    int frames = -1;
    bool headless = false;
    bool checksum = false;
};

void printUsage()
{
    std::fprintf(stderr, "usage: quorax [--frames N] [--headless] [--checksum]\n");
}

bool parseArguments(int argc, char** argv, Arguments& out)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--frames" && i + 1 < argc)
        {
            char* end = nullptr;
            errno = 0;
            const long frames = std::strtol(argv[++i], &end, 10);
            if (errno != 0 || !end || *end != '\0' || frames < 0 || frames > 100000000)
            {
                std::fprintf(stderr, "quorax: --frames needs a whole number of frames\n");
                return false;
            }
            out.frames = static_cast<int>(frames);
        }
        else if (argument == "--headless")
        {
            out.headless = true;
        }
        else if (argument == "--checksum")
        {
            out.checksum = true;
        }
        else
        {
            std::fprintf(stderr, "quorax: unknown argument '%s'\n", argument.c_str());
            return false;
        }
    }
    return true;
}

// Colour bands laid out in design points, so they land where the design resolution puts them.
void drawDemoBands(unsigned int frame)
{
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    if (!view)
    {
        return;
    }
    const engine::Size design = view->getDesignResolutionSize();
    glEnable(GL_SCISSOR_TEST);
    const float bandHeight = design.height / 6.0f;
    for (int band = 0; band < 6; ++band)
    {
        const float shade =
            static_cast<float>((frame + static_cast<unsigned int>(band) * 40u) % 240u) / 255.0f;
        view->setScissorInPoints(40.0f, band * bandHeight + 8.0f, design.width - 80.0f, bandHeight - 16.0f);
        glClearColor(band % 2 ? shade : 0.9f, 0.35f + band * 0.1f, band % 2 ? 0.8f : shade, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

// FNV-1a over the RGBA bytes of the default framebuffer.
uint64_t frameChecksum(engine::PlatformHost& host)
{
    std::vector<uint8_t> pixels;
    const int width = host.getView()->getWidth();
    const int height = host.getView()->getHeight();
    if (!host.readPixels(0, 0, width, height, pixels))
    {
        return 0;
    }
    uint64_t hash = 1469598103934665603ull;
    for (uint8_t byte : pixels)
    {
        hash = (hash ^ byte) * 1099511628211ull;
    }
    return hash;
}

class DemoApplication : public engine::Application
{
public:
    bool applicationDidFinishLaunching() override
    {
        engine::Director* director = engine::Director::getInstance();
        engine::GLView* view = director->getOpenGLView();
        if (!view)
        {
            return false;
        }
        view->setDesignResolutionSize(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
        director->setProjection(engine::Director::Projection::_2D);
        director->setAnimationInterval(1.0 / 60);
        engine::Scene* scene = engine::Scene::create();
        if (!scene)
        {
            return false;
        }
        director->runWithScene(scene);
        return true;
    }

    void applicationDidEnterBackground() override { engine::Director::getInstance()->stopAnimation(); }
    void applicationWillEnterForeground() override { engine::Director::getInstance()->startAnimation(); }
};

} // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    if (!parseArguments(argc, argv, arguments))
    {
        printUsage();
        return 2;
    }
    if (!engine::PlatformPaths::createFolders())
    {
        engine::log("quorax: the writable and caches folders cannot be created");
    }

    engine::PlatformHost::Options options;
    options.width = 640;
    options.height = 960;
    options.kind = arguments.headless ? engine::PlatformHost::SurfaceKind::Headless
                                      : engine::PlatformHost::SurfaceKind::Auto;
    std::unique_ptr<engine::PlatformHost> host = engine::PlatformHost::create(options);
    if (!host)
    {
        engine::log("quorax: no OpenGL ES 2.0 surface");
        return 1;
    }
    engine::PlatformSettings::setInteractive(!host->isHeadless() && arguments.frames < 0);
    engine::log("quorax: %s surface %dx%d", host->isHeadless() ? "headless" : "window",
                host->getView()->getWidth(), host->getView()->getHeight());
    host->attachToDirector();
    installPlatformServices();

    engine::Director* director = engine::Director::getInstance();
    uint64_t checksum = 0;
    director->getEventDispatcher()->addCustomEventListener(engine::Director::EVENT_AFTER_VISIT,
                                                           [director](engine::EventCustom*)
                                                           { drawDemoBands(director->getTotalFrames()); });
    director->getEventDispatcher()->addCustomEventListener(engine::Director::EVENT_AFTER_DRAW,
                                                           [&](engine::EventCustom*)
                                                           {
                                                               if (arguments.checksum)
                                                               {
                                                                   checksum = frameChecksum(*host);
                                                               }
                                                           });

    DemoApplication application;
    application.run();
    const int status = host->run(arguments.frames);
    if (arguments.checksum)
    {
        std::printf("frame checksum: %016" PRIx64 "\n", checksum);
        std::fflush(stdout);
    }
    director->getEventDispatcher()->removeAllEventListeners();
    // The window and its context live as long as the process, as on a phone: tearing the GL and window
    // drivers down at exit would only unload them under their own allocations.
    gKeptHost = host.release();
    return status;
}
