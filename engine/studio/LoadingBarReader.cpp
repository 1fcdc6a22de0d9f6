/*
 * Configures a progress bar widget from a JSON object, a compact JSON node tree, or an option
 * table built from an XML element. The JSON and compact paths let the base WidgetReader set the
 * shared properties first and then add texture, scale-nine state, direction and percentage. The
 * table path applies the bar's own fields first and the shared options last. All paths reduce the
 * direction to 0 or 1 before it reaches the bar.
 */
#include "engine/studio/JsonAccessor.h"
#include "engine/studio/ReaderSupport.h"
#include "engine/studio/WidgetReaders.h"
#include "engine/widgets/LoadingBar.h"

#include <new>

namespace studio
{

using engine::Rect;
using engine::Size;
using engine::ui::LoadingBar;

LoadingBarReader* LoadingBarReader::getInstance()
{
    static LoadingBarReader* instance = new (std::nothrow) LoadingBarReader();
    return instance;
}

// A widget that is not a loading bar keeps the shared properties set by the base call and is
// otherwise left alone.
void LoadingBarReader::applyJsonProperties(engine::ui::Widget* widget, const rapidjson::Value& o)
{
    WidgetReader::applyJsonProperties(widget, o);
    auto* bar = dynamic_cast<LoadingBar*>(widget);
    if (!bar)
        return;
    const JsonAccessor& json = *JsonAccessor::getInstance();
    int type = 0;
    const std::string path = jsonResource(o, "textureData", type);
    bar->loadTexture(path, type);
    const bool scale9 = json.readBool(o, "scale9Enable", false);
    bar->setScale9Enabled(scale9);
    // The insets matter only for a scale-nine bar, so they are not even read when the flag is off.
    if (scale9)
        bar->setCapInsets(jsonCapInsets(o, 1));
    bar->setContentSize(Size(json.readFloat(o, "width", 0), json.readFloat(o, "height", 0)));
    // Only 1 selects the second direction; a missing key or any other number, such as 2, gives 0.
    bar->setDirection(json.readInt(o, "direction", 0) == 1 ? 1 : 0);
    // A missing percentage means a full bar here, whereas the XML path starts from 80.
    bar->setPercent(float(json.readInt(o, "percent", 100)));
    applyJsonColorProperties(widget, o);
}

void LoadingBarReader::applyBinaryProperties(engine::ui::Widget* widget, const CompactJsonLoader* loader,
                                             const CompactJsonNode* options)
{
    // Here the type is checked before the base call, so a widget of another kind, a null loader or
    // null options leave everything unchanged.
    auto* bar = dynamic_cast<LoadingBar*>(widget);
    if (!bar || !loader || !options)
        return;
    WidgetReader::applyBinaryProperties(widget, loader, options);
    beginBinaryProperties(widget);
    // Used when the tree has no percent key. The conversion drops any fraction, so 62.5 is written
    // back as 62.
    int percent = int(bar->getPercent());
    Rect insets;
    walkOwnPass(widget, loader, options,
                [&](const char* key, const CompactJsonNode* child)
                {
                    const std::string value = child->valueText(loader);
                    int type = 0;
                    if (readBinaryCapInset(*this, key, value, insets))
                        return;
                    if (keyIs(key, "scale9Enable"))
                        bar->setScale9Enabled(stringToBool(value));
                    else if (keyIs(key, "textureData"))
                    {
                        const std::string path = binaryResource(loader, child, type);
                        bar->loadTexture(path, type);
                    }
                    else if (keyIs(key, "direction"))
                        bar->setDirection(stringToInt(value) == 1 ? 1 : 0);
                    else if (keyIs(key, "percent"))
                        percent = stringToInt(value);
                });
    // Waits until the walk is over, since the flag and the separate inset values can arrive in any
    // order.
    if (bar->isScale9Enabled())
        bar->setCapInsets(insets);
    bar->setPercent(float(percent));
    endBinaryProperties(widget);
}

// A null element or missing attributes give direction 0 and 80 percent. For ProgressType, every
// text other than Left_To_Right gives direction 1.
FlatTableOffset LoadingBarReader::buildFlatOptions(const tinyxml2::XMLElement* element,
                                                   flatbuffers::FlatBufferBuilder* builder)
{
    const FlatTableOffset widgetOptions = WidgetReader::getInstance()->buildFlatOptions(element, builder);
    int direction = 0, percent = 80;
    for (const tinyxml2::XMLAttribute* a = element ? element->FirstAttribute() : nullptr; a; a = a->Next())
    {
        if (keyIs(a->Name(), "ProgressType"))
            direction = keyIs(a->Value(), "Left_To_Right") ? 0 : 1;
        else if (keyIs(a->Name(), "ProgressInfo"))
            percent = xmlInt(a->Value());
    }
    // The texture resource must be complete before the bar's table is started, as FlatBuffers
    // tables cannot be built nested.
    const auto texture = childResource(element, "ImageFileData", builder, true, true);
    return FlatTableOffset(flat::CreateLoadingBarFlatOptions(*builder, asWidgetOptions(widgetOptions),
                                                             texture, percent, direction)
                               .o);
}

// The table has no scale-nine fields of its own, so this path sets only texture, direction and
// percentage before handing the nested widget options to the shared reader.
void LoadingBarReader::applyFlatOptions(engine::Node* node, const flatbuffers::Table* table)
{
    auto* bar = dynamic_cast<LoadingBar*>(node);
    const auto* o = reinterpret_cast<const flat::LoadingBarFlatOptions*>(table);
    if (!bar || !o)
        return;
    loadFlatResource(o->textureData(), [bar](const std::string& p, int t) { bar->loadTexture(p, t); });
    bar->setDirection(o->direction() == 1 ? 1 : 0);
    bar->setPercent(float(o->percent()));
    WidgetReader::getInstance()->applyFlatOptions(bar, asTable(o->widgetOptions()));
}

engine::Node* LoadingBarReader::createNodeFromFlatOptions(const flatbuffers::Table* options)
{
    return createWithOptions<LoadingBar>(this, options);
}

} // namespace studio
