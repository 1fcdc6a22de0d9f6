/*
 * Checks the temple's layout arithmetic without a scene: the table's rectangle and grid for each
 * level, the cells offerings lie in, throw targets, exit lanes and the weighted choice of a
 * village item. A level gives a rectangle, and grid, cells and targets are worked out from that
 * rectangle alone, so the first tests share one table of expected values. Random choices come in
 * as fractions, which lets the tests pick values right beside a limit.
 */
#include "game/temple/TempleGeometry.h"

#include <gtest/gtest.h>

namespace
{

struct TableCase
{
    unsigned level;
    float x, width, height;
    unsigned columns, rows;
};

// The column counts fit a margin of 48 on both sides and a step of 36: at width 256 the fifth
// column lies at 48 + 144 = 192, and a sixth at 228 would pass 208.
const TableCase kTables[] = {
    {0, 192, 256, 128, 5, 3}, {1, 128, 384, 128, 9, 3},  {2, 64, 512, 128, 12, 3},  {3, 64, 512, 192, 12, 6},
    {4, 64, 512, 256, 12, 8}, {5, 64, 512, 320, 12, 11}, {6, 32, 576, 320, 14, 11}, {7, 32, 576, 384, 14, 14},
};

TEST(TempleGeometryTest, EveryTableLevelHasItsRectangleAndGrid)
{
    for (const TableCase& c : kTables)
    {
        SCOPED_TRACE(c.level);
        for (float banner : {0.0f, 100.0f})
        {
            const engine::Rect rect = temple::getTableRect(c.level, banner);
            // The banner moves the table down by its height and changes neither size nor grid.
            EXPECT_EQ(rect, engine::Rect(c.x, 352.0f - banner, c.width, c.height));
            const temple::ItemGrid grid = temple::getItemGrid(rect);
            EXPECT_EQ(grid.columns, c.columns);
            EXPECT_EQ(grid.rows, c.rows);
        }
    }
    // A level past the table's last is the last.
    EXPECT_EQ(temple::getTableRect(9, 0.0f), temple::getTableRect(7, 0.0f));
}

TEST(TempleGeometryTest, OfferingsFillTheGridRowByRowAndStartAgainAtTheFirstRow)
{
    for (const TableCase& c : kTables)
    {
        SCOPED_TRACE(c.level);
        const engine::Rect rect = temple::getTableRect(c.level, 0.0f);
        // Level 0 has 5 x 3 = 15 cells: index 4 ends the first row, 5 starts the second, 14 is the
        // last and 15 lies on cell 0 again.
        const unsigned cells = c.columns * c.rows;
        EXPECT_EQ(temple::getItemGridPosition(rect, 0), engine::Vec2(c.x + 48.0f, 432.0f));
        EXPECT_EQ(temple::getItemGridPosition(rect, c.columns - 1),
                  engine::Vec2(c.x + 48.0f + 36.0f * (c.columns - 1), 432.0f));
        EXPECT_EQ(temple::getItemGridPosition(rect, c.columns), engine::Vec2(c.x + 48.0f, 456.0f));
        EXPECT_EQ(temple::getItemGridPosition(rect, cells - 1),
                  engine::Vec2(c.x + 48.0f + 36.0f * (c.columns - 1), 432.0f + 24.0f * (c.rows - 1)));
        // The first item past the grid lies on the first one.
        EXPECT_EQ(temple::getItemGridPosition(rect, cells), temple::getItemGridPosition(rect, 0));
        // For level 0 this is index 21, which must match index 6, so the column is kept as well as
        // the row.
        EXPECT_EQ(temple::getItemGridPosition(rect, cells + c.columns + 1),
                  temple::getItemGridPosition(rect, c.columns + 1));
    }
}

TEST(TempleGeometryTest, ThrowTargetsStayInsideTheTableAndPickTheirColumn)
{
    for (const TableCase& c : kTables)
    {
        const engine::Rect rect = temple::getTableRect(c.level, 0.0f);
        const engine::Vec2 low = temple::getThrowTarget(rect, 0.0f, 0.0f);
        // 0.999 stands for the upper end of a fraction that stays below 1.
        const engine::Vec2 high = temple::getThrowTarget(rect, 0.999f, 0.999f);
        EXPECT_EQ(low.x, rect.getMinX() + 48.0f);
        EXPECT_LT(high.x, rect.getMaxX() - 48.0f);
        EXPECT_EQ(low.y, rect.getMinY() + 112.0f);
        EXPECT_TRUE(rect.containsPoint(low) && rect.containsPoint(high)) << c.level;
    }
    // Columns are 64 wide, so 415.9 and 416 share the one from 384 to 448 with its centre at 416,
    // while 448 begins the next.
    EXPECT_EQ(temple::getColumnCenterX(temple::getColumnOf(415.9f)), 416.0f);
    EXPECT_EQ(temple::getColumnCenterX(temple::getColumnOf(416.0f)), 416.0f);
    EXPECT_EQ(temple::getColumnCenterX(temple::getColumnOf(448.0f)), 480.0f);
    // A position left of the screen gives column 0 and does not wrap round in the unsigned result.
    EXPECT_EQ(temple::getColumnOf(-5.0f), 0u);
}

// Lanes lie at 224, 288, 352 and 416. A position takes its own column's centre, so 255.9 gives 224
// and 256 gives 288; anything further out takes the nearest outer lane.
TEST(TempleGeometryTest, VisitorsLeaveThroughTheFourLanes)
{
    const struct
    {
        float x, lane;
    } cases[] = {{0, 224},   {96, 224},  {255.9f, 224}, {256, 288},
                 {352, 352}, {416, 416}, {608, 416},    {900, 416}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(temple::getExitLaneX(c.x), c.lane) << c.x;
    }
}

TEST(TempleGeometryTest, RareLevelWeightsTheVillageItems)
{
    // Rare level 5: up to 50 of 100 the first, up to 80 the second, then the third.
    EXPECT_EQ(temple::selectItemIndex(5, 3, 0.0f), 0u);
    EXPECT_EQ(temple::selectItemIndex(5, 3, 0.49f), 0u);
    EXPECT_EQ(temple::selectItemIndex(5, 3, 0.51f), 1u);
    EXPECT_EQ(temple::selectItemIndex(5, 3, 0.79f), 1u);
    EXPECT_EQ(temple::selectItemIndex(5, 3, 0.81f), 2u);
    // Level 0: 60 / 30 / 10; the last item in use takes the rest.
    EXPECT_EQ(temple::selectItemIndex(0, 3, 0.59f), 0u);
    EXPECT_EQ(temple::selectItemIndex(0, 3, 0.61f), 1u);
    EXPECT_EQ(temple::selectItemIndex(0, 3, 0.91f), 2u);
    // A roll of 99 would pick the third item, but with two in use the second takes it.
    EXPECT_EQ(temple::selectItemIndex(0, 2, 0.99f), 1u);
    EXPECT_EQ(temple::selectItemIndex(0, 1, 0.99f), 0u);
    // No items also give 0, so the caller has to know that there is an item before using the
    // index.
    EXPECT_EQ(temple::selectItemIndex(0, 0, 0.99f), 0u);
    // Levels past 5 weigh as 5.
    EXPECT_EQ(temple::selectItemIndex(9, 3, 0.79f), temple::selectItemIndex(5, 3, 0.79f));
}

} // namespace
