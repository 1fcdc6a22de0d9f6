// Sections (each marked below as "// --- name ---"): reading a source; statements; drawing commands.
#include "tools/art/ArtScript.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tools
{

namespace
{

// Longest side of a grid or an image in pixels. toInt accepts four times this in either direction,
// so shapes may start or end well outside the image.
constexpr int kMaxSide = 4096;
// The top source has depth 0 and an include is refused at depth 8. This also ends a file that
// includes itself.
constexpr int kMaxIncludeDepth = 8;
// Bounds memory whatever a source asks for: 64 M pixels are 256 MB.
constexpr size_t kMaxTotalPixels = size_t(64) << 20;

std::vector<std::string> splitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

// The carriage return is in the set because files are read in binary mode, so a CRLF line still
// ends in one after getline.
std::string trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return std::string();
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Strict integer parse: the whole token, within a sane drawing range.
bool toInt(const std::string& s, int& out)
{
    // Seven characters hold the longest permitted value, "-16384", and keep strtol far from
    // overflowing.
    if (s.empty() || s.size() > 7)
        return false;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0' || v < -kMaxSide * 4 || v > kMaxSide * 4)
        return false;
    out = int(v);
    return true;
}

// Takes "#rrggbb" or "#rrggbbaa"; without the last pair alpha stays 255. The output is written
// only when the whole token is valid.
bool hexColour(const std::string& s, Rgba& out)
{
    if (s.size() != 7 && s.size() != 9)
        return false;
    if (s[0] != '#')
        return false;
    unsigned v[4] = {0, 0, 0, 255};
    // Steps over digit pairs: for "#rrggbb" i is 0, 2 and 4, the pairs start at 1, 3 and 5, and i
    // / 2 picks the channel.
    for (size_t i = 0; i + 1 < s.size(); i += 2)
    {
        const std::string byte = s.substr(i + 1, 2);
        // Both digits are checked first because strtoul alone would take a sign, as in "+f".
        if (!std::isxdigit(static_cast<unsigned char>(byte[0])) ||
            !std::isxdigit(static_cast<unsigned char>(byte[1])))
            return false;
        v[i / 2] = unsigned(std::strtoul(byte.c_str(), nullptr, 16));
    }
    out = {uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), uint8_t(v[3])};
    return true;
}

// Scales the colour channels with rounding and clamping, and leaves alpha alone.
Rgba scaleColour(Rgba c, float f)
{
    auto ch = [f](uint8_t v) { return uint8_t(std::clamp(int(std::lround(v * f)), 0, 255)); };
    return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

// Lighter tones drift towards warm yellow and darker ones towards purple: the palette's 16-bit warmth.
Rgba lighten(Rgba c)
{
    // For a channel value of 100 the lift is 155 * 35 / 100 = 54, so red becomes 160, green 157
    // and blue 150.
    auto up = [](uint8_t v, int warm) { return uint8_t(std::min(255, v + (255 - v) * 35 / 100 + warm)); };
    return {up(c.r, 6), up(c.g, 3), up(c.b, -4), c.a};
}

Rgba darken(Rgba c)
{
    // A grey of 200 becomes 136 in each channel, and blue then rises to 150.
    Rgba d = scaleColour(c, 0.68f);
    d.b = uint8_t(std::min(255, d.b + 14));
    return d;
}

void fillRect(Image& img, int x, int y, int w, int h, Rgba c)
{
    // Clipped first, so a huge rectangle costs no more than the image.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    // The far edges are exclusive. A width or height of zero or less leaves the loops empty, and
    // toInt's range keeps the sums from overflowing.
    const int x1 = std::min(x + w, img.width()), y1 = std::min(y + h, img.height());
    for (int j = y0; j < y1; ++j)
        for (int i = x0; i < x1; ++i)
            img.at(i, j) = c;
}

// The loops run over offsets from the centre, already cut to the image, so an ellipse far outside
// costs nothing. A negative radius draws nothing.
void fillEllipse(Image& img, int cx, int cy, int rx, int ry, Rgba c)
{
    // Centres on pixel centres; a radius of 0 draws one row or column.
    const int j0 = std::max(-ry, -cy), j1 = std::min(ry, img.height() - 1 - cy);
    const int i0 = std::max(-rx, -cx), i1 = std::min(rx, img.width() - 1 - cx);
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i)
        {
            // The extra half pixel rounds out small shapes: radius 1 fills a whole 3 by 3 block,
            // since its corners give 0.44 + 0.44 = 0.89, while radius 2 fills 5 by 5 without the
            // corners.
            const float fx = rx > 0 ? float(i) / (rx + 0.5f) : 0.f;
            const float fy = ry > 0 ? float(j) / (ry + 0.5f) : 0.f;
            if (fx * fx + fy * fy <= 1.0f)
                img.plot(cx + i, cy + j, c);
        }
}

// Bresenham's line with both ends included. dy is kept negative, so one error term serves every
// direction. From (0,0) to (4,2) it plots (0,0), (1,1), (2,1), (3,2), (4,2).
void drawLine(Image& img, int x0, int y0, int x1, int y1, Rgba c)
{
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    // Each round moves at least one pixel along the longer axis, and 32768 rounds match the widest
    // span that toInt allows.
    for (int guard = 0; guard < kMaxSide * 8; ++guard)
    {
        img.plot(x0, y0, c);
        if (x0 == x1 && y0 == y1)
            break;
        // Both tests use the value from before either step, so a single round can move diagonally.
        const int e2 = 2 * err;
        if (e2 >= dy)
        {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx)
        {
            err += dx;
            y0 += sy;
        }
    }
}

// Fills by scanline with the even-odd rule, so overlapping parts of a polygon that crosses itself
// stay empty. xy holds x and y in turn, and the modulo joins the last point to the first.
void fillPolygon(Image& img, const std::vector<int>& xy, Rgba c)
{
    const size_t n = xy.size() / 2;
    for (int y = 0; y < img.height(); ++y)
    {
        const float py = y + 0.5f;
        std::vector<float> xs;
        for (size_t i = 0; i < n; ++i)
        {
            const float ax = xy[2 * i] + 0.5f, ay = xy[2 * i + 1] + 0.5f;
            const float bx = xy[2 * ((i + 1) % n)] + 0.5f, by = xy[2 * ((i + 1) % n) + 1] + 0.5f;
            // Half-open on purpose: an edge owns its upper end but not its lower one, so a vertex
            // shared by two edges of one side counts once. Horizontal edges match neither half,
            // which keeps by - ay from being zero in the division.
            if ((ay <= py && by > py) || (by <= py && ay > py))
                xs.push_back(ax + (py - ay) * (bx - ax) / (by - ay));
        }
        std::sort(xs.begin(), xs.end());
        // Sorted crossings pair up as entry and exit of the shape.
        for (size_t k = 0; k + 1 < xs.size(); k += 2)
        {
            // Goes back from pixel centres to indexes: crossings at 2.5 and 6.5 fill pixels 2 to
            // 6. The limits keep the loop short for shapes that reach far outside.
            const float from = std::max(xs[k] - 0.5f, -1.f),
                        to = std::min(xs[k + 1] - 0.5f, float(img.width()));
            for (int x = int(std::ceil(from)); x <= int(std::floor(to)); ++x)
                img.plot(x, y, c);
        }
    }
    // The border is drawn as well, so a flat or very thin polygon, which has few or no crossings,
    // still shows.
    for (size_t i = 0; i < n; ++i)
        drawLine(img, xy[2 * i], xy[2 * i + 1], xy[2 * ((i + 1) % n)], xy[2 * ((i + 1) % n) + 1], c);
}

// A semicolon starts a comment, since '#' is needed for colours. It therefore cannot serve as a
// colour letter in a grid or in rows.
std::string stripComment(const std::string& line)
{
    const size_t c = line.find(';');
    return trim(c == std::string::npos ? line : line.substr(0, c));
}

// Outside the image counts as transparent, so a shape touching the border has an edge there. Any
// alpha above zero counts as opaque.
bool opaqueAt(const Image& img, int x, int y)
{
    return img.contains(x, y) && img.at(x, y).a != 0;
}

// Light from the top left: the top edge of every shape brightens, its bottom and right edges darken.
void shade(Image& img)
{
    const Image src = img;
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
        {
            const Rgba c = src.at(x, y);
            if (c.a == 0)
                continue;
            // Dark is tested first and wins, so a line one pixel thick is darkened along its whole
            // length. The left edge brightens like the top one.
            if (!opaqueAt(src, x, y + 1) || !opaqueAt(src, x + 1, y))
                img.at(x, y) = darken(c);
            else if (!opaqueAt(src, x, y - 1) || !opaqueAt(src, x - 1, y))
                img.at(x, y) = lighten(c);
        }
}

// A one-pixel rim around the opaque pixels; "auto" takes a dark tone of the neighbour it borders.
void outline(Image& img, bool automatic, Rgba colour)
{
    // Neighbours are looked up in a copy. In the image itself each new rim pixel would count as
    // opaque and the rim would spread.
    const Image src = img;
    // The first opaque neighbour in this order decides the automatic tone: above, left, right,
    // below. Diagonals are not looked at, so outer corners stay open.
    static const int dirs[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
        {
            if (src.at(x, y).a != 0)
                continue;
            for (const auto& d : dirs)
            {
                if (!opaqueAt(src, x + d[0], y + d[1]))
                    continue;
                if (automatic)
                {
                    // A neighbour of (200, 100, 100) gives (76, 38, 62). Alpha is forced to 255 so
                    // that a translucent shape still gets a solid rim.
                    Rgba dark = scaleColour(src.at(x + d[0], y + d[1]), 0.38f);
                    dark.b = uint8_t(std::min(255, dark.b + 24));
                    dark.a = 255;
                    img.at(x, y) = dark;
                }
                else
                {
                    img.at(x, y) = colour;
                }
                break;
            }
        }
}

} // namespace

// The path is recorded before parsing, so it is listed even if the source turns out to be faulty.
// Nothing is reset: palette, grids and images of earlier loads remain.
bool ArtScript::loadFile(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = path + ": cannot read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    _files.push_back(path);
    return parse(text.str(), path, 0, error);
}

// fileName is not opened here. It appears in messages and gives the directory that includes are
// resolved against.
bool ArtScript::loadText(const std::string& text, const std::string& fileName, std::string& error)
{
    return parse(text, fileName, 0, error);
}

// Looks a letter up in the overrides first and then in the palette. The dot is settled before
// both, so it stays transparent whatever a map says. On failure the output is untouched.
bool ArtScript::resolve(char letter, const ColourMap& overrides, Rgba& out) const
{
    if (letter == '.')
    {
        out = Rgba();
        return true;
    }
    auto o = overrides.find(letter);
    if (o != overrides.end())
    {
        out = o->second;
        return true;
    }
    auto p = _palette.find(letter);
    if (p == _palette.end())
        return false;
    out = p->second;
    return true;
}

// One character is a letter and anything longer must be hex. The two cannot clash, as hex tokens
// have 7 or 9 characters.
bool ArtScript::parseColour(const std::string& token, const ColourMap& overrides, Rgba& out) const
{
    if (token.size() == 1)
        return resolve(token[0], overrides, out);
    return hexColour(token, out);
}

// Relies on readGrid having checked that the rows match width and height. Letters are resolved
// only here, so a colour may be defined after the grid that uses it, as long as it comes before
// the grid is drawn.
bool ArtScript::renderGrid(const Grid& grid, const ColourMap& overrides, Image& out, std::string& why) const
{
    out = Image(grid.width, grid.height);
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x)
        {
            const char ch = grid.rows[size_t(y)][size_t(x)];
            if (!resolve(ch, overrides, out.at(x, y)))
            {
                why = std::string("unknown colour letter '") + ch + "'";
                return false;
            }
        }
    return true;
}

