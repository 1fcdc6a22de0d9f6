/*
 * Configures a panel widget from three sources: a JSON object, a compact JSON node tree, or an
 * option table built earlier from an XML element. In the first two paths the base WidgetReader
 * handles the shared properties, then the panel's clipping, background, colours and layout type
 * are set on top. The XML path has two halves: PanelXml collects attributes and child elements,
 * buildFlatOptions writes them to a table, and applyFlatOptions later replays that table on a live
 * panel. The compact path also relies on fields kept in the shared reader instance, so its begin,
 * walk and end steps must stay in order.
 */
#include "engine/director/Director.h"
#include "engine/studio/JsonAccessor.h"
#include "engine/studio/PanelSupport.h"
#include "engine/studio/WidgetReaders.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/ListView.h"
#include "engine/widgets/PageView.h"
#include "engine/widgets/ScrollView.h"

#include <new>

namespace studio
{

using engine::Color3B;
using engine::Rect;
using engine::Size;
using engine::Vec2;
using engine::ui::Layout;

namespace
{

// Keeps only the low eight bits, so out-of-range numbers wrap instead of clamping: 300 becomes 44
// and -1 becomes 255.
GLubyte byte(int value)
{
    return GLubyte(value & 0xff);
}

void setLayoutType(Layout* layout, int type)
{
    // Only the four layout types exist; other numbers keep the panel absolute.
    layout->setLayoutType(Layout::Type(type >= 0 && type <= 3 ? type : 0));
}

} // namespace

// Accepts 0 to 2; any other number, such as 3 or -1, becomes 0 so that no value outside this range
// is cast to the enum.
void setPanelColorType(Layout* layout, int type)
{
    layout->setBackGroundColorType(Layout::BackGroundColorType(type >= 0 && type <= 2 ? type : 0));
}

LayoutReader* LayoutReader::getInstance()
{
    static LayoutReader* instance = new (std::nothrow) LayoutReader();
    return instance;
}

// The shared properties are applied before the cast, so a widget that is not a panel still
// receives them, plus the colour properties, and then returns early.
void LayoutReader::applyJsonProperties(engine::ui::Widget* widget, const rapidjson::Value& o)
{
    WidgetReader::applyJsonProperties(widget, o);
    auto* panel = dynamic_cast<Layout*>(widget);
    if (!panel)
    {
        applyJsonColorProperties(widget, o);
        return;
    }
    const JsonAccessor& json = *JsonAccessor::getInstance();
    // With adaptScreen set, the window size is used and the stored width and height are not read.
    // Otherwise a missing dimension counts as 0.
    panel->setContentSize(json.readBool(o, "adaptScreen", false)
                              ? engine::Director::getInstance()->getWinSize()
                              : Size(json.readFloat(o, "width", 0), json.readFloat(o, "height", 0)));
    panel->setClippingEnabled(json.readBool(o, "clipAble", false));
    const bool scale9 = json.readBool(o, "backGroundScale9Enable", false);
    panel->setBackGroundImageScale9Enabled(scale9);
    // Each channel falls back on its own. With a default of (150, 150, 255) and only a red value
    // of 10 in the document, the result is (10, 150, 255).
    auto rgb = [&](const char* r, const char* g, const char* b, Color3B d)
    {
        return Color3B(byte(json.readInt(o, r, d.r)), byte(json.readInt(o, g, d.g)),
                       byte(json.readInt(o, b, d.b)));
    };
    // Each panel kind has its own default colours.
    Color3B bgDefault(150, 200, 255), endDefault(150, 200, 255);
    // The first matching kind wins, so a class that derives from another one tested here must come
    // before it. A plain panel matches none and keeps the colours above.
    if (dynamic_cast<engine::ui::PageView*>(panel))
        bgDefault = Color3B(150, 150, 100), endDefault = Color3B(255, 150, 100);
    else if (dynamic_cast<engine::ui::ListView*>(panel))
        bgDefault = endDefault = Color3B(150, 150, 255);
    else if (dynamic_cast<engine::ui::ScrollView*>(panel))
        bgDefault = endDefault = Color3B(255, 150, 100);
    const Color3B bg = rgb("bgColorR", "bgColorG", "bgColorB", bgDefault);
    const Color3B start = rgb("bgStartColorR", "bgStartColorG", "bgStartColorB", Color3B(255, 255, 255));
    const Color3B end = rgb("bgEndColorR", "bgEndColorG", "bgEndColorB", endDefault);
    panel->setBackGroundColorVector(
        Vec2(json.readFloat(o, "vectorX", 0), json.readFloat(o, "vectorY", -0.5f)));
    const int opacity = json.readInt(o, "bgColorOpacity", 100);
    setPanelColorType(panel, json.readInt(o, "colorType", 1));
    // The two-argument call sets the start and end colours of the gradient, the one-argument call
    // the single colour. Both are stored whatever the colour type is.
    panel->setBackGroundColor(start, end);
    panel->setBackGroundColor(bg);
    panel->setBackGroundColorOpacity(byte(opacity));
    int type = 0;
    const std::string image = jsonResource(o, "backGroundImageData", type);
    panel->setBackGroundImage(image, type);
    // Cap insets are read only for a scale-nine background, using the same flag that was given to
    // the panel above.
    if (scale9)
    {
        panel->setBackGroundImageCapInsets(jsonCapInsets(o, 1));
    }
    setLayoutType(panel, json.readInt(o, "layoutType", 0));
    // The same colour and opacity keys that describe the widget also tint the background image
    // here, with 255 for each missing one.
    panel->setBackGroundImageColor(Color3B(byte(json.readInt(o, "colorR", 255)),
                                           byte(json.readInt(o, "colorG", 255)),
                                           byte(json.readInt(o, "colorB", 255))));
    panel->setBackGroundImageOpacity(byte(json.readInt(o, "opacity", 255)));
    applyJsonColorProperties(widget, o);
}

// Unlike the JSON path, this one checks the widget type first, so a widget that is not a panel
// gets nothing at all, not even the shared properties.
void LayoutReader::applyBinaryProperties(engine::ui::Widget* widget, const CompactJsonLoader* loader,
                                         const CompactJsonNode* options)
{
    auto* panel = dynamic_cast<Layout*>(widget);
    if (!panel || !loader || !options)
        return;
    WidgetReader::applyBinaryProperties(widget, loader, options);
    beginBinaryProperties(widget);
    // Colours, vector, insets and layout type are gathered during the walk and applied after it,
    // because their parts arrive as separate children. Parts whose keys are absent keep the values
    // given here.
    Color3B bg, start, end;
    Vec2 vector;
    Rect insets;
    int layoutType = 0;
    // Starts from the panel's present opacity, so a tree without bgColorOpacity writes the same
    // value back.
    int opacity = panel->getBackGroundColorOpacity();
    walkOwnPass(widget, loader, options,
                [&](const char* key, const CompactJsonNode* child)
                {
                    const std::string value = child->valueText(loader);
                    // Converted for every child before its key is known; only the colour channel
                    // branches use the result.
                    const GLubyte b = byte(stringToInt(value));
                    // Cap inset keys are consumed here and collected in insets, so they never
                    // reach the chain below.
                    if (readBinaryCapInset(*this, key, value, insets))
                        return;
                    if (keyIs(key, "adaptScreen"))
                        _adaptScreen = stringToBool(value);
                    else if (keyIs(key, "clipAble"))
                        panel->setClippingEnabled(stringToBool(value));
                    else if (keyIs(key, "backGroundScale9Enable"))
                        panel->setBackGroundImageScale9Enabled(stringToBool(value));
                    else if (keyIs(key, "bgColorR"))
                        bg.r = b;
                    else if (keyIs(key, "bgColorG"))
                        bg.g = b;
                    else if (keyIs(key, "bgColorB"))
                        bg.b = b;
                    else if (keyIs(key, "bgStartColorR"))
                        start.r = b;
                    else if (keyIs(key, "bgStartColorG"))
                        start.g = b;
                    else if (keyIs(key, "bgStartColorB"))
                        start.b = b;
                    else if (keyIs(key, "bgEndColorR"))
                        end.r = b;
                    else if (keyIs(key, "bgEndColorG"))
                        end.g = b;
                    else if (keyIs(key, "bgEndColorB"))
                        end.b = b;
                    else if (keyIs(key, "vectorX"))
                        vector.x = stringToFloat(value);
                    else if (keyIs(key, "vectorY"))
                        vector.y = stringToFloat(value);
                    else if (keyIs(key, "bgColorOpacity"))
                        opacity = stringToInt(value);
                    else if (keyIs(key, "colorType"))
                        setPanelColorType(panel, stringToInt(value));
                    else if (keyIs(key, "backGroundImageData") && child->childCount() > 0)
                    {
                        // A backGroundImageData node without children fails the test above and is
                        // ignored, which leaves the panel's image as it was.
                        int type = 0;
                        const std::string image = binaryResource(loader, child, type);
                        panel->setBackGroundImage(image, type);
                    }
                    else if (keyIs(key, "layoutType"))
                        layoutType = stringToInt(value);
                });
    panel->setBackGroundColor(start, end);
    panel->setBackGroundColor(bg);
    panel->setBackGroundColorVector(vector);
    panel->setBackGroundColorOpacity(byte(opacity));
    // Tint and opacity come from the reader's own fields rather than from locals of this walk. The
    // instance is shared, so these fields must belong to the current widget when they are read.
    panel->setBackGroundImageColor(_color);
    panel->setBackGroundImageOpacity(byte(_opacity));
    // Asks the panel rather than a local flag, and only after the walk, so the scale-nine key may
    // come before or after the inset keys.
    if (panel->isBackGroundImageScale9Enabled())
        panel->setBackGroundImageCapInsets(insets);
    setLayoutType(panel, layoutType);
    endBinaryProperties(widget);
}

// A null element skips both loops, leaving the member defaults and an image resource built from no
// element.
void PanelXml::read(const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder)
{
    // Attributes have to be read before the children, because the Size child below is taken only
    // when Scale9Enable has already set scale9.
    for (const tinyxml2::XMLAttribute* a = element ? element->FirstAttribute() : nullptr; a; a = a->Next())
    {
        const char* n = a->Name();
        const char* v = a->Value();
        if (readXmlCapInset(n, v, insets))
            continue;
        if (keyIs(n, "ClipAble"))
            clip = xmlTrue(v);
        else if (keyIs(n, "Scale9Enable"))
            scale9 = xmlTrue(v);
        else if (keyIs(n, "ComboBoxIndex"))
            colorType = xmlInt(v);
        else if (keyIs(n, "BackColorAlpha"))
            opacity = xmlInt(v) & 0xff;
    }
    for (const tinyxml2::XMLElement* c = element ? element->FirstChildElement() : nullptr; c;
         c = c->NextSiblingElement())
    {
        const char* n = c->Name();
        // The first argument is alpha, fixed at 255; the panel's transparency is carried
        // separately by opacity. Channels wrap to eight bits, so 256 gives 0.
        auto color = [c]()
        {
            return flat::FlatColor(255, uint8_t(xmlInt(c->Attribute("R")) & 0xff),
                                   uint8_t(xmlInt(c->Attribute("G")) & 0xff),
                                   uint8_t(xmlInt(c->Attribute("B")) & 0xff));
        };
        // Without scale9 a Size element matches no branch and scale9Size stays at zero.
        if (keyIs(n, "Size") && scale9)
            scale9Size = flat::FlatSize(xmlFloat(c->Attribute("X")), xmlFloat(c->Attribute("Y")));
        else if (keyIs(n, "SingleColor"))
            bg = color();
        else if (keyIs(n, "FirstColor"))
            start = color();
        else if (keyIs(n, "EndColor"))
            end = color();
        else if (keyIs(n, "ColorVector"))
            vector = flat::FlatVec2(xmlFloat(c->Attribute("ScaleX")), xmlFloat(c->Attribute("ScaleY")));
        else if (keyIs(n, "InnerNodeSize"))
            innerSize = flat::FlatSize(xmlFloat(c->Attribute("Width")), xmlFloat(c->Attribute("Height")));
        else if (keyIs(n, "FileData"))
            image = WidgetReader::buildResource(c, builder, true, true);
    }
    // No FileData child produced an offset, so a resource is built without an element to fill the
    // field.
    if (image.IsNull())
        image = WidgetReader::buildResource(nullptr, builder, false, false);
}

// FlatBuffers does not allow a table to be started inside another, so the widget options and the
// image resource are finished before the panel table is created.
FlatTableOffset LayoutReader::buildFlatOptions(const tinyxml2::XMLElement* element,
                                               flatbuffers::FlatBufferBuilder* builder)
{
    const FlatTableOffset widgetOptions = WidgetReader::getInstance()->buildFlatOptions(element, builder);
    PanelXml p;
    p.read(element, builder);
    return FlatTableOffset(flat::CreateLayoutFlatOptions(*builder, asWidgetOptions(widgetOptions), p.image,
                                                         p.clip, &p.bg, &p.start, &p.end, p.colorType,
                                                         uint8_t(p.opacity), &p.vector, &p.insets,
                                                         &p.scale9Size, p.scale9)
                               .o);
}

// The cast checks nothing, so the table must be of the LayoutFlatOptions kind. Size comes last:
// scale9Size applies when scale-nine is on, otherwise the widget options' size, and only if the
// panel does not ignore it.
void LayoutReader::applyFlatOptions(engine::Node* node, const flatbuffers::Table* table)
{
    auto* panel = dynamic_cast<Layout*>(node);
    const auto* o = reinterpret_cast<const flat::LayoutFlatOptions*>(table);
    if (!panel || !o)
        return;
    applyPanelHead(panel, o);
    WidgetReader::getInstance()->applyFlatOptions(panel, asTable(o->widgetOptions()));
    applyPanelSize(panel, o);
}

engine::Node* LayoutReader::createNodeFromFlatOptions(const flatbuffers::Table* options)
{
    return createWithOptions<Layout>(this, options);
}

} // namespace studio
