/*
 * Sets up an ImageView from any of three stored forms (JSON, compact nodes or a flat table) and
 * builds that flat table from XML. Each route leaves the common properties to WidgetReader and
 * handles the texture, the nine-slice switch, its size and its cap insets here. The JSON and
 * compact routes apply the common properties first, while the flat route applies them between the
 * nine-slice switch and the nine-slice size.
 */
#include "engine/studio/JsonAccessor.h"
#include "engine/studio/ReaderSupport.h"
#include "engine/studio/WidgetReaders.h"
#include "engine/widgets/ImageView.h"

#include <new>

namespace studio
{

using engine::Rect;
using engine::Size;
using engine::ui::ImageView;

ImageViewReader* ImageViewReader::getInstance()
{
    static ImageViewReader* instance = new (std::nothrow) ImageViewReader();
    return instance;
}

void ImageViewReader::applyJsonProperties(engine::ui::Widget* widget, const rapidjson::Value& o)
{
    // The common properties come before the cast, so they are applied even to a widget that is not
    // an ImageView.
    WidgetReader::applyJsonProperties(widget, o);
    auto* view = dynamic_cast<ImageView*>(widget);
    if (!view)
        return;
    const JsonAccessor& json = *JsonAccessor::getInstance();
    int type = 0;
    // jsonResource fills in the type along with the path; with an empty path the view keeps the
    // texture it has.
    const std::string path = jsonResource(o, "fileNameData", type);
    if (!path.empty())
        view->loadTexture(path, type);
    const bool scale9 = json.readBool(o, "scale9Enable", false);
    view->setScale9Enabled(scale9);
    // Size and insets are read only in nine-slice mode. Each side defaults to 80 by itself, so a
    // layout giving just a width of 200 asks for 200 x 80.
    if (scale9)
    {
        view->setContentSize(
            Size(json.readFloat(o, "scale9Width", 80), json.readFloat(o, "scale9Height", 80)));
        view->setCapInsets(jsonCapInsets(o, 1));
    }
    applyJsonColorProperties(widget, o);
}

void ImageViewReader::applyBinaryProperties(engine::ui::Widget* widget, const CompactJsonLoader* loader,
                                            const CompactJsonNode* options)
{
    auto* view = dynamic_cast<ImageView*>(widget);
    if (!view || !loader || !options)
        return;
    WidgetReader::applyBinaryProperties(widget, loader, options);
    beginBinaryProperties(widget);
    // The parts of the insets arrive as separate children, so they are gathered here across the
    // whole walk.
    Rect insets;
    walkOwnPass(widget, loader, options,
                [&](const char* key, const CompactJsonNode* child)
                {
                    // Width and height are separate keys too, so each branch below keeps the other
                    // side as it stands: a "scale9Width" of 80 on a 100 x 50 view asks for 80 x
                    // 50.
                    const std::string value = child->valueText(loader);
                    int type = 0;
                    if (readBinaryCapInset(*this, key, value, insets))
                        return;
                    if (keyIs(key, "scale9Enable"))
                        view->setScale9Enabled(stringToBool(value));
                    else if (keyIs(key, "fileNameData"))
                    {
                        const std::string path = binaryResource(loader, child, type);
                        view->loadTexture(path, type);
                    }
                    else if (keyIs(key, "scale9Width"))
                        view->setContentSize(Size(stringToFloat(value), view->getContentSize().height));
                    else if (keyIs(key, "scale9Height"))
                        view->setContentSize(Size(view->getContentSize().width, stringToFloat(value)));
                });
    // Applied after the walk because the switch may come later in the file than the insets. With
    // nine-slice off, the gathered insets are dropped.
    if (view->isScale9Enabled())
        view->setCapInsets(insets);
    endBinaryProperties(widget);
}

FlatTableOffset ImageViewReader::buildFlatOptions(const tinyxml2::XMLElement* element,
                                                  flatbuffers::FlatBufferBuilder* builder)
{
    // A flat buffer cannot hold a table under construction inside another, so the common options
    // here and the file resource below are finished before the image table is started.
    const FlatTableOffset widgetOptions = WidgetReader::getInstance()->buildFlatOptions(element, builder);
    bool scale9 = false;
    flat::FlatRect insets(0, 0, 0, 0);
    flat::FlatSize scale9Size(0, 0);
    // A null element skips the loop and leaves nine-slice off with zero insets.
    for (const tinyxml2::XMLAttribute* a = element ? element->FirstAttribute() : nullptr; a; a = a->Next())
    {
        if (readXmlCapInset(a->Name(), a->Value(), insets))
            continue;
        if (keyIs(a->Name(), "Scale9Enable"))
            scale9 = xmlTrue(a->Value());
    }
    // This needs the final value of the switch, so it follows the attribute loop. X="120" and
    // Y="40" are stored as 120 x 40 when nine-slice is on; otherwise the stored size stays 0 x 0.
    if (const tinyxml2::XMLElement* size = element ? element->FirstChildElement("Size") : nullptr;
        size && scale9)
        scale9Size = flat::FlatSize(xmlFloat(size->Attribute("X")), xmlFloat(size->Attribute("Y")));
    const auto file = childResource(element, "FileData", builder, true, true);
    return FlatTableOffset(flat::CreateImageViewFlatOptions(*builder, asWidgetOptions(widgetOptions), file,
                                                            &insets, &scale9Size, scale9)
                               .o);
}

void ImageViewReader::applyFlatOptions(engine::Node* node, const flatbuffers::Table* table)
{
    auto* view = dynamic_cast<ImageView*>(node);
    const auto* o = reinterpret_cast<const flat::ImageViewFlatOptions*>(table);
    if (!view || !o)
        return;
    loadFlatResource(o->fileNameData(), [view](const std::string& p, int t) { view->loadTexture(p, t); });
    view->setScale9Enabled(o->scale9Enabled());
    WidgetReader::getInstance()->applyFlatOptions(view, asTable(o->widgetOptions()));
    // These settings follow the common options so that the nine-slice size has the last word over
    // a size set there.
    if (o->scale9Enabled())
    {
        view->setUnifySizeEnabled(false);
        view->ignoreContentAdaptWithSize(false);
        // Size and insets are structs inside the table, and a table may lack either one; the view
        // then keeps its current value.
        if (const auto* s = o->scale9Size())
            view->setContentSize(Size(s->width(), s->height()));
        if (const auto* r = o->capInsets())
            view->setCapInsets(Rect(r->x(), r->y(), r->width(), r->height()));
    }
}

engine::Node* ImageViewReader::createNodeFromFlatOptions(const flatbuffers::Table* options)
{
    return createWithOptions<ImageView>(this, options);
}

} // namespace studio
