// The field map: the tile map of the current map, its hidden data layers and the field node over it, with the
// parts that draw and move it. What each part does (the field's jobs) is in its own file:
//   CFieldGrid.cpp        the current map and cell positions
//   CFieldCells.cpp       drawing the cells: desert tiles, villages, ruins, shrines and gimmicks
//   CFieldOverlays.cpp    clouds, charge and green-helper markers, effects, pops over cells, tutorial hints
//   CFieldCharacters.cpp  villagers on the map and their events
//   CFieldScroll.cpp      panning, pinch zoom, the fling and their limits
//   CFieldTouches.cpp     the all-at-once touch listener and what it tells the scene
// This file builds them and hands the field's calls on.

#include "game/field/CFieldMap.h"

#include "engine/core/Log.h"
#include "engine/scene/TMXLayer.h"
#include "engine/scene/TMXTiledMap.h"
#include "game/data/CDatabaseMap.h"
#include "game/data/CMapManager.h"
#include "game/field/FieldDepth.h"
#include "game/field/FieldNode.h"
#include "game/savedata/CSavedataUtility.h"

namespace
{

const char* const kDesertLayer = "砂漠";
const char* const kHiddenLayers[] = {"土地フラグ", "ギミックフラグ", "建物", "ギミック"};

} // namespace

CFieldMap* CFieldMap::create()
{
    return createFieldNode<CFieldMap>();
}

CFieldMap::~CFieldMap()
{
    // The tile map is the cache's: it must carry no overlay into the next map scene.
    if (mpTiledMap && mpFieldNode)
    {
        mpTiledMap->removeChild(mpFieldNode, true);
    }
}

bool CFieldMap::init()
{
    if (!engine::Node::init())
    {
        return false;
    }
    const unsigned mapNo = CFieldGrid::currentMapNo();
    mpTiledMap = TSingleton<CMapManager>::getInstance()->getTMX(mapNo);
    if (!mpTiledMap)
    {
        engine::log("CFieldMap: map %u cannot be shown", mapNo);
        return false;
    }
    // The cached tile map may still hang under the field of an earlier map scene.
    if (mpTiledMap->getParent())
    {
        mpTiledMap->removeFromParentAndCleanup(false);
    }
    addChild(mpTiledMap);
    mpTiledMap->setScale(kStartScale);

    mpFieldNode = engine::Node::create();
    mpTiledMap->addChild(mpFieldNode, FieldDepth::kFieldNode);
    // The parts add their layers in this order, which orders layers of one depth.
    mGrid = std::make_unique<CFieldGrid>(mpTiledMap);
    mScroll = std::make_unique<CFieldScroll>(mpTiledMap);
    mCells = std::make_unique<CFieldCells>(*mGrid, mpFieldNode);
    mOverlays = std::make_unique<CFieldOverlays>(*mGrid, *mScroll, *mCells);
    if (!mOverlays->init(mpFieldNode))
    {
        return false;
    }
    mCharacters = std::make_unique<CFieldCharacters>(*mGrid, *mOverlays, mpFieldNode);
    mTouches = std::make_unique<CFieldTouches>(*mGrid, *mScroll, *mOverlays);
    mTouches->listen(this);

    for (const char* name : kHiddenLayers)
    {
        if (engine::TMXLayer* hidden = mpTiledMap->getLayer(name))
        {
            hidden->setVisible(false);
        }
    }
    engine::Vec2 start(0.0f, kBottomLimit);
    setFieldPosition(start);
    if (engine::TMXLayer* desert = mpTiledMap->getLayer(kDesertLayer))
    {
        const CSavedataUtility* utility = CSavedataUtility::sharedInstance();
        desert->setVisible(!(utility && utility->getMapRecoveryRate(mapNo) >= 1.0f));
    }
    return true;
}

void CFieldMap::onEnter()
{
    engine::Node::onEnter();
    scheduleUpdate();
}

void CFieldMap::update(float dt)
{
    mScroll->update(dt);
    mTouches->update(dt);
}

void CFieldMap::setMapScene(CMapSceneCallbacks* scene)
{
    mpMapScene = scene;
    if (mCells)
    {
        mCells->setMapScene(scene);
    }
    if (mCharacters)
    {
        mCharacters->setMapScene(scene);
    }
    if (mOverlays)
    {
        mOverlays->setMapScene(scene);
    }
    if (mTouches)
    {
        mTouches->setMapScene(scene);
    }
}

// --- Drawing the cells ---

void CFieldMap::updateField()
{
    const CDatabaseMap* map = CFieldGrid::currentMap();
    if (!map)
    {
        return;
    }
    updateDesertTiles(map->getLandOrObjectMapData());
    updateObjects(map->getObjectMapData(0, 0, true));
    updateGimmicks(map->getGimmickMapData(0, true));
    createMapCharacters();
    updateClouds();
}

void CFieldMap::updateDesertTiles(const std::vector<CMapData>& cells)
{
    mCells->updateDesertTiles(cells);
}

void CFieldMap::updateObjects(const std::vector<CMapData>& cells)
{
    mCells->updateObjects(cells);
}

void CFieldMap::updateGimmicks(const std::vector<CMapData>& cells)
{
    mCells->updateGimmicks(cells);
}

