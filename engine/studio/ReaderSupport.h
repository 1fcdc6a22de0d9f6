#pragma once

#include "engine/studio/FlatOptions_generated.h"
#include "engine/studio/WidgetReader.h"

#include <tinyxml2.h>

#include <cstring>

#include "engine/math/Geometry.h"
#include <string>

namespace studio
{

// Small helpers shared by the concrete readers' sources.
inline bool keyIs(const char* key, const char* name)
{
    return std::strcmp(key, name) == 0;
}

inline std::string flatText(const flatbuffers::String* text)
{
    return text ? text->str() : std::string();
}

inline const flatbuffers::Table* asTable(const void* table)
{
    return reinterpret_cast<const flatbuffers::Table*>(table);
}

inline flatbuffers::Offset<flat::WidgetFlatOptions> asWidgetOptions(FlatTableOffset offset)
{
    return flatbuffers::Offset<flat::WidgetFlatOptions>(offset.o);
}

// The FlatResourceData of the first child element named `name`, or an empty one.
inline flatbuffers::Offset<flat::FlatResourceData> childResource(const tinyxml2::XMLElement* element,
                                                                 const char* name,
                                                                 flatbuffers::FlatBufferBuilder* builder,
                                                                 bool readType, bool recordSheet)
{
    const tinyxml2::XMLElement* child = element ? element->FirstChildElement(name) : nullptr;
    return WidgetReader::buildResource(child, builder, readType, recordSheet);
}

// A compact cap-inset key ("capInsetsX", "capInsetsY", "capInsetsWidth", "capInsetsHeight") into the
// rectangle.
inline bool readBinaryCapInset(const WidgetReader& reader, const char* key, const std::string& value,
                               engine::Rect& insets)
{
    float* field = keyIs(key, "capInsetsX")        ? &insets.origin.x
                   : keyIs(key, "capInsetsY")      ? &insets.origin.y
                   : keyIs(key, "capInsetsWidth")  ? &insets.size.width
                   : keyIs(key, "capInsetsHeight") ? &insets.size.height
                                                   : nullptr;
    if (field)
        *field = reader.stringToFloat(value);
    return field != nullptr;
}

// An XML nine-slice attribute ("Scale9OriginX", "Scale9OriginY", "Scale9Width", "Scale9Height") into the
// table's rectangle.
inline bool readXmlCapInset(const char* name, const char* value, flat::FlatRect& insets)
{
    if (keyIs(name, "Scale9OriginX"))
        insets.mutate_x(xmlFloat(value));
    else if (keyIs(name, "Scale9OriginY"))
        insets.mutate_y(xmlFloat(value));
    else if (keyIs(name, "Scale9Width"))
        insets.mutate_width(xmlFloat(value));
    else if (keyIs(name, "Scale9Height"))
        insets.mutate_height(xmlFloat(value));
    else
        return false;
    return true;
}

// The reader kind's widget from its empty factory, with the table applied through the reader.
template <typename WidgetKind>
engine::Node* createWithOptions(NodeReaderProtocol* reader, const flatbuffers::Table* options)
{
    WidgetKind* node = WidgetKind::create();
    if (node)
        reader->applyFlatOptions(node, options);
    return node;
}

template <typename Load> void loadFlatResource(const flat::FlatResourceData* resource, Load&& load)
{
    if (resource)
    {
        load(flatText(resource->path()), resource->resourceType());
    }
}

} // namespace studio
