/*
 * Thin inline wrappers over the shared save-data and database singletons, with the constants for
 * costs, messages and the listening flash. Each wrapper fetches its singleton anew on every call,
 * so nothing is cached here. The desert search joins the goddess flag with the upgrade level
 * before asking the map, and a cleared gimmick goes through one function so that its log counter
 * and its achievements move together.
 */
#pragma once

// What the map scene's files share: the save data and map they act on, and the rules they read.

#include "game/data/CDatabase.h"
#include "game/data/CDatabaseMap.h"
#include "game/data/CMapData.h"
#include "game/savedata/CSavedataLog.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/TutorialTalks.h"
#include "game/ui/CAchievementNotification.h"

#include <vector>

namespace mapscene
{

constexpr unsigned kGuideCharacter = 303;
constexpr unsigned kShrineCost = 20;
constexpr float kListenFlashIn = 0.3f;
constexpr float kListenFlashHold = 0.2f;
constexpr float kListenFlashOut = 0.3f;

const char* const kNeedAbility = "要去除这个障碍，需要新的能力。";
const char* const kOutOfReach = "现在似乎\n还够不到……";
const char* const kUpgradeButton = "能力解放";
const char* const kOk = "OK";

inline CSavedataUtility* save()
{
    return CSavedataUtility::sharedInstance();
}

inline CSavedataUser* user()
{
    return CSavedataUtility::sharedSavedataUser();
}

inline const CDatabaseMap* currentMap()
{
    return CDatabase::sharedCurrentDatabaseMap();
}

inline bool basicTutorialDone()
{
    return user()->isTutorialFlag(TutorialTalk::kBasicTutorialDone);
}

inline unsigned chargeLevel()
{
    return CSavedataUtility::sharedSavedataUpgrade()->getLevel(AbilityKind::kGreening);
}

// The goddess gets the strengthened search even at level 0; otherwise a single level of the
// ability is enough.
inline bool strengthenedSearch(bool goddess)
{
    return goddess || CSavedataUtility::sharedSavedataUpgrade()->getLevel(AbilityKind::kStrengthened) > 0;
}

inline std::vector<CMapData> desertAround(const CMapData& cell, unsigned radius, bool goddess)
{
    const CDatabaseMap* map = currentMap();
    // With no current map the result is an empty list, so a caller can loop over it directly.
    if (map == nullptr)
    {
        return {};
    }
    return map->getDesertLandDataAroundGridPoint(cell.gridPoint, radius, strengthenedSearch(goddess),
                                                 CSavedataUtility::sharedCurrentSavedataMap(),
                                                 CSavedataUtility::sharedSavedataUpgrade());
}

inline void countClearedGimmick(unsigned gimmickType)
{
    // A type without a row counts nothing. The log is raised first, so the achievement check that
    // follows can see the new count.
    if (const CGimmickRow* row = gimmickrows::find(gimmickType))
    {
        CSavedataUtility::sharedSavedataLog()->addGimmick(row->counter, 1);
        checkAchievementsByKind(row->achievementKind);
    }
}

} // namespace mapscene