// Builds the 12 frames of a character, four directions by three steps, by laying the overlays over
// the body grid. Frames finished before a failure stay in _images, so the caller has to give up on
// the source.
bool ArtScript::composeCharacter(unsigned id, const std::string& body,
                                 const std::vector<std::string>& overlays, const ColourMap& overrides,
                                 std::string& why)
{
    // Row 2 faces left: it uses the "right" grids and is mirrored at the end.
    static const char* const dirNames[4] = {"up", "right", "right", "down"};
    for (int row = 0; row < 4; ++row)
    {
        const std::string dir = dirNames[row];
        for (int step = 0; step < 3; ++step)
        {
            // Step 1 stands; steps 0 and 2 stride, the second with the other foot forward.
            std::string bodyName = body + "_" + dir;
            bool flipBody = false;
            // With body "b", the steps facing down use b_down_walk, b_down, and b_down_walk
            // mirrored. Sideways, mirroring would turn the figure round, so step 2 takes
            // b_right_walk2 if it exists and otherwise repeats b_right_walk.
            if (step != 1)
            {
                bodyName += "_walk";
                if (step == 2)
                {
                    if (dir == "right" && _grids.count(bodyName + "2"))
                        bodyName += "2";
                    else if (dir != "right")
                        flipBody = true;
                }
            }
            auto b = _grids.find(bodyName);
            if (b == _grids.end())
            {
                why = "character " + std::to_string(id) + ": no grid " + bodyName;
                return false;
            }
            Image layer;
            if (!renderGrid(b->second, overrides, layer, why))
                return false;
            // The body grid sets the frame size. Only the body is flipped for the second stride,
            // so face, hair and hat keep their sides.
            Image frame(layer.width(), layer.height());
            frame.blit(layer, 0, 0, flipBody);
            for (const std::string& part : overlays)
            {
                // An empty name means that the part was not given.
                if (part.empty())
                    continue;
                // Overlays have no walking grids; the same one serves all three steps of a
                // direction.
                auto g = _grids.find(part + "_" + dir);
                if (g == _grids.end())
                {
                    why = "character " + std::to_string(id) + ": no grid " + part + "_" + dir;
                    return false;
                }
                if (!renderGrid(g->second, overrides, layer, why))
                    return false;
                frame.blit(layer, 0, 0);
            }
            // Mirrored only after the overlays are on, so that they turn together with the body.
            if (row == 2)
                frame = frame.flippedX();
            _pixels += size_t(frame.width()) * size_t(frame.height());
            // Character 7, row 2, step 0 becomes chara_7_2_0.png.
            _images.push_back({"chara_" + std::to_string(id) + "_" + std::to_string(row) + "_" +
                                   std::to_string(step) + ".png",
                               frame});
        }
    }
    return true;
}

