/*
 * Defines the engine side of a social plug-in, which only stores the receivers of its results, a
 * listener and a callback.
 */
#pragma once

#include "engine/plugin/protocols/PluginProtocol.h"

namespace engine
{
namespace plugin
{

class SocialListener
{
public:
    virtual void onSocialResult(int code, const char* message) = 0;

protected:
    // Protected, so a listener cannot be deleted through this interface pointer.
    ~SocialListener() = default;
};

class ProtocolSocial : public PluginProtocol
{
public:
    ProtocolSocial() = default;
    ~ProtocolSocial() override;

    // Not owned; pass null before the listener is destroyed.
    void setResultListener(SocialListener* listener) { _listener = listener; }
    SocialListener* getResultListener() const { return _listener; }

    void setCallback(ResultCallback callback) { _callback = std::move(callback); }
    const ResultCallback& getCallback() const { return _callback; }

private:
    SocialListener* _listener = nullptr;
    ResultCallback _callback;
};

} // namespace plugin
} // namespace engine
