#pragma once

#include "engine/controls/ScrollView.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/Touch.h"

#include "game/common/NodeUtility.h"
#include "game/ui/CScrollMark.h"

#include <functional>

// Touches on the menu's window stay in the menu (a swallowing listener on `layer`); the rest reach the menu's
// backdrop, which closes it. `window` is the layer's member, read at each touch.
inline void keepTouchesOnWindow(engine::Node* layer, engine::Node* const& window)
{
    engine::Node* const* held = &window;
    addSwallowingTouchListener(
        layer,
        [held](engine::Touch* touch, engine::Event*)
        {
            engine::Node* frame = *held;
            if (frame == nullptr)
            {
                return false;
            }
            const engine::Vec2 point = frame->convertTouchToNodeSpace(touch);
            const engine::Size size = frame->getContentSize();
            return engine::Rect(0.0f, 0.0f, size.width, size.height).containsPoint(point);
        });
}

// Where a menu's grid view of three whole rows stands: under the category buttons, with room for the scroll
// mark under it.
constexpr float kGridViewBottom = 210.0f;

// A menu's category buttons (tags 1 to 5 on its screen layer, their badges 100 higher): hidden while a window
// opened from the menu stands over them, so that window's close tab is the only tab there. Shown again, the
// badges stay hidden until the menu sets them up.
inline void setCategoryTabsVisible(engine::Node* screenLayer, bool visible)
{
    for (int tag = 1; tag <= 5; ++tag)
    {
        if (engine::Node* tab = screenLayer->getChildByTag(tag))
        {
            tab->setVisible(visible);
        }
        if (engine::Node* badge = screenLayer->getChildByTag(100 + tag); badge != nullptr && !visible)
        {
            badge->setVisible(false);
        }
    }
}

// The vertical scroll view of a menu's grid: as wide as the window, `height` high, `bottom` above the
// window's bottom edge, under the window's other children, with its scroll mark.
inline engine::extension::ScrollView* addGridScrollView(engine::Node* window, float height, float bottom)
{
    auto* view =
        engine::extension::ScrollView::create(engine::Size(window->getContentSize().width, height), nullptr);
    if (view == nullptr)
    {
        return nullptr;
    }
    view->setAnchorPoint(engine::Vec2::ZERO);
    view->setDirection(engine::extension::ScrollView::Direction::VERTICAL);
    view->setPosition(engine::Vec2(0.0f, bottom));
    window->addChild(view, 4);
    CScrollMark::createUnder(view);
    return view;
}

// The press of a button in a menu's scrolling grid. The listener does not swallow, so the scroll view keeps
// scrolling on the same touches: a finger that moves 10 points or more is scrolling and releases the button.
// A lift hides the button's new mark and, when still on the button, selects it.
//
// Button: isEnabled, hitTest(touch), setPressed(bool), hideNewMark. `pressed` is the owner's member and must
// outlive the container.
template <class Button>
void addGridPressListener(engine::extension::ScrollView* view, Button*& pressed,
                          std::function<void(Button*)> onSelected)
{
    constexpr float kPressSlopSquared = 100.0f;
    Button** held = &pressed;
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [view, held](engine::Touch* touch, engine::Event*)
    {
        *held = nullptr;
        const engine::Vec2 point = view->convertTouchToNodeSpace(touch);
        const engine::Size size = view->getViewSize();
        if (!engine::Rect(0.0f, 0.0f, size.width, size.height).containsPoint(point))
        {
            return true;
        }
        for (engine::Node* child : view->getContainer()->getChildren())
        {
            auto* button = dynamic_cast<Button*>(child);
            if (button != nullptr && button->isEnabled() && button->hitTest(touch))
            {
                button->setPressed(true);
                *held = button;
                break;
            }
        }
        return true;
    };
    listener->onTouchMoved = [held](engine::Touch* touch, engine::Event*)
    {
        if (*held != nullptr &&
            touch->getLocation().distanceSquared(touch->getStartLocation()) >= kPressSlopSquared)
        {
            (*held)->setPressed(false);
            *held = nullptr;
        }
    };
    listener->onTouchEnded = [held, onSelected](engine::Touch* touch, engine::Event*)
    {
        Button* button = *held;
        if (button == nullptr)
        {
            return;
        }
        *held = nullptr;
        button->setPressed(false);
        button->hideNewMark();
        if (button->hitTest(touch) && onSelected)
        {
            onSelected(button);
        }
    };
    listener->onTouchCancelled = [held](engine::Touch*, engine::Event*)
    {
        if (*held != nullptr)
        {
            (*held)->setPressed(false);
            *held = nullptr;
        }
    };
    view->getContainer()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                       view->getContainer());
}