// --- reading a source ---

struct ArtScript::Source
{
    std::string fileName;
    // Number of includes between this source and the one that was loaded first.
    int depth = 0;
    std::vector<std::string> lines;
    // Refers to the string of the outermost caller. Nested sources share it, so a fault in an
    // include reaches the top without copying.
    std::string& error;

    // Takes an index from 0 and reports a line from 1. The result is false so that a caller can
    // fail and return in one statement.
    bool fail(size_t index, const std::string& why)
    {
        error = fileName + ":" + std::to_string(index + 1) + ": " + why;
        return false;
    }
};

// What the drawing commands of one image block share. n and c are scratch space that the next
// command may overwrite; img and scale carry results from one command to the next.
struct ArtScript::Canvas
{
    Source& source;
    Image& img;
    int width = 0;
    int height = 0;
    // Only recorded while drawing. readImage enlarges the finished image once, so coordinates are
    // in unscaled pixels throughout the block.
    int scale = 1;
    std::vector<int> n; // the numbers read by numbers()
    Rgba c;             // the colour read by numbersAndColour()

    // Numbers from index 1 up to (not including) `count` + 1.
    bool numbers(const Words& a, size_t count)
    {
        // Word 0 is the command's name, hence the extra one. Further words are allowed here
        // because some commands go on with colours or more numbers.
        if (a.size() < count + 1)
            return false;
        n.assign(count, 0);
        for (size_t q = 0; q < count; ++q)
            if (!toInt(a[q + 1], n[q]))
                return false;
        return true;
    }
    // The numbers, then the colour as the last word.
    bool numbersAndColour(const ArtScript& script, const Words& a, size_t count)
    {
        // The exact count is tested first, which makes the access to the last word valid. The
        // empty map means that only the palette applies.
        return a.size() == count + 2 && numbers(a, count) && script.parseColour(a[count + 1], ColourMap(), c);
    }
    bool bad(size_t line)
    {
        return source.fail(line, "bad drawing command: " + stripComment(source.lines[line]));
    }
};

