#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine
{

class Image;

// The start-up picture as a window shows it before its GL context exists, as a phone shows an app's launch
// image while the app loads: scaled to the window's width (the game's fixed-width design) with the nearest
// picture pixel, centred, over black. The game's first frame draws the same picture the same way, so the
// window goes from one to the other without a visible change.
namespace StartUpPicture
{

// Rows top first, 0x00RRGGBB. Empty when the size is not positive or the picture is not 8-bit RGB(A).
std::vector<uint32_t> compose(const Image& picture, int width, int height);

// `compose` of the picture file (found as the file utilities find any resource); empty, with a log line,
// when it cannot be read.
std::vector<uint32_t> load(const std::string& file, int width, int height);

} // namespace StartUpPicture

} // namespace engine
