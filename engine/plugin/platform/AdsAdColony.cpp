/*
 * Drives the video-ad client behind the ads plug-in interface and turns the client's callbacks
 * into numbered results for AdColonyAdsWrapper. configDeveloperInfo configures the client with
 * this object as delegate and prepares a hidden video window, and showAds then asks for a video.
 * onAdStarted brings the video window forward and sets the game window's controller aside;
 * onAdAttemptFinished reports the end and puts both back. The game window and its controller are
 * reference-counted, so they are changed through their setters. Zone and currency queries go
 * straight to the client and return a fixed value when there is none.
 */
#include "engine/plugin/platform/AdsAdColony.h"

#include "engine/core/Log.h"
#include "engine/plugin/platform/AdsWrapper.h"

#include <cstdio>
#include <new>
#include <strings.h>

using engine::plugin::PluginWindow;
using engine::plugin::VideoAdClient;

namespace
{

// A missing key and an empty value both give an empty string; present is how a caller tells them
// apart.
std::string textValue(const engine::ValueMap& map, const char* key, bool* present = nullptr)
{
    const auto found = map.find(key);
    if (present)
    {
        *present = found != map.end();
    }
    return found == map.end() ? std::string() : found->second.asString();
}

bool isTrue(const engine::ValueMap& map, const char* key)
{
    bool present = false;
    const std::string value = textValue(map, key, &present);
    // Letter case is ignored, so "True" counts, but other spellings such as "1" or "yes" are
    // false.
    return present && strcasecmp(value.c_str(), "true") == 0;
}

std::vector<std::string> splitZones(const std::string& joined)
{
    std::vector<std::string> zones;
    size_t start = 0;
    // With <= a trailing comma still yields a last, empty entry: "a,b" gives "a" and "b", while
    // "a," gives "a" and "". An empty text gives one empty entry, not an empty list.
    while (start <= joined.size())
    {
        const size_t comma = joined.find(',', start);
        const size_t end = comma == std::string::npos ? joined.size() : comma;
        zones.push_back(joined.substr(start, end - start));
        if (comma == std::string::npos)
        {
            break;
        }
        start = comma + 1;
    }
    return zones;
}

} // namespace

engine::plugin::PluginObject* AdsAdColony::create()
{
    return new (std::nothrow) AdsAdColony();
}

AdsAdColony::~AdsAdColony()
{
    // The client was given this object as its delegate and ad delegate. Both links must be cut
    // before the object goes, or a later callback would reach freed memory.
    if (VideoAdClient* client = VideoAdClient::getExistingInstance())
    {
        client->removeDelegate(this);
        client->removeAdDelegate(this);
    }
    if (_videoWindow)
    {
        // Hides the window first, then gives back the reference taken in configDeveloperInfo.
        _videoWindow->setHidden(true);
        _videoWindow->release();
    }
    // Passing null releases the held references through the setters.
    setKeyWindow(nullptr);
    setKeyWindowViewController(nullptr);
}

void AdsAdColony::setKeyWindow(PluginWindow* window)
{
    // The new window is retained before the old one is released, so setting the same window again
    // cannot free it in between.
    if (window)
    {
        window->retain();
    }
    if (_keyWindow)
    {
        _keyWindow->release();
    }
    _keyWindow = window;
}

void AdsAdColony::setKeyWindowViewController(PluginWindow::ViewController* controller)
{
    // The order matters as in setKeyWindow: retain the new one first, then release the old one.
    if (controller)
    {
        controller->retain();
    }
    if (_keyWindowViewController)
    {
        _keyWindowViewController->release();
    }
    _keyWindowViewController = controller;
}

void AdsAdColony::configDeveloperInfo(const engine::ValueMap& devInfo)
{
    if (_debug)
    {
        engine::log("configDeveloperInfo");
    }
    const std::string appId = textValue(devInfo, "AdColonyAppID");
    const std::vector<std::string> zoneIds = splitZones(textValue(devInfo, "AdColonyZoneIDs"));
    if (VideoAdClient* client = VideoAdClient::getInstance())
    {
        client->configure(appId, zoneIds, this, true);
    }

    // The window is built once; later calls only configure the client again.
    if (!_videoWindow)
    {
        PluginWindow* window = PluginWindow::create(PluginWindow::LEVEL_STATUS_BAR);
        if (!window)
        {
            return;
        }
        _videoWindow = window;
        // The plug-in's own reference, held until the destructor.
        _videoWindow->retain();
        _videoWindow->setRootViewController(PluginWindow::ViewController::create());
        // The application window is recorded before the video window is made key, so that the game
        // window can be made key again right after. The video window then waits hidden until
        // onAdStarted.
        setKeyWindow(PluginWindow::getApplicationWindow());
        _videoWindow->makeKeyAndVisible();
        if (_keyWindow)
        {
            _keyWindow->makeKeyAndVisible();
        }
        _videoWindow->setHidden(true);
    }
}

