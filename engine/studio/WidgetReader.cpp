/*
 * Applies shared widget properties from four layout forms: JSON, compact binary JSON, XML and
 * FlatBuffers. JSON values go straight onto the widget. Binary keys arrive one at a time, so
 * beginBinaryProperties seeds member fields, applyCommonBinaryKey fills them and
 * endBinaryProperties writes them back; they must run in that order, for one widget at a time. XML
 * is first turned into a FlatBuffers table by buildCommonOptions, and applyFlatOptions copies such
 * a table onto a node; createNodeFromXml links building and creating. The resource helpers turn a
 * path and a type into a file path or a plain name.
 */
#include "engine/studio/WidgetReader.h"

#include "engine/core/Log.h"
#include "engine/core/Utils.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/studio/ActionTimelineData.h"
#include "engine/studio/CompactJson.h"
#include "engine/studio/FlatLayoutSerializer.h"
#include "engine/studio/GUIReader.h"
#include "engine/studio/JsonAccessor.h"
#include "engine/studio/ReaderSupport.h"
#include "engine/widgets/LayoutParameter.h"
#include "engine/widgets/Widget.h"

#include <tinyxml2.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace studio
{

using engine::Color3B;
using engine::Size;
using engine::Vec2;
using engine::ui::Widget;

int xmlInt(const char* text)
{
    return textToInt(text);
}

// A null text, which is what tinyxml2 gives for a missing attribute, counts as 0. Callers that
// need another default, such as scale, must test the attribute first.
float xmlFloat(const char* text)
{
    return text ? float(engine::utils::atof(text)) : 0.0f;
}

// The match is exact and case-sensitive, so "true", "1" and a missing attribute all count as
// false.
bool xmlTrue(const char* text)
{
    return text && std::strcmp(text, "True") == 0;
}

// The converters are callable members, so code outside the class, such as
// applyBinaryLayoutParameter, can use them through a reader reference.
WidgetReader::WidgetReader()
{
    stringToInt = [](const std::string& text) { return textToInt(text.c_str()); };
    // Only a text that converts to 1 is true; a 2 is false. The lambda holds this and goes through
    // stringToInt, so it depends on the reader staying alive at the same address.
    stringToBool = [this](const std::string& text) { return stringToInt(text) == 1; };
    stringToFloat = [](const std::string& text) { return float(engine::utils::atof(text.c_str())); };
}

// The reader is created on the first call and is not deleted here. Because it is shared, the
// fields used by the binary passes are shared too.
WidgetReader* WidgetReader::getInstance()
{
    static WidgetReader* instance = new (std::nothrow) WidgetReader();
    return instance;
}

// The test itself is done by FileUtils. This wrapper adds a log line on refusal, so callers can
// return an empty path without reporting it themselves.
bool WidgetReader::isSafeRelativePath(const std::string& path)
{
    if (engine::FileUtils::isSafeRelativeName(path))
    {
        return true;
    }
    engine::log("studio: refusing the path \"%s\" named in a layout: it is absolute or leaves its folder",
                path.c_str());
    return false;
}

// Type 0 is a file inside the layout's folder and is returned with that folder in front. Type 1 is
// returned as written, with no folder and no check. Other types give an empty string.
std::string WidgetReader::resolveResourcePath(const std::string& path, int type)
{
    if (type == 0)
    {
        // The empty test comes first, so a resource with no path gives an empty result without a
        // refusal in the log, and never resolves to the bare folder.
        if (path.empty() || !isSafeRelativePath(path))
        {
            return {};
        }
        return GUIReader::getInstance()->getLayoutDirectory() + path;
    }
    return type == 1 ? path : std::string();
}

// Prefers the file beside the layout. If none exists there, the bare name is returned, so a
// non-empty result does not prove that the file exists.
std::string WidgetReader::fileInLayoutFolder(const std::string& name)
{
    if (name.empty() || !isSafeRelativePath(name))
    {
        return {};
    }
    const std::string inFolder = GUIReader::getInstance()->getLayoutDirectory() + name;
    return engine::FileUtils::getInstance()->isFileExist(inFolder) ? inFolder : name;
}

// A missing key gives an empty string for either type, without reaching the path check.
std::string WidgetReader::getJsonResourcePath(const rapidjson::Value& resource, const char* key,
                                              int type) const
{
    const char* path = JsonAccessor::getInstance()->readString(resource, key, nullptr);
    return path ? resolveResourcePath(path, type) : std::string();
}

// In the binary form the path is found by position, as child 0 of the resource node, not by its
// key.
std::string WidgetReader::getBinaryResourcePath(const CompactJsonLoader* loader,
                                                const CompactJsonNode* resource, int type) const
{
    const CompactJsonNode* pathNode = resource ? resource->child(loader, 0) : nullptr;
    const char* path = pathNode ? pathNode->valueText(loader) : "";
    // Texts of up to two characters count as no path: "ab" is dropped, while "a.b" goes on. A
    // missing node takes the same way out through the empty string.
    if (std::strlen(path) <= 2)
    {
        return {};
    }
    return resolveResourcePath(path, type);
}

// Child 2 holds the type and child 0 the path. The type is also handed back through the reference,
// since the caller needs it to choose how to load the result; without a type node it is 0.
std::string WidgetReader::binaryResource(const CompactJsonLoader* loader, const CompactJsonNode* resource,
                                         int& type) const
{
    const CompactJsonNode* typeNode = resource->child(loader, 2);
    type = typeNode ? stringToInt(typeNode->valueText(loader)) : 0;
    return getBinaryResourcePath(loader, resource, type);
}

// JSON counterpart of binaryResource: the resource is a nested object under key, with its type in
// "resourceType" and its text in "path".
std::string WidgetReader::jsonResource(const rapidjson::Value& options, const char* key, int& type) const
{
    const rapidjson::Value& resource = JsonAccessor::getInstance()->member(options, key);
    type = JsonAccessor::getInstance()->readInt(resource, "resourceType", 0);
    return getJsonResourcePath(resource, "path", type);
}

// The defaultSize applies only to a missing width or height; a missing x or y is 0. Callers choose
// it, and 0 gives an empty rectangle when no insets are stored.
engine::Rect WidgetReader::jsonCapInsets(const rapidjson::Value& options, float defaultSize)
{
    const JsonAccessor& json = *JsonAccessor::getInstance();
    return engine::Rect(json.readFloat(options, "capInsetsX", 0), json.readFloat(options, "capInsetsY", 0),
                        json.readFloat(options, "capInsetsWidth", defaultSize),
                        json.readFloat(options, "capInsetsHeight", defaultSize));
}

// Maps the type word of an XML resource to the number used for loading: 0 for a file, 1 for the
// rest. Unknown words and null also give 1.
int WidgetReader::resourceTypeFromName(const char* word)
{
    if (!word)
    {
        return 1;
    }
    if (std::strcmp(word, "Normal") == 0 || std::strcmp(word, "Default") == 0)
    {
        return 0;
    }
    // Sub-images count as files only while the serializer's subImagesAsFiles flag is set, so the
    // same XML can give different types depending on that shared flag.
    if (std::strcmp(word, "MarkedSubImage") == 0 && FlatLayoutSerializer::getInstance()->subImagesAsFiles)
    {
        return 0;
    }
    return 1;
}

// Writes one resource table and returns its offset, which is valid only inside the builder passed
// in. A null element still yields a table, with empty strings and type 0, so the caller always has
// something to reference.
flatbuffers::Offset<flat::FlatResourceData>
WidgetReader::buildResource(const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder,
                            bool readType, bool recordSheet)
{
    std::string path, plist;
    // Stays 0 when the Type attribute is absent or readType is false. This differs from an unknown
    // Type word, which resourceTypeFromName turns into 1.
    int type = 0;
    if (element)
    {
        for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a; a = a->Next())
        {
            if (std::strcmp(a->Name(), "Path") == 0)
            {
                path = a->Value();
            }
            else if (std::strcmp(a->Name(), "Plist") == 0)
            {
                plist = a->Value();
            }
            else if (readType && std::strcmp(a->Name(), "Type") == 0)
            {
                type = resourceTypeFromName(a->Value());
            }
        }
        // Done after the loop because Type and Plist may come in either order. The string is
        // created before the resource table is begun, as FlatBuffers does not allow a string to be
        // built inside an open table.
        if (recordSheet && type == 1)
        {
            FlatLayoutSerializer::getInstance()->spriteSheetFiles.push_back(
                int32_t(builder->CreateString(plist).o));
        }
    }
    return flat::CreateFlatResourceDataDirect(*builder, path.c_str(), plist.c_str(), type);
}

