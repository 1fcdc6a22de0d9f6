/*
 * Keeps a row of pages whose resting places lie whole view widths away from the current page,
 * which rests at x = 0. Changes to the list or the size mark the layout dirty, and doLayout then
 * places and sizes the pages and picks the two boundary pages, without which scrollPages refuses
 * to move. Drags shift the row through scrollPages, and a release picks a target that scrollToPage
 * turns into a distance, a speed and a direction. The update of each frame spends that distance,
 * again through scrollPages, and fires the callback at the end.
 */
#include "engine/widgets/PageView.h"

#include "engine/platform/Touch.h"

#include <cmath>
#include <new>

namespace engine
{
namespace ui
{

namespace
{

constexpr float kSnapDuration = 0.2f;

} // namespace

PageView::PageView()
{
    setTouchEnabled(true);
}

PageView::~PageView() = default;

PageView* PageView::create()
{
    auto* view = new (std::nothrow) PageView();
    if (view != nullptr && view->init())
    {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

bool PageView::init()
{
    if (!Layout::init())
    {
        return false;
    }
    // The neighbours of the current page lie just outside the view; without clipping they would be
    // drawn beside it.
    setClippingEnabled(true);
    return true;
}

std::string PageView::getDescription() const
{
    return "PageView";
}

void PageView::onEnter()
{
    Layout::onEnter();
    // Snaps are moved by update alone, so without this a scrollToPage would set its state and
    // nothing would move.
    scheduleUpdate();
}

// ---- pages ----

void PageView::addPage(Layout* page)
{
    if (page == nullptr || _pages.contains(page))
    {
        return;
    }
    // The page joins the list only after the view has become its parent, so that every listed page
    // was accepted as a child.
    addChild(page);
    if (page->getParent() != this)
    {
        return; // refused (it has another parent)
    }
    _pages.pushBack(page);
    _doLayoutDirty = true;
}

void PageView::removePage(Layout* page)
{
    if (page == nullptr || !_pages.contains(page))
    {
        return;
    }
    // Held across both removals, since either may drop a reference to the page and removeChild
    // still needs it.
    page->retain();
    _pages.eraseObject(page);
    removeChild(page, true);
    page->release();
    // The boundary pages are not retained: never keep one that is gone.
    updateBoundaryPages();
    if (_pages.empty())
    {
        // Nothing is left to snap to.
        _isAutoScrolling = false;
    }
    _doLayoutDirty = true;
}

void PageView::removePageAtIndex(ptrdiff_t index)
{
    removePage(_pages.at(index));
}

void PageView::removeAllPages()
{
    // Taking pages from the back leaves the indexes of the others unchanged.
    while (!_pages.empty())
    {
        removePage(_pages.back());
    }
}

void PageView::onSizeChanged()
{
    Layout::onSizeChanged();
    // The left edge stays at 0, so only the right limit of the scroll range follows the width.
    _rightBoundary = _contentSize.width;
    _doLayoutDirty = true;
}

void PageView::updateAllPagesPosition()
{
    const ptrdiff_t count = _pages.size();
    if (count <= 0)
    {
        _curPageIdx = 0;
        return;
    }
    // Removals can leave the index past the end; the last page becomes the current one then.
    if (_curPageIdx >= count)
    {
        _curPageIdx = count - 1;
    }
    const float width = _contentSize.width;
    for (ptrdiff_t i = 0; i < count; ++i)
    {
        // Places count from the current page: with three pages, a width of 300 and index 1, they
        // are -300, 0 and 300.
        _pages.at(i)->setPosition(static_cast<float>(i - _curPageIdx) * width, 0.0f);
    }
}

void PageView::updateAllPagesSize()
{
    for (Layout* page : _pages)
    {
        page->setContentSize(_contentSize);
    }
}

void PageView::updateBoundaryPages()
{
    _leftBoundaryChild = _pages.front();
    _rightBoundaryChild = _pages.back();
}

void PageView::doLayout()
{
    // Without this guard, a layout pass in the middle of a drag or a snap would put the pages back
    // on their resting places.
    if (!_doLayoutDirty)
    {
        return;
    }
    updateAllPagesPosition();
    updateAllPagesSize();
    updateBoundaryPages();
    _doLayoutDirty = false;
}

// ---- moving ----

void PageView::movePages(float offset)
{
    for (Layout* page : _pages)
    {
        page->setPosition(page->getPosition().x + offset, page->getPosition().y);
    }
}

// Moves the row by the offset, or by less where an edge page would leave its boundary, and returns
// false when it was stopped or cannot move. With the first page's left edge at -20, a step of +50
// to the right would reach 30, past 0, so the pages move by 20 only.
bool PageView::scrollPages(float touchOffset)
{
    if (_pages.empty() || _leftBoundaryChild == nullptr || _rightBoundaryChild == nullptr)
    {
        return false;
    }
    // Only the edge on the side of the last drag step is tested.
    if (_touchMoveDirection == TouchDirection::RIGHT)
    {
        const float left = _leftBoundaryChild->getLeftBoundary();
        if (left + touchOffset >= _leftBoundary)
        {
            movePages(_leftBoundary - left);
            return false;
        }
    }
    else
    {
        const float right = _rightBoundaryChild->getRightBoundary();
        if (right + touchOffset <= _rightBoundary)
        {
            movePages(_rightBoundary - right);
            return false;
        }
    }
    movePages(touchOffset);
    return true;
}

void PageView::scrollToPage(ptrdiff_t index)
{
    if (index < 0 || index >= _pages.size())
    {
        return;
    }
    // The index changes when the snap starts, so getCurPageIndex already names the target while
    // the pages still move.
    _curPageIdx = index;
    const float x = _pages.at(index)->getPosition().x;
    _autoScrollDistance = -x;
    // The speed is chosen so that each snap takes the same time: a page at x = 120 gives a
    // distance of -120 and a speed of 600 per second. A page already at 0 gives zero for both, and
    // the next update ends the snap and reports it.
    _autoScrollSpeed = std::fabs(x) / kSnapDuration;
    _autoScrollDirection = x < 0.0f ? TouchDirection::RIGHT : TouchDirection::LEFT;
    _isAutoScrolling = true;
}

void PageView::update(float dt)
{
    if (!_isAutoScrolling)
    {
        return;
    }
    const float step = _autoScrollSpeed * dt;
    bool ended = false;
    if (_autoScrollDirection == TouchDirection::LEFT)
    {
        // The last step covers just the distance left, so the page does not overshoot: with -5 to
        // go and a step of 10, the pages move by -5.
        if (_autoScrollDistance + step >= 0.0f)
        {
            scrollPages(_autoScrollDistance);
            _autoScrollDistance = 0.0f;
            _isAutoScrolling = false;
            ended = true;
        }
        else
        {
            _autoScrollDistance += step;
            scrollPages(-step);
        }
    }
    else
    {
        if (_autoScrollDistance - step <= 0.0f)
        {
            scrollPages(_autoScrollDistance);
            _autoScrollDistance = 0.0f;
            _isAutoScrolling = false;
            ended = true;
        }
        else
        {
            _autoScrollDistance -= step;
            scrollPages(step);
        }
    }
    if (ended)
    {
        // This stays the last action of the update, because the view may be gone when it returns.
        pageTurningEvent();
    }
}

void PageView::pageTurningEvent()
{
    // A callback may drop the last outside reference to this view.
    retain();
    if (_eventCallback)
    {
        _eventCallback(this, static_cast<int>(EventType::TURNING));
    }
    // If the callback gave up the last other reference, this destroys the view, so no member may
    // be used afterwards.
    release();
}

// ---- touch ----

void PageView::handleMoveLogic(Touch* touch)
{
    // A step without sideways travel keeps the previous direction, which scrollPages needs to
    // choose the edge it tests.
    const float offset = touch->getLocation().x - touch->getPreviousLocation().x;
    if (offset < 0.0f)
    {
        _touchMoveDirection = TouchDirection::LEFT;
    }
    else if (offset > 0.0f)
    {
        _touchMoveDirection = TouchDirection::RIGHT;
    }
    scrollPages(offset);
}

void PageView::handleReleaseLogic(Touch* /*touch*/)
{
    if (_pages.empty())
    {
        return;
    }
    Layout* current = _pages.at(static_cast<ptrdiff_t>(_curPageIdx));
    if (current == nullptr)
    {
        return;
    }
    const float x = current->getPosition().x;
    // Half a width decides the turn: at a width of 300, a page released at x = -160 gives way to
    // the next one, while one at -100 snaps back. On the first or last page there is no neighbour
    // to turn to, so the row is moved back at once, without a snap or an event.
    const float threshold = _contentSize.width * 0.5f;
    const ptrdiff_t count = _pages.size();
    if (x <= -threshold)
    {
        if (_curPageIdx >= count - 1)
        {
            scrollPages(-x);
        }
        else
        {
            scrollToPage(static_cast<ptrdiff_t>(_curPageIdx) + 1);
        }
    }
    else if (x >= threshold)
    {
        if (_curPageIdx <= 0)
        {
            scrollPages(-x);
        }
        else
        {
            scrollToPage(static_cast<ptrdiff_t>(_curPageIdx) - 1);
        }
    }
    else
    {
        scrollToPage(static_cast<ptrdiff_t>(_curPageIdx));
    }
}

void PageView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    // Pages turn sideways: only horizontal travel takes a child's touch over.
    interceptChildTouch(event, sender, touch, _childFocusCancelOffset, true);
}

// ---- cloning ----

Widget* PageView::createCloneInstance()
{
    return PageView::create();
}

void PageView::copyClonedWidgetChildren(Widget* widget)
{
    auto* model = dynamic_cast<PageView*>(widget);
    if (model == nullptr)
    {
        return;
    }
    // The loop walks a copy of the list, so it does not depend on the model's own list while the
    // pages are being cloned.
    const Vector<Layout*> pages = model->_pages;
    for (Layout* page : pages)
    {
        if (auto* copy = dynamic_cast<Layout*>(page->clone()))
        {
            addPage(copy);
        }
    }
}

void PageView::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<PageView*>(widget);
    if (model == nullptr)
    {
        return;
    }
    Layout::copySpecialProperties(widget);
    // The clone reports to the same callback as its model; the current page and a running snap are
    // not copied here.
    _eventCallback = model->_eventCallback;
}

} // namespace ui
} // namespace engine
