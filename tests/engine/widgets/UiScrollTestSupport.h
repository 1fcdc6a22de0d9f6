#pragma once

#include "engine/widgets/Layout.h"
#include "tests/engine/widgets/UiWidgetsTestSupport.h"

namespace uiscrolltest
{

// The widget tests' running scene in a 320 x 480 window, with touches through the view's own entry points, so
// the event dispatcher orders the widgets' listeners as it does in the game.
class UiScrollTest : public uiwidgetstest::UiWidgetsTest
{
protected:
    // A layout of the size with a solid colour.
    static engine::ui::Layout* panel(const engine::Size& size, const engine::Color3B& color)
    {
        engine::ui::Layout* layout = engine::ui::Layout::create();
        layout->setContentSize(size);
        layout->setBackGroundColorType(engine::ui::Layout::BackGroundColorType::SOLID);
        layout->setBackGroundColor(color);
        return layout;
    }
};

} // namespace uiscrolltest
