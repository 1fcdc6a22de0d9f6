#pragma once

#include "engine/studio/RapidJson.h"

#include <flatbuffers/flatbuffers.h>

namespace tinyxml2
{
class XMLElement;
}

namespace engine
{
class Node;
namespace ui
{
class Widget;
}
} // namespace engine

namespace studio
{

class CompactJsonLoader;
struct CompactJsonNode;

using FlatTableOffset = flatbuffers::Offset<flatbuffers::Table>;

// What the widget-tree readers call on a widget reader found by name.
class WidgetReaderProtocol
{
public:
    virtual ~WidgetReaderProtocol() = default;
    virtual void applyJsonProperties(engine::ui::Widget* widget, const rapidjson::Value& options) = 0;
    virtual void applyBinaryProperties(engine::ui::Widget* widget, const CompactJsonLoader* loader,
                                       const CompactJsonNode* options) = 0;
};

// The XML-element path: an element becomes an option table in a builder, and a table configures or creates
// a node. Tables are built in-process and applied at once; they never come from outside.
class NodeReaderProtocol
{
public:
    virtual ~NodeReaderProtocol() = default;
    virtual FlatTableOffset buildFlatOptions(const tinyxml2::XMLElement* element,
                                             flatbuffers::FlatBufferBuilder* builder) = 0;
    virtual void applyFlatOptions(engine::Node* node, const flatbuffers::Table* options) = 0;
    virtual engine::Node* createNodeFromFlatOptions(const flatbuffers::Table* options) = 0;
};

// Builds the element's table with the reader and creates its node at once; null for a null element or
// reader, or when the node cannot be made.
engine::Node* createNodeFromXml(NodeReaderProtocol* reader, const tinyxml2::XMLElement* element);

} // namespace studio
