// The access point's village rules: reviving, village events and items, quests and the revived
// categories.
//
// Sections (each marked below as "// --- name ---"): villages, quests.

#include "game/savedata/CSavedataUtility.h"

#include "engine/core/Log.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseQuest.h"
#include "game/data/CDatabaseVillage.h"
#include "game/savedata/CSavedataQuest.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/savedata/SavedataUtilityShared.h"

#include <algorithm>

using savedatautility::villageTable;

// --- villages ---

void CSavedataUtility::reviveVillage(unsigned villageId)
{
    // The population rate is updated last, so that it runs with the village already counted as
    // revived: any non-zero level does that.
    getSavedataVillage()->setLevel(villageId, 1);
    getSavedataVillage()->setNew(villageId, true);
    updatePopulationRate();
}

// The wait, in seconds, depends on the village's level now. Below 4, ruins and unknown ids at
// level 0 included, it is 1800. From 4 on it is 28800, or 57600 once the greeting upgrade is at
// level 2.
unsigned CSavedataUtility::getVillageEventInterval(unsigned villageId) const
{
    if (getSavedataVillage()->getLevel(villageId) < 4)
    {
        return 1800;
    }
    return getSavedataUpgrade()->getLevel(AbilityKind::kGreet) > 1 ? CSavedataVillage::kLongestEventTime
                                                                   : 28800;
}

// Callers that change the level must do so first, as the interval is looked up here.
void CSavedataUtility::restartVillageEventTime(unsigned villageId)
{
    getSavedataVillage()->setEventTime(villageId, getVillageEventInterval(villageId));
}

void CSavedataUtility::updateVillages(unsigned elapsed)
{
    CSavedataVillage* villages = getSavedataVillage();
    for (const CVillageData& row : villageTable()->getRows())
    {
        // Ruins keep their timers unchanged; the time passes only for revived villages.
        if (villages->isRevived(row.id))
        {
            villages->subEventTime(row.id, elapsed);
            villages->subItemTime(row.id, elapsed);
        }
    }
}

// --- quests ---

CQuestData CSavedataUtility::getCurrentQuest(unsigned villageId) const
{
    const CVillageData* row = villageTable()->findData(villageId);
    const uint32_t level = getSavedataVillage()->getLevel(villageId);
    // The level is unsigned, so the test for level 0 also keeps level - 1 below from wrapping
    // round. A town at its top level has nothing left to reach and gets the default record.
    if (!row || !row->isTown() || level < 1 || level >= row->maxLevel)
    {
        return CQuestData();
    }
    const std::vector<CQuestData> quests = CDatabase::sharedDatabaseQuest()->getDataListByVillage(villageId);
    // The list's order decides which quest belongs to which level: level 1 takes quests[0], level
    // 3 takes quests[2]. A list too short for the level yields no quest.
    return level - 1 < quests.size() ? quests[level - 1] : CQuestData();
}

bool CSavedataUtility::hasQuest(unsigned villageId) const
{
    // Relies on id 0 standing for no quest, in the default record as well as in the table.
    return getCurrentQuest(villageId).id != 0;
}

void CSavedataUtility::completeQuest(unsigned questId)
{
    const CQuestData* quest = CDatabase::sharedDatabaseQuest()->findData(questId);
    if (!quest)
    {
        engine::log("Savedata: no quest %u to complete", questId);
        return;
    }
    getSavedataQuest()->setCleared(questId, true);
    // The level goes up before the timer restarts: a town going from 3 to 4 must wait the long
    // interval, not 1800 seconds.
    getSavedataVillage()->addLevel(quest->villageId, 1);
    updatePopulationRate();
    restartVillageEventTime(quest->villageId);
    checkAchievements(AchievementCondition::kQuest);
}

void CSavedataUtility::failQuest(unsigned questId)
{
    const CQuestData* quest = CDatabase::sharedDatabaseQuest()->findData(questId);
    if (!quest)
    {
        engine::log("Savedata: no quest %u to fail", questId);
        return;
    }
    getSavedataQuest()->setCleared(questId, false);
    // The level stays as it was, so getCurrentQuest goes on giving the same quest, and the full
    // wait starts again.
    restartVillageEventTime(quest->villageId);
}

unsigned CSavedataUtility::getVillageItemCount(unsigned villageId) const
{
    return CSavedataVillage::getItemCount(villageId, getSavedataVillage()->getLevel(villageId));
}

bool CSavedataUtility::hasRevivedVillageOfCategory(unsigned category) const
{
    // Category 0 asks for nothing and holds even when no village is revived.
    if (category == 0)
    {
        return true;
    }
    for (const CVillageData& row : villageTable()->getRows())
    {
        if (row.category == category && getSavedataVillage()->isRevived(row.id))
        {
            return true;
        }
    }
    return false;
}
