/*
 * Defines the event that reports a focus move between two widgets, held as plain pointers that
 * this class neither retains nor releases.
 */
#pragma once

#include "engine/core/Event.h"

namespace engine
{
namespace ui
{
class Widget;
}

class EventFocus : public Event
{
public:
    EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus);
    ~EventFocus() override;

    ui::Widget* getWidgetGetFocus() const { return _widgetGetFocus; }
    ui::Widget* getWidgetLoseFocus() const { return _widgetLoseFocus; }

private:
    ui::Widget* _widgetGetFocus;
    ui::Widget* _widgetLoseFocus;
};

} // namespace engine
