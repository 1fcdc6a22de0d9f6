// The pixel-art source language: palettes, letter grids and drawing recipes that render to named images.
//
//   ; comment                       color k #1c1018[ff]        include other.art
//   grid NAME W H ... end           a letter template, drawn later through `use`
//   image NAME W H ... end          an output image; inside: use, rows/endrows, fill, rect, box, circle,
//                                   ellipse, line, poly, dot, vgrad, noise, shade, outline, scale
//   character ID body=B [face=F] [hair=H] [hat=A] [map a=b ...]   the twelve walking frames
//   chara_ID_ROW_STEP.png
#pragma once

#include "tools/art/Image.h"

#include <map>
#include <string>
#include <vector>

namespace tools
{

struct NamedImage
{
    std::string name;
    Image image;
};

class ArtScript
{
public:
    // Parses and renders one source (and the files it includes). On failure returns false with
    // "file:line: reason" in error; images rendered before the fault are kept.
    bool loadFile(const std::string& path, std::string& error);
    bool loadText(const std::string& text, const std::string& fileName, std::string& error);

    const std::vector<NamedImage>& images() const { return _images; }
    // Every file read, includes too (for build dependency lists).
    const std::vector<std::string>& filesRead() const { return _files; }

private:
    struct Grid
    {
        int width = 0;
        int height = 0;
        std::vector<std::string> rows;
    };
    using ColourMap = std::map<char, Rgba>;
    // One source being read (its lines and where a fault is reported), and one image being drawn from it.
    struct Source;
    struct Canvas;
    using Words = std::vector<std::string>;

    bool parse(const std::string& text, const std::string& fileName, int depth, std::string& error);
    bool parseMap(const Words& words, size_t from, ColourMap& map, std::string& why) const;

    // Statements: each reads its words at `line` (and the lines of its block, leaving `line` on the last).
    bool readColor(Source& source, const Words& words, size_t& line);
    bool readInclude(Source& source, const Words& words, size_t& line);
    bool readGrid(Source& source, const Words& words, size_t& line);
    bool readCharacter(Source& source, const Words& words, size_t& line);
    bool readImage(Source& source, const Words& words, size_t& line);

    // Drawing commands inside an image, likewise.
    bool drawUse(Canvas& canvas, const Words& a, size_t& line);
    bool drawRows(Canvas& canvas, const Words& a, size_t& line);
    bool drawFill(Canvas& canvas, const Words& a, size_t& line);
    bool drawRect(Canvas& canvas, const Words& a, size_t& line);
    bool drawBox(Canvas& canvas, const Words& a, size_t& line);
    bool drawCircle(Canvas& canvas, const Words& a, size_t& line);
    bool drawEllipse(Canvas& canvas, const Words& a, size_t& line);
    bool drawLine(Canvas& canvas, const Words& a, size_t& line);
    bool drawDot(Canvas& canvas, const Words& a, size_t& line);
    bool drawPoly(Canvas& canvas, const Words& a, size_t& line);
    bool drawVgrad(Canvas& canvas, const Words& a, size_t& line);
    bool drawNoise(Canvas& canvas, const Words& a, size_t& line);
    bool drawShade(Canvas& canvas, const Words& a, size_t& line);
    bool drawOutline(Canvas& canvas, const Words& a, size_t& line);
    bool drawScale(Canvas& canvas, const Words& a, size_t& line);
    bool renderGrid(const Grid& grid, const ColourMap& overrides, Image& out, std::string& why) const;
    bool composeCharacter(unsigned id, const std::string& body, const std::vector<std::string>& overlays,
                          const ColourMap& overrides, std::string& why);
    bool resolve(char letter, const ColourMap& overrides, Rgba& out) const;
    bool parseColour(const std::string& token, const ColourMap& overrides, Rgba& out) const;

    ColourMap _palette;
    std::map<std::string, Grid> _grids;
    std::vector<NamedImage> _images;
    std::vector<std::string> _files;
    size_t _pixels = 0;
};

} // namespace tools
