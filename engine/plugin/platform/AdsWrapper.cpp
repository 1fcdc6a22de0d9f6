/*
 * Routes results from ads platform plug-ins to the game and places plug-in ad views over the
 * running scene. A report names its platform object; adsPluginFor finds the engine-side
 * ProtocolAds paired with it, and the report is dropped after a log line if there is none.
 * Placement goes from the version checks, which decide whether the frame must be turned, through
 * adViewOrigin, which works with y downward, to a shift in scene coordinates. The interface
 * orientation is the one piece of state kept here, and addAdView reads it afresh on each call.
 */
#include "engine/plugin/platform/AdsWrapper.h"

#include "engine/director/Director.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/plugin/protocols/PluginUtils.h"
#include "engine/plugin/protocols/ProtocolAds.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <cstdlib>
#include <cstring>
#include <utility>

using engine::plugin::PluginObject;
using engine::plugin::PluginUtils;
using engine::plugin::ProtocolAds;

namespace
{

// Shared by the whole process: a value set here steers every later addAdView until it is set
// again. The starting value 1 keeps the frame's width and height unswapped.
int s_interfaceOrientation = 1;

ProtocolAds* adsPluginFor(PluginObject* obj)
{
    // The cast gives null both when no plug-in is paired with the object and when the paired one
    // is not an ads plug-in, so callers have a single case to test.
    auto* plugin = dynamic_cast<ProtocolAds*>(PluginUtils::findPlugin(obj));
    if (!plugin)
    {
        PluginUtils::logMessage("Can't find the engine object of the ads plugin");
    }
    return plugin;
}

// Unicode punctuation within ASCII (symbols such as '+' or '$' are not punctuation).
bool isVersionCharacter(char c)
{
    // The test for '\0' is needed because strchr also matches the terminator of its search string,
    // which would make a NUL byte count as punctuation.
    return (c >= '0' && c <= '9') || (c != '\0' && std::strchr("!\"#%&'()*,-./:;?@[\\]_{}", c) != nullptr);
}

// Numbers between the dots, compared as numbers: "10.0" is later than "8.0".
int compareVersions(const std::string& a, const std::string& b)
{
    size_t i = 0;
    size_t j = 0;
    // Runs until both texts are used up; a side that ends first supplies zeros, so "8" equals
    // "8.0". For "8.0.1" against "8.1" the first pass finds 8 and 8, the second 0 and 1, and the
    // result is -1.
    while (i < a.size() || j < b.size())
    {
        unsigned long x = 0;
        unsigned long y = 0;
        while (i < a.size() && a[i] >= '0' && a[i] <= '9')
        {
            // Digits stop counting once the number has nine significant ones, which keeps it
            // within a 32-bit unsigned long.
            x = x < 100000000ul ? x * 10 + static_cast<unsigned long>(a[i] - '0') : x;
            ++i;
        }
        while (j < b.size() && b[j] >= '0' && b[j] <= '9')
        {
            y = y < 100000000ul ? y * 10 + static_cast<unsigned long>(b[j] - '0') : y;
            ++j;
        }
        if (x != y)
        {
            return x < y ? -1 : 1;
        }
        // Skip one separator (or anything else) on each side.
        if (i < a.size())
        {
            ++i;
        }
        if (j < b.size())
        {
            ++j;
        }
    }
    return 0;
}

} // namespace

void AdsWrapper::onAdsResult(PluginObject* obj, int ret, const std::string& message)
{
    ProtocolAds* plugin = adsPluginFor(obj);
    if (!plugin)
    {
        return;
    }
    // The listener takes precedence: the callback is tried only when no listener is set, so a
    // result is never delivered twice.
    if (auto* listener = plugin->getAdsListener())
    {
        listener->onAdsResult(ret, message.c_str());
    }
    else if (const auto& callback = plugin->getCallback())
    {
        std::string text = message;
        callback(ret, text);
    }
}

void AdsWrapper::onPlayerGetPoints(PluginObject* obj, int points)
{
    ProtocolAds* plugin = adsPluginFor(obj);
    if (!plugin)
    {
        return;
    }
    if (auto* listener = plugin->getAdsListener())
    {
        listener->onPlayerGetPoints(plugin, points);
    }
}

void AdColonyAdsWrapper::onAdsResult(PluginObject* obj, const std::string& zoneId, int ret,
                                     const std::string& message)
{
    ProtocolAds* plugin = adsPluginFor(obj);
    if (!plugin)
    {
        return;
    }
    // Unlike the base class version, this one has no callback to fall back on; without a listener
    // the result goes nowhere.
    if (auto* listener = plugin->getAdsListener())
    {
        listener->onAdsResult(ret, zoneId.c_str(), message.c_str());
    }
}

