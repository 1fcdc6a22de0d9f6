#pragma once

#include "engine/core/Vector.h"
#include "engine/widgets/Layout.h"

#include <cstdint>
#include <string>

namespace engine
{
namespace ui
{

// Full-size pages side by side, one shown at a time. A drag moves all pages together (never past the first or
// the last); on release the view snaps to the next, the previous or the same page in 0.2 s and then reports
// TURNING. Touches that start inside a page are taken over after 5 points of horizontal movement.
class PageView : public Layout
{
public:
    enum class TouchDirection : int
    {
        LEFT = 0,
        RIGHT = 1,
    };

    enum class EventType : int
    {
        TURNING = 0,
    };

    static PageView* create();

    ~PageView() override;

    // ---- Node ----
    std::string getDescription() const override;
    void onEnter() override;
    void update(float dt) override;
    bool init() override;

    // ---- Widget ----
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;

    // ---- Layout: the pages are placed by the view itself ----
    void setLayoutType(Type /*type*/) override {}
    Type getLayoutType() const override { return Type::ABSOLUTE; }
    void doLayout() override;

    // ---- pages ----
    // A null page, or one already listed, is ignored.
    void addPage(Layout* page);
    // Takes the page out of the list and off the view.
    void removePage(Layout* page);
    void removePageAtIndex(ptrdiff_t index);
    void removeAllPages();
    // Starts a snap to the page; an index out of range is ignored.
    void scrollToPage(ptrdiff_t index);
    ptrdiff_t getCurPageIndex() const { return static_cast<ptrdiff_t>(_curPageIdx); }
    const Vector<Layout*>& getPages() const { return _pages; }
    Layout* getPage(ptrdiff_t index) const { return _pages.at(index); }
    bool isAutoScrolling() const { return _isAutoScrolling; }

    virtual bool scrollPages(float touchOffset);

protected:
    PageView();

    void handleMoveLogic(Touch* touch) override;
    void handleReleaseLogic(Touch* touch) override;

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    void movePages(float offset);
    void updateAllPagesPosition();
    void updateAllPagesSize();
    void updateBoundaryPages();
    void pageTurningEvent();

    bool _isAutoScrolling = false;
    float _autoScrollDistance = 0.0f;
    float _autoScrollSpeed = 0.0f;
    TouchDirection _autoScrollDirection = TouchDirection::LEFT;
    int64_t _curPageIdx = 0;
    Vector<Layout*> _pages;
    TouchDirection _touchMoveDirection = TouchDirection::LEFT;
    Widget* _leftBoundaryChild = nullptr;  // the first page; not retained
    Widget* _rightBoundaryChild = nullptr; // the last page; not retained
    float _leftBoundary = 0.0f;
    float _rightBoundary = 0.0f;
    float _childFocusCancelOffset = 5.0f;
};

} // namespace ui
} // namespace engine
