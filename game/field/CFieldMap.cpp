// The field map: the tile map of the current map, its hidden data layers and everything drawn over it.
// Sections (each marked below by a ruled line "// -----..." with its name on the line below):
//   (first, unnamed)     creation, the tile map, cell positions
//   Drawing the cells    desert tiles, villages, ruins, shrines and gimmicks
//   Overlays             clouds, charge and green-helper markers, effects, pops over cells
//   Map characters       villagers on the map, their events, the tutorial arrows
//   Scroll and zoom      panning, pinch zoom and their limits
//   Touches              the all-at-once touch listener and what it tells the scene

#include "game/field/CFieldMap.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/Touch.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/TMXLayer.h"
#include "engine/scene/TMXTiledMap.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/character/CMovableCharacter.h"
#include "game/common/SoundEffect.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseGameParameter.h"
#include "game/data/CDatabaseItem.h"
#include "game/data/CDatabaseMap.h"
#include "game/data/CDatabaseMapCharacter.h"
#include "game/data/CDatabaseVillage.h"
#include "game/data/CGimmickRow.h"
#include "game/data/CMapManager.h"
#include "game/field/CIconPop.h"
#include "game/field/CInformationPops.h"
#include "game/field/CMapEffect.h"
#include "game/field/CMapSceneCallbacks.h"
#include "game/field/COrderPop.h"
#include "game/field/CStaminaCostPop.h"
#include "game/field/FieldNode.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataOrder.h"
#include "game/savedata/CSavedataPowerSpot.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/services/CQuoraxSound.h"
#include "game/ui/CTutorialArrow.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{

const char* const kDesertLayer = "砂漠";
const char* const kDesertBridgeLayer = "砂漠_橋";
const char* const kHiddenLayers[] = {"土地フラグ", "ギミックフラグ", "建物", "ギミック"};

// Sound ids.

engine::Sprite* frameSprite(const std::string& name)
{
    engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    return frame ? engine::Sprite::createWithSpriteFrame(frame) : nullptr;
}

void removeTagged(engine::Node* layer, int tag)
{
    while (engine::Node* child = layer->getChildByTag(tag))
    {
        layer->removeChild(child, true);
    }
}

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
    if (mpTouchListener && _eventDispatcher)
    {
        _eventDispatcher->removeEventListener(mpTouchListener);
    }
}

