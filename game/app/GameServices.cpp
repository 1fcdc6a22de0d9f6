/*
 * Plugs small adapter objects and a load-error callback into the save data, which then reaches
 * analytics, notifications and the server through interfaces and does not call them by name.
 */
#include "game/app/GameServices.h"

#include "game/app/Analytics.h"
#include "game/app/CQuoraxServerSystem.h"
#include "game/app/PlatformBridge.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/SavedataLoadReport.h"
#include "game/savedata/SavedataServices.h"

namespace
{

class AnalyticsService : public ISavedataAnalytics
{
public:
    void sendCommonEvent(const std::string& action) override { sendAnalyticsCommonEvent(action); }
};

class NotificationService : public ILocalNotificationScheduler
{
public:
    void scheduleLocalNotification(const std::string& message, int seconds, const std::string& sound, int badge,
                                   int tag) override
    {
        ::scheduleLocalNotification(message, seconds, sound, badge, tag);
    }
    // The leading :: picks the global function; without it the name would resolve to this method,
    // which would call itself.
    void cancelLocalNotification(int tag) override { ::cancelLocalNotification(tag); }
};

} // namespace

void installGameServices()
{
    // Static because the save data is given their addresses: they outlive this call, and a
    // repeated call passes the same two objects.
    static AnalyticsService analytics;
    static NotificationService notifications;
    CSavedataUtility::setAnalytics(&analytics);
    CSavedataUtility::setNotificationScheduler(&notifications);
    setSavedataLoadReporter([](const std::string& /*fileName*/, const char* value) {
        TSingleton<CQuoraxServerSystem>::getInstance()->reportLoadError(value);
    });
}
