#include "shell/platform/PlatformServices.h"

#include "engine/platform/PlatformPaths.h"
#include "engine/platform/PlatformSettings.h"
#include "game/services/AdBridge.h"
#include "game/services/CPurchaseManager.h"
#include "game/services/CRankingManager.h"
#include "game/services/GameServices.h"
#include "shell/platform/CAdView.h"
#include "shell/platform/CGameCenter.h"
#include "shell/platform/CStoreKitManager.h"

#include <sys/stat.h>

#include <cstdlib>

std::string findSettingsFile()
{
    // An unset or empty variable falls through to the writable path. A set one is returned without
    // checking that the file exists.
    if (const char* path = std::getenv("QX_SETTINGS_FILE"); path && *path)
    {
        return path;
    }
    const std::string path = engine::PlatformPaths::getWritablePath() + "settings.conf";
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 ? path : std::string();
}

void installPlatformServices()
{
    const std::string settings = findSettingsFile();
    if (!settings.empty())
    {
        engine::PlatformSettings::loadFile(settings);
    }
    CStoreKitManager* store = CStoreKitManager::sharedInstance();
    store->loadScriptFromSettings();
    setStoreService(store);
    CGameCenter* gameCenter = CGameCenter::sharedInstance();
    gameCenter->loadScriptFromSettings();
    setLeaderboardService(gameCenter);
    CAdView* ads = CAdView::sharedInstance();
    ads->loadScriptFromSettings();
    setAdService(ads);
    CAdView::installVideoAdDress();
    installGameServices();
}