bool ArtScript::parse(const std::string& text, const std::string& fileName, int depth, std::string& error)
{
    Source source{fileName, depth, {}, error};
    {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line))
            source.lines.push_back(line);
    }
    using Statement = bool (ArtScript::*)(Source&, const Words&, size_t&);
    // The first word of a line selects the reader. A new statement needs a row here and a method
    // with the same signature.
    static const struct
    {
        const char* name;
        Statement read;
    } kStatements[] = {
        {"color", &ArtScript::readColor}, {"include", &ArtScript::readInclude},
        {"grid", &ArtScript::readGrid},   {"character", &ArtScript::readCharacter},
        {"image", &ArtScript::readImage},
    };
    // The index goes to the readers by reference: grid and image move it to their "end" line, and
    // the increment then steps past the block.
    for (size_t i = 0; i < source.lines.size(); ++i)
    {
        const Words words = splitWords(stripComment(source.lines[i]));
        if (words.empty())
            continue;
        const auto* entry = std::find_if(std::begin(kStatements), std::end(kStatements),
                                         [&](const auto& e) { return words[0] == e.name; });
        if (entry == std::end(kStatements))
            return source.fail(i, "unknown statement '" + words[0] + "'");
        // The reader has already filled in the error, so it must not be overwritten here.
        if (!(this->*entry->read)(source, words, i))
            return false;
    }
    return true;
}

// Parses "a=b" / "a=#hex" pairs into a letter map.
bool ArtScript::parseMap(const Words& words, size_t from, ColourMap& map, std::string& why) const
{
    for (size_t i = from; i < words.size(); ++i)
    {
        const std::string& w = words[i];
        // The shortest valid pair is three characters, such as "a=b".
        if (w.size() < 3 || w[1] != '=')
        {
            why = "expected letter=colour, got '" + w + "'";
            return false;
        }
        Rgba c;
        // Colours come from the palette and not from the map being built, so "a=b b=a" swaps two
        // colours instead of chaining them.
        if (!parseColour(w.substr(2), ColourMap(), c))
        {
            why = "unknown colour '" + w.substr(2) + "'";
            return false;
        }
        // If a letter is given twice, the last pair wins.
        map[w[0]] = c;
    }
    return true;
}

