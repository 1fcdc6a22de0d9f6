#pragma once

#include <cstdint>

namespace engine
{

// A small record a node fills while the scene is visited and hands to the renderer, which executes all
// commands of a frame once, in its own order. Nodes own their commands; the renderer never copies or frees
// them.
class RenderCommand
{
public:
    enum class Type : int32_t
    {
        UNSET_COMMAND = 0,
        QUAD_COMMAND = 1,
        CUSTOM_COMMAND = 2,
        BATCH_COMMAND = 3,
        GROUP_COMMAND = 4,
        MESH_COMMAND = 5,
        PRIMITIVE_COMMAND = 6,
        TRIANGLES_COMMAND = 7,
    };

    virtual ~RenderCommand() = default;

    Type getType() const { return _type; }
    float getGlobalOrder() const { return _globalOrder; }
    bool isTransparent() const { return _isTransparent; }
    // A transparent command is drawn after everything else, depth-tested, in descending global order.
    void setTransparent(bool isTransparent) { _isTransparent = isTransparent; }

protected:
    RenderCommand() : _type(Type::UNSET_COMMAND), _globalOrder(0.0f), _isTransparent(false) {}

    Type _type;
    float _globalOrder;
    bool _isTransparent;
};

} // namespace engine
