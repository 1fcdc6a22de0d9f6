#pragma once

namespace engine
{

// Where the game's screen goes in a desktop window: the window's size at start and the picture's place in
// whatever drawable the window then has. Whole pixels throughout.
namespace WindowFit
{

struct PixelSize
{
    int width = 0;
    int height = 0;
};

struct PixelBox
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The largest rectangle of the screen's shape in the area, centred (the rest are bars). Its size is a whole
// multiple of the shape's smallest whole-pixel step (2 x 3 for 640 x 960), and one on which a fixed-width
// design of the screen's size keeps its height, so the game lays out the same picture at every size. The
// whole area when it is smaller than one step.
PixelBox pictureIn(PixelSize area, PixelSize screen);

// The client size a window opens at. `asked` (a size the player chose, or the one kept from the last run;
// 0 x 0 for none) is kept where it fits in `room` (the usable display area less the window's frame) and is
// cut down to it where it does not. Without one: the screen's size times the desktop's whole scale where that
// fits, else the largest picture of the screen's shape that fits.
PixelSize windowSize(PixelSize screen, PixelSize room, int desktopScale, PixelSize asked);

// The desktop's whole scale: GDK_SCALE when it is a whole number from 1 up, else the X resource Xft.dpi over
// 96 (rounded down; 192 gives 2), else 1. `gdkScale` and `resources` (the X server's resource text, lines of
// "name:\tvalue") may be null.
int desktopScale(const char* gdkScale, const char* resources);

} // namespace WindowFit

} // namespace engine
