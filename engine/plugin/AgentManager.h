#pragma once

#include "engine/plugin/protocols/PluginProtocol.h"

#include <string>
#include <vector>

namespace engine
{
namespace plugin
{

class ProtocolAds;
class ProtocolAnalytics;
class ProtocolIAP;
class ProtocolShare;
class ProtocolSocial;
class ProtocolUser;

// Loads at most one plug-in per family from a configuration: "PluginUser", "PluginShare", "PluginSocial",
// "PluginAds", "PluginAnalytics" and "PluginIAP", each naming a platform class. The plug-ins stay owned by
// the PluginManager.
class AgentManager
{
public:
    virtual ~AgentManager();

    static AgentManager* getInstance();
    // Unloads the plug-ins and deletes the agent (tests).
    static void destroyInstance();

    // Loads what the information values (PlatformSettings) name; false when none of the six is set.
    virtual bool init();
    // False for an empty configuration; keys other than the six are skipped. A plug-in of the wrong family
    // stays loaded in the PluginManager but leaves the field null.
    virtual bool initWithConfiguration(const StringMap& configuration);
    // Deletes the plug-ins the fields hold (through the PluginManager) and clears the fields.
    virtual void unloadAllPlugins();

    StringMap getPluginConfiguration() const;
    static const std::vector<std::string>& configurationKeys();

    ProtocolUser* getUserPlugin() const { return _pUser; }
    ProtocolShare* getSharePlugin() const { return _pShare; }
    ProtocolSocial* getSocialPlugin() const { return _pSocial; }
    ProtocolAds* getAdsPlugin() const { return _pAds; }
    ProtocolAnalytics* getAnalyticsPlugin() const { return _pAnalytics; }
    ProtocolIAP* getIAPPlugin() const { return _pIAP; }

protected:
    AgentManager() = default;

private:
    ProtocolUser* _pUser = nullptr;
    ProtocolShare* _pShare = nullptr;
    ProtocolSocial* _pSocial = nullptr;
    ProtocolAds* _pAds = nullptr;
    ProtocolAnalytics* _pAnalytics = nullptr;
    ProtocolIAP* _pIAP = nullptr;
};

} // namespace plugin
} // namespace engine
