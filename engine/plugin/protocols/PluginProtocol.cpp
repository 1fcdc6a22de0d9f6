/*
 * Ties a plug-in's life to its entry in the pairing registry, and looks the platform object up
 * there again for each debug switch.
 */
#include "engine/plugin/protocols/PluginProtocol.h"

#include "engine/plugin/platform/PluginObject.h"
#include "engine/plugin/protocols/PluginUtils.h"

namespace engine
{
namespace plugin
{

PluginProtocol::~PluginProtocol()
{
    // The pointer serves only as a lookup key here, so the derived part being gone does no harm.
    PluginUtils::erasePluginData(this);
}

void PluginProtocol::setDebugMode(bool debug)
{
    _PluginOCData* data = PluginUtils::findPluginData(this);
    if (!data)
    {
        PluginUtils::logMessage("Plugin %s is not initialized", _pluginName.c_str());
        return;
    }
    if (!PluginUtils::sendSetDebugMode(data->obj, debug))
    {
        PluginUtils::logMessage("Can't find function 'setDebugMode' in class '%s'", data->className.c_str());
    }
}

} // namespace plugin
} // namespace engine
