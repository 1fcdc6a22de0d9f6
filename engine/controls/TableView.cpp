/*
 * Shows a long list while keeping cells only for the rows that meet the view. The data source's
 * row sizes are summed into _cellsPositions, which gives the container its size. Each layout pass
 * in scrollViewDidScroll then turns the content offset into a first and last row by binary search,
 * moves cells outside that range to _cellsFreed and asks the data source for the missing ones.
 * _cellsUsed and _indices describe the same rows and have to change together. Positions must be
 * computed before the content size, and both before a layout pass.
 */
#include "engine/controls/TableView.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "engine/core/Log.h"
#include "engine/platform/Touch.h"

namespace engine
{
namespace extension
{

TableView* TableView::create(TableViewDataSource* dataSource, const Size& size)
{
    return create(dataSource, size, nullptr);
}

// The fill direction is set during init, and updateCellPositions needs it to choose between widths
// and heights, so the sizes are read only afterwards. The data source must be able to answer
// counts and sizes by the time this is called.
TableView* TableView::create(TableViewDataSource* dataSource, const Size& size, Node* container)
{
    auto* table = new (std::nothrow) TableView();
    if (table == nullptr || !table->initWithViewSize(size, container))
    {
        delete table;
        return nullptr;
    }
    table->autorelease();
    table->setDataSource(dataSource);
    table->updateCellPositions();
    table->updateContentSize();
    return table;
}

// A cell carries one reference with it as it passes between the two lists, so releasing every
// entry of both balances the retain made in addCellIfNecessary.
TableView::~TableView()
{
    for (TableViewCell* cell : _cellsUsed)
    {
        cell->release();
    }
    for (TableViewCell* cell : _cellsFreed)
    {
        cell->release();
    }
}

bool TableView::initWithViewSize(const Size& size, Node* container)
{
    if (!ScrollView::initWithViewSize(size, container))
    {
        return false;
    }
    _indices.clear();
    _vordering = VerticalFillOrder::BOTTOM_UP;
    setDirection(Direction::VERTICAL);
    // Qualified because this class's own setDelegate hides the inherited one and takes a different
    // type. The table has to be the scroll view's delegate for offset changes to reach the layout
    // pass, which passes them on to the user's delegate.
    ScrollView::setDelegate(this);
    return true;
}

std::string TableView::getDescription() const
{
    char text[64];
    std::snprintf(text, sizeof(text), "<TableView | Tag = %d>", _tag);
    return text;
}

// Stored positions do not depend on the fill order, only their mapping to container points does.
// With no cells in use there is nothing to move, and the next layout pass picks up the new order.
void TableView::setVerticalFillOrder(VerticalFillOrder order)
{
    if (_vordering == order)
    {
        return;
    }
    _vordering = order;
    if (!_cellsUsed.empty())
    {
        reloadData();
    }
}

// ---- Counts and geometry ----

ssize_t TableView::storedCellCount() const
{
    // The array holds one entry more than there are rows, the last being the total length: four
    // entries mean three rows.
    return _cellsPositions.empty() ? 0 : static_cast<ssize_t>(_cellsPositions.size()) - 1;
}

ssize_t TableView::cellCount()
{
    if (_dataSource == nullptr)
    {
        return 0;
    }
    // A count that changed without a reload must not walk past the stored positions.
    const ssize_t count = _dataSource->numberOfCellsInTableView(this);
    // With 10 stored rows, a source that now reports 12 gives 10 and one that reports 7 gives 7.
    // New rows appear only after reloadData.
    return std::max<ssize_t>(0, std::min(count, storedCellCount()));
}

Size TableView::cellSizeAt(ssize_t index)
{
    return _dataSource != nullptr ? _dataSource->tableCellSizeForIndex(this, index) : Size::ZERO;
}

// Builds running sums along the scroll axis: heights 40, 60 and 50 are stored as 0, 40, 100, 150.
// Row i thus spans entries i and i + 1, which searchIndexFromOffset relies on.
void TableView::updateCellPositions()
{
    ssize_t count = _dataSource != nullptr ? _dataSource->numberOfCellsInTableView(this) : 0;
    if (count < 0)
    {
        log("TableView: the data source reports %lld cells; showing none", static_cast<long long>(count));
        count = 0;
    }
    _cellsPositions.assign(static_cast<size_t>(count) + 1, 0.0f);
    float position = 0.0f;
    for (ssize_t i = 0; i < count; ++i)
    {
        _cellsPositions[static_cast<size_t>(i)] = position;
        const Size size = cellSizeAt(i);
        position += getDirection() == Direction::HORIZONTAL ? size.width : size.height;
    }
    _cellsPositions[static_cast<size_t>(count)] = position;
}

void TableView::updateContentSize()
{
    Size size = Size::ZERO;
    const ssize_t count = storedCellCount();
    if (count > 0)
    {
        const float total = _cellsPositions[static_cast<size_t>(count)];
        if (getDirection() == Direction::HORIZONTAL)
        {
            size = Size(total, _viewSize.height);
        }
        else
        {
            size = Size(_viewSize.width, total);
        }
    }
    setContentSize(size);

    // Jumps to the start of the list only after a direction change or when reloadData has reset
    // _oldDirection; otherwise the offset is left alone. It runs after setContentSize because
    // minContainerOffset depends on that size.
    if (_oldDirection != _direction)
    {
        if (_direction == Direction::HORIZONTAL)
        {
            setContentOffset(Vec2(0.0f, 0.0f));
        }
        else
        {
            // Aligns the container's top with the view's top. At scale 1, a view 300 high over
            // 1000 of content gives -700, and over 150 of content gives 150, so a short list hangs
            // from the top.
            setContentOffset(Vec2(0.0f, minContainerOffset().y));
        }
        _oldDirection = _direction;
    }
}

Vec2 TableView::axisOffsetFromIndex(ssize_t index) const
{
    // An index equal to the row count passes this check and yields the end of the last row.
    if (index < 0 || index >= static_cast<ssize_t>(_cellsPositions.size()))
    {
        return Vec2(0.0f, 0.0f);
    }
    const float position = _cellsPositions[static_cast<size_t>(index)];
    return getDirection() == Direction::HORIZONTAL ? Vec2(position, 0.0f) : Vec2(0.0f, position);
}

Vec2 TableView::offsetFromIndex(ssize_t index)
{
    Vec2 offset = axisOffsetFromIndex(index);
    if (_vordering == VerticalFillOrder::TOP_DOWN && _container != nullptr)
    {
        // Mirrors the row and subtracts its own height to reach its lower edge. In a container 150
        // high, a row starting at 40 and 60 high lands at 150 - 40 - 60 = 50.
        offset.y = _container->getContentSize().height - offset.y - cellSizeAt(index).height;
    }
    return offset;
}

ssize_t TableView::indexFromOffset(Vec2 offset)
{
    const ssize_t maxIdx = cellCount() - 1;
    if (_vordering == VerticalFillOrder::TOP_DOWN && _container != nullptr)
    {
        offset.y = _container->getContentSize().height - offset.y;
    }
    ssize_t index = searchIndexFromOffset(offset);
    if (index != -1)
    {
        index = std::max<ssize_t>(0, index);
        // Also catches an empty table, where the search answers 0 but maxIdx is -1, and rows the
        // data source has since dropped.
        if (index > maxIdx)
        {
            index = -1;
        }
    }
    return index;
}

// Both ends of a row count as inside, so a point on a shared edge goes to whichever row is probed
// first. With positions 0, 40, 100, 150, a search for 120 skips row 1 and finds row 2, -5 gives 0
// and 200 gives -1.
ssize_t TableView::searchIndexFromOffset(const Vec2& offset) const
{
    const float search = getDirection() == Direction::HORIZONTAL ? offset.x : offset.y;
    ssize_t low = 0;
    ssize_t high = storedCellCount() - 1;
    while (high >= low)
    {
        const ssize_t index = low + (high - low) / 2;
        const float cellStart = _cellsPositions[static_cast<size_t>(index)];
        const float cellEnd = _cellsPositions[static_cast<size_t>(index) + 1];
        if (search >= cellStart && search <= cellEnd)
        {
            return index;
        }
        if (search < cellStart)
        {
            high = index - 1;
        }
        else
        {
            low = index + 1;
        }
    }
    // Before the first row reads as the first row; past the last as none.
    return low <= 0 ? 0 : -1;
}

// ---- Index set ----

bool TableView::hasIndex(ssize_t index) const
{
    return std::binary_search(_indices.begin(), _indices.end(), index);
}

// Keeps the list ascending and free of duplicates, as the binary searches here require.
void TableView::insertIndex(ssize_t index)
{
    auto it = std::lower_bound(_indices.begin(), _indices.end(), index);
    if (it == _indices.end() || *it != index)
    {
        _indices.insert(it, index);
    }
}

void TableView::eraseIndex(ssize_t index)
{
    auto it = std::lower_bound(_indices.begin(), _indices.end(), index);
    if (it != _indices.end() && *it == index)
    {
        _indices.erase(it);
    }
}

// ---- Cells ----

TableViewCell* TableView::cellAtIndex(ssize_t idx)
{
    // The sorted index list rejects rows that are not shown without scanning the cells.
    if (!hasIndex(idx))
    {
        return nullptr;
    }
    for (TableViewCell* cell : _cellsUsed)
    {
        if (cell->getIdx() == idx)
        {
            return cell;
        }
    }
    return nullptr;
}

// The caller must get the cell retained before the autorelease pool drains. Returning it from
// tableCellAtIndex is enough, since addCellIfNecessary then retains it.
TableViewCell* TableView::dequeueCell()
{
    if (_cellsFreed.empty())
    {
        return nullptr;
    }
    TableViewCell* cell = _cellsFreed.front();
    _cellsFreed.erase(_cellsFreed.begin());
    // The free list's reference goes to the pool: the caller gets an autoreleased cell.
    cell->autorelease();
    return cell;
}

void TableView::updateCellAtIndex(ssize_t idx)
{
    if (idx < 0 || _dataSource == nullptr)
    {
        return;
    }
    const ssize_t count = cellCount();
    if (count == 0 || idx >= count)
    {
        return;
    }
    // The old cell is freed before the data source is asked, so dequeueCell can offer that cell
    // again for the same row.
    if (TableViewCell* shown = cellAtIndex(idx))
    {
        moveCellOutOfSight(shown);
    }
    TableViewCell* cell = _dataSource->tableCellAtIndex(this, idx);
    // The row stays out of _indices, so the next layout pass that covers it asks again.
    if (cell == nullptr)
    {
        log("TableView: the data source gave no cell for row %lld", static_cast<long long>(idx));
        return;
    }
    // The index has to be written first, because addCellIfNecessary records the row under
    // cell->getIdx().
    setIndexForCell(idx, cell);
    addCellIfNecessary(cell);
}

void TableView::setIndexForCell(ssize_t index, TableViewCell* cell)
{
    cell->setAnchorPoint(Vec2(0.0f, 0.0f));
    cell->setPosition(offsetFromIndex(index));
    cell->setIdx(index);
}

void TableView::addCellIfNecessary(TableViewCell* cell)
{
    if (cell->getParent() != _container && _container != nullptr)
    {
        _container->addChild(cell);
    }
    cell->retain();
    _cellsUsed.push_back(cell);
    insertIndex(cell->getIdx());
    // Appending can break the row order, for instance when scrolling back adds row 3 behind rows 4
    // to 6. The next layout pass sorts before it relies on the order.
    _isUsedCellsDirty = true;
}

void TableView::dropTouchedCell(bool unhighlight)
{
    if (_touchedCell == nullptr)
    {
        return;
    }
    TableViewCell* cell = _touchedCell;
    // Cleared before the callback, so a delegate that causes another drop does not get the same
    // cell reported twice.
    _touchedCell = nullptr;
    if (unhighlight && _tableViewDelegate != nullptr)
    {
        _tableViewDelegate->tableCellUnhighlight(this, cell);
    }
}

void TableView::moveCellOutOfSight(TableViewCell* cell)
{
    // A cell handed out again must not later be reported as the one the finger went down on.
    if (cell == _touchedCell)
    {
        dropTouchedCell(true);
    }
    if (_tableViewDelegate != nullptr)
    {
        _tableViewDelegate->tableCellWillRecycle(this, cell);
    }

    // The free list takes over the in-use reference.
    _cellsFreed.push_back(cell);
    auto it = std::find(_cellsUsed.begin(), _cellsUsed.end(), cell);
    if (it != _cellsUsed.end())
    {
        _cellsUsed.erase(it);
    }
    else
    {
        // A cell that was not in use brings no reference along, so the free list takes its own.
        cell->retain();
    }
    _isUsedCellsDirty = true;

    // Must come before reset, which overwrites the index with -1 and would leave the row marked as
    // shown.
    eraseIndex(cell->getIdx());
    cell->reset();

    if (cell->getParent() == _container && _container != nullptr)
    {
        _container->removeChild(cell, true);
    }
}

// Does not call moveCellOutOfSight, which would erase from _cellsUsed while it is being walked.
// Clearing that list afterwards releases nothing, since the references now belong to _cellsFreed.
void TableView::recycleAllCells()
{
    dropTouchedCell(true);
    for (TableViewCell* cell : _cellsUsed)
    {
        if (_tableViewDelegate != nullptr)
        {
            _tableViewDelegate->tableCellWillRecycle(this, cell);
        }
        // The free list takes over the in-use reference.
        _cellsFreed.push_back(cell);
        cell->reset();
        if (cell->getParent() == _container && _container != nullptr)
        {
            _container->removeChild(cell, true);
        }
    }
    _indices.clear();
    _cellsUsed.clear();
}

void TableView::reloadData()
{
    // Makes updateContentSize see a changed direction and scroll back to the start.
    _oldDirection = Direction::NONE;
    recycleAllCells();
    updateCellPositions();
    updateContentSize();
    if (cellCount() > 0)
    {
        // Rows already laid out by then are skipped through hasIndex, so this pass fills only what
        // is missing.
        scrollViewDidScroll(this);
    }
}

// ---- Layout pass ----

void TableView::scrollViewDidScroll(ScrollView* /*view*/)
{
    const ssize_t count = cellCount();
    if (count == 0 || _container == nullptr)
    {
        return;
    }

    if (_isUsedCellsDirty)
    {
        _isUsedCellsDirty = false;
        std::sort(_cellsUsed.begin(), _cellsUsed.end(),
                  [](const TableViewCell* a, const TableViewCell* b) { return a->getIdx() < b->getIdx(); });
    }

    if (_tableViewDelegate != nullptr)
    {
        _tableViewDelegate->scrollViewDidScroll(this);
    }

    Vec2 offset = getContentOffset() * -1.0f;
    const ssize_t maxIdx = std::max<ssize_t>(count - 1, 0);
    const float scaleX = _container->getScaleX();
    const float scaleY = _container->getScaleY();
    const bool topDown = _vordering == VerticalFillOrder::TOP_DOWN;

    // Top-down rows are counted from the view's upper edge. At scale 1, with 20 rows of 50, a view
    // 300 high and offset -700, the upper edge is at 1000, which mirrors to 0 and gives row 0. The
    // lower edge at 700 mirrors to 300 and gives row 6, so rows 0 to 6 are kept.
    if (topDown)
    {
        offset.y += _viewSize.height / scaleY;
    }
    ssize_t startIdx = indexFromOffset(offset);
    // An edge beyond the last row falls back to the last row, so the range is never empty.
    if (startIdx == -1)
    {
        startIdx = count - 1;
    }

    if (topDown)
    {
        offset.y -= _viewSize.height / scaleY;
    }
    else
    {
        offset.y += _viewSize.height / scaleY;
    }
    offset.x += _viewSize.width / scaleX;

    ssize_t endIdx = indexFromOffset(offset);
    if (endIdx == -1)
    {
        endIdx = count - 1;
    }

    // Both loops take cells only from the ends and stop at the first one to keep, which works
    // because the list was sorted above. Recycling before the fill loop lets dequeueCell reuse
    // these cells in the same pass: going from rows 0-6 to 2-8 frees two cells and needs two.
    while (!_cellsUsed.empty() && _cellsUsed.front()->getIdx() < startIdx)
    {
        moveCellOutOfSight(_cellsUsed.front());
    }
    while (!_cellsUsed.empty())
    {
        TableViewCell* cell = _cellsUsed.back();
        const ssize_t idx = cell->getIdx();
        if (idx > maxIdx || idx <= endIdx)
        {
            break;
        }
        moveCellOutOfSight(cell);
    }

    for (ssize_t i = startIdx; i <= endIdx; ++i)
    {
        if (!hasIndex(i))
        {
            updateCellAtIndex(i);
        }
    }
}

// ---- Touches ----

bool TableView::onTouchBegan(Touch* touch, Event* event)
{
    if (!isVisible() || !hasVisibleParents())
    {
        return false;
    }
    const bool result = ScrollView::onTouchBegan(touch, event);
    // A refused finger (outside the view, or one too many) says nothing about which cell is pressed.
    if (!result)
    {
        return false;
    }
    if (_touches.size() == 1)
    {
        const Vec2 point = getContainer()->convertTouchToNodeSpace(touch);
        const ssize_t index = indexFromOffset(point);
        // Stays null when the point is past the last row or the row has no cell, and then no tap
        // is reported.
        _touchedCell = index == -1 ? nullptr : cellAtIndex(index);
        if (_touchedCell != nullptr && _tableViewDelegate != nullptr)
        {
            _tableViewDelegate->tableCellHighlight(this, _touchedCell);
        }
    }
    else
    {
        // A second finger means a pinch, so the press on the cell is called off.
        dropTouchedCell(true);
    }
    return result;
}

void TableView::onTouchMoved(Touch* touch, Event* event)
{
    // The base class goes first because it tracks whether the finger has moved far enough to be a
    // drag, which turns the press into a scroll instead of a tap.
    ScrollView::onTouchMoved(touch, event);
    if (_touchedCell != nullptr && isTouchMoved())
    {
        dropTouchedCell(true);
    }
}

void TableView::onTouchEnded(Touch* touch, Event* event)
{
    if (_touchedCell != nullptr)
    {
        TableViewCell* cell = _touchedCell;
        // Forgotten before the delegate runs, so a reload from within tableCellTouched does not
        // unhighlight this cell a second time.
        _touchedCell = nullptr;
        if (isVisible() && _tableViewDelegate != nullptr)
        {
            Rect box = getBoundingBox();
            if (_parent != nullptr)
            {
                // The bounding box is in the parent's space while the touch location is in world
                // space, so the origin is converted before the test.
                box.origin = _parent->convertToWorldSpace(box.origin);
            }
            if (box.containsPoint(touch->getLocation()))
            {
                _tableViewDelegate->tableCellUnhighlight(this, cell);
                _tableViewDelegate->tableCellTouched(this, cell);
            }
        }
    }
    ScrollView::onTouchEnded(touch, event);
}

void TableView::onTouchCancelled(Touch* touch, Event* event)
{
    ScrollView::onTouchCancelled(touch, event);
    dropTouchedCell(true);
}

void TableView::onExit()
{
    // Dropped without an unhighlight call, unlike a cancelled touch.
    _touchedCell = nullptr;
    ScrollView::onExit();
}

} // namespace extension
} // namespace engine
