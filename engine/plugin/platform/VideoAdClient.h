#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine
{
namespace plugin
{

// Told about zones and rewards (the client's configure-time delegate).
class VideoAdClientDelegate
{
public:
    virtual void onAdAvailabilityChange(bool available, const std::string& zoneId) = 0;
    virtual void onV4VCReward(bool success, const std::string& currencyName, int amount,
                              const std::string& zoneId) = 0;

protected:
    ~VideoAdClientDelegate() = default;
};

// Told about one ad being played (the delegate passed with each play request).
class VideoAdClientAdDelegate
{
public:
    virtual void onAdStarted(const std::string& zoneId) = 0;
    virtual void onAdAttemptFinished(bool shown, const std::string& zoneId) = 0;

protected:
    ~VideoAdClientAdDelegate() = default;
};

// The video-ad network client. No ad network exists here: this stand-in plays scripted zones on the
// Director's scheduler and never touches the network. A configured zone loads and becomes available after
// a delay; a play request on an available zone starts on the next tick, grants the reward (rewarded
// variant) and finishes after the play time; the zone then loads again. Every delegate call comes from a
// scheduler tick on the main thread, never from inside the request that caused it.
class VideoAdClient
{
public:
    enum ZoneStatus
    {
        ZONE_INVALID = 0,
        ZONE_OFF = 1,
        ZONE_LOADING = 2,
        ZONE_ACTIVE = 3,
    };

    // How a zone behaves; tests set their own, the defaults suit a person watching.
    struct ZoneScript
    {
        float availableAfter = 2.0f; // seconds from configure, and after each ad, to availability; < 0: never
        float playSeconds = 3.0f;    // from start to finish
        bool fills = true;           // false: play attempts finish unshown without starting
        bool rewardSuccess = true;
        std::string currencyName = "Stamina";
        int rewardAmount = 1;
        int rewardsPerDay = 10;
    };

    // What the last play request asked for (tests).
    struct PlayRequest
    {
        std::string zoneId;
        bool rewarded = false;
        bool prePopup = false;
        bool postPopup = false;
    };

    static VideoAdClient* getInstance();
    // The client if it was ever made, without making it.
    static VideoAdClient* getExistingInstance();
    static void destroyInstance();

    void configure(const std::string& appId, const std::vector<std::string>& zoneIds,
                   VideoAdClientDelegate* delegate, bool logging);
    void playVideoAd(const std::string& zoneId, VideoAdClientAdDelegate* delegate);
    void playVideoAdForZone(const std::string& zoneId, VideoAdClientAdDelegate* delegate, bool showPrePopup,
                            bool showPostPopup);

    int zoneStatus(const std::string& zoneId) const;

    void setCustomID(const std::string& customId) { _customId = customId; }
    const std::string& getCustomID() const { return _customId; }
    bool isVirtualCurrencyRewardAvailable(const std::string& zoneId) const;
    int getVirtualCurrencyRewardsAvailableToday(const std::string& zoneId) const;
    std::string getVirtualCurrencyName(const std::string& zoneId) const;
    int getVirtualCurrencyRewardAmount(const std::string& zoneId) const;
    int getVideosPerReward(const std::string& currencyName) const;
    int getVideoCreditBalance(const std::string& currencyName) const;
    // Ends the running ad now: finished, shown, no reward.
    void cancelAd();
    bool videoAdCurrentlyRunning() const { return _running; }
    // Every zone off; a running ad plays to its end.
    void turnAllAdsOff();

    // Forget delegates that are going away.
    void removeDelegate(VideoAdClientDelegate* delegate);
    void removeAdDelegate(VideoAdClientAdDelegate* delegate);

    // The default script as the settings give it ("VideoAdAvailableAfter", "VideoAdPlaySeconds",
    // "VideoAdFills", "VideoAdRewardSuccess", "VideoAdRewardAmount", "VideoAdRewardsPerDay"), with the
    // defaults above for what is unset; a new client starts with it.
    static ZoneScript scriptFromSettings();

    // Scripts: the one for zones without their own, and per zone.
    void setDefaultScript(const ZoneScript& script) { _defaultScript = script; }
    void setZoneScript(const std::string& zoneId, const ZoneScript& script) { _scripts[zoneId] = script; }
    const ZoneScript& scriptFor(const std::string& zoneId) const;

    const std::string& getAppId() const { return _appId; }
    const std::vector<std::string>& getZoneIds() const { return _zoneIds; }
    const PlayRequest& getLastPlayRequest() const { return _lastPlay; }
    int getConfigureCount() const { return _configureCount; }

private:
    VideoAdClient() = default;
    ~VideoAdClient();

    struct Zone
    {
        int status = ZONE_INVALID;
        int rewardsGranted = 0;
        uint64_t loadSerial = 0;
    };

    void play(const std::string& zoneId, VideoAdClientAdDelegate* delegate, bool rewarded);
    void after(float delay, std::function<void()> step);
    void loadZone(const std::string& zoneId, float delay);
    void becomeAvailable(const std::string& zoneId, uint64_t load);
    void startPlaying(uint64_t play);
    void finishPlaying(bool shown, bool rewardDue);
    void rejectPending();

    std::string _appId;
    std::vector<std::string> _zoneIds;
    std::map<std::string, Zone> _zones;
    std::map<std::string, ZoneScript> _scripts;
    ZoneScript _defaultScript;
    VideoAdClientDelegate* _delegate = nullptr;
    bool _logging = false;
    std::string _customId;
    int _configureCount = 0;

    uint64_t _eventSerial = 0;
    uint64_t _playSerial = 0;
    bool _running = false;
    std::string _playingZone;
    bool _playingRewarded = false;
    VideoAdClientAdDelegate* _playingDelegate = nullptr;
    // Play requests refused while waiting for their tick, each with its delegate.
    std::vector<std::pair<std::string, VideoAdClientAdDelegate*>> _rejected;
    PlayRequest _lastPlay;
};

} // namespace plugin
} // namespace engine
