// RGBA images for the asset tools: drawing, PNG reading and writing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools
{

struct Rgba
{
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Rgba& o) const { return !(*this == o); }
};

class Image
{
public:
    Image() = default;
    Image(int width, int height) : _width(width), _height(height), _pixels(size_t(width) * height) {}

    int width() const { return _width; }
    int height() const { return _height; }
    bool empty() const { return _pixels.empty(); }

    Rgba at(int x, int y) const { return _pixels[size_t(y) * _width + x]; }
    Rgba& at(int x, int y) { return _pixels[size_t(y) * _width + x]; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < _width && y < _height; }
    // Writes a pixel when it lies inside; drawing off the edge clips silently.
    void plot(int x, int y, Rgba c)
    {
        if (contains(x, y))
            at(x, y) = c;
    }
    // Alpha-composites src over this image with its top-left at (dx, dy).
    void blit(const Image& src, int dx, int dy, bool flipX = false);
    // Copies src's pixels unchanged (no blending) to (dx, dy).
    void copy(const Image& src, int dx, int dy);
    Image crop(int x, int y, int w, int h) const;
    Image flippedX() const;
    Image scaled(int factor) const;
    const std::vector<Rgba>& pixels() const { return _pixels; }

private:
    int _width = 0;
    int _height = 0;
    std::vector<Rgba> _pixels;
};

// Returns false (and leaves a message in error) when the file cannot be written.
bool writePng(const Image& image, const std::string& path, std::string& error);
// A baseline JPEG at the quality given (1 to 100); transparent parts are laid over white, as JPEG has no
// alpha. Returns false (and leaves a message in error) when the file cannot be written.
bool writeJpeg(const Image& image, const std::string& path, int quality, std::string& error);
// An empty image when the file is missing or not a PNG.
Image readPng(const std::string& path);

} // namespace tools
