/*
 * Fills a Button from JSON, from a compact binary tree or from a FlatBuffers table, and builds
 * that table from XML. Each apply path casts to Button first or soon after the base step and
 * leaves other node types without button properties. Properties common to widgets are delegated to
 * WidgetReader, both when building and when applying. The order of steps matters in places,
 * because cap insets and the nine-patch size depend on whether scale9 is on, and a later font or
 * size setting replaces an earlier one.
 */
#include "engine/studio/JsonAccessor.h"
#include "engine/studio/ReaderSupport.h"
#include "engine/studio/WidgetReaders.h"
#include "engine/widgets/Button.h"

#include <tinyxml2.h>

#include <cstring>
#include <new>

namespace studio
{

using engine::Color3B;
using engine::Rect;
using engine::Size;
using engine::ui::Button;

ButtonReader* ButtonReader::getInstance()
{
    // Created on the first call and shared from then on; C++11 makes this initialization
    // thread-safe. The nothrow form yields null when allocation fails, and that null would be
    // returned by later calls as well.
    static ButtonReader* instance = new (std::nothrow) ButtonReader();
    return instance;
}

void ButtonReader::applyJsonProperties(engine::ui::Widget* widget, const rapidjson::Value& o)
{
    WidgetReader::applyJsonProperties(widget, o);
    auto* button = dynamic_cast<Button*>(widget);
    // A widget that is not a Button has already received the base properties, but skips everything
    // below, the closing color step included.
    if (!button)
    {
        return;
    }
    const JsonAccessor& json = *JsonAccessor::getInstance();
    const bool scale9 = json.readBool(o, "scale9Enable", false);
    button->setScale9Enabled(scale9);
    // path and type are reused by the three lookups, so each load call has to run before the next
    // lookup overwrites them.
    int type = 0;
    std::string path = jsonResource(o, "normalData", type);
    button->loadTextureNormal(path, type);
    path = jsonResource(o, "pressedData", type);
    button->loadTexturePressed(path, type);
    path = jsonResource(o, "disabledData", type);
    button->loadTextureDisabled(path, type);
    if (scale9)
    {
        button->setCapInsets(jsonCapInsets(o, 0));
        // The size is set only when both members are present; with just one of them the button
        // keeps its current size.
        if (json.hasMember(o, "scale9Width") && json.hasMember(o, "scale9Height"))
        {
            button->setContentSize(
                Size(json.readFloat(o, "scale9Width", 0), json.readFloat(o, "scale9Height", 0)));
        }
    }
    // The default is null and not an empty string, so a missing "text" leaves the title alone
    // while a present but empty one clears it.
    if (const char* text = json.readString(o, "text", nullptr))
    {
        button->setTitleText(text);
    }
    // Channels default to 255, giving a white title. The mask keeps the low eight bits, so 256
    // becomes 0 and -1 becomes 255; values wrap and are not clamped.
    button->setTitleColor(Color3B(GLubyte(json.readInt(o, "textColorR", 255) & 0xff),
                                  GLubyte(json.readInt(o, "textColorG", 255) & 0xff),
                                  GLubyte(json.readInt(o, "textColorB", 255) & 0xff)));
    button->setTitleFontSize(float(json.readInt(o, "fontSize", 14)));
    button->setTitleFontName(json.readString(o, "fontName", ""));
    applyJsonColorProperties(widget, o);
}

void ButtonReader::applyBinaryProperties(engine::ui::Widget* widget, const CompactJsonLoader* loader,
                                         const CompactJsonNode* options)
{
    auto* button = dynamic_cast<Button*>(widget);
    if (!button || !loader || !options)
    {
        return;
    }
    WidgetReader::applyBinaryProperties(widget, loader, options);
    beginBinaryProperties(widget);
    // Color, insets and size arrive one component per key, so they are gathered here and applied
    // once the walk is over. Channels without a key stay at 255.
    Color3B titleColor(255, 255, 255);
    Rect insets;
    Size scale9Size;
    walkOwnPass(widget, loader, options,
                [&](const char* key, const CompactJsonNode* child)
                {
                    const std::string value = child->valueText(loader);
                    int type = 0;
                    // This return ends the callback for the current key only; the walk goes on to
                    // the next one.
                    if (readBinaryCapInset(*this, key, value, insets))
                        return;
                    if (!std::strcmp(key, "scale9Enable"))
                        button->setScale9Enabled(stringToBool(value));
                    else if (!std::strcmp(key, "normalData"))
                    {
                        const std::string path = binaryResource(loader, child, type);
                        button->loadTextureNormal(path, type);
                    }
                    else if (!std::strcmp(key, "pressedData"))
                    {
                        const std::string path = binaryResource(loader, child, type);
                        button->loadTexturePressed(path, type);
                    }
                    else if (!std::strcmp(key, "disabledData"))
                    {
                        const std::string path = binaryResource(loader, child, type);
                        button->loadTextureDisabled(path, type);
                    }
                    else if (!std::strcmp(key, "text"))
                        button->setTitleText(value);
                    else if (!std::strcmp(key, "scale9Width"))
                        scale9Size.width = stringToFloat(value);
                    else if (!std::strcmp(key, "scale9Height"))
                        scale9Size.height = stringToFloat(value);
                    else if (!std::strcmp(key, "textColorR"))
                        titleColor.r = GLubyte(stringToInt(value) & 0xff);
                    else if (!std::strcmp(key, "textColorG"))
                        titleColor.g = GLubyte(stringToInt(value) & 0xff);
                    else if (!std::strcmp(key, "textColorB"))
                        titleColor.b = GLubyte(stringToInt(value) & 0xff);
                    else if (!std::strcmp(key, "fontSize"))
                        button->setTitleFontSize(stringToFloat(value));
                    else if (!std::strcmp(key, "fontName"))
                        button->setTitleFontName(value);
                });
    endBinaryProperties(widget);
    // Checked after the walk because scale9Enable may come later in the data than the inset and
    // size keys. The flag is read back from the button, so it also counts when it was already on
    // and no key changed it.
    if (button->isScale9Enabled())
    {
        button->setCapInsets(insets);
        button->setContentSize(scale9Size);
    }
    button->setTitleColor(titleColor);
}

FlatTableOffset ButtonReader::buildFlatOptions(const tinyxml2::XMLElement* element,
                                               flatbuffers::FlatBufferBuilder* builder)
{
    // Built before the button table is started, since FlatBuffers does not allow one table to be
    // built inside another; the button table only stores the offset.
    const FlatTableOffset widgetOptions = WidgetReader::getInstance()->buildFlatOptions(element, builder);
    bool scale9 = false, displayState = true;
    std::string text, fontName;
    int fontSize = 14;
    flat::FlatRect insets(0, 0, 0, 0);
    flat::FlatSize scale9Size(0, 0);
    flat::FlatColor textColor(255, 255, 255, 255);
    flatbuffers::Offset<flat::FlatResourceData> normal, pressed, disabled, font;
    // A null element skips both loops, so the defaults above are what gets written: white text,
    // font size 14, scale9 off, display state on.
    for (const tinyxml2::XMLAttribute* a = element ? element->FirstAttribute() : nullptr; a; a = a->Next())
    {
        const char* n = a->Name();
        const char* v = a->Value();
        if (readXmlCapInset(n, v, insets))
            continue;
        if (!std::strcmp(n, "Scale9Enable"))
            scale9 = xmlTrue(v);
        else if (!std::strcmp(n, "ButtonText"))
            text = v;
        else if (!std::strcmp(n, "FontSize"))
            fontSize = xmlInt(v);
        else if (!std::strcmp(n, "FontName"))
            fontName = v;
        else if (!std::strcmp(n, "DisplayState"))
            displayState = xmlTrue(v);
    }
    for (const tinyxml2::XMLElement* c = element ? element->FirstChildElement() : nullptr; c;
         c = c->NextSiblingElement())
    {
        const char* n = c->Name();
        // The attribute loop has already finished, so scale9 is final here. Without it the Size
        // child is ignored and the stored size stays 0 by 0.
        if (!std::strcmp(n, "Size") && scale9)
            scale9Size = flat::FlatSize(xmlFloat(c->Attribute("X")), xmlFloat(c->Attribute("Y")));
        else if (!std::strcmp(n, "TextColor"))
        {
            // A missing channel counts as 255 and a present one is cut to eight bits. An element
            // with only R="16" therefore gives (16, 255, 255), and alpha is fixed at 255.
            auto channel = [c](const char* k)
            { return uint8_t(c->Attribute(k) ? xmlInt(c->Attribute(k)) & 0xff : 255); };
            textColor = flat::FlatColor(255, channel("R"), channel("G"), channel("B"));
        }
        else if (!std::strcmp(n, "NormalFileData"))
            normal = buildResource(c, builder, true, true);
        else if (!std::strcmp(n, "PressedFileData"))
            pressed = buildResource(c, builder, true, true);
        else if (!std::strcmp(n, "DisabledFileData"))
            disabled = buildResource(c, builder, true, true);
        else if (!std::strcmp(n, "FontResource"))
            font = buildResource(c, builder, true, false);
    }
    // Resources whose child element was absent are built from a null element. This must also
    // happen before the button table is created, for the same nesting reason as the widget
    // options.
    if (normal.IsNull())
        normal = buildResource(nullptr, builder, false, false);
    if (pressed.IsNull())
        pressed = buildResource(nullptr, builder, false, false);
    if (disabled.IsNull())
        disabled = buildResource(nullptr, builder, false, false);
    if (font.IsNull())
        font = buildResource(nullptr, builder, false, false);
    const auto options = flat::CreateButtonFlatOptionsDirect(
        *builder, flatbuffers::Offset<flat::WidgetFlatOptions>(widgetOptions.o), normal, pressed, disabled,
        font, text.c_str(), fontName.c_str(), fontSize, &textColor, &insets, &scale9Size, scale9,
        displayState);
    return FlatTableOffset(options.o);
}

void ButtonReader::applyFlatOptions(engine::Node* node, const flatbuffers::Table* table)
{
    auto* button = dynamic_cast<Button*>(node);
    // The cast checks nothing: the caller must pass a table that really holds ButtonFlatOptions.
    const auto* o = reinterpret_cast<const flat::ButtonFlatOptions*>(table);
    if (!button || !o)
    {
        return;
    }
    button->setScale9Enabled(o->scale9Enabled());
    // Skips a resource that is absent from the table. One that is present without a path still
    // reaches the loader, with an empty string and its stored type.
    auto load = [](const flat::FlatResourceData* r, auto&& loader)
    {
        if (r)
            loader(r->path() ? r->path()->str() : std::string(), r->resourceType());
    };
    load(o->normalData(), [button](const std::string& p, int t) { button->loadTextureNormal(p, t); });
    load(o->pressedData(), [button](const std::string& p, int t) { button->loadTexturePressed(p, t); });
    load(o->disabledData(), [button](const std::string& p, int t) { button->loadTextureDisabled(p, t); });
    // FlatBuffers returns null for a string that was not stored, so it is turned into an empty
    // title before use.
    button->setTitleText(o->text() ? o->text()->str() : std::string());
    if (const auto* c = o->textColor())
        button->setTitleColor(Color3B(c->r(), c->g(), c->b()));
    button->setTitleFontSize(float(o->fontSize()));
    button->setTitleFontName(o->fontName() ? o->fontName()->str() : std::string());
    // Comes after fontName on purpose of order: a font resource with a non-empty path replaces the
    // name set just above, and an empty path leaves that name in place.
    if (o->fontResource() && o->fontResource()->path() && o->fontResource()->path()->size() > 0)
        button->setTitleFontName(o->fontResource()->path()->str());
    // One stored flag drives both the look and the enabled state, and it is set before the common
    // widget options are applied.
    button->setBright(o->displayState());
    button->setEnabled(o->displayState());
    WidgetReader::getInstance()->applyFlatOptions(
        button, reinterpret_cast<const flatbuffers::Table*>(o->widgetOptions()));
    // Runs after the common widget options so that the nine-patch size is the last content size
    // written here. Both automatic sizing switches are turned off before the stored size is set.
    if (o->scale9Enabled())
    {
        button->setUnifySizeEnabled(false);
        button->ignoreContentAdaptWithSize(false);
        if (const auto* r = o->capInsets())
            button->setCapInsets(Rect(r->x(), r->y(), r->width(), r->height()));
        if (const auto* s = o->scale9Size())
            button->setContentSize(Size(s->width(), s->height()));
    }
}

engine::Node* ButtonReader::createNodeFromFlatOptions(const flatbuffers::Table* options)
{
    return createWithOptions<Button>(this, options);
}

} // namespace studio
