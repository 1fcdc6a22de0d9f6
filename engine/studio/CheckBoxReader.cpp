/*
 * Fills a CheckBox from JSON, from a compact binary tree or from a FlatBuffers table, and builds
 * that table from XML. One table of five images drives all four paths, tying each JSON or binary
 * key and XML element to the loader that takes the image. Building also touches shared state, the
 * sub-image switch of FlatLayoutSerializer, which is put back after each image.
 */
#include "engine/studio/FlatLayoutSerializer.h"
#include "engine/studio/JsonAccessor.h"
#include "engine/studio/ReaderSupport.h"
#include "engine/studio/WidgetReaders.h"
#include "engine/widgets/CheckBox.h"

#include <new>

namespace studio
{

using engine::ui::CheckBox;

namespace
{

struct Image
{
    const char* key;
    const char* element;
    // Pointer to the CheckBox member function that takes the image's path and resource type.
    void (CheckBox::*load)(const std::string&, int);
};

// The order is a contract: buildFlatOptions and applyFlatOptions address these rows by index, and
// their arrays of five must list the resources in the same sequence. Row 2, for example, is
// written from "NodeNormalFileData" and read back through frontCrossData() into
// loadTextureFrontCross. Adding a row means changing both arrays and both loop bounds.
const Image kImages[] = {
    {"backGroundBoxData", "NormalBackFileData", &CheckBox::loadTextureBackGround},
    {"backGroundBoxSelectedData", "PressedBackFileData", &CheckBox::loadTextureBackGroundSelected},
    {"frontCrossData", "NodeNormalFileData", &CheckBox::loadTextureFrontCross},
    {"backGroundBoxDisabledData", "DisableBackFileData", &CheckBox::loadTextureBackGroundDisabled},
    {"frontCrossDisabledData", "NodeDisableFileData", &CheckBox::loadTextureFrontCrossDisabled},
};

} // namespace

CheckBoxReader* CheckBoxReader::getInstance()
{
    static CheckBoxReader* instance = new (std::nothrow) CheckBoxReader();
    return instance;
}

void CheckBoxReader::applyJsonProperties(engine::ui::Widget* widget, const rapidjson::Value& o)
{
    WidgetReader::applyJsonProperties(widget, o);
    // Only the images depend on the cast; the color step after this block runs for other widget
    // types too.
    if (auto* box = dynamic_cast<CheckBox*>(widget))
    {
        for (const Image& image : kImages)
        {
            int type = 0;
            const std::string path = jsonResource(o, image.key, type);
            (box->*image.load)(path, type);
        }
    }
    applyJsonColorProperties(widget, o);
}

void CheckBoxReader::applyBinaryProperties(engine::ui::Widget* widget, const CompactJsonLoader* loader,
                                           const CompactJsonNode* options)
{
    auto* box = dynamic_cast<CheckBox*>(widget);
    if (!box || !loader || !options)
        return;
    beginBinaryProperties(widget);
    walkOwnPass(widget, loader, options,
                [&](const char* key, const CompactJsonNode* child)
                {
                    for (const Image& image : kImages)
                    {
                        // Keys that match no row are passed over without any effect.
                        if (keyIs(key, image.key))
                        {
                            int type = 0;
                            const std::string path = binaryResource(loader, child, type);
                            (box->*image.load)(path, type);
                        }
                    }
                });
    endBinaryProperties(widget);
}

FlatTableOffset CheckBoxReader::buildFlatOptions(const tinyxml2::XMLElement* element,
                                                 flatbuffers::FlatBufferBuilder* builder)
{
    const FlatTableOffset widgetOptions = WidgetReader::getInstance()->buildFlatOptions(element, builder);
    bool selected = false, display = true;
    for (const tinyxml2::XMLAttribute* a = element ? element->FirstAttribute() : nullptr; a; a = a->Next())
    {
        if (keyIs(a->Name(), "CheckedState"))
            selected = xmlTrue(a->Value());
        else if (keyIs(a->Name(), "DisplayState"))
            display = xmlTrue(a->Value());
    }
    flatbuffers::Offset<flat::FlatResourceData> resources[5];
    // Each resource is finished before the check box table is created, because FlatBuffers tables
    // cannot be built nested. A missing element is passed on as null, and if an element occurs
    // twice the first one is used.
    for (int i = 0; i < 5; ++i)
    {
        const tinyxml2::XMLElement* child =
            element ? element->FirstChildElement(kImages[i].element) : nullptr;
        // A check box reads "MarkedSubImage" as a local file whatever the serializer's switch says.
        const char* word = child ? child->Attribute("Type") : nullptr;
        const bool marked = word && keyIs(word, "MarkedSubImage");
        auto& serializer = *FlatLayoutSerializer::getInstance();
        const bool saved = serializer.subImagesAsFiles;
        // The switch is only ever raised for this one call. With it off and a marked image,
        // buildResource sees it on, and the next line but one turns it off again, so later images
        // and other readers see the earlier setting.
        serializer.subImagesAsFiles = serializer.subImagesAsFiles || marked;
        resources[i] = buildResource(child, builder, true, true);
        serializer.subImagesAsFiles = saved;
    }
    return FlatTableOffset(flat::CreateCheckBoxFlatOptions(*builder, asWidgetOptions(widgetOptions),
                                                           resources[0], resources[1], resources[2],
                                                           resources[3], resources[4], selected, display)
                               .o);
}

void CheckBoxReader::applyFlatOptions(engine::Node* node, const flatbuffers::Table* table)
{
    auto* box = dynamic_cast<CheckBox*>(node);
    // An unchecked cast: the table passed in must hold CheckBoxFlatOptions.
    const auto* o = reinterpret_cast<const flat::CheckBoxFlatOptions*>(table);
    if (!box || !o)
        return;
    // Listed in the row order of kImages, since the loop below pairs the two by index.
    const flat::FlatResourceData* resources[5] = {o->backGroundBoxData(), o->backGroundBoxSelectedData(),
                                                  o->frontCrossData(), o->backGroundBoxDisabledData(),
                                                  o->frontCrossDisabledData()};
    for (int i = 0; i < 5; ++i)
    {
        loadFlatResource(resources[i], [&](const std::string& p, int t) { (box->*kImages[i].load)(p, t); });
    }
    box->setSelected(o->selectedState());
    // A single stored flag sets both the bright look and the enabled state, ahead of the common
    // widget options.
    box->setBright(o->displayState());
    box->setEnabled(o->displayState());
    WidgetReader::getInstance()->applyFlatOptions(box, asTable(o->widgetOptions()));
}

engine::Node* CheckBoxReader::createNodeFromFlatOptions(const flatbuffers::Table* options)
{
    return createWithOptions<CheckBox>(this, options);
}

} // namespace studio
