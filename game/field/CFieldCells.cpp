/*
 * Draws what stands on the field's cells: settlements, ruins, shrines, gimmicks, their effects and
 * icons, and the sand that covers unrestored land. The constructor makes one layer node per sort
 * of thing and draws the grid once; the update methods then bring given cells in line with the
 * save data. Apart from the sand tiles, which are only shown or hidden, each redraw first removes
 * what it drew before, found by tag, and then adds what the current state calls for. Objects are
 * tagged with their object id, gimmicks with the id of their anchor cell.
 */
#include "game/field/CFieldCells.h"

#include "engine/scene/DrawNode.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TMXLayer.h"
#include "engine/scene/TMXTiledMap.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseVillage.h"
#include "game/data/CGimmickRow.h"
#include "game/field/CFieldGrid.h"
#include "game/field/CIconPop.h"
#include "game/field/CMapEffect.h"
#include "game/field/CMapSceneCallbacks.h"
#include "game/field/FieldDepth.h"
#include "game/field/FieldDrawing.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataPowerSpot.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/CSavedataVillage.h"

using fielddraw::addEffect;
using fielddraw::anchorOf;
using fielddraw::frameSprite;
using fielddraw::removeTagged;

namespace
{

const char* const kDesertLayer = "砂漠";
const char* const kDesertBridgeLayer = "砂漠_橋";

} // namespace

// The grid must already have its tile map, because drawGrid reads the map's size here. The layers
// become children of the field node, and their depths, not the order of creation, set what covers
// what.
CFieldCells::CFieldCells(const CFieldGrid& grid, engine::Node* fieldNode) : mGrid(grid)
{
    auto layer = [fieldNode](int z)
    {
        engine::Node* node = engine::Node::create();
        fieldNode->addChild(node, z);
        return node;
    };
    mpVillageLayer = layer(FieldDepth::kVillages);
    mpPowerSpotLayer = layer(FieldDepth::kPowerSpots);
    mpShrineLayer = layer(FieldDepth::kShrines);
    mpGimmickLayer = layer(FieldDepth::kGimmicks);
    mpGridNode = engine::DrawNode::create();
    fieldNode->addChild(mpGridNode, FieldDepth::kGrid);
    mpIconPopLayer = layer(FieldDepth::kIconPops);
    drawGrid();
}

void CFieldCells::drawGrid()
{
    engine::TMXTiledMap* tiledMap = mGrid.getTiledMap();
    const engine::Size tile = mGrid.getTileSize();
    const engine::Size map = tiledMap->getMapSize();
    const engine::Size content = tiledMap->getContentSize();
    const engine::Color4F colour(0.0f, 0.0f, 0.0f, 0.25f);
    const int columns = static_cast<int>(map.width);
    const int rows = static_cast<int>(map.height);
    // One dotted line along the lower edge of each row, a dot every 4 units: a content width of
    // 480 gives 120 dots, at x 0 to 476. The map's far edge gets no line of its own.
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
            // Leaves out the dots at y 0, 16, 32 and so on. On 16 x 16 tiles these are the
            // crossings with the row lines, where a second translucent dot would make the spot
            // darker.
            if (i % 4 != 0)
            {
                mpGridNode->drawDot(engine::Vec2(n * tile.width, 4.0f * i), 0.5f, colour);
            }
        }
    }
}

bool CFieldCells::isObjectRevived(const CMapData& cell) const
{
    // The object's type and id are taken from the anchor, so any cell the object covers gives the
    // same answer. A cell without an object falls to the default and counts as not revived.
    const CMapData& object = anchorOf(cell);
    const uint32_t id = static_cast<uint32_t>(object.objectId);
    switch (object.objectType)
    {
    case ObjectKind::kVillage:
        return CSavedataUtility::sharedSavedataVillage()->getLevel(id) > 0;
    case ObjectKind::kPowerSpot:
        return CSavedataUtility::sharedSavedataPowerSpot()->isEnabled(id);
    case ObjectKind::kShrine:
        return CSavedataUtility::sharedSavedataShrine()->isEnabled(id);
    default:
        return false;
    }
}