namespace
{

// Type 1 makes a linear parameter and type 2 a relative one. For other numbers, and for a missing
// type, which reads as 0, the widget keeps the parameter it has.
void applyJsonLayoutParameter(Widget* widget, const rapidjson::Value& options)
{
    const JsonAccessor& json = *JsonAccessor::getInstance();
    if (!json.hasMember(options, "layoutParameter"))
    {
        return;
    }
    const rapidjson::Value& layout = json.member(options, "layoutParameter");
    engine::ui::LayoutParameter* parameter = nullptr;
    switch (json.readInt(layout, "type", 0))
    {
    case 2:
    {
        auto* relative = engine::ui::RelativeLayoutParameter::create();
        if (relative)
        {
            relative->setRelativeName(json.readString(layout, "relativeName", ""));
            relative->setRelativeToWidgetName(json.readString(layout, "relativeToName", ""));
            relative->setAlign(json.readInt(layout, "align", 0));
        }
        parameter = relative;
        break;
    }
    case 1:
    {
        auto* linear = engine::ui::LinearLayoutParameter::create();
        if (linear)
        {
            linear->setGravity(json.readInt(layout, "gravity", 0));
        }
        parameter = linear;
        break;
    }
    default:
        return;
    }
    if (!parameter)
    {
        return;
    }
    // Margins are common to both kinds, so they are read once after the switch. The key for the
    // bottom side is "marginDown".
    const float left = json.readFloat(layout, "marginLeft", 0);
    const float top = json.readFloat(layout, "marginTop", 0);
    const float right = json.readFloat(layout, "marginRight", 0);
    const float bottom = json.readFloat(layout, "marginDown", 0);
    parameter->setMargin(engine::ui::Margin(left, top, right, bottom));
    widget->setLayoutParameter(parameter);
}

} // namespace

