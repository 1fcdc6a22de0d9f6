/*
 * Builds a tree of UI widgets from a JSON layout. readJsonWidget is the recursive entry: it looks
 * the node's classname up in a table, creates the widget, then makes three passes over the node's
 * options (shared properties, the setter for that kind, colour and anchor) before it reads and
 * attaches the children. The order matters, because a later pass can override an earlier one, as
 * when a scale9 size replaces the plain width and height. Texture names go through texturePath,
 * which joins them to _directory unless they are merged. The recursion shares _depth, which bounds
 * the nesting.
 */
#include "engine/core/Utils.h"
#include "engine/director/Director.h"
#include "engine/studio/JsonAccessor.h"
#include "engine/studio/WidgetPropertiesReader.h"
#include "engine/studio/WidgetReader.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CheckBox.h"
#include "engine/widgets/ImageView.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/LoadingBar.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/TextAtlas.h"
#include "engine/widgets/TextBMFont.h"
#include "engine/widgets/TextField.h"

#include <cstring>

namespace studio
{

using engine::Color3B;
using engine::Rect;
using engine::Size;
using engine::Vec2;
using engine::ui::Widget;

namespace
{

const JsonAccessor& json()
{
    return *JsonAccessor::getInstance();
}

// Keeps the low 8 bits instead of clamping, so out-of-range numbers wrap: 256 becomes 0, 300
// becomes 44 and -1 becomes 255. The fallback passes through the same mask.
GLubyte channel(const rapidjson::Value& options, const char* key, int fallback)
{
    return GLubyte(json().readInt(options, key, fallback) & 0xff);
}

} // namespace

// Turns the name stored under key into what the widget loaders take. An empty result stands for a
// missing key, an empty name or a refused path, and callers can't tell these apart.
std::string WidgetPropertiesReader0250::texturePath(const rapidjson::Value& options, const char* key,
                                                    bool merged) const
{
    const char* name = json().readString(options, key, nullptr);
    if (!name || !name[0])
    {
        return {};
    }
    // A merged name is returned as written, without the directory prefix or the path check.
    // Callers pass the same flag on as texture type 1, so the two must stay in step.
    if (merged)
    {
        return name;
    }
    // The name is checked before it is joined, so the check sees the text from the layout and not
    // the full path.
    return WidgetReader::isSafeRelativePath(name) ? _directory + name : std::string();
}

// First pass over the options. Some keys are written even when absent, with the default given
// here, while those behind hasMember leave the widget's own value alone. Keep that split when
// adding a key, since a newly made widget may start from something other than the default.
void WidgetPropertiesReader0250::applyCommonJsonProperties(Widget* widget, const rapidjson::Value& o)
{
    if (json().hasMember(o, "ignoreSize"))
        widget->ignoreContentAdaptWithSize(json().readBool(o, "ignoreSize", false));
    // A missing width or height counts as 0. The setters for buttons, images and sliders run later
    // and may replace this size.
    widget->setContentSize(Size(json().readFloat(o, "width", 0), json().readFloat(o, "height", 0)));
    widget->setTag(json().readInt(o, "tag", 0));
    widget->setActionTag(json().readInt(o, "actiontag", 0));
    widget->setTouchEnabled(json().readBool(o, "touchAble", false));
    widget->setName(json().readString(o, "name", "default"));
    widget->setPosition(Vec2(json().readFloat(o, "x", 0), json().readFloat(o, "y", 0)));
    if (json().hasMember(o, "scaleX"))
        widget->setScaleX(json().readFloat(o, "scaleX", 1));
    if (json().hasMember(o, "scaleY"))
        widget->setScaleY(json().readFloat(o, "scaleY", 1));
    if (json().hasMember(o, "rotation"))
        widget->setRotation(json().readFloat(o, "rotation", 0));
    if (json().hasMember(o, "visible"))
        widget->setVisible(json().readBool(o, "visible", true));
    widget->setLocalZOrder(json().readInt(o, "ZOrder", 0));
}

// Last pass over the options, run after the setter for the widget's kind, so colour, anchor point
// and flips set here win over what that setter did.
void WidgetPropertiesReader0250::applyColorJsonProperties(Widget* widget, const rapidjson::Value& o)
{
    if (json().hasMember(o, "opacity"))
        widget->setOpacity(channel(o, "opacity", 255));
    // Each missing channel falls back to 255 on its own, so options with only colorR 0 give (0,
    // 255, 255).
    widget->setColor(
        Color3B(channel(o, "colorR", 255), channel(o, "colorG", 255), channel(o, "colorB", 255)));
    applyJsonAnchorPoint(widget, o);
    widget->setFlippedX(json().readBool(o, "flipX", false));
    widget->setFlippedY(json().readBool(o, "flipY", false));
}

// Serves both "Button" and "TextButton" nodes. The cast is unchecked and relies on the table in
// readJsonWidget pairing this setter with a Button.
void WidgetPropertiesReader0250::applyButton(Widget* widget, const rapidjson::Value& o)
{
    auto* button = static_cast<engine::ui::Button*>(widget);
    const bool scale9 = json().readBool(o, "scale9Enable", false);
    button->setScale9Enabled(scale9);
    const bool merged = json().readBool(o, "useMergedTexture", false);
    // Type 1 goes with merged names and 0 with file paths, matching the two results of
    // texturePath.
    const int type = merged ? 1 : 0;
    button->loadTextures(texturePath(o, "normal", merged), texturePath(o, "pressed", merged),
                         texturePath(o, "disabled", merged), type);
    if (scale9)
    {
        button->setCapInsets(WidgetReader::jsonCapInsets(o, 0));
        // Both keys are needed. With only one of them the button keeps the size from the common
        // pass, rather than getting a zero side.
        if (json().hasMember(o, "scale9Width") && json().hasMember(o, "scale9Height"))
            button->setContentSize(
                Size(json().readFloat(o, "scale9Width", 0), json().readFloat(o, "scale9Height", 0)));
    }
    // A null result means there is no text to apply, so the title is left as it is. An empty
    // string is not null and does replace it.
    if (const char* text = json().readString(o, "text", nullptr))
        button->setTitleText(text);
    button->setTitleColor(
        Color3B(channel(o, "textColorR", 255), channel(o, "textColorG", 255), channel(o, "textColorB", 255)));
    if (json().hasMember(o, "fontSize"))
        button->setTitleFontSize(float(json().readInt(o, "fontSize", 0)));
    if (const char* font = json().readString(o, "fontName", nullptr))
        button->setTitleFontName(font);
}

// One merged flag covers all five images, so a check box can't mix file paths and merged names.
void WidgetPropertiesReader0250::applyCheckBox(Widget* widget, const rapidjson::Value& o)
{
    auto* box = static_cast<engine::ui::CheckBox*>(widget);
    const bool merged = json().readBool(o, "useMergedTexture", false);
    // The loader takes the two disabled images last, after the normal box, the selected box and
    // the cross. The path order must follow that, as all five arguments are plain strings and a
    // swap would still compile.
    box->loadTextures(texturePath(o, "backGroundBox", merged),
                      texturePath(o, "backGroundBoxSelected", merged), texturePath(o, "frontCross", merged),
                      texturePath(o, "backGroundBoxDisabled", merged),
                      texturePath(o, "frontCrossDisabled", merged), merged ? 1 : 0);
    box->setSelected(json().readBool(o, "selectedState", false));
}

// Without scale9 both the cap insets and the scale9 size are ignored, and the size from the common
// pass stands.
void WidgetPropertiesReader0250::applyImageView(Widget* widget, const rapidjson::Value& o)
{
    auto* view = static_cast<engine::ui::ImageView*>(widget);
    const bool scale9 = json().readBool(o, "scale9Enable", false);
    view->setScale9Enabled(scale9);
    const bool merged = json().readBool(o, "useMergedTexture", false);
    view->loadTexture(texturePath(o, "fileName", merged), merged ? 1 : 0);
    if (scale9)
    {
        if (json().hasMember(o, "scale9Width") && json().hasMember(o, "scale9Height"))
            view->setContentSize(
                Size(json().readFloat(o, "scale9Width", 0), json().readFloat(o, "scale9Height", 0)));
        view->setCapInsets(WidgetReader::jsonCapInsets(o, 0));
    }
}

// Serves both "Label" and "TextArea" nodes; the only difference between them is which keys the
// layout supplies, such as the area size.
void WidgetPropertiesReader0250::applyLabel(Widget* widget, const rapidjson::Value& o)
{
    auto* text = static_cast<engine::ui::Text*>(widget);
    text->setTouchScaleChangeEnabled(json().readBool(o, "touchScaleEnable", false));
    text->setString(json().readString(o, "text", ""));
    if (json().hasMember(o, "fontSize"))
        text->setFontSize(json().readInt(o, "fontSize", 0));
    if (const char* font = json().readString(o, "fontName", nullptr))
        text->setFontName(font);
    if (json().hasMember(o, "areaWidth") && json().hasMember(o, "areaHeight"))
        text->setTextAreaSize(
            Size(json().readFloat(o, "areaWidth", 0), json().readFloat(o, "areaHeight", 0)));
    // The default -1 lies outside the accepted range, so a missing key and an unknown number such
    // as 3 both leave the current alignment. Only 0 to 2 reach the enum cast.
    const int h = json().readInt(o, "hAlignment", -1);
    if (h >= 0 && h <= 2)
        text->setTextHorizontalAlignment(engine::TextHAlignment(h));
    const int v = json().readInt(o, "vAlignment", -1);
    if (v >= 0 && v <= 2)
        text->setTextVerticalAlignment(engine::TextVAlignment(v));
}

// The atlas is set up by a single setProperty call that needs the text, the map, the cell size and
// the first character together. If one of them is missing, nothing is applied.
void WidgetPropertiesReader0250::applyLabelAtlas(Widget* widget, const rapidjson::Value& o)
{
    auto* atlas = static_cast<engine::ui::TextAtlas*>(widget);
    const char* map = json().readString(o, "charMapFile", nullptr);
    // The path check comes last in the chain, so a refused path is logged only when the other
    // required keys are present.
    if (!json().hasMember(o, "stringValue") || !map || !map[0] || !json().hasMember(o, "itemWidth") ||
        !json().hasMember(o, "itemHeight") || !json().hasMember(o, "startCharMap") ||
        !WidgetReader::isSafeRelativePath(map))
    {
        return;
    }
    const float scale = engine::Director::getInstance()->getContentScaleFactor();
    // Guards the divisions below: a zero or negative factor is replaced by 1. With a factor of 2,
    // an itemWidth of 48 gives a cell width of 24.
    const float s = scale > 0 ? scale : 1.0f;
    // The scaled cell can pass int's range (a huge size, or a tiny scale factor).
    const int width = engine::saturatingCast<int>(float(json().readInt(o, "itemWidth", 0)) / s);
    const int height = engine::saturatingCast<int>(float(json().readInt(o, "itemHeight", 0)) / s);
    const char* start = json().readString(o, "startCharMap", "");
    atlas->setProperty(json().readString(o, "stringValue", ""), _directory + map, width, height, start);
}

void WidgetPropertiesReader0250::applyLabelBMFont(Widget* widget, const rapidjson::Value& o)
{
    auto* text = static_cast<engine::ui::TextBMFont*>(widget);
    // Merged is fixed to false, so the font file is taken relative to _directory and has to pass
    // the path check. An empty result skips setFntFile and keeps the current font, while the text
    // is still set.
    const std::string font = texturePath(o, "fileName", false);
    if (!font.empty())
        text->setFntFile(font);
    text->setString(json().readString(o, "text", ""));
}

void WidgetPropertiesReader0250::applyLoadingBar(Widget* widget, const rapidjson::Value& o)
{
    auto* bar = static_cast<engine::ui::LoadingBar*>(widget);
    const bool merged = json().readBool(o, "useMergedTexture", false);
    bar->loadTexture(texturePath(o, "texture", merged), merged ? 1 : 0);
    // Only 1 selects direction 1. Other numbers, and a missing key, fold to 0.
    bar->setDirection(json().readInt(o, "direction", 0) == 1 ? 1 : 0);
    bar->setPercent(float(json().readInt(o, "percent", 0)));
}

// The bar image and length depend on barFileName being present, while the ball and progress images
// are loaded either way, with empty paths when their keys are missing.
void WidgetPropertiesReader0250::applySlider(Widget* widget, const rapidjson::Value& o)
{
    auto* slider = static_cast<engine::ui::Slider*>(widget);
    const bool scale9 = json().readBool(o, "barTextureScale9Enable", false);
    slider->setScale9Enabled(scale9);
    const bool merged = json().readBool(o, "useMergedTexture", false);
    const int type = merged ? 1 : 0;
    if (json().hasMember(o, "barFileName"))
    {
        slider->loadBarTexture(texturePath(o, "barFileName", merged), type);
        // The length replaces only the width. The height is read back from the slider after the
        // bar texture has been loaded.
        if (scale9)
            slider->setContentSize(Size(json().readFloat(o, "length", 0), slider->getContentSize().height));
    }
    slider->loadSlidBallTextures(texturePath(o, "ballNormal", merged), texturePath(o, "ballPressed", merged),
                                 texturePath(o, "ballDisabled", merged), type);
    slider->setPercent(json().readInt(o, "percent", 0));
    slider->loadProgressBarTexture(texturePath(o, "progressBarFileName", merged), type);
}

// The text is written even when its key is missing, which clears the field, whereas a missing
// placeholder, font or touch size leaves the current one.
void WidgetPropertiesReader0250::applyTextField(Widget* widget, const rapidjson::Value& o)
{
    auto* field = static_cast<engine::ui::TextField*>(widget);
    if (const char* placeHolder = json().readString(o, "placeHolder", nullptr))
        field->setPlaceHolder(placeHolder);
    field->setText(json().readString(o, "text", ""));
    if (json().hasMember(o, "fontSize"))
        field->setFontSize(json().readInt(o, "fontSize", 0));
    if (const char* font = json().readString(o, "fontName", nullptr))
        field->setFontName(font);
    if (json().hasMember(o, "touchSizeWidth") && json().hasMember(o, "touchSizeHeight"))
        field->setTouchSize(
            Size(json().readFloat(o, "touchSizeWidth", 0), json().readFloat(o, "touchSizeHeight", 0)));
    // The flag is written in both cases, but the limit is read only when it is on, so a maxLength
    // stored beside a false flag has no effect. The password flag and its style text below work
    // the same way.
    const bool maxLength = json().readBool(o, "maxLengthEnable", false);
    field->setMaxLengthEnabled(maxLength);
    if (maxLength)
        field->setMaxLength(json().readInt(o, "maxLength", 0));
    const bool password = json().readBool(o, "passwordEnable", false);
    field->setPasswordEnabled(password);
    if (password)
        field->setPasswordStyleText(json().readString(o, "passwordStyleText", ""));
}

// Also called by applyScrollView, so it may use only what Layout offers.
void WidgetPropertiesReader0250::applyPanel(Widget* widget, const rapidjson::Value& o)
{
    auto* panel = static_cast<engine::ui::Layout*>(widget);
    panel->setClippingEnabled(json().readBool(o, "clipAble", false));
    const bool scale9 = json().readBool(o, "backGroundScale9Enable", false);
    panel->setBackGroundImageScale9Enabled(scale9);
    // Panel colours default to 0 per channel, giving black, unlike the white default used for
    // widget colours.
    const Color3B bg(channel(o, "bgColorR", 0), channel(o, "bgColorG", 0), channel(o, "bgColorB", 0));
    const Color3B start(channel(o, "bgStartColorR", 0), channel(o, "bgStartColorG", 0),
                        channel(o, "bgStartColorB", 0));
    const Color3B end(channel(o, "bgEndColorR", 0), channel(o, "bgEndColorG", 0),
                      channel(o, "bgEndColorB", 0));
    panel->setBackGroundColorVector(
        Vec2(json().readFloat(o, "vectorX", 0), json().readFloat(o, "vectorY", 0)));
    // A missing bgColorOpacity gives 0, so a layout has to state the opacity for the background
    // colour to show.
    const GLubyte opacity = channel(o, "bgColorOpacity", 0);
    panel->setBackGroundColorType(engine::ui::Layout::BackGroundColorType(json().readInt(o, "colorType", 0)));
    // The two overloads set different things: this one takes the gradient's start and end colours,
    // the next the single solid colour. Both are stored whatever the colour type is.
    panel->setBackGroundColor(start, end);
    panel->setBackGroundColor(bg);
    panel->setBackGroundColorOpacity(opacity);
    const bool merged = json().readBool(o, "useMergedTexture", false);
    const Rect insets = WidgetReader::jsonCapInsets(o, 0);
    panel->setBackGroundImage(texturePath(o, "backGroundImage", merged), merged ? 1 : 0);
    if (scale9)
        panel->setBackGroundImageCapInsets(insets);
}

// Serves "ScrollView" and "DragPanel" nodes. The panel pass goes first, since a scroll view is
// also a Layout and takes the same background and clipping keys.
void WidgetPropertiesReader0250::applyScrollView(Widget* widget, const rapidjson::Value& o)
{
    applyPanel(widget, o);
    auto* view = static_cast<engine::ui::ScrollView*>(widget);
    view->setInnerContainerSize(
        Size(json().readFloat(o, "innerWidth", 0), json().readFloat(o, "innerHeight", 0)));
    const int direction = json().readInt(o, "direction", 0);
    // Numbers outside 0 to 3 are dropped before the enum cast, so the view keeps its current
    // direction.
    if (direction >= 0 && direction <= 3)
        view->setDirection(engine::ui::ScrollView::Direction(direction));
    view->setBounceEnabled(json().readBool(o, "bounceEnable", false));
    applyColorJsonProperties(widget, o);
}

// Returns null for a node that is too deep, has no classname, has an unknown one, or whose widget
// can't be made. The caller must handle null; the recursive call below does so by skipping that
// child.
Widget* WidgetPropertiesReader0250::readJsonWidget(const rapidjson::Value& widgetObject)
{
    ++_depth;
    // Undoes the increment on every return path. It is set up before the depth test, so the early
    // returns also restore the count and siblings start from the same depth.
    struct Leave
    {
        int& depth;
        ~Leave() { --depth; }
    } leave{_depth};
    if (_depth > kMaxWidgetDepth)
    {
        return nullptr;
    }
    const char* className = json().readString(widgetObject, "classname", nullptr);
    if (!className)
    {
        return nullptr;
    }
    using Setter = void (WidgetPropertiesReader0250::*)(Widget*, const rapidjson::Value&);
    // Links a classname in the layout to the widget type to create and the setter for its options.
    // Each setter casts without checking, so the last two entries of a row must agree.
    struct Kind
    {
        const char* name;
        const char* widget;
        Setter setter;
    };
    // Several classnames can share a row's widget and setter, as "Label" and "TextArea" do. To
    // support another kind, add a row with a unique name; the search does not stop at the first
    // match, so a repeated name would take the later row.
    static const Kind kKinds[] = {
        {"Button", "Button", &WidgetPropertiesReader0250::applyButton},
        {"TextButton", "Button", &WidgetPropertiesReader0250::applyButton},
        {"CheckBox", "CheckBox", &WidgetPropertiesReader0250::applyCheckBox},
        {"ImageView", "ImageView", &WidgetPropertiesReader0250::applyImageView},
        {"Label", "Text", &WidgetPropertiesReader0250::applyLabel},
        {"TextArea", "Text", &WidgetPropertiesReader0250::applyLabel},
        {"LabelAtlas", "TextAtlas", &WidgetPropertiesReader0250::applyLabelAtlas},
        {"LabelBMFont", "TextBMFont", &WidgetPropertiesReader0250::applyLabelBMFont},
        {"LoadingBar", "LoadingBar", &WidgetPropertiesReader0250::applyLoadingBar},
        {"Slider", "Slider", &WidgetPropertiesReader0250::applySlider},
        {"TextField", "TextField", &WidgetPropertiesReader0250::applyTextField},
        {"Panel", "Layout", &WidgetPropertiesReader0250::applyPanel},
        {"ScrollView", "ScrollView", &WidgetPropertiesReader0250::applyScrollView},
        {"DragPanel", "ScrollView", &WidgetPropertiesReader0250::applyScrollView},
    };
    const Kind* kind = nullptr;
    for (const Kind& k : kKinds)
    {
        if (!std::strcmp(k.name, className))
        {
            kind = &k;
        }
    }
    Widget* widget = kind ? makeWidget(kind->widget) : nullptr;
    if (!widget)
    {
        return nullptr;
    }
    const rapidjson::Value& options = json().member(widgetObject, "options");
    // Runs before the setter so that the kind's own keys can refine the shared ones.
    applyCommonJsonProperties(widget, options);
    (this->*(kind->setter))(widget, options);
    applyColorJsonProperties(widget, options);
    const int count = json().readArraySize(widgetObject, "children", 0);
    for (int i = 0; i < count; ++i)
    {
        // A child that can't be read is left out together with its subtree, while its siblings are
        // still added in array order.
        if (Widget* child = readJsonWidget(json().arrayElement(widgetObject, "children", i)))
        {
            widget->addChild(child);
        }
    }
    return widget;
}

} // namespace studio
