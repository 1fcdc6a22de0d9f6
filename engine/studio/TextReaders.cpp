/*
 * Applies layout properties to three kinds of text widget: plain text, text drawn from a character
 * map and text drawn with a bitmap font. Each reader has the same set of paths: plain JSON and
 * compact binary JSON go straight to the widget, while an XML element is first built into a flat
 * table that applyFlatOptions reads later. WidgetReader supplies the shared properties. The
 * helpers at the top keep the rules for alignments and character maps the same whichever path the
 * values came by.
 */
#include "engine/studio/JsonAccessor.h"
#include "engine/studio/ReaderSupport.h"
#include "engine/studio/WidgetReaders.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/TextAtlas.h"
#include "engine/widgets/TextBMFont.h"

#include <new>

namespace studio
{

using engine::Size;
using engine::ui::Text;
using engine::ui::TextAtlas;
using engine::ui::TextBMFont;

namespace
{

// One number range serves both directions, 0 to 2, as alignmentWord produces it. The range check
// comes before the casts so that no other number becomes an enum value.
void setAlignment(Text* text, int value, bool horizontal)
{
    // Only the three alignments exist; other numbers are ignored.
    if (value < 0 || value > 2)
        return;
    if (horizontal)
        text->setTextHorizontalAlignment(engine::TextHAlignment(value));
    else
        text->setTextVerticalAlignment(engine::TextVAlignment(value));
}

// Turns an XML word into the number setAlignment takes: HT_Center gives 1 and VT_Bottom gives 2.
// An unknown word gives 0, the same as the first word. For vertical alignment the arguments are
// top, centre and bottom.
int alignmentWord(const char* word, const char* left, const char* centre, const char* right)
{
    return keyIs(word, left) ? 0 : keyIs(word, centre) ? 1 : keyIs(word, right) ? 2 : 0;
}

// A character map is set only with an image file and cells of positive size.
void setAtlas(TextAtlas* atlas, const std::string& text, const std::string& image, int width, int height,
              const std::string& start)
{
    // On refusal the atlas keeps everything it had, the string included, because setProperty takes
    // all five values in one call.
    if (image.empty() || width <= 0 || height <= 0)
        return;
    atlas->setProperty(text, image, width, height, start);
}

// Drops the fraction, so 24.7 becomes 24, while 0.5 becomes 0, which setAtlas then refuses. NaN
// fails the comparison and also gives 0. The upper bound keeps the conversion within the range of
// int, since converting a float that does not fit is undefined.
int truncateCell(float value)
{
    return value > 0 && value < 1e6f ? int(value) : 0;
}

} // namespace

TextReader* TextReader::getInstance()
{
    static TextReader* instance = new (std::nothrow) TextReader();
    return instance;
}

// Most values here are written even when their key is absent, from the defaults given; font, area
// and alignments are the exceptions and keep what the widget has. Colours come last and are
// applied whatever the widget's type.
void TextReader::applyJsonProperties(engine::ui::Widget* widget, const rapidjson::Value& o)
{
    WidgetReader::applyJsonProperties(widget, o);
    if (auto* text = dynamic_cast<Text*>(widget))
    {
        const JsonAccessor& json = *JsonAccessor::getInstance();
        text->setTouchScaleChangeEnabled(json.readBool(o, "touchScaleEnable", false));
        text->setString(json.readString(o, "text", "Text Label"));
        text->setFontSize(json.readInt(o, "fontSize", 20));
        // The name is resolved by fileInLayoutFolder first, and the test is made on its result, so
        // an empty outcome does not wipe the current font.
        const std::string font = fileInLayoutFolder(json.readString(o, "fontName", ""));
        if (!font.empty())
            text->setFontName(font);
        // Both sides are needed here; the binary path below accepts one at a time.
        if (json.hasMember(o, "areaWidth") && json.hasMember(o, "areaHeight"))
            text->setTextAreaSize(
                Size(json.readFloat(o, "areaWidth", 0), json.readFloat(o, "areaHeight", 0)));
        if (json.hasMember(o, "hAlignment"))
            setAlignment(text, json.readInt(o, "hAlignment", 0), true);
        if (json.hasMember(o, "vAlignment"))
            setAlignment(text, json.readInt(o, "vAlignment", 0), false);
    }
    applyJsonColorProperties(widget, o);
}

// Only keys met in the walk change the widget, so an absent key keeps the present value instead of
// falling back to a default as in the JSON path.
void TextReader::applyBinaryProperties(engine::ui::Widget* widget, const CompactJsonLoader* loader,
                                       const CompactJsonNode* options)
{
    auto* text = dynamic_cast<Text*>(widget);
    if (!text || !loader || !options)
        return;
    beginBinaryProperties(widget);
    walkOwnPass(widget, loader, options,
                [&](const char* key, const CompactJsonNode* child)
                {
                    const std::string value = child->valueText(loader);
                    // The area arrives as two keys, so each writes its half and reads the other
                    // back from the widget: a width of 200 on an area of 0 by 50 gives 200 by 50.
                    if (keyIs(key, "touchScaleEnable"))
                        text->setTouchScaleChangeEnabled(stringToBool(value));
                    else if (keyIs(key, "text"))
                        text->setString(value);
                    else if (keyIs(key, "fontSize"))
                        text->setFontSize(stringToInt(value));
                    else if (keyIs(key, "fontName"))
                    {
                        const std::string font = fileInLayoutFolder(value);
                        if (!font.empty())
                            text->setFontName(font);
                    }
                    else if (keyIs(key, "areaWidth"))
                        text->setTextAreaSize(Size(stringToFloat(value), text->getTextAreaSize().height));
                    else if (keyIs(key, "areaHeight"))
                        text->setTextAreaSize(Size(text->getTextAreaSize().width, stringToFloat(value)));
                    else if (keyIs(key, "hAlignment"))
                        setAlignment(text, stringToInt(value), true);
                    else if (keyIs(key, "vAlignment"))
                        setAlignment(text, stringToInt(value), false);
                });
    endBinaryProperties(widget);
}

// Writes a table that applyFlatOptions can read. Attributes not listed in the loop are passed over
// here; the shared ones are the business of WidgetReader, which sees the same element.
FlatTableOffset TextReader::buildFlatOptions(const tinyxml2::XMLElement* element,
                                             flatbuffers::FlatBufferBuilder* builder)
{
    const FlatTableOffset widgetOptions = WidgetReader::getInstance()->buildFlatOptions(element, builder);
    bool touchScale = false, customSize = false;
    std::string text = "Text Label", fontName;
    // Zero for h and v means left and top, matching alignmentWord. An area of 0 by 0 means none
    // was given, and applyFlatOptions then leaves the widget's area alone.
    int fontSize = 20, areaWidth = 0, areaHeight = 0, h = 0, v = 0;
    for (const tinyxml2::XMLAttribute* a = element ? element->FirstAttribute() : nullptr; a; a = a->Next())
    {
        const char* n = a->Name();
        const char* value = a->Value();
        if (keyIs(n, "TouchScaleChangeAble"))
            touchScale = xmlTrue(value);
        else if (keyIs(n, "LabelText"))
            text = value;
        else if (keyIs(n, "FontSize"))
            fontSize = xmlInt(value);
        else if (keyIs(n, "FontName"))
            fontName = value;
        else if (keyIs(n, "AreaWidth"))
            areaWidth = xmlInt(value);
        else if (keyIs(n, "AreaHeight"))
            areaHeight = xmlInt(value);
        else if (keyIs(n, "HorizontalAlignmentType"))
            h = alignmentWord(value, "HT_Left", "HT_Center", "HT_Right");
        else if (keyIs(n, "VerticalAlignmentType"))
            v = alignmentWord(value, "VT_Top", "VT_Center", "VT_Bottom");
        else if (keyIs(n, "IsCustomSize"))
            customSize = xmlTrue(value);
    }
    // Built before the text table is started, because FlatBuffers tables cannot be nested while
    // under construction; the same goes for the shared options above.
    const auto font = childResource(element, "FontResource", builder, false, false);
    // The Direct form copies the C strings into the buffer, so the local strings need to last only
    // until this call returns.
    return FlatTableOffset(flat::CreateTextFlatOptionsDirect(
                               *builder, asWidgetOptions(widgetOptions), font, fontName.c_str(), fontSize,
                               text.c_str(), areaWidth, areaHeight, h, v, touchScale, customSize)
                               .o);
}

// Own properties come first, then the shared ones, then the size, which depends on the custom size
// flag. The cast trusts the caller to pass a table of the TextFlatOptions type.
void TextReader::applyFlatOptions(engine::Node* node, const flatbuffers::Table* table)
{
    auto* text = dynamic_cast<Text*>(node);
    const auto* o = reinterpret_cast<const flat::TextFlatOptions*>(table);
    if (!text || !o)
        return;
    text->setTouchScaleChangeEnabled(o->touchScaleEnable());
    text->setString(flatText(o->text()));
    text->setFontSize(o->fontSize());
    text->setFontName(flatText(o->fontName()));
    // Only 0 by 0 is passed over: an area of 200 by 0 is still applied, with its zero height.
    const Size area(float(o->areaWidth()), float(o->areaHeight()));
    if (!area.equals(Size::ZERO))
        text->setTextAreaSize(area);
    setAlignment(text, o->hAlignment(), true);
    setAlignment(text, o->vAlignment(), false);
    // A resource path, when there is one, wins over the font name set above, so it has to come
    // second.
    if (o->fontResource() && o->fontResource()->path() && o->fontResource()->path()->size() > 0)
        text->setFontName(o->fontResource()->path()->str());
    WidgetReader::getInstance()->applyFlatOptions(text, asTable(o->widgetOptions()));
    text->setUnifySizeEnabled(false);
    // The flag is turned round: a custom size means the content does not decide the size. With
    // isCustomSize true the stored size is applied below; with false it is skipped and the widget
    // goes by its content. Set after the shared options so that they cannot undo it.
    text->ignoreContentAdaptWithSize(!o->isCustomSize());
    const auto* widgetOptions = o->widgetOptions();
    // Asks the widget for its setting, not the table, so the size is applied only if the widget
    // really took the setting.
    if (!text->isIgnoreContentAdaptWithSize() && widgetOptions && widgetOptions->size())
        text->setContentSize(Size(widgetOptions->size()->width(), widgetOptions->size()->height()));
}

engine::Node* TextReader::createNodeFromFlatOptions(const flatbuffers::Table* options)
{
    return createWithOptions<Text>(this, options);
}

TextAtlasReader* TextAtlasReader::getInstance()
{
    static TextAtlasReader* instance = new (std::nothrow) TextAtlasReader();
    return instance;
}

// The shared options and the colours are applied even when the character map is not.
void TextAtlasReader::applyJsonProperties(engine::ui::Widget* widget, const rapidjson::Value& o)
{
    WidgetReader::applyJsonProperties(widget, o);
    if (auto* atlas = dynamic_cast<TextAtlas*>(widget))
    {
        const JsonAccessor& json = *JsonAccessor::getInstance();
        // A missing resource type reads as 0 and is accepted; with another type the atlas is left
        // as it was, its string included.
        const rapidjson::Value& map = json.member(o, "charMapFileData");
        if (json.readInt(map, "resourceType", 0) == 0)
        {
            // Cell sizes default to 24 by 32 here, so a map without them is still set. The binary
            // and XML paths start from 0, and there a missing size means that no map is set.
            setAtlas(atlas, json.readString(o, "stringValue", "12345678"),
                     getJsonResourcePath(map, "path", 0), json.readInt(o, "itemWidth", 24),
                     json.readInt(o, "itemHeight", 32), json.readString(o, "startCharMap", ""));
        }
    }
    applyJsonColorProperties(widget, o);
}

void TextAtlasReader::applyBinaryProperties(engine::ui::Widget* widget, const CompactJsonLoader* loader,
                                            const CompactJsonNode* options)
{
    auto* atlas = dynamic_cast<TextAtlas*>(widget);
    if (!atlas || !loader || !options)
        return;
    beginBinaryProperties(widget);
    // The keys come one by one in the order of the data, but setProperty wants all the values
    // together, so the walk only collects them and the atlas is set once afterwards.
    std::string text, image, start;
    int type = 0;
    float width = 0, height = 0;
    walkOwnPass(widget, loader, options,
                [&](const char* key, const CompactJsonNode* child)
                {
                    const std::string value = child->valueText(loader);
                    if (keyIs(key, "stringValue"))
                        text = value;
                    else if (keyIs(key, "charMapFileData"))
                        image = binaryResource(loader, child, type);
                    else if (keyIs(key, "itemWidth"))
                        width = stringToFloat(value);
                    else if (keyIs(key, "itemHeight"))
                        height = stringToFloat(value);
                    else if (keyIs(key, "startCharMap"))
                        start = value;
                });
    // The type stays 0 unless binaryResource changes it, so data without a map file reaches
    // setAtlas with an empty image and is refused there. Sizes are read as floats and cut to whole
    // cells only now.
    if (type == 0)
        setAtlas(atlas, text, image, truncateCell(width), truncateCell(height), start);
    endBinaryProperties(widget);
}

// A missing cell size is stored as 0 and not rejected here; the refusal happens on loading, when
// setAtlas sees it.
FlatTableOffset TextAtlasReader::buildFlatOptions(const tinyxml2::XMLElement* element,
                                                  flatbuffers::FlatBufferBuilder* builder)
{
    const FlatTableOffset widgetOptions = WidgetReader::getInstance()->buildFlatOptions(element, builder);
    std::string text = "0123456789", start;
    int width = 0, height = 0;
    for (const tinyxml2::XMLAttribute* a = element ? element->FirstAttribute() : nullptr; a; a = a->Next())
    {
        if (keyIs(a->Name(), "LabelText"))
            text = a->Value();
        else if (keyIs(a->Name(), "CharWidth"))
            width = xmlInt(a->Value());
        else if (keyIs(a->Name(), "CharHeight"))
            height = xmlInt(a->Value());
        else if (keyIs(a->Name(), "StartChar"))
            start = a->Value();
    }
    const auto image = childResource(element, "LabelAtlasFileImage_CNB", builder, false, false);
    return FlatTableOffset(flat::CreateTextAtlasFlatOptionsDirect(*builder, asWidgetOptions(widgetOptions),
                                                                  image, text.c_str(), start.c_str(), width,
                                                                  height)
                               .o);
}

// The map is set before the shared options, the other way round from the JSON path.
void TextAtlasReader::applyFlatOptions(engine::Node* node, const flatbuffers::Table* table)
{
    auto* atlas = dynamic_cast<TextAtlas*>(node);
    const auto* o = reinterpret_cast<const flat::TextAtlasFlatOptions*>(table);
    if (!atlas || !o)
        return;
    const auto* map = o->charMapFileData();
    // Without a map, or with another resource type, the string is not applied either, but the
    // shared options below still are.
    if (map && map->resourceType() == 0)
    {
        setAtlas(atlas, flatText(o->stringValue()), flatText(map->path()), o->itemWidth(), o->itemHeight(),
                 flatText(o->startCharMap()));
    }
    WidgetReader::getInstance()->applyFlatOptions(atlas, asTable(o->widgetOptions()));
}

engine::Node* TextAtlasReader::createNodeFromFlatOptions(const flatbuffers::Table* options)
{
    return createWithOptions<TextAtlas>(this, options);
}

TextBMFontReader* TextBMFontReader::getInstance()
{
    static TextBMFontReader* instance = new (std::nothrow) TextBMFontReader();
    return instance;
}

// Font file and string are independent here: a missing or unusable font leaves the current one in
// place and the string is still set.
void TextBMFontReader::applyJsonProperties(engine::ui::Widget* widget, const rapidjson::Value& o)
{
    WidgetReader::applyJsonProperties(widget, o);
    if (auto* text = dynamic_cast<TextBMFont*>(widget))
    {
        const JsonAccessor& json = *JsonAccessor::getInstance();
        const rapidjson::Value& file = json.member(o, "fileNameData");
        if (json.readInt(file, "resourceType", 0) == 0)
        {
            const std::string path = getJsonResourcePath(file, "path", 0);
            if (!path.empty())
                text->setFntFile(path);
        }
        text->setString(json.readString(o, "text", "Text Label"));
    }
    applyJsonColorProperties(widget, o);
}

// Keys act as they are met, so font and string are set in the order of the data, not in a fixed
// one.
void TextBMFontReader::applyBinaryProperties(engine::ui::Widget* widget, const CompactJsonLoader* loader,
                                             const CompactJsonNode* options)
{
    auto* text = dynamic_cast<TextBMFont*>(widget);
    if (!text || !loader || !options)
        return;
    beginBinaryProperties(widget);
    walkOwnPass(widget, loader, options,
                [&](const char* key, const CompactJsonNode* child)
                {
                    if (keyIs(key, "fileNameData"))
                    {
                        // Declared inside the branch, so it starts from 0 for each file key and
                        // nothing carries over from an earlier one.
                        int type = 0;
                        const std::string path = binaryResource(loader, child, type);
                        if (type == 0 && !path.empty())
                            text->setFntFile(path);
                    }
                    else if (keyIs(key, "text"))
                        text->setString(child->valueText(loader));
                });
    endBinaryProperties(widget);
}

FlatTableOffset TextBMFontReader::buildFlatOptions(const tinyxml2::XMLElement* element,
                                                   flatbuffers::FlatBufferBuilder* builder)
{
    const FlatTableOffset widgetOptions = WidgetReader::getInstance()->buildFlatOptions(element, builder);
    // Attribute returns null when the name is absent, and only then is the default label used; an
    // attribute that is present but empty stays empty.
    const char* label = element ? element->Attribute("LabelText") : nullptr;
    const auto file = childResource(element, "LabelBMFontFile_CNB", builder, false, false);
    return FlatTableOffset(flat::CreateTextBMFontFlatOptionsDirect(*builder, asWidgetOptions(widgetOptions),
                                                                   file, label ? label : "Fnt Text Label")
                               .o);
}

void TextBMFontReader::applyFlatOptions(engine::Node* node, const flatbuffers::Table* table)
{
    auto* text = dynamic_cast<TextBMFont*>(node);
    const auto* o = reinterpret_cast<const flat::TextBMFontFlatOptions*>(table);
    if (!text || !o)
        return;
    const auto* file = o->fileNameData();
    // Each pointer is tested before it is followed, as FlatBuffers gives null for a field that was
    // not stored. An empty path keeps the current font.
    if (file && file->resourceType() == 0 && file->path() && file->path()->size() > 0)
        text->setFntFile(file->path()->str());
    // Comes after the font file and does not depend on it, so the string changes even when no font
    // was set.
    text->setString(flatText(o->text()));
    WidgetReader::getInstance()->applyFlatOptions(text, asTable(o->widgetOptions()));
}

engine::Node* TextBMFontReader::createNodeFromFlatOptions(const flatbuffers::Table* options)
{
    return createWithOptions<TextBMFont>(this, options);
}

} // namespace studio