// Writes the shared options directly, in contrast to the binary form, where they are collected
// first. Scale and rotation get their defaults when absent, while ignoreSize and visible are
// touched only if the key exists.
void WidgetReader::applyJsonProperties(Widget* widget, const rapidjson::Value& options)
{
    if (!widget)
    {
        return;
    }
    const JsonAccessor& json = *JsonAccessor::getInstance();
    if (json.hasMember(options, "ignoreSize"))
    {
        widget->ignoreContentAdaptWithSize(json.readBool(options, "ignoreSize", false));
    }
    widget->setSizeType(json.readInt(options, "sizeType", 0));
    widget->setPositionType(json.readInt(options, "positionType", 0));
    widget->setSizePercent(
        Vec2(json.readFloat(options, "sizePercentX", 0), json.readFloat(options, "sizePercentY", 0)));
    widget->setPositionPercent(
        Vec2(json.readFloat(options, "positionPercentX", 0), json.readFloat(options, "positionPercentY", 0)));
    // With adaptScreen the widget takes the window size, and the stored width and height are not
    // read.
    if (json.readBool(options, "adaptScreen", false))
    {
        widget->setContentSize(engine::Director::getInstance()->getWinSize());
    }
    else
    {
        widget->setContentSize(
            Size(json.readFloat(options, "width", 0), json.readFloat(options, "height", 0)));
    }
    widget->setTag(json.readInt(options, "tag", 0));
    widget->setActionTag(json.readInt(options, "actiontag", 0));
    widget->setTouchEnabled(json.readBool(options, "touchAble", false));
    widget->setName(json.readString(options, "name", "default"));
    widget->setPosition(Vec2(json.readFloat(options, "x", 0), json.readFloat(options, "y", 0)));
    widget->setScaleX(json.readFloat(options, "scaleX", 1.0f));
    widget->setScaleY(json.readFloat(options, "scaleY", 1.0f));
    widget->setRotation(json.readFloat(options, "rotation", 0));
    if (json.hasMember(options, "visible"))
    {
        widget->setVisible(json.readBool(options, "visible", false));
    }
    widget->setLocalZOrder(json.readInt(options, "ZOrder", 0));
    // Comes last and is separate, because the layout parameter is a nested object with keys of its
    // own.
    applyJsonLayoutParameter(widget, options);
}