// --- statements ---

bool ArtScript::readColor(Source& source, const Words& words, size_t& i)
{
    Rgba c;
    // The dot is refused because resolve reserves it for transparency.
    if (words.size() != 3 || words[1].size() != 1 || words[1] == "." || !hexColour(words[2], c))
        return source.fail(i, "expected: color LETTER #rrggbb[aa]");
    // Redefining a letter affects what is drawn from now on. Finished images hold pixels, not
    // letters, and keep their colours.
    _palette[words[1][0]] = c;
    return true;
}

bool ArtScript::readInclude(Source& source, const Words& words, size_t& i)
{
    if (words.size() != 2)
        return source.fail(i, "expected: include FILE");
    if (source.depth >= kMaxIncludeDepth)
        return source.fail(i, "includes nested too deeply");
    const size_t slash = source.fileName.find_last_of('/');
    // A relative name belongs to the directory of the including file: "b.art" included from
    // "art/main.art" is "art/b.art". An absolute name is taken as it is.
    const std::string path = words[1][0] == '/' || slash == std::string::npos
                                 ? words[1]
                                 : source.fileName.substr(0, slash + 1) + words[1];
    std::error_code ec;
    // Checked separately because on some systems a directory opens as a stream without an error.
    // The error_code form reports trouble through its result instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec))
        return source.fail(i, "cannot read " + path);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return source.fail(i, "cannot read " + path);
    std::stringstream body;
    body << in.rdbuf();
    _files.push_back(path);
    // The include works on the same palette, grids and images, so its definitions remain for the
    // lines that follow. A fault inside it names the included file and its own line.
    return parse(body.str(), path, source.depth + 1, source.error);
}

bool ArtScript::readGrid(Source& source, const Words& words, size_t& i)
{
    Grid g;
    // The word count is tested first, so the later conditions can index freely.
    if (words.size() != 4 || !toInt(words[2], g.width) || !toInt(words[3], g.height) || g.width <= 0 ||
        g.height <= 0 || g.width > kMaxSide || g.height > kMaxSide)
        return source.fail(i, "expected: grid NAME WIDTH HEIGHT");
    const std::vector<std::string>& lines = source.lines;
    size_t j = i + 1;
    for (; j < lines.size(); ++j)
    {
        // Empty and comment-only lines are skipped, so a transparent row has to be written out in
        // dots. A row reading "end" closes the grid even if the width is 3.
        const std::string row = stripComment(lines[j]);
        if (row == "end")
            break;
        if (row.empty())
            continue;
        if (int(row.size()) != g.width)
            return source.fail(j, "grid row is " + std::to_string(row.size()) + " wide, not " +
                                      std::to_string(g.width));
        g.rows.push_back(row);
    }
    // Reported at the opening line, as the search has run off the end of the source.
    if (j == lines.size())
        return source.fail(i, "grid " + words[1] + " has no end");
    if (int(g.rows.size()) != g.height)
        return source.fail(i, "grid " + words[1] + " has " + std::to_string(g.rows.size()) + " rows, not " +
                                  std::to_string(g.height));
    // A later grid of the same name replaces the earlier one for the drawings that follow.
    _grids[words[1]] = g;
    // Leaves the index on the "end" line; parse moves on from there.
    i = j;
    return true;
}

bool ArtScript::readCharacter(Source& source, const Words& words, size_t& i)
{
    int id = 0;
    if (words.size() < 3 || !toInt(words[1], id) || id < 0)
        return source.fail(
            i, "expected: character ID body=NAME [face=NAME] [hair=NAME] [hat=NAME] [map a=b ...]");
    std::string body, face, hair, hat, why;
    // Ties each prefix to the variable it fills. The order of the parts in the source does not
    // matter, and a repeated part replaces the earlier one.
    const struct
    {
        const char* prefix;
        std::string* part;
    } parts[] = {{"body=", &body}, {"hair=", &hair}, {"hat=", &hat}, {"face=", &face}};
    ColourMap overrides;
    size_t k = 2;
    // Stops at the word "map"; everything after it is read as colour pairs.
    for (; k < words.size() && words[k] != "map"; ++k)
    {
        const std::string& w = words[k];
        // rfind at position 0 tests for a prefix, so "hat=cap" matches "hat=" and leaves "cap".
        const auto* part = std::find_if(std::begin(parts), std::end(parts),
                                        [&](const auto& p) { return w.rfind(p.prefix, 0) == 0; });
        if (part == std::end(parts))
            return source.fail(i, "unknown character part '" + w + "'");
        *part->part = w.substr(std::strlen(part->prefix));
    }
    if (body.empty())
        return source.fail(i, "a character needs body=NAME");
    // k is below the word count only if the loop stopped at "map".
    if (k < words.size() && !parseMap(words, k + 1, overrides, why))
        return source.fail(i, why);
    // The list is the drawing order over the body: hair covers the face, and the hat covers both.
    if (!composeCharacter(unsigned(id), body, {face, hair, hat}, overrides, why))
        return source.fail(i, why);
    // _pixels also counts the images of earlier statements, so this limits the sum and not one
    // character.
    if (_pixels > kMaxTotalPixels)
        return source.fail(i, "the images of this source are too large together");
    return true;
}

