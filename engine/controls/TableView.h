#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "engine/controls/ScrollView.h"
#include "engine/controls/TableViewCell.h"

namespace engine
{
namespace extension
{

class TableView;

// Supplies a table view's row count, row sizes and filled cells.
class TableViewDataSource
{
public:
    virtual ~TableViewDataSource() = default;
    // Defaults to the common size of every cell.
    virtual Size tableCellSizeForIndex(TableView* table, ssize_t /*idx*/) { return cellSizeForTable(table); }
    virtual Size cellSizeForTable(TableView* /*table*/) { return Size::ZERO; }
    // A filled cell for the row; take a recycled one from TableView::dequeueCell first.
    virtual TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) = 0;
    virtual ssize_t numberOfCellsInTableView(TableView* table) = 0;
};

// Told of scrolls, taps on cells and cells leaving the view.
class TableViewDelegate : public ScrollViewDelegate
{
public:
    virtual void tableCellTouched(TableView* table, TableViewCell* cell) = 0;
    virtual void tableCellHighlight(TableView* /*table*/, TableViewCell* /*cell*/) {}
    virtual void tableCellUnhighlight(TableView* /*table*/, TableViewCell* /*cell*/) {}
    virtual void tableCellWillRecycle(TableView* /*table*/, TableViewCell* /*cell*/) {}
};

// A scroll view showing a list of cells on demand: only the cells that meet the view are children of the
// container, and the others wait in a free list to be handed out again by dequeueCell. Vertical by default.
class TableView : public ScrollView, public ScrollViewDelegate
{
public:
    enum class VerticalFillOrder : int
    {
        // Row 0 at the top of the container.
        TOP_DOWN = 0,
        // Row 0 at the bottom of the container.
        BOTTOM_UP = 1,
    };

    static TableView* create(TableViewDataSource* dataSource, const Size& size);
    static TableView* create(TableViewDataSource* dataSource, const Size& size, Node* container);

    ~TableView() override;

    bool initWithViewSize(const Size& size, Node* container = nullptr) override;
    std::string getDescription() const override;

    TableViewDataSource* getDataSource() const { return _dataSource; }
    // Not retained.
    void setDataSource(TableViewDataSource* source) { _dataSource = source; }
    TableViewDelegate* getDelegate() const { return _tableViewDelegate; }
    // Not retained. The scroll view's own delegate stays the table view.
    void setDelegate(TableViewDelegate* delegate) { _tableViewDelegate = delegate; }

    // A changed order with cells shown reloads.
    void setVerticalFillOrder(VerticalFillOrder order);
    VerticalFillOrder getVerticalFillOrder() const { return _vordering; }

    // Asks the data source again for the count, the sizes and every visible cell, and scrolls to the top
    // (vertical) or the left end (horizontal).
    void reloadData();
    // Replaces the cell of a visible row with a fresh one from the data source.
    void updateCellAtIndex(ssize_t idx);
    // The cell shown for the row, or null.
    TableViewCell* cellAtIndex(ssize_t idx);
    // The cell recycled longest ago (autoreleased, index -1), or null.
    TableViewCell* dequeueCell();

    // Row geometry, for data sources and tests: the row's lower-left corner in the container, and the row
    // under a container point (-1 beyond the last).
    Vec2 offsetFromIndex(ssize_t index);
    ssize_t indexFromOffset(Vec2 offset);

    const std::vector<TableViewCell*>& getCellsInUse() const { return _cellsUsed; }
    size_t getFreeCellCount() const { return _cellsFreed.size(); }

    // The layout pass, run after every offset change.
    void scrollViewDidScroll(ScrollView* view) override;
    void scrollViewDidZoom(ScrollView* /*view*/) override {}

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void onExit() override;

protected:
    TableView() = default;

    // The rows both the data source and the stored positions know of.
    ssize_t cellCount();
    ssize_t storedCellCount() const;
    Vec2 axisOffsetFromIndex(ssize_t index) const;
    ssize_t searchIndexFromOffset(const Vec2& offset) const;
    Size cellSizeAt(ssize_t index);
    void updateCellPositions();
    void updateContentSize();
    void moveCellOutOfSight(TableViewCell* cell);
    void setIndexForCell(ssize_t index, TableViewCell* cell);
    void addCellIfNecessary(TableViewCell* cell);
    void recycleAllCells();
    void dropTouchedCell(bool unhighlight);

    bool hasIndex(ssize_t index) const;
    void insertIndex(ssize_t index);
    void eraseIndex(ssize_t index);

    TableViewCell* _touchedCell = nullptr;
    VerticalFillOrder _vordering = VerticalFillOrder::BOTTOM_UP;
    // Rows in use, ascending.
    std::vector<ssize_t> _indices;
    // Start of each row on the scroll axis, then the total length.
    std::vector<float> _cellsPositions;
    std::vector<TableViewCell*> _cellsUsed;  // retained
    std::vector<TableViewCell*> _cellsFreed; // retained, oldest first
    TableViewDataSource* _dataSource = nullptr;
    TableViewDelegate* _tableViewDelegate = nullptr;
    Direction _oldDirection = Direction::NONE;
    bool _isUsedCellsDirty = false;
};

} // namespace extension
} // namespace engine