// Kept apart from applyJsonProperties so that a caller can apply it after the options of a
// specific widget kind.
void WidgetReader::applyJsonColorProperties(Widget* widget, const rapidjson::Value& options)
{
    if (!widget)
    {
        return;
    }
    const JsonAccessor& json = *JsonAccessor::getInstance();
    if (json.hasMember(options, "opacity"))
    {
        // The mask wraps instead of clamping: 256 gives 0, fully transparent, and 511 gives 255.
        widget->setOpacity(GLubyte(json.readInt(options, "opacity", 0) & 0xff));
    }
    const int r = json.hasMember(options, "colorR") ? json.readInt(options, "colorR", 255) : 255;
    const int g = json.hasMember(options, "colorG") ? json.readInt(options, "colorG", 255) : 255;
    const int b = json.hasMember(options, "colorB") ? json.readInt(options, "colorB", 255) : 255;
    widget->setColor(Color3B(GLubyte(r & 0xff), GLubyte(g & 0xff), GLubyte(b & 0xff)));
    const bool hasX = json.hasMember(options, "anchorPointX");
    const bool hasY = json.hasMember(options, "anchorPointY");
    // One axis may be given alone and the other keeps its current value. With a current anchor of
    // (0.5, 0.5) and only anchorPointX 0 in the options, the result is (0, 0.5).
    if (hasX || hasY)
    {
        const Vec2 current = widget->getAnchorPoint();
        widget->setAnchorPoint(Vec2(hasX ? json.readFloat(options, "anchorPointX", current.x) : current.x,
                                    hasY ? json.readFloat(options, "anchorPointY", current.y) : current.y));
    }
    widget->setFlippedX(json.readBool(options, "flipX", false));
    widget->setFlippedY(json.readBool(options, "flipY", false));
}

// Seeds the fields before any key is read. Position, opacity and anchor start from the widget, so
// a key that is absent ends up writing back what was there. Colour is the exception and starts
// from white.
void WidgetReader::beginBinaryProperties(Widget* widget)
{
    _position = widget->getPosition();
    _color = Color3B(255, 255, 255);
    widget->setColor(_color);
    _opacity = widget->getOpacity();
    _anchorPoint = widget->getAnchorPoint();
    // Size, percents and adaptScreen carry over: a widget whose node lacks one of those keys takes what the
    // widget this reader read before left.
}

