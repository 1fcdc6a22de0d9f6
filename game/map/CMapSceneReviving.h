#pragma once

#include "game/data/CMapData.h"

class CFieldMap;
class CMapScene;
class CMapSceneRankUp;
class CMapSceneStamina;
class CMapSceneTutorial;

// The map scene's reviving: a village, ruin or shrine brought back for its stamina, redrawn with its effect
// and its toast. It owns no state.
class CMapSceneReviving
{
public:
    // The scene (its HUD and map buttons) and its field, built on its first entry, with the jobs a revived
    // object moves on.
    CMapSceneReviving(CMapScene& scene, CFieldMap* const& fieldMap, CMapSceneStamina& stamina,
                      CMapSceneRankUp& rankUp, CMapSceneTutorial& tutorial);

    void onObjectRecoverSelected(const CMapData& cell);

private:
    CMapScene& mScene;
    CFieldMap* const& mpFieldMap;
    CMapSceneStamina& mStamina;
    CMapSceneRankUp& mRankUp;
    CMapSceneTutorial& mTutorial;
};