void CFieldCells::updateDesertTiles(const std::vector<CMapData>& cells)
{
    engine::TMXTiledMap* tiledMap = mGrid.getTiledMap();
    engine::TMXLayer* desert = tiledMap->getLayer(kDesertLayer);
    engine::TMXLayer* bridge = tiledMap->getLayer(kDesertBridgeLayer);
    const CSavedataMap* save = CSavedataUtility::sharedSavedataMap(CFieldGrid::currentMapNo());
    const engine::Size size = tiledMap->getMapSize();
    for (const CMapData& cell : cells)
    {
        // Cells beside the map have no tile to show or hide.
        if (cell.gridPoint.x < 0.0f || cell.gridPoint.y < 0.0f || cell.gridPoint.x >= size.width ||
            cell.gridPoint.y >= size.height)
        {
            continue;
        }
        // Either reason is enough: a cell under a revived town loses its sand even if it was never
        // greened itself. With no save for the map, only revived objects count.
        const bool restored = (save && save->getUnit(cell.id).green) || isObjectRevived(cell);
        for (engine::TMXLayer* layer : {desert, bridge})
        {
            // A layer without a tile at the cell is skipped: the map reader reports a missing desert tile.
            if (layer && layer->getTileGIDAt(cell.gridPoint) != 0)
            {
                if (engine::Sprite* tile = layer->getTileAt(cell.gridPoint))
                {
                    // Hidden rather than removed, so a later call can show the sand again.
                    tile->setVisible(!restored);
                }
            }
        }
    }
}

void CFieldCells::updateObjects(const std::vector<CMapData>& cells)
{
    for (const CMapData& cell : cells)
    {
        if (cell.objectType == 0)
        {
            continue;
        }
        // Several cells of one object may be in the list. The object is then redrawn for each of
        // them, which leaves no duplicates because every redraw clears the old sprite first.
        const CMapData& anchor = anchorOf(cell);
        switch (anchor.objectType)
        {
        case ObjectKind::kVillage:
            updateVillage(anchor);
            break;
        case ObjectKind::kPowerSpot:
            updatePowerSpot(anchor);
            break;
        case ObjectKind::kShrine:
            updateShrine(anchor);
            break;
        default:
            break;
        }
    }
}

void CFieldCells::updateVillage(const CMapData& anchor)
{
    const int id = anchor.objectId;
    removeTagged(mpVillageLayer, id);
    // The icon sits on another layer under the same id. It is cleared before any of the returns
    // below, so a town that no longer has an offer, or is no longer shown, keeps no stale icon.
    if (engine::Node* pop = mpIconPopLayer->getChildByTag(id))
    {
        mpIconPopLayer->removeChild(pop, true);
    }
    const bool revived = isObjectRevived(anchor);
    // Ruins stay out of sight until they can be revived; a revived settlement is shown regardless.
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
    const engine::Size tile = mGrid.getTileSize();
    const engine::Vec2 c = mGrid.getCellPosition(anchor.gridPoint);
    // A town is placed by its bottom edge, 1.5 tiles below the anchor cell's centre, so taller art
    // grows upwards. With 16-unit tiles and a centre at y 100 that edge is at 76, the bottom of
    // the row below the anchor. A village hangs from the anchor cell's top-left corner instead,
    // here at y 108.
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
    // A quest goes before the feather, and a town with neither gets no icon.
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
        // The upper right corner of the anchor cell.
        pop->setPosition(c + engine::Vec2(tile.width / 2.0f, tile.height / 2.0f));
        mpIconPopLayer->addChild(pop, 0, id);
    }
}

void CFieldCells::updatePowerSpot(const CMapData& anchor)
{
    const int id = anchor.objectId;
    removeTagged(mpPowerSpotLayer, id);
    // This alone decides whether the spot appears; the enabled state below only chooses the
    // picture.
    if (!CSavedataUtility::sharedInstance()->canRecoverObject(anchor))
    {
        return;
    }
    const bool enabled = CSavedataUtility::sharedSavedataPowerSpot()->isEnabled(static_cast<uint32_t>(id));
    if (engine::Sprite* sprite = frameSprite(enabled ? "spot.png" : "spot_ruins.png"))
    {
        const engine::Size tile = mGrid.getTileSize();
        sprite->setAnchorPoint(engine::Vec2(0.0f, 1.0f));
        sprite->setPosition(mGrid.getCellPosition(anchor.gridPoint) +
                            engine::Vec2(-tile.width / 2.0f, tile.height / 2.0f));
        mpPowerSpotLayer->addChild(sprite, 0, id);
    }
}

