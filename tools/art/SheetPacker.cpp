/*
 * Arranges named images on one texture, describes the arrangement as a property list, and lays
 * images out on a preview sheet. For packing, each image is reduced to its visible rectangle, the
 * rectangles are sorted, and a shelf layout is tried at each power-of-two width before the winner
 * is drawn. The resulting PackedSheet carries both the pixels and the frame records, and
 * sheetPlist turns those records into text without looking at the pixels. The preview is
 * independent of the packer and works on its own copies.
 */
#include "tools/art/SheetPacker.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace tools
{

namespace
{

constexpr int kMaxSheet = 4096;

// The visible rectangle of one image. source points into the caller's vector, which must not
// change while these are in use.
struct Trimmed
{
    const NamedImage* source = nullptr;
    int x = 0, y = 0, w = 0, h = 0;
};

// Only alpha 0 counts as border, so a pixel of alpha 1 is kept. maxX stays -1 when nothing is
// visible.
Trimmed trim(const NamedImage& image)
{
    const Image& img = image.image;
    int minX = img.width(), minY = img.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.at(x, y).a != 0)
            {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (maxX < 0) // fully transparent: keep one clear pixel so the frame still exists
        return {&image, 0, 0, 1, 1};
    return {&image, minX, minY, maxX - minX + 1, maxY - minY + 1};
}

// Shelf packing in a given width; returns the height used, or -1 when something is wider than the sheet.
int shelfPack(const std::vector<Trimmed>& items, int width, int padding, std::vector<std::pair<int, int>>& at)
{
    at.assign(items.size(), {0, 0});
    // Shelves fill left to right, then move down by the tallest item plus padding. At width 16 and
    // padding 1, three 6 x 6 items land at (1,1), (8,1) and (1,8), since 15 + 6 + 1 passes 16; the
    // height used is 8 + 6 + 1 = 15.
    int x = padding, y = padding, shelf = 0;
    for (size_t i = 0; i < items.size(); ++i)
    {
        const int w = items[i].w, h = items[i].h;
        // Guarantees that an item fits at the start of an empty shelf, so one wrap below is
        // enough.
        if (w + 2 * padding > width)
            return -1;
        if (x + w + padding > width)
        {
            y += shelf + padding;
            x = padding;
            shelf = 0;
        }
        at[i] = {x, y};
        x += w + padding;
        shelf = std::max(shelf, h);
    }
    return y + shelf + padding;
}

// Returns v itself when it is already a power of two: 15 and 16 both give 16. Anything up to 1
// gives 1.
int nextPowerOfTwo(int v)
{
    int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// Drops trailing zeros, so 3.0 prints as 3 while a half such as 2.5 keeps its fraction.
std::string number(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Covers element text only; quotes pass through, so the result does not suit an attribute value.
std::string xmlEscape(const std::string& s)
{
    std::string out;
    for (char c : s)
    {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

} // namespace

bool packSheet(const std::vector<NamedImage>& images, int padding, PackedSheet& out, std::string& error)
{
    std::set<std::string> names;
    std::vector<Trimmed> items;
    items.reserve(images.size());
    for (const NamedImage& image : images)
    {
        if (!names.insert(image.name).second)
        {
            error = "frame " + image.name + " is defined twice";
            return false;
        }
        items.push_back(trim(image));
    }
    // Tallest first keeps items of similar height on the same shelf and wastes less space. Names
    // are unique by now, so the last comparison settles each remaining tie and the layout does not
    // depend on input order.
    std::sort(items.begin(), items.end(),
              [](const Trimmed& a, const Trimmed& b)
              {
                  if (a.h != b.h)
                      return a.h > b.h;
                  if (a.w != b.w)
                      return a.w > b.w;
                  return a.source->name < b.source->name;
              });

    // Try every power-of-two width and keep the smallest area (the squarer one on a tie).
    int bestW = 0, bestH = 0;
    std::vector<std::pair<int, int>> bestAt, at;
    for (int w = 16; w <= kMaxSheet; w <<= 1)
    {
        const int used = shelfPack(items, w, padding, at);
        if (used < 0)
            continue;
        // With no frames and no padding the used height is 0, so it is raised to 1.
        const int h = nextPowerOfTwo(std::max(used, 1));
        if (h > kMaxSheet)
            continue;
        const long area = long(w) * h, bestArea = long(bestW) * bestH;
        // bestW is 0 until a layout fits. On equal area, 32 x 32 beats 16 x 64 because its sides
        // differ by 0 rather than 48; on a full tie the earlier, narrower sheet stays.
        if (bestW == 0 || area < bestArea || (area == bestArea && std::abs(w - h) < std::abs(bestW - bestH)))
        {
            bestW = w;
            bestH = h;
            bestAt = at;
        }
    }
    if (bestW == 0)
    {
        error = "the frames do not fit in a " + std::to_string(kMaxSheet) + " x " +
                std::to_string(kMaxSheet) + " sheet";
        return false;
    }

    out.image = Image(bestW, bestH);
    out.frames.clear();
    for (size_t i = 0; i < items.size(); ++i)
    {
        const Trimmed& t = items[i];
        const Image& src = t.source->image;
        const int px = bestAt[i].first, py = bestAt[i].second;
        // Repeat the border pixels one step into the padding, then the frame itself.
        if (padding > 0)
            for (int y = -1; y <= t.h; ++y)
                for (int x = -1; x <= t.w; ++x)
                {
                    // Clamping makes positions just outside the frame read its nearest edge pixel.
                    // The ring is one pixel wide whatever the padding, so it never reaches a
                    // neighbour's own pixels; at padding 1, adjoining rings share a column and the
                    // later frame's pixels win.
                    const int sx = std::clamp(x, 0, t.w - 1), sy = std::clamp(y, 0, t.h - 1);
                    out.image.plot(px + x, py + y, src.at(t.x + sx, t.y + sy));
                }
        else
            out.image.copy(src.crop(t.x, t.y, t.w, t.h), px, py);
        out.frames.push_back({t.source->name, px, py, t.w, t.h, t.x, t.y, src.width(), src.height()});
    }
    // Items are in packing order, by height, so the frames are sorted again to keep the name order
    // PackedSheet promises.
    std::sort(out.frames.begin(), out.frames.end(),
              [](const PackedFrame& a, const PackedFrame& b) { return a.name < b.name; });
    return true;
}

std::string sheetPlist(const PackedSheet& sheet, const std::string& textureFileName)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                    "<plist version=\"1.0\">\n<dict>\n<key>frames</key>\n<dict>\n";
    for (const PackedFrame& f : sheet.frames)
    {
        // Offset of the trimmed centre from the untrimmed centre, y pointing up.
        const double ox = f.trimX + f.width / 2.0 - f.sourceWidth / 2.0;
        // For a 10 x 10 source trimmed to 4 x 6 at (2,1), ox is 2 + 2 - 5 = -1 and oy is 5 - (1 +
        // 3) = 1: the visible part sits left of and above the centre.
        const double oy = f.sourceHeight / 2.0 - (f.trimY + f.height / 2.0);
        s += "<key>" + xmlEscape(f.name) + "</key>\n<dict>\n";
        s += "<key>frame</key><string>{{" + number(f.x) + "," + number(f.y) + "},{" + number(f.width) + "," +
             number(f.height) + "}}</string>\n";
        s += "<key>offset</key><string>{" + number(ox) + "," + number(oy) + "}</string>\n";
        s += "<key>rotated</key><false/>\n";
        s += "<key>sourceColorRect</key><string>{{" + number(f.trimX) + "," + number(f.trimY) + "},{" +
             number(f.width) + "," + number(f.height) + "}}</string>\n";
        s += "<key>sourceSize</key><string>{" + number(f.sourceWidth) + "," + number(f.sourceHeight) +
             "}</string>\n</dict>\n";
    }
    s += "</dict>\n<key>metadata</key>\n<dict>\n<key>format</key><integer>2</integer>\n";
    s += "<key>size</key><string>{" + number(sheet.image.width()) + "," + number(sheet.image.height()) +
         "}</string>\n";
    s += "<key>textureFileName</key><string>" + xmlEscape(textureFileName) +
         "</string>\n</dict>\n</dict>\n</plist>\n";
    return s;
}

// Takes the list by value because it is sorted and its images are resized in place.
Image contactSheet(std::vector<NamedImage> images)
{
    std::sort(images.begin(), images.end(),
              [](const NamedImage& a, const NamedImage& b) { return a.name < b.name; });
    constexpr int kWidth = 1024, kGap = 4;
    std::vector<std::pair<int, int>> at;
    int x = kGap, y = kGap, row = 0;
    for (NamedImage& n : images)
    {
        // Images wider than half the sheet are cut to at most 1016 x 600. With a gap on both sides
        // that is exactly 1024, so each image fits on a row of its own; narrower images keep their
        // full height.
        if (n.image.width() <= 64 && n.image.height() <= 64)
            n.image = n.image.scaled(2);
        else if (n.image.width() > kWidth / 2)
            n.image = n.image.crop(0, 0, std::min(n.image.width(), kWidth - 2 * kGap),
                                   std::min(n.image.height(), 600));
        if (x + n.image.width() + kGap > kWidth)
        {
            x = kGap;
            y += row + kGap;
            row = 0;
        }
        at.push_back({x, y});
        x += n.image.width() + kGap;
        row = std::max(row, n.image.height());
    }
    Image out(kWidth, y + row + kGap);
    for (int j = 0; j < out.height(); ++j)
        for (int i = 0; i < out.width(); ++i)
        {
            // Opaque 8-pixel squares in two greys, slightly blue, so that clear and half-clear
            // areas show once the images are blended on top.
            const uint8_t v = ((i / 8 + j / 8) % 2) ? 92 : 112;
            out.at(i, j) = {v, v, uint8_t(v + 12), 255};
        }
    for (size_t k = 0; k < images.size(); ++k)
        out.blit(images[k].image, at[k].first, at[k].second);
    return out;
}

} // namespace tools
