#include "engine/platform/linux/TextRasterizer.h"

#include "engine/core/Log.h"
#include "engine/platform/PlatformPaths.h"
#include "engine/platform/PunctuationPlace.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <strings.h>
#include <unordered_map>
#include <vector>

namespace engine
{

namespace
{

// FreeType and fontconfig state for the process, made on first use and kept.
struct FontState
{
    bool ready = false;
    FT_Library library = nullptr;
    FcConfig* config = nullptr;
    std::map<std::string, FT_Face> faces;     // "file" or "file#index" -> face (null when unreadable)
    std::map<std::string, std::string> files; // name -> file ("" for no exact match)
    // Faces that stand in for a code point the request's face lacks (null: nothing covers it), and the
    // last one found for each 256-code-point block, tried before fontconfig is asked again.
    std::unordered_map<char32_t, FT_Face> fallbacks;
    std::unordered_map<char32_t, FT_Face> blockFallbacks;
};

FontState& fontState()
{
    static FontState state;
    if (!state.ready)
    {
        state.ready = true;
        if (FT_Init_FreeType(&state.library) != 0)
        {
            log("TextRasterizer: FreeType failed to start");
            state.library = nullptr;
        }
        state.config = FcInit() ? FcConfigGetCurrent() : nullptr;
        if (state.config)
        {
            // Fonts shipped with the game are found by name like installed ones.
            const std::string& root = PlatformPaths::getResourceRoot();
            FcConfigAppFontAddDir(state.config, reinterpret_cast<const FcChar8*>(root.c_str()));
        }
    }
    return state;
}

std::string bareName(const std::string& name)
{
    std::string bare = name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
    const size_t dot = bare.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
    {
        bare.resize(dot);
    }
    return bare;
}

bool sameName(const FcChar8* value, const std::string& name)
{
    return value && strcasecmp(reinterpret_cast<const char*>(value), name.c_str()) == 0;
}

std::string matchFile(FcConfig* config, const std::string& name, bool exactOnly)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
    {
        return std::string();
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    std::string file;
    if (match)
    {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
        {
            bool exact = !exactOnly;
            FcChar8* value = nullptr;
            for (int i = 0; !exact && FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i)
            {
                exact = sameName(value, name);
            }
            for (int i = 0; !exact && FcPatternGetString(match, FC_FULLNAME, i, &value) == FcResultMatch; ++i)
            {
                exact = sameName(value, name);
            }
            if (!exact && FcPatternGetString(match, FC_POSTSCRIPT_NAME, 0, &value) == FcResultMatch)
            {
                exact = sameName(value, name);
            }
            if (!exact)
            {
                exact = strcasecmp(bareName(reinterpret_cast<const char*>(path)).c_str(), name.c_str()) == 0;
            }
            if (exact)
            {
                file = reinterpret_cast<const char*>(path);
            }
        }
        FcPatternDestroy(match);
    }
    return file;
}

std::string exactFile(const std::string& name)
{
    FontState& state = fontState();
    if (!state.config || name.empty())
    {
        return std::string();
    }
    auto found = state.files.find(name);
    if (found == state.files.end())
    {
        found = state.files.emplace(name, matchFile(state.config, name, true)).first;
    }
    return found->second;
}

FT_Face faceFor(const std::string& file, int index = 0)
{
    FontState& state = fontState();
    if (!state.library || file.empty() || index < 0)
    {
        return nullptr;
    }
    const std::string key = index == 0 ? file : file + "#" + std::to_string(index);
    auto found = state.faces.find(key);
    if (found != state.faces.end())
    {
        return found->second;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(state.library, file.c_str(), index, &face) != 0)
    {
        log("TextRasterizer: cannot read the font file %s", file.c_str());
        face = nullptr;
    }
    state.faces.emplace(key, face);
    return face;
}

bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// Asks fontconfig for the best sans-serif face (Simplified Chinese preferred, as the game's texts are)
// that really maps `c` to a glyph.
FT_Face queryFallback(FontState& state, char32_t c)
{
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    if (!pattern || !wanted)
    {
        if (pattern)
        {
            FcPatternDestroy(pattern);
        }
        if (wanted)
        {
            FcCharSetDestroy(wanted);
        }
        return nullptr;
    }
    FcCharSetAddChar(wanted, static_cast<FcChar32>(c));
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcCharSetDestroy(wanted);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcConfigSubstitute(state.config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* set = FcFontSort(state.config, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    FT_Face face = nullptr;
    for (int i = 0; set && i < set->nfont && !face; ++i)
    {
        FcCharSet* charset = nullptr;
        FcChar8* path = nullptr;
        int index = 0;
        if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch ||
            !FcCharSetHasChar(charset, static_cast<FcChar32>(c)) ||
            FcPatternGetString(set->fonts[i], FC_FILE, 0, &path) != FcResultMatch || !path)
        {
            continue;
        }
        FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
        FT_Face candidate = faceFor(reinterpret_cast<const char*>(path), index);
        // fontconfig's coverage comes from its cache; the face's own character map decides.
        if (candidate && FT_Get_Char_Index(candidate, c) != 0)
        {
            face = candidate;
        }
    }
    if (set)
    {
        FcFontSetDestroy(set);
    }
    return face;
}

// A face that has a glyph for `c` when the request's face has none; null when no installed font has it.
// fontconfig is asked at most once per code point: the block's last fallback is tried first.
FT_Face fallbackFace(char32_t c)
{
    FontState& state = fontState();
    if (!state.config || isControl(c))
    {
        return nullptr;
    }
    auto found = state.fallbacks.find(c);
    if (found != state.fallbacks.end())
    {
        return found->second;
    }
    const char32_t block = c >> 8;
    FT_Face face = nullptr;
    auto blockFace = state.blockFallbacks.find(block);
    if (blockFace != state.blockFallbacks.end() && FT_Get_Char_Index(blockFace->second, c) != 0)
    {
        face = blockFace->second;
    }
    else
    {
        face = queryFallback(state, c);
        if (face)
        {
            state.blockFallbacks[block] = face;
        }
    }
    state.fallbacks.emplace(c, face);
    return face;
}

// Outlines even where a face also carries bitmaps, so the stroke pass has something to stroke.
FT_Int32 loadFlags(FT_Face face)
{
    return FT_IS_SCALABLE(face) ? FT_LOAD_NO_BITMAP : FT_LOAD_DEFAULT;
}

// UTF-8 to code points; malformed bytes become U+FFFD.
std::vector<char32_t> decode(const std::string& text)
{
    std::vector<char32_t> out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n)
    {
        const unsigned char c = s[i];
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80)
        {
            cp = c;
        }
        else if ((c & 0xE0) == 0xC0)
        {
            extra = 1;
            cp = c & 0x1F;
        }
        else if ((c & 0xF0) == 0xE0)
        {
            extra = 2;
            cp = c & 0x0F;
        }
        else if ((c & 0xF8) == 0xF0)
        {
            extra = 3;
            cp = c & 0x07;
        }
        else
        {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool valid = true;
        for (int k = 1; k <= extra; ++k)
        {
            if (i + static_cast<size_t>(k) >= n || (s[i + k] & 0xC0) != 0x80)
            {
                valid = false;
                break;
            }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (!valid || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

struct Glyph
{
    FT_Face face = nullptr;
    FT_UInt index = 0; // 0: the face's missing glyph
    int advance = 0;
};

struct Line
{
    std::vector<char32_t> text;
    int width = 0;
};

// Lines are measured and drawn glyph by glyph with the face that has each character: the request's
// face first, else a fallback found for it (else the request's missing glyph). Every face used gets the
// pixel size, and the line metrics cover all of them so taller scripts are not clipped.
class Layout
{
public:
    Layout(FT_Face face, int pixelSize) : _face(face), _pixelSize(pixelSize)
    {
        use(face);
    }

    const Glyph& glyph(char32_t c)
    {
        auto found = _glyphs.find(c);
        if (found != _glyphs.end())
        {
            return found->second;
        }
        Glyph result;
        result.face = _face;
        result.index = FT_Get_Char_Index(_face, c);
        if (result.index == 0)
        {
            FT_Face fallback = fallbackFace(c);
            if (fallback)
            {
                result.face = fallback;
                result.index = FT_Get_Char_Index(fallback, c);
                use(fallback);
            }
        }
        if (FT_Load_Glyph(result.face, result.index, loadFlags(result.face)) == 0)
        {
            result.advance = static_cast<int>(std::lround(result.face->glyph->advance.x / 64.0));
        }
        return _glyphs.emplace(c, result).first->second;
    }

    int advance(char32_t c)
    {
        return glyph(c).advance;
    }

    int widthOf(const std::vector<char32_t>& text, size_t from, size_t to)
    {
        int width = 0;
        for (size_t i = from; i < to; ++i)
        {
            width += advance(text[i]);
        }
        return width;
    }

    // Breaks at '\n' and, when maxWidth > 0, at spaces or inside over-long words.
    std::vector<Line> lines(const std::vector<char32_t>& text, int maxWidth)
    {
        std::vector<Line> out;
        size_t start = 0;
        for (size_t i = 0; i <= text.size(); ++i)
        {
            if (i == text.size() || text[i] == U'\n')
            {
                wrap(text, start, i, maxWidth, out);
                start = i + 1;
            }
        }
        return out;
    }

    // Final once lines() has run over the text.
    int ascender() const
    {
        return _ascender;
    }
    int lineHeight() const
    {
        return _lineHeight;
    }

private:
    void use(FT_Face face)
    {
        if (std::find(_faces.begin(), _faces.end(), face) != _faces.end())
        {
            return;
        }
        _faces.push_back(face);
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(_pixelSize));
        const FT_Size_Metrics& metrics = face->size->metrics;
        const int ascender = static_cast<int>(std::ceil(metrics.ascender / 64.0));
        const int descender = static_cast<int>(std::ceil(-metrics.descender / 64.0));
        const int height = static_cast<int>(std::ceil(metrics.height / 64.0));
        _ascender = std::max(_ascender, ascender);
        _descender = std::max(_descender, descender);
        _height = std::max(_height, height);
        _lineHeight = _height > 0 ? _height : _pixelSize;
        if (_faces.size() > 1)
        {
            _lineHeight = std::max(_lineHeight, _ascender + _descender);
        }
    }

    void wrap(const std::vector<char32_t>& text, size_t from, size_t to, int maxWidth, std::vector<Line>& out)
    {
        if (maxWidth <= 0 || widthOf(text, from, to) <= maxWidth)
        {
            out.push_back(Line{std::vector<char32_t>(text.begin() + from, text.begin() + to),
                               widthOf(text, from, to)});
            return;
        }
        size_t lineStart = from;
        while (lineStart < to)
        {
            size_t end = lineStart;
            size_t lastBreak = 0;
            int width = 0;
            while (end < to)
            {
                const int next = advance(text[end]);
                if (width + next > maxWidth && end > lineStart)
                {
                    break;
                }
                width += next;
                if (text[end] == U' ')
                {
                    lastBreak = end;
                }
                ++end;
            }
            size_t cut = end;
            size_t resume = end;
            if (end < to && lastBreak > lineStart)
            {
                cut = lastBreak;
                resume = lastBreak + 1;
            }
            out.push_back(Line{std::vector<char32_t>(text.begin() + lineStart, text.begin() + cut),
                               widthOf(text, lineStart, cut)});
            lineStart = resume;
        }
    }

    FT_Face _face;
    int _pixelSize;
    std::vector<FT_Face> _faces;
    std::unordered_map<char32_t, Glyph> _glyphs;
    int _ascender = 0;
    int _descender = 0;
    int _height = 0;
    int _lineHeight = 0;
};

FT_Face faceForRequest(const std::string& fontName)
{
    return faceFor(TextRasterizer::findFontFile(fontName));
}

// Source-over of one coverage bitmap in a colour onto premultiplied RGBA.
void blend(const FT_Bitmap& bitmap, int left, int top, const Color3B& color, unsigned char* pixels, int width,
           int height)
{
    for (unsigned int row = 0; row < bitmap.rows; ++row)
    {
        const int y = top + static_cast<int>(row);
        if (y < 0 || y >= height)
        {
            continue;
        }
        const unsigned char* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        for (unsigned int column = 0; column < bitmap.width; ++column)
        {
            const int x = left + static_cast<int>(column);
            if (x < 0 || x >= width)
            {
                continue;
            }
            const unsigned int coverage = source[column];
            if (coverage == 0)
            {
                continue;
            }
            unsigned char* dst = pixels + (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4;
            const unsigned int keep = 255 - coverage;
            dst[0] = static_cast<unsigned char>((color.r * coverage + dst[0] * keep + 127) / 255);
            dst[1] = static_cast<unsigned char>((color.g * coverage + dst[1] * keep + 127) / 255);
            dst[2] = static_cast<unsigned char>((color.b * coverage + dst[2] * keep + 127) / 255);
            dst[3] = static_cast<unsigned char>((255 * coverage + dst[3] * keep + 127) / 255);
        }
    }
}

} // namespace

std::string TextRasterizer::findFontFile(const std::string& name)
{
    std::string file = exactFile(bareName(name));
    if (file.empty())
    {
        FontState& state = fontState();
        auto found = state.files.find("\x01sans-serif");
        if (found == state.files.end())
        {
            found = state.files.emplace("\x01sans-serif",
                                        state.config ? matchFile(state.config, "sans-serif", false) : std::string())
                        .first;
        }
        file = found->second;
    }
    return file;
}

bool TextRasterizer::hasFont(const std::string& name)
{
    return !exactFile(bareName(name)).empty();
}

bool TextRasterizer::measure(const Request& request, int& width, int& height)
{
    if (request.fontSize <= 0)
    {
        return false;
    }
    FT_Face face = faceForRequest(request.fontName);
    if (!face)
    {
        return false;
    }
    Layout layout(face, request.fontSize);
    const std::vector<Line> lines = layout.lines(decode(request.text), request.constraintWidth);
    int widest = 0;
    for (const Line& line : lines)
    {
        widest = std::max(widest, line.width);
    }
    width = widest;
    height = static_cast<int>(lines.size()) * layout.lineHeight();
    return true;
}

bool TextRasterizer::render(const Request& request, int maxSide, Bitmap& out)
{
    if (request.fontSize <= 0)
    {
        return false;
    }
    FT_Face face = faceForRequest(request.fontName);
    if (!face)
    {
        log("TextRasterizer: no font for '%s'", request.fontName.c_str());
        return false;
    }
    Layout layout(face, request.fontSize);
    const std::vector<Line> lines = layout.lines(decode(request.text), request.constraintWidth);
    int measuredWidth = 0;
    for (const Line& line : lines)
    {
        measuredWidth = std::max(measuredWidth, line.width);
    }
    const long long measuredHeight = static_cast<long long>(lines.size()) * layout.lineHeight();

    const int constraintWidth = std::max(request.constraintWidth, 0);
    const int constraintHeight = std::max(request.constraintHeight, 0);
    int start = 0;
    if (constraintHeight > measuredHeight && request.vertical != 1)
    {
        start = static_cast<int>(constraintHeight - measuredHeight);
        if (request.vertical == 3)
        {
            start /= 2;
        }
    }
    long long width = (constraintWidth != 0 && constraintWidth > measuredWidth) ? constraintWidth : measuredWidth;
    long long height = (constraintHeight != 0 && constraintHeight > measuredHeight) ? constraintHeight
                                                                                      : measuredHeight;
    const int margin = request.stroke ? static_cast<int>(std::ceil(std::max(request.strokeSize, 0.0f))) : 0;
    width += 2LL * margin;
    height += 2LL * margin;
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide)
    {
        log("TextRasterizer: refused a %lldx%lld text bitmap", width, height);
        return false;
    }
    auto* pixels = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(width * height * 4), 1));
    if (!pixels)
    {
        return false;
    }
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    const int areaWidth = w - 2 * margin;

    FT_Stroker stroker = nullptr;
    if (request.stroke && request.strokeSize > 0.0f && FT_Stroker_New(fontState().library, &stroker) == 0)
    {
        // The stroke is centred on the outline: half of it lies outside.
        FT_Stroker_Set(stroker, static_cast<FT_Fixed>(request.strokeSize * 32.0f), FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
    }

    for (int pass = stroker ? 0 : 1; pass < 2; ++pass)
    {
        for (size_t index = 0; index < lines.size(); ++index)
        {
            const Line& line = lines[index];
            int x = margin;
            if (request.horizontal == 3)
            {
                x += (areaWidth - line.width) / 2;
            }
            else if (request.horizontal == 2)
            {
                x += areaWidth - line.width;
            }
            const int baseline =
                margin + start + static_cast<int>(index) * layout.lineHeight() + layout.ascender();
            for (char32_t c : line.text)
            {
                const Glyph& info = layout.glyph(c);
                if (FT_Load_Glyph(info.face, info.index, loadFlags(info.face)) != 0)
                {
                    continue;
                }
                // Where the font's own ink box would stand, and where a full-width mark is moved to: only
                // sideways here, as the hinted outlines' bottoms do not follow the face's descender.
                const FT_Glyph_Metrics& metrics = info.face->glyph->metrics;
                int left = static_cast<int>(metrics.horiBearingX >> 6);
                int top = static_cast<int>(metrics.horiBearingY >> 6);
                const int fontLeft = left;
                const int fontTop = top;
                placeFullWidthPunctuation(c, info.advance, info.face->size->metrics.x_ppem,
                                          static_cast<int>(info.face->size->metrics.descender >> 6),
                                          static_cast<int>(metrics.width >> 6),
                                          static_cast<int>(metrics.height >> 6), left, top);
                top = fontTop;
                FT_Glyph glyph = nullptr;
                if (FT_Get_Glyph(info.face->glyph, &glyph) == 0)
                {
                    if (pass == 0 && glyph->format == FT_GLYPH_FORMAT_OUTLINE)
                    {
                        FT_Glyph_StrokeBorder(&glyph, stroker, 0, 1);
                    }
                    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0)
                    {
                        auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
                        blend(bitmapGlyph->bitmap, x + bitmapGlyph->left + (left - fontLeft),
                              baseline - bitmapGlyph->top - (top - fontTop),
                              pass == 0 ? request.strokeColor : request.fill, pixels, w, h);
                    }
                    FT_Done_Glyph(glyph);
                }
                x += info.advance;
            }
        }
    }
    if (stroker)
    {
        FT_Stroker_Done(stroker);
    }
    out.pixels = pixels;
    out.width = w;
    out.height = h;
    return true;
}

} // namespace engine
