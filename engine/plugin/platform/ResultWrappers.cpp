/*
 * Passes results reported by platform plug-ins on to the engine's listeners and callbacks. Most
 * entry points first turn the reporting object into its engine plug-in with pluginFor; when that
 * fails, a line is logged and the result is dropped. Share, user action, social and product
 * results go to a listener if one is set, otherwise to the plug-in's callback, never to both.
 * Graph results are matched by request id instead. Nothing is stored here between calls.
 */
#include "engine/plugin/platform/ResultWrappers.h"

#include "engine/core/Value.h"
#include "engine/plugin/FacebookPluginAgent.h"
#include "engine/plugin/platform/ParseUtils.h"
#include "engine/plugin/protocols/PluginUtils.h"
#include "engine/plugin/protocols/ProtocolIAP.h"
#include "engine/plugin/protocols/ProtocolShare.h"
#include "engine/plugin/protocols/ProtocolSocial.h"
#include "engine/plugin/protocols/ProtocolUser.h"

#include <cstdio>

using namespace engine::plugin;

namespace
{

// The cast yields null both when no plug-in is paired with obj and when the paired one belongs to
// another family, so the logged line covers both cases.
template <class Family> Family* pluginFor(PluginObject* obj, const char* family)
{
    auto* plugin = dynamic_cast<Family*>(PluginUtils::findPlugin(obj));
    if (!plugin)
    {
        PluginUtils::logMessage("Can't find the engine object of the %s plugin", family);
    }
    return plugin;
}

std::string priceText(double price)
{
    // Fifteen significant digits keep a large price exact where plain %g would round to six:
    // 1234567.5 stays "1234567.5" instead of "1.23457e+06". Trailing zeros go, so 6.0 becomes "6".
    // The longest result, with sign and exponent, fits easily in 64 bytes.
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.15g", price);
    return buffer;
}

template <class Family> void userResultWithoutListener(Family* plugin, int ret, const std::string& message)
{
    if (const auto& callback = plugin->getCallback())
    {
        // The callback gets a string of its own, not the caller's const message.
        std::string text = message;
        callback(ret, text);
    }
    else
    {
        PluginUtils::logMessage("Can't find the listener of plugin %s", plugin->getPluginName().c_str());
    }
}

} // namespace

void IAPWrapper::onPayResult(PluginObject* obj, int ret, const std::string& message)
{
    if (auto* plugin = pluginFor<ProtocolIAP>(obj, "IAP"))
    {
        // The protocol object takes the result itself, so no listener or callback is chosen here.
        plugin->onPayResult(ret, message.c_str());
    }
}

void IAPWrapper::onRequestProduct(PluginObject* obj, int ret, const std::vector<StoreProduct>* products)
{
    auto* plugin = pluginFor<ProtocolIAP>(obj, "IAP");
    if (!plugin)
    {
        return;
    }
    // Built before the receiver is chosen because both kinds need it. With a null or empty product
    // list the receiver is still called, so it learns ret.
    ProductList list;
    if (products)
    {
        list.reserve(products->size());
        for (const StoreProduct& product : *products)
        {
            list.push_back({{"productId", product.productIdentifier},
                            {"productName", product.localizedTitle},
                            {"productPrice", priceText(product.price)},
                            {"productDesc", product.localizedDescription}});
        }
    }
    if (auto* listener = plugin->getResultListener())
    {
        listener->onRequestProductResult(ret, std::move(list));
        // The list has been moved away, so the callback path below must not run after this.
        return;
    }
    if (const auto& callback = plugin->getCallback())
    {
        // The callback gets the same four entries per product, as JSON text.
        engine::ValueVector items;
        items.reserve(list.size());
        for (const StringMap& product : list)
        {
            engine::ValueMap item;
            for (const auto& entry : product)
            {
                item[entry.first] = engine::Value(entry.second);
            }
            items.emplace_back(std::move(item));
        }
        const auto json = ParseUtils::NSDictionaryToNSString(engine::Value(std::move(items)));
        // If the conversion gives no text, the callback gets this fixed message with ret
        // unchanged, so ret alone does not tell whether the text is JSON.
        std::string text = json ? *json : std::string("parse productInfo fail");
        callback(ret, text);
    }
}

void ShareWrapper::onShareResult(PluginObject* obj, int ret, const std::string& message)
{
    auto* plugin = pluginFor<ProtocolShare>(obj, "Share");
    if (!plugin)
    {
        return;
    }
    if (auto* listener = plugin->getResultListener())
    {
        listener->onShareResult(ret, message.c_str());
        return;
    }
    userResultWithoutListener(plugin, ret, message);
}

void UserWrapper::onActionResult(PluginObject* obj, int ret, const std::string& message)
{
    auto* plugin = pluginFor<ProtocolUser>(obj, "User");
    if (!plugin)
    {
        return;
    }
    if (auto* listener = plugin->getActionListener())
    {
        listener->onActionResult(plugin, ret, message.c_str());
        return;
    }
    userResultWithoutListener(plugin, ret, message);
}

void UserWrapper::onPermissionsResult(PluginObject* obj, int ret, const std::string& message)
{
    if (auto* plugin = pluginFor<ProtocolUser>(obj, "User"))
    {
        // Permission results go to the callback even when an action listener is set.
        userResultWithoutListener(plugin, ret, message);
    }
}

void UserWrapper::onPermissionListResult(PluginObject* obj, int ret, const std::string& message)
{
    if (auto* plugin = pluginFor<ProtocolUser>(obj, "User"))
    {
        userResultWithoutListener(plugin, ret, message);
    }
}

void UserWrapper::onGraphResult(PluginObject* /*obj*/, int ret, const std::string& message, int callbackId)
{
    FacebookPluginAgent* agent = FacebookPluginAgent::getInstance();
    // Held by value, so it stays usable while it runs even if the agent's registrations change. No
    // agent gives an empty callback, which is logged below.
    ResultCallback callback = agent ? agent->getRequestCallback(callbackId) : ResultCallback();
    if (!callback)
    {
        PluginUtils::logMessage("an't find the engine object of the request callback");
        return;
    }
    std::string text = message;
    callback(ret, text);
}

void SocialWrapper::onSocialResult(PluginObject* obj, int ret, const std::string& message)
{
    auto* plugin = pluginFor<ProtocolSocial>(obj, "Social");
    if (!plugin)
    {
        return;
    }
    if (auto* listener = plugin->getResultListener())
    {
        listener->onSocialResult(ret, message.c_str());
    }
    else if (const auto& callback = plugin->getCallback())
    {
        std::string text = message;
        callback(ret, text);
    }
}
