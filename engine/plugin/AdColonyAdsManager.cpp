/*
 * Passes the game's rewarded-video requests to the ads plug-in as string maps and carries the
 * plug-in's results back to the game's listener. getInstance loads the plug-in and installs an
 * internal listener on it, which looks up the game's listener through s_holder each time a result
 * arrives. configure is what registers the game's listener, so results that come before it are
 * dropped. s_holder and s_adsPlugin are shared by the functions here and are cleared together in
 * destroyInstance.
 */
#include "engine/plugin/AdColonyAdsManager.h"

#include "engine/platform/PlatformSettings.h"
#include "engine/plugin/protocols/PluginManager.h"

#include <new>

using engine::plugin::PluginManager;
using engine::plugin::ProtocolAds;
using engine::plugin::StringMap;

namespace
{

AdColonyAdsManager* s_holder = nullptr;
ProtocolAds* s_adsPlugin = nullptr;

// Same shape as the network's ids (vendor prefix and 18 hexadecimal digits); the real ones come from the
// settings.
const char* const kDefaultAppId = "app000000000000000000";
const char* const kDefaultZoneId = "vz000000000000000000";

std::string text(const char* value)
{
    // Building a std::string from a null pointer is undefined, so null becomes an empty string.
    return value ? value : "";
}

} // namespace

AdColonyAdsManager* AdColonyAdsManager::getInstance()
{
    if (s_holder)
    {
        return s_holder;
    }
    auto* holder = new (std::nothrow) AdColonyAdsManager();
    if (!holder)
    {
        return nullptr;
    }
    if (!s_adsPlugin)
    {
        PluginManager* manager = PluginManager::getInstance();
        // The cast gives null both for a failed load and for a plug-in that is not a ProtocolAds.
        // The holder is still created, and its calls then skip the plug-in.
        s_adsPlugin = manager ? dynamic_cast<ProtocolAds*>(manager->loadPlugin("AdsAdColony")) : nullptr;
    }
    s_holder = holder;
    holder->_internalListener = new (std::nothrow) AdColonyAdsIntenelListener();
    if (s_adsPlugin && holder->_internalListener)
    {
        s_adsPlugin->setAdsListener(holder->_internalListener);
    }
    return holder;
}

void AdColonyAdsManager::destroyInstance()
{
    // The destructor reads s_adsPlugin to take its listener off the plug-in, so that pointer may
    // be cleared only after the delete.
    delete s_holder;
    s_holder = nullptr;
    s_adsPlugin = nullptr;
}

AdColonyAdsManager::~AdColonyAdsManager()
{
    // Only the holder's own listener is taken off; one installed by other code in the meantime
    // stays.
    if (s_adsPlugin && s_adsPlugin->getAdsListener() == _internalListener)
    {
        s_adsPlugin->setAdsListener(nullptr);
    }
    delete _internalListener;
}

ProtocolAds* AdColonyAdsManager::getAdsPlugin()
{
    return s_adsPlugin;
}

void AdColonyAdsManager::setDebugMode(bool debug)
{
    if (s_adsPlugin)
    {
        s_adsPlugin->setDebugMode(debug);
    }
}

void AdColonyAdsManager::configure(const char* clientOptions, const char* appId,
                                   const std::vector<std::string>& zoneIds, AdColonyAdsListener* listener)
{
    std::string joined;
    // The comma goes before each id but the first: "a" and "b" give "a,b", and an empty list gives
    // an empty string.
    for (size_t i = 0; i < zoneIds.size(); ++i)
    {
        if (i > 0)
        {
            joined += ',';
        }
        joined += zoneIds[i];
    }
    StringMap info;
    info["AdColonyClientOptions"] = text(clientOptions);
    info["AdColonyAppID"] = text(appId);
    info["AdColonyZoneIDs"] = joined;
    if (s_adsPlugin)
    {
        s_adsPlugin->configDeveloperInfo(info);
    }
    _listener = listener;
}

void AdColonyAdsManager::showVideoAd(const char* zoneId, bool confirmationDialog, bool resultsDialog)
{
    StringMap info;
    // AdsAdColony::showAds compares this type to choose the reward path, and reads the two dialog
    // flags as the text "true".
    info["AdColonyAdType"] = "v4vc";
    info["withConfirmationDialog"] = confirmationDialog ? "true" : "false";
    info["withResultsDialog"] = resultsDialog ? "true" : "false";
    info["AdColonyZoneID"] = text(zoneId);
    if (s_adsPlugin)
    {
        s_adsPlugin->showAds(info, 0);
    }
}

std::string AdColonyAdsManager::getApplicationIdSetting()
{
    return engine::PlatformSettings::getValue("AdColonyAppID", kDefaultAppId);
}

std::string AdColonyAdsManager::getZoneIdSetting()
{
    return engine::PlatformSettings::getValue("AdColonyZoneID", kDefaultZoneId);
}

// Results that carry no zone id are ignored; the game is told only through the longer overloads.
void AdColonyAdsIntenelListener::onAdsResult(int /*code*/, const char* /*message*/) {}

void AdColonyAdsIntenelListener::onPlayerGetPoints(ProtocolAds* /*plugin*/, int /*points*/) {}

void AdColonyAdsIntenelListener::onAdsResult(int code, const char* zoneId, const char* message)
{
    AdColonyAdsListener* listener = s_holder ? s_holder->getListener() : nullptr;
    if (!listener)
    {
        return;
    }
    // These numbers must match the ones AdsAdColony reports: 0 and 1 for availability, 2 for the
    // start, 3 and 4 for an end with the video shown or not. Other codes are dropped.
    switch (code)
    {
    case 0:
        listener->onAvailabilityChange(true, zoneId, message);
        break;
    case 1:
        listener->onAvailabilityChange(false, zoneId, message);
        break;
    case 2:
        listener->onAdStarted();
        break;
    case 3:
        listener->onAdFinished(true);
        break;
    case 4:
        listener->onAdFinished(false);
        break;
    default:
        break;
    }
}

void AdColonyAdsIntenelListener::onPlayerGetPoints(ProtocolAds* /*plugin*/, const char* /*zoneId*/,
                                                   bool success, const char* currencyName, int amount)
{
    if (AdColonyAdsListener* listener = s_holder ? s_holder->getListener() : nullptr)
    {
        listener->onAdColonyV4VCReward(success, currencyName, amount);
    }
}
