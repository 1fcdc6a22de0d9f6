/*
 * Works out where things stand, land and leave in the temple, from levels, positions and random
 * draws alone; nothing here keeps state. The rectangle from getTableRect is the input for the
 * offering grid and the throw target, so lowering the table by the banner height moves both with
 * it. Levels above the tables' ends are clamped to the last entry.
 */
#include "game/temple/TempleGeometry.h"

#include <algorithm>

namespace temple
{

namespace
{

struct TableRow
{
    float x;
    float width;
    float height;
};

// Centred on x = 320, standing on kTableBaseY.
constexpr std::array<TableRow, kTableLevelCount> kTables = {{
    {192.0f, 256.0f, 128.0f},
    {128.0f, 384.0f, 128.0f},
    {64.0f, 512.0f, 128.0f},
    {64.0f, 512.0f, 192.0f},
    {64.0f, 512.0f, 256.0f},
    {64.0f, 512.0f, 320.0f},
    {32.0f, 576.0f, 320.0f},
    {32.0f, 576.0f, 384.0f},
}};

constexpr unsigned kRareLevels = 6;
constexpr std::array<std::array<float, 3>, kRareLevels> kItemWeights = {{
    {60.0f, 30.0f, 10.0f},
    {58.0f, 30.0f, 12.0f},
    {56.0f, 30.0f, 14.0f},
    {54.0f, 30.0f, 16.0f},
    {52.0f, 30.0f, 18.0f},
    {50.0f, 30.0f, 20.0f},
}};

// Truncated towards zero; a negative count is none.
unsigned truncateCount(float value)
{
    // The test comes first because converting a float of -1 or below to unsigned is undefined; NaN
    // fails it too and gives 0.
    return value > 0.0f ? static_cast<unsigned>(value) : 0u;
}

} // namespace

engine::Rect getTableRect(unsigned level, float bannerHeight)
{
    const TableRow& row = kTables[std::min(level, kTableLevelCount - 1)];
    return engine::Rect(row.x, kTableBaseY - bannerHeight, row.width, row.height);
}

ItemGrid getItemGrid(const engine::Rect& table)
{
    ItemGrid grid;
    // A table of 256 by 128 gives 160 / 36 + 1 = 5.4, so 5 columns, and 32 / 24 + 2 = 3.3, so 3
    // rows.
    grid.columns = truncateCount((table.size.width - 96.0f) / 36.0f + 1.0f);
    grid.rows = truncateCount((table.size.height - 96.0f) / 24.0f + 2.0f);
    return grid;
}

engine::Vec2 getItemGridPosition(const engine::Rect& table, unsigned n)
{
    const ItemGrid grid = getItemGrid(table);
    // A table too small for one cell still puts every item on its first cell.
    const unsigned columns = std::max(grid.columns, 1u);
    const unsigned rows = std::max(grid.rows, 1u);
    // With 5 columns and 3 rows, item 17 falls in row 3, which wraps to 0, and column 2: the same
    // cell as item 2.
    const unsigned row = (n / columns) % rows;
    const unsigned column = n % columns;
    return engine::Vec2(table.getMinX() + 48.0f + static_cast<float>(column) * 36.0f,
                        table.getMinY() + 80.0f + static_cast<float>(row) * 24.0f);
}

unsigned getColumnOf(float x)
{
    return truncateCount(x / kColumnWidth);
}

float getColumnCenterX(unsigned column)
{
    return static_cast<float>(column) * kColumnWidth + kColumnWidth * 0.5f;
}

engine::Vec2 getThrowTarget(const engine::Rect& table, float r1, float r2)
{
    return engine::Vec2(table.getMinX() + 48.0f + (table.size.width - 96.0f) * r1,
                        table.getMinY() + 64.0f + 48.0f + (table.size.height - 96.0f - 64.0f) * r2);
}

float getExitLaneX(float x)
{
    // Columns 0 to 3 share the first lane; x = 300 is column 4 and leaves at 288, and columns
    // beyond 6 leave at 416.
    const unsigned column = std::min(getColumnOf(x), kLastExitColumn);
    return column < 4 ? kLaneX[0] : getColumnCenterX(column);
}

unsigned selectItemIndex(unsigned rareLevel, unsigned count, float r)
{
    // At level 0 a draw of 0.95 gives 95, past 60 and 90, so index 2; with two items in use the
    // walk stops at 1. A count of 0 gives index 0, like a count of 1.
    const std::array<float, 3>& w = kItemWeights[std::min(rareLevel, kRareLevels - 1)];
    const float x = (w[0] + w[1] + w[2]) * r;
    const unsigned inUse = std::min(count, 3u);
    unsigned i = 0;
    float cumulative = w[0];
    while (x > cumulative && i + 1 < inUse)
    {
        ++i;
        cumulative += w[i];
    }
    return i;
}

} // namespace temple
