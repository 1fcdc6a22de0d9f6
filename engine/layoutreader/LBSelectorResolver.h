#pragma once

#include "engine/controls/Control.h"

namespace engine
{
class Node;
class Ref;
} // namespace engine

namespace layoutreader
{

// Member functions of a target's class, named by selector names in a layout. Null means "not resolved".
using SEL_MenuHandler = void (engine::Ref::*)(engine::Ref* sender);
using SEL_CallFuncN = void (engine::Ref::*)(engine::Node* node);
using SEL_ControlHandler = engine::extension::Control::Handler;

// Implemented by the object a layout is loaded for: turns selector names into member functions.
class LBSelectorResolver
{
public:
    virtual ~LBSelectorResolver() = default;

    virtual SEL_MenuHandler onResolveLBMenuItemSelector(engine::Ref* target, const char* selectorName) = 0;
    virtual SEL_CallFuncN onResolveLBCallFuncSelector(engine::Ref* /*target*/, const char* /*selectorName*/)
    {
        return nullptr;
    }
    virtual SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target, const char* selectorName) = 0;
};

} // namespace layoutreader
