// Linked into every fuzz target, with the text rasterizer's draw call wrapped (-Wl,--wrap, see
// CMakeLists.txt). Font sizes up to the game's clamp (4096 px) are legal, but one label that large takes
// seconds to draw under the sanitizers, and a fuzzer that finds one spends its run there. So a text whose
// glyphs would cover more than the bound is refused, the way a text without a font is; the clamp, the widget
// sizes and the layout before the draw still run on the input's own numbers. The bound is on the glyphs only:
// a bitmap made large by a text area is drawn as before.
#include "engine/platform/linux/TextRasterizer.h"

namespace
{
// Font size squared times the bytes of the text: a 256 px font for 16 letters, 32 px for a thousand.
constexpr double kLargestGlyphArea = 1048576.0;
} // namespace

extern "C" bool __real__ZN6engine14TextRasterizer6renderERKNS0_7RequestEiRNS0_6BitmapE(
    const engine::TextRasterizer::Request& request, int maxSide, engine::TextRasterizer::Bitmap& out);

extern "C" bool __wrap__ZN6engine14TextRasterizer6renderERKNS0_7RequestEiRNS0_6BitmapE(
    const engine::TextRasterizer::Request& request, int maxSide, engine::TextRasterizer::Bitmap& out)
{
    const double size = request.fontSize;
    if (size * size * static_cast<double>(request.text.size()) > kLargestGlyphArea)
    {
        return false;
    }
    return __real__ZN6engine14TextRasterizer6renderERKNS0_7RequestEiRNS0_6BitmapE(request, maxSide, out);
}