void CFieldMap::updateShrine(const CMapData& cell)
{
    mCells->updateShrine(cell);
}

engine::Vec2 CFieldMap::getCellPosition(const engine::Vec2& gridPoint) const
{
    return mGrid->getCellPosition(gridPoint);
}

engine::Vec2 CFieldMap::getCellWorldPosition(const CMapData& cell) const
{
    return mGrid->getCellWorldPosition(cell);
}

// --- Overlays ---

void CFieldMap::updateClouds()
{
    mOverlays->updateClouds();
}

void CFieldMap::showChargeMarkers(const std::vector<CMapData>& cells)
{
    mOverlays->showChargeMarkers(cells);
}

void CFieldMap::showGoddessChargeMarkers(const std::vector<CMapData>& cells)
{
    mOverlays->showGoddessChargeMarkers(cells);
}

void CFieldMap::removeChargeMarkers()
{
    mOverlays->removeChargeMarkers();
}

void CFieldMap::playGreenEffect(const CMapData& cell)
{
    mOverlays->playGreenEffect(cell);
}

void CFieldMap::playSpringEffect(const CMapData& cell)
{
    mOverlays->playSpringEffect(cell);
}

void CFieldMap::playBridgeEffect(const CMapData& cell)
{
    mOverlays->playBridgeEffect(cell);
}

void CFieldMap::playGimmickBreakEffect(const CMapData& cell)
{
    mOverlays->playGimmickBreakEffect(cell);
}

void CFieldMap::playOfferingEffect(const CMapData& cell, const std::vector<unsigned>& itemIds)
{
    mOverlays->playOfferingEffect(cell, itemIds);
}

void CFieldMap::playObjectRecoverEffect(const CMapData& cell)
{
    mOverlays->playObjectRecoverEffect(cell);
}

void CFieldMap::playRefusedEffect(const CMapData& cell)
{
    mOverlays->playRefusedEffect(cell);
}

void CFieldMap::showGreenHelperEffects(const std::vector<CMapData>& cells)
{
    mOverlays->showGreenHelperEffects(cells);
}

void CFieldMap::removeGreenHelperEffects()
{
    mOverlays->removeGreenHelperEffects();
}

void CFieldMap::removeEffects()
{
    mOverlays->removeEffects();
}

void CFieldMap::hidePops()
{
    mOverlays->hidePops();
}

void CFieldMap::showStaminaCostPop(CostPopKind kind, const CMapData& cell)
{
    mOverlays->showStaminaCostPop(kind, cell);
}

void CFieldMap::showVillagePop(unsigned villageId)
{
    mOverlays->showVillagePop(villageId);
}

void CFieldMap::showPowerSpotPop(unsigned spotId)
{
    mOverlays->showPowerSpotPop(spotId);
}

void CFieldMap::showBoardPop(const CMapData& cell)
{
    mOverlays->showBoardPop(cell);
}

void CFieldMap::showTutorialArrows(const std::vector<CMapData>& cells)
{
    mOverlays->showTutorialArrows(cells);
}

void CFieldMap::removeTutorialArrows()
{
    mOverlays->removeTutorialArrows();
}

// --- Map characters ---

void CFieldMap::createMapCharacters()
{
    mCharacters->createMapCharacters();
}

void CFieldMap::updateMapCharacters()
{
    mCharacters->updateMapCharacters();
}

void CFieldMap::startMapCharacterEvent(unsigned gimmickNo)
{
    mCharacters->startMapCharacterEvent(gimmickNo);
}

std::string CFieldMap::nextMapCharacterMessage(tMapCharacterUnit& unit, bool eventStart)
{
    return mCharacters->nextMapCharacterMessage(unit, eventStart);
}

bool CFieldMap::isMapCharacterEventFinished(const CMapCharacterData& data) const
{
    return mCharacters->isMapCharacterEventFinished(data);
}

// --- Scroll and zoom ---

void CFieldMap::setFieldPosition(engine::Vec2& position)
{
    mScroll->setFieldPosition(position);
}

engine::Vec2 CFieldMap::getMinFieldPosition() const
{
    return mScroll->getMinFieldPosition();
}

engine::Vec2 CFieldMap::getScrollRatio() const
{
    return mScroll->getScrollRatio();
}

void CFieldMap::zoomBy(float delta)
{
    mScroll->zoomBy(delta);
}

bool CFieldMap::zoomIn()
{
    return mScroll->zoomIn();
}

bool CFieldMap::zoomOut()
{
    return mScroll->zoomOut();
}

engine::Vec2 CFieldMap::getGridPosition(const engine::Vec2& point) const
{
    return mGrid->getGridPosition(point);
}

bool CFieldMap::findCellAt(const engine::Vec2& point, CMapData& out) const
{
    return mGrid->findCellAt(point, out);
}

// --- Touches ---

void CFieldMap::onTouchesBegan(const std::vector<engine::Touch*>& touches)
{
    mTouches->onTouchesBegan(touches);
}

void CFieldMap::onTouchesMoved(const std::vector<engine::Touch*>& touches)
{
    mTouches->onTouchesMoved(touches);
}

void CFieldMap::onTouchesEnded(const std::vector<engine::Touch*>& touches)
{
    mTouches->onTouchesEnded(touches);
}
