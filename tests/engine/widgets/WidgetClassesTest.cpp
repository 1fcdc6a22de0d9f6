#include "engine/core/ObjectFactory.h"
#include "engine/widgets/Widget.h"
#include "tests/engine/widgets/UiWidgetsTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Every class a layout file can name is made by the factory, under its name, in any program that links the
// widget base: the registration runs from the base's own file, not from each class's.
using WidgetClasses = uiwidgetstest::UiWidgetsTest;

TEST_F(WidgetClasses, EveryWidgetClassIsMadeByItsName)
{
    for (const std::string name :
         {"Layout", "Button", "CheckBox", "ImageView", "LoadingBar", "Slider", "Text", "TextAtlas",
          "TextBMFont", "TextField", "ScrollView", "ListView", "PageView"})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(engine::ObjectFactory::getInstance()->isRegistered(name));
        auto* widget =
            dynamic_cast<engine::ui::Widget*>(engine::ObjectFactory::getInstance()->createObject(name));
        EXPECT_NE(widget, nullptr);
    }
    EXPECT_FALSE(engine::ObjectFactory::getInstance()->isRegistered("Widget"));
}

} // namespace
