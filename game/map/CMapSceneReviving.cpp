// The map scene's reviving of villages, ruins and shrines.
// One of the map scene's jobs; CMapScene.cpp lists the others.

#include "game/map/CMapSceneReviving.h"

#include "game/map/CMapScene.h"
#include "game/map/CMapSceneRankUp.h"
#include "game/map/CMapSceneStamina.h"
#include "game/map/CMapSceneTutorial.h"

#include "game/map/CMapSceneShared.h"

#include "engine/core/StringUtils.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseGameParameter.h"
#include "game/data/CDatabaseMap.h"
#include "game/data/CDatabasePowerSpot.h"
#include "game/data/CDatabaseVillage.h"
#include "game/field/CFieldMap.h"
#include "game/hud/CCockpit.h"
#include "game/savedata/CSavedataPowerSpot.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/ui/CAchievementNotification.h"
#include "game/ui/CInstantMessageWindow.h"

#include <vector>

using namespace mapscene;

// Revives a village, ruin or shrine for stamina. The cost and name are looked up by kind, the
// stamina is spent, and the revival is written to the save data of that kind before the cockpit
// and the field are refreshed from it. The rank check and the tutorial come after that, and the
// message closes the run. The class keeps no state of its own between calls.
CMapSceneReviving::CMapSceneReviving(CMapScene& scene, CFieldMap* const& fieldMap, CMapSceneStamina& stamina,
                                     CMapSceneRankUp& rankUp, CMapSceneTutorial& tutorial)
    : mScene(scene), mpFieldMap(fieldMap), mStamina(stamina), mRankUp(rankUp), mTutorial(tutorial)
{
}

void CMapSceneReviving::onObjectRecoverSelected(const CMapData& cell)
{
    const unsigned id = static_cast<unsigned>(cell.objectId);
    unsigned cost = 0;
    std::string name;
    switch (cell.objectType)
    {
    case ObjectKind::kVillage:
    {
        const CVillageData village = CDatabase::sharedDatabaseVillage()->getData(id);
        cost = village.cost;
        name = village.name;
        break;
    }
    case ObjectKind::kPowerSpot:
        cost = CDatabase::sharedDatabasePowerSpot()->getData(id).cost;
        name = "遗迹";
        break;
    case ObjectKind::kShrine:
        cost = kShrineCost;
        name = "神社";
        break;
    // Other kinds leave before anything is spent, which lets the second switch take its default as
    // the shrine.
    default:
        return;
    }
    // Nothing has been changed yet, so a shortage leaves the object unrevived and gives no
    // experience.
    if (!save()->spendStamina(cost))
    {
        mStamina.onStaminaShortage(cost);
        return;
    }
    const unsigned exp = CDatabase::sharedDatabaseGameParameter()->getRecoverExp(cost);
    const bool levelUp = save()->addExp(exp);
    const std::string toast = engine::StringUtils::format("再生%s！", name.c_str());
    switch (cell.objectType)
    {
    case ObjectKind::kVillage:
        // The save data must be written before the field is updated further down, so that the
        // redraw comes after the revival.
        save()->reviveVillage(id);
        break;
    case ObjectKind::kPowerSpot:
        CSavedataUtility::sharedSavedataPowerSpot()->setEnabled(id, true);
        break;
    default:
        CSavedataUtility::sharedSavedataShrine()->setEnabled(id, true);
        break;
    }
    if (CCockpit* cockpit = mScene.getCockpit())
    {
        cockpit->updateStamina();
        if (mpFieldMap != nullptr)
        {
            // The icon needs a place on the field, so it is left out without one; the experience
            // is already added.
            cockpit->popExpIcon(exp, mpFieldMap->getCellWorldPosition(cell));
        }
        cockpit->updateRummyMissionBadge();
    }
    const CDatabaseMap* data = currentMap();
    if (data != nullptr && mpFieldMap != nullptr)
    {
        // An object can cover several cells. The ground is redrawn under each, but the object and
        // its effect only at the anchor: four cells with one anchor give four tiles and one
        // effect.
        const std::vector<CMapData> cells = data->getObjectMapData(cell.objectType, id, false);
        mpFieldMap->updateDesertTiles(cells);
        for (const CMapData& c : cells)
        {
            if (c.isAnchor)
            {
                mpFieldMap->updateObjects({c});
                mpFieldMap->playObjectRecoverEffect(c);
            }
        }
    }
    if (levelUp)
    {
        // On a level-up the tutorial check waits for the follow-up; otherwise it is made right
        // below. Either way this method asks for it once.
        mRankUp.requestRankCheck(true, true);
    }
    else
    {
        mRankUp.requestRankCheck(false, false);
        mTutorial.checkTutorial();
    }
    mScene.armButtonTimer();
    CInstantMessageWindow::show(toast, 0.0f, 2.0f);
}
