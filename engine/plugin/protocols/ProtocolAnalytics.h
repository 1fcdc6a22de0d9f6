#pragma once

#include "engine/plugin/protocols/PluginProtocol.h"

namespace engine
{
namespace plugin
{

// Analytics plug-ins report nothing back; only loading and the debug switch exist on the engine side.
class ProtocolAnalytics : public PluginProtocol
{
public:
    ProtocolAnalytics() = default;
    ~ProtocolAnalytics() override;
};

} // namespace plugin
} // namespace engine
