#pragma once

#include "engine/math/Geometry.h"
#include "game/data/CMapData.h"
#include "game/field/IMapSceneCallbacks.h"

#include <vector>

namespace engine
{
class Node;
} // namespace engine

class CFieldCells;
class CFieldGrid;
class CFieldScroll;
class CMapSceneCallbacks;
class CPowerSpotPop;
class CStaminaCostPop;
class CVillagePop;

// What the field draws over its cells for a while: the clouds over closed neighbour areas, the charge and
// green-helper markers, the cells' effects, the refused tap's cross, the tutorial's hints and the pops over
// objects (stamina cost, village, power spot, notice board), which it slides into sight. It owns their layers
// and the three pops under the field node; it reads the object layers of the cells and moves the map only
// through the scroll.
class CFieldOverlays
{
public:
    CFieldOverlays(const CFieldGrid& grid, CFieldScroll& scroll, const CFieldCells& cells);

    // Adds its layers and pops to the field node; false when the pops cannot be built.
    bool init(engine::Node* fieldNode);
    void setMapScene(CMapSceneCallbacks* scene) { mpMapScene = scene; }

    void updateClouds();
    void showChargeMarkers(const std::vector<CMapData>& cells);
    void showGoddessChargeMarkers(const std::vector<CMapData>& cells);
    void removeChargeMarkers();
    void playGreenEffect(const CMapData& cell);
    void playSpringEffect(const CMapData& cell);
    void playBridgeEffect(const CMapData& cell);
    void playGimmickBreakEffect(const CMapData& cell);
    void playOfferingEffect(const CMapData& cell, const std::vector<unsigned>& itemIds);
    void playObjectRecoverEffect(const CMapData& cell);
    // A short cross on a cell whose tap the rules refused, so the player sees the tap arrived.
    void playRefusedEffect(const CMapData& cell);
    void showGreenHelperEffects(const std::vector<CMapData>& cells);
    void removeGreenHelperEffects();
    void removeEffects();
    void hidePops();
    void showStaminaCostPop(CostPopKind kind, const CMapData& cell);
    void showVillagePop(unsigned villageId);
    void showPowerSpotPop(unsigned spotId);
    // Slides the map, briefly, until a pop's frame (in its body) lies whole on the screen between the HUD's
    // rows and clear of the map buttons the scene shows; where the map's edge stops it, the frame moves along
    // the edge or, at the top, hangs under the object, `depth` (in the map's units) under the pop's origin.
    void revealPop(engine::Node* pop, engine::Node* body, engine::Node* frame, float depth);
    // The same for a pop shown under a finger, which a slide would fight: the map stays, the frame alone
    // moves along or hangs under the object.
    void fitPop(engine::Node* pop, engine::Node* body, engine::Node* frame, float depth);
    void showBoardPop(const CMapData& cell);
    void showTutorialArrows(const std::vector<CMapData>& cells);
    void removeTutorialArrows();

    engine::Node* getEffectLayer() const { return mpEffectLayer; }
    engine::Node* getHelperLayer() const { return mpHelperLayer; }
    engine::Node* getCloudLayer() const { return mpCloudLayer; }
    engine::Node* getTutorialLayer() const { return mpTutorialLayer; }
    engine::Node* getBoardPopLayer() const { return mpBoardPopLayer; }
    CStaminaCostPop* getStaminaCostPop() const { return mpStaminaCostPop; }
    CVillagePop* getVillagePop() const { return mpVillagePop; }
    CPowerSpotPop* getPowerSpotPop() const { return mpPowerSpotPop; }

    static constexpr int kChargeMarkerTag = 10000;
    static constexpr int kRefusedTag = 10001;
    // How long the refused tap's cross stands still after its shake.
    static constexpr float kRefusedHoldSeconds = 0.7f;
    // The HUD's top row (counters, goddess hearts and the trial button beside them) covers this much of the
    // window under the ad banner.
    static constexpr float kHudTopRow = 168.0f;
    // and its bottom bar with the two round buttons this much of its foot; a pop keeps this air from them and
    // from the screen's sides.
    static constexpr float kHudBottomRow = 144.0f;
    static constexpr float kPopAir = 8.0f;

private:
    // The height of what stands on the cell (an object or a gimmick, else the cell), down from its top row.
    float objectHeight(const CMapData& anchor) const;
    void showMarkers(unsigned kind, const std::vector<CMapData>& cells);
    void placePop(engine::Node* pop, engine::Node* body, engine::Node* frame, float depth, bool slide);

    const CFieldGrid& mGrid;
    CFieldScroll& mScroll;
    const CFieldCells& mCells;
    CMapSceneCallbacks* mpMapScene = nullptr;
    engine::Node* mpHelperLayer = nullptr;
    engine::Node* mpEffectLayer = nullptr;
    engine::Node* mpBoardPopLayer = nullptr;
    engine::Node* mpTutorialLayer = nullptr;
    engine::Node* mpCloudLayer = nullptr;
    CStaminaCostPop* mpStaminaCostPop = nullptr;
    CVillagePop* mpVillagePop = nullptr;
    CPowerSpotPop* mpPowerSpotPop = nullptr;
    // The map buttons' boxes a reveal keeps clear of, kept to be refilled without allocating.
    std::vector<engine::Rect> mButtonBoxes;
};
