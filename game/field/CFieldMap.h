#pragma once

#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"
#include "game/data/CMapCharacterData.h"
#include "game/data/CMapData.h"
#include "game/field/CFieldCells.h"
#include "game/field/CFieldCharacters.h"
#include "game/field/CFieldGrid.h"
#include "game/field/CFieldOverlays.h"
#include "game/field/CFieldScroll.h"
#include "game/field/CFieldTouches.h"

#include <memory>
#include <string>
#include <vector>

namespace engine
{
class TMXTiledMap;
class Touch;
} // namespace engine

class CPowerSpotPop;
class CStaminaCostPop;
class CVillagePop;
class CMapSceneCallbacks;

// The playing field of the map scene: the current map's tile map at four times its size and, in the tile
// map's own coordinates, the settlements, ruins, shrines, gimmicks, characters, effects and the clouds over
// closed neighbour areas. It draws cells as the save data says, turns touches into presses, drags, taps and
// pinch zoom, and reports them to the map scene; it decides no rule itself.
// It holds the tile map and the field node over it and composes the parts that do the work, each owning its
// layers and state: CFieldGrid (cell positions), CFieldCells (drawing the cells), CFieldOverlays (clouds,
// markers, effects, pops, hints), CFieldCharacters (the villagers), CFieldScroll (scroll and zoom) and
// CFieldTouches (the touches). Its own functions hand the calls on.
class CFieldMap : public engine::Node
{
public:
    using tMapCharacterUnit = CFieldCharacters::tMapCharacterUnit;

    static CFieldMap* create();
    ~CFieldMap() override;

    bool init() override;
    void onEnter() override;
    void update(float dt) override;

    virtual CMapSceneCallbacks* getMapScene() const { return mpMapScene; }
    // Also what the parts report to (icon, order and stamina-cost pops; the touches).
    virtual void setMapScene(CMapSceneCallbacks* scene);

    // Full redraw: desert tiles, objects, gimmicks, characters, clouds.
    void updateField();
    void updateDesertTiles(const std::vector<CMapData>& cells);
    void updateObjects(const std::vector<CMapData>& cells);
    void updateGimmicks(const std::vector<CMapData>& cells);
    void updateShrine(const CMapData& cell);

    // Centre of a cell in map coordinates (the tile map's space before its scale).
    engine::Vec2 getCellPosition(const engine::Vec2& gridPoint) const;
    // Centre of a cell in world coordinates.
    engine::Vec2 getCellWorldPosition(const CMapData& cell) const;

    // Overlays.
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
    void showBoardPop(const CMapData& cell);
    void showTutorialArrows(const std::vector<CMapData>& cells);
    void removeTutorialArrows();

    // Map characters.
    void createMapCharacters();
    void updateMapCharacters();
    void startMapCharacterEvent(unsigned gimmickNo);
    const std::string& getLastMapCharacterMessage() const
    {
        return mCharacters->getLastMapCharacterMessage();
    }
    // The reaction text a touch on the character shows now; for ordinary characters each call moves the
    // unit's turn on, so touches cycle texts 1, 2, 3, 1, ...
    std::string nextMapCharacterMessage(tMapCharacterUnit& unit, bool eventStart);
    bool isMapCharacterEventFinished(const CMapCharacterData& data) const;

    // Scroll and zoom.
    void setFieldPosition(engine::Vec2& position);
    engine::Vec2 getMinFieldPosition() const;
    engine::Vec2 getScrollRatio() const;
    void zoomBy(float delta);
    // One step; true when the limit is reached.
    bool zoomIn();
    bool zoomOut();
    // The grid cell under a point in world coordinates (negative columns and rows become 0).
    engine::Vec2 getGridPosition(const engine::Vec2& point) const;
    // The cell under a point; false (out untouched) for a point beside the map's cells.
    bool findCellAt(const engine::Vec2& point, CMapData& out) const;

    // Touch handlers of the all-at-once listener.
    void onTouchesBegan(const std::vector<engine::Touch*>& touches);
    void onTouchesMoved(const std::vector<engine::Touch*>& touches);
    void onTouchesEnded(const std::vector<engine::Touch*>& touches);

    engine::TMXTiledMap* getTiledMap() const { return mpTiledMap; }
    engine::Node* getVillageLayer() const { return mCells->getVillageLayer(); }
    engine::Node* getPowerSpotLayer() const { return mCells->getPowerSpotLayer(); }
    engine::Node* getShrineLayer() const { return mCells->getShrineLayer(); }
    engine::Node* getIconPopLayer() const { return mCells->getIconPopLayer(); }
    engine::Node* getEffectLayer() const { return mOverlays->getEffectLayer(); }
    engine::Node* getHelperLayer() const { return mOverlays->getHelperLayer(); }
    engine::Node* getCloudLayer() const { return mOverlays->getCloudLayer(); }
    engine::Node* getTutorialLayer() const { return mOverlays->getTutorialLayer(); }
    engine::Node* getBoardPopLayer() const { return mOverlays->getBoardPopLayer(); }
    CStaminaCostPop* getStaminaCostPop() const { return mOverlays->getStaminaCostPop(); }
    CVillagePop* getVillagePop() const { return mOverlays->getVillagePop(); }
    CPowerSpotPop* getPowerSpotPop() const { return mOverlays->getPowerSpotPop(); }
    engine::Node* getCharacterLayer() const { return mCharacters->getCharacterLayer(); }
    engine::Node* getMessagePopLayer() const { return mCharacters->getMessagePopLayer(); }
    std::vector<tMapCharacterUnit>& getMapCharacters() { return mCharacters->getMapCharacters(); }
    const engine::Vec2& getVelocity() const { return mScroll->getVelocity(); }
    unsigned getTouchCount() const { return mTouches->getTouchCount(); }

    static constexpr float kStartScale = CFieldScroll::kStartScale;
    static constexpr float kBottomLimit = CFieldScroll::kBottomLimit;
    static constexpr int kRefusedTag = CFieldOverlays::kRefusedTag;
    static constexpr float kHudTopRow = CFieldOverlays::kHudTopRow;
    static constexpr float kHudBottomRow = CFieldOverlays::kHudBottomRow;
    static constexpr float kPopAir = CFieldOverlays::kPopAir;

private:
    CMapSceneCallbacks* mpMapScene = nullptr;
    engine::TMXTiledMap* mpTiledMap = nullptr;
    engine::Node* mpFieldNode = nullptr;
    // Built in this order by init (each part holds the ones before it).
    std::unique_ptr<CFieldGrid> mGrid;
    std::unique_ptr<CFieldScroll> mScroll;
    std::unique_ptr<CFieldCells> mCells;
    std::unique_ptr<CFieldOverlays> mOverlays;
    std::unique_ptr<CFieldCharacters> mCharacters;
    std::unique_ptr<CFieldTouches> mTouches;
};
