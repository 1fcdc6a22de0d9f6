/*
 * Runs TableView in a headless app and checks where rows land, which cells it keeps and what its
 * delegate hears. ListSource supplies rows and records what the table asks for and how many cells
 * had to be made, while LoggingDelegate turns callbacks into text lines that are compared in
 * order. The fixture puts a scene on the director and converts points measured from the bottom
 * into touches, so tests can press, move and lift where they expect a row.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/controls/TableView.h"
#include "engine/director/Director.h"
#include "engine/platform/Device.h"
#include "engine/scene/Scene.h"
#include "support/HeadlessApp.h"

namespace
{

using namespace engine;
using engine::extension::ScrollView;
using engine::extension::TableView;
using engine::extension::TableViewCell;
using engine::extension::TableViewDataSource;
using engine::extension::TableViewDelegate;
using Log = std::vector<std::string>;

// Rows of the given heights (or widths, in a horizontal table), 640 across.
class ListSource : public TableViewDataSource
{
public:
    explicit ListSource(std::vector<float> lengths) : lengths(std::move(lengths)) {}

    // The length runs along the scroll direction and 640 fills the other axis. The index is not
    // checked, so it must lie within lengths whatever count says.
    Size tableCellSizeForIndex(TableView* table, ssize_t idx) override
    {
        const float length = lengths[static_cast<size_t>(idx)];
        return table->getDirection() == ScrollView::Direction::HORIZONTAL ? Size(length, 640)
                                                                          : Size(640, length);
    }
    TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) override
    {
        asked.push_back(idx);
        if (giveNothing)
        {
            return nullptr;
        }
        TableViewCell* cell = reuse ? table->dequeueCell() : nullptr;
        if (cell == nullptr)
        {
            cell = TableViewCell::create();
            ++made;
        }
        return cell;
    }
    ssize_t numberOfCellsInTableView(TableView*) override
    {
        return count != kAll ? count : static_cast<ssize_t>(lengths.size());
    }

    // Marks count as unset, so that the number of lengths is reported. It differs from the -3 a
    // test uses as a bad count, which must reach the table.
    static constexpr ssize_t kAll = -1000;
    std::vector<float> lengths;
    ssize_t count = kAll;
    bool reuse = true;
    bool giveNothing = false;
    int made = 0;
    std::vector<ssize_t> asked;
};

class LoggingDelegate : public TableViewDelegate
{
public:
    void tableCellTouched(TableView*, TableViewCell* cell) override { add("touched", cell); }
    void tableCellHighlight(TableView*, TableViewCell* cell) override { add("highlight", cell); }
    void tableCellUnhighlight(TableView*, TableViewCell* cell) override { add("unhighlight", cell); }
    // The cell must still carry its row when this is called, because the logged line names that
    // row.
    void tableCellWillRecycle(TableView*, TableViewCell* cell) override
    {
        recycled.push_back(cell);
        add("recycle", cell);
    }
    void scrollViewDidScroll(ScrollView*) override { ++scrolls; }

    void add(const char* what, TableViewCell* cell)
    {
        log.push_back(what + std::string(" ") + std::to_string(cell->getIdx()));
    }

    Log log;
    std::vector<TableViewCell*> recycled;
    int scrolls = 0;
};

// The rows in use, in index order.
std::vector<ssize_t> rowsInUse(TableView* table)
{
    std::vector<ssize_t> rows;
    for (TableViewCell* cell : table->getCellsInUse())
    {
        rows.push_back(cell->getIdx());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

using Rows = std::vector<ssize_t>;

class TableViewTest : public qxtest::HeadlessAppTest
{
protected:
    static constexpr float kHeight = 960.0f;

    void SetUp() override
    {
        qxtest::HeadlessAppTest::SetUp();
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        app->stepFrames(2);
        // Inches times dots per inch gives a distance in pixels, so the tap and drag distances
        // follow the device's density.
        threshold = ScrollView::MOVE_INCH * static_cast<float>(Device::getDPI());
    }

    TableView* addTable(ListSource* source, const Size& view, bool topDown = true)
    {
        TableView* table = TableView::create(source, view);
        if (topDown)
        {
            table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
        }
        scene->addChild(table);
        app->stepFrames(1);
        return table;
    }

    // Touches count y from the top of the 960-high window, tests from the bottom: y 250 is sent as
    // 960 - 250 = 710.
    static EAGLTouch at(float x, float y, intptr_t id = 1) { return EAGLTouch{id, x, kHeight - y}; }
    void down(float x, float y, intptr_t id = 1) { app->touchesBegan({at(x, y, id)}); }
    void move(float x, float y, intptr_t id = 1) { app->touchesMoved({at(x, y, id)}); }
    void up(float x, float y, intptr_t id = 1) { app->touchesEnded({at(x, y, id)}); }

    Scene* scene = nullptr;
    float threshold = 0.0f;
};

// The rows make 100 + 150 + 200 = 450 of content, so in a view of 300 the top shows at offset 300
// - 450 = -150. Row 0 starts at 450 - 100 = 350, row 1 at 350 - 150 = 200 and row 2 at 0. Row 2 is
// in use because its upper 50 are in view.
TEST_F(TableViewTest, TopDownRowsStackFromTheTopAndReloadShowsTheTop)
{
    ListSource source({100, 150, 200});
    TableView* table = addTable(&source, Size(640, 300));
    EXPECT_EQ(table->getDirection(), ScrollView::Direction::VERTICAL);
    EXPECT_EQ(table->getContainer()->getContentSize(), Size(640, 450));
    EXPECT_EQ(table->getContentOffset(), Vec2(0, -150));
    EXPECT_EQ(rowsInUse(table), (Rows{0, 1, 2}));
    EXPECT_EQ(table->cellAtIndex(0)->getPosition(), Vec2(0, 350));
    EXPECT_EQ(table->cellAtIndex(1)->getPosition(), Vec2(0, 200));
    EXPECT_EQ(table->cellAtIndex(2)->getPosition(), Vec2(0, 0));
    EXPECT_EQ(table->cellAtIndex(0)->getParent(), table->getContainer());

    table->setContentOffset(Vec2(0, 0));
    table->reloadData();
    EXPECT_EQ(table->getContentOffset(), Vec2(0, -150));
    EXPECT_EQ(rowsInUse(table), (Rows{0, 1, 2}));
}

TEST_F(TableViewTest, BottomUpRowsStackFromTheBottom)
{
    ListSource source({100, 150, 200});
    TableView* table = addTable(&source, Size(640, 300), false);
    EXPECT_EQ(table->getVerticalFillOrder(), TableView::VerticalFillOrder::BOTTOM_UP);
    EXPECT_EQ(table->offsetFromIndex(0), Vec2(0, 0));
    EXPECT_EQ(table->offsetFromIndex(1), Vec2(0, 100));
    EXPECT_EQ(table->offsetFromIndex(2), Vec2(0, 250));
    // The view shows container heights 150 to 450: rows 1 and 2.
    EXPECT_EQ(rowsInUse(table), (Rows{1, 2}));
    EXPECT_EQ(table->cellAtIndex(2)->getPosition(), Vec2(0, 250));
    // Row 0 ends at 100, below the visible part, so it has no cell and the lookup gives null.
    EXPECT_EQ(table->cellAtIndex(0), nullptr);
}

// With less content than view the offset turns positive: 500 - 280 = 220 lifts the container until
// its top meets the view's top.
TEST_F(TableViewTest, ShortListSitsAtTheTopOfTheView)
{
    ListSource source({140, 140});
    TableView* table = addTable(&source, Size(640, 500));
    EXPECT_EQ(table->getContainer()->getContentSize(), Size(640, 280));
    EXPECT_EQ(table->getContentOffset(), Vec2(0, 220));
    EXPECT_EQ(rowsInUse(table), (Rows{0, 1}));
    EXPECT_EQ(table->cellAtIndex(0)->getPosition(), Vec2(0, 140));
}

// The rows cover 0 to 100, 100 to 250 and 250 to 450. A point below the first row still counts as
// row 0 and the far edge 450 belongs to row 2, but 451 gives -1. The shared edges 100 and 250 are
// not among the cases.
TEST_F(TableViewTest, RowLookupBeforeTheFirstAndPastTheLastRow)
{
    ListSource source({100, 150, 200});
    TableView* table = addTable(&source, Size(640, 300), false);
    struct Case
    {
        float y;
        ssize_t row;
    };
    for (const Case& c : {Case{-5, 0}, Case{0, 0}, Case{50, 0}, Case{101, 1}, Case{249, 1}, Case{300, 2},
                          Case{450, 2}, Case{451, -1}, Case{5000, -1}})
    {
        EXPECT_EQ(table->indexFromOffset(Vec2(10, c.y)), c.row) << c.y;
    }
}

// Walks through 100 equal rows and compares the cells with the view after each step. The content
// is 10000 high, so the walk starts at 300 - 10000 = -9700, and 262 steps of 37 end at -6, where
// row 99 shows. Steps of 37 make the view cut the rows at many different places.
TEST_F(TableViewTest, ScrollingRecyclesLeavingRowsAndReusesThem)
{
    ListSource source(std::vector<float>(100, 100));
    LoggingDelegate delegate;
    TableView* table = TableView::create(&source, Size(640, 300));
    table->setDelegate(&delegate);
    table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    scene->addChild(table);

    const float top = table->minContainerOffset().y;
    for (float y = top; y <= 0.0f; y += 37.0f)
    {
        delegate.recycled.clear();
        table->setContentOffset(Vec2(0, y));
        // Rows in use are exactly those meeting the view, each where its index says.
        const Rows rows = rowsInUse(table);
        ASSERT_FALSE(rows.empty());
        for (size_t i = 1; i < rows.size(); ++i)
        {
            EXPECT_EQ(rows[i], rows[i - 1] + 1);
        }
        // A view of 300 can cut across four rows of 100; five leaves room for one that only
        // touches an edge.
        EXPECT_LE(rows.size(), 5u);
        for (TableViewCell* cell : table->getCellsInUse())
        {
            EXPECT_EQ(cell->getPosition(), table->offsetFromIndex(cell->getIdx()));
            EXPECT_EQ(cell->getParent(), table->getContainer());
        }
        for (TableViewCell* cell : delegate.recycled)
        {
            // Reused at once by the data source, or waiting with no row.
            const auto& inUse = table->getCellsInUse();
            if (std::find(inUse.begin(), inUse.end(), cell) == inUse.end())
            {
                EXPECT_EQ(cell->getIdx(), -1);
                EXPECT_EQ(cell->getParent(), nullptr);
            }
        }
    }
    EXPECT_EQ(rowsInUse(table).back(), 99);
    EXPECT_LE(source.made, 6);
    // Every recycle notice named the row the cell still showed.
    for (const std::string& line : delegate.log)
    {
        EXPECT_NE(line, "recycle -1");
    }
    // The table is still in the scene while the delegate is about to go out of scope, so the link
    // is cut first.
    table->setDelegate(nullptr);
}

TEST_F(TableViewTest, DequeueHandsOutTheOldestRecycledCellFirst)
{
    ListSource source(std::vector<float>(50, 100));
    // Without reuse the source leaves free cells alone, so the scroll's own recycled cells are
    // still there to be counted and dequeued.
    source.reuse = false;
    LoggingDelegate delegate;
    TableView* table = TableView::create(&source, Size(640, 300));
    table->setDelegate(&delegate);
    table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    // Uses up free cells left from the set-up, so the later count and order start from nothing.
    while (table->dequeueCell() != nullptr)
    {
    }
    delegate.log.clear();
    delegate.recycled.clear();

    // The offset goes from 300 - 5000 = -4700 to -3700, which shows rows 10 to 12, so the cells of
    // the first rows all leave the view.
    table->setContentOffset(Vec2(0, table->minContainerOffset().y + 1000)); // ten rows further down
    ASSERT_GE(delegate.recycled.size(), 3u);
    EXPECT_EQ(delegate.log.front(), "recycle 0");
    EXPECT_EQ(table->getFreeCellCount(), delegate.recycled.size());
    for (TableViewCell* expected : delegate.recycled)
    {
        TableViewCell* cell = table->dequeueCell();
        EXPECT_EQ(cell, expected);
        EXPECT_EQ(cell->getIdx(), -1);
    }
    EXPECT_EQ(table->dequeueCell(), nullptr);
    table->setDelegate(nullptr);
}

// A reload asks the source for cells, so the length of asked tells whether one took place when the
// order was set.
TEST_F(TableViewTest, FillOrderChangeReloadsOnlyWhenItChanges)
{
    ListSource source({100, 150, 200});
    TableView* table = addTable(&source, Size(640, 300));
    const size_t asked = source.asked.size();
    table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    EXPECT_EQ(source.asked.size(), asked);
    table->setVerticalFillOrder(TableView::VerticalFillOrder::BOTTOM_UP);
    EXPECT_GT(source.asked.size(), asked);
    EXPECT_EQ(table->cellAtIndex(2)->getPosition(), Vec2(0, 250));
}

// Four rows of 300 make 1200 and start at 0, 300, 600 and 900. A view of 640 reaches 40 into row 2
// and stops short of row 3.
TEST_F(TableViewTest, HorizontalTableLaysRowsOutLeftToRight)
{
    ListSource source({300, 300, 300, 300});
    TableView* table = TableView::create(&source, Size(640, 200));
    table->setDirection(ScrollView::Direction::HORIZONTAL);
    table->reloadData();
    EXPECT_EQ(table->getContainer()->getContentSize(), Size(1200, 200));
    EXPECT_EQ(table->getContentOffset(), Vec2(0, 0));
    EXPECT_EQ(rowsInUse(table), (Rows{0, 1, 2}));
    EXPECT_EQ(table->cellAtIndex(2)->getPosition(), Vec2(600, 0));
}

// Lifting within the threshold unhighlights the pressed cell and then touches it. Moving beyond
// the threshold, or a second finger inside the view, ends the press without a touch.
TEST_F(TableViewTest, TapReachesTheDelegateAndADragOnlyHighlights)
{
    ListSource source({100, 150, 200});
    LoggingDelegate delegate;
    TableView* table = addTable(&source, Size(640, 300));
    table->setDelegate(&delegate);

    down(100, 250); // container y 400: row 0
    up(100, 250 + threshold * 0.5f);
    EXPECT_EQ(delegate.log, (Log{"highlight 0", "unhighlight 0", "touched 0"}));

    delegate.log.clear();
    down(100, 100); // container y 250: row 1 or 2, the boundary
    move(100, 100 + threshold + 2);
    up(100, 100 + threshold + 2);
    // Exactly two lines, a highlight and an unhighlight, leave no place for a touched one. Only
    // their beginnings are compared, so the row number plays no part.
    ASSERT_EQ(delegate.log.size(), 2u);
    EXPECT_EQ(delegate.log[0].rfind("highlight", 0), 0u);
    EXPECT_EQ(delegate.log[1].rfind("unhighlight", 0), 0u);

    // A second finger unhighlights; lifting then touches nothing.
    app->stepFrames(30);
    delegate.log.clear();
    // Both fingers land inside the 300-high view, so the second one ends the press.
    down(100, 250, 1);
    down(300, 250, 2);
    up(300, 250, 2);
    up(100, 250, 1);
    EXPECT_EQ(delegate.log, (Log{"highlight 0", "unhighlight 0"}));

    // A finger outside the view changes nothing about the pressed cell.
    delegate.log.clear();
    down(100, 250, 1);
    down(100, 600, 2);
    up(100, 600, 2);
    up(100, 250, 1);
    EXPECT_EQ(delegate.log, (Log{"highlight 0", "unhighlight 0", "touched 0"}));
    table->setDelegate(nullptr);
}

TEST_F(TableViewTest, ReloadWhilePressedUnhighlightsAndTouchesNothing)
{
    ListSource source({100, 150, 200});
    LoggingDelegate delegate;
    TableView* table = addTable(&source, Size(640, 300));
    table->setDelegate(&delegate);
    down(100, 250);
    table->reloadData();
    up(100, 250);
    // Other lines, such as recycle, may follow, so only the first two are fixed and the touched
    // lines are counted separately.
    ASSERT_GE(delegate.log.size(), 2u);
    EXPECT_EQ(delegate.log[0], "highlight 0");
    EXPECT_EQ(delegate.log[1], "unhighlight 0");
    EXPECT_EQ(std::count_if(delegate.log.begin(), delegate.log.end(),
                            [](const std::string& line) { return line.rfind("touched", 0) == 0; }),
              0);
    table->setDelegate(nullptr);
}

TEST_F(TableViewTest, BadDataSourcesShowNothingInsteadOfFailing)
{
    TableView* none = TableView::create(nullptr, Size(640, 300));
    ASSERT_NE(none, nullptr);
    none->reloadData();
    EXPECT_TRUE(none->getCellsInUse().empty());
    EXPECT_EQ(none->getContentSize(), Size::ZERO);

    ListSource negative({100, 100});
    negative.count = -3;
    TableView* table = TableView::create(&negative, Size(640, 300));
    table->reloadData();
    EXPECT_TRUE(table->getCellsInUse().empty());

    ListSource empty({100, 100});
    empty.giveNothing = true;
    table = TableView::create(&empty, Size(640, 300));
    table->reloadData();
    EXPECT_TRUE(table->getCellsInUse().empty());
    // Proves that the table did ask for cells and was given null.
    EXPECT_FALSE(empty.asked.empty());

    // The count grows without a reload: scrolling must stay within the rows it knows.
    ListSource growing(std::vector<float>(3, 100));
    table = TableView::create(&growing, Size(640, 300));
    table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    // The table loaded 3 rows, but the source now reports 40. Both offsets below lie far outside
    // the known content, and row 30 exists only in the source, so it must get no cell until the
    // reload.
    growing.lengths.resize(40, 100);
    table->setContentOffset(Vec2(0, 500));
    table->setContentOffset(Vec2(0, -2000));
    table->updateCellAtIndex(30);
    EXPECT_EQ(table->cellAtIndex(30), nullptr);
    table->reloadData();
    EXPECT_EQ(table->getContainer()->getContentSize().height, 4000);
}

} // namespace
