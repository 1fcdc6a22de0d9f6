#pragma once

#include "engine/math/Vec2.h"

class CMapScene;
class CMapSceneTutorial;

// The map scene's rank-up and area completion: a check asked for by what raised the population or the
// recovery, run on the next frame, that celebrates a fully recovered area (a talk, then fireworks) and raises
// the rank when its thresholds are met. It owns whether a check is asked for and whether the celebration
// still runs.
class CMapSceneRankUp
{
public:
    // The scene (its actions and the rank-up it shows) and the tutorial a level-up may go on with.
    CMapSceneRankUp(CMapScene& scene, CMapSceneTutorial& tutorial);

    // Asks for the check on the next frame; after a level-up only once its window closes (then the tutorial
    // too, when asked).
    void requestRankCheck(bool levelUp, bool thenTutorial);
    void checkRankUp();
    void showFireworks(const engine::Vec2& position);

    bool isRankCheckRequested() const { return mRankCheckRequested; }

private:
    void celebrateAreaCompletion();

    CMapScene& mScene;
    CMapSceneTutorial& mTutorial;
    bool mRankCheckRequested = false;
    bool mAreaCompleting = false;
};
