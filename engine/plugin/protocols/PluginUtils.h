#pragma once

#include "engine/core/Value.h"
#include "engine/plugin/protocols/PluginProtocol.h"

#include <memory>
#include <string>

namespace engine
{
namespace plugin
{

class PluginObject;

// The pairing of an engine plug-in with its platform object. Holds one reference to the platform object.
struct _PluginOCData
{
    PluginObject* obj = nullptr;
    std::string className;
};

// The process-wide pairing registry: engine plug-in to pairing record, platform object to engine plug-in.
// Main thread only.
class PluginUtils
{
public:
    // Pairs the plug-in with the platform object (retained) under the class name.
    static void registerPluginData(PluginProtocol* plugin, PluginObject* obj, const char* className);
    // Takes ownership of the record; any earlier pairing of the plug-in is dropped first.
    static void setPluginData(PluginProtocol* plugin, _PluginOCData* data);
    static _PluginOCData* findPluginData(PluginProtocol* plugin);
    static PluginProtocol* findPlugin(PluginObject* obj);
    static void erasePluginData(PluginProtocol* plugin);

    // A platform dictionary holding every entry of the map as text; null for a null map.
    static std::unique_ptr<ValueMap> makeDictionary(const StringMap* map);

    // Sends setDebugMode to whichever platform protocol the object implements; false when none.
    static bool sendSetDebugMode(PluginObject* obj, bool debug);

    // "Plugin-x: " and at most 255 characters of the formatted text, then a newline, on standard output.
    static void logMessage(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 1, 2)))
#endif
        ;
};

} // namespace plugin
} // namespace engine
