#pragma once

#include "engine/plugin/protocols/PluginProtocol.h"

namespace engine
{
namespace plugin
{

class ProtocolAds;

// Results of an ads plug-in. The zone-less pair serves AdsWrapper, the pair with a zone id the video-ad
// bridge.
class AdsListener
{
public:
    virtual void onAdsResult(int code, const char* message) = 0;
    virtual void onPlayerGetPoints(ProtocolAds* plugin, int points) = 0;
    virtual void onAdsResult(int code, const char* zoneId, const char* message) = 0;
    virtual void onPlayerGetPoints(ProtocolAds* plugin, const char* zoneId, bool success,
                                   const char* currencyName, int amount) = 0;

protected:
    ~AdsListener() = default;
};

class ProtocolAds : public PluginProtocol
{
public:
    ProtocolAds() = default;
    ~ProtocolAds() override;

    // An empty map is refused with a log line.
    void configDeveloperInfo(StringMap devInfo);
    void showAds(StringMap adInfo, int position);

    // Borrowed: the plug-in never deletes its listener.
    void setAdsListener(AdsListener* listener) { _listener = listener; }
    AdsListener* getAdsListener() const { return _listener; }

    void setCallback(ResultCallback callback) { _callback = std::move(callback); }
    const ResultCallback& getCallback() const { return _callback; }

private:
    AdsListener* _listener = nullptr;
    ResultCallback _callback;
};

} // namespace plugin
} // namespace engine
