/*
 * Keeps one process-wide map from class name to plug-in and owns what it holds. A load answers
 * from the map when it can and otherwise asks the factory, while an unload or the manager's end
 * deletes.
 */
#include "engine/plugin/protocols/PluginManager.h"

#include "engine/plugin/protocols/PluginFactory.h"

#include <new>

namespace engine
{
namespace plugin
{

namespace
{
PluginManager* s_manager = nullptr;
}

PluginManager::~PluginManager()
{
    // Take the map first: a plug-in's destructor must not find a half-emptied map.
    std::map<std::string, PluginProtocol*> plugins;
    plugins.swap(_pluginsMap);
    for (auto& entry : plugins)
    {
        delete entry.second;
    }
}

PluginManager* PluginManager::getInstance()
{
    if (!s_manager)
    {
        s_manager = new (std::nothrow) PluginManager();
    }
    return s_manager;
}

void PluginManager::destroyInstance()
{
    PluginManager* manager = s_manager;
    // Cleared before the delete, so a plug-in destructor that calls getInstance does not get the
    // dying manager.
    s_manager = nullptr;
    delete manager;
}

PluginProtocol* PluginManager::loadPlugin(const char* name)
{
    if (!name || !*name)
    {
        return nullptr;
    }
    auto found = _pluginsMap.find(name);
    if (found != _pluginsMap.end() && found->second)
    {
        return found->second;
    }
    PluginFactory* factory = PluginFactory::getInstance();
    PluginProtocol* plugin = factory ? factory->createPlugin(name) : nullptr;
    // Indexing overwrites a null remembered from an earlier failure, where an insert would keep
    // it.
    _pluginsMap[name] = plugin;
    return plugin;
}

void PluginManager::unloadPlugin(const char* name)
{
    if (!name || !*name)
    {
        return;
    }
    const auto found = _pluginsMap.find(name);
    if (found == _pluginsMap.end())
    {
        return;
    }
    PluginProtocol* plugin = found->second;
    // Erased before the delete, so no entry points at a plug-in being destroyed.
    _pluginsMap.erase(found);
    delete plugin;
}

} // namespace plugin
} // namespace engine
