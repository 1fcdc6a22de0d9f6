/*
 * Fills scroll views, list views and page views from three sources: a JSON object, a compact
 * binary node tree, and an XML element that first becomes a flat option table and is then applied
 * to a widget. Each reader lets its base reader or the shared panel helpers handle the common
 * properties, then adds its own. ListViewReader builds on ScrollViewReader, so a list passes
 * through the scroll-view code before its own settings are written over it. Direction and gravity
 * numbers go through two range-checking helpers, which leave the widget as it was when a number is
 * out of range.
 */
#include "engine/studio/JsonAccessor.h"
#include "engine/studio/PanelSupport.h"
#include "engine/studio/WidgetReaders.h"
#include "engine/widgets/ListView.h"
#include "engine/widgets/PageView.h"
#include "engine/widgets/ScrollView.h"

#include <cmath>
#include <new>

namespace studio
{

using engine::Size;
using engine::ui::ListView;
using engine::ui::PageView;
using engine::ui::ScrollView;

namespace
{

// A direction number as the file gives it: only the four directions exist, anything else is ignored.
void setScrollDirection(ScrollView* view, float value)
{
    // Converting NaN, infinity or a huge float to int is undefined, so non-finite input becomes -1
    // and the range test runs on the float before the cast. 2.9 truncates to 2, and -0.5 truncates
    // to negative zero, which passes as 0.
    const float whole = std::isfinite(value) ? std::trunc(value) : -1.0f;
    if (whole >= 0 && whole <= 3)
        view->setDirection(ScrollView::Direction(int(whole)));
}

void setListGravity(ListView* list, int gravity)
{
    // The cast to the enum happens only for 0 to 5; with another number the list keeps its current
    // gravity.
    if (gravity >= 0 && gravity <= 5)
        list->setGravity(ListView::Gravity(gravity));
}

int scrollDirectionWord(const char* word)
{
    // Yields the numbers setScrollDirection accepts, with 0 for an unknown word. The word must not
    // be null, because keyIs hands it to strcmp.
    return keyIs(word, "Vertical")              ? 1
           : keyIs(word, "Horizontal")          ? 2
           : keyIs(word, "Vertical_Horizontal") ? 3
                                                : 0;
}

} // namespace

ScrollViewReader* ScrollViewReader::getInstance()
{
    // Built on the first call and kept for the life of the process; the pointer is null if that
    // one allocation fails.
    static ScrollViewReader* instance = new (std::nothrow) ScrollViewReader();
    return instance;
}

void ScrollViewReader::applyJsonProperties(engine::ui::Widget* widget, const rapidjson::Value& o)
{
    // The layout part runs for whatever widget is given, while the block below is skipped unless
    // it is a scroll view.
    LayoutReader::applyJsonProperties(widget, o);
    if (auto* view = dynamic_cast<ScrollView*>(widget))
    {
        const JsonAccessor& json = *JsonAccessor::getInstance();
        view->setInnerContainerSize(
            Size(json.readFloat(o, "innerWidth", 200), json.readFloat(o, "innerHeight", 200)));
        // The fallback here is 1; ListViewReader sets the direction again afterwards with a
        // fallback of 2.
        setScrollDirection(view, json.readFloat(o, "direction", 1));
        view->setBounceEnabled(json.readBool(o, "bounceEnable", false));
    }
    applyJsonColorProperties(widget, o);
}

void ScrollViewReader::applyBinaryProperties(engine::ui::Widget* widget, const CompactJsonLoader* loader,
                                             const CompactJsonNode* options)
{
    auto* view = dynamic_cast<ScrollView*>(widget);
    if (!view || !loader || !options)
        return;
    LayoutReader::applyBinaryProperties(widget, loader, options);
    // Width and height arrive as separate children in any order, so they are gathered here and
    // applied once after the loop. With only innerWidth "640" present, the inner container becomes
    // 640 by 200.
    Size inner(200, 200);
    for (int i = 0; i < options->childCount(); ++i)
    {
        const CompactJsonNode* child = options->child(loader, i);
        const char* key = child->keyText(loader);
        const std::string value = child->valueText(loader);
        if (keyIs(key, "innerWidth"))
            inner.width = stringToFloat(value);
        else if (keyIs(key, "innerHeight"))
            inner.height = stringToFloat(value);
        else if (keyIs(key, "direction"))
            setScrollDirection(view, float(stringToInt(value)));
        else if (keyIs(key, "bounceEnable"))
            view->setBounceEnabled(stringToBool(value));
    }
    view->setInnerContainerSize(inner);
}

FlatTableOffset ScrollViewReader::buildFlatOptions(const tinyxml2::XMLElement* element,
                                                   flatbuffers::FlatBufferBuilder* builder)
{
    // FlatBuffers can't start a table while another is open, so the widget options and whatever
    // PanelXml writes to the builder have to be finished before the scroll-view table is created.
    const FlatTableOffset widgetOptions = WidgetReader::getInstance()->buildFlatOptions(element, builder);
    PanelXml p;
    p.read(element, builder);
    // The null test comes before scrollDirectionWord, which compares the text directly. A missing
    // attribute and an unknown word both end up as direction 0.
    const int direction = element && element->Attribute("ScrollDirectionType")
                              ? scrollDirectionWord(element->Attribute("ScrollDirectionType"))
                              : 0;
    const bool bounce = element && xmlTrue(element->Attribute("IsBounceEnabled"));
    return FlatTableOffset(
        flat::CreateScrollViewFlatOptions(*builder, asWidgetOptions(widgetOptions), p.image, p.clip, &p.bg,
                                          &p.start, &p.end, p.colorType, uint8_t(p.opacity), &p.vector,
                                          &p.insets, &p.scale9Size, p.scale9, &p.innerSize, direction, bounce)
            .o);
}

void ScrollViewReader::applyFlatOptions(engine::Node* node, const flatbuffers::Table* table)
{
    auto* view = dynamic_cast<ScrollView*>(node);
    // The cast checks nothing: the table must be one made by this reader's buildFlatOptions.
    const auto* o = reinterpret_cast<const flat::ScrollViewFlatOptions*>(table);
    if (!view || !o)
        return;
    applyPanelHead(view, o);
    // The inner size is null when the table doesn't hold one, and the view then keeps its present
    // inner size.
    if (const auto* s = o->innerSize())
        view->setInnerContainerSize(Size(s->width(), s->height()));
    setScrollDirection(view, float(o->direction()));
    view->setBounceEnabled(o->bounceEnabled());
    // The shared widget options come after the scroll settings and the panel size comes last, so
    // where two steps set the same property, the later one stands.
    WidgetReader::getInstance()->applyFlatOptions(view, asTable(o->widgetOptions()));
    applyPanelSize(view, o);
}

engine::Node* ScrollViewReader::createNodeFromFlatOptions(const flatbuffers::Table* options)
{
    // Passing this makes the helper call the virtual applyFlatOptions, so the new widget is
    // configured by the reader that created it. The result is null if the widget can't be created.
    return createWithOptions<ScrollView>(this, options);
}

ListViewReader* ListViewReader::getInstance()
{
    static ListViewReader* instance = new (std::nothrow) ListViewReader();
    return instance;
}

void ListViewReader::applyJsonProperties(engine::ui::Widget* widget, const rapidjson::Value& o)
{
    ScrollViewReader::applyJsonProperties(widget, o);
    if (auto* list = dynamic_cast<ListView*>(widget))
    {
        const JsonAccessor& json = *JsonAccessor::getInstance();
        // The base call has already set a direction, using 1 when the key is absent. Reading it
        // again with a fallback of 2 gives lists their own default, so this must stay after the
        // base call.
        setScrollDirection(list, json.readFloat(o, "direction", 2));
        setListGravity(list, json.readInt(o, "gravity", 3));
        list->setItemsMargin(json.readFloat(o, "itemMargin", 0));
    }
}

void ListViewReader::applyBinaryProperties(engine::ui::Widget* widget, const CompactJsonLoader* loader,
                                           const CompactJsonNode* options)
{
    auto* list = dynamic_cast<ListView*>(widget);
    if (!list || !loader || !options)
        return;
    // The base call walks all children for the scroll-view keys, then the loop below walks them
    // again for the list keys. Unlike the JSON path there are no fallbacks here: a list without a
    // gravity or itemMargin child keeps the value it has.
    ScrollViewReader::applyBinaryProperties(widget, loader, options);
    for (int i = 0; i < options->childCount(); ++i)
    {
        const CompactJsonNode* child = options->child(loader, i);
        const char* key = child->keyText(loader);
        const std::string value = child->valueText(loader);
        if (keyIs(key, "direction"))
            setScrollDirection(list, float(stringToInt(value)));
        else if (keyIs(key, "gravity"))
            setListGravity(list, stringToInt(value));
        else if (keyIs(key, "itemMargin"))
            list->setItemsMargin(stringToFloat(value));
    }
}

FlatTableOffset ListViewReader::buildFlatOptions(const tinyxml2::XMLElement* element,
                                                 flatbuffers::FlatBufferBuilder* builder)
{
    const FlatTableOffset widgetOptions = WidgetReader::getInstance()->buildFlatOptions(element, builder);
    PanelXml p;
    p.read(element, builder);
    // Turns a missing element or attribute into an empty string, so xmlInt and the table builder
    // never receive null. applyFlatOptions reads an empty string as the default choice.
    auto text = [element](const char* name)
    {
        const char* value = element ? element->Attribute(name) : nullptr;
        return value ? value : "";
    };
    const bool bounce = element && xmlTrue(element->Attribute("IsBounceEnabled"));
    const int margin = xmlInt(text("ItemMargin"));
    // The Direct variant takes plain C strings and writes them to the builder before it starts the
    // table. The literal 0 sits where the scroll-view table gets its direction; for lists,
    // applyFlatOptions goes by the direction word instead.
    return FlatTableOffset(flat::CreateListViewFlatOptionsDirect(
                               *builder, asWidgetOptions(widgetOptions), p.image, p.clip, &p.bg, &p.start,
                               &p.end, p.colorType, uint8_t(p.opacity), &p.vector, &p.insets, &p.scale9Size,
                               p.scale9, &p.innerSize, 0, bounce, margin, text("DirectionType"),
                               text("HorizontalType"), text("VerticalType"))
                               .o);
}

void ListViewReader::applyFlatOptions(engine::Node* node, const flatbuffers::Table* table)
{
    auto* list = dynamic_cast<ListView*>(node);
    const auto* o = reinterpret_cast<const flat::ListViewFlatOptions*>(table);
    if (!list || !o)
        return;
    applyPanelHead(list, o);
    if (const auto* s = o->innerSize())
        list->setInnerContainerSize(Size(s->width(), s->height()));
    list->setBounceEnabled(o->bounceEnabled());
    const std::string direction = flatText(o->directionType());
    // No direction word means horizontal. Gravities 3 to 5 belong to this branch and 0 to 2 to the
    // vertical one; for example, "Vertical" with "Align_Right" gives gravity 1. An alignment word
    // that isn't listed leaves the gravity alone, and any other direction word leaves both
    // direction and gravity alone.
    if (direction.empty())
    {
        list->setDirection(ScrollView::Direction::HORIZONTAL);
        const std::string vertical = flatText(o->verticalType());
        if (vertical.empty())
            setListGravity(list, 3);
        else if (vertical == "Align_Bottom")
            setListGravity(list, 4);
        else if (vertical == "Align_VerticalCenter")
            setListGravity(list, 5);
    }
    else if (direction == "Vertical")
    {
        list->setDirection(ScrollView::Direction::VERTICAL);
        const std::string horizontal = flatText(o->horizontalType());
        if (horizontal.empty())
            setListGravity(list, 0);
        else if (horizontal == "Align_Right")
            setListGravity(list, 1);
        else if (horizontal == "Align_HorizontalCenter")
            setListGravity(list, 2);
    }
    list->setItemsMargin(float(o->itemMargin()));
    WidgetReader::getInstance()->applyFlatOptions(list, asTable(o->widgetOptions()));
    applyPanelSize(list, o);
}

engine::Node* ListViewReader::createNodeFromFlatOptions(const flatbuffers::Table* options)
{
    return createWithOptions<ListView>(this, options);
}

PageViewReader* PageViewReader::getInstance()
{
    static PageViewReader* instance = new (std::nothrow) PageViewReader();
    return instance;
}

void PageViewReader::applyJsonProperties(engine::ui::Widget* widget, const rapidjson::Value& o)
{
    // Pages add no keys of their own, so the layout properties are all that is read.
    LayoutReader::applyJsonProperties(widget, o);
}

void PageViewReader::applyBinaryProperties(engine::ui::Widget* widget, const CompactJsonLoader* loader,
                                           const CompactJsonNode* options)
{
    LayoutReader::applyBinaryProperties(widget, loader, options);
}

FlatTableOffset PageViewReader::buildFlatOptions(const tinyxml2::XMLElement* element,
                                                 flatbuffers::FlatBufferBuilder* builder)
{
    // Same build order as for the other two readers, but this table has no inner size, direction
    // or bounce setting.
    const FlatTableOffset widgetOptions = WidgetReader::getInstance()->buildFlatOptions(element, builder);
    PanelXml p;
    p.read(element, builder);
    return FlatTableOffset(flat::CreatePageViewFlatOptions(*builder, asWidgetOptions(widgetOptions), p.image,
                                                           p.clip, &p.bg, &p.start, &p.end, p.colorType,
                                                           uint8_t(p.opacity), &p.vector, &p.insets,
                                                           &p.scale9Size, p.scale9)
                               .o);
}

void PageViewReader::applyFlatOptions(engine::Node* node, const flatbuffers::Table* table)
{
    auto* view = dynamic_cast<PageView*>(node);
    const auto* o = reinterpret_cast<const flat::PageViewFlatOptions*>(table);
    if (!view || !o)
        return;
    // Panel head, widget options, panel size: the same sequence as in the other readers, with
    // nothing page-specific in between.
    applyPanelHead(view, o);
    WidgetReader::getInstance()->applyFlatOptions(view, asTable(o->widgetOptions()));
    applyPanelSize(view, o);
}

engine::Node* PageViewReader::createNodeFromFlatOptions(const flatbuffers::Table* options)
{
    return createWithOptions<PageView>(this, options);
}

} // namespace studio
