#pragma once

#include "engine/core/Ref.h"

namespace engine
{
namespace plugin
{

// The root of platform plug-in classes: a reference-counted object that implements one or more of the
// platform protocols (InterfaceAds, ...). Born with one reference, which its creator owns.
class PluginObject : public Ref
{
public:
    ~PluginObject() override;

protected:
    PluginObject() = default;
};

} // namespace plugin
} // namespace engine
