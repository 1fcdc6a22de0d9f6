/*
 * Keeps sign-in, scores and a show count in memory. setup() copies the scripted sign-in into the
 * authenticated flag, so the script must be loaded before it; while that flag is off, scores and
 * leaderboard requests are dropped without a log line.
 */
#include "shell/platform/CGameCenter.h"

#include "engine/core/Log.h"
#include "engine/platform/PlatformSettings.h"

#include <cinttypes>

CGameCenter* CGameCenter::sharedInstance()
{
    static CGameCenter* instance = new CGameCenter();
    return instance;
}

void CGameCenter::loadScriptFromSettings()
{
    // Only the exact text "1" signs in; "true" does not.
    mSignIn = engine::PlatformSettings::getValue("GameCenterSignedIn", "0") == "1";
}

void CGameCenter::reset()
{
    *this = CGameCenter();
}

void CGameCenter::setup()
{
    mAuthenticated = mSignIn;
}

void CGameCenter::reportScore(const std::string& leaderboardId, uint64_t score)
{
    if (!mAuthenticated)
    {
        return;
    }
    mScores.emplace_back(leaderboardId, score);
    engine::log("Leaderboard: %s score %" PRIu64, leaderboardId.c_str(), score);
}

void CGameCenter::showLeaderboard()
{
    if (!mAuthenticated)
    {
        return;
    }
    ++mShowCount;
    engine::log("Leaderboard: shown (nothing to show without the game service)");
}