bool CFieldMap::init()
{
    if (!engine::Node::init())
    {
        return false;
    }
    mpTiledMap = TSingleton<CMapManager>::getInstance()->getTMX(currentMapNo());
    if (!mpTiledMap)
    {
        engine::log("CFieldMap: map %u cannot be shown", currentMapNo());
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
    mpTiledMap->addChild(mpFieldNode, 8);
    auto layer = [this](int z)
    {
        engine::Node* node = engine::Node::create();
        mpFieldNode->addChild(node, z);
        return node;
    };
    mpVillageLayer = layer(4);
    mpPowerSpotLayer = layer(5);
    mpShrineLayer = layer(6);
    mpGimmickLayer = layer(7);
    mpGridNode = engine::DrawNode::create();
    mpFieldNode->addChild(mpGridNode, 3);
    mpHelperLayer = layer(3);
    mpCharacterLayer = layer(9);
    mpEffectLayer = layer(8);
    mpBoardPopLayer = layer(12);
    mpIconPopLayer = layer(13);
    mpMessagePopLayer = layer(14);
    mpTutorialLayer = layer(10);
    mpCloudLayer = layer(11);
    mpStaminaCostPop = CStaminaCostPop::create();
    mpVillagePop = CVillagePop::create();
    mpPowerSpotPop = CPowerSpotPop::create();
    if (!mpStaminaCostPop || !mpVillagePop || !mpPowerSpotPop)
    {
        engine::log("CFieldMap: the map pops cannot be built");
        return false;
    }
    mpFieldNode->addChild(mpStaminaCostPop, 12);
    mpFieldNode->addChild(mpVillagePop, 12);
    mpFieldNode->addChild(mpPowerSpotPop, 12);

    drawGrid();

    mpTouchListener = engine::EventListenerTouchAllAtOnce::create();
    mpTouchListener->onTouchesBegan = [this](const std::vector<engine::Touch*>& touches, engine::Event*)
    { onTouchesBegan(touches); };
    mpTouchListener->onTouchesMoved = [this](const std::vector<engine::Touch*>& touches, engine::Event*)
    { onTouchesMoved(touches); };
    mpTouchListener->onTouchesEnded = [this](const std::vector<engine::Touch*>& touches, engine::Event*)
    { onTouchesEnded(touches); };
    // A touch the system takes away ends like a lifted one; otherwise the count would never fall back to 0 and
    // no later finger could press again.
    mpTouchListener->onTouchesCancelled = [this](const std::vector<engine::Touch*>& touches, engine::Event*)
    { onTouchesEnded(touches); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(mpTouchListener, this);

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
        desert->setVisible(!(utility && utility->getMapRecoveryRate(currentMapNo()) >= 1.0f));
    }
    return true;
}

void CFieldMap::onEnter()
{
    engine::Node::onEnter();
    scheduleUpdate();
}

unsigned CFieldMap::currentMapNo() const
{
    const CSavedataUser* user = CSavedataUtility::sharedSavedataUser();
    return user ? user->getMap() : 1u;
}

const CDatabaseMap* CFieldMap::currentMap() const
{
    return CDatabase::sharedDatabaseMap(currentMapNo());
}

engine::Size CFieldMap::tileSize() const
{
    return mpTiledMap->getTileSize();
}

float CFieldMap::contentHeight() const
{
    return mpTiledMap->getContentSize().height;
}

void CFieldMap::drawGrid()
{
    const engine::Size tile = tileSize();
    const engine::Size map = mpTiledMap->getMapSize();
    const engine::Size content = mpTiledMap->getContentSize();
    const engine::Color4F colour(0.0f, 0.0f, 0.0f, 0.25f);
    const int columns = static_cast<int>(map.width);
    const int rows = static_cast<int>(map.height);
    for (int n = 0; n < rows; ++n)
    {
        for (int i = 0; i < static_cast<int>(content.width / 4.0f); ++i)
        {
            mpGridNode->drawDot(engine::Vec2(4.0f * i, n * tile.height), 0.5f, colour);
        }
    }
    for (int n = 0; n < columns; ++n)
    {
        for (int i = 0; i < static_cast<int>(content.height / 4.0f); ++i)
        {
            if (i % 4 != 0)
            {
                mpGridNode->drawDot(engine::Vec2(n * tile.width, 4.0f * i), 0.5f, colour);
            }
        }
    }
}

engine::Vec2 CFieldMap::getCellPosition(const engine::Vec2& gridPoint) const
{
    const engine::Size tile = tileSize();
    return engine::Vec2(tile.width / 2.0f + tile.width * gridPoint.x,
                        contentHeight() - tile.height / 2.0f - tile.height * gridPoint.y);
}

engine::Vec2 CFieldMap::getCellWorldPosition(const CMapData& cell) const
{
    return mpTiledMap->convertToWorldSpace(getCellPosition(cell.gridPoint));
}

// ---------------------------------------------------------------------------------------------------------
// Drawing the cells

void CFieldMap::updateField()
{
    const CDatabaseMap* map = currentMap();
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

bool CFieldMap::isObjectRevived(const CMapData& cell) const
{
    const CMapData& object = (!cell.isAnchor && cell.anchor) ? *cell.anchor : cell;
    const uint32_t id = static_cast<uint32_t>(object.objectId);
    switch (object.objectType)
    {
    case 1:
        return CSavedataUtility::sharedSavedataVillage()->getLevel(id) > 0;
    case 2:
        return CSavedataUtility::sharedSavedataPowerSpot()->isEnabled(id);
    case 3:
        return CSavedataUtility::sharedSavedataShrine()->isEnabled(id);
    default:
        return false;
    }
}

void CFieldMap::updateDesertTiles(const std::vector<CMapData>& cells)
{
    engine::TMXLayer* desert = mpTiledMap->getLayer(kDesertLayer);
    engine::TMXLayer* bridge = mpTiledMap->getLayer(kDesertBridgeLayer);
    const CSavedataMap* save = CSavedataUtility::sharedSavedataMap(currentMapNo());
    const engine::Size size = mpTiledMap->getMapSize();
    for (const CMapData& cell : cells)
    {
        // Cells beside the map have no tile to show or hide.
        if (cell.gridPoint.x < 0.0f || cell.gridPoint.y < 0.0f || cell.gridPoint.x >= size.width ||
            cell.gridPoint.y >= size.height)
        {
            continue;
        }
        const bool restored = (save && save->getUnit(cell.id).green) || isObjectRevived(cell);
        for (engine::TMXLayer* layer : {desert, bridge})
        {
            // A layer without a tile at the cell is skipped: the map reader reports a missing desert tile.
            if (layer && layer->getTileGIDAt(cell.gridPoint) != 0)
            {
                if (engine::Sprite* tile = layer->getTileAt(cell.gridPoint))
                {
                    tile->setVisible(!restored);
                }
            }
        }
    }
}

void CFieldMap::updateObjects(const std::vector<CMapData>& cells)
{
    for (const CMapData& cell : cells)
    {
        if (cell.objectType == 0)
        {
            continue;
        }
        const CMapData& anchor = (!cell.isAnchor && cell.anchor) ? *cell.anchor : cell;
        switch (anchor.objectType)
        {
        case 1:
            updateVillage(anchor);
            break;
        case 2:
            updatePowerSpot(anchor);
            break;
        case 3:
            updateShrine(anchor);
            break;
        default:
            break;
        }
    }
}

void CFieldMap::updateVillage(const CMapData& anchor)
{
    const int id = anchor.objectId;
    removeTagged(mpVillageLayer, id);
    if (engine::Node* pop = mpIconPopLayer->getChildByTag(id))
    {
        mpIconPopLayer->removeChild(pop, true);
    }
    const bool revived = isObjectRevived(anchor);
    if (!revived && !CSavedataUtility::sharedInstance()->canRecoverObject(anchor))
    {
        return;
    }
    const CVillageData village = CDatabase::sharedDatabaseVillage()->getData(static_cast<unsigned>(id));
    const unsigned level = CSavedataUtility::sharedSavedataVillage()->getLevel(static_cast<uint32_t>(id));
    engine::Sprite* sprite = frameSprite(village.getImageFileName(level));
    if (!sprite)
    {
        return;
    }
    const engine::Size tile = tileSize();
    const engine::Vec2 c = getCellPosition(anchor.gridPoint);
    if (village.isTown())
    {
        sprite->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
        sprite->setPosition(c + engine::Vec2(-tile.width / 2.0f, -1.5f * tile.height));
    }
    else
    {
        sprite->setAnchorPoint(engine::Vec2(0.0f, 1.0f));
        sprite->setPosition(c + engine::Vec2(-tile.width / 2.0f, tile.height / 2.0f));
    }
    mpVillageLayer->addChild(sprite, 0, id);

    // A revived town between events offers its quest, else (with the greeting ability) a feather.
    if (!village.isTown() || !revived ||
        CSavedataUtility::sharedSavedataVillage()->getEventTime(static_cast<uint32_t>(id)) != 0)
    {
        return;
    }
    const CSavedataUtility* utility = CSavedataUtility::sharedInstance();
    IconPopKind kind = IconPopKind::kQuest;
    if (utility->hasQuest(static_cast<unsigned>(id)))
    {
        kind = IconPopKind::kQuest;
    }
    else if (utility->canGreet())
    {
        kind = IconPopKind::kWing;
    }
    else
    {
        return;
    }
    if (CIconPop* pop = CIconPop::create())
    {
        pop->setMapScene(mpMapScene);
        pop->setup(kind, anchor);
        pop->setScale(0.25f);
        pop->setPosition(c + engine::Vec2(tile.width / 2.0f, tile.height / 2.0f));
        mpIconPopLayer->addChild(pop, 0, id);
    }
}

void CFieldMap::updatePowerSpot(const CMapData& anchor)
{
    const int id = anchor.objectId;
    removeTagged(mpPowerSpotLayer, id);
    if (!CSavedataUtility::sharedInstance()->canRecoverObject(anchor))
    {
        return;
    }
    const bool enabled = CSavedataUtility::sharedSavedataPowerSpot()->isEnabled(static_cast<uint32_t>(id));
    if (engine::Sprite* sprite = frameSprite(enabled ? "spot.png" : "spot_ruins.png"))
    {
        const engine::Size tile = tileSize();
        sprite->setAnchorPoint(engine::Vec2(0.0f, 1.0f));
        sprite->setPosition(getCellPosition(anchor.gridPoint) +
                            engine::Vec2(-tile.width / 2.0f, tile.height / 2.0f));
        mpPowerSpotLayer->addChild(sprite, 0, id);
    }
}

void CFieldMap::updateShrine(const CMapData& cell)
{
    const CMapData& anchor = (!cell.isAnchor && cell.anchor) ? *cell.anchor : cell;
    const int id = anchor.objectId;
    removeTagged(mpShrineLayer, id);
    if (!CSavedataUtility::sharedInstance()->canRecoverObject(anchor))
    {
        return;
    }
    const CSavedataShrine* shrines = CSavedataUtility::sharedSavedataShrine();
    const bool enabled = shrines->isEnabled(static_cast<uint32_t>(id));
    const engine::Size tile = tileSize();
    const engine::Vec2 c = getCellPosition(anchor.gridPoint);
    if (engine::Sprite* sprite = frameSprite(enabled ? "shrine.png" : "shrine_ruins.png"))
    {
        sprite->setAnchorPoint(engine::Vec2(0.0f, 1.0f));
        sprite->setPosition(c + engine::Vec2(-tile.width / 2.0f, tile.height / 2.0f));
        mpShrineLayer->addChild(sprite, 0, id);
    }
    if (shrines->getTime(static_cast<uint32_t>(id)) > 0.0f)
    {
        addEffect(CMapEffect::kActiveShrine, c + engine::Vec2(0.0f, -tile.height / 2.0f), mpShrineLayer, id,
                  2);
    }
}

void CFieldMap::updateGimmicks(const std::vector<CMapData>& cells)
{
    const CSavedataUtility* utility = CSavedataUtility::sharedInstance();
    const engine::Size tile = tileSize();
    for (const CMapData& cell : cells)
    {
        if (cell.gimmickType == 0 || !cell.isAnchor)
        {
            continue;
        }
        const int tag = static_cast<int>(cell.id);
        removeTagged(mpGimmickLayer, tag);
        if (!utility->isGimmickActive(cell))
        {
            continue;
        }
        const bool unseen =
            cell.gimmickType == GimmickKind::kTreasure && !cell.isTreasureVisible && !utility->canRecoverGimmick(cell);
        const engine::Vec2 c = getCellPosition(cell.gridPoint);
        if (!unseen)
        {
            if (engine::Sprite* sprite = frameSprite(cell.getActiveGimmickImageName()))
            {
                if (cell.gimmickType == GimmickKind::kTreasure)
                {
                    sprite->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
                    sprite->setPosition(c + engine::Vec2(-tile.width / 2.0f, -tile.height / 2.0f));
                }
                else
                {
                    sprite->setAnchorPoint(engine::Vec2(0.0f, 1.0f));
                    sprite->setPosition(c + engine::Vec2(-tile.width / 2.0f, tile.height / 2.0f));
                }
                mpGimmickLayer->addChild(sprite, 0, tag);
            }
        }
        const CGimmickRow* row = gimmickrows::find(cell.gimmickType);
        if (row != nullptr && row->standingEffect != kNoGimmickEffect)
        {
            const engine::Vec2 bigCentre = c + engine::Vec2(tile.width / 2.0f, -tile.height / 2.0f);
            addEffect(row->standingEffect, row->big ? bigCentre : c, mpGimmickLayer, tag, 2);
        }
        if (unseen && CSavedataUtility::sharedSavedataUpgrade()->getLevel(AbilityKind::kTreasureFinder) > 0)
        {
            addEffect(CMapEffect::kTreasureSign, c, mpGimmickLayer, tag, 2);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Overlays

void CFieldMap::addEffect(unsigned kind, const engine::Vec2& position, engine::Node* layer, int tag, int z)
{
    CMapEffect* effect = CMapEffect::createEffect(kind);
    if (!effect)
    {
        return;
    }
    effect->setPosition(position);
    layer->addChild(effect, z, tag);
    effect->play();
}

void CFieldMap::updateClouds()
{
    mpCloudLayer->removeAllChildrenWithCleanup(true);
    const unsigned m = currentMapNo();
    const CSavedataUser* user = CSavedataUtility::sharedSavedataUser();
    const CDatabaseGameParameter* parameters = CDatabase::sharedDatabaseGameParameter();
    const unsigned rank = user->getRank();
    const bool cleared = user->isClear();
    auto closed = [&](bool missing, unsigned neighbour)
    { return missing || rank < parameters->getMapOpenRank(neighbour, cleared); };
    const bool north = closed(m > 6, m + 3);
    const bool east = closed(m % 3 == 0, m + 1);
    const bool west = closed(m % 3 == 1, m - 1);
    const bool south = closed(m < 4, m - 3);

    const engine::Size tile = tileSize();
    const engine::Size size = mpTiledMap->getMapSize();
    const int columns = static_cast<int>(size.width);
    const int rows = static_cast<int>(size.height);
    // Each cloud bobs one map unit across its edge, neighbours in opposite phase.
    auto place = [&](int index, const engine::Vec2& position, float rotation, const engine::Vec2& axis,
                     bool outwardFirst)
    {
        engine::Sprite* cloud = frameSprite("cloud_1.png");
        if (!cloud)
        {
            return;
        }
        cloud->setPosition(position);
        cloud->setRotation(rotation);
        const engine::Vec2 step = axis * ((index & 1) ? -1.0f : 1.0f) * (outwardFirst ? 1.0f : -1.0f);
        cloud->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::EaseSineInOut::create(engine::MoveBy::create(1.0f, step)),
            engine::EaseSineInOut::create(engine::MoveBy::create(1.0f, -step)), nullptr)));
        mpCloudLayer->addChild(cloud, index & 1);
    };
    for (int i = 0; i <= columns; ++i)
    {
        const float x = i * tile.width - tile.width / 2.0f;
        if (south)
        {
            place(i, engine::Vec2(x, 2.0f * (i & 1) - tile.height / 2.0f), 180.0f, engine::Vec2(0.0f, 1.0f),
                  true);
        }
        if (north)
        {
            place(i, engine::Vec2(x, tile.height / 2.0f + rows * tile.height - 2.0f * (i & 1)), 0.0f,
                  engine::Vec2(0.0f, 1.0f), false);
        }
    }
    for (int j = 0; j <= rows; ++j)
    {
        const float y = j * tile.height - tile.height / 2.0f;
        if (west)
        {
            place(j, engine::Vec2(2.0f * (j & 1) - tile.width / 2.0f, y), -90.0f, engine::Vec2(1.0f, 0.0f),
                  true);
        }
        if (east)
        {
            place(j, engine::Vec2(tile.width / 2.0f + columns * tile.width - 2.0f * (j & 1), y), 90.0f,
                  engine::Vec2(1.0f, 0.0f), false);
        }
    }
}

void CFieldMap::showMarkers(unsigned kind, const std::vector<CMapData>& cells)
{
    for (const CMapData& cell : cells)
    {
        addEffect(kind, getCellPosition(cell.gridPoint), mpEffectLayer, kChargeMarkerTag);
    }
}

void CFieldMap::showChargeMarkers(const std::vector<CMapData>& cells)
{
    showMarkers(CMapEffect::kCharge, cells);
}

void CFieldMap::showGoddessChargeMarkers(const std::vector<CMapData>& cells)
{
    showMarkers(CMapEffect::kGoddessCharge, cells);
}

void CFieldMap::removeChargeMarkers()
{
    removeTagged(mpEffectLayer, kChargeMarkerTag);
}

void CFieldMap::playGreenEffect(const CMapData& cell)
{
    addEffect(CMapEffect::kGreen, getCellPosition(cell.gridPoint), mpEffectLayer);
}

void CFieldMap::playSpringEffect(const CMapData& cell)
{
    addEffect(CMapEffect::kSpringWater, getCellPosition(cell.gridPoint), mpEffectLayer);
}

void CFieldMap::playBridgeEffect(const CMapData& /*cell*/)
{
    // A repaired bridge shows itself through its desert tile going; no effect of its own.
}

void CFieldMap::playGimmickBreakEffect(const CMapData& cell)
{
    const CGimmickRow* row = gimmickrows::find(cell.gimmickType);
    if (row == nullptr)
    {
        return;
    }
    const engine::Size tile = tileSize();
    const engine::Vec2 c = getCellPosition(cell.gridPoint);
    const bool hidden = !cell.isTreasureVisible && row->hiddenBreakEffect != kNoGimmickEffect;
    playSE(row->breakSound);
    addEffect(hidden ? row->hiddenBreakEffect : row->breakEffect,
              c + engine::Vec2(row->breakX * tile.width, row->breakY * tile.height), mpEffectLayer);
}

void CFieldMap::playOfferingEffect(const CMapData& cell, const std::vector<unsigned>& itemIds)
{
    const engine::Vec2 c = getCellPosition(cell.gridPoint);
    for (size_t i = 0; i < itemIds.size(); ++i)
    {
        engine::Sprite* item =
            frameSprite(CDatabase::sharedDatabaseItem()->getData(itemIds[i]).getImageFileName());
        if (!item)
        {
            continue;
        }
        item->setPosition(c);
        item->setScale(0.75f);
        item->setOpacity(255);
        item->setVisible(false);
        mpShrineLayer->addChild(item, 1);
        item->runAction(engine::Sequence::create(
            engine::DelayTime::create(0.5f * static_cast<float>(i)), engine::Show::create(),
            engine::Spawn::create(engine::MoveBy::create(2.0f, engine::Vec2(0.0f, 200.0f)),
                                  engine::FadeTo::create(1.0f, 0), nullptr),
            engine::RemoveSelf::create(), nullptr));
    }
}

void CFieldMap::playObjectRecoverEffect(const CMapData& cell)
{
    const CMapData& anchor = (!cell.isAnchor && cell.anchor) ? *cell.anchor : cell;
    const engine::Size tile = tileSize();
    const engine::Vec2 c = getCellPosition(anchor.gridPoint);
    engine::Node* layer = nullptr;
    switch (anchor.objectType)
    {
    case 1:
    {
        const bool town =
            CDatabase::sharedDatabaseVillage()->getData(static_cast<unsigned>(anchor.objectId)).isTown();
        addEffect(town ? CMapEffect::kLevelUpTown : CMapEffect::kLevelUpVillage,
                  c + engine::Vec2(tile.width / 2.0f, (town ? -0.75f : -0.25f) * tile.height), mpEffectLayer);
        layer = mpVillageLayer;
        break;
    }
    case 2:
        addEffect(CMapEffect::kRecoverObject, c + engine::Vec2(0.0f, -tile.height / 4.0f), mpEffectLayer);
        layer = mpPowerSpotLayer;
        break;
    case 3:
        addEffect(CMapEffect::kRecoverObject, c + engine::Vec2(0.0f, -0.75f * tile.height), mpEffectLayer);
        layer = mpShrineLayer;
        break;
    default:
        return;
    }
    // A white flash in the shape of the object's sprite.
    auto* sprite = dynamic_cast<engine::Sprite*>(layer->getChildByTag(anchor.objectId));
    if (sprite && sprite->getSpriteFrame())
    {
        engine::Sprite* stencil = engine::Sprite::createWithSpriteFrame(sprite->getSpriteFrame());
        engine::ClippingNode* flash = stencil ? engine::ClippingNode::create(stencil) : nullptr;
        engine::ui::Scale9Sprite* chip = engine::ui::Scale9Sprite::createWithSpriteFrameName("fade_chip.png");
        if (flash && chip)
        {
            const engine::Size size = sprite->getContentSize();
            flash->setAlphaThreshold(0.01f);
            chip->setContentSize(size);
            flash->addChild(chip);
            flash->setPosition(engine::Vec2(size.width / 2.0f, size.height / 2.0f));
            flash->setCascadeOpacityEnabled(true);
            sprite->addChild(flash);
            flash->runAction(engine::Sequence::create(engine::FadeTo::create(0.5f, 0),
                                                      engine::RemoveSelf::create(), nullptr));
        }
    }
    playSE(SoundEffect::kRecover);
    playSE(SoundEffect::kCall);
}

void CFieldMap::showGreenHelperEffects(const std::vector<CMapData>& cells)
{
    for (const CMapData& cell : cells)
    {
        addEffect(CMapEffect::kGreenHelper, getCellPosition(cell.gridPoint), mpHelperLayer);
    }
}

void CFieldMap::removeGreenHelperEffects()
{
    mpHelperLayer->removeAllChildrenWithCleanup(true);
}

void CFieldMap::playRefusedEffect(const CMapData& cell)
{
    removeTagged(mpEffectLayer, kRefusedTag);
    engine::DrawNode* cross = engine::DrawNode::create();
    if (cross == nullptr)
    {
        return;
    }
    const engine::Size tile = tileSize();
    const float r = 0.22f * tile.width;
    // A dark rim under the red so the cross reads on sand and on grass alike.
    const struct
    {
        float width;
        engine::Color4F colour;
    } strokes[] = {{1.6f, engine::Color4F(0.0f, 0.0f, 0.0f, 0.55f)},
                   {1.0f, engine::Color4F(0.93f, 0.22f, 0.18f, 1.0f)}};
    for (const auto& stroke : strokes)
    {
        cross->drawSegment(engine::Vec2(-r, -r), engine::Vec2(r, r), stroke.width, stroke.colour);
        cross->drawSegment(engine::Vec2(-r, r), engine::Vec2(r, -r), stroke.width, stroke.colour);
    }
    cross->setPosition(getCellPosition(cell.gridPoint));
    mpEffectLayer->addChild(cross, 1, kRefusedTag);
    // A shake, then the cross stands most of a second, long enough to be read, and shrinks away.
    const engine::Vec2 nudge(0.06f * tile.width, 0.0f);
    cross->runAction(engine::Sequence::create(
        engine::MoveBy::create(0.05f, nudge), engine::MoveBy::create(0.1f, nudge * -2.0f),
        engine::MoveBy::create(0.05f, nudge), engine::DelayTime::create(kRefusedHoldSeconds),
        engine::ScaleTo::create(0.15f, 0.0f), engine::RemoveSelf::create(), nullptr));
}

void CFieldMap::removeEffects()
{
    mpEffectLayer->removeAllChildrenWithCleanup(true);
    mpHelperLayer->removeAllChildrenWithCleanup(true);
}

void CFieldMap::hidePops()
{
    mpStaminaCostPop->hide();
    mpVillagePop->hide();
    mpPowerSpotPop->hide();
    mpBoardPopLayer->removeAllChildrenWithCleanup(true);
}

void CFieldMap::showStaminaCostPop(CostPopKind kind, const CMapData& cell)
{
    const CMapData& anchor = (!cell.isAnchor && cell.anchor) ? *cell.anchor : cell;
    const engine::Size tile = tileSize();
    const CGimmickRow* gimmick = gimmickrows::find(cell.gimmickType);
    const bool wide = kind == CostPopKind::kVillage ||
                      (kind == CostPopKind::kGimmick && gimmick != nullptr && gimmick->big);
    mpStaminaCostPop->setup(kind, cell);
    mpStaminaCostPop->setScale(0.25f);
    mpStaminaCostPop->setPosition(getCellPosition(anchor.gridPoint) +
                                  engine::Vec2(wide ? tile.width / 2.0f : 0.0f, tile.height / 2.0f));
    mpStaminaCostPop->setMapScene(mpMapScene);
    mpStaminaCostPop->show();
    revealPop(mpStaminaCostPop, mpStaminaCostPop->getBody(), mpStaminaCostPop->getBody()->getLayer(),
              objectHeight(anchor));
}

void CFieldMap::showVillagePop(unsigned villageId)
{
    const CDatabaseMap* map = currentMap();
    const std::vector<CMapData> anchors =
        map ? map->getObjectMapData(1, villageId, true) : std::vector<CMapData>();
    // A village of another map has no place here to show at.
    if (anchors.empty())
    {
        return;
    }
    const engine::Size tile = tileSize();
    mpVillagePop->setup(villageId);
    mpVillagePop->setScale(0.25f);
    mpVillagePop->setPosition(getCellPosition(anchors.front().gridPoint) +
                              engine::Vec2(tile.width / 2.0f, tile.height / 2.0f));
    mpVillagePop->setMapScene(mpMapScene);
    mpVillagePop->show();
    revealPop(mpVillagePop, mpVillagePop->getBody(), mpVillagePop->getBody()->getLayer(),
              objectHeight(anchors.front()));
}

void CFieldMap::revealPop(engine::Node* pop, engine::Node* body, engine::Node* frame, float depth)
{
    auto* placement = dynamic_cast<CPopFramePlacement*>(body);
    if (pop == nullptr || body == nullptr || frame == nullptr || placement == nullptr)
    {
        return;
    }
    mpTiledMap->stopActionByTag(kRevealActionTag);
    // The band a frame stands in: between the HUD's rows, a little air beside them and the screen's edges, so
    // the two do not read as one.
    const CSavedataUtility* utility = CSavedataUtility::sharedInstance();
    const float banner = utility ? utility->getAdBannerHeight() : 0.0f;
    const engine::Rect band(kPopAir, kHudBottomRow + kPopAir, getDesignWidth() - 2.0f * kPopAir,
                            getWindowHeight() - banner - kHudTopRow - kHudBottomRow - 2.0f * kPopAir);
    // The body still pops in from scale 0: the frame as it will stand at full size, in the world.
    const auto frameBox = [&]
    {
        const engine::Rect local = frame->getBoundingBox();
        const engine::Vec2 a = pop->convertToWorldSpace(body->getPosition() + local.origin);
        const engine::Vec2 b = pop->convertToWorldSpace(body->getPosition() + local.origin +
                                                        engine::Vec2(local.size.width, local.size.height));
        return engine::Rect(a, engine::Size(b.x - a.x, b.y - a.y));
    };
    // How far the map moves to bring the frame into the band (its top first, where it cannot fit), and how
    // far it can.
    const auto into = [](float low, float high, float bandLow, float bandHigh)
    {
        if (high - low > bandHigh - bandLow || high > bandHigh)
        {
            return bandHigh - high;
        }
        return low < bandLow ? bandLow - low : 0.0f;
    };
    const engine::Vec2 at = mpTiledMap->getPosition();
    const engine::Vec2 low = getMinFieldPosition();
    engine::Vec2 want;
    engine::Vec2 target;
    const auto aim = [&](const engine::Rect& box)
    {
        want = engine::Vec2(into(box.getMinX(), box.getMaxX(), band.getMinX(), band.getMaxX()),
                            into(box.getMinY(), box.getMaxY(), band.getMinY(), band.getMaxY()));
        target = engine::Vec2(std::max(low.x, std::min(at.x + want.x, 0.0f)),
                              std::max(low.y, std::min(at.y + want.y, kBottomLimit)));
    };
    placement->placeFrame(frame, 0.0f, 0.0f);
    const engine::Rect box = frameBox();
    const float scale = box.size.width / std::max(1.0f, frame->getContentSize().width);
    aim(box);
    // The map's edge can keep an object near the screen's top: its frame hangs under it instead,
    float below = 0.0f;
    if (want.y - (target.y - at.y) < -0.5f && depth > 0.0f)
    {
        below = depth / pop->getScale();
        placement->placeFrame(frame, 0.0f, below);
        aim(frameBox());
    }
    // and near a side, the frame moves along it, its tail still on the object.
    const float aside = want.x - (target.x - at.x);
    if (std::fabs(aside) > 0.5f)
    {
        placement->placeFrame(frame, aside / scale, below);
    }
    if (target == at)
    {
        return;
    }
    engine::Action* slide = engine::EaseSineOut::create(engine::MoveTo::create(0.25f, target));
    slide->setTag(kRevealActionTag);
    mpTiledMap->runAction(slide);
}

void CFieldMap::showPowerSpotPop(unsigned spotId)
{
    const CDatabaseMap* map = currentMap();
    const std::vector<CMapData> anchors =
        map ? map->getObjectMapData(2, spotId, true) : std::vector<CMapData>();
    if (anchors.empty())
    {
        return;
    }
    mpPowerSpotPop->setup(spotId);
    mpPowerSpotPop->setScale(0.25f);
    mpPowerSpotPop->setPosition(getCellPosition(anchors.front().gridPoint) +
                                engine::Vec2(0.0f, tileSize().height / 2.0f));
    mpPowerSpotPop->setMapScene(mpMapScene);
    mpPowerSpotPop->show();
    revealPop(mpPowerSpotPop, mpPowerSpotPop->getBody(), mpPowerSpotPop->getBody()->getLayer(),
              objectHeight(anchors.front()));
}

void CFieldMap::showBoardPop(const CMapData& cell)
{
    CBoardPop* pop = CBoardPop::create();
    if (!pop)
    {
        return;
    }
    pop->setup(cell.boardName, cell.boardText);
    pop->setPosition(getCellPosition(cell.gridPoint) + engine::Vec2(0.0f, tileSize().height / 2.0f));
    pop->setScale(0.25f);
    mpBoardPopLayer->addChild(pop);
    pop->show();
    revealPop(pop, pop->getBody(), pop->getBody()->getLayer(), tileSize().height);
}

float CFieldMap::objectHeight(const CMapData& anchor) const
{
    const CDatabaseMap* map = currentMap();
    std::vector<CMapData> cells;
    if (map != nullptr && anchor.objectType != 0)
    {
        cells = map->getObjectMapData(anchor.objectType, static_cast<unsigned>(anchor.objectId), false);
    }
    else if (map != nullptr && anchor.gimmickType != 0 && anchor.groupNo != 0)
    {
        cells = map->getGimmickMapData(anchor.groupNo, false);
    }
    float bottom = anchor.gridPoint.y;
    for (const CMapData& cell : cells)
    {
        bottom = std::max(bottom, cell.gridPoint.y);
    }
    return (bottom - anchor.gridPoint.y + 1.0f) * tileSize().height;
}

// ---------------------------------------------------------------------------------------------------------
// Map characters

void CFieldMap::createMapCharacters()
{
    for (const tMapCharacterUnit& unit : mMapCharacters)
    {
        if (unit.mpCharacter && _eventDispatcher)
        {
            _eventDispatcher->removeEventListenersForTarget(unit.mpCharacter);
        }
    }
    mpCharacterLayer->removeAllChildrenWithCleanup(true);
    mMapCharacters.clear();
    const CDatabaseMap* map = currentMap();
    if (!map)
    {
        return;
    }
    const CSavedataMap* save = CSavedataUtility::sharedSavedataMap(currentMapNo());
    const engine::Size tile = tileSize();
    for (const CMapCharacterData& row :
         CDatabase::sharedDatabaseMapCharacter()->getDataList(MapCharacterKind::kAny, currentMapNo()))
    {
        if (row.kind == MapCharacterKind::kEvent && isMapCharacterEventFinished(row))
        {
            continue;
        }
        // Event characters wait on their cells from the start; the others only on green ground.
        const std::vector<CMapData> candidates = map->getCharacterPositionMapData(
            row.point, row.kind == MapCharacterKind::kEvent ? nullptr : save);
        if (candidates.empty())
        {
            continue;
        }
        const CMapData& cell = candidates[getRandomInt(0, static_cast<unsigned>(candidates.size() - 1))];
        CMovableCharacter* character = CMovableCharacter::createWithID(row.charaId);
        if (!character)
        {
            continue;
        }
        // Table directions (1 up, 2 down, 3 left, 4 right) to the figure's (1 up, 2 right, 3 left, 4 down).
        static const unsigned kFacing[] = {CCharacter::kDown, CCharacter::kUp, CCharacter::kDown,
                                           CCharacter::kLeft, CCharacter::kRight};
        if (row.waitDirection < sizeof(kFacing) / sizeof(kFacing[0]))
        {
            character->setDirection(kFacing[row.waitDirection]);
        }
        character->setPosition(getCellPosition(cell.gridPoint) + engine::Vec2(0.0f, -tile.height / 2.0f));
        character->setScale(0.25f);
        character->setSpriteAnchorPoint(engine::Vec2(0.5f, 0.0f));
        mpCharacterLayer->addChild(character);
        tMapCharacterUnit unit;
        unit.mpCharacter = character;
        unit.mData = row;
        mMapCharacters.push_back(unit);
    }
    updateMapCharacters();
}

void CFieldMap::updateMapCharacters()
{
    const CSavedataOrder* orders = CSavedataUtility::sharedSavedataOrder();
    for (const tMapCharacterUnit& unit : mMapCharacters)
    {
        CCharacter* character = unit.mpCharacter;
        if (!character)
        {
            continue;
        }
        if (engine::Node* bubble = character->getChildByTag(kOrderBubbleTag))
        {
            character->removeChild(bubble, true);
        }
        _eventDispatcher->removeEventListenersForTarget(character);
        const uint32_t orderId = orders ? orders->findOpenOrderByChara(unit.mData.id) : 0;
        if (orderId != 0)
        {
            if (COrderPop* bubble = COrderPop::create())
            {
                bubble->setMapScene(mpMapScene);
                bubble->setup(orderId, character);
                bubble->setPosition(engine::Vec2(0.0f, character->getSpriteHeight() / 2.0f));
                character->addChild(bubble, 0, kOrderBubbleTag);
                bubble->show();
            }
        }
        auto* listener = engine::EventListenerTouchOneByOne::create();
        // Not swallowed: the field's own handling sees the same touch.
        listener->setSwallowTouches(false);
        tMapCharacterUnit copy = unit;
        listener->onTouchBegan = [this, copy, orderId](engine::Touch* touch, engine::Event*) mutable
        {
            engine::Sprite* sprite = copy.mpCharacter->getSprite();
            if (!copy.mpCharacter->isVisible() || !sprite)
            {
                return false;
            }
            const engine::Vec2 local = sprite->convertToNodeSpace(touch->getLocation());
            const engine::Size size = sprite->getContentSize();
            if (local.x < 0.0f || local.y < 0.0f || local.x > size.width || local.y > size.height)
            {
                return false;
            }
            if (orderId != 0)
            {
                if (mpMapScene)
                {
                    mpMapScene->onOrderSelected(orderId, copy.mpCharacter);
                }
            }
            else
            {
                showMapCharacterMessage(copy, false);
            }
            return true;
        };
        _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, character);
    }
}

void CFieldMap::showMapCharacterMessage(tMapCharacterUnit& unit, bool eventStart)
{
    if (engine::Node* bubble = mpMessagePopLayer->getChildByTag(static_cast<int>(unit.mData.id)))
    {
        mpMessagePopLayer->removeChild(bubble, true);
    }
    mLastMapCharacterMessage = nextMapCharacterMessage(unit, eventStart);
    CCharacterMessagePop* bubble = unit.mpCharacter ? CCharacterMessagePop::create() : nullptr;
    if (!bubble)
    {
        return;
    }
    const engine::Sprite* sprite = unit.mpCharacter->getSprite();
    const float above = std::max(tileSize().height, sprite ? sprite->getContentSize().height : 0.0f);
    bubble->setMessage(mLastMapCharacterMessage);
    bubble->setScale(0.25f);
    bubble->setPosition(unit.mpCharacter->getPosition() + engine::Vec2(0.0f, above));
    mpMessagePopLayer->addChild(bubble, 0, static_cast<int>(unit.mData.id));
    bubble->show();
}

void CFieldMap::startMapCharacterEvent(unsigned gimmickNo)
{
    const engine::Size tile = tileSize();
    for (tMapCharacterUnit& unit : mMapCharacters)
    {
        if (unit.mData.gimmick != gimmickNo)
        {
            continue;
        }
        showMapCharacterMessage(unit, true);
        engine::Vec2 offset;
        switch (unit.mData.moveDirection)
        {
        case 1:
            offset = engine::Vec2(0.0f, tile.height);
            break;
        case 2:
            offset = engine::Vec2(0.0f, -tile.height);
            break;
        case 3:
            offset = engine::Vec2(-tile.width, 0.0f);
            break;
        case 4:
            offset = engine::Vec2(tile.width, 0.0f);
            break;
        default:
            break;
        }
        offset = offset * static_cast<float>(unit.mData.moveAmount);
        auto* character = dynamic_cast<CMovableCharacter*>(unit.mpCharacter);
        if (!character || offset.isZero())
        {
            continue;
        }
        runAction(engine::Sequence::create(
            engine::DelayTime::create(2.0f),
            engine::CallFunc::create([character, offset]
                                     { character->walkTo(character->getPosition() + offset, nullptr); }),
            nullptr));
    }
}

void CFieldMap::showTutorialArrows(const std::vector<CMapData>& cells)
{
    const CSavedataUser* user = CSavedataUtility::sharedSavedataUser();
    for (const CMapData& cell : cells)
    {
        const int tag = static_cast<int>(cell.id);
        removeTagged(mpTutorialLayer, tag);
        if (cell.flagType != FlagKind::kTutorial || static_cast<uint32_t>(cell.flagNo) != user->getStep() + 1)
        {
            continue;
        }
        if (CTutorialArrow* arrow = CTutorialArrow::create())
        {
            arrow->setScale(0.25f);
            // The fingertip on the cell's centre, the hand inside the cell: the hint points at its cell
            // and a tap on the hint itself lands on it.
            arrow->setPosition(getCellPosition(cell.gridPoint) - CTutorialArrow::tipOffset() * 0.25f);
            mpTutorialLayer->addChild(arrow, 0, tag);
            arrow->show(engine::Vec2::ZERO);
        }
    }
}

void CFieldMap::removeTutorialArrows()
{
    mpTutorialLayer->removeAllChildrenWithCleanup(true);
}

std::string CFieldMap::nextMapCharacterMessage(tMapCharacterUnit& unit, bool eventStart)
{
    const std::vector<std::string>& texts = unit.mData.reactionTexts;
    auto text = [&texts](size_t index) { return index < texts.size() ? texts[index] : std::string(); };
    if (unit.mData.kind == MapCharacterKind::kEvent)
    {
        if (eventStart)
        {
            return text(1);
        }
        return isMapCharacterEventFinished(unit.mData) ? text(2) : text(0);
    }
    for (tMapCharacterUnit& owner : mMapCharacters)
    {
        if (owner.mData.id == unit.mData.id)
        {
            const unsigned index = owner.mMessageIndex;
            owner.mMessageIndex = (index + 1) % 3;
            unit.mMessageIndex = owner.mMessageIndex;
            return text(index);
        }
    }
    const unsigned index = unit.mMessageIndex;
    unit.mMessageIndex = (index + 1) % 3;
    return text(index);
}

bool CFieldMap::isMapCharacterEventFinished(const CMapCharacterData& data) const
{
    const CDatabaseMap* map = currentMap();
    if (data.kind != MapCharacterKind::kEvent || !map)
    {
        return false;
    }
    const std::vector<CMapData> cells = map->getFlagMapData(1, data.gimmick);
    const CSavedataMap* save = CSavedataUtility::sharedSavedataMap(currentMapNo());
    return !cells.empty() && save && save->getUnit(cells.front().id).gimmick;
}

// ---------------------------------------------------------------------------------------------------------
// Scroll and zoom

engine::Vec2 CFieldMap::getMinFieldPosition() const
{
    const engine::Size content = mpTiledMap->getContentSize();
    const float scale = mpTiledMap->getScale();
    const CSavedataUtility* utility = CSavedataUtility::sharedInstance();
    const float banner = utility ? utility->getAdBannerHeight() : 0.0f;
    return engine::Vec2(getDesignWidth() - content.width * scale,
                        getWindowHeight() - content.height * scale - kTopMargin - banner);
}

void CFieldMap::setFieldPosition(engine::Vec2& position)
{
    const engine::Vec2 low = getMinFieldPosition();
    position.x = std::max(low.x, std::min(position.x, 0.0f));
    position.y = std::max(low.y, std::min(position.y, kBottomLimit));
    mpTiledMap->setPosition(position);
}

engine::Vec2 CFieldMap::getScrollRatio() const
{
    const engine::Vec2 low = getMinFieldPosition();
    const engine::Vec2 at = mpTiledMap->getPosition();
    // An empty range has no share to keep: it reads as the start.
    const float rx = low.x < 0.0f ? (0.0f - at.x) / (0.0f - low.x) : 0.0f;
    const float ry = low.y < kBottomLimit ? (kBottomLimit - at.y) / (kBottomLimit - low.y) : 0.0f;
    return engine::Vec2(rx, ry);
}

void CFieldMap::setScrollRatio(const engine::Vec2& ratio)
{
    const engine::Vec2 low = getMinFieldPosition();
    const engine::Vec2 high(0.0f, kBottomLimit);
    engine::Vec2 position(low.x + (high.x - low.x) * (1.0f - ratio.x),
                          low.y + (high.y - low.y) * (1.0f - ratio.y));
    setFieldPosition(position);
}

void CFieldMap::zoomTo(float scale)
{
    mpTiledMap->stopActionByTag(kRevealActionTag);
    const engine::Vec2 ratio = getScrollRatio();
    mpTiledMap->setScale(scale);
    setScrollRatio(ratio);
}

void CFieldMap::zoomBy(float delta)
{
    zoomTo(std::min(kMaxScale, std::max(kMinScale, mpTiledMap->getScale() + delta)));
}

bool CFieldMap::zoomIn()
{
    const float target = mpTiledMap->getScale() + 1.0f;
    zoomTo(target >= kMaxScale ? kMaxScale : target);
    return target >= kMaxScale;
}

bool CFieldMap::zoomOut()
{
    const float target = mpTiledMap->getScale() - 1.0f;
    zoomTo(target <= kMinScale ? kMinScale : target);
    return target <= kMinScale;
}

engine::Vec2 CFieldMap::getGridPosition(const engine::Vec2& point) const
{
    const engine::Vec2 at = mpTiledMap->getPosition();
    const float scale = mpTiledMap->getScale();
    const engine::Vec2 local((point.x - at.x) / scale, (point.y - at.y) / scale);
    const engine::Size tile = tileSize();
    const float column = std::floor(local.x / tile.width);
    const float row = std::floor((contentHeight() - local.y) / tile.height);
    return engine::Vec2(column < 0.0f ? 0.0f : column, row < 0.0f ? 0.0f : row);
}

bool CFieldMap::findCellAt(const engine::Vec2& point, CMapData& out) const
{
    const CDatabaseMap* map = currentMap();
    if (!map)
    {
        return false;
    }
    const engine::Vec2 grid = getGridPosition(point);
    const CMapData* cell = map->findMapData(static_cast<int>(grid.x), static_cast<int>(grid.y));
    if (!cell)
    {
        return false;
    }
    out = *cell;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Touches

void CFieldMap::singleTouchBegan(engine::Touch* touch)
{
    if (mpMapScene)
    {
        mpMapScene->onFieldTouchDown();
    }
    CMapData cell;
    // A finger beside the map's cells presses nothing.
    if (findCellAt(touch->getLocation(), cell) && (cell.isLand || cell.objectType != 0))
    {
        if (mpMapScene)
        {
            mpMapScene->onFieldTouchBegan(cell, touch->getLocation());
        }
    }
    else
    {
        hidePops();
    }
    mVelocity = engine::Vec2::ZERO;
}

void CFieldMap::onTouchesBegan(const std::vector<engine::Touch*>& touches)
{
    if (touches.empty())
    {
        return;
    }
    // The finger takes the map over from a running reveal slide.
    mpTiledMap->stopActionByTag(kRevealActionTag);
    mTouchCount += static_cast<unsigned>(touches.size());
    if (mTouchCount == 1)
    {
        singleTouchBegan(touches.front());
    }
    else if (mpMapScene)
    {
        mpMapScene->onFieldTouchCancelled();
    }
}

void CFieldMap::onTouchesMoved(const std::vector<engine::Touch*>& touches)
{
    if (touches.empty())
    {
        return;
    }
    if (mTouchCount == 2 && touches.size() == 2)
    {
        const float distance = touches[0]->getLocation().distance(touches[1]->getLocation());
        if (mPinchDistance != 0.0f)
        {
            zoomBy((distance - mPinchDistance) / 200.0f);
            hidePops();
        }
        mPinchDistance = distance;
        return;
    }
    if (mTouchCount != 1)
    {
        return;
    }
    engine::Touch* touch = touches.front();
    const float squared = touch->getLocation().distanceSquared(touch->getStartLocation());
    if (mTouchPoints.size() > 4)
    {
        mTouchPoints.pop_front();
    }
    mTouchPoints.push_back(touch->getLocation());
    mTouchIdleTimer = CTimer(0.1f, false);
    if (mpMapScene)
    {
        mpMapScene->onFieldDragged();
    }
    engine::Vec2 position = mpTiledMap->getPosition() + touch->getDelta();
    setFieldPosition(position);
    if (squared >= kTapSlopSquared && mpMapScene)
    {
        mpMapScene->onFieldTouchCancelled();
    }
}

void CFieldMap::onTouchesEnded(const std::vector<engine::Touch*>& touches)
{
    if (touches.empty())
    {
        return;
    }
    const unsigned lifted = static_cast<unsigned>(touches.size());
    const bool last = mTouchCount <= lifted;
    mTouchCount -= std::min(lifted, mTouchCount);
    if (!last)
    {
        return;
    }
    engine::Touch* touch = touches.front();
    const engine::Vec2 start = getGridPosition(touch->getStartLocation());
    const engine::Vec2 end = getGridPosition(touch->getLocation());
    if (start.x == end.x && start.y == end.y && mpMapScene)
    {
        mpMapScene->onFieldTapped();
    }
    mVelocity =
        mTouchPoints.size() >= 2 ? (mTouchPoints.back() - mTouchPoints.front()) * 0.2f : engine::Vec2::ZERO;
    mTouchPoints.clear();
    if (mpMapScene)
    {
        mpMapScene->onFieldTouchEnded();
    }
    mPinchDistance = 0.0f;
}

void CFieldMap::update(float dt)
{
    const float decay = 2.0f * dt > 1.0f ? 0.0f : 1.0f - 2.0f * dt;
    mVelocity = mVelocity * decay;
    if (std::fabs(mVelocity.x) < 1.0f)
    {
        mVelocity.x = 0.0f;
    }
    if (std::fabs(mVelocity.y) < 1.0f)
    {
        mVelocity.y = 0.0f;
    }
    engine::Vec2 position = mpTiledMap->getPosition() + mVelocity;
    setFieldPosition(position);
    mTouchIdleTimer.update(dt);
    if (mTouchIdleTimer.getDuration() > 0.0f &&
        mTouchIdleTimer.getElapsed() / mTouchIdleTimer.getDuration() >= 1.0f)
    {
        mTouchIdleTimer = CTimer();
        mTouchPoints.clear();
    }
}
