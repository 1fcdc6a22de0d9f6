/*
 * Pairs each widget class name with a function that makes one, and enters the pairs in the object
 * factory, so that a widget can be created from a string such as "Button".
 */
#include "engine/widgets/WidgetClasses.h"

#include "engine/core/ObjectFactory.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CheckBox.h"
#include "engine/widgets/ImageView.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/ListView.h"
#include "engine/widgets/LoadingBar.h"
#include "engine/widgets/PageView.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/TextAtlas.h"
#include "engine/widgets/TextBMFont.h"
#include "engine/widgets/TextField.h"

namespace engine
{
namespace ui
{

namespace
{

// Function pointers do not convert by return type, so a create() returning Button* cannot stand in
// for a creator returning Ref*; here the returned pointer itself is converted.
template <class T> Ref* createWidget()
{
    return T::create();
}

} // namespace

void registerWidgetClasses()
{
    // Set from a constant, so it already holds false when the call comes during static
    // initialisation, before main.
    static bool registered = false;
    if (registered)
    {
        return;
    }
    // Raised before the records are built, so a nested call would return at once.
    registered = true;
    // Each record enters itself into the factory as it is made.
    const ObjectFactory::Registration registrations[] = {
        {"Layout", &Layout::createInstance},
        {"Button", &createWidget<Button>},
        {"CheckBox", &createWidget<CheckBox>},
        {"ImageView", &createWidget<ImageView>},
        {"LoadingBar", &createWidget<LoadingBar>},
        {"Slider", &createWidget<Slider>},
        {"Text", &createWidget<Text>},
        {"TextAtlas", &createWidget<TextAtlas>},
        {"TextBMFont", &createWidget<TextBMFont>},
        {"TextField", &createWidget<TextField>},
        {"ScrollView", &createWidget<ScrollView>},
        {"ListView", &createWidget<ListView>},
        {"PageView", &createWidget<PageView>},
    };
    (void)registrations;
}

} // namespace ui
} // namespace engine
