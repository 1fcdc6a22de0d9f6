/*
 * Applies the properties that controls share: two switches and the event binding. Each handler
 * checks that the node is a Control and that the name is one it knows, then calls the control;
 * everything else goes to NodeLoader. Derived loaders reach these handlers by forwarding what they
 * do not handle themselves.
 */
#include "engine/layoutreader/ControlLoader.h"

#include <cstring>

#include "engine/controls/Control.h"

namespace layoutreader
{

void ControlLoader::onHandlePropTypeBool(engine::Node* node, engine::Node* parent, const char* propertyName,
                                         bool value, LBReader* reader)
{
    auto* control = dynamic_cast<engine::extension::Control*>(node);
    if (control != nullptr && std::strcmp(propertyName, "enabled") == 0)
    {
        control->setEnabled(value);
    }
    else if (control != nullptr && std::strcmp(propertyName, "selected") == 0)
    {
        control->setSelected(value);
    }
    else
    {
        NodeLoader::onHandlePropTypeBool(node, parent, propertyName, value, reader);
    }
}

void ControlLoader::onHandlePropTypeControlBlock(engine::Node* node, engine::Node* parent,
                                                 const char* propertyName, ControlBlockBinding* binding,
                                                 LBReader* reader)
{
    auto* control = dynamic_cast<engine::extension::Control*>(node);
    if (control != nullptr && std::strcmp(propertyName, "lbControl") == 0)
    {
        // An action is registered only when the binding has both a target and a handler; an
        // incomplete one is dropped and still counts as handled. The binding is read but not freed
        // here.
        if (binding != nullptr && binding->target != nullptr && binding->selControlHandler != nullptr)
        {
            control->addTargetWithActionForControlEvents(
                binding->target, binding->selControlHandler,
                static_cast<engine::extension::Control::EventType>(binding->controlEvents));
        }
    }
    else
    {
        NodeLoader::onHandlePropTypeControlBlock(node, parent, propertyName, binding, reader);
    }
}

} // namespace layoutreader
