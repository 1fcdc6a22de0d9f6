#pragma once

#include "engine/renderer/RenderCommand.h"

#include <functional>

namespace engine
{

// Calls a function object at draw time (after the renderer flushed its pending batches).
class CustomCommand : public RenderCommand
{
public:
    CustomCommand() { _type = Type::CUSTOM_COMMAND; }
    ~CustomCommand() override = default;

    void init(float globalOrder) { _globalOrder = globalOrder; }

    // An empty function does nothing.
    void execute()
    {
        if (func)
        {
            func();
        }
    }

    std::function<void()> func;
};

} // namespace engine
