/*
 * Keeps two maps in step: plug-in to pairing record, and platform object back to plug-in.
 * Registering builds a record that holds one reference and passes it to setPluginData, which
 * clears the old pairing before it fills both maps. Erasing undoes both entries, then gives the
 * reference back and deletes the record. The remaining helpers turn string maps into dictionaries,
 * pass the debug switch to a platform object and print log lines.
 */
#include "engine/plugin/protocols/PluginUtils.h"

#include "engine/plugin/platform/PluginInterfaces.h"
#include "engine/plugin/platform/PluginObject.h"

#include <cstdarg>
#include <cstdio>
#include <map>

namespace engine
{
namespace plugin
{

namespace
{

// Never destroyed: plug-ins may outlive static destruction order.
std::map<PluginProtocol*, _PluginOCData*>& pluginToData()
{
    static auto* map = new std::map<PluginProtocol*, _PluginOCData*>();
    return *map;
}

std::map<PluginObject*, PluginProtocol*>& objectToPlugin()
{
    static auto* map = new std::map<PluginObject*, PluginProtocol*>();
    return *map;
}

} // namespace

void PluginUtils::registerPluginData(PluginProtocol* plugin, PluginObject* obj, const char* className)
{
    auto* data = new _PluginOCData();
    data->obj = obj;
    if (obj)
    {
        // The record's own reference, given back in erasePluginData; the caller's reference is
        // untouched.
        obj->retain();
    }
    data->className = className ? className : "";
    setPluginData(plugin, data);
}

void PluginUtils::setPluginData(PluginProtocol* plugin, _PluginOCData* data)
{
    erasePluginData(plugin);
    auto& plugins = pluginToData();
    if (plugins.find(plugin) == plugins.end())
    {
        plugins.emplace(plugin, data);
    }
    else
    {
        // Cannot happen after the erase above; keep the record from leaking its reference all the same.
        if (data && data->obj)
        {
            data->obj->release();
        }
        delete data;
        return;
    }
    if (data && data->obj)
    {
        // emplace keeps an existing entry: if the object is already paired with plug-in A, pairing
        // it with B as well leaves findPlugin answering A. That is why the erase checks whom the
        // entry points to.
        objectToPlugin().emplace(data->obj, plugin);
    }
}

_PluginOCData* PluginUtils::findPluginData(PluginProtocol* plugin)
{
    const auto& plugins = pluginToData();
    const auto found = plugins.find(plugin);
    return found == plugins.end() ? nullptr : found->second;
}

PluginProtocol* PluginUtils::findPlugin(PluginObject* obj)
{
    const auto& objects = objectToPlugin();
    const auto found = objects.find(obj);
    return found == objects.end() ? nullptr : found->second;
}

void PluginUtils::erasePluginData(PluginProtocol* plugin)
{
    auto& plugins = pluginToData();
    const auto found = plugins.find(plugin);
    if (found == plugins.end())
    {
        return;
    }
    _PluginOCData* data = found->second;
    // Both map entries go before the release, because the release may destroy the object, and code
    // run from there must not find a record about to be deleted.
    plugins.erase(found);
    if (data)
    {
        if (data->obj)
        {
            auto& objects = objectToPlugin();
            const auto object = objects.find(data->obj);
            // Only the entry that points back at this plug-in belongs to this pairing.
            if (object != objects.end() && object->second == plugin)
            {
                objects.erase(object);
            }
            data->obj->release();
        }
        delete data;
    }
}

std::unique_ptr<ValueMap> PluginUtils::makeDictionary(const StringMap* map)
{
    if (!map)
    {
        return nullptr;
    }
    auto dictionary = std::make_unique<ValueMap>();
    for (const auto& entry : *map)
    {
        (*dictionary)[entry.first] = Value(entry.second);
    }
    return dictionary;
}

bool PluginUtils::sendSetDebugMode(PluginObject* obj, bool debug)
{
    // The first family that matches takes the call and ends the search, so an object implementing
    // both ads and share is switched once, through ads. A null object fails every cast and ends in
    // false.
    if (auto* ads = dynamic_cast<InterfaceAds*>(obj))
    {
        ads->setDebugMode(debug);
        return true;
    }
    if (auto* analytics = dynamic_cast<InterfaceAnalytics*>(obj))
    {
        analytics->setDebugMode(debug);
        return true;
    }
    if (auto* iap = dynamic_cast<InterfaceIAP*>(obj))
    {
        iap->setDebugMode(debug);
        return true;
    }
    if (auto* share = dynamic_cast<InterfaceShare*>(obj))
    {
        share->setDebugMode(debug);
        return true;
    }
    if (auto* social = dynamic_cast<InterfaceSocial*>(obj))
    {
        social->setDebugMode(debug);
        return true;
    }
    if (auto* user = dynamic_cast<InterfaceUser*>(obj))
    {
        user->setDebugMode(debug);
        return true;
    }
    return false;
}

void PluginUtils::logMessage(const char* format, ...)
{
    // Zeroed so that a null format still prints the prefix and an empty message.
    char buffer[256] = {};
    if (format)
    {
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(buffer, sizeof(buffer), format, arguments);
        va_end(arguments);
    }
    std::fputs("Plugin-x: ", stdout);
    std::fputs(buffer, stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

} // namespace plugin
} // namespace engine
