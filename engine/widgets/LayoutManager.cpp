/*
 * Turns the layout parameters of a container's children into positions, either in a row, in a
 * column, or against edges and named siblings. The two linear passes walk the children once,
 * carrying a running boundary from each placed child to the next. The relative pass first collects
 * and retains its children, then sweeps over them until nothing more can be placed, passing the
 * current child and its computed position between methods through member fields. Y grows upwards,
 * and a position is where the child's anchor point lands, so each formula shifts an edge by the
 * anchor's share of the size.
 */
#include "engine/widgets/LayoutManager.h"

#include "engine/widgets/LayoutParameter.h"
#include "engine/widgets/LayoutProtocol.h"
#include "engine/widgets/Widget.h"

#include <new>

namespace engine
{
namespace ui
{

namespace
{

// Passes a failed allocation through as null. Otherwise the autorelease pool owns the object, so a
// caller keeping it longer must retain it.
template <class T> T* autoreleased(T* manager)
{
    if (manager != nullptr)
    {
        manager->autorelease();
    }
    return manager;
}

// A placement may run code of the children; keep them alive over the whole pass.
class RetainedElements
{
public:
    // Copies the list before retaining, so the destructor releases exactly these nodes even if the
    // container's own list changes during the pass.
    explicit RetainedElements(const std::vector<Node*>& elements) : _elements(elements)
    {
        for (Node* node : _elements)
        {
            node->retain();
        }
    }
    ~RetainedElements()
    {
        for (Node* node : _elements)
        {
            node->release();
        }
    }
    // A copy would release the same nodes a second time.
    RetainedElements(const RetainedElements&) = delete;
    RetainedElements& operator=(const RetainedElements&) = delete;

