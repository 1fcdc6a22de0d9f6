#pragma once

#include "engine/studio/FlatOptions_generated.h"
#include "engine/studio/WidgetReader.h"

#include <tinyxml2.h>

#include <cstring>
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

template <typename Load> void loadFlatResource(const flat::FlatResourceData* resource, Load&& load)
{
    if (resource)
    {
        load(flatText(resource->path()), resource->resourceType());
    }
}

} // namespace studio
