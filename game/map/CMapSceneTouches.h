#pragma once

#include "engine/math/Vec2.h"
#include "game/data/CMapData.h"
#include "game/field/IMapSceneCallbacks.h"

#include <string>

class CCharacter;
class CChargeTimer;
class CFieldMap;
class CMapScene;
class CMapSceneGimmicks;
class CMapSceneGreening;
class CMapSceneReviving;
class CMapSceneTowns;
class CProgressBar;

// The map scene's touch routing: what the field reports of a finger (press, drag, tap, lift) and what the
// pops report of theirs, turned into the job a tapped cell opens (greening, a gimmick, reviving, a town, a
// shrine, a notice board). It owns the selection: the cell under the finger and the one tapped before, whose
// second tap confirms.
class CMapSceneTouches
{
public:
    // The scene (its HUD and map buttons) and its nodes, built on its first entry, with the jobs a tap opens.
    CMapSceneTouches(CMapScene& scene, CFieldMap* const& fieldMap, CChargeTimer* const& chargeTimer,
                     CProgressBar* const& chargeBar, CMapSceneGreening& greening, CMapSceneGimmicks& gimmicks,
                     CMapSceneReviving& reviving, CMapSceneTowns& towns);

    // The field's reports, in the order they happen.
    void onFieldTouchBegan(const CMapData& cell, const engine::Vec2& location);
    void onFieldDragged();
    void onFieldTouchCancelled();
    void onFieldTapped();
    void onFieldTouchEnded();

    // The pops' reports.
    void onStaminaCostPopPushed(CostPopKind kind);
    void onIconPopPushed(IconPopKind kind, const CMapData& cell);

    // Tap rules.
    void clearSelection();
    void onLandTouched(const CMapData& cell);
    void onObjectTouched(const CMapData& cell);
    void onGimmickTouched(const CMapData& cell);
    void onVillageTouched(const CMapData& cell);
    void onPowerSpotTouched(const CMapData& cell);
    void onShrineTouched(const CMapData& cell);

    const CMapData& getSelectedData() const { return mSelectedData; }
    const CMapData& getLastSelectedData() const { return mLastSelectedData; }

    // Where the charge bar stands over the finger.
    static constexpr float kChargeBarOffset = 128.0f;

private:
    bool isSameObject(const CMapData& cell) const;
    bool isSameGimmick(const CMapData& cell) const;
    void openUpgradeMenu();
    void showAbilityMessage(const std::string& text, bool withUpgrade);

    CMapScene& mScene;
    CFieldMap* const& mpFieldMap;
    CChargeTimer* const& mpChargeTimer;
    CProgressBar* const& mpChargeBar;
    CMapSceneGreening& mGreening;
    CMapSceneGimmicks& mGimmicks;
    CMapSceneReviving& mReviving;
    CMapSceneTowns& mTowns;
    CMapData mSelectedData;
    CMapData mLastSelectedData;
};
