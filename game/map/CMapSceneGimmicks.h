#pragma once

#include "game/data/CMapData.h"

class CFieldMap;
class CMapScene;
class CMapSceneGreening;
class CMapSceneRankUp;
class CMapSceneStamina;
class CMapSceneTutorial;

// The map scene's gimmicks: clearing an active gimmick or opening a treasure, for its stamina, with the cells
// it frees greened, its effect, the event it starts and the feathers a treasure holds. It owns no state.
class CMapSceneGimmicks
{
public:
    // The scene (its HUD and map buttons) and its field, built on its first entry, with the jobs a cleared
    // gimmick moves on.
    CMapSceneGimmicks(CMapScene& scene, CFieldMap* const& fieldMap, CMapSceneGreening& greening,
                      CMapSceneStamina& stamina, CMapSceneRankUp& rankUp, CMapSceneTutorial& tutorial);

    // Clears the gimmick on the cell; `free` when greening reached it (no stamina spent).
    void onActiveGimmickActivated(const CMapData& cell, bool free);

private:
    CMapScene& mScene;
    CFieldMap* const& mpFieldMap;
    CMapSceneGreening& mGreening;
    CMapSceneStamina& mStamina;
    CMapSceneRankUp& mRankUp;
    CMapSceneTutorial& mTutorial;
};
