/*
 * Forwards leaderboard calls to whichever service is installed, and does nothing, or answers
 * false, while there is none.
 */
#include "game/services/CRankingManager.h"

namespace
{

CLeaderboardService* s_service = nullptr;

} // namespace

// Keeps the bare pointer and deletes nothing, so the installer must clear it with null before
// destroying the service.
void setLeaderboardService(CLeaderboardService* service)
{
    s_service = service;
}

CLeaderboardService* getLeaderboardService()
{
    return s_service;
}

void CRankingManager::setup()
{
    if (s_service)
    {
        s_service->setup();
    }
}

void CRankingManager::showLeaderboard()
{
    if (s_service && s_service->isAvailable())
    {
        s_service->showLeaderboard();
    }
}

void CRankingManager::reportScore(const char* leaderboardId, unsigned long long score)
{
    if (s_service && leaderboardId && s_service->isAvailable())
    {
        s_service->reportScore(leaderboardId, score);
    }
}

bool CRankingManager::isAvailable()
{
    return s_service && s_service->isAvailable();
}