bool ArtScript::readImage(Source& source, const Words& words, size_t& i)
{
    int w = 0, h = 0;
    if (words.size() != 4 || !toInt(words[2], w) || !toInt(words[3], h) || w <= 0 || h <= 0 || w > kMaxSide ||
        h > kMaxSide)
        return source.fail(i, "expected: image NAME WIDTH HEIGHT");
    using Command = bool (ArtScript::*)(Canvas&, const Words&, size_t&);
    // Works like the statement table: the first word of a line inside the block selects the
    // drawing method.
    static const struct
    {
        const char* name;
        Command draw;
    } kCommands[] = {
        {"use", &ArtScript::drawUse},         {"rows", &ArtScript::drawRows},
        {"fill", &ArtScript::drawFill},       {"rect", &ArtScript::drawRect},
        {"box", &ArtScript::drawBox},         {"circle", &ArtScript::drawCircle},
        {"ellipse", &ArtScript::drawEllipse}, {"line", &ArtScript::drawLine},
        {"dot", &ArtScript::drawDot},         {"poly", &ArtScript::drawPoly},
        {"vgrad", &ArtScript::drawVgrad},     {"noise", &ArtScript::drawNoise},
        {"shade", &ArtScript::drawShade},     {"outline", &ArtScript::drawOutline},
        {"scale", &ArtScript::drawScale},
    };
    NamedImage out{words[1], Image(w, h)};
    // Holds a reference to out.image, so out must stay where it is until the drawing is done. The
    // values follow the order of Canvas's fields.
    Canvas canvas{source, out.image, w, h, 1, {}, {}};
    size_t j = i + 1;
    bool closed = false;
    for (; j < source.lines.size(); ++j)
    {
        const Words a = splitWords(stripComment(source.lines[j]));
        if (a.empty())
            continue;
        if (a[0] == "end")
        {
            closed = true;
            break;
        }
        const auto* entry = std::find_if(std::begin(kCommands), std::end(kCommands),
                                         [&](const auto& e) { return a[0] == e.name; });
        if (entry == std::end(kCommands))
            return canvas.bad(j);
        // j is passed by reference because drawRows consumes the lines up to its "endrows".
        if (!(this->*entry->draw)(canvas, a, j))
            return false;
    }
    if (!closed)
        return source.fail(i, "image " + words[1] + " has no end");
    // The enlarged size has to fit too: 300 pixels at scale 16 would be 4800 and are refused.
    if (w * canvas.scale > kMaxSide || h * canvas.scale > kMaxSide)
        return source.fail(i, "image " + words[1] + " scaled is larger than " + std::to_string(kMaxSide));
    // Done after the last command, so "scale" may stand anywhere in the block, and outlines are
    // enlarged with the rest.
    if (canvas.scale > 1)
        out.image = out.image.scaled(canvas.scale);
    _pixels += size_t(out.image.width()) * size_t(out.image.height());
    // Four images of 4096 by 4096 reach the limit exactly, 67,108,864 pixels, and still pass.
    if (_pixels > kMaxTotalPixels)
        return source.fail(i, "the images of this source are too large together");
    _images.push_back(std::move(out));
    i = j;
    return true;
}

// --- drawing commands ---

bool ArtScript::drawUse(Canvas& canvas, const Words& a, size_t& j)
{
    if (a.size() < 2 || !_grids.count(a[1]))
        return canvas.source.fail(j, "use of unknown grid " + (a.size() > 1 ? a[1] : std::string()));
    int dx = 0, dy = 0;
    bool flip = false;
    ColourMap overrides;
    size_t k = 2;
    std::string why;
    // "at" and "flipx" may come in either order, but "map" takes the rest of the line and has to
    // be last. An "at" without two valid numbers ends in the error branch.
    while (k < a.size())
    {
        if (a[k] == "at" && k + 2 < a.size() && toInt(a[k + 1], dx) && toInt(a[k + 2], dy))
            k += 3;
        else if (a[k] == "flipx")
        {
            flip = true;
            ++k;
        }
        else if (a[k] == "map")
        {
            if (!parseMap(a, k + 1, overrides, why))
                return canvas.source.fail(j, why);
            k = a.size();
        }
        else
            return canvas.source.fail(j, "unexpected '" + a[k] + "' in use");
    }
    Image layer;
    // The grid is known to exist from the check above, so the index operator does not add an empty
    // one.
    if (!renderGrid(_grids[a[1]], overrides, layer, why))
        return canvas.source.fail(j, why);
    canvas.img.blit(layer, dx, dy, flip);
    return true;
}

