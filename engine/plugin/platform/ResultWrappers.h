#pragma once

#include <string>
#include <vector>

namespace engine
{
namespace plugin
{
class PluginObject;
}
} // namespace engine

// A product as the store reports it to an IAP platform plug-in.
struct StoreProduct
{
    std::string productIdentifier;
    std::string localizedTitle;
    double price = 0;
    std::string localizedDescription;
};

// Where IAP, share, user and social platform plug-ins report results: each looks up the engine plug-in
// paired with the reporting object and hands the result to its listener, else to its result callback.
class IAPWrapper
{
public:
    static void onPayResult(engine::plugin::PluginObject* obj, int ret, const std::string& message);
    // A null list counts as empty.
    static void onRequestProduct(engine::plugin::PluginObject* obj, int ret,
                                 const std::vector<StoreProduct>* products);
};

class ShareWrapper
{
public:
    static void onShareResult(engine::plugin::PluginObject* obj, int ret, const std::string& message);
};

class UserWrapper
{
public:
    static void onActionResult(engine::plugin::PluginObject* obj, int ret, const std::string& message);
    static void onPermissionsResult(engine::plugin::PluginObject* obj, int ret, const std::string& message);
    static void onPermissionListResult(engine::plugin::PluginObject* obj, int ret,
                                       const std::string& message);
    // Runs the request callback registered under callbackId with FacebookPluginAgent; obj is not used.
    static void onGraphResult(engine::plugin::PluginObject* obj, int ret, const std::string& message,
                              int callbackId);
};

class SocialWrapper
{
public:
    static void onSocialResult(engine::plugin::PluginObject* obj, int ret, const std::string& message);
};
