/*
 * Delivers named notifications by calling the handlers directly, in the order they subscribed,
 * before the post returns. Subscriptions are shared entries: removal marks one dead and drops it
 * from the list, while a post walks its own copy of the matching pointers, so handlers may change
 * the list. Nothing here locks, so calls from several threads must be serialised by the caller.
 */
#include "engine/platform/NotificationCenter.h"

#include <algorithm>
#include <new>

namespace engine
{

NotificationCenter* NotificationCenter::defaultCenter()
{
    // Never deleted, so it can still be used while static objects are being destroyed.
    static NotificationCenter* center = new (std::nothrow) NotificationCenter();
    return center;
}

void NotificationCenter::addObserver(const void* observer, const std::string& name,
                                     std::function<void()> handler)
{
    if (!observer || !handler)
        return;
    // Duplicates are not looked for: the same observer added twice under one name is called twice
    // per post.
    _entries.push_back(std::make_shared<Entry>(Entry{observer, name, std::move(handler), true}));
}

void NotificationCenter::removeObserver(const void* observer)
{
    auto dead = std::remove_if(_entries.begin(), _entries.end(),
                               [&](const std::shared_ptr<Entry>& e)
                               {
                                   if (e->observer != observer)
                                       return false;
                                   // A post under way may still hold this entry; the flag is what
                                   // tells it to skip the handler.
                                   e->alive = false;
                                   return true;
                               });
    _entries.erase(dead, _entries.end());
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name)
{
    auto dead = std::remove_if(_entries.begin(), _entries.end(),
                               [&](const std::shared_ptr<Entry>& e)
                               {
                                   if (e->observer != observer || e->name != name)
                                       return false;
                                   e->alive = false;
                                   return true;
                               });
    _entries.erase(dead, _entries.end());
}

void NotificationCenter::postNotificationName(const std::string& name)
{
    // A handler may subscribe or unsubscribe: deliver to the subscribers as they were when posting began.
    std::vector<std::shared_ptr<Entry>> targets;
    for (const auto& e : _entries)
    {
        if (e->name == name)
            targets.push_back(e);
    }
    // If the first handler removes the second's observer, the second is skipped although it was
    // copied. The copied pointer also keeps a handler's function object alive while it runs, even
    // if it removes itself.
    for (const auto& e : targets)
    {
        if (e->alive)
            e->handler();
    }
}

size_t NotificationCenter::observerCount(const std::string& name) const
{
    return static_cast<size_t>(std::count_if(
        _entries.begin(), _entries.end(), [&](const std::shared_ptr<Entry>& e) { return e->name == name; }));
}

} // namespace engine
