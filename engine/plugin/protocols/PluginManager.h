#pragma once

#include "engine/plugin/protocols/PluginProtocol.h"

#include <map>
#include <string>

namespace engine
{
namespace plugin
{

// Loads plug-ins by platform class name and owns them. A failed load is remembered as null and tried again
// on the next request.
class PluginManager
{
public:
    virtual ~PluginManager();

    static PluginManager* getInstance();
    // Deletes every plug-in (tests; the program keeps the manager for its whole life).
    static void destroyInstance();

    // The plug-in loaded under the name, created on the first request; null for a null or empty name or
    // when the platform class cannot be loaded.
    PluginProtocol* loadPlugin(const char* name);

    // Deletes the plug-in loaded under the name and forgets it; the next load creates a new one.
    void unloadPlugin(const char* name);

private:
    PluginManager() = default;

    std::map<std::string, PluginProtocol*> _pluginsMap;
};

} // namespace plugin
} // namespace engine
