/*
 * Moves the properties of a text field between layout formats and the live widget. Two paths apply
 * JSON, plain or compact binary, straight to the field; a third turns an XML element into a flat
 * table, which applyFlatOptions later reads back. WidgetReader handles the properties shared by
 * widgets, and the code here adds the ones special to text fields. The order of calls matters most
 * in applyFlatOptions, where later steps override earlier ones.
 */
#include "engine/studio/JsonAccessor.h"
#include "engine/studio/ReaderSupport.h"
#include "engine/studio/WidgetReaders.h"
#include "engine/text/Label.h"
#include "engine/widgets/TextField.h"

#include <new>

namespace studio
{

using engine::Size;
using engine::ui::TextField;

// Made on the first call and kept from then on. If the allocation fails the pointer is null, and
// later calls return the same null because the static is initialised once.
TextFieldReader* TextFieldReader::getInstance()
{
    static TextFieldReader* instance = new (std::nothrow) TextFieldReader();
    return instance;
}

// Shared properties go first and colours last; both are applied even when the widget is not a
// TextField, and only the middle part is skipped.
void TextFieldReader::applyJsonProperties(engine::ui::Widget* widget, const rapidjson::Value& o)
{
    WidgetReader::applyJsonProperties(widget, o);
    if (auto* field = dynamic_cast<TextField*>(widget))
    {
        const JsonAccessor& json = *JsonAccessor::getInstance();
        // Without the key the field keeps the placeholder it has, whereas text, font size and font
        // name are written either way, from defaults if need be.
        if (json.hasMember(o, "placeHolder"))
            field->setPlaceHolder(json.readString(o, "placeHolder", "input words here"));
        field->setText(json.readString(o, "text", "Text Tield"));
        field->setFontSize(json.readInt(o, "fontSize", 20));
        field->setFontName(json.readString(o, "fontName", ""));
        // Needs both sides: a width without a height changes nothing.
        if (json.hasMember(o, "touchSizeWidth") && json.hasMember(o, "touchSizeHeight"))
            field->setTouchSize(
                Size(json.readFloat(o, "touchSizeWidth", 0), json.readFloat(o, "touchSizeHeight", 0)));
        // The switch is written either way but the limit only when it is on, so turning it off
        // leaves the stored number alone. The password style below works the same way.
        const bool maxLength = json.readBool(o, "maxLengthEnable", false);
        field->setMaxLengthEnabled(maxLength);
        if (maxLength)
            field->setMaxLength(json.readInt(o, "maxLength", 10));
        const bool password = json.readBool(o, "passwordEnable", false);
        field->setPasswordEnabled(password);
        if (password)
            field->setPasswordStyleText(json.readString(o, "passwordStyleText", "*"));
    }
    applyJsonColorProperties(widget, o);
}

// Does nothing for a widget of another type or a null argument; these checks come before
// beginBinaryProperties, so a begin is matched by its end.
void TextFieldReader::applyBinaryProperties(engine::ui::Widget* widget, const CompactJsonLoader* loader,
                                            const CompactJsonNode* options)
{
    auto* field = dynamic_cast<TextField*>(widget);
    if (!field || !loader || !options)
        return;
    beginBinaryProperties(widget);
    walkOwnPass(widget, loader, options,
                [&](const char* key, const CompactJsonNode* child)
                {
                    const std::string value = child->valueText(loader);
                    // Width and height come as separate keys, so each one replaces its half and
                    // takes the other from the field. From 0 by 0, a width of 120 gives 120 by 0,
                    // and a height of 40 then gives 120 by 40, in either order. Unlike the JSON
                    // path, one side alone takes effect, and the limit and password style are set
                    // even when their switches are off.
                    if (keyIs(key, "placeHolder"))
                        field->setPlaceHolder(value);
                    else if (keyIs(key, "text"))
                        field->setText(value);
                    else if (keyIs(key, "fontSize"))
                        field->setFontSize(stringToInt(value));
                    else if (keyIs(key, "fontName"))
                        field->setFontName(value);
                    else if (keyIs(key, "touchSizeWidth"))
                        field->setTouchSize(Size(stringToFloat(value), field->getTouchSize().height));
                    else if (keyIs(key, "touchSizeHeight"))
                        field->setTouchSize(Size(field->getTouchSize().width, stringToFloat(value)));
                    else if (keyIs(key, "maxLengthEnable"))
                        field->setMaxLengthEnabled(stringToBool(value));
                    else if (keyIs(key, "maxLength"))
                        field->setMaxLength(stringToInt(value));
                    else if (keyIs(key, "passwordEnable"))
                        field->setPasswordEnabled(stringToBool(value));
                    else if (keyIs(key, "passwordStyleText"))
                        field->setPasswordStyleText(value.c_str());
                });
    endBinaryProperties(widget);
}

// FlatBuffers does not allow a table to be started inside another, so the shared options and the
// font resource are finished first and only their offsets go into the text field's table.
FlatTableOffset TextFieldReader::buildFlatOptions(const tinyxml2::XMLElement* element,
                                                  flatbuffers::FlatBufferBuilder* builder)
{
    const FlatTableOffset widgetOptions = WidgetReader::getInstance()->buildFlatOptions(element, builder);
    std::string fontName, text, placeHolder = "Text Field", passwordStyle = "*";
    int fontSize = 20, maxLength = 10;
    bool maxLengthEnabled = false, passwordEnabled = false, customSize = false;
    // A null element gives no attributes, so the defaults above are what gets written.
    for (const tinyxml2::XMLAttribute* a = element ? element->FirstAttribute() : nullptr; a; a = a->Next())
    {
        const char* n = a->Name();
        const char* v = a->Value();
        if (keyIs(n, "PlaceHolderText"))
            placeHolder = v;
        else if (keyIs(n, "LabelText"))
            text = v;
        else if (keyIs(n, "FontName"))
            fontName = v;
        else if (keyIs(n, "PasswordStyleText"))
            passwordStyle = v;
        else if (keyIs(n, "FontSize"))
            fontSize = xmlInt(v);
        else if (keyIs(n, "MaxLengthText"))
            maxLength = xmlInt(v);
        else if (keyIs(n, "MaxLengthEnable"))
            maxLengthEnabled = xmlTrue(v);
        else if (keyIs(n, "PasswordEnable"))
            passwordEnabled = xmlTrue(v);
        else if (keyIs(n, "IsCustomSize"))
            customSize = xmlTrue(v);
    }
    const auto font = childResource(element, "FontResource", builder, false, false);
    return FlatTableOffset(flat::CreateTextFieldFlatOptionsDirect(
                               *builder, asWidgetOptions(widgetOptions), font, fontName.c_str(), fontSize,
                               text.c_str(), placeHolder.c_str(), passwordEnabled, passwordStyle.c_str(),
                               maxLengthEnabled, maxLength, 0, 0, customSize)
                               .o);
}

// The table must be one written as TextFieldFlatOptions: the cast does not check its type. A node
// of another class or a null table is left alone.
void TextFieldReader::applyFlatOptions(engine::Node* node, const flatbuffers::Table* table)
{
    auto* field = dynamic_cast<TextField*>(node);
    const auto* o = reinterpret_cast<const flat::TextFieldFlatOptions*>(table);
    if (!field || !o)
        return;
    field->setPlaceHolder(flatText(o->placeHolder()));
    field->setText(flatText(o->text()));
    field->setFontSize(o->fontSize());
    field->setFontName(flatText(o->fontName()));
    field->setMaxLengthEnabled(o->maxLengthEnabled());
    if (o->maxLengthEnabled())
        field->setMaxLength(o->maxLength());
    field->setPasswordEnabled(o->passwordEnabled());
    if (o->passwordEnabled())
        field->setPasswordStyleText(flatText(o->passwordStyleText()).c_str());
    // Comes after the plain font name so that a font resource with a non-empty path replaces it.
    if (o->fontResource() && o->fontResource()->path() && o->fontResource()->path()->size() > 0)
        field->setFontName(o->fontResource()->path()->str());
    // Applied before the size settings below, which therefore have the last word over the shared
    // options.
    WidgetReader::getInstance()->applyFlatOptions(field, asTable(o->widgetOptions()));
    field->setUnifySizeEnabled(false);
    field->ignoreContentAdaptWithSize(false);
    // The cast gives null for a missing renderer or one that is not a Label, and the step is then
    // skipped.
    if (auto* label = dynamic_cast<engine::Label*>(field->getVirtualRenderer()))
        label->setLineBreakWithoutSpace(true);
    const auto* widgetOptions = o->widgetOptions();
    // Set last, so that the stored size is not replaced by the calls above. It is used whatever
    // the table's custom size flag says.
    if (widgetOptions && widgetOptions->size())
        field->setContentSize(Size(widgetOptions->size()->width(), widgetOptions->size()->height()));
}

engine::Node* TextFieldReader::createNodeFromFlatOptions(const flatbuffers::Table* options)
{
    return createWithOptions<TextField>(this, options);
}

} // namespace studio
