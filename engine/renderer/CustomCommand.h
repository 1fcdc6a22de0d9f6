#pragma once

#include "engine/renderer/RenderCommand.h"

#include <functional>

namespace engine
{

class DrawFootprint;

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
    // Says what the function draws (see DrawFootprint), for frames drawn again only where they changed.
    // Without one the command's frames are drawn whole.
    std::function<void(DrawFootprint&)> describe;
};

} // namespace engine
