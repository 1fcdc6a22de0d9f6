// Packs named images into one power-of-two sheet and writes it with its sprite-frame list.
#pragma once

#include "tools/art/ArtScript.h"

#include <string>
#include <vector>

namespace tools
{

struct PackedFrame
{
    std::string name;
    // Place in the sheet (trimmed pixels).
    int x = 0, y = 0, width = 0, height = 0;
    // Trimmed rectangle within the untrimmed image, and the untrimmed size.
    int trimX = 0, trimY = 0, sourceWidth = 0, sourceHeight = 0;
};

struct PackedSheet
{
    Image image;
    std::vector<PackedFrame> frames; // sorted by name
};

// Trims transparent borders, packs with `padding` free pixels between frames (edges repeated into the gap
// so filtered sampling does not bleed) and picks the smallest power-of-two size that holds everything.
// False with a reason when names repeat or the frames do not fit in 4096 x 4096.
bool packSheet(const std::vector<NamedImage>& images, int padding, PackedSheet& out, std::string& error);

// The frame list in the sprite-frame cache's property-list form (format 2).
std::string sheetPlist(const PackedSheet& sheet, const std::string& textureFileName);

// Every image side by side on a checkerboard, small ones doubled, for a person to review.
Image contactSheet(std::vector<NamedImage> images);

} // namespace tools
