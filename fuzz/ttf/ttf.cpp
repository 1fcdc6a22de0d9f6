// Font bytes through the TrueType loader: open, measure, render and kern a few letters, with and without
// outline and distance field.
#include "engine/text/FontAtlas.h"
#include "engine/text/FontFreeType.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

// The tables a font needs fit in a few kilobytes; larger inputs slow every run without reaching new code.
constexpr size_t kMaxInputSize = 4 * 1024;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInputSize)
        return 0;
    // In memory where the system offers it: a file per run on a disk is most of the cost.
    static const std::string path = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                    "/qx-fuzz-ttf-" + std::to_string(getpid()) + ".ttf";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    static std::vector<unsigned char> page(engine::FontAtlas::kPageWidth * engine::FontAtlas::kPageHeight * 2);
    const struct
    {
        bool distanceField;
        int outline;
    } modes[] = {{false, 0}, {true, 0}, {false, 1}};
    for (const auto& mode : modes)
    {
        engine::FontFreeType* font = engine::FontFreeType::create(path, 12, engine::GlyphCollection::DYNAMIC,
                                                                  nullptr, mode.distanceField, mode.outline);
        if (!font)
            continue;
        font->getFontMaxHeight();
        font->getFontAscender();
        for (unsigned short letter : {u'A', u' ', u'g', u'\u6b22'})
        {
            long width = 0, height = 0;
            engine::Rect rect;
            int advance = 0;
            unsigned char* image = font->getGlyphBitmap(letter, width, height, rect, advance);
            if (image && width < 256 && height < 256)
                font->renderCharAt(page.data(), 10, 10, image, width, height);
            else if (image && mode.outline > 0)
                delete[] image;
        }
        int count = 0;
        delete[] font->getHorizontalKerningForTextUTF16(u"AVA", count);
        font->release();
    }
    std::remove(path.c_str());
    return 0;
}