void AdColonyAdsWrapper::onPlayerGetPoints(PluginObject* obj, const std::string& zoneId, bool success,
                                           const std::string& currencyName, int points)
{
    ProtocolAds* plugin = adsPluginFor(obj);
    if (!plugin)
    {
        return;
    }
    if (auto* listener = plugin->getAdsListener())
    {
        listener->onPlayerGetPoints(plugin, zoneId.c_str(), success, currencyName.c_str(), points);
    }
}

std::optional<std::string> AdsWrapper::buildVersion()
{
    std::string value;
    if (engine::PlatformSettings::getValue("DTPlatformVersion", value))
    {
        return value;
    }
    if (!engine::PlatformSettings::getValue("DTSDKName", value))
    {
        return std::nullopt;
    }
    size_t start = 0;
    while (start < value.size())
    {
        // Skips the leading name. In "iphoneos8.1" start stops at 8 and end at 11, which gives
        // "8.1".
        while (start < value.size() && !isVersionCharacter(value[start]))
        {
            ++start;
        }
        size_t end = start;
        while (end < value.size() && isVersionCharacter(value[end]))
        {
            ++end;
        }
        if (end > start)
        {
            return value.substr(start, end - start);
        }
    }
    return std::nullopt;
}

bool AdsWrapper::wasBuiltForiOS8orLater()
{
    const auto version = buildVersion();
    // An unknown build version counts as 8 or later, so in that case requireRotation goes by the
    // running system alone.
    return !version || compareVersions(*version, "8.0") >= 0;
}

bool AdsWrapper::requireRotation()
{
    if (!wasBuiltForiOS8orLater())
    {
        return true;
    }
    const std::string system = engine::PlatformSettings::getSystemVersion();
    // strtof reads only the leading number, so "7.1.2" becomes 7.1 and asks for rotation, while
    // "10.3" does not. Text without a leading number reads as 0 and asks for it too.
    return std::strtof(system.c_str(), nullptr) < 8.0f;
}

engine::Node* AdsWrapper::getCurrentRootViewController()
{
    engine::Node* root = engine::Director::getInstance()->getRunningScene();
    if (!root)
    {
        PluginUtils::logMessage("Could not find a root view controller.");
    }
    return root;
}

engine::Vec2 AdsWrapper::adViewOrigin(const engine::Size& frameSize, const engine::Size& viewSize, int pos)
{
    // The room left beside and below the view: none of it puts the view at the left or top edge,
    // half centres it, and all of it reaches the right or bottom edge. A 300x50 view in a 320x480
    // frame at position 4 has 20 and 430 to spare and lands at (10, 430).
    const float fx = frameSize.width - viewSize.width;
    const float fy = frameSize.height - viewSize.height;
    switch (pos)
    {
    case 1:
        return engine::Vec2(fx / 2, 0);
    case 2:
        return engine::Vec2(0, 0);
    case 3:
        return engine::Vec2(fx, 0);
    case 4:
        return engine::Vec2(fx / 2, fy);
    case 5:
        return engine::Vec2(0, fy);
    case 6:
        return engine::Vec2(fx, fy);
    default:
        return engine::Vec2(fx / 2, fy / 2);
    }
}

void AdsWrapper::addAdView(engine::Node* view, int pos)
{
    if (!view)
    {
        return;
    }
    engine::Node* root = getCurrentRootViewController();
    if (!root)
    {
        PluginUtils::logMessage("Can't get the UIViewController object");
        return;
    }
    engine::Size frame = engine::Director::getInstance()->getWinSize();
    const int orientation = getInterfaceOrientation();
    // When rotation is left to the program, the landscape orientations need the frame's sides
    // exchanged before placement, so 320x480 is treated as 480x320.
    if (requireRotation() && (orientation == 3 || orientation == 4))
    {
        std::swap(frame.width, frame.height);
    }
    const engine::Rect box = view->getBoundingBox();
    const engine::Vec2 topLeft = adViewOrigin(frame, box.size, pos);
    // The table's y grows downward; the scene's grows upward.
    const engine::Vec2 bottomLeft(topLeft.x, frame.height - topLeft.y - box.size.height);
    // Moving by the difference between the wanted and the present box corner places the view
    // correctly whatever its anchor point or scale. With the 300x50 view at (10, 430) from the
    // top, the wanted corner is y = 480 - 430 - 50 = 0, the bottom edge.
    const engine::Vec2 shift(bottomLeft.x - box.origin.x, bottomLeft.y - box.origin.y);
    view->setPosition(view->getPosition() + shift);

    // A view already in the running scene is only moved, so repeated calls do not add it twice.
    if (view->getParent() != root)
    {
        // Holds the view during the move, since leaving the old parent could otherwise drop its
        // last reference before the scene takes it.
        view->retain();
        if (view->getParent())
        {
            view->removeFromParentAndCleanup(false);
        }
        root->addChild(view, kAdViewZOrder);
        view->release();
    }
}

int AdsWrapper::getInterfaceOrientation()
{
    return s_interfaceOrientation;
}

void AdsWrapper::setInterfaceOrientation(int orientation)
{
    s_interfaceOrientation = orientation;
}
