/*
 * Plays scripted video ads by moving zones between loading, active and off with timed steps on the
 * Director's scheduler. configure starts the loads, a play request takes an active zone, and
 * finishPlaying reports the outcome and starts the next load. Pending steps are not cancelled one
 * by one: each load or play carries a serial, and a step whose serial is out of date does nothing.
 * Delegates may call back into the client, so state is updated before they are told and checked
 * again afterwards.
 */
#include "engine/plugin/platform/VideoAdClient.h"

#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/director/Director.h"
#include "engine/platform/PlatformSettings.h"

#include <cmath>
#include <cstdlib>

#include <new>

namespace engine
{
namespace plugin
{

namespace
{
VideoAdClient* s_client = nullptr;

Scheduler* scheduler()
{
    Director* director = Director::getInstance();
    return director ? director->getScheduler() : nullptr;
}
} // namespace

namespace
{

// A number from the settings, or the fallback when unset or not a finite number in [low, high].
float scriptNumber(const char* name, float fallback, float low, float high)
{
    std::string text;
    // Empty text has to be caught here: strtof would stop at its terminator and return 0, which
    // would pass as a number wherever 0 is in range.
    if (!engine::PlatformSettings::getValue(name, text) || text.empty())
    {
        return fallback;
    }
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // The whole text must be a number: "2.5" passes, "2.5s" stops at the s and gives the fallback.
    // "1e99" overflows to infinity and is refused too. Both limits are allowed.
    return end && *end == '\0' && std::isfinite(value) && value >= low && value <= high ? value : fallback;
}

} // namespace

VideoAdClient* VideoAdClient::getInstance()
{
    if (!s_client)
    {
        s_client = new (std::nothrow) VideoAdClient();
        if (s_client)
        {
            // The settings are read once per client. Later changes to them count only after
            // destroyInstance and a new getInstance, or through setDefaultScript.
            s_client->setDefaultScript(scriptFromSettings());
        }
    }
    return s_client;
}

VideoAdClient::ZoneScript VideoAdClient::scriptFromSettings()
{
    ZoneScript script;
    // The lower limit lets the settings ask for a zone that never loads, since loadZone takes a
    // negative delay that way. A value below it, such as -5, gives the default.
    script.availableAfter = scriptNumber("VideoAdAvailableAfter", script.availableAfter, -1.0f, 86400.0f);
    script.playSeconds = scriptNumber("VideoAdPlaySeconds", script.playSeconds, 0.0f, 3600.0f);
    // Only the exact text "0" switches this off; "false" leaves it on.
    script.fills = engine::PlatformSettings::getValue("VideoAdFills", "1") != "0";
    script.rewardSuccess = engine::PlatformSettings::getValue("VideoAdRewardSuccess", "1") != "0";
    // The cast cuts off the fraction, so "2.9" becomes 2.
    script.rewardAmount = static_cast<int>(
        scriptNumber("VideoAdRewardAmount", static_cast<float>(script.rewardAmount), -100000.0f, 100000.0f));
    script.rewardsPerDay = static_cast<int>(
        scriptNumber("VideoAdRewardsPerDay", static_cast<float>(script.rewardsPerDay), 0.0f, 1000.0f));
    return script;
}

VideoAdClient* VideoAdClient::getExistingInstance()
{
    return s_client;
}

void VideoAdClient::destroyInstance()
{
    delete s_client;
    s_client = nullptr;
}

VideoAdClient::~VideoAdClient()
{
    if (Scheduler* clock = scheduler())
    {
        // Pending steps captured this pointer and must be gone before the object is.
        clock->unscheduleAllForTarget(this);
    }
}

void VideoAdClient::after(float delay, std::function<void()> step)
{
    // Without a scheduler there is no clock, and the step is dropped.
    Scheduler* clock = scheduler();
    if (!clock)
    {
        return;
    }
    // A key of its own for every event: scheduling a key that is pending, or running, would not add a call.
    // Events that come due after their moment has passed find their serial stale and do nothing.
    const std::string key = "videoad." + std::to_string(++_eventSerial);
    clock->schedule([step = std::move(step)](float) { step(); }, this, 0.f, 0, delay > 0.f ? delay : 0.f,
                    false, key);
}

const VideoAdClient::ZoneScript& VideoAdClient::scriptFor(const std::string& zoneId) const
{
    // Scripts are looked up at each step, not copied when an ad starts, so a script changed during
    // an ad applies to the steps still to come. The reference points into the client's own
    // storage.
    const auto found = _scripts.find(zoneId);
    return found == _scripts.end() ? _defaultScript : found->second;
}

void VideoAdClient::configure(const std::string& appId, const std::vector<std::string>& zoneIds,
                              VideoAdClientDelegate* delegate, bool logging)
{
    _appId = appId;
    _zoneIds = zoneIds;
    _delegate = delegate;
    _logging = logging;
    ++_configureCount;
    if (_logging)
    {
        // Ids stay out of the log.
        log("VideoAdClient: configured with %zu zone(s)", zoneIds.size());
    }
    for (const std::string& zoneId : zoneIds)
    {
        if (zoneId.empty())
        {
            continue;
        }
        Zone& zone = _zones[zoneId];
        // A new id starts as ZONE_INVALID and is loaded here. An id listed twice is already
        // loading the second time and is skipped, and configuring again leaves loading and active
        // zones alone but brings back those switched off.
        if (zone.status == ZONE_INVALID || zone.status == ZONE_OFF)
        {
            loadZone(zoneId, scriptFor(zoneId).availableAfter);
        }
    }
}

void VideoAdClient::loadZone(const std::string& zoneId, float delay)
{
    Zone& zone = _zones[zoneId];
    zone.status = ZONE_LOADING;
    // Makes earlier loads of this zone stale. If load 1 is due at 2 s, and the zone is switched
    // off and configured again at 1 s, load 2 is due at 3 s; the step at 2 s still carries 1 and
    // is ignored.
    const uint64_t load = ++zone.loadSerial;
    if (delay < 0.f)
    {
        return;
    }
    after(delay, [this, zoneId, load]() { becomeAvailable(zoneId, load); });
}

void VideoAdClient::becomeAvailable(const std::string& zoneId, uint64_t load)
{
    Zone& zone = _zones[zoneId];
    // The status catches a zone switched off since; the serial catches one that has started
    // another load.
    if (zone.status != ZONE_LOADING || zone.loadSerial != load)
    {
        return;
    }
    zone.status = ZONE_ACTIVE;
    if (_delegate)
    {
        _delegate->onAdAvailabilityChange(true, zoneId);
    }
}

void VideoAdClient::playVideoAd(const std::string& zoneId, VideoAdClientAdDelegate* delegate)
{
    // Recorded before the request is judged, so refused requests show up too.
    _lastPlay = PlayRequest{zoneId, false, false, false};
    play(zoneId, delegate, false);
}

void VideoAdClient::playVideoAdForZone(const std::string& zoneId, VideoAdClientAdDelegate* delegate,
                                       bool showPrePopup, bool showPostPopup)
{
    // No dialogs here: a confirmation is taken as given and results are only reported.
    _lastPlay = PlayRequest{zoneId, true, showPrePopup, showPostPopup};
    play(zoneId, delegate, true);
}

void VideoAdClient::play(const std::string& zoneId, VideoAdClientAdDelegate* delegate, bool rewarded)
{
    if (_running || zoneStatus(zoneId) != ZONE_ACTIVE || !scriptFor(zoneId).fills)
    {
        _rejected.emplace_back(zoneId, delegate);
        // Only the first refusal schedules a tick, and that tick reports every entry queued by
        // then: three refusals in one frame make one step and three calls.
        if (_rejected.size() == 1)
        {
            after(0.f, [this]() { rejectPending(); });
        }
        return;
    }
    // Set now, not when the ad starts, so a second request before the next tick is refused.
    _running = true;
    _playingZone = zoneId;
    _playingRewarded = rewarded;
    _playingDelegate = delegate;
    // The zone's pending load, if any, is stale from now on.
    Zone& zone = _zones[zoneId];
    // No timer is started for this load; the zone waits in this state until finishPlaying loads it
    // again.
    zone.status = ZONE_LOADING;
    ++zone.loadSerial;
    const uint64_t play = ++_playSerial;
    after(0.f, [this, play]() { startPlaying(play); });
}

void VideoAdClient::rejectPending()
{
    std::vector<std::pair<std::string, VideoAdClientAdDelegate*>> rejected;
    // The list is emptied before any delegate is told. A delegate that asks again and is refused
    // then joins a fresh list with its own tick, and this loop is not disturbed.
    rejected.swap(_rejected);
    for (const auto& entry : rejected)
    {
        if (entry.second)
        {
            entry.second->onAdAttemptFinished(false, entry.first);
        }
    }
}

void VideoAdClient::startPlaying(uint64_t play)
{
    // cancelAd may have ended the ad before this tick; its delegate then hears of the finish
    // without a start.
    if (!_running || play != _playSerial)
    {
        return;
    }
    const std::string zoneId = _playingZone;
    if (_playingDelegate)
    {
        _playingDelegate->onAdStarted(zoneId);
    }
    // Checked again because onAdStarted may have cancelled the ad.
    if (_running && play == _playSerial)
    {
        after(scriptFor(zoneId).playSeconds,
              [this, play]()
              {
                  if (_running && play == _playSerial)
                  {
                      finishPlaying(true, true);
                  }
              });
    }
}

void VideoAdClient::finishPlaying(bool shown, bool rewardDue)
{
    if (!_running)
    {
        return;
    }
    // Makes the pending start or finish step of this ad stale, so the ad cannot finish twice.
    ++_playSerial;
    const std::string zoneId = _playingZone;
    VideoAdClientAdDelegate* delegate = _playingDelegate;
    const bool rewarded = _playingRewarded;
    // Cleared before the delegates are told, so one of them can start an ad in another active zone
    // from its callback. This zone is still loading and would refuse.
    _running = false;
    _playingZone.clear();
    _playingDelegate = nullptr;

    const ZoneScript& script = scriptFor(zoneId);
    Zone& zone = _zones[zoneId];
    // Only successful rewards use up the allowance; a failed one is reported but not counted. With
    // rewardsPerDay at 10 and 10 granted, the ad still finishes but no reward call is made.
    if (shown && rewardDue && rewarded && zone.rewardsGranted < script.rewardsPerDay)
    {
        if (script.rewardSuccess)
        {
            ++zone.rewardsGranted;
        }
        if (_delegate)
        {
            _delegate->onV4VCReward(script.rewardSuccess, script.currencyName, script.rewardAmount, zoneId);
        }
    }
    if (delegate)
    {
        delegate->onAdAttemptFinished(shown, zoneId);
    }
    // The zone loads its next ad, unless switched off meanwhile.
    if (_zones[zoneId].status == ZONE_LOADING)
    {
        // The zone is announced as unavailable only now, not when the ad began, and always before
        // its next load is started.
        if (_delegate)
        {
            _delegate->onAdAvailabilityChange(false, zoneId);
        }
        loadZone(zoneId, script.availableAfter);
    }
}

void VideoAdClient::cancelAd()
{
    // The delegates are told inside this call, without waiting for a tick. With no ad running
    // nothing happens.
    finishPlaying(true, false);
}

int VideoAdClient::zoneStatus(const std::string& zoneId) const
{
    // Uses find so that asking about an unknown id does not add a zone.
    const auto found = _zones.find(zoneId);
    return found == _zones.end() ? ZONE_INVALID : found->second.status;
}

bool VideoAdClient::isVirtualCurrencyRewardAvailable(const std::string& zoneId) const
{
    return zoneStatus(zoneId) == ZONE_ACTIVE && getVirtualCurrencyRewardsAvailableToday(zoneId) > 0;
}

int VideoAdClient::getVirtualCurrencyRewardsAvailableToday(const std::string& zoneId) const
{
    const auto found = _zones.find(zoneId);
    if (found == _zones.end() || found->second.status == ZONE_INVALID)
    {
        return 0;
    }
    const int left = scriptFor(zoneId).rewardsPerDay - found->second.rewardsGranted;
    // A script changed to a lower limit can leave fewer than were granted: a limit of 2 after 3
    // grants gives -1, reported as 0.
    return left > 0 ? left : 0;
}

std::string VideoAdClient::getVirtualCurrencyName(const std::string& zoneId) const
{
    return zoneStatus(zoneId) == ZONE_INVALID ? std::string() : scriptFor(zoneId).currencyName;
}

int VideoAdClient::getVirtualCurrencyRewardAmount(const std::string& zoneId) const
{
    return zoneStatus(zoneId) == ZONE_INVALID ? 0 : scriptFor(zoneId).rewardAmount;
}

int VideoAdClient::getVideosPerReward(const std::string& /*currencyName*/) const
{
    return 1;
}

int VideoAdClient::getVideoCreditBalance(const std::string& /*currencyName*/) const
{
    return 0;
}

void VideoAdClient::turnAllAdsOff()
{
    for (auto& entry : _zones)
    {
        // Pending loads still fire but find the zone off and do nothing. Reward counts are kept,
        // no delegate is told, and only configure brings a zone back.
        entry.second.status = ZONE_OFF;
    }
}

void VideoAdClient::removeDelegate(VideoAdClientDelegate* delegate)
{
    // Ignored unless it is the current delegate, so an old owner going away does not disconnect
    // its replacement.
    if (delegate && _delegate == delegate)
    {
        _delegate = nullptr;
    }
}

void VideoAdClient::removeAdDelegate(VideoAdClientAdDelegate* delegate)
{
    if (!delegate)
    {
        return;
    }
    if (_playingDelegate == delegate)
    {
        _playingDelegate = nullptr;
    }
    for (auto& entry : _rejected)
    {
        if (entry.second == delegate)
        {
            // The entry stays in the list with no one to tell, and rejectPending skips it. A
            // running ad likewise plays on without its delegate.
            entry.second = nullptr;
        }
    }
}

} // namespace plugin
} // namespace engine
