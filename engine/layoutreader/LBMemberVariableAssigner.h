#pragma once

#include "engine/core/Value.h"

namespace engine
{
class Node;
class Ref;
} // namespace engine

namespace layoutreader
{

// Implemented by the object a layout is loaded for (and by nodes that take custom properties): binds named
// nodes and editor-defined values to the target's members.
class LBMemberVariableAssigner
{
public:
    virtual ~LBMemberVariableAssigner() = default;

    // True when the target bound the node.
    virtual bool onAssignLBMemberVariable(engine::Ref* target, const char* memberVariableName,
                                          engine::Node* node) = 0;
    // True when the value was taken.
    virtual bool onAssignLBCustomProperty(engine::Ref* /*target*/, const char* /*memberVariableName*/,
                                          const engine::Value& /*value*/)
    {
        return false;
    }
};

} // namespace layoutreader