// Writes the collected values to the widget once all keys have been seen. It must follow
// beginBinaryProperties for the same widget, or position, colour, opacity and anchor come from
// another one.
void WidgetReader::endBinaryProperties(Widget* widget)
{
    widget->setPositionPercent(Vec2(_positionPercentX, _positionPercentY));
    widget->setSizePercent(Vec2(_sizePercentX, _sizePercentY));
    // The window size overwrites the collected fields and not just the widget, so the width and
    // height read from the node are lost.
    if (_adaptScreen)
    {
        const Size win = engine::Director::getInstance()->getWinSize();
        _width = win.width;
        _height = win.height;
    }
    widget->setColor(_color);
    widget->setOpacity(GLubyte(_opacity & 0xff));
    // The ignoreSize key goes straight to the widget, so this test sees it wherever it stood among
    // the keys. A widget that sizes itself from its content keeps that size.
    if (!widget->isIgnoreContentAdaptWithSize())
    {
        widget->setContentSize(Size(_width, _height));
    }
    widget->setPosition(_position);
    widget->setAnchorPoint(_anchorPoint);
}

namespace
{

// Reads the children of a "layoutParameter" node. Keys may come in any order, so the type may be
// known only after the values it decides about.
void applyBinaryLayoutParameter(const WidgetReader& reader, Widget* widget, const CompactJsonLoader* loader,
                                const CompactJsonNode* node)
{
    // Both kinds are created and filled side by side, and the type picks one at the end. Deciding
    // earlier would lose keys that stand before "type".
    auto* linear = engine::ui::LinearLayoutParameter::create();
    auto* relative = engine::ui::RelativeLayoutParameter::create();
    if (!linear || !relative)
    {
        return;
    }
    engine::ui::Margin margin;
    // No branch below accepts -1, so a node without a type leaves the widget's layout parameter
    // unchanged.
    int type = -1;
    const int count = node->childCount();
    for (int i = 0; i < count; ++i)
    {
        const CompactJsonNode* child = node->child(loader, i);
        const char* key = child->keyText(loader);
        const std::string value = child->valueText(loader);
        if (std::strcmp(key, "type") == 0)
        {
            type = reader.stringToInt(value);
        }
        else if (std::strcmp(key, "gravity") == 0)
        {
            linear->setGravity(reader.stringToInt(value));
        }
        else if (std::strcmp(key, "relativeName") == 0)
        {
            relative->setRelativeName(value);
        }
        else if (std::strcmp(key, "relativeToName") == 0)
        {
            relative->setRelativeToWidgetName(value);
        }
        else if (std::strcmp(key, "align") == 0)
        {
            relative->setAlign(reader.stringToInt(value));
        }
        else if (std::strcmp(key, "marginLeft") == 0)
        {
            margin.left = reader.stringToFloat(value);
        }
        else if (std::strcmp(key, "marginTop") == 0)
        {
            margin.top = reader.stringToFloat(value);
        }
        else if (std::strcmp(key, "marginRight") == 0)
        {
            margin.right = reader.stringToFloat(value);
        }
        else if (std::strcmp(key, "marginDown") == 0)
        {
            margin.bottom = reader.stringToFloat(value);
        }
    }
    // The margin is complete only after the loop, so it is copied into both parameters here.
    linear->setMargin(margin);
    relative->setMargin(margin);
    if (type == 2)
    {
        widget->setLayoutParameter(relative);
    }
    else if (type == 1)
    {
        widget->setLayoutParameter(linear);
    }
}

} // namespace

