#pragma once

#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"

#include <optional>
#include <string>

namespace engine
{
class Node;
namespace plugin
{
class PluginObject;
}
} // namespace engine

// Where an ads platform plug-in reports its results, plus what a plug-in that shows its own ad view needs
// to place it. Main thread only.
class AdsWrapper
{
public:
    // Handed to the paired ProtocolAds's listener, else to its result callback.
    static void onAdsResult(engine::plugin::PluginObject* obj, int ret, const std::string& message);
    static void onPlayerGetPoints(engine::plugin::PluginObject* obj, int points);

    // The platform version the program was built for: the information value "DTPlatformVersion", else the
    // first run of digits and punctuation in "DTSDKName"; nothing when neither gives one.
    static std::optional<std::string> buildVersion();
    static bool wasBuiltForiOS8orLater();
    static bool requireRotation();

    // The node ad views go into: the running scene; null (with a log line) when there is none.
    static engine::Node* getCurrentRootViewController();

    // Places the view, keeping its size, at a position of the table below and adds it to the running scene
    // above the game: 1 top centre, 2 top left, 3 top right, 4 bottom centre, 5 bottom left, 6 bottom right,
    // anything else centred.
    static void addAdView(engine::Node* view, int pos);

    // The top-left corner, in view coordinates (y down), of a view of viewSize placed at pos in a frame of
    // frameSize.
    static engine::Vec2 adViewOrigin(const engine::Size& frameSize, const engine::Size& viewSize, int pos);

    // The root's interface orientation: 1 portrait (always, on this platform) unless set (tests);
    // 3 and 4 are the landscape ones.
    static int getInterfaceOrientation();
    static void setInterfaceOrientation(int orientation);

    static constexpr int kAdViewZOrder = 1 << 20;
};

// The video-ad plug-in's reports, which carry a zone id.
class AdColonyAdsWrapper : public AdsWrapper
{
public:
    static void onAdsResult(engine::plugin::PluginObject* obj, const std::string& zoneId, int ret,
                            const std::string& message);
    static void onPlayerGetPoints(engine::plugin::PluginObject* obj, const std::string& zoneId, bool success,
                                  const std::string& currencyName, int points);
};
