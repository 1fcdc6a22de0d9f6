/*
 * Renders glyphs of scalable fonts through FreeType, as plain coverage, as a glyph with its
 * outline, or as a distance field. create loads the file, checks its tables and opens a face;
 * createFontAtlas prepares the letters and gives up the font's first reference. getGlyphBitmap
 * makes the image and metrics of a letter, and renderCharAt copies that image into an atlas page.
 * All fonts share one FreeType library and a cache of file bytes counted per font name; a face
 * reads from those bytes for its whole life, so it must be closed before they are dropped.
 */
#include "engine/text/FontFreeType.h"

#include "engine/core/Data.h"
#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PunctuationPlace.h"
#include "engine/text/FontAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace engine
{

namespace
{
FT_Library s_library = nullptr;
bool s_initialized = false;

// The bytes of one font file and the number of FontFreeType objects that count on them.
struct FontData
{
    Data bytes;
    int useCount = 0;
};

// Font files are big-endian: the bytes 01 02 give 258.
uint32_t be16(const unsigned char* p)
{
    return (uint32_t(p[0]) << 8) | uint32_t(p[1]);
}

uint32_t be32(const unsigned char* p)
{
    return (be16(p) << 16) | be16(p + 2);
}

// FreeType allocates by what a font's tables declare (the table count, the glyph count, the hinting
// program's definitions) before it reads them. Null when every such size fits in the file; else why not.
// Files that are not a single TrueType or OpenType font are left to FreeType.
const char* sfntMisfit(const unsigned char* bytes, size_t size)
{
    if (size < 12)
        return nullptr;
    const uint32_t version = be32(bytes);
    if (version != 0x00010000u && version != 0x74727565u /* true */ && version != 0x4F54544Fu /* OTTO */)
        return nullptr;
    const size_t tables = be16(bytes + 4);
    // The directory is a 12-byte header and 16 bytes per table, so a file of 60 bytes has room for
    // (60 - 12) / 16 = 3 tables. Passing this keeps each record read below inside the file.
    if (tables > (size - 12) / 16)
        return "its table directory is longer than the file";
    const unsigned char* maxp = nullptr;
    size_t maxpLength = 0;
    size_t programBytes = 0;
    for (size_t i = 0; i < tables; ++i)
    {
        const unsigned char* record = bytes + 12 + 16 * i;
        const size_t offset = be32(record + 8);
        const size_t length = be32(record + 12);
        // Written as a subtraction, after the offset itself is checked, so that offset plus length
        // cannot overflow where size_t has 32 bits.
        if (offset > size || length > size - offset)
            return "a table lies outside the file";
        if (std::memcmp(record, "maxp", 4) == 0)
        {
            maxp = bytes + offset;
            maxpLength = length;
        }
        else if (std::memcmp(record, "fpgm", 4) == 0 || std::memcmp(record, "prep", 4) == 0)
        {
            programBytes += length;
        }
    }
    // The glyph count ends at byte 6 of "maxp"; without it there is nothing more to compare, and
    // FreeType decides.
    if (maxp == nullptr || maxpLength < 6)
        return nullptr;
    // Every glyph takes at least a byte of the file (an index entry, an offset).
    if (be16(maxp + 4) > size)
        return "it counts more glyphs than the file holds";
    // Each function or instruction definition is an instruction of at least one byte in those programs.
    if (maxpLength >= 32 && be32(maxp) == 0x00010000u && be16(maxp + 20) + be16(maxp + 22) > programBytes)
        return "it declares more program definitions than its programs hold";
    return nullptr;
}

std::unordered_map<std::string, FontData>& fontDataCache()
{
    static std::unordered_map<std::string, FontData> cache;
    return cache;
}

// Runs on first use and may be called repeatedly. A failure leaves the flag unset, so the next
// call tries again.
bool initFreeType()
{
    if (!s_initialized)
    {
        if (FT_Init_FreeType(&s_library) != 0)
            return false;
        s_initialized = true;
    }
    return true;
}

float contentScale()
{
    return Director::getInstance()->getContentScaleFactor();
}

constexpr int kPageWidth = FontAtlas::kPageWidth;
constexpr int kPageHeight = FontAtlas::kPageHeight;

// Anti-aliased Euclidean distance transform (Gustavson and Strand, variant 3).
constexpr double kSqrt2 = 1.4142136;

// Estimates the direction of the edge in each partly covered pixel from its eight neighbours,
// scaled to length 1. With empty pixels on the left, full ones on the right and 0.5 down the
// middle column, gx becomes 1 and gy 0. Other pixels are not written, nor is the outermost ring,
// which lacks neighbours, so the caller must pass gx and gy zeroed.
void computeGradient(const double* img, int w, int h, double* gx, double* gy)
{
    for (int i = 1; i < h - 1; ++i)
    {
        for (int j = 1; j < w - 1; ++j)
        {
            const int k = i * w + j;
            if (img[k] > 0.0 && img[k] < 1.0)
            {
                gx[k] = -img[k - w - 1] - kSqrt2 * img[k - 1] - img[k + w - 1] + img[k - w + 1] +
                        kSqrt2 * img[k + 1] + img[k + w + 1];
                gy[k] = -img[k - w - 1] - kSqrt2 * img[k - w] - img[k - w + 1] + img[k + w - 1] +
                        kSqrt2 * img[k + w] + img[k + w + 1];
                const double length = gx[k] * gx[k] + gy[k] * gy[k];
                if (length > 0.0)
                {
                    const double l = std::sqrt(length);
                    gx[k] /= l;
                    gy[k] /= l;
                }
            }
        }
    }
}

// Distance from a pixel's centre to an edge that covers the share `a` of it, where (gx, gy) is the
// edge's normal. It is positive when less than half is covered: for an edge along an axis, a =
// 0.25 gives 0.25 and a = 0.75 gives -0.25.
double edgeDistance(double gx, double gy, double a)
{
    if (gx == 0 || gy == 0)
        return 0.5 - a;
    const double length = std::sqrt(gx * gx + gy * gy);
    if (length > 0)
    {
        gx /= length;
        gy /= length;
    }
    // By symmetry any direction folds into the one with gx >= gy > 0, which also rules out a
    // division by zero below.
    gx = std::fabs(gx);
    gy = std::fabs(gy);
    if (gx < gy)
        std::swap(gx, gy);
    // a1 is the area of the triangle that the edge cuts off before it meets two opposite sides.
    // Below a1 and above 1 - a1 the covered or empty part is a triangle, hence the square roots;
    // between them the area grows linearly. At 45 degrees a1 is 0.5 and the linear part vanishes.
    const double a1 = 0.5 * gy / gx;
    if (a < a1)
        return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
    if (a < 1.0 - a1)
        return (0.5 - a) * gx;
    return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
}

// The image, its gradients and its row width, bundled for measuring candidates during the sweeps
// of edtaa3.
struct DistanceTransform
{
    const double* img;
    const double* gx;
    const double* gy;
    int w;

    // Measures how far a pixel would be from the edge pixel that its neighbour c points to. (xc,
    // yc) is the offset stored for c and leads back to that edge pixel; (xi, yi) is the same
    // offset seen from the pixel being tried. For an offset of (2, 0) and an edge pixel covered by
    // 0.25 the result is 2 + 0.25 = 2.25.
    double distance(int c, int xc, int yc, int xi, int yi) const
    {
        const int closest = c - xc - yc * w;
        double a = std::min(1.0, std::max(0.0, img[closest]));
        // An empty pixel holds no edge; the huge value keeps it from winning as a candidate.
        if (a == 0.0)
            return 1000000.0;
        const double dx = xi;
        const double dy = yi;
        const double di = std::sqrt(dx * dx + dy * dy);
        // With a zero offset there is no direction to the edge pixel, so its own gradient is used.
        const double df = di == 0 ? edgeDistance(gx[closest], gy[closest], a) : edgeDistance(dx, dy, a);
        return di + df;
    }
};

// Fills dist with the distance of each pixel to the nearest edge, and distx and disty with the
// offset from the pixel holding that edge. Known distances spread from neighbour to neighbour in
// sweeps down and up the image, repeated until a whole round changes nothing.
void edtaa3(const double* img, const double* gx, const double* gy, int w, int h, short* distx, short* disty,
            double* dist)
{
    const DistanceTransform t{img, gx, gy, w};
    const int n = w * h;
    // Starting values: empty pixels are far away, partly covered ones get their distance within
    // the pixel, and full ones get 0. Pixels at 0 or below are skipped by the sweeps.
    for (int i = 0; i < n; ++i)
    {
        distx[i] = 0;
        disty[i] = 0;
        if (img[i] <= 0.0)
            dist[i] = 1000000.0;
        else if (img[i] < 1.0)
            dist[i] = edgeDistance(gx[i], gy[i], img[i]);
        else
            dist[i] = 0.0;
    }

    // A candidate must win by at least this much; otherwise rounding differences could keep the
    // loop running.
    const double epsilon = 1e-3;
    bool changed;
    double olddist = 0;
    // Tries the candidate at offset `off` of pixel i with the new offset (dxAdd, dyAdd) from its own.
    auto probe = [&](int i, int off, int dxAdd, int dyAdd) {
        const int c = i + off;
        const int cdistx = distx[c];
        const int cdisty = disty[c];
        const int newdistx = cdistx + dxAdd;
        const int newdisty = cdisty + dyAdd;
        const double newdist = t.distance(c, cdistx, cdisty, newdistx, newdisty);
        // olddist is shared by the probes of one pixel, so each candidate has to beat the best
        // found so far. It must be reloaded from dist[i] before the first probe of a pixel.
        if (newdist < olddist - epsilon)
        {
            distx[i] = static_cast<short>(newdistx);
            disty[i] = static_cast<short>(newdisty);
            dist[i] = newdist;
            olddist = newdist;
            changed = true;
        }
    };
    const int offU = -w, offUR = -w + 1, offR = 1, offRD = w + 1, offD = w, offDL = w - 1, offL = -1,
              offLU = -w - 1;
    do
    {
        changed = false;
        // Downward sweep: each row takes distances from the row above and from the left, then runs
        // back to take them from the right. The first and last columns are handled apart, because
        // a diagonal or sideways probe there would reach into a neighbouring row.
        for (int y = 1; y < h; ++y)
        {
            int i = y * w;
            olddist = dist[i];
            if (olddist > 0)
            {
                probe(i, offU, 0, 1);
                if (w > 1)
                    probe(i, offUR, -1, 1);
            }
            ++i;
            for (int x = 1; x < w - 1; ++x, ++i)
            {
                olddist = dist[i];
                if (olddist <= 0)
                    continue;
                probe(i, offL, 1, 0);
                probe(i, offLU, 1, 1);
                probe(i, offU, 0, 1);
                probe(i, offUR, -1, 1);
            }
            if (w > 1)
            {
                olddist = dist[i];
                if (olddist > 0)
                {
                    probe(i, offL, 1, 0);
                    probe(i, offLU, 1, 1);
                    probe(i, offU, 0, 1);
                }
            }
            // The return pass looks only to the right; the other neighbours were tried on the way
            // out.
            i = y * w + w - 2;
            for (int x = w - 2; x >= 0; --x, --i)
            {
                olddist = dist[i];
                if (olddist <= 0)
                    continue;
                probe(i, offR, -1, 0);
            }
        }
        // Upward sweep, the mirror image of the first: from the row below and the right, then back
        // from the left.
        for (int y = h - 2; y >= 0; --y)
        {
            int i = y * w + w - 1;
            olddist = dist[i];
            if (olddist > 0)
            {
                probe(i, offD, 0, -1);
                if (w > 1)
                    probe(i, offDL, 1, -1);
            }
            --i;
            for (int x = w - 2; x > 0; --x, --i)
            {
                olddist = dist[i];
                if (olddist <= 0)
                    continue;
                probe(i, offR, -1, 0);
                probe(i, offRD, -1, -1);
                probe(i, offD, 0, -1);
                probe(i, offDL, 1, -1);
            }
            if (w > 1)
            {
                olddist = dist[i];
                if (olddist > 0)
                {
                    probe(i, offR, -1, 0);
                    probe(i, offRD, -1, -1);
                    probe(i, offD, 0, -1);
                }
            }
            i = y * w + 1;
            for (int x = 1; x < w; ++x, ++i)
            {
                olddist = dist[i];
                if (olddist <= 0)
                    continue;
                probe(i, offL, 1, 0);
            }
        }
    } while (changed);
}
} // namespace

// The font is returned with the reference from `new`, not autoreleased; createFontAtlas is what
// gives it up. On failure release runs the destructor, which returns whatever createFontObject had
// taken.
FontFreeType* FontFreeType::create(const std::string& fontName, int fontSize, GlyphCollection glyphs,
                                   const char* customGlyphs, bool distanceFieldEnabled, int outline)
{
    auto* font = new FontFreeType(distanceFieldEnabled, outline);
    font->setCurrentGlyphCollection(glyphs, customGlyphs);
    if (!font->createFontObject(fontName, fontSize))
    {
        font->release();
        return nullptr;
    }
    return font;
}

// FreeType destroys the faces still open together with the library, so every FontFreeType has to
// be gone before this is called. A font created later starts the library again.
void FontFreeType::shutdownFreeType()
{
    if (s_initialized)
    {
        FT_Done_FreeType(s_library);
        s_library = nullptr;
        s_initialized = false;
    }
}

int FontFreeType::fontDataUseCount(const std::string& fontName)
{
    auto found = fontDataCache().find(fontName);
    return found == fontDataCache().end() ? 0 : found->second.useCount;
}

FontFreeType::FontFreeType(bool distanceFieldEnabled, int outline) : _distanceFieldEnabled(distanceFieldEnabled)
{
    if (outline > 0)
    {
        // The outline is scaled like the font size, and the stroker takes its radius in 1/64
        // pixel: an outline of 1 at scale 2 is 2 pixels, or 128.
        _outlineSize = outline * contentScale();
        if (initFreeType() && FT_Stroker_New(s_library, &_stroker) == 0)
        {
            FT_Stroker_Set(_stroker, static_cast<FT_Fixed>(_outlineSize * 64), FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
        }
        else
        {
            // Without a stroker the outline is given up and glyphs are drawn plain; the code that
            // handles outlines tests both the size and this pointer.
            _stroker = nullptr;
        }
    }
}

FontFreeType::~FontFreeType()
{
    if (_stroker)
        FT_Stroker_Done(_stroker);
    if (_fontRef)
        FT_Done_Face(_fontRef);
    // The flag tells whether this font was counted, since a font can be destroyed before it took
    // any bytes. With two fonts of one name the first destructor lowers the count to 1 and the
    // second erases the record.
    if (_fontDataHeld)
    {
        auto found = fontDataCache().find(_fontName);
        if (found != fontDataCache().end() && --found->second.useCount <= 0)
            fontDataCache().erase(found);
    }
}

bool FontFreeType::createFontObject(const std::string& fontName, int fontSize)
{
    _fontName = fontName;
    auto& cache = fontDataCache();
    auto found = cache.find(fontName);
    if (found != cache.end())
    {
        ++found->second.useCount;
    }
    else
    {
        FontData record;
        record.useCount = 1;
        record.bytes = FileUtils::getInstance()->getDataFromFile(fontName);
        found = cache.emplace(fontName, std::move(record)).first;
    }
    // Set before any check can fail, so that the destructor gives the count back on each of the
    // error paths below.
    _fontDataHeld = true;
    // Records in an unordered_map keep their address when it grows, so the memory handed to the
    // face stays valid while other fonts are loaded.
    const Data& bytes = found->second.bytes;
    if (bytes.isNull())
    {
        log("FontFreeType: cannot read font file '%s'", fontName.c_str());
        return false;
    }
    // This has to come before FT_New_Memory_Face, which would already allocate by the declared
    // sizes.
    if (const char* misfit = sfntMisfit(bytes.getBytes(), static_cast<size_t>(bytes.getSize())))
    {
        log("FontFreeType: '%s' refused: %s", fontName.c_str(), misfit);
        return false;
    }
    if (!initFreeType())
    {
        log("FontFreeType: FreeType could not be initialised");
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(s_library, bytes.getBytes(), static_cast<FT_Long>(bytes.getSize()), 0, &face) != 0)
    {
        log("FontFreeType: '%s' is not a font FreeType can open", fontName.c_str());
        return false;
    }
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)
    {
        log("FontFreeType: '%s' has no Unicode character map", fontName.c_str());
        FT_Done_Face(face);
        return false;
    }
    // Sizes are in 1/64 point, and at 72 dpi a point is a pixel: size 12 at scale 2 gives 12 * 64
    // * 2 = 1536, or 24 pixels. A size of zero or less is refused here because FreeType would
    // replace a zero with a default.
    const FT_F26Dot6 size = static_cast<FT_F26Dot6>(fontSize * 64 * contentScale());
    if (size <= 0 || FT_Set_Char_Size(face, size, size, 72, 72) != 0)
    {
        log("FontFreeType: size %d refused for '%s'", fontSize, fontName.c_str());
        FT_Done_Face(face);
        return false;
    }
    // The face is stored only once it is fully set up; until then the error paths close it
    // themselves.
    _fontRef = face;
    return true;
}

FontAtlas* FontFreeType::createFontAtlas()
{
    auto* atlas = new FontAtlas(*this);
    // A fixed collection has its letters prepared now. If its text is missing or not valid UTF-8,
    // the atlas is still returned, without prepared letters.
    if (_usedGlyphs != GlyphCollection::DYNAMIC)
    {
        const char* glyphs = getCurrentGlyphCollection();
        std::u16string utf16;
        if (glyphs && StringUtils::UTF8ToUTF16(glyphs, utf16))
            atlas->prepareLetterDefinitions(utf16);
    }
    // Gives up the reference that create handed out, so the call is good for once per create. It
    // comes last because the font may be destroyed by it unless someone else holds a reference.
    release();
    return atlas;
}

int FontFreeType::getFontMaxHeight() const
{
    // FreeType's metrics are in 1/64 pixel; the shift rounds down, so 1000 gives 15.
    return _fontRef ? static_cast<int>(_fontRef->size->metrics.height >> 6) : 0;
}

int FontFreeType::getFontAscender() const
{
    return _fontRef ? static_cast<int>(_fontRef->size->metrics.ascender >> 6) : 0;
}

// The caller frees the array with delete[]. Without a face the result is null and outNumLetters is
// left untouched.
int* FontFreeType::getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const
{
    if (!_fontRef)
        return nullptr;
    outNumLetters = static_cast<int>(text.size());
    if (outNumLetters == 0)
        return nullptr;
    int* sizes = new int[outNumLetters]();
    kerningsInto(text, sizes);
    return sizes;
}

void FontFreeType::fillHorizontalKerningForTextUTF16(const std::u16string& text, std::vector<int>& out) const
{
    if (!_fontRef || text.empty())
    {
        out.clear();
        return;
    }
    out.assign(text.size(), 0);
    kerningsInto(text, out.data());
}

// sizes[c] belongs to the gap between letters c-1 and c, and entry 0 keeps the caller's zero. Both
// callers check the face first, since FT_HAS_KERNING reads from it.
void FontFreeType::kerningsInto(const std::u16string& text, int* sizes) const
{
    if (!FT_HAS_KERNING(_fontRef))
        return;
    for (size_t c = 1; c < text.size(); ++c)
        sizes[c] = getHorizontalKerningForChars(text[c - 1], text[c]);
}

int FontFreeType::getHorizontalKerningForChars(unsigned short firstChar, unsigned short secondChar) const
{
    if (!_fontRef)
        return 0;
    const FT_UInt first = FT_Get_Char_Index(_fontRef, firstChar);
    const FT_UInt second = FT_Get_Char_Index(_fontRef, secondChar);
    // Index 0 stands for a character the font lacks, which has no kerning.
    if (first == 0 || second == 0)
        return 0;
    FT_Vector kerning;
    if (FT_Get_Kerning(_fontRef, first, second, FT_KERNING_DEFAULT, &kerning) != 0)
        return 0;
    return static_cast<int>(kerning.x >> 6);
}

// Gives the image of a letter with its box and advance. Null means nothing to draw, and outWidth
// and outHeight are then not set. A plain image lies in FreeType's glyph slot and lasts only until
// the next glyph is loaded; an outlined one is a new array with two bytes per pixel.
unsigned char* FontFreeType::getGlyphBitmap(unsigned short letter, long& outWidth, long& outHeight, Rect& outRect,
                                            int& xAdvance)
{
    auto invalid = [&]() -> unsigned char* {
        outRect.size.width = 0;
        outRect.size.height = 0;
        xAdvance = 0;
        return nullptr;
    };
    if (!_fontRef)
        return invalid();
    const FT_UInt index = FT_Get_Char_Index(_fontRef, letter);
    if (index == 0)
        return invalid();
    // Hinting bends the shape to fit the pixel grid of one size, so it is left out for a distance
    // field, which is meant to be scaled.
    const FT_Int32 flags = _distanceFieldEnabled ? (FT_LOAD_RENDER | FT_LOAD_NO_HINTING | FT_LOAD_NO_AUTOHINT)
                                                 : (FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT);
    if (FT_Load_Glyph(_fontRef, index, flags) != 0)
        return invalid();

    const FT_GlyphSlot slot = _fontRef->glyph;
    outRect.origin.x = static_cast<float>(slot->metrics.horiBearingX >> 6);
    // FreeType measures the top upwards from the baseline, while the rectangle's y runs downwards,
    // hence the minus sign.
    outRect.origin.y = static_cast<float>(-(slot->metrics.horiBearingY >> 6));
    outRect.size.width = static_cast<float>(slot->metrics.width >> 6);
    outRect.size.height = static_cast<float>(slot->metrics.height >> 6);
    xAdvance = static_cast<int>(slot->metrics.horiAdvance >> 6);
    {
        // The punctuation helper works with the top measured upwards, so the sign is turned before
        // the call and back after it.
        int left = static_cast<int>(outRect.origin.x);
        int top = static_cast<int>(-outRect.origin.y);
        placeFullWidthPunctuation(letter, xAdvance, _fontRef->size->metrics.x_ppem,
                                  static_cast<int>(_fontRef->size->metrics.descender >> 6),
                                  static_cast<int>(outRect.size.width), static_cast<int>(outRect.size.height),
                                  left, top);
        outRect.origin.x = static_cast<float>(left);
        outRect.origin.y = static_cast<float>(-top);
    }
    const long glyphWidth = slot->bitmap.width;
    const long glyphHeight = slot->bitmap.rows;
    unsigned char* image = slot->bitmap.buffer;
    // Rows with padding cannot be copied as packed rows.
    if (image && slot->bitmap.pitch != static_cast<int>(glyphWidth))
        return invalid();
    if (!image || glyphWidth <= 0 || glyphHeight <= 0)
    {
        // An empty glyph (a space) keeps its advance.
        outRect.size.width = 0;
        outRect.size.height = 0;
        return nullptr;
    }
    outWidth = glyphWidth;
    outHeight = glyphHeight;
    if (_outlineSize <= 0 || !_stroker)
        return image;

    // Making the outline loads the glyph again into the same slot and overwrites this image, so it
    // has to be copied first.
    std::vector<unsigned char> copy(image, image + glyphWidth * glyphHeight);
    long outlineWidth = 0;
    long outlineHeight = 0;
    unsigned char* outline = getGlyphBitmapWithOutline(letter, outlineWidth, outlineHeight);
    if (!outline)
        return invalid();

    const long blendWidth = std::max(outlineWidth, glyphWidth);
    const long blendHeight = std::max(outlineHeight, glyphHeight);
    // Each pixel has the outline's coverage in byte 0 and the glyph's in byte 1; the array starts
    // zeroed, so places neither image reaches stay clear. Both are centred: a glyph 10 wide in an
    // outline 14 wide starts at column (14 - 10) / 2 = 2.
    auto* blend = new unsigned char[blendWidth * blendHeight * 2]();
    const long ox = (blendWidth - outlineWidth) / 2;
    const long oy = (blendHeight - outlineHeight) / 2;
    for (long y = 0; y < outlineHeight; ++y)
        for (long x = 0; x < outlineWidth; ++x)
            blend[((y + oy) * blendWidth + x + ox) * 2] = outline[y * outlineWidth + x];
    const long gx = (blendWidth - glyphWidth) / 2;
    const long gy = (blendHeight - glyphHeight) / 2;
    for (long y = 0; y < glyphHeight; ++y)
        for (long x = 0; x < glyphWidth; ++x)
            blend[((y + gy) * blendWidth + x + gx) * 2 + 1] = copy[y * glyphWidth + x];
    delete[] outline;

    outRect.size.width = static_cast<float>(blendWidth);
    outRect.size.height = static_cast<float>(blendHeight);
    // The outline widens the letter on both sides: with an outline of 2 pixels the advance grows
    // by 4.
    xAdvance += static_cast<int>(2 * _outlineSize);
    outWidth = blendWidth;
    outHeight = blendHeight;
    return blend;
}

// Renders the letter grown by the stroker, one byte of coverage per pixel, in an array the caller
// deletes. Needs both the face and the stroker, which getGlyphBitmap has checked, and replaces the
// contents of the glyph slot.
unsigned char* FontFreeType::getGlyphBitmapWithOutline(unsigned short letter, long& outWidth, long& outHeight)
{
    const FT_UInt index = FT_Get_Char_Index(_fontRef, letter);
    if (FT_Load_Glyph(_fontRef, index, FT_LOAD_NO_BITMAP) != 0)
        return nullptr;
    // Only outlines can be stroked; a glyph stored as a bitmap ends here.
    if (_fontRef->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return nullptr;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(_fontRef->glyph, &glyph) != 0)
        return nullptr;
    // The 0 asks for the outer border, and the 1 makes FreeType free the unstroked glyph and put
    // the new one in its place.
    FT_Glyph_StrokeBorder(&glyph, _stroker, 0, 1);
    if (glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
    FT_BBox box;
    // The box is snapped outwards to whole pixels but still counted in 1/64, so the shift gives
    // exact sizes.
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &box);
    const long width = (box.xMax - box.xMin) >> 6;
    const long rows = (box.yMax - box.yMin) >> 6;
    if (width <= 0 || rows <= 0)
    {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    // Zeroed because the renderer writes only the spans the shape covers.
    auto* buffer = new unsigned char[width * rows]();
    FT_Bitmap bitmap;
    std::memset(&bitmap, 0, sizeof(bitmap));
    bitmap.buffer = buffer;
    bitmap.width = static_cast<unsigned int>(width);
    bitmap.rows = static_cast<unsigned int>(rows);
    // A positive pitch stores the top row first, the same order as the glyph image it is combined
    // with.
    bitmap.pitch = static_cast<int>(width);
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    bitmap.num_grays = 256;

    FT_Raster_Params params;
    std::memset(&params, 0, sizeof(params));
    params.source = outline;
    params.target = &bitmap;
    params.flags = FT_RASTER_FLAG_AA;
    // Moves the lower left corner of the box to the origin; otherwise the shape would fall partly
    // outside the bitmap.
    FT_Outline_Translate(outline, -box.xMin, -box.yMin);
    FT_Outline_Render(s_library, outline, &params);
    // The outline is part of the glyph, so it can be freed only after rendering.
    FT_Done_Glyph(glyph);
    outWidth = width;
    outHeight = rows;
    return buffer;
}

// Copies one letter into a page at (posX, posY). A distance field takes one byte per pixel and is
// larger than the bitmap by the spread on each side; an outlined letter takes two bytes per pixel,
// a plain one takes one. The page in dest must have the matching pixel size.
void FontFreeType::renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap, long bitmapWidth,
                                long bitmapHeight)
{
    // Every copy is clipped to the page: tall padded glyphs near the bottom must not write past it.
    auto copyRows = [&](const unsigned char* src, long width, long height, int bytesPerPixel) {
        // A letter 20 wide placed 12 pixels from the right edge copies 12 per row, while the
        // source still advances by its full width.
        const long cols = std::min<long>(width, kPageWidth - posX);
        for (long row = 0; row < height && posY + row < kPageHeight; ++row)
        {
            if (cols <= 0 || posY + row < 0)
                continue;
            std::memcpy(dest + ((posY + row) * kPageWidth + posX) * bytesPerPixel,
                        src + row * width * bytesPerPixel, static_cast<size_t>(cols) * bytesPerPixel);
        }
    };
    if (posX < 0 || posY < 0)
        return;
    if (_distanceFieldEnabled)
    {
        unsigned char* map = makeDistanceMap(bitmap, bitmapWidth, bitmapHeight);
        copyRows(map, bitmapWidth + 2 * DistanceMapSpread, bitmapHeight + 2 * DistanceMapSpread, 1);
        delete[] map;
    }
    else if (_outlineSize > 0 && _stroker)
    {
        copyRows(bitmap, bitmapWidth, bitmapHeight, 2);
    }
    else
    {
        copyRows(bitmap, bitmapWidth, bitmapHeight, 1);
    }
    // With an outline the image was made by getGlyphBitmap for this call; FreeType owns the others.
    if (_outlineSize > 0 && _stroker)
        delete[] bitmap;
}

// Turns coverage into a distance field with DistanceMapSpread extra pixels on each side, in an
// array the caller deletes.
unsigned char* FontFreeType::makeDistanceMap(const unsigned char* img, long width, long height)
{
    const int w = static_cast<int>(width) + 2 * DistanceMapSpread;
    const int h = static_cast<int>(height) + 2 * DistanceMapSpread;
    const size_t n = static_cast<size_t>(w) * h;
    std::vector<double> data(n, 0.0), gx(n, 0.0), gy(n, 0.0), outside(n, 0.0), inside(n, 0.0);
    std::vector<short> xdist(n, 0), ydist(n, 0);

    for (long j = 0; j < height; ++j)
        for (long i = 0; i < width; ++i)
            data[j * w + i + DistanceMapSpread] = img[j * width + i] / 255.0;

    computeGradient(data.data(), w, h, gx.data(), gy.data());
    edtaa3(data.data(), gx.data(), gy.data(), w, h, xdist.data(), ydist.data(), outside.data());
    // A pixel more than half covered comes out negative here. Setting it to 0 leaves it to the
    // inside pass, so each edge pixel counts on one side only.
    for (double& d : outside)
        d = std::max(0.0, d);

    // With the image inverted, the same transform measures how deep a pixel lies inside the shape.
    for (double& v : data)
        v = 1.0 - v;
    std::fill(gx.begin(), gx.end(), 0.0);
    std::fill(gy.begin(), gy.end(), 0.0);
    computeGradient(data.data(), w, h, gx.data(), gy.data());
    edtaa3(data.data(), gx.data(), gy.data(), w, h, xdist.data(), ydist.data(), inside.data());
    for (double& d : inside)
        d = std::max(0.0, d);

    auto* out = new unsigned char[n];
    for (size_t i = 0; i < n; ++i)
    {
        // The edge maps to 128 and each pixel of distance to 16 steps: 2 pixels outside give 96,
        // and from 8 pixels outward the value is 0. Eight pixels inside would give 256 and are
        // held at 255.
        double d = 128.0 - 16.0 * (outside[i] - inside[i]);
        d = std::min(255.0, std::max(0.0, d));
        out[i] = static_cast<unsigned char>(d);
    }
    return out;
}

} // namespace engine