void AdsAdColony::showAds(const engine::ValueMap& adInfo, int /*position*/)
{
    VideoAdClient* client = VideoAdClient::getInstance();
    if (!client)
    {
        return;
    }
    const std::string zoneId = textValue(adInfo, "AdColonyZoneID");
    bool typePresent = false;
    const std::string type = textValue(adInfo, "AdColonyAdType", &typePresent);
    // Only "v4vc", in any letter case, takes the reward path with its two dialogs. A missing or
    // different type plays a plain video, and the dialog flags are not read.
    if (typePresent && strcasecmp(type.c_str(), "v4vc") == 0)
    {
        client->playVideoAdForZone(zoneId, this, isTrue(adInfo, "withConfirmationDialog"),
                                   isTrue(adInfo, "withResultsDialog"));
    }
    else
    {
        client->playVideoAd(zoneId, this);
    }
}

void AdsAdColony::hideAds(const engine::ValueMap& /*adInfo*/) {}

void AdsAdColony::queryPoints() {}

void AdsAdColony::spendPoints(int /*points*/) {}

void AdsAdColony::setDebugMode(bool /*debug*/)
{
    // Any call switches the log on: the switch has no "off" here.
    _debug = true;
}

std::string AdsAdColony::getSDKVersion()
{
    return "2.5.0";
}

std::string AdsAdColony::getPluginVersion()
{
    return "0.9.0";
}

bool AdsAdColony::isReady(const std::string& zoneId)
{
    VideoAdClient* client = VideoAdClient::getInstance();
    // Any status other than ZONE_ACTIVE counts as not ready, and so does a missing client.
    return client && client->zoneStatus(zoneId) == VideoAdClient::ZONE_ACTIVE;
}

std::string AdsAdColony::statusForZone(const std::string& zoneId)
{
    VideoAdClient* client = VideoAdClient::getInstance();
    // Without a client the zone is reported as ZONE_INVALID, so callers get a status text in
    // either case.
    return zoneStatusToString(client ? client->zoneStatus(zoneId) : VideoAdClient::ZONE_INVALID);
}

std::string AdsAdColony::zoneStatusToString(int status)
{
    // The case numbers have to agree with the status values of VideoAdClient, since statusForZone
    // passes those in unchanged.
    switch (status)
    {
    case 0:
        return "invalid";
    case 1:
        return "off";
    case 2:
        return "loading";
    case 3:
        return "active";
    default:
        return "unknown";
    }
}

void AdsAdColony::setCustomID(const std::string& customId)
{
    if (VideoAdClient* client = VideoAdClient::getInstance())
    {
        client->setCustomID(customId);
    }
}

std::string AdsAdColony::getCustomID()
{
    VideoAdClient* client = VideoAdClient::getInstance();
    return client ? client->getCustomID() : std::string();
}

bool AdsAdColony::isVirtualCurrencyRewardAvailableForZone(const std::string& zoneId)
{
    VideoAdClient* client = VideoAdClient::getInstance();
    return client && client->isVirtualCurrencyRewardAvailable(zoneId);
}

int AdsAdColony::getVirtualCurrencyRewardsAvailableTodayForZone(const std::string& zoneId)
{
    VideoAdClient* client = VideoAdClient::getInstance();
    // A result of 0 can mean that there is no client as well as that no rewards are left today.
    return client ? client->getVirtualCurrencyRewardsAvailableToday(zoneId) : 0;
}

std::string AdsAdColony::getVirtualCurrencyNameForZone(const std::string& zoneId)
{
    VideoAdClient* client = VideoAdClient::getInstance();
    return client ? client->getVirtualCurrencyName(zoneId) : std::string();
}

int AdsAdColony::getVirtualCurrencyRewardAmountForZone(const std::string& zoneId)
{
    VideoAdClient* client = VideoAdClient::getInstance();
    return client ? client->getVirtualCurrencyRewardAmount(zoneId) : 0;
}

