// Mesa's llvmpipe (22.3) has each rasterizer thread signal a frame's fence under the fence's mutex and then
// broadcast and unlock; the drawing thread reads the count without that mutex and, once it is complete, may
// free the fence while the last thread still has to broadcast and unlock it. That write into freed memory
// corrupted the game's heap about once in a few hundred starts. The GL surfaces keep llvmpipe from making
// threads of its own; this test holds them to it by widening the window: a rasterizer thread's broadcast
// waits a moment first and then asks AddressSanitizer whether the condition variable is still alive.
#include "engine/platform/linux/HeadlessGLSurface.h"

#include <GLES2/gl2.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QX_TEST_ASAN 1
#endif
#ifdef QX_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace
{

std::atomic<bool> gWidening{false};
std::atomic<int> gWidened{0};
std::atomic<int> gOnFreedMemory{0};

using Broadcast = int (*)(pthread_cond_t*);
std::atomic<Broadcast> gBroadcast{nullptr};

bool onRasterizerThread()
{
    thread_local int rasterizer = -1;
    if (rasterizer < 0)
    {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        rasterizer = std::strncmp(name, "llvmpipe-", 9) == 0 ? 1 : 0;
    }
    return rasterizer == 1;
}

} // namespace

// Every caller in the process comes here: without the test's widening it only passes the call on.
extern "C" int pthread_cond_broadcast(pthread_cond_t* condition)
{
    Broadcast broadcast = gBroadcast.load();
    if (broadcast == nullptr)
    {
        // The versioned symbol is the one programs bind to; a C library with other versions has only one.
        void* found = dlvsym(RTLD_NEXT, "pthread_cond_broadcast", "GLIBC_2.3.2");
        if (found == nullptr)
        {
            found = dlsym(RTLD_NEXT, "pthread_cond_broadcast");
        }
        broadcast = reinterpret_cast<Broadcast>(found);
        gBroadcast.store(broadcast);
    }
    if (gWidening.load() && onRasterizerThread())
    {
        ++gWidened;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
#ifdef QX_TEST_ASAN
        if (__asan_region_is_poisoned(condition, sizeof *condition) != nullptr)
        {
            ++gOnFreedMemory;
        }
#endif
    }
    return broadcast(condition);
}

namespace
{

// Frames a little apart, as a paced game draws them, so that the drawing thread looks at earlier frames'
// fences while the rasterizer threads may still be signalling them.
TEST(RasterizerFenceTest, NoRasterizerThreadSignalsAFenceTheDrawingThreadHasFreed)
{
#ifndef QX_TEST_ASAN
    GTEST_SKIP() << "freed memory is told apart only under AddressSanitizer";
#endif
    std::unique_ptr<engine::HeadlessGLSurface> surface = engine::HeadlessGLSurface::create(256, 256);
    ASSERT_NE(surface, nullptr);

    constexpr int kFrames = 150;
    gWidening = true;
    int frame = 0;
    for (; frame < kFrames && gOnFreedMemory.load() == 0; ++frame)
    {
        glClearColor(static_cast<float>(frame % 2), 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        surface->present();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    gWidening = false;
    glFinish();

    EXPECT_EQ(gOnFreedMemory.load(), 0) << "a rasterizer thread broadcast on a freed fence after " << frame
                                        << " frames (" << gWidened.load() << " broadcasts held back)";
}

} // namespace
