#pragma once

#include <vector>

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

struct PixelPoint
{
    int x = 0;
    int y = 0;
};

// The window manager's frame round a window's client area, in pixels each side.
struct Frame
{
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

// The client size a window opens at. `asked` (a size the player chose, or the one kept from the last run;
// 0 x 0 for none) is kept where it fits in `room` (the usable display area less the window's frame); where it
// does not, the largest picture of the screen's shape that fits (a cut of one side alone would only add
// bars). Without one: the screen's size times the desktop's whole scale where that fits, else the largest
// picture of the screen's shape that fits.
PixelSize windowSize(PixelSize screen, PixelSize room, int desktopScale, PixelSize asked);

// The display (an index into `displays`, their bounds in the desktop's coordinates) a window opens on: the
// one holding the middle of `remembered` (the client box the window was last left at; empty for none), else
// the one it overlaps most; where it is on none of them (that display is gone), the one under the pointer
// (when known), else the first. -1 without displays. `onRemembered` (may be null) tells whether the
// remembered place chose it.
int openingDisplay(const std::vector<PixelBox>& displays, PixelBox remembered, const PixelPoint* pointer,
                   bool* onRemembered = nullptr);

// Where a client area of `size` goes in a display's usable area with the window's frame round it: at `place`
// (its top left) moved in as far as the frame needs to be inside, or centred without one. The top left
// stays inside where the window is larger than the area.
PixelPoint placeIn(PixelBox usable, Frame frame, PixelSize size, const PixelPoint* place);

// The desktop's whole scale: GDK_SCALE when it is a whole number from 1 up, else the X resource Xft.dpi over
// 96 (rounded down; 192 gives 2), else 1. `gdkScale` and `resources` (the X server's resource text, lines of
// "name:\tvalue") may be null.
int desktopScale(const char* gdkScale, const char* resources);

} // namespace WindowFit

} // namespace engine