int AdsAdColony::getVideosPerReward(const std::string& currencyName)
{
    VideoAdClient* client = VideoAdClient::getInstance();
    return client ? client->getVideosPerReward(currencyName) : 0;
}

int AdsAdColony::getVideoCreditBalance(const std::string& currencyName)
{
    VideoAdClient* client = VideoAdClient::getInstance();
    return client ? client->getVideoCreditBalance(currencyName) : 0;
}

void AdsAdColony::cancelAd()
{
    if (VideoAdClient* client = VideoAdClient::getInstance())
    {
        client->cancelAd();
    }
}

bool AdsAdColony::videoAdCurrentlyRunning()
{
    VideoAdClient* client = VideoAdClient::getInstance();
    return client && client->videoAdCurrentlyRunning();
}

void AdsAdColony::turnAllAdsOff()
{
    if (VideoAdClient* client = VideoAdClient::getInstance())
    {
        client->turnAllAdsOff();
    }
}

void AdsAdColony::onAdAvailabilityChange(bool available, const std::string& zoneId)
{
    if (_debug)
    {
        // Zone ids stay out of the log.
        engine::log("onAdAvailabilityChange:%d", available ? 1 : 0);
    }
    char text[512];
    // snprintf cuts the message at 511 characters plus the terminating zero. A very long zone id
    // shortens only this text; the id passed separately to the wrapper stays whole.
    std::snprintf(text, sizeof(text), "onAdAvailabilityChange:%d inZone:%s", available ? 1 : 0,
                  zoneId.c_str());
    AdColonyAdsWrapper::onAdsResult(this, zoneId, available ? 0 : 1, text);
}

void AdsAdColony::onV4VCReward(bool success, const std::string& currencyName, int amount,
                               const std::string& zoneId)
{
    if (_debug)
    {
        engine::log("onV4VCReward:%d currencyName:%s currencyAmount:%d", success ? 1 : 0,
                    currencyName.c_str(), amount);
    }
    // Rewards travel on their own path, apart from the numbered results, so the game hears of them
    // separately from the end of the video.
    AdColonyAdsWrapper::onPlayerGetPoints(this, zoneId, success, currencyName, amount);
}

void AdsAdColony::onAdStarted(const std::string& zoneId)
{
    if (_debug)
    {
        engine::log("onAdStarted");
    }
    // Looked up again for each video, so that the switch back goes to the window in use now and
    // not to the one recorded at configuration.
    setKeyWindow(PluginWindow::getApplicationWindow());
    if (_videoWindow)
    {
        VideoAdClient* client = VideoAdClient::getExistingInstance();
        // The client's script for the zone gives the playing time; without a client it is 0.
        _videoWindow->setContent(PluginWindow::Content::Video,
                                 client ? client->scriptFor(zoneId).playSeconds : 0.0f);
        _videoWindow->makeKeyAndVisible();
    }
    // The controller is retained through the setter before the window lets go of it; in the other
    // order it could be freed before it is put back.
    if (_keyWindow && _keyWindow->getRootViewController())
    {
        setKeyWindowViewController(_keyWindow->getRootViewController());
        _keyWindow->setRootViewController(nullptr);
    }
    // Reported last, so listeners are called with the windows already switched.
    AdColonyAdsWrapper::onAdsResult(this, zoneId, 2, "AdColony ad will be presented");
}

void AdsAdColony::onAdAttemptFinished(bool shown, const std::string& zoneId)
{
    if (_debug)
    {
        engine::log("onAdAttemptFinished:%d", shown ? 1 : 0);
    }
    // The report may end in code that drops this plug-in; keep it alive for the window switch back.
    retain();
    // Listeners hear of the end while the video window is still up; code 3 means the video was
    // shown, 4 that it was not.
    AdColonyAdsWrapper::onAdsResult(this, zoneId, shown ? 3 : 4, "AdColony ad finished");
    // An attempt that ends without onAdStarted finds the window still hidden from
    // configDeveloperInfo, and then there is nothing to switch back.
    if (_videoWindow && !_videoWindow->isHidden())
    {
        if (_keyWindow)
        {
            // Never take the game's controller away for good, even if none was set aside.
            if (_keyWindowViewController)
            {
                _keyWindow->setRootViewController(_keyWindowViewController);
            }
            _keyWindow->makeKeyAndVisible();
        }
        _videoWindow->setHidden(true);
    }
    // Balances the retain above. It may delete this object, so no member may be used after it.
    release();
}
