#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine
{

// Named notices without payload between platform classes, as the platform's notification centre carries
// them ("kCDN_BadAlContext", the application's resign and active notices). Observers are identified by
// address. Main thread only; an observer removed while a notice is being delivered is not called again.
class NotificationCenter
{
public:
    static constexpr const char* kWillResignActive = "UIApplicationWillResignActiveNotification";
    static constexpr const char* kDidBecomeActive = "UIApplicationDidBecomeActiveNotification";
    static constexpr const char* kWillTerminate = "UIApplicationWillTerminateNotification";

    static NotificationCenter* defaultCenter();

    void addObserver(const void* observer, const std::string& name, std::function<void()> handler);
    // Every subscription of the observer.
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const std::string& name);
    // Calls the handlers subscribed to `name`, in the order they subscribed.
    void postNotificationName(const std::string& name);
    size_t observerCount(const std::string& name) const;

private:
    struct Entry
    {
        const void* observer;
        std::string name;
        std::function<void()> handler;
        bool alive;
    };

    std::vector<std::shared_ptr<Entry>> _entries;
};

} // namespace engine
