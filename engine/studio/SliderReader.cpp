/*
 * Configures sliders from JSON, from a compact binary tree, or from XML by way of a flat option
 * table. One table of images drives all three paths, tying each texture's key and XML element name
 * to the slider method that loads it. Percent, nine-slice scaling and length are handled around
 * those loads, because the length sets the width only when nine-slice scaling is on.
 */
#include "engine/studio/JsonAccessor.h"
#include "engine/studio/ReaderSupport.h"
#include "engine/studio/WidgetReaders.h"
#include "engine/widgets/Slider.h"

#include <new>

namespace studio
{

using engine::Size;
using engine::ui::Slider;

namespace
{

// One slider texture: its key in JSON and compact data, its child element name in XML, and the
// Slider member that takes the path and resource type.
struct Image
{
    const char* key;
    const char* element;
    void (Slider::*load)(const std::string&, int);
};

// The order is fixed: buildFlatOptions passes the resources to the table by position, and
// applyFlatOptions pairs them with these rows by index. A new row also means changing both arrays
// of 5 and their loops.
const Image kImages[] = {
    {"barFileNameData", "BackGroundData", &Slider::loadBarTexture},
    {"ballNormalData", "BallNormalData", &Slider::loadSlidBallTextureNormal},
    {"ballPressedData", "BallPressedData", &Slider::loadSlidBallTexturePressed},
    {"ballDisabledData", "BallDisabledData", &Slider::loadSlidBallTextureDisabled},
    {"progressBarData", "ProgressBarData", &Slider::loadProgressBarTexture},
};

} // namespace

SliderReader* SliderReader::getInstance()
{
    static SliderReader* instance = new (std::nothrow) SliderReader();
    return instance;
}

void SliderReader::applyJsonProperties(engine::ui::Widget* widget, const rapidjson::Value& o)
{
    WidgetReader::applyJsonProperties(widget, o);
    if (auto* slider = dynamic_cast<Slider*>(widget))
    {
        const JsonAccessor& json = *JsonAccessor::getInstance();
        const bool scale9 = json.readBool(o, "scale9Enable", false);
        slider->setScale9Enabled(scale9);
        slider->setPercent(json.readInt(o, "percent", 0));
        const float length = json.readFloat(o, "length", 290);
        for (const Image& image : kImages)
        {
            int type = 0;
            const std::string path = jsonResource(o, image.key, type);
            (slider->*image.load)(path, type);
            // The bar is the first row, so the width is set right after its texture loads and
            // before the other four. The height is whatever the slider has at that moment; without
            // a "length" key the width is 290.
            if (image.load == &Slider::loadBarTexture && scale9)
            {
                slider->setContentSize(Size(length, slider->getContentSize().height));
            }
        }
    }
    applyJsonColorProperties(widget, o);
}

void SliderReader::applyBinaryProperties(engine::ui::Widget* widget, const CompactJsonLoader* loader,
                                         const CompactJsonNode* options)
{
    auto* slider = dynamic_cast<Slider*>(widget);
    if (!slider || !loader || !options)
        return;
    beginBinaryProperties(widget);
    // Starts from the slider's current percent, so data without a percent child puts the same
    // value back.
    int percent = slider->getPercent();
    float length = 0;
    // Children may come in any order, so length and percent are only collected during the walk.
    // The width depends on scale9Enable, which may come after length, and is therefore settled
    // once the walk is over.
    walkOwnPass(widget, loader, options,
                [&](const char* key, const CompactJsonNode* child)
                {
                    const std::string value = child->valueText(loader);
                    if (keyIs(key, "scale9Enable"))
                        slider->setScale9Enabled(stringToBool(value));
                    else if (keyIs(key, "percent"))
                        percent = stringToInt(value);
                    else if (keyIs(key, "length"))
                        length = stringToFloat(value);
                    // Runs for each child the walk hands over, but only an image key matches; its
                    // path and type come from the child node rather than from the text value read
                    // above.
                    for (const Image& image : kImages)
                    {
                        if (keyIs(key, image.key))
                        {
                            int type = 0;
                            const std::string path = binaryResource(loader, child, type);
                            (slider->*image.load)(path, type);
                        }
                    }
                });
    if (slider->isScale9Enabled())
        slider->setContentSize(Size(length, slider->getContentSize().height));
    slider->setPercent(percent);
    // Closes what beginBinaryProperties opened, so an early return must not be added between the
    // two.
    endBinaryProperties(widget);
}

FlatTableOffset SliderReader::buildFlatOptions(const tinyxml2::XMLElement* element,
                                               flatbuffers::FlatBufferBuilder* builder)
{
    const FlatTableOffset widgetOptions = WidgetReader::getInstance()->buildFlatOptions(element, builder);
    int percent = 0;
    bool display = true;
    // A null element gives no attributes to visit, which leaves percent at 0 and the display state
    // true.
    for (const tinyxml2::XMLAttribute* a = element ? element->FirstAttribute() : nullptr; a; a = a->Next())
    {
        if (keyIs(a->Name(), "PercentInfo"))
            percent = xmlInt(a->Value());
        else if (keyIs(a->Name(), "DisplayState"))
            display = xmlTrue(a->Value());
    }
    // The five resource tables must be complete before the slider table is started, since
    // FlatBuffers doesn't allow nested building. A missing child element still goes through
    // childResource, so each slot gets an offset.
    flatbuffers::Offset<flat::FlatResourceData> r[5];
    for (int i = 0; i < 5; ++i)
        r[i] = childResource(element, kImages[i].element, builder, true, true);
    return FlatTableOffset(flat::CreateSliderFlatOptions(*builder, asWidgetOptions(widgetOptions), r[0], r[1],
                                                         r[2], r[3], r[4], percent, display)
                               .o);
}

void SliderReader::applyFlatOptions(engine::Node* node, const flatbuffers::Table* table)
{
    auto* slider = dynamic_cast<Slider*>(node);
    const auto* o = reinterpret_cast<const flat::SliderFlatOptions*>(table);
    if (!slider || !o)
        return;
    slider->setPercent(o->percent());
    // Listed in the same order as kImages, because the loop below picks the loader by index.
    const flat::FlatResourceData* r[5] = {o->barFileNameData(), o->ballNormalData(), o->ballPressedData(),
                                          o->ballDisabledData(), o->progressBarData()};
    // A null resource is skipped, and the slider keeps the texture it has.
    for (int i = 0; i < 5; ++i)
        loadFlatResource(r[i], [&](const std::string& p, int t) { (slider->*kImages[i].load)(p, t); });
    // One flag drives both brightness and enabled state. The shared widget options follow, so they
    // have the last word on anything they also set.
    slider->setBright(o->displayState());
    slider->setEnabled(o->displayState());
    WidgetReader::getInstance()->applyFlatOptions(slider, asTable(o->widgetOptions()));
}

engine::Node* SliderReader::createNodeFromFlatOptions(const flatbuffers::Table* options)
{
    return createWithOptions<Slider>(this, options);
}

} // namespace studio