// Handles one key and returns whether it was recognised, so a reader for a specific widget can try
// its own keys on false. Single-step values go to the widget at once; those that come in parts,
// such as x and y or the colour channels, wait in fields for endBinaryProperties. With ownPass
// false, opacity, colour, flip and anchor keys are reported as not handled. New shared keys belong
// above that test, and keys for the own pass below it.
bool WidgetReader::applyCommonBinaryKey(Widget* widget, const CompactJsonLoader* loader,
                                        const CompactJsonNode* child, const char* key, bool ownPass)
{
    const std::string value = child->valueText(loader);
    auto is = [key](const char* name) { return std::strcmp(key, name) == 0; };
    if (is("ignoreSize"))
        widget->ignoreContentAdaptWithSize(stringToBool(value));
    else if (is("sizeType"))
        widget->setSizeType(stringToInt(value));
    else if (is("positionType"))
        widget->setPositionType(stringToInt(value));
    else if (is("sizePercentX"))
        _sizePercentX = stringToFloat(value);
    else if (is("sizePercentY"))
        _sizePercentY = stringToFloat(value);
    else if (is("positionPercentX"))
        _positionPercentX = stringToFloat(value);
    else if (is("positionPercentY"))
        _positionPercentY = stringToFloat(value);
    else if (is("width"))
        _width = stringToFloat(value);
    else if (is("height"))
        _height = stringToFloat(value);
    else if (is("tag"))
        widget->setTag(stringToInt(value));
    else if (is("actiontag"))
        widget->setActionTag(stringToInt(value));
    else if (is("touchAble"))
        widget->setTouchEnabled(stringToBool(value));
    else if (is("name"))
        widget->setName(value.empty() ? "default" : value);
    else if (is("x"))
        _position.x = stringToFloat(value);
    else if (is("y"))
        _position.y = stringToFloat(value);
    else if (is("scaleX"))
        widget->setScaleX(stringToFloat(value));
    else if (is("scaleY"))
        widget->setScaleY(stringToFloat(value));
    else if (is("rotation"))
        widget->setRotation(stringToFloat(value));
    else if (is("visible"))
        widget->setVisible(stringToBool(value));
    else if (is("ZOrder"))
        widget->setLocalZOrder(stringToInt(value));
    else if (is("layoutParameter"))
        applyBinaryLayoutParameter(*this, widget, loader, child);
    else if (!ownPass)
        return false;
    else if (is("opacity"))
        _opacity = stringToInt(value);
    else if (is("colorR"))
        _color.r = GLubyte(stringToInt(value) & 0xff);
    else if (is("colorG"))
        _color.g = GLubyte(stringToInt(value) & 0xff);
    else if (is("colorB"))
        _color.b = GLubyte(stringToInt(value) & 0xff);
    else if (is("flipX"))
        widget->setFlippedX(stringToBool(value));
    else if (is("flipY"))
        widget->setFlippedY(stringToBool(value));
    else if (is("anchorPointX"))
        _anchorPoint.x = stringToFloat(value);
    else if (is("anchorPointY"))
        _anchorPoint.y = stringToFloat(value);
    else
        return false;
    return true;
}

// Runs the whole begin, keys, end sequence for a plain options node. Because ownPass is false,
// opacity, colour, flip and anchor keys are skipped, and the end step writes the seeded values:
// white, and the widget's own opacity and anchor.
void WidgetReader::applyBinaryProperties(Widget* widget, const CompactJsonLoader* loader,
                                         const CompactJsonNode* options)
{
    if (!widget || !loader || !options)
    {
        return;
    }
    beginBinaryProperties(widget);
    const int count = options->childCount();
    for (int i = 0; i < count; ++i)
    {
        const CompactJsonNode* child = options->child(loader, i);
        applyCommonBinaryKey(widget, loader, child, child->keyText(loader), false);
    }
    endBinaryProperties(widget);
}

// The plain widget form includes the callback attributes.
FlatTableOffset WidgetReader::buildFlatOptions(const tinyxml2::XMLElement* element,
                                               flatbuffers::FlatBufferBuilder* builder)
{
    return buildCommonOptions(element, builder, true);
}

