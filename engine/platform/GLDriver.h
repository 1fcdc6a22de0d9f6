#pragma once

namespace engine
{
namespace GL
{

// Whether the current context draws through Mesa's software rasterizers (llvmpipe, softpipe), by the name the
// context gives its renderer; false without a current context.
bool isSoftwareRasterizer();

} // namespace GL
} // namespace engine
