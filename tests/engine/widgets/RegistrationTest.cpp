/*
 * Creates five widgets through the object factory by their class names and checks that the results
 * are widgets describing themselves by the same name.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/ObjectFactory.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CheckBox.h"
#include "engine/widgets/ImageView.h"
#include "engine/widgets/LoadingBar.h"
#include "engine/widgets/Slider.h"
#include "tests/engine/widgets/UiWidgetsTestSupport.h"

using namespace engine;

namespace
{

using RegistrationTest = uiwidgetstest::UiWidgetsTest;

TEST_F(RegistrationTest, EachWidgetIsMadeByItsClassName)
{
    for (const std::string name : {"Button", "CheckBox", "Slider", "ImageView", "LoadingBar"})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(ObjectFactory::getInstance()->isRegistered(name));
        // The cast rejects an object that is no widget; the description then tells which widget it
        // is.
        auto* widget = dynamic_cast<ui::Widget*>(ObjectFactory::getInstance()->createObject(name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->getDescription(), name);
    }
}

} // namespace
