/*
 * Defines the engine side of a user plug-in, holding the listener and the callback that its action
 * results can go to.
 */
#pragma once

#include "engine/plugin/protocols/PluginProtocol.h"

namespace engine
{
namespace plugin
{

// Declared ahead because the listener's method names the plug-in type before its definition.
class ProtocolUser;

class UserActionListener
{
public:
    virtual void onActionResult(ProtocolUser* plugin, int code, const char* message) = 0;

protected:
    ~UserActionListener() = default;
};

class ProtocolUser : public PluginProtocol
{
public:
    ProtocolUser() = default;
    ~ProtocolUser() override;

    // The pointer is kept without ownership, so clear it before the listener goes away.
    void setActionListener(UserActionListener* listener) { _listener = listener; }
    UserActionListener* getActionListener() const { return _listener; }

    void setCallback(ResultCallback callback) { _callback = std::move(callback); }
    const ResultCallback& getCallback() const { return _callback; }

private:
    UserActionListener* _listener = nullptr;
    ResultCallback _callback;
};

} // namespace plugin
} // namespace engine
