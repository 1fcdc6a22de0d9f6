#pragma once

namespace engine
{
class Node;
}

namespace layoutreader
{

class NodeLoader;

// Told when a node of a layout has its properties, bindings and children.
class NodeLoaderListener
{
public:
    virtual ~NodeLoaderListener() = default;

    virtual void onNodeLoaded(engine::Node* node, NodeLoader* nodeLoader) = 0;
};

} // namespace layoutreader
