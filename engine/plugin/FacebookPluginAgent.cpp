/*
 * Has the shared AgentManager load the user and share plug-ins on first use, and stores request
 * callbacks in a vector whose index serves as the callback id.
 */
#include "engine/plugin/FacebookPluginAgent.h"

#include "engine/plugin/AgentManager.h"

#include <new>

namespace engine
{
namespace plugin
{

namespace
{
FacebookPluginAgent* s_facebook = nullptr;
}

FacebookPluginAgent::FacebookPluginAgent() : _agentManager(AgentManager::getInstance())
{
    if (_agentManager)
    {
        _agentManager->initWithConfiguration(
            {{"PluginUser", "UserFacebook"}, {"PluginShare", "ShareFacebook"}});
    }
}

FacebookPluginAgent* FacebookPluginAgent::getInstance()
{
    if (!s_facebook)
    {
        s_facebook = new (std::nothrow) FacebookPluginAgent();
    }
    return s_facebook;
}

void FacebookPluginAgent::destroyInstance()
{
    // Only this agent and its callbacks go; the two plug-ins stay with the AgentManager.
    delete s_facebook;
    s_facebook = nullptr;
}

ResultCallback FacebookPluginAgent::getRequestCallback(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= _requestCallbacks.size())
    {
        return ResultCallback();
    }
    return _requestCallbacks[static_cast<size_t>(index)];
}

int FacebookPluginAgent::addRequestCallback(ResultCallback callback)
{
    _requestCallbacks.push_back(std::move(callback));
    // Entries are not removed, so an id stays valid as long as the agent lives: the first callback
    // gets 0, the next 1.
    return static_cast<int>(_requestCallbacks.size() - 1);
}

} // namespace plugin
} // namespace engine