    const std::vector<Node*>& get() const { return _elements; }

private:
    std::vector<Node*> _elements;
};

// Null means the child takes no part in a linear pass. The type tag is fixed at construction,
// which is what the static_cast relies on.
LinearLayoutParameter* linearParameterOf(LayoutParameter* parameter)
{
    if (parameter == nullptr || parameter->getLayoutType() != LayoutParameter::Type::LINEAR)
    {
        return nullptr;
    }
    return static_cast<LinearLayoutParameter*>(parameter);
}

// Reads the parameter afresh on each call, so one swapped for another kind during a pass comes
// back as null; callers check for that each time.
RelativeLayoutParameter* relativeParameterOf(Widget* widget)
{
    LayoutParameter* parameter = widget->getLayoutParameter();
    if (parameter == nullptr || parameter->getLayoutType() != LayoutParameter::Type::RELATIVE)
    {
        return nullptr;
    }
    return static_cast<RelativeLayoutParameter*>(parameter);
}

} // namespace

// ---- horizontal ----

LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create()
{
    return autoreleased(new (std::nothrow) LinearHorizontalLayoutManager());
}

// Only Widget children with a linear parameter are placed; others are skipped and take up no room
// in the row.
void LinearHorizontalLayoutManager::doLayout(LayoutProtocol* layout)
{
    if (layout == nullptr)
    {
        return;
    }
    const Size layoutSize = layout->getLayoutContentSize();
    const RetainedElements elements(layout->getLayoutElements());
    float leftBoundary = 0.0f;
    for (Node* node : elements.get())
    {
        auto* child = dynamic_cast<Widget*>(node);
        if (child == nullptr)
        {
            continue;
        }
        LinearLayoutParameter* parameter = linearParameterOf(child->getLayoutParameter());
        if (parameter == nullptr)
        {
            continue;
        }
        const Vec2 anchor = child->getAnchorPoint();
        const Size size = child->getContentSize();
        // Puts the child's left edge on the boundary: with boundary 0, width 100 and anchor 0.5, x
        // is 50.
        float x = leftBoundary + anchor.x * size.width;
        float y = 0.0f;
        switch (parameter->getGravity())
        {
        case LinearLayoutParameter::LinearGravity::BOTTOM:
            y = anchor.y * size.height;
            break;
        case LinearLayoutParameter::LinearGravity::CENTER_VERTICAL:
            // Centres the child whatever its anchor: layout height 200, child height 50 and anchor
            // 0 give 100 - 25 = 75, so it spans 75 to 125.
            y = layoutSize.height * 0.5f - size.height * (0.5f - anchor.y);
            break;
        // TOP, NONE and gravities meant for the other direction all end up at the top edge.
        default:
            y = layoutSize.height - (1.0f - anchor.y) * size.height;
            break;
        }
        const Margin& margin = parameter->getMargin();
        x += margin.left;
        y -= margin.top;
        child->setPosition(Vec2(x, y));
        // Must follow setPosition, because the boundary is read back from the moved child. It
        // already includes the left margin, so only the right one is added.
        leftBoundary = child->getRightBoundary() + margin.right;
    }
}

// ---- vertical ----

LinearVerticalLayoutManager* LinearVerticalLayoutManager::create()
{
    return autoreleased(new (std::nothrow) LinearVerticalLayoutManager());
}

// Accepts any node that offers a layout parameter, not just a Widget, and so works out the lower
// edge from position, anchor and size itself.
void LinearVerticalLayoutManager::doLayout(LayoutProtocol* layout)
{
    if (layout == nullptr)
    {
        return;
    }
    const Size layoutSize = layout->getLayoutContentSize();
    const RetainedElements elements(layout->getLayoutElements());
    // Starts at the container's height and shrinks, as the column is filled downwards.
    float topBoundary = layoutSize.height;
    for (Node* node : elements.get())
    {
        auto* protocol = dynamic_cast<LayoutParameterProtocol*>(node);
        if (protocol == nullptr)
        {
            continue;
        }
        LinearLayoutParameter* parameter = linearParameterOf(protocol->getLayoutParameter());
        if (parameter == nullptr)
        {
            continue;
        }
        const Vec2 anchor = node->getAnchorPoint();
        const Size size = node->getContentSize();
        float y = topBoundary - (1.0f - anchor.y) * size.height;
        float x = 0.0f;
        switch (parameter->getGravity())
        {
        case LinearLayoutParameter::LinearGravity::RIGHT:
            x = layoutSize.width - (1.0f - anchor.x) * size.width;
            break;
        case LinearLayoutParameter::LinearGravity::CENTER_HORIZONTAL:
            x = layoutSize.width * 0.5f - size.width * (0.5f - anchor.x);
            break;
        // LEFT, NONE and gravities meant for the other direction all end up at the left edge.
        default:
            x = anchor.x * size.width;
            break;
        }
        const Margin& margin = parameter->getMargin();
        x += margin.left;
        y -= margin.top;
        node->setPosition(x, y);
        // The child's lower edge less its bottom margin. From a boundary of 300, height 40, anchor
        // 0.5 and top margin 10 give y = 270; the lower edge is 250, and a bottom margin of 5
        // leaves 245 for the next child.
        topBoundary = (node->getPosition().y - node->getAnchorPoint().y * node->getContentSize().height) -
                      margin.bottom;
    }
}

// ---- relative ----

RelativeLayoutManager* RelativeLayoutManager::create()
{
    return autoreleased(new (std::nothrow) RelativeLayoutManager());
}

// A finished pass has already emptied the list, so this releases widgets only when a pass did not
// reach its end.
RelativeLayoutManager::~RelativeLayoutManager()
{
    clearWidgets();
}

// Gives back the references taken in getAllWidgets. Emptying the list afterwards keeps a second
// call from releasing them again.
void RelativeLayoutManager::clearWidgets()
{
    for (Widget* widget : _widgets)
    {
        widget->release();
    }
    _widgets.clear();
}

// Rebuilds the working list and its count for a new pass. Only children listed here can be placed
// or be found as a named sibling.
void RelativeLayoutManager::getAllWidgets(LayoutProtocol* layout)
{
    clearWidgets();
    _unplacedCount = 0;
    for (Node* node : layout->getLayoutElements())
    {
        auto* child = dynamic_cast<Widget*>(node);
        if (child == nullptr)
        {
            continue;
        }
        // A child whose relative parameter was replaced by another kind since it was added has no
        // alignment to follow: it stays where it is.
        RelativeLayoutParameter* parameter = relativeParameterOf(child);
        if (parameter == nullptr)
        {
            continue;
        }
        // The flag lives in the parameter and survives from the previous pass; left set, it would
        // make doLayout skip the child.
        parameter->_placed = false;
        ++_unplacedCount;
        child->retain();
        _widgets.push_back(child);
    }
}

// Finds the sibling whose own name equals the one this widget refers to; the first match wins when
// names repeat. A widget naming itself gets itself back, and then waits on its own flag.
Widget* RelativeLayoutManager::getRelativeWidget(Widget* widget)
{
    RelativeLayoutParameter* parameter = relativeParameterOf(widget);
    if (parameter == nullptr)
    {
        return nullptr;
    }
    const std::string& relativeName = parameter->getRelativeToWidgetName();
    if (relativeName.empty())
    {
        return nullptr;
    }
    for (Widget* sibling : _widgets)
    {
        RelativeLayoutParameter* siblingParameter = relativeParameterOf(sibling);
        if (siblingParameter != nullptr && siblingParameter->getRelativeName() == relativeName)
        {
            // Second result, valid only when a sibling is returned: a failed search leaves the
            // value of an earlier one.
            _relativeWidgetLP = siblingParameter;
            return sibling;
        }
    }
    return nullptr;
}

// Computes the position without margins into the final position fields. False means the child
// cannot be placed in this sweep, because its sibling is still waiting or its parameter is no
// longer relative.
bool RelativeLayoutManager::calculateFinalPositionWithRelativeWidget(LayoutProtocol* layout)
{
    using Align = RelativeLayoutParameter::RelativeAlign;

    _finalPositionX = 0.0f;
    _finalPositionY = 0.0f;
    Widget* sibling = getRelativeWidget(_widget);
    const Size layoutSize = layout->getLayoutContentSize();
    RelativeLayoutParameter* parameter = relativeParameterOf(_widget);
    if (parameter == nullptr)
    {
        return false;
    }
    const Vec2 anchor = _widget->getAnchorPoint();
    const Size size = _widget->getContentSize();
    const float w = size.width;
    const float h = size.height;
    const float W = layoutSize.width;
    const float H = layoutSize.height;

    const Align align = parameter->getAlign();
    const int alignValue = static_cast<int>(align);
    // Relies on the sibling alignments being numbered without gaps from first to last; one added
    // outside this range would not wait for its sibling.
    if (alignValue >= static_cast<int>(Align::ABOVE_LEFT_ALIGNED) &&
        alignValue <= static_cast<int>(Align::BELOW_RIGHT_ALIGNED))
    {
        if (sibling == nullptr)
        {
            // With no such sibling there is nothing to wait for: the child counts as placed, at
            // the origin shifted by its margins.
            return true;
        }
        if (_relativeWidgetLP != nullptr && !_relativeWidgetLP->_placed)
        {
            // The sibling's edges are still those from before this pass, so the child waits for a
            // later sweep.
            return false;
        }
    }

    float L = 0.0f;
    float R = 0.0f;
    float T = 0.0f;
    float B = 0.0f;
    Size siblingSize;
    if (sibling != nullptr)
    {
        L = sibling->getLeftBoundary();
        R = sibling->getRightBoundary();
        T = sibling->getTopBoundary();
        B = sibling->getBottomBoundary();
        siblingSize = sibling->getContentSize();
    }
    const float sw = siblingSize.width;
    const float sh = siblingSize.height;

    // For example, PARENT_TOP_RIGHT in a layout 400 wide puts a child 100 wide with anchor 0.5 at
    // x = 400 - 50 = 350, its right edge on the layout's.
    switch (align)
    {
    case Align::NONE:
    case Align::PARENT_TOP_LEFT:
        _finalPositionX = anchor.x * w;
        _finalPositionY = H - (1.0f - anchor.y) * h;
        break;
    case Align::PARENT_TOP_CENTER:
        _finalPositionX = W * 0.5f - w * (0.5f - anchor.x);
        _finalPositionY = H - (1.0f - anchor.y) * h;
        break;
    case Align::PARENT_TOP_RIGHT:
        _finalPositionX = W - (1.0f - anchor.x) * w;
        _finalPositionY = H - (1.0f - anchor.y) * h;
        break;
    case Align::PARENT_LEFT_CENTER:
        _finalPositionX = anchor.x * w;
        _finalPositionY = H * 0.5f - h * (0.5f - anchor.y);
        break;
    case Align::PARENT_CENTER:
        _finalPositionX = W * 0.5f - w * (0.5f - anchor.x);
        _finalPositionY = H * 0.5f - h * (0.5f - anchor.y);
        break;
    case Align::PARENT_RIGHT_CENTER:
        _finalPositionX = W - (1.0f - anchor.x) * w;
        _finalPositionY = H * 0.5f - h * (0.5f - anchor.y);
        break;
    case Align::PARENT_BOTTOM_LEFT:
        _finalPositionX = anchor.x * w;
        _finalPositionY = anchor.y * h;
        break;
    case Align::PARENT_BOTTOM_CENTER:
        _finalPositionX = W * 0.5f - w * (0.5f - anchor.x);
        _finalPositionY = anchor.y * h;
        break;
    case Align::PARENT_BOTTOM_RIGHT:
        _finalPositionX = W - (1.0f - anchor.x) * w;
        _finalPositionY = anchor.y * h;
        break;
    case Align::ABOVE_LEFT_ALIGNED:
        _finalPositionX = L + anchor.x * w;
        _finalPositionY = T + anchor.y * h;
        break;
    case Align::ABOVE_CENTERED:
        // Lines up the two centres: a sibling with left edge 50 and width 200, and a child of
        // width 100 with anchor 0.5, give 50 + 100 + 50 - 50 = 150.
        _finalPositionX = L + sw * 0.5f + anchor.x * w - w * 0.5f;
        _finalPositionY = T + anchor.y * h;
        break;
    case Align::ABOVE_RIGHT_ALIGNED:
        _finalPositionX = R - (1.0f - anchor.x) * w;
        _finalPositionY = T + anchor.y * h;
        break;
    case Align::LEFT_OF_TOP_ALIGNED:
        _finalPositionX = L - (1.0f - anchor.x) * w;
        _finalPositionY = T - (1.0f - anchor.y) * h;
        break;
    case Align::LEFT_OF_CENTERED:
        _finalPositionX = L - (1.0f - anchor.x) * w;
        _finalPositionY = B + sh * 0.5f + anchor.y * h - h * 0.5f;
        break;
    case Align::LEFT_OF_BOTTOM_ALIGNED:
        _finalPositionX = L - (1.0f - anchor.x) * w;
        _finalPositionY = B + anchor.y * h;
        break;
    case Align::RIGHT_OF_TOP_ALIGNED:
        _finalPositionX = R + anchor.x * w;
        _finalPositionY = T - (1.0f - anchor.y) * h;
        break;
    case Align::RIGHT_OF_CENTERED:
        _finalPositionX = R + anchor.x * w;
        _finalPositionY = B + sh * 0.5f + anchor.y * h - h * 0.5f;
        break;
    case Align::RIGHT_OF_BOTTOM_ALIGNED:
        _finalPositionX = R + anchor.x * w;
        _finalPositionY = B + anchor.y * h;
        break;
    case Align::BELOW_LEFT_ALIGNED:
        _finalPositionX = L + anchor.x * w;
        _finalPositionY = B - (1.0f - anchor.y) * h;
        break;
    case Align::BELOW_CENTERED:
        _finalPositionX = L + sw * 0.5f + anchor.x * w - w * 0.5f;
        _finalPositionY = B - (1.0f - anchor.y) * h;
        break;
    case Align::BELOW_RIGHT_ALIGNED:
        _finalPositionX = R - (1.0f - anchor.x) * w;
        _finalPositionY = B - (1.0f - anchor.y) * h;
        break;
    // setAlign takes any number, so a value outside the enum can arrive here; the child then goes
    // to the origin, and no margin is applied.
    default:
        break;
    }
    return true;
}

// Adds the child's own margin to the computed position, pushing it away from the edge it is
// aligned to. An axis on which the child is centred gets no margin, so PARENT_CENTER ignores all
// four.
void RelativeLayoutManager::calculateFinalPositionWithRelativeAlign()
{
    using Align = RelativeLayoutParameter::RelativeAlign;

    RelativeLayoutParameter* parameter = relativeParameterOf(_widget);
    if (parameter == nullptr)
    {
        return;
    }
    const Margin& margin = parameter->getMargin();
    switch (parameter->getAlign())
    {
    case Align::NONE:
    case Align::PARENT_TOP_LEFT:
    case Align::PARENT_LEFT_CENTER:
    case Align::PARENT_BOTTOM_LEFT:
    case Align::ABOVE_LEFT_ALIGNED:
    case Align::RIGHT_OF_TOP_ALIGNED:
    case Align::RIGHT_OF_CENTERED:
    case Align::RIGHT_OF_BOTTOM_ALIGNED:
    case Align::BELOW_LEFT_ALIGNED:
        _finalPositionX += margin.left;
        break;
    case Align::PARENT_TOP_RIGHT:
    case Align::PARENT_RIGHT_CENTER:
    case Align::PARENT_BOTTOM_RIGHT:
    case Align::ABOVE_RIGHT_ALIGNED:
    case Align::LEFT_OF_TOP_ALIGNED:
    case Align::LEFT_OF_CENTERED:
    case Align::LEFT_OF_BOTTOM_ALIGNED:
    case Align::BELOW_RIGHT_ALIGNED:
        // Continuing the example of x = 350, a right margin of 10 moves the child to 340.
        _finalPositionX -= margin.right;
        break;
    default:
        break;
    }
    switch (parameter->getAlign())
    {
    case Align::NONE:
    case Align::PARENT_TOP_LEFT:
    case Align::PARENT_TOP_CENTER:
    case Align::PARENT_TOP_RIGHT:
    case Align::LEFT_OF_TOP_ALIGNED:
    case Align::RIGHT_OF_TOP_ALIGNED:
    case Align::BELOW_LEFT_ALIGNED:
    case Align::BELOW_CENTERED:
    case Align::BELOW_RIGHT_ALIGNED:
        _finalPositionY -= margin.top;
        break;
    case Align::PARENT_BOTTOM_LEFT:
    case Align::PARENT_BOTTOM_CENTER:
    case Align::PARENT_BOTTOM_RIGHT:
    case Align::ABOVE_LEFT_ALIGNED:
    case Align::ABOVE_CENTERED:
    case Align::ABOVE_RIGHT_ALIGNED:
    case Align::LEFT_OF_BOTTOM_ALIGNED:
    case Align::RIGHT_OF_BOTTOM_ALIGNED:
        _finalPositionY += margin.bottom;
        break;
    default:
        break;
    }
}

// Sweeps over the children until all are placed or a sweep places none. Children listed after the
// siblings they name need one sweep; a chain of three listed in reverse needs three, one child
// placed in each.
void RelativeLayoutManager::doLayout(LayoutProtocol* layout)
{
    if (layout == nullptr)
    {
        return;
    }
    getAllWidgets(layout);
    // The count limits the number of sweeps rather than tracking children: it drops by one per
    // sweep, however many were placed.
    while (_unplacedCount > 0)
    {
        bool placedAny = false;
        bool allPlaced = true;
        for (Widget* widget : _widgets)
        {
            // Both calculation methods read the current child from this field, so it must be set
            // before they run.
            _widget = widget;
            RelativeLayoutParameter* parameter = relativeParameterOf(widget);
            if (parameter == nullptr || parameter->_placed)
            {
                continue;
            }
            if (!calculateFinalPositionWithRelativeWidget(layout))
            {
                allPlaced = false;
                continue;
            }
            calculateFinalPositionWithRelativeAlign();
            widget->setPosition(Vec2(_finalPositionX, _finalPositionY));
            // Set only after the child has moved, since children naming it read its edges once
            // they see the flag.
            parameter->_placed = true;
            placedAny = true;
        }
        --_unplacedCount;
        // Further passes would change nothing: every child is placed, or the rest wait on each other.
        if (allPlaced || !placedAny)
        {
            break;
        }
    }
    // Neither pointer holds a reference of its own, so both are dropped before the widgets are
    // released.
    _widget = nullptr;
    _relativeWidgetLP = nullptr;
    clearWidgets();
}

} // namespace ui
} // namespace engine
