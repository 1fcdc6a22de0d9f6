/*
 * Gives render tests a small headless GL surface with known matrices and viewport. ensure() comes
 * first: it stores the host that pixel reads go through, and without one pixelAt() returns a zero
 * pixel.
 */
#include "RenderTestContext.h"

#include "support/HeadlessApp.h"

#include "engine/core/Configuration.h"
#include "engine/director/Director.h"
#include "engine/platform/GLDrawArea.h"
#include "engine/renderer/GLExtensions.h"

#include <GLES2/gl2.h>

namespace qxtest
{

namespace
{
engine::PlatformHost* s_host = nullptr;
}

bool RenderTestContext::ensure()
{
    s_host = engine::PlatformHost::sharedHeadless(kSize, kSize);
    if (s_host == nullptr)
    {
        return false;
    }
    engine::glext::load();
    engine::Configuration::getInstance()->gatherGPUInfo();
    engine::Director* director = engine::Director::getInstance();
    // Done on every call, so matrices or a viewport left behind by one test do not move the next
    // one's quads.
    director->loadIdentityMatrix(engine::MatrixStackType::MATRIX_STACK_PROJECTION);
    director->loadIdentityMatrix(engine::MatrixStackType::MATRIX_STACK_MODELVIEW);
    engine::GL::viewport(0, 0, kSize, kSize);
    return true;
}

void RenderTestContext::clear()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

Rgba8 RenderTestContext::pixelAt(int x, int y, const char* file, int line)
{
    return s_host != nullptr ? framePixel(*s_host, x, y, file, line) : Rgba8{};
}

} // namespace qxtest