void CFieldCells::updateShrine(const CMapData& cell)
{
    // Any cell of the shrine will do, as the anchor is looked up here too.
    const CMapData& anchor = anchorOf(cell);
    const int id = anchor.objectId;
    removeTagged(mpShrineLayer, id);
    if (!CSavedataUtility::sharedInstance()->canRecoverObject(anchor))
    {
        return;
    }
    const CSavedataShrine* shrines = CSavedataUtility::sharedSavedataShrine();
    const bool enabled = shrines->isEnabled(static_cast<uint32_t>(id));
    const engine::Size tile = mGrid.getTileSize();
    const engine::Vec2 c = mGrid.getCellPosition(anchor.gridPoint);
    if (engine::Sprite* sprite = frameSprite(enabled ? "shrine.png" : "shrine_ruins.png"))
    {
        sprite->setAnchorPoint(engine::Vec2(0.0f, 1.0f));
        sprite->setPosition(c + engine::Vec2(-tile.width / 2.0f, tile.height / 2.0f));
        mpShrineLayer->addChild(sprite, 0, id);
    }
    // The effect runs only while the shrine has time left. It carries the same tag as the sprite,
    // so both belong to one redraw.
    if (shrines->getTime(static_cast<uint32_t>(id)) > 0.0f)
    {
        addEffect(CMapEffect::kActiveShrine, c + engine::Vec2(0.0f, -tile.height / 2.0f), mpShrineLayer, id,
                  2);
    }
}

void CFieldCells::updateGimmicks(const std::vector<CMapData>& cells)
{
    const CSavedataUtility* utility = CSavedataUtility::sharedInstance();
    const engine::Size tile = mGrid.getTileSize();
    for (const CMapData& cell : cells)
    {
        // A gimmick is drawn once, from its anchor. For a big one the list must hold the top-left
        // cell; its other three cells alone change nothing.
        if (cell.gimmickType == 0 || !cell.isAnchor)
        {
            continue;
        }
        const int tag = static_cast<int>(cell.id);
        // Done before the activity check, so that a gimmick cleared since the last call
        // disappears.
        removeTagged(mpGimmickLayer, tag);
        if (!utility->isGimmickActive(cell))
        {
            continue;
        }
        // Applies to chests alone. A chest out of plain sight becomes drawable once it can be
        // recovered, and then takes its row's hidden image, "gimmick_treasure_2.png".
        const bool unseen = cell.gimmickType == GimmickKind::kTreasure && !cell.isTreasureVisible &&
                            !utility->canRecoverGimmick(cell);
        const engine::Vec2 c = mGrid.getCellPosition(cell.gridPoint);
        if (!unseen)
        {
            if (engine::Sprite* sprite = frameSprite(cell.getActiveGimmickImageName()))
            {
                // Chests stand on the cell's bottom edge, so taller art rises above it. Other
                // gimmicks hang from the top-left corner, so a big one's art runs right and down
                // over its 2 x 2 block.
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
            // The corner shared by the four cells of a big gimmick: with 16 x 16 tiles and an
            // anchor centre of (100, 100) it is (108, 92).
            const engine::Vec2 bigCentre = c + engine::Vec2(tile.width / 2.0f, -tile.height / 2.0f);
            addEffect(row->standingEffect, row->big ? bigCentre : c, mpGimmickLayer, tag, 2);
        }
        // The chest itself stays undrawn; the sign only marks its cell, and only for a player who
        // has the finder ability.
        if (unseen && CSavedataUtility::sharedSavedataUpgrade()->getLevel(AbilityKind::kTreasureFinder) > 0)
        {
            addEffect(CMapEffect::kTreasureSign, c, mpGimmickLayer, tag, 2);
        }
    }
}
