/*
 * Creates engine plug-ins by class name. A table maps each name to a function that makes the
 * platform object; createPlugin calls it, picks the protocol wrapper that matches the interface
 * the object implements, and registers the two as a pair. The table lives apart from the factory
 * instance, so registrations outlast destroyInstance.
 */
#include "engine/plugin/protocols/PluginFactory.h"

#include "engine/plugin/platform/AdsAdColony.h"
#include "engine/plugin/platform/PluginInterfaces.h"
#include "engine/plugin/platform/PluginObject.h"
#include "engine/plugin/protocols/PluginUtils.h"
#include "engine/plugin/protocols/ProtocolAds.h"
#include "engine/plugin/protocols/ProtocolAnalytics.h"
#include "engine/plugin/protocols/ProtocolIAP.h"
#include "engine/plugin/protocols/ProtocolShare.h"
#include "engine/plugin/protocols/ProtocolSocial.h"
#include "engine/plugin/protocols/ProtocolUser.h"

#include <new>

namespace engine
{
namespace plugin
{

namespace
{

PluginFactory* s_factory = nullptr;

// Listed here rather than registered from the plug-ins' own files: the engine is a static library, and
// a file nothing refers to would be dropped by the linker together with its registration.
std::map<std::string, PluginFactory::ClassCreator>& classes()
{
    // Built on first use and never freed, so it can be used while other static objects are being
    // set up or torn down.
    static auto* table = new std::map<std::string, PluginFactory::ClassCreator>{
        {"AdsAdColony", &AdsAdColony::create},
    };
    return *table;
}

} // namespace

PluginFactory::~PluginFactory() = default;

PluginFactory* PluginFactory::getInstance()
{
    if (!s_factory)
    {
        s_factory = new (std::nothrow) PluginFactory();
    }
    return s_factory;
}

void PluginFactory::destroyInstance()
{
    delete s_factory;
    s_factory = nullptr;
}

bool PluginFactory::registerClass(const std::string& className, ClassCreator creator)
{
    if (className.empty())
    {
        return false;
    }
    if (creator)
    {
        classes()[className] = creator;
    }
    else
    {
        // A null creator removes the name, built-in ones included, and succeeds even if the name
        // was not there. Only an empty name is refused.
        classes().erase(className);
    }
    return true;
}

bool PluginFactory::hasClass(const std::string& className)
{
    return classes().count(className) != 0;
}

PluginProtocol* PluginFactory::createPlugin(const char* name)
{
    if (!name || !*name)
    {
        return nullptr;
    }
    const auto found = classes().find(name);
    if (found == classes().end() || !found->second)
    {
        PluginUtils::logMessage(
            "Unable to load class '%s'. Is it one of the built-in platform plug-in classes "
            "registered with PluginFactory?",
            name);
        return nullptr;
    }
    // The caller owns the reference this returns, and every path below that has an instance
    // releases it once.
    PluginObject* instance = found->second();
    if (!instance)
    {
        return nullptr;
    }

    PluginProtocol* plugin = nullptr;
    // The first match wins, so an object that implements both ads and IAP becomes a ProtocolAds.
    // Changing the order of these tests changes the result for such objects.
    if (dynamic_cast<InterfaceAds*>(instance))
    {
        plugin = new (std::nothrow) ProtocolAds();
    }
    else if (dynamic_cast<InterfaceAnalytics*>(instance))
    {
        plugin = new (std::nothrow) ProtocolAnalytics();
    }
    else if (dynamic_cast<InterfaceIAP*>(instance))
    {
        plugin = new (std::nothrow) ProtocolIAP();
    }
    else if (dynamic_cast<InterfaceShare*>(instance))
    {
        plugin = new (std::nothrow) ProtocolShare();
    }
    else if (dynamic_cast<InterfaceSocial*>(instance))
    {
        plugin = new (std::nothrow) ProtocolSocial();
    }
    else if (dynamic_cast<InterfaceUser*>(instance))
    {
        plugin = new (std::nothrow) ProtocolUser();
    }
    else
    {
        PluginUtils::logMessage("Plugin %s not implements a right protocol", name);
        instance->release();
        return nullptr;
    }
    // If the wrapper could not be allocated, no pair is registered, the instance is released below
    // and the caller gets null.
    if (plugin)
    {
        plugin->setPluginName(name);
        // Must come before the release below, which could otherwise destroy the instance while it
        // is still needed for the pairing.
        PluginUtils::registerPluginData(plugin, instance, name);
    }
    // The pairing record holds the instance now.
    instance->release();
    return plugin;
}

} // namespace plugin
} // namespace engine