// Collects attributes and child elements into locals first and writes the table in one call at the
// end. With withCallbacks false, both callback strings stay empty even if the element has them. A
// null element gives a table of defaults.
FlatTableOffset WidgetReader::buildCommonOptions(const tinyxml2::XMLElement* element,
                                                 flatbuffers::FlatBufferBuilder* builder, bool withCallbacks)
{
    std::string name, frameEvent, callBackType, callBackName;
    // These defaults stand for attributes missing from the XML, so a bare element is visible,
    // opaque, white, unscaled and anchored at (0, 0).
    int actionTag = 0, zOrder = 0, tag = 0, alpha = 255;
    bool flipX = false, flipY = false, visible = true, touchEnabled = false;
    flat::FlatVec2 rotationSkew(0, 0), position(0, 0), scale(1, 1), anchorPoint(0, 0);
    flat::FlatColor color(255, 255, 255, 255);
    flat::FlatSize size(0, 0);
    if (element)
    {
        for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a; a = a->Next())
        {
            const char* n = a->Name();
            const char* v = a->Value();
            if (!std::strcmp(n, "Name"))
                name = v;
            else if (!std::strcmp(n, "ActionTag"))
                actionTag = xmlInt(v);
            else if (!std::strcmp(n, "RotationSkewX"))
                rotationSkew.mutate_x(xmlFloat(v));
            else if (!std::strcmp(n, "RotationSkewY"))
                rotationSkew.mutate_y(xmlFloat(v));
            else if (!std::strcmp(n, "FlipX"))
                flipX = xmlTrue(v);
            else if (!std::strcmp(n, "FlipY"))
                flipY = xmlTrue(v);
            else if (!std::strcmp(n, "ZOrder"))
                zOrder = xmlInt(v);
            else if (!std::strcmp(n, "VisibleForFrame"))
                visible = xmlTrue(v);
            else if (!std::strcmp(n, "Alpha"))
                alpha = xmlInt(v) & 0xff;
            else if (!std::strcmp(n, "Tag"))
                tag = xmlInt(v);
            else if (!std::strcmp(n, "TouchEnable"))
                touchEnabled = xmlTrue(v);
            else if (!std::strcmp(n, "FrameEvent"))
                frameEvent = v;
            else if (withCallbacks && !std::strcmp(n, "CallBackType"))
                callBackType = v;
            else if (withCallbacks && !std::strcmp(n, "CallBackName"))
                callBackName = v;
        }
        for (const tinyxml2::XMLElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement())
        {
            const char* n = c->Name();
            // The Children element holds nested nodes, not properties of this one. The loop ends
            // there, so property elements placed after it are not read.
            if (!std::strcmp(n, "Children"))
                break;
            // A missing X or Y becomes 0, through xmlFloat. Scale below tests each attribute
            // instead, since a missing factor has to mean 1 and not 0.
            if (!std::strcmp(n, "Position"))
                position = flat::FlatVec2(xmlFloat(c->Attribute("X")), xmlFloat(c->Attribute("Y")));
            else if (!std::strcmp(n, "Scale"))
                scale = flat::FlatVec2(c->Attribute("ScaleX") ? xmlFloat(c->Attribute("ScaleX")) : 1.0f,
                                       c->Attribute("ScaleY") ? xmlFloat(c->Attribute("ScaleY")) : 1.0f);
            else if (!std::strcmp(n, "AnchorPoint"))
                anchorPoint =
                    flat::FlatVec2(xmlFloat(c->Attribute("ScaleX")), xmlFloat(c->Attribute("ScaleY")));
            else if (!std::strcmp(n, "CColor"))
            {
                // A missing channel is 255 and a present one is cut to its low 8 bits, so "300"
                // gives 44. FlatColor takes alpha first, then red, green and blue.
                auto channel = [c](const char* key)
                { return uint8_t(c->Attribute(key) ? xmlInt(c->Attribute(key)) & 0xff : 255); };
                color = flat::FlatColor(channel("A"), channel("R"), channel("G"), channel("B"));
            }
            else if (!std::strcmp(n, "Size"))
                size = flat::FlatSize(xmlFloat(c->Attribute("X")), xmlFloat(c->Attribute("Y")));
        }
    }
    // The Direct form creates the strings before the table itself, as FlatBuffers requires. The
    // structs are passed by address and copied into the buffer, so the locals need to live only
    // until the call returns.
    const auto options = flat::CreateWidgetFlatOptionsDirect(
        *builder, name.c_str(), actionTag, &rotationSkew, zOrder, visible, uint8_t(alpha), tag, &position,
        &scale, &anchorPoint, &color, &size, flipX, flipY, false, touchEnabled, frameEvent.c_str(), "",
        callBackType.c_str(), callBackName.c_str());
    return FlatTableOffset(options.o);
}

