/*
 * Maps six configuration keys to plug-in families and holds one typed pointer per family. init
 * collects the keys from PlatformSettings and hands them to initWithConfiguration, which other
 * code can also call directly with its own map. The fields only borrow the plug-ins, so loading
 * and unloading both go through the PluginManager, and the agent's destructor unloads what the
 * fields still hold.
 */
#include "engine/plugin/AgentManager.h"

#include "engine/platform/PlatformSettings.h"
#include "engine/plugin/protocols/PluginManager.h"
#include "engine/plugin/protocols/ProtocolAds.h"
#include "engine/plugin/protocols/ProtocolAnalytics.h"
#include "engine/plugin/protocols/ProtocolIAP.h"
#include "engine/plugin/protocols/ProtocolShare.h"
#include "engine/plugin/protocols/ProtocolSocial.h"
#include "engine/plugin/protocols/ProtocolUser.h"

#include <new>

namespace engine
{
namespace plugin
{

namespace
{

AgentManager* s_agent = nullptr;

template <class Family> void load(Family*& field, const std::string& className)
{
    PluginManager* manager = PluginManager::getInstance();
    PluginProtocol* plugin = manager ? manager->loadPlugin(className.c_str()) : nullptr;
    // A failed load and a plug-in of another family both end as null here, so callers must check
    // the getters' results.
    field = dynamic_cast<Family*>(plugin);
}

template <class Family> void unload(Family*& field)
{
    if (!field)
    {
        return;
    }
    // The field is cleared before the plug-in goes, so code that runs during the unload cannot
    // reach a dying plug-in through the agent.
    Family* plugin = field;
    field = nullptr;
    PluginManager* manager = PluginManager::getInstance();
    if (manager)
    {
        // Only the manager deletes: its entry goes with the plug-in, so nothing is left pointing at it.
        manager->unloadPlugin(plugin->getPluginName().c_str());
    }
}

} // namespace

const std::vector<std::string>& AgentManager::configurationKeys()
{
    static const std::vector<std::string> keys = {"PluginUser", "PluginShare",     "PluginSocial",
                                                  "PluginAds",  "PluginAnalytics", "PluginIAP"};
    return keys;
}

AgentManager::~AgentManager()
{
    // In a destructor this virtual call runs AgentManager's own version, not a subclass override.
    unloadAllPlugins();
}

AgentManager* AgentManager::getInstance()
{
    if (!s_agent)
    {
        s_agent = new (std::nothrow) AgentManager();
    }
    return s_agent;
}

void AgentManager::destroyInstance()
{
    // Clearing s_agent first means that a getInstance call made while plug-ins unload does not
    // return the agent being deleted.
    AgentManager* agent = s_agent;
    s_agent = nullptr;
    delete agent;
}

StringMap AgentManager::getPluginConfiguration() const
{
    StringMap configuration;
    for (const std::string& key : configurationKeys())
    {
        std::string value;
        // Keys without a value are left out, so an empty map tells init that none of the six is
        // set.
        if (PlatformSettings::getValue(key, value))
        {
            configuration[key] = value;
        }
    }
    return configuration;
}

bool AgentManager::init()
{
    return initWithConfiguration(getPluginConfiguration());
}

bool AgentManager::initWithConfiguration(const StringMap& configuration)
{
    if (configuration.empty())
    {
        return false;
    }
    for (const auto& entry : configuration)
    {
        const std::string& key = entry.first;
        if (key == "PluginUser")
        {
            load(_pUser, entry.second);
        }
        else if (key == "PluginShare")
        {
            load(_pShare, entry.second);
        }
        else if (key == "PluginSocial")
        {
            load(_pSocial, entry.second);
        }
        else if (key == "PluginAds")
        {
            load(_pAds, entry.second);
        }
        else if (key == "PluginAnalytics")
        {
            load(_pAnalytics, entry.second);
        }
        else if (key == "PluginIAP")
        {
            load(_pIAP, entry.second);
        }
    }
    // True says only that the configuration had entries; a plug-in that could not be loaded shows
    // up as a null field.
    return true;
}

void AgentManager::unloadAllPlugins()
{
    unload(_pUser);
    unload(_pShare);
    unload(_pSocial);
    unload(_pAds);
    unload(_pAnalytics);
    unload(_pIAP);
}

} // namespace plugin
} // namespace engine
