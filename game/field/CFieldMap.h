#pragma once

#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"
#include "game/common/CTimer.h"
#include "game/data/CMapCharacterData.h"
#include "game/data/CMapData.h"
#include "game/field/IMapSceneCallbacks.h"

#include <deque>
#include <string>
#include <vector>

namespace engine
{
class DrawNode;
class EventListenerTouchAllAtOnce;
class TMXTiledMap;
class Touch;
} // namespace engine

class CCharacter;
class CDatabaseMap;
class CPowerSpotPop;
class CStaminaCostPop;
class CVillagePop;
class CMapSceneCallbacks;

// The playing field of the map scene: the current map's tile map at four times its size and, in the tile
// map's own coordinates, the settlements, ruins, shrines, gimmicks, characters, effects and the clouds over
// closed neighbour areas. It draws cells as the save data says, turns touches into presses, drags, taps and
// pinch zoom, and reports them to the map scene; it decides no rule itself.
class CFieldMap : public engine::Node
{
public:
    struct tMapCharacterUnit
    {
        // The reaction text the next touch shows (0, 1, 2).
        unsigned mMessageIndex = 0;
        CCharacter* mpCharacter = nullptr;
        CMapCharacterData mData;
    };

    static CFieldMap* create();
    ~CFieldMap() override;

    bool init() override;
    void onEnter() override;
    void update(float dt) override;

    virtual CMapSceneCallbacks* getMapScene() const { return mpMapScene; }
    virtual void setMapScene(CMapSceneCallbacks* scene) { mpMapScene = scene; }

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
    // Slides the map, briefly, until a pop's frame (in its body) lies whole on the screen between the HUD's
    // rows; where the map's edge stops it, the frame moves along the edge or, at the top, hangs under the
    // object, `depth` (in the map's units) under the pop's origin.
    void revealPop(engine::Node* pop, engine::Node* body, engine::Node* frame, float depth);
    void showBoardPop(const CMapData& cell);
    void showTutorialArrows(const std::vector<CMapData>& cells);
    void removeTutorialArrows();

    // Map characters.
    void createMapCharacters();
    void updateMapCharacters();
    void startMapCharacterEvent(unsigned gimmickNo);
    // Speech bubble over the character (its text also kept as the last message).
    void showMapCharacterMessage(tMapCharacterUnit& unit, bool eventStart);
    const std::string& getLastMapCharacterMessage() const { return mLastMapCharacterMessage; }
    // The reaction text a touch on the character shows now; for ordinary characters each call moves the
    // unit's turn on, so touches cycle texts 1, 2, 3, 1, ...
    std::string nextMapCharacterMessage(tMapCharacterUnit& unit, bool eventStart);
    bool isMapCharacterEventFinished(const CMapCharacterData& data) const;

    // Scroll and zoom.
    void setFieldPosition(engine::Vec2& position);
    engine::Vec2 getMinFieldPosition() const;
    engine::Vec2 getScrollRatio() const;
    void setScrollRatio(const engine::Vec2& ratio);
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
    engine::Node* getFieldNode() const { return mpFieldNode; }
    engine::Node* getVillageLayer() const { return mpVillageLayer; }
    engine::Node* getPowerSpotLayer() const { return mpPowerSpotLayer; }
    engine::Node* getShrineLayer() const { return mpShrineLayer; }
    engine::Node* getGimmickLayer() const { return mpGimmickLayer; }
    engine::Node* getEffectLayer() const { return mpEffectLayer; }
    engine::Node* getHelperLayer() const { return mpHelperLayer; }
    engine::Node* getCloudLayer() const { return mpCloudLayer; }
    engine::Node* getCharacterLayer() const { return mpCharacterLayer; }
    engine::Node* getTutorialLayer() const { return mpTutorialLayer; }
    engine::Node* getBoardPopLayer() const { return mpBoardPopLayer; }
    engine::Node* getIconPopLayer() const { return mpIconPopLayer; }
    engine::Node* getMessagePopLayer() const { return mpMessagePopLayer; }
    CStaminaCostPop* getStaminaCostPop() const { return mpStaminaCostPop; }
    CVillagePop* getVillagePop() const { return mpVillagePop; }
    CPowerSpotPop* getPowerSpotPop() const { return mpPowerSpotPop; }
    std::vector<tMapCharacterUnit>& getMapCharacters() { return mMapCharacters; }
    const engine::Vec2& getVelocity() const { return mVelocity; }
    unsigned getTouchCount() const { return mTouchCount; }

    static constexpr float kStartScale = 4.0f;
    static constexpr float kMinScale = 2.0f;
    static constexpr float kMaxScale = 5.0f;
    static constexpr float kTopMargin = 80.0f;
    static constexpr float kBottomLimit = 120.0f;
    static constexpr float kTapSlopSquared = 300.0f;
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
    static constexpr int kRevealActionTag = 10002;
    static constexpr int kOrderBubbleTag = 100;

private:
    const CDatabaseMap* currentMap() const;
    unsigned currentMapNo() const;
    engine::Size tileSize() const;
    float contentHeight() const;
    // A cell and whether its object is revived (villages above level 0, enabled ruins and shrines).
    bool isObjectRevived(const CMapData& cell) const;
    // The height of what stands on the cell (an object or a gimmick, else the cell), down from its top row.
    float objectHeight(const CMapData& anchor) const;
    void updateVillage(const CMapData& anchor);
    void updatePowerSpot(const CMapData& anchor);
    void drawGrid();
    void addEffect(unsigned kind, const engine::Vec2& position, engine::Node* layer, int tag = -1, int z = 0);
    void showMarkers(unsigned kind, const std::vector<CMapData>& cells);
    void zoomTo(float scale);
    void singleTouchBegan(engine::Touch* touch);

    CMapSceneCallbacks* mpMapScene = nullptr;
    engine::TMXTiledMap* mpTiledMap = nullptr;
    engine::Node* mpFieldNode = nullptr;
    engine::Node* mpVillageLayer = nullptr;
    engine::Node* mpPowerSpotLayer = nullptr;
    engine::Node* mpShrineLayer = nullptr;
    engine::Node* mpGimmickLayer = nullptr;
    engine::DrawNode* mpGridNode = nullptr;
    engine::Node* mpHelperLayer = nullptr;
    engine::Node* mpCharacterLayer = nullptr;
    engine::Node* mpEffectLayer = nullptr;
    engine::Node* mpBoardPopLayer = nullptr;
    engine::Node* mpIconPopLayer = nullptr;
    engine::Node* mpMessagePopLayer = nullptr;
    engine::Node* mpTutorialLayer = nullptr;
    engine::Node* mpCloudLayer = nullptr;
    CStaminaCostPop* mpStaminaCostPop = nullptr;
    CVillagePop* mpVillagePop = nullptr;
    CPowerSpotPop* mpPowerSpotPop = nullptr;
    engine::Vec2 mVelocity;
    std::deque<engine::Vec2> mTouchPoints;
    CTimer mTouchIdleTimer;
    std::vector<tMapCharacterUnit> mMapCharacters;
    unsigned mTouchCount = 0;
    float mPinchDistance = 0.0f;
    engine::EventListenerTouchAllAtOnce* mpTouchListener = nullptr;
    std::string mLastMapCharacterMessage;
};
