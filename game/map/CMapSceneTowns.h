#pragma once

#include "game/data/CMapData.h"

#include <vector>

class CCharacter;
class CFieldMap;
class CItemData;
class CMapScene;
class CMapSceneRankUp;
class CMapSceneStamina;
class COrderWindow;
class CQuestData;
class CQuestWindow;

// The map scene's towns and shrines: a town's request and its answer through the item book, the greeting
// feather, the villagers' orders and the festival rumour a delivery tells, the shrine's window and the
// festival it starts, and listening to the villagers. It owns no state: the windows it opens hold theirs.
class CMapSceneTowns
{
public:
    // The scene (its HUD, map buttons and the windows' host) and its field, built on its first entry, with
    // the jobs a town moves on.
    CMapSceneTowns(CMapScene& scene, CFieldMap* const& fieldMap, CMapSceneStamina& stamina,
                   CMapSceneRankUp& rankUp);

    void onQuestSelected(unsigned villageId);
    void receiveVillageFeather(const CMapData& cell);
    // A touch on a villager with an open order.
    void onOrderSelected(unsigned orderId, CCharacter* character);
    void tellFestivalRumour(unsigned comboId);
    void showShrineWindow(const CMapData& cell);
    void startFestival(const std::vector<unsigned>& itemIds);
    void showListenWindow();
    void listenOrders();

private:
    void chooseQuestItem(CQuestWindow* request, const CQuestData& quest);
    void answerQuest(const CQuestData& quest, const CItemData& item);
    void onQuestAnswerClosed(unsigned villageId, bool right);
    void giveOrder(COrderWindow* window, unsigned orderId, CCharacter* villager);

    CMapScene& mScene;
    CFieldMap* const& mpFieldMap;
    CMapSceneStamina& mStamina;
    CMapSceneRankUp& mRankUp;
};
