#pragma once

#include "engine/plugin/protocols/PluginProtocol.h"

#include <map>
#include <string>

namespace engine
{
namespace plugin
{

class PluginObject;

// Makes engine plug-ins from platform class names. The platform classes are a registry of built-in
// creators keyed by class name (no library is ever opened by name); a creator returns a new object with
// one reference, or null when it cannot be made.
class PluginFactory
{
public:
    using ClassCreator = PluginObject* (*)();

    virtual ~PluginFactory();

    static PluginFactory* getInstance();
    static void destroyInstance();

    // A new plug-in of the first family the platform class implements (Ads, Analytics, IAP, Share, Social,
    // User), paired with a new instance of it; null for an unknown class, a failed instance or no family.
    PluginProtocol* createPlugin(const char* name);

    // Adds or replaces a platform class; a null creator removes it. Returns false for an empty name.
    static bool registerClass(const std::string& className, ClassCreator creator);
    static bool hasClass(const std::string& className);

private:
    PluginFactory() = default;
};

} // namespace plugin
} // namespace engine
