#pragma once

#include "game/data/CMapData.h"

#include <vector>

class CChargeTimer;
class CFieldMap;
class CMapScene;
class CMapSceneGimmicks;
class CMapSceneRankUp;
class CMapSceneStamina;
class CMapSceneTouches;
class CMapSceneTutorial;
class CProgressBar;

// The map scene's greening run: the charge a held finger builds (its bar and the markers of the cells it
// reaches), the release that greens those cells one after another (the save greens, across map borders too,
// and the field draws what turned green), and the water a spring or bridge sends on. It owns whether a
// spring has run in the current release.
class CMapSceneGreening
{
public:
    // The scene (its HUD, actions and map buttons) and its nodes, built on its first entry, with the jobs a
    // greened cell moves on.
    CMapSceneGreening(CMapScene& scene, CFieldMap* const& fieldMap, CChargeTimer* const& chargeTimer,
                      CProgressBar* const& chargeBar, CMapSceneTouches& touches, CMapSceneGimmicks& gimmicks,
                      CMapSceneStamina& stamina, CMapSceneRankUp& rankUp, CMapSceneTutorial& tutorial);

    // The charge timer's reports.
    void onChargeChanged(unsigned charges, bool goddess);
    void setChargeRatio(float ratio);

    // A tap the rules turn down still answers on its cell.
    void refuseTap(const CMapData& cell);
    void onDesertTouched(const CMapData& cell);
    void onChargeFreed(const std::vector<CMapData>& cells, bool goddess);
    // Greens the cell through the save data (with what greens with it on the neighbouring maps) for
    // `stamina` points, and redraws what turned green on this map; false when nothing did.
    bool greenCell(const CMapData& cell, unsigned stamina = 0);
    void activateSpringOrBridge(const CMapData& cell);
    void activateSpring(const CMapData& cell);
    void activateBridge(const CMapData& cell);
    // Redraws the objects and gimmicks within two cells.
    void redrawAround(const CMapData& cell);

    // Seconds between the cells of one release, and between the cells a spring or bridge reaches.
    static constexpr float kGreenStepDelay = 0.02f;
    static constexpr float kSpringStepDelay = 0.2f;

private:
    void greenStep(const CMapData& cell, bool goddess);
    void springStep(const CMapData& cell, bool bridge);
    void waterRun(const std::vector<CMapData>& cells, bool bridge);

    CMapScene& mScene;
    CFieldMap* const& mpFieldMap;
    CChargeTimer* const& mpChargeTimer;
    CProgressBar* const& mpChargeBar;
    CMapSceneTouches& mTouches;
    CMapSceneGimmicks& mGimmicks;
    CMapSceneStamina& mStamina;
    CMapSceneRankUp& mRankUp;
    CMapSceneTutorial& mTutorial;
    bool mSpringActivated = false;
};
