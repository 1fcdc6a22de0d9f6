#include "engine/platform/linux/TextRasterizer.h"

#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"
#include "engine/platform/PlatformPaths.h"
#include "engine/platform/PunctuationPlace.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <strings.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine
{

namespace
{

constexpr unsigned kFallbackBlockBits = 8;

// A font fontconfig offers for fallbacks: its coverage as fontconfig's cache has it, and its file.
struct FallbackFont
{
    FcCharSet* charset = nullptr; // a reference of our own, kept for the process
    std::string file;
    int index = 0;
};

// FreeType and fontconfig state for the process, made on first use and kept.
struct FontState
{
    bool ready = false;
    FT_Library library = nullptr;
    FcConfig* config = nullptr;
    std::map<std::string, FT_Face> faces;     // "file" or "file#index" -> face (null when unreadable)
    std::map<std::string, std::string> files; // name -> file ("" for no exact match)
    // Faces that stand in for a code point the request's face lacks (null: nothing covers it).
    std::unordered_map<char32_t, FT_Face> fallbacks;
    // Per block of code points, the fonts fontconfig ranked for the first of them looked up (none at all
    // for a block nothing covers): the block's other code points are looked for among them, so that a
    // text of many rare characters asks fontconfig at most once per block.
    std::unordered_map<char32_t, std::vector<size_t>> blockFonts;
    std::vector<FallbackFont> fallbackFonts;
    std::map<std::pair<std::string, int>, size_t> fallbackFontIds;
    size_t fallbackSearches = 0;
    // The face for each font name a request has given, so a repeated name costs one look-up.
    std::unordered_map<std::string, FT_Face> requestFaces;
    // Unicode's line-breaking rules (UAX #14) as ICU keeps them; made once, as building one reads the rules'
    // data. Null when ICU cannot make one: lines then break at spaces only (and inside over-long words).
    std::unique_ptr<icu::BreakIterator> lineBreaks;
    bool lineBreaksTried = false;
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
    std::string bare =
        name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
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

// Asks fontconfig for the sans-serif fonts (Simplified Chinese preferred, as the game's texts are) in its
// order of preference for `c`, without those that add nothing to the coverage of the ones before them.
std::vector<size_t> searchFallbacks(FontState& state, char32_t c)
{
    ++state.fallbackSearches;
    std::vector<size_t> fonts;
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
        return fonts;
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
    for (int i = 0; set && i < set->nfont; ++i)
    {
        FcCharSet* charset = nullptr;
        FcChar8* path = nullptr;
        int index = 0;
        if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch ||
            FcPatternGetString(set->fonts[i], FC_FILE, 0, &path) != FcResultMatch || !path)
        {
            continue;
        }
        FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
        auto id = state.fallbackFontIds.emplace(
            std::make_pair(std::string(reinterpret_cast<const char*>(path)), index),
            state.fallbackFonts.size());
        if (id.second)
        {
            state.fallbackFonts.push_back(FallbackFont{FcCharSetCopy(charset), id.first->first.first, index});
        }
        fonts.push_back(id.first->second);
    }
    if (set)
    {
        FcFontSetDestroy(set);
    }
    return fonts;
}

// A face that has a glyph for `c` when the request's face has none; null when no installed font has it.
// fontconfig is asked at most once per block of code points; the fonts it ranked then are kept for the
// block's other code points.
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
    const char32_t block = c >> kFallbackBlockBits;
    auto fonts = state.blockFonts.find(block);
    if (fonts == state.blockFonts.end())
    {
        fonts = state.blockFonts.emplace(block, searchFallbacks(state, c)).first;
    }
    FT_Face face = nullptr;
    for (size_t id : fonts->second)
    {
        const FallbackFont& font = state.fallbackFonts[id];
        if (!FcCharSetHasChar(font.charset, static_cast<FcChar32>(c)))
        {
            continue;
        }
        FT_Face candidate = faceFor(font.file, font.index);
        // fontconfig's coverage comes from its cache; the face's own character map decides.
        if (candidate && FT_Get_Char_Index(candidate, c) != 0)
        {
            face = candidate;
            break;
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
void decode(const std::string& text, std::vector<char32_t>& out)
{
    out.clear();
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
}

struct Glyph
{
    FT_Face face = nullptr;
    FT_UInt index = 0; // 0: the face's missing glyph
    int advance = 0;
};

// A line of the text: code points [from, to), and its width without the white space it ends with.
struct Line
{
    size_t from = 0;
    size_t to = 0;
    int width = 0;
};

// What a call lays out, kept between calls so that laying out a text again allocates nothing. Main thread.
struct Scratch
{
    std::vector<char32_t> text;
    std::vector<UChar> utf16;
    std::vector<unsigned char> breakBefore; // per code point, and one past the end
    std::vector<Line> lines;
    std::vector<FT_Face> faces;
};

Scratch& scratch()
{
    static Scratch value;
    return value;
}

// Glyphs looked up once per face and pixel size, for the life of the process.
std::unordered_map<char32_t, Glyph>& glyphCache(FT_Face face, int pixelSize)
{
    static std::map<std::pair<FT_Face, int>, std::unordered_map<char32_t, Glyph>> caches;
    return caches[std::make_pair(face, pixelSize)];
}

bool isBlank(char32_t c)
{
    return c == U' ' || c == U'\t' || c == 0x3000;
}

icu::BreakIterator* lineBreaker()
{
    FontState& state = fontState();
    if (!state.lineBreaksTried)
    {
        state.lineBreaksTried = true;
        UErrorCode status = U_ZERO_ERROR;
        state.lineBreaks.reset(
            icu::BreakIterator::createLineInstance(icu::Locale::getSimplifiedChinese(), status));
        if (U_FAILURE(status))
        {
            log("TextRasterizer: no line breaking rules (%s); lines break at spaces", u_errorName(status));
            state.lineBreaks.reset();
        }
    }
    return state.lineBreaks.get();
}

// Marks where a line may end before each code point: Unicode's line-breaking rules, so that a closing mark,
// a full-width comma or stop never starts a line and an opening mark never ends one.
void findBreaks(const std::vector<char32_t>& text, std::vector<UChar>& utf16, std::vector<unsigned char>& out)
{
    out.assign(text.size() + 1, 0);
    icu::BreakIterator* breaks = lineBreaker();
    if (breaks == nullptr)
    {
        for (size_t i = 1; i < text.size(); ++i)
        {
            out[i] = isBlank(text[i - 1]) ? 1 : 0;
        }
        return;
    }
    utf16.clear();
    for (char32_t c : text)
    {
        if (c > 0xFFFF)
        {
            utf16.push_back(static_cast<UChar>(0xD7C0 + (c >> 10)));
            utf16.push_back(static_cast<UChar>(0xDC00 | (c & 0x3FF)));
        }
        else
        {
            utf16.push_back(static_cast<UChar>(c));
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    UText view = UTEXT_INITIALIZER;
    utext_openUChars(&view, utf16.data(), static_cast<int64_t>(utf16.size()), &status);
    breaks->setText(&view, status);
    if (U_FAILURE(status))
    {
        utext_close(&view);
        return;
    }
    // Boundaries come in UTF-16 units, in order; walk the code points alongside.
    size_t point = 0;
    int32_t unit = 0;
    for (int32_t boundary = breaks->next(); boundary != icu::BreakIterator::DONE; boundary = breaks->next())
    {
        while (unit < boundary && point < text.size())
        {
            unit += text[point] > 0xFFFF ? 2 : 1;
            ++point;
        }
        if (unit == boundary)
        {
            out[point] = 1;
        }
    }
    utext_close(&view);
}

// Lines are measured and drawn glyph by glyph with the face that has each character: the request's
// face first, else a fallback found for it (else the request's missing glyph). Every face used gets the
// pixel size, and the line metrics cover all of them so taller scripts are not clipped.
class Layout
{
public:
    Layout(FT_Face face, int pixelSize)
        : _face(face), _pixelSize(pixelSize), _glyphs(glyphCache(face, pixelSize)), _faces(scratch().faces)
    {
        _faces.clear();
        use(face);
    }

    const Glyph& glyph(char32_t c)
    {
        auto found = _glyphs.find(c);
        if (found != _glyphs.end())
        {
            use(found->second.face);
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

    int advance(char32_t c) { return glyph(c).advance; }

    // The width of [from, to) without the white space it ends with.
    int widthOf(const std::vector<char32_t>& text, size_t from, size_t to)
    {
        while (to > from && isBlank(text[to - 1]))
        {
            --to;
        }
        int width = 0;
        for (size_t i = from; i < to; ++i)
        {
            width += advance(text[i]);
        }
        return width;
    }

    // Breaks at '\n' and, when maxWidth > 0, where Unicode's rules allow it (inside a word only when the
    // word alone is too wide). `breakBefore` as findBreaks leaves it.
    void lines(const std::vector<char32_t>& text, const std::vector<unsigned char>& breakBefore, int maxWidth,
               std::vector<Line>& out)
    {
        out.clear();
        size_t start = 0;
        for (size_t i = 0; i <= text.size(); ++i)
        {
            if (i == text.size() || text[i] == U'\n')
            {
                wrap(text, breakBefore, start, i, maxWidth, out);
                start = i + 1;
            }
        }
    }

    // Final once lines() has run over the text.
    int ascender() const { return _ascender; }
    int lineHeight() const { return _lineHeight; }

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

    void wrap(const std::vector<char32_t>& text, const std::vector<unsigned char>& breakBefore, size_t from,
              size_t to, int maxWidth, std::vector<Line>& out)
    {
        const int whole = widthOf(text, from, to);
        if (maxWidth <= 0 || whole <= maxWidth)
        {
            out.push_back(Line{from, to, whole});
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
                if (end > lineStart && breakBefore[end])
                {
                    lastBreak = end;
                }
                const int next = advance(text[end]);
                // White space may hang past the edge: it ends the line unseen.
                if (width + next > maxWidth && end > lineStart && !isBlank(text[end]))
                {
                    break;
                }
                width += next;
                ++end;
            }
            const size_t cut = end < to && lastBreak > lineStart ? lastBreak : end;
            out.push_back(Line{lineStart, cut, widthOf(text, lineStart, cut)});
            lineStart = cut;
        }
    }

    FT_Face _face;
    int _pixelSize;
    std::unordered_map<char32_t, Glyph>& _glyphs;
    std::vector<FT_Face>& _faces;
    int _ascender = 0;
    int _descender = 0;
    int _height = 0;
    int _lineHeight = 0;
};

// The request's text in lines, in the scratch buffers (valid until the next call).
const std::vector<Line>& layOut(const TextRasterizer::Request& request, Layout& layout)
{
    Scratch& work = scratch();
    decode(request.text, work.text);
    findBreaks(work.text, work.utf16, work.breakBefore);
    layout.lines(work.text, work.breakBefore, request.constraintWidth, work.lines);
    return work.lines;
}

FT_Face faceForRequest(const std::string& fontName)
{
    FontState& state = fontState();
    auto found = state.requestFaces.find(fontName);
    if (found == state.requestFaces.end())
    {
        found = state.requestFaces.emplace(fontName, faceFor(TextRasterizer::findFontFile(fontName))).first;
    }
    return found->second;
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
            found = state.files
                        .emplace("\x01sans-serif",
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

size_t TextRasterizer::fallbackSearchCount()
{
    return fontState().fallbackSearches;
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
    const std::vector<Line>& lines = layOut(request, layout);
    int widest = 0;
    for (const Line& line : lines)
    {
        widest = std::max(widest, line.width);
    }
    width = widest;
    height = static_cast<int>(lines.size()) * layout.lineHeight();
    return true;
}

bool TextRasterizer::breakLines(const Request& request, std::vector<std::string>& out)
{
    out.clear();
    FT_Face face = request.fontSize > 0 ? faceForRequest(request.fontName) : nullptr;
    if (!face)
    {
        return false;
    }
    Layout layout(face, request.fontSize);
    const std::vector<char32_t>& text = scratch().text;
    for (const Line& line : layOut(request, layout))
    {
        size_t to = line.to;
        while (to > line.from && isBlank(text[to - 1]))
        {
            --to;
        }
        std::string utf8;
        StringUtils::UTF32ToUTF8(std::u32string(text.begin() + line.from, text.begin() + to), utf8);
        out.push_back(std::move(utf8));
    }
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
    const std::vector<Line>& lines = layOut(request, layout);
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
    long long width =
        (constraintWidth != 0 && constraintWidth > measuredWidth) ? constraintWidth : measuredWidth;
    long long height =
        (constraintHeight != 0 && constraintHeight > measuredHeight) ? constraintHeight : measuredHeight;
    const int margin = request.stroke ? static_cast<int>(std::ceil(std::max(request.strokeSize, 0.0f))) : 0;
    width += 2LL * margin;
    height += 2LL * margin;
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide || width * height > kMaxPixels)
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

    const std::vector<char32_t>& text = scratch().text;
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
            for (size_t at = line.from; at < line.to; ++at)
            {
                const char32_t c = text[at];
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
