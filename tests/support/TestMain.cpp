#include "HeadlessApp.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Headless everywhere, as for the program's other tests (QX_TEST_ENV in the top CMakeLists.txt): Mesa's
    // surfaceless EGL, OpenAL's null output, no display. Set here so that a test run by hand behaves as
    // under ctest. A run in a window (qxtest::windowAsked) keeps the display.
    setenv("ALSOFT_DRIVERS", "null", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const char* const headless[][2] = {
        {"EGL_PLATFORM", "surfaceless"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QX_HEADLESS", "1"}};
    for (const auto& entry : headless)
        if (!qxtest::windowAsked())
            setenv(entry[0], entry[1], 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
