#pragma once

#include "engine/math/Geometry.h"
#include "engine/text/Font.h"

#include <string>

typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_StrokerRec_* FT_Stroker;

namespace engine
{

// A TrueType font through FreeType: glyphs rendered on demand, optionally with an outline (two channels)
// or as a distance field.
class FontFreeType : public Font
{
public:
    static constexpr int DistanceMapSpread = 3;

    // Not autoreleased: the creation reference passes to the atlas made by createFontAtlas.
    static FontFreeType* create(const std::string& fontName, int fontSize, GlyphCollection glyphs,
                                const char* customGlyphs, bool distanceFieldEnabled = false, int outline = 0);
    static void shutdownFreeType();

    FontAtlas* createFontAtlas() override;
    int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const override;
    void fillHorizontalKerningForTextUTF16(const std::u16string& text, std::vector<int>& out) const override;
    int getFontMaxHeight() const override;
    virtual int getFontAscender() const;

    bool isDistanceFieldEnabled() const { return _distanceFieldEnabled; }
    float getOutlineSize() const { return _outlineSize; }

    // The glyph image (owned by FreeType without an outline, else by the caller through renderCharAt), or null
    // for a letter without an image; the rect holds bearing and size, in pixels.
    unsigned char* getGlyphBitmap(unsigned short letter, long& outWidth, long& outHeight, Rect& outRect,
                                  int& xAdvance);
    // Copies the image into a 512-pixel-wide page at (x, y), clipped to the page; frees images it owns.
    void renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap, long bitmapWidth,
                      long bitmapHeight);
    int getHorizontalKerningForChars(unsigned short firstChar, unsigned short secondChar) const;

    // (width + 6) x (height + 6) bytes, 128 on the edge; new[] array the caller deletes.
    static unsigned char* makeDistanceMap(const unsigned char* img, long width, long height);

    // Use count of the shared bytes of a font file (0 when none are held).
    static int fontDataUseCount(const std::string& fontName);

protected:
    FontFreeType(bool distanceFieldEnabled, int outline);
    ~FontFreeType() override;
    bool createFontObject(const std::string& fontName, int fontSize);

private:
    void kerningsInto(const std::u16string& text, int* sizes) const;
    unsigned char* getGlyphBitmapWithOutline(unsigned short letter, long& outWidth, long& outHeight);

    FT_Face _fontRef = nullptr;
    FT_Stroker _stroker = nullptr;
    std::string _fontName;
    bool _fontDataHeld = false;
    bool _distanceFieldEnabled = false;
    float _outlineSize = 0.f;
};

} // namespace engine