// Copies a table onto a widget and does nothing for a node of another class. The table carries no
// type of its own to check, so the caller must pass one built as WidgetFlatOptions.
void WidgetReader::applyFlatOptions(engine::Node* node, const flatbuffers::Table* table)
{
    auto* widget = dynamic_cast<Widget*>(node);
    const auto* options = reinterpret_cast<const flat::WidgetFlatOptions*>(table);
    if (!widget || !options)
    {
        return;
    }
    widget->setCascadeColorEnabled(true);
    widget->setCascadeOpacityEnabled(true);
    // Gives the anchor a known value first; it remains only if the table has no anchorPoint, and
    // is replaced further down otherwise.
    widget->setAnchorPoint(Vec2::ZERO);
    widget->setUnifySizeEnabled(true);
    widget->ignoreContentAdaptWithSize(options->ignoreSize());
    widget->setTag(options->tag());
    widget->setActionTag(options->actionTag());
    // The same action tag is also stored in a timeline data object attached to the widget, so tag
    // and data must be kept equal if one is changed.
    widget->setUserObject(timeline::ActionTimelineData::create(options->actionTag()));
    widget->setTouchEnabled(options->touchEnabled());
    widget->setName(options->name() ? options->name()->str() : std::string());
    // Struct fields come back as null when a table omits them. The position, scale, rotation,
    // colour and anchor are then left as they are on the widget.
    if (const auto* p = options->position())
        widget->setPosition(Vec2(p->x(), p->y()));
    if (const auto* s = options->scale())
    {
        widget->setScaleX(s->x());
        widget->setScaleY(s->y());
    }
    if (const auto* r = options->rotationSkew())
    {
        widget->setRotationSkewX(r->x());
        widget->setRotationSkewY(r->y());
    }
    widget->setVisible(options->visible());
    widget->setLocalZOrder(options->zOrder());
    // Only red, green and blue are used. Opacity comes from the separate alpha field, not from the
    // colour's own alpha.
    if (const auto* c = options->color())
        widget->setColor(Color3B(c->r(), c->g(), c->b()));
    widget->setOpacity(options->alpha());
    if (const auto* a = options->anchorPoint())
        widget->setAnchorPoint(Vec2(a->x(), a->y()));
    widget->setFlippedX(options->flipX());
    widget->setFlippedY(options->flipY());
    widget->setCallbackType(options->callBackType() ? options->callBackType()->str() : std::string());
    widget->setCallbackName(options->callBackName() ? options->callBackName()->str() : std::string());
}

engine::Node* WidgetReader::createNodeFromFlatOptions(const flatbuffers::Table* options)
{
    return createWithOptions<Widget>(this, options);
}

// Makes a node from XML without a file in between: the reader writes its options to a temporary
// buffer and then reads them back. Returns null if the reader or element is null, and otherwise
// whatever the reader creates.
engine::Node* createNodeFromXml(NodeReaderProtocol* reader, const tinyxml2::XMLElement* element)
{
    if (!reader || !element)
    {
        return nullptr;
    }
    // The builder owns the buffer and is destroyed on return, so a reader must copy what it needs
    // from the options and keep no pointer into them. applyFlatOptions does this by turning
    // strings into std::string.
    flatbuffers::FlatBufferBuilder builder;
    const FlatTableOffset options = reader->buildFlatOptions(element, &builder);
    // Finish writes the root offset that GetRoot follows, so it has to come after the options are
    // built and before the buffer is read.
    builder.Finish(options);
    return reader->createNodeFromFlatOptions(
        flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer()));
}

} // namespace studio
