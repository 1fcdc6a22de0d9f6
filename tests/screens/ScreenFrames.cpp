/*
 * Turns the app's rendered output into pixel buffers and measures them for tests. A frame from
 * still() can be saved as an image, compared with another inside a box, or paired with one drawn
 * without a given node so that inkOf() can find the pixels that node changed and their contrast.
 * Both comparisons use the same summed channel distance, with different thresholds. The node
 * helpers read the scene graph instead of pixels, giving world boxes, class names and draw order.
 */
#include "ScreenFrames.h"

#include "engine/platform/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include <cxxabi.h>

namespace screens
{

Frame still(qxtest::HeadlessApp& app)
{
    app.stepFrames(1, 1.0 / 60.0);
    Frame frame;
    app.readPixels(0, 0, Frame::kWidth, Frame::kHeight, frame.rgba);
    // Forces the exact length that Frame::at() and writePng() index without checking; bytes added
    // here are zero.
    frame.rgba.resize(std::size_t(Frame::kWidth) * Frame::kHeight * 4);
    return frame;
}

bool writePng(const std::string& path, const Frame& frame)
{
    // Top-down rows, as image files keep them.
    std::vector<uint8_t> rows(frame.rgba.size());
    const std::size_t stride = std::size_t(Frame::kWidth) * 4;
    // Row 0 of the file comes from frame row 959, the top of the bottom-up picture.
    for (int y = 0; y < Frame::kHeight; ++y)
        std::copy_n(&frame.rgba[std::size_t(Frame::kHeight - 1 - y) * stride], stride,
                    &rows[std::size_t(y) * stride]);
    engine::Image image;
    return image.initWithRawData(rows.data(), ssize_t(rows.size()), Frame::kWidth, Frame::kHeight, 8) &&
           image.saveToFile(path, true);
}

namespace
{

// Takes a channel from 0 to 255 and undoes the sRGB curve, since luminance weights apply only to
// linear light.
float channel(float c)
{
    c /= 255.0f;
    return c <= 0.03928f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float luminance(const Rgb& c)
{
    return 0.2126f * channel(c.r) + 0.7152f * channel(c.g) + 0.0722f * channel(c.b);
}

// Sum of the three channel differences, 0 to 765; alpha plays no part.
int distance(const Rgb& a, const Rgb& b)
{
    return int(std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b));
}

} // namespace

float contrastRatio(const Rgb& a, const Rgb& b)
{
    const float la = luminance(a), lb = luminance(b);
    // The 0.05 keeps the divisor above zero: white on black gives 1.05 / 0.05 = 21. Argument order
    // doesn't matter.
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

std::string hex(const Rgb& colour)
{
    char text[16];
    // Adding 0.5 rounds averaged channels to the nearest integer, so 127.6 prints as 80.
    std::snprintf(text, sizeof(text), "#%02x%02x%02x", int(colour.r + 0.5f), int(colour.g + 0.5f),
                  int(colour.b + 0.5f));
    return text;
}

Ink inkOf(const Frame& with, const Frame& without)
{
    struct Inked
    {
        int x, y, strength;
    };
    std::vector<Inked> inked;
    Ink ink;
    // Inverted on purpose so the first inked pixel sets every edge. With no ink it stays inverted,
    // and area() returns 0.
    ink.box = Box{1e9f, 1e9f, -1e9f, -1e9f};
    for (int y = 0; y < Frame::kHeight; ++y)
    {
        for (int x = 0; x < Frame::kWidth; ++x)
        {
            const int d = distance(with.at(x, y), without.at(x, y));
            // A shift of 8 in each channel sums to 24 and still doesn't count as ink.
            if (d <= 24)
                continue;
            inked.push_back({x, y, d});
            ink.box.x0 = std::min(ink.box.x0, float(x));
            ink.box.y0 = std::min(ink.box.y0, float(y));
            // The far edges lie one past the pixel, so a single pixel at x = 10 spans 10 to 11.
            ink.box.x1 = std::max(ink.box.x1, float(x + 1));
            ink.box.y1 = std::max(ink.box.y1, float(y + 1));
        }
    }
    ink.pixels = int(inked.size());
    if (inked.empty())
        return ink;
    // The text's colour where it covers the ground fully: the quarter of its pixels that change most.
    std::sort(inked.begin(), inked.end(),
              [](const Inked& a, const Inked& b) { return a.strength > b.strength; });
    // Ten inked pixels average the strongest 2; fewer than four still use 1, which keeps the
    // division below valid.
    const std::size_t core = std::max<std::size_t>(1, inked.size() / 4);
    Rgb text, background;
    for (std::size_t i = 0; i < core; ++i)
    {
        const Rgb t = with.at(inked[i].x, inked[i].y), b = without.at(inked[i].x, inked[i].y);
        text = {text.r + t.r, text.g + t.g, text.b + t.b};
        background = {background.r + b.r, background.g + b.g, background.b + b.b};
    }
    const float n = float(core);
    ink.text = {text.r / n, text.g / n, text.b / n};
    ink.background = {background.r / n, background.g / n, background.b / n};
    ink.contrast = contrastRatio(ink.text, ink.background);
    return ink;
}

Difference differenceIn(const Frame& a, const Frame& b, const Box& box, const std::vector<Box>& skip)
{
    Difference difference;
    // Only pixels wholly inside the box count: edges 10.2 and 20.7 give x from 11 to 19.
    const int x0 = std::max(0, int(std::ceil(box.x0))), x1 = std::min(Frame::kWidth, int(box.x1));
    const int y0 = std::max(0, int(std::ceil(box.y0))), y1 = std::min(Frame::kHeight, int(box.y1));
    for (int y = y0; y < y1; ++y)
    {
        for (int x = x0; x < x1; ++x)
        {
            bool skipped = false;
            for (const Box& s : skip)
                skipped = skipped || s.contains(float(x), float(y));
            if (skipped || distance(a.at(x, y), b.at(x, y)) <= 6)
                continue;
            // Rows run upwards, so the recorded position is the leftmost differing pixel of the
            // lowest differing row.
            if (difference.pixels++ == 0)
            {
                difference.x = x;
                difference.y = y;
            }
        }
    }
    return difference;
}

Box worldBox(engine::Node* node)
{
    const engine::Size size = node->getContentSize();
    Box box{1e9f, 1e9f, -1e9f, -1e9f};
    // All four corners are needed because a rotated or flipped node can put any of them at an
    // extreme.
    for (const engine::Vec2 corner : {engine::Vec2(0, 0), engine::Vec2(size.width, 0),
                                      engine::Vec2(0, size.height), engine::Vec2(size.width, size.height)})
    {
        const engine::Vec2 p = node->convertToWorldSpace(corner);
        box.x0 = std::min(box.x0, p.x);
        box.y0 = std::min(box.y0, p.y);
        box.x1 = std::max(box.x1, p.x);
        box.y1 = std::max(box.y1, p.y);
    }
    return box;
}

std::string nodeClass(engine::Node* node)
{
    int status = 0;
    // typeid on the dereferenced pointer gives the dynamic class, so node must not be null. The
    // demangled name is malloc'd; it is copied into the string before being freed.
    char* name = abi::__cxa_demangle(typeid(*node).name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name != nullptr ? name : typeid(*node).name();
    std::free(name);
    return out;
}

std::vector<engine::Node*> drawingOrder(engine::Node* root)
{
    std::vector<engine::Node*> order;
    std::vector<engine::Node*> children(root->getChildren().begin(), root->getChildren().end());
    std::stable_sort(children.begin(), children.end(),
                     [](engine::Node* a, engine::Node* b)
                     {
                         return a->getLocalZOrder() != b->getLocalZOrder()
                                    ? a->getLocalZOrder() < b->getLocalZOrder()
                                    : a->getOrderOfArrival() < b->getOrderOfArrival();
                     });
    // Children with negative z go before root, the rest after: z values -1, 0 and 2 give -1, root,
    // 0, 2, each child bringing its whole subtree.
    std::size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
    {
        const std::vector<engine::Node*> below = drawingOrder(children[i]);
        order.insert(order.end(), below.begin(), below.end());
    }
    order.push_back(root);
    for (; i < children.size(); ++i)
    {
        const std::vector<engine::Node*> above = drawingOrder(children[i]);
        order.insert(order.end(), above.begin(), above.end());
    }
    return order;
}

} // namespace screens
