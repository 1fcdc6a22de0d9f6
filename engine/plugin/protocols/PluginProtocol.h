#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>

namespace engine
{
namespace plugin
{

// The string maps handed to platform plug-ins (developer info, ad info, product info).
using StringMap = std::map<std::string, std::string>;

// What a platform plug-in reports when no listener is set: a result code and its message.
using ResultCallback = std::function<void(int code, std::string& message)>;

// The engine side of one loaded plug-in. The platform object it drives is paired with it in PluginUtils;
// destroying the plug-in drops that pairing and releases the platform object.
class PluginProtocol
{
public:
    virtual ~PluginProtocol();

    PluginProtocol(const PluginProtocol&) = delete;
    PluginProtocol& operator=(const PluginProtocol&) = delete;

    const std::string& getPluginName() const { return _pluginName; }
    void setPluginName(const char* name) { _pluginName = name ? name : ""; }

    // Forwarded to the platform object when it implements setDebugMode; otherwise one log line.
    void setDebugMode(bool debug);

protected:
    PluginProtocol() = default;

private:
    std::string _pluginName;
};

} // namespace plugin
} // namespace engine
