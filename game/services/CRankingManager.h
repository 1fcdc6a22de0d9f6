#pragma once

#include "game/common/TSingleton.h"

#include <cstdint>
#include <string>

// The platform's game service as the game uses it: sign-in, one leaderboard. The game shell installs it
// (`setLeaderboardService`); without one the player is never signed in.
class CLeaderboardService
{
public:
    virtual ~CLeaderboardService() = default;
    virtual void setup() = 0;
    virtual bool isAvailable() = 0;
    // Ignored while not signed in.
    virtual void reportScore(const std::string& leaderboardId, uint64_t score) = 0;
    // The default leaderboard, all-time scope; ignored while not signed in.
    virtual void showLeaderboard() = 0;
};

void setLeaderboardService(CLeaderboardService* service);
CLeaderboardService* getLeaderboardService();

// The game's entry points to the leaderboard. The population is reported on kLeaderboardId.
class CRankingManager : public TSingleton<CRankingManager>
{
public:
    static constexpr const char* kLeaderboardId = "tarvilopeng.quorax.lb.01";

    void setup();
    void showLeaderboard();
    void reportScore(const char* leaderboardId, unsigned long long score);
    bool isAvailable();
};