bool ArtScript::drawRows(Canvas& canvas, const Words& a, size_t& j)
{
    int ox = 0, oy = 0;
    if ((a.size() != 1 && a.size() != 3) || (a.size() == 3 && (!toInt(a[1], ox) || !toInt(a[2], oy))))
        return canvas.source.fail(j, "expected: rows [X Y]");
    const std::vector<std::string>& lines = canvas.source.lines;
    size_t r = j + 1;
    int y = oy;
    for (; r < lines.size(); ++r)
    {
        // Unlike in a grid, an empty line counts here: it draws nothing but moves down one row.
        // Rows may also differ in length.
        const std::string row = stripComment(lines[r]);
        if (row == "endrows")
            break;
        for (size_t x = 0; x < row.size(); ++x)
        {
            Rgba pc;
            if (!resolve(row[x], ColourMap(), pc))
                return canvas.source.fail(r, std::string("unknown colour letter '") + row[x] + "'");
            // Transparent letters leave what has been drawn before, so rows can be laid over other
            // shapes.
            if (pc.a)
                canvas.img.plot(ox + int(x), y, pc);
        }
        ++y;
    }
    if (r == lines.size())
        return canvas.source.fail(j, "rows without endrows");
    // Leaves the index on "endrows", from where readImage goes on.
    j = r;
    return true;
}

bool ArtScript::drawFill(Canvas& canvas, const Words& a, size_t& j)
{
    if (a.size() != 2 || !parseColour(a[1], ColourMap(), canvas.c))
        return canvas.bad(j);
    // fillRect replaces pixels outright, so filling with '.' clears the image to transparent.
    fillRect(canvas.img, 0, 0, canvas.width, canvas.height, canvas.c);
    return true;
}

bool ArtScript::drawRect(Canvas& canvas, const Words& a, size_t& j)
{
    if (!canvas.numbersAndColour(*this, a, 4))
        return canvas.bad(j);
    const std::vector<int>& n = canvas.n;
    fillRect(canvas.img, n[0], n[1], n[2], n[3], canvas.c);
    return true;
}

bool ArtScript::drawBox(Canvas& canvas, const Words& a, size_t& j)
{
    if (!canvas.numbersAndColour(*this, a, 4))
        return canvas.bad(j);
    // X, Y, width and height. The far sides lie at start + size - 1: X 2 with width 5 puts the
    // right column at 6.
    const std::vector<int>& n = canvas.n;
    fillRect(canvas.img, n[0], n[1], n[2], 1, canvas.c);
    fillRect(canvas.img, n[0], n[1] + n[3] - 1, n[2], 1, canvas.c);
    fillRect(canvas.img, n[0], n[1], 1, n[3], canvas.c);
    fillRect(canvas.img, n[0] + n[2] - 1, n[1], 1, n[3], canvas.c);
    return true;
}

bool ArtScript::drawCircle(Canvas& canvas, const Words& a, size_t& j)
{
    if (!canvas.numbersAndColour(*this, a, 3))
        return canvas.bad(j);
    // The one radius serves for both axes.
    fillEllipse(canvas.img, canvas.n[0], canvas.n[1], canvas.n[2], canvas.n[2], canvas.c);
    return true;
}

bool ArtScript::drawEllipse(Canvas& canvas, const Words& a, size_t& j)
{
    if (!canvas.numbersAndColour(*this, a, 4))
        return canvas.bad(j);
    fillEllipse(canvas.img, canvas.n[0], canvas.n[1], canvas.n[2], canvas.n[3], canvas.c);
    return true;
}

bool ArtScript::drawLine(Canvas& canvas, const Words& a, size_t& j)
{
    if (!canvas.numbersAndColour(*this, a, 4))
        return canvas.bad(j);
    // The qualifier is needed: inside the class, plain drawLine would find this method and not the
    // free function.
    tools::drawLine(canvas.img, canvas.n[0], canvas.n[1], canvas.n[2], canvas.n[3], canvas.c);
    return true;
}

bool ArtScript::drawDot(Canvas& canvas, const Words& a, size_t& j)
{
    if (!canvas.numbersAndColour(*this, a, 2))
        return canvas.bad(j);
    canvas.img.plot(canvas.n[0], canvas.n[1], canvas.c);
    return true;
}

