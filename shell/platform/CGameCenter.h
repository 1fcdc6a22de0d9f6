#pragma once

#include "game/services/CRankingManager.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The game service here: a local stand-in. Sign-in succeeds only when scripted (setting
// "GameCenterSignedIn" = 1, or a test); reported scores are kept in a list and logged; showing the
// leaderboard is logged. Nothing touches the network. Main thread.
class CGameCenter : public CLeaderboardService
{
public:
    static CGameCenter* sharedInstance();

    void setup() override;
    bool isAvailable() override { return mAuthenticated; }
    void reportScore(const std::string& leaderboardId, uint64_t score) override;
    void showLeaderboard() override;

    // Script.
    void setSignInScripted(bool signIn) { mSignIn = signIn; }
    void loadScriptFromSettings();
    void setAuthenticated(bool authenticated) { mAuthenticated = authenticated; }

    const std::vector<std::pair<std::string, uint64_t>>& getReportedScores() const { return mScores; }
    int getShowCount() const { return mShowCount; }
    void reset();

private:
    CGameCenter() = default;

    bool mSignIn = false;
    bool mAuthenticated = false;
    std::vector<std::pair<std::string, uint64_t>> mScores;
    int mShowCount = 0;
};
