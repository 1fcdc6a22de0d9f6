#pragma once

#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"

#include <array>

// Where things stand and go in the temple, in design points of the 640-point-wide screen (origin at the
// bottom left). The temple walks on 64-point columns; visitors enter and leave in four lanes above the
// offering table; offerings lie on a grid on the table.
namespace temple
{

constexpr float kColumnWidth = 64.0f;
constexpr unsigned kLaneCount = 4;
constexpr std::array<float, kLaneCount> kLaneX = {224.0f, 288.0f, 352.0f, 416.0f};
// The last column a visitor may leave from (x = 416).
constexpr unsigned kLastExitColumn = 6;
constexpr unsigned kTableLevelCount = 8;
// The table levels' rectangles stand on this line.
constexpr float kTableBaseY = 352.0f;
// Touches reach this far: offerings, the player's body and the guide's figure.
constexpr float kCollectRadius = 70.0f;
constexpr float kPlayerTouchRadius = 70.0f;
constexpr float kGuideTouchRadius = 80.0f;
// Seconds between visitors while a fever runs.
constexpr float kFeverVisitorPeriod = 0.4f;

// The offering table at a table level (0 to 7; higher levels are taken as 7), lowered by the banner height.
engine::Rect getTableRect(unsigned level, float bannerHeight);

// Cells of the offering grid on a table rectangle.
struct ItemGrid
{
    unsigned columns = 0;
    unsigned rows = 0;
};
ItemGrid getItemGrid(const engine::Rect& table);
// Where the n-th offering (in id order) lies; past the last cell the grid starts again at row 0.
engine::Vec2 getItemGridPosition(const engine::Rect& table, unsigned n);

// The centre of the 64-point column holding x (x below 0 is column 0).
unsigned getColumnOf(float x);
float getColumnCenterX(unsigned column);
// Where a visitor aims its offering for two draws in [0, 1): inside the table, 48 points in from the sides,
// clear of the front apron and of the far rim.
engine::Vec2 getThrowTarget(const engine::Rect& table, float r1, float r2);
// The lane a visitor standing at x leaves through.
float getExitLaneX(float x);

// The item a village sends out of `count` in use (0 to 3), for a draw in [0, 1) and the level of the rare
// frequency ability (5 and above alike): the first item whose cumulative weight reaches the draw, the last
// item in use taking the weight of those beyond.
unsigned selectItemIndex(unsigned rareLevel, unsigned count, float r);

} // namespace temple
