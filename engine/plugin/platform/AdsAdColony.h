#pragma once

#include "engine/plugin/platform/PluginInterfaces.h"
#include "engine/plugin/platform/PluginObject.h"
#include "engine/plugin/platform/PluginWindow.h"
#include "engine/plugin/platform/VideoAdClient.h"

#include <string>

// The rewarded-video platform plug-in: drives the video-ad client, puts the ad's window up while an ad
// plays, and reports through AdColonyAdsWrapper. Result codes: 0 zone available, 1 zone unavailable, 2 ad
// starting, 3 attempt finished and shown, 4 attempt finished and not shown.
class AdsAdColony : public engine::plugin::PluginObject,
                    public InterfaceAds,
                    public engine::plugin::VideoAdClientDelegate,
                    public engine::plugin::VideoAdClientAdDelegate
{
public:
    // A new instance with one reference (the factory's creator).
    static engine::plugin::PluginObject* create();

    ~AdsAdColony() override;

    // InterfaceAds
    void configDeveloperInfo(const engine::ValueMap& devInfo) override;
    void showAds(const engine::ValueMap& adInfo, int position) override;
    void hideAds(const engine::ValueMap& adInfo) override;
    void queryPoints() override;
    void spendPoints(int points) override;
    // Switches the debug log on whatever the argument says.
    void setDebugMode(bool debug) override;
    std::string getSDKVersion() override;
    std::string getPluginVersion() override;

    bool isReady(const std::string& zoneId);
    std::string statusForZone(const std::string& zoneId);
    static std::string zoneStatusToString(int status);
    void setCustomID(const std::string& customId);
    std::string getCustomID();
    bool isVirtualCurrencyRewardAvailableForZone(const std::string& zoneId);
    int getVirtualCurrencyRewardsAvailableTodayForZone(const std::string& zoneId);
    std::string getVirtualCurrencyNameForZone(const std::string& zoneId);
    int getVirtualCurrencyRewardAmountForZone(const std::string& zoneId);
    int getVideosPerReward(const std::string& currencyName);
    int getVideoCreditBalance(const std::string& currencyName);
    void cancelAd();
    bool videoAdCurrentlyRunning();
    void turnAllAdsOff();

    bool debug() const { return _debug; }
    void setDebug(bool debug) { _debug = debug; }
    engine::plugin::PluginWindow* keyWindow() const { return _keyWindow; }
    engine::plugin::PluginWindow* videoWindow() const { return _videoWindow; }
    engine::plugin::PluginWindow::ViewController* keyWindowViewController() const
    {
        return _keyWindowViewController;
    }

    // The client's delegates.
    void onAdAvailabilityChange(bool available, const std::string& zoneId) override;
    void onV4VCReward(bool success, const std::string& currencyName, int amount,
                      const std::string& zoneId) override;
    void onAdStarted(const std::string& zoneId) override;
    void onAdAttemptFinished(bool shown, const std::string& zoneId) override;

private:
    AdsAdColony() = default;

    void setKeyWindow(engine::plugin::PluginWindow* window);
    void setKeyWindowViewController(engine::plugin::PluginWindow::ViewController* controller);

    bool _debug = false;
    engine::plugin::PluginWindow* _keyWindow = nullptr;
    engine::plugin::PluginWindow* _videoWindow = nullptr;
    engine::plugin::PluginWindow::ViewController* _keyWindowViewController = nullptr;
};