bool ArtScript::drawPoly(Canvas& canvas, const Words& a, size_t& j)
{
    // Eight words are the name, the colour and three points, and an even count means complete
    // pairs. The colour comes first because the number of points is open.
    if (a.size() < 8 || a.size() % 2 != 0 || !parseColour(a[1], ColourMap(), canvas.c))
        return canvas.bad(j);
    std::vector<int> xy;
    for (size_t q = 2; q < a.size(); ++q)
    {
        int v = 0;
        if (!toInt(a[q], v))
            return canvas.source.fail(j, "bad number '" + a[q] + "'");
        xy.push_back(v);
    }
    fillPolygon(canvas.img, xy, canvas.c);
    return true;
}

bool ArtScript::drawVgrad(Canvas& canvas, const Words& a, size_t& j)
{
    if (a.size() != 8 || !canvas.numbers(a, 5))
        return canvas.bad(j);
    // Banded, not smooth: a 16-bit sky has a few hard steps.
    const std::vector<int>& n = canvas.n;
    Rgba c0, c1;
    // At least one band is required, as the last band's index is BANDS - 1.
    if (!parseColour(a[6], ColourMap(), c0) || !parseColour(a[7], ColourMap(), c1) || n[4] < 1)
        return canvas.source.fail(j, "expected: vgrad X Y W H BANDS FROM TO");
    // y counts from the top of the rectangle and skips rows outside the image. The bands still
    // follow the full height, so clipping does not shift them.
    for (int y = std::max(0, -n[1]); y < std::min(n[3], canvas.height - n[1]); ++y)
    {
        // With height 10 and 4 bands, rows 0-2, 3-4, 5-7 and 8-9 form the bands.
        const int band = std::min(n[4] - 1, y * n[4] / std::max(1, n[3]));
        // The first band is exactly FROM and the last exactly TO; a single band is FROM.
        const float t = n[4] > 1 ? float(band) / float(n[4] - 1) : 0.f;
        auto mix = [t](uint8_t p, uint8_t q) { return uint8_t(std::lround(p + (q - p) * t)); };
        fillRect(canvas.img, n[0], n[1] + y, n[2], 1,
                 {mix(c0.r, c1.r), mix(c0.g, c1.g), mix(c0.b, c1.b), mix(c0.a, c1.a)});
    }
    return true;
}

bool ArtScript::drawNoise(Canvas& canvas, const Words& a, size_t& j)
{
    if (a.size() != 8 || !canvas.numbers(a, 4))
        return canvas.bad(j);
    const std::vector<int>& n = canvas.n;
    int percent = 0, seed = 0;
    if (!parseColour(a[5], ColourMap(), canvas.c) || !toInt(a[6], percent) || !toInt(a[7], seed))
        return canvas.source.fail(j, "expected: noise X Y W H COLOUR PERCENT SEED");
    // Unsigned arithmetic wraps by definition, so the same seed gives the same speckles on every
    // machine.
    uint32_t state = uint32_t(seed) * 2654435761u + 1u;
    // Only visible pixels advance the generator, so moving the rectangle across the image border
    // changes the pattern.
    for (int y = std::max(n[1], 0); y < std::min(n[1] + n[3], canvas.height); ++y)
        for (int x = std::max(n[0], 0); x < std::min(n[0] + n[2], canvas.width); ++x)
        {
            state = state * 1664525u + 1013904223u;
            // Uses the upper bits, because the low bits of such a generator repeat after short
            // periods. At 0 percent nothing is drawn, and at 100 every pixel.
            if (int((state >> 16) % 100) < percent)
                canvas.img.plot(x, y, canvas.c);
        }
    return true;
}

bool ArtScript::drawShade(Canvas& canvas, const Words& a, size_t& j)
{
    if (a.size() != 1)
        return canvas.bad(j);
    // Works on what has been drawn so far; shapes added later stay unshaded.
    shade(canvas.img);
    return true;
}

bool ArtScript::drawOutline(Canvas& canvas, const Words& a, size_t& j)
{
    if (a.size() != 2)
        return canvas.bad(j);
    // "auto" is neither a single letter nor hex, so it cannot hide a colour. A second outline goes
    // around the rim left by the first.
    if (a[1] == "auto")
        outline(canvas.img, true, Rgba());
    else if (parseColour(a[1], ColourMap(), canvas.c))
        outline(canvas.img, false, canvas.c);
    else
        return canvas.source.fail(j, "unknown colour '" + a[1] + "'");
    return true;
}

bool ArtScript::drawScale(Canvas& canvas, const Words& a, size_t& j)
{
    // The number goes straight into the canvas. A value out of range fails the whole source, so it
    // is not used.
    if (a.size() != 2 || !toInt(a[1], canvas.scale) || canvas.scale < 1 || canvas.scale > 16)
        return canvas.bad(j);
    return true;
}

} // namespace tools
