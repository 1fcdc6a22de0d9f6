/*
 * Delivers a payment result together with the product it concerns, then clears that product so the
 * next result cannot carry it.
 */
#include "engine/plugin/protocols/ProtocolIAP.h"

#include "engine/plugin/protocols/PluginUtils.h"

namespace engine
{
namespace plugin
{

ProtocolIAP::~ProtocolIAP()
{
    _callback = nullptr;
    _curInfo.clear();
}

void ProtocolIAP::onPayResult(int code, const char* message)
{
    const char* text = message ? message : "";
    if (_listener)
    {
        // The listener takes the product info by value, so its copy survives the clear below.
        _listener->onPayResult(code, text, _curInfo);
    }
    else
    {
        PluginUtils::logMessage("Pay result listener of %s is null!", getPluginName().c_str());
    }
    _curInfo.clear();
    PluginUtils::logMessage("Pay result of %s is : %d(%s)", getPluginName().c_str(), code, text);
}

} // namespace plugin
} // namespace engine
