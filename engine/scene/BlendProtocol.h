#pragma once

#include "engine/math/Color.h"

namespace engine
{

// Implemented by nodes whose drawing blends with a configurable pair of GL factors.
class BlendProtocol
{
public:
    virtual ~BlendProtocol() = default;
    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;
};

} // namespace engine
