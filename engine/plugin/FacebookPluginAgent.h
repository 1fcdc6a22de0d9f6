#pragma once

#include "engine/plugin/protocols/PluginProtocol.h"

#include <vector>

namespace engine
{
namespace plugin
{

class AgentManager;

// The user and share pair of a social network ("UserFacebook", "ShareFacebook") loaded through the
// AgentManager, and the callbacks of graph requests, found by callback id when results come back.
class FacebookPluginAgent
{
public:
    static FacebookPluginAgent* getInstance();
    static void destroyInstance();

    // A copy of the callback with that id; an empty one for an unknown id.
    ResultCallback getRequestCallback(int index) const;
    // Keeps the callback and returns its id.
    int addRequestCallback(ResultCallback callback);

    AgentManager* getAgentManager() const { return _agentManager; }

private:
    FacebookPluginAgent();

    AgentManager* _agentManager = nullptr;
    std::vector<ResultCallback> _requestCallbacks;
};

} // namespace plugin
} // namespace engine
