/*
 * Plugs an analytics sender and a load-error reporter into the save data, which calls them through
 * an interface and a callback.
 */
#include "game/services/GameServices.h"

#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/SavedataLoadReport.h"
#include "game/savedata/SavedataServices.h"
#include "game/services/Analytics.h"
#include "game/services/CQuoraxServerSystem.h"

namespace
{

class AnalyticsService : public ISavedataAnalytics
{
public:
    void sendCommonEvent(const std::string& action) override { sendAnalyticsCommonEvent(action); }
};

} // namespace

void installGameServices()
{
    // Static, so the address handed over stays valid after this function returns.
    static AnalyticsService analytics;
    CSavedataUtility::setAnalytics(&analytics);
    // The file name is dropped; only the value reaches the server system.
    setSavedataLoadReporter([](const std::string& /*fileName*/, const char* value)
                            { TSingleton<CQuoraxServerSystem>::getInstance()->reportLoadError(value); });
}
