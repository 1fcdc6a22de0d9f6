/*
 * Passes developer info and ad requests from the engine to the paired platform object, looking the
 * pairing up on each call and turning the string map into a dictionary on the way.
 */
#include "engine/plugin/protocols/ProtocolAds.h"

#include "engine/plugin/platform/PluginInterfaces.h"
#include "engine/plugin/platform/PluginObject.h"
#include "engine/plugin/protocols/PluginUtils.h"

namespace engine
{
namespace plugin
{

ProtocolAds::~ProtocolAds()
{
    _callback = nullptr;
}

namespace
{

InterfaceAds* pairedAds(ProtocolAds* plugin)
{
    _PluginOCData* data = PluginUtils::findPluginData(plugin);
    if (!data)
    {
        // The factory pairs everything it makes; an unpaired plug-in cannot reach a platform object.
        PluginUtils::logMessage("Plugin %s is not initialized", plugin->getPluginName().c_str());
        return nullptr;
    }
    // Null also when the paired object does not implement the ads interface; the callers then do
    // nothing, without a log line.
    return dynamic_cast<InterfaceAds*>(data->obj);
}

} // namespace

void ProtocolAds::configDeveloperInfo(StringMap devInfo)
{
    if (devInfo.empty())
    {
        PluginUtils::logMessage("The developer info is empty for %s!", getPluginName().c_str());
        return;
    }
    if (InterfaceAds* ads = pairedAds(this))
    {
        // The address of a parameter is never null, so makeDictionary returns a dictionary here;
        // the temporary lives until the call returns.
        ads->configDeveloperInfo(*PluginUtils::makeDictionary(&devInfo));
    }
}

void ProtocolAds::showAds(StringMap adInfo, int position)
{
    if (InterfaceAds* ads = pairedAds(this))
    {
        ads->showAds(*PluginUtils::makeDictionary(&adInfo), position);
    }
}

} // namespace plugin
} // namespace engine
