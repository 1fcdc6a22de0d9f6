#pragma once

// Stills of the running scene and what the checks read from them: boxes in design points (one pixel per
// point on the 640 x 960 surface, origin bottom left), the ink a node adds to a frame, contrast.
#include "engine/scene/Node.h"
#include "support/HeadlessApp.h"

#include <cstdint>
#include <string>
#include <vector>

namespace screens
{

struct Box
{
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    float area() const { return width() > 0 && height() > 0 ? width() * height() : 0.0f; }
    float centreX() const { return (x0 + x1) / 2; }
    float centreY() const { return (y0 + y1) / 2; }
    bool contains(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    // Whether the boxes share more than `slack` points each way.
    bool overlaps(const Box& o, float slack = 0.0f) const
    {
        return std::min(x1, o.x1) - std::max(x0, o.x0) > slack &&
               std::min(y1, o.y1) - std::max(y0, o.y0) > slack;
    }
    bool holds(const Box& o, float slack) const
    {
        return o.x0 >= x0 - slack && o.y0 >= y0 - slack && o.x1 <= x1 + slack && o.y1 <= y1 + slack;
    }
};

struct Rgb
{
    float r = 0, g = 0, b = 0;
};

// RGBA rows bottom-up, 640 x 960.
struct Frame
{
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 960;
    std::vector<uint8_t> rgba;

    Rgb at(int x, int y) const
    {
        const uint8_t* p = &rgba[(std::size_t(y) * kWidth + std::size_t(x)) * 4];
        return {float(p[0]), float(p[1]), float(p[2])};
    }
};

// The running scene drawn once more without time passing (the director must be paused).
Frame still(qxtest::HeadlessApp& app);
bool writePng(const std::string& path, const Frame& frame);

// What a node adds to a frame: `with` drawn with it, `without` without it.
struct Ink
{
    int pixels = 0;
    Box box;
    Rgb text;       // its colour where it inks most
    Rgb background; // what lies there without it
    float contrast = 21.0f;
};
Ink inkOf(const Frame& with, const Frame& without);

struct Difference
{
    int pixels = 0;
    int x = 0, y = 0; // the first
};
// Pixels that differ inside `box`, leaving out the `skip` boxes.
Difference differenceIn(const Frame& a, const Frame& b, const Box& box, const std::vector<Box>& skip);

// The contrast ratio of two colours (1 to 21), from their relative luminance.
float contrastRatio(const Rgb& a, const Rgb& b);
std::string hex(const Rgb& colour);

// The node's content rectangle in the world.
Box worldBox(engine::Node* node);
std::string nodeClass(engine::Node* node);
// The nodes under root (root first) in the order the renderer visits them.
std::vector<engine::Node*> drawingOrder(engine::Node* root);

} // namespace screens
