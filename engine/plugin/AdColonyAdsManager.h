#pragma once

#include "engine/plugin/protocols/ProtocolAds.h"

#include <string>
#include <vector>

// What the game hears about rewarded videos.
class AdColonyAdsListener
{
public:
    virtual void onAvailabilityChange(bool available, const char* zoneId, const char* message) = 0;
    virtual void onAdColonyV4VCReward(bool success, const char* currencyName, int amount) = 0;
    virtual void onAdStarted() = 0;
    virtual void onAdFinished(bool shown) = 0;

protected:
    ~AdColonyAdsListener() = default;
};

// Turns the video-ad plug-in's result codes into AdColonyAdsListener calls on the registered listener.
class AdColonyAdsIntenelListener : public engine::plugin::AdsListener
{
public:
    void onAdsResult(int code, const char* message) override;
    void onPlayerGetPoints(engine::plugin::ProtocolAds* plugin, int points) override;
    void onAdsResult(int code, const char* zoneId, const char* message) override;
    void onPlayerGetPoints(engine::plugin::ProtocolAds* plugin, const char* zoneId, bool success,
                           const char* currencyName, int amount) override;

    virtual ~AdColonyAdsIntenelListener() = default;
};

// The game's access to the rewarded-video plug-in ("AdsAdColony"), loaded on first use. Without the
// plug-in every call is a no-op (configure still registers the listener). Main thread only.
class AdColonyAdsManager
{
public:
    static AdColonyAdsManager* getInstance();
    // Drops the holder and its listener (tests); the plug-in stays loaded in the PluginManager.
    static void destroyInstance();

    void setDebugMode(bool debug);
    // Zone ids are passed joined with ",". The listener is borrowed and kept until the process ends.
    void configure(const char* clientOptions, const char* appId, const std::vector<std::string>& zoneIds,
                   AdColonyAdsListener* listener);
    void showVideoAd(const char* zoneId, bool confirmationDialog, bool resultsDialog);

    AdColonyAdsListener* getListener() const { return _listener; }
    static engine::plugin::ProtocolAds* getAdsPlugin();

    // The game's application and zone ids: settings "AdColonyAppID" and "AdColonyZoneID"
    // (PlatformSettings), with the built-in defaults when unset. Never log them.
    static std::string getApplicationIdSetting();
    static std::string getZoneIdSetting();

private:
    AdColonyAdsManager() = default;
    ~AdColonyAdsManager();

    AdColonyAdsListener* _listener = nullptr;
    AdColonyAdsIntenelListener* _internalListener = nullptr;
};
