/*
 * Defines the engine side of a share plug-in, which stores where results should go: a listener or
 * a callback.
 */
#pragma once

#include "engine/plugin/protocols/PluginProtocol.h"

namespace engine
{
namespace plugin
{

class ShareResultListener
{
public:
    virtual void onShareResult(int code, const char* message) = 0;

protected:
    // Protected and not virtual: nobody can delete a listener through this interface.
    ~ShareResultListener() = default;
};

class ProtocolShare : public PluginProtocol
{
public:
    ProtocolShare() = default;
    ~ProtocolShare() override;

    // Borrowed: the listener must outlive its use here or be reset to null.
    void setResultListener(ShareResultListener* listener) { _listener = listener; }
    ShareResultListener* getResultListener() const { return _listener; }

    void setCallback(ResultCallback callback) { _callback = std::move(callback); }
    const ResultCallback& getCallback() const { return _callback; }

private:
    ShareResultListener* _listener = nullptr;
    ResultCallback _callback;
};

} // namespace plugin
} // namespace engine
