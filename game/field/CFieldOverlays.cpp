/*
 * Draws what lies over the field's cells: clouds along closed map edges, markers and one-shot
 * effects, information pops and tutorial hints. init hangs one layer per kind under the field
 * node, and later calls fill or empty those layers, placing things by the grid's cell centres.
 * Flashes and offered items go into the cell drawer's own layers instead, to stand with the object
 * they belong to. The show functions for the pops all end in placePop, which fits the pop's frame
 * between the HUD rows and clear of the map buttons, sliding the map through the scroll part where
 * needed.
 */
#include "game/field/CFieldOverlays.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/Log.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TMXTiledMap.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/common/SoundEffect.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseGameParameter.h"
#include "game/data/CDatabaseItem.h"
#include "game/data/CDatabaseMap.h"
#include "game/data/CDatabaseVillage.h"
#include "game/data/CGimmickRow.h"
#include "game/field/CFieldCells.h"
#include "game/field/CFieldGrid.h"
#include "game/field/CFieldScroll.h"
#include "game/field/CInformationPops.h"
#include "game/field/CMapEffect.h"
#include "game/field/CMapSceneCallbacks.h"
#include "game/field/CStaminaCostPop.h"
#include "game/field/FieldDepth.h"
#include "game/field/FieldDrawing.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/services/CQuoraxSound.h"
#include "game/ui/CTutorialArrow.h"

#include <algorithm>
#include <cmath>

using fielddraw::addEffect;
using fielddraw::anchorOf;
using fielddraw::frameSprite;
using fielddraw::removeTagged;

// Only references are kept, so the grid, scroll and cells must outlive this object. CFieldMap
// declares them ahead of its overlays, and members are destroyed in reverse order, which keeps
// that true.
CFieldOverlays::CFieldOverlays(const CFieldGrid& grid, CFieldScroll& scroll, const CFieldCells& cells)
    : mGrid(grid), mScroll(scroll), mCells(cells)
{
}

// Must succeed before any other call, since the other functions use the layers and pops without a
// null check. The members are plain pointers: the field node owns the nodes through addChild.
bool CFieldOverlays::init(engine::Node* fieldNode)
{
    auto layer = [fieldNode](int z)
    {
        engine::Node* node = engine::Node::create();
        fieldNode->addChild(node, z);
        return node;
    };
    mpHelperLayer = layer(FieldDepth::kGreenHelpers);
    mpEffectLayer = layer(FieldDepth::kEffects);
    mpBoardPopLayer = layer(FieldDepth::kPops);
    mpTutorialLayer = layer(FieldDepth::kTutorialHints);
    mpCloudLayer = layer(FieldDepth::kClouds);
    mpStaminaCostPop = CStaminaCostPop::create();
    mpVillagePop = CVillagePop::create();
    mpPowerSpotPop = CPowerSpotPop::create();
    // Nothing is added to the field node for the pops until all three exist. The five layers are
    // already attached by then, so a false result leaves them on the field node.
    if (!mpStaminaCostPop || !mpVillagePop || !mpPowerSpotPop)
    {
        engine::log("CFieldMap: the map pops cannot be built");
        return false;
    }
    fieldNode->addChild(mpStaminaCostPop, FieldDepth::kPops);
    fieldNode->addChild(mpVillagePop, FieldDepth::kPops);
    fieldNode->addChild(mpPowerSpotPop, FieldDepth::kPops);
    return true;
}

// Rebuilds all clouds from the player's rank and clear state, so it can be called again whenever
// either changes. Maps are numbered in rows of three from the south-west: from map 5, north is 8,
// east 6, west 4 and south 2.
void CFieldOverlays::updateClouds()
{
    mpCloudLayer->removeAllChildrenWithCleanup(true);
    const unsigned m = CFieldGrid::currentMapNo();
    const CSavedataUser* user = CSavedataUtility::sharedSavedataUser();
    const CDatabaseGameParameter* parameters = CDatabase::sharedDatabaseGameParameter();
    const unsigned rank = user->getRank();
    const bool cleared = user->isClear();
    // An edge is closed if no map lies beyond it or the rank is below that map's opening rank. The
    // order matters: m - 1 and m - 3 are unsigned and can wrap round on the outer maps, but
    // missing is then true and the number is never looked up.
    auto closed = [&](bool missing, unsigned neighbour)
    { return missing || rank < parameters->getMapOpenRank(neighbour, cleared); };
    const bool north = closed(m > 6, m + 3);
    const bool east = closed(m % 3 == 0, m + 1);
    const bool west = closed(m % 3 == 1, m - 1);
    const bool south = closed(m < 4, m - 3);

    const engine::Size tile = mGrid.getTileSize();
    const engine::Size size = mGrid.getTiledMap()->getMapSize();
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
        // Even clouds first move towards the map and odd ones away from it, on every edge. Since
        // odd ones start two units further in, both meet on the line one unit in after a second,
        // then part again.
        const engine::Vec2 step = axis * ((index & 1) ? -1.0f : 1.0f) * (outwardFirst ? 1.0f : -1.0f);
        cloud->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::EaseSineInOut::create(engine::MoveBy::create(1.0f, step)),
            engine::EaseSineInOut::create(engine::MoveBy::create(1.0f, -step)), nullptr)));
        // Odd clouds draw over even ones, so neighbours overlap in a steady pattern.
        mpCloudLayer->addChild(cloud, index & 1);
    };
    // Runs to columns inclusive: cloud 0 is centred half a tile outside the map's left side and
    // the last one on the last column. With a tile width of 24 the centres are -12, 12, 36 and so
    // on.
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
    // The same spacing up the sides, from half a tile below the map to the centre of the top row.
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

// Both kinds of marker carry kChargeMarkerTag, so removeChargeMarkers need not know which kind is
// showing.
void CFieldOverlays::showMarkers(unsigned kind, const std::vector<CMapData>& cells)
{
    for (const CMapData& cell : cells)
    {
        addEffect(kind, mGrid.getCellPosition(cell.gridPoint), mpEffectLayer, kChargeMarkerTag);
    }
}

void CFieldOverlays::showChargeMarkers(const std::vector<CMapData>& cells)
{
    showMarkers(CMapEffect::kCharge, cells);
}

void CFieldOverlays::showGoddessChargeMarkers(const std::vector<CMapData>& cells)
{
    showMarkers(CMapEffect::kGoddessCharge, cells);
}

void CFieldOverlays::removeChargeMarkers()
{
    removeTagged(mpEffectLayer, kChargeMarkerTag);
}

void CFieldOverlays::playGreenEffect(const CMapData& cell)
{
    addEffect(CMapEffect::kGreen, mGrid.getCellPosition(cell.gridPoint), mpEffectLayer);
}

void CFieldOverlays::playSpringEffect(const CMapData& cell)
{
    addEffect(CMapEffect::kSpringWater, mGrid.getCellPosition(cell.gridPoint), mpEffectLayer);
}

void CFieldOverlays::playBridgeEffect(const CMapData& /*cell*/)
{
    // A repaired bridge shows itself through its desert tile going; no effect of its own.
}

// A gimmick type without a row gives neither sound nor effect. The row's offsets count in tiles
// from the cell's centre, so a breakX of 0.5 moves the effect half a tile to the right.
void CFieldOverlays::playGimmickBreakEffect(const CMapData& cell)
{
    const CGimmickRow* row = gimmickrows::find(cell.gimmickType);
    if (row == nullptr)
    {
        return;
    }
    const engine::Size tile = mGrid.getTileSize();
    const engine::Vec2 c = mGrid.getCellPosition(cell.gridPoint);
    // The hidden variant needs both an unseen treasure in the cell and a row that has such an
    // effect; otherwise the ordinary break effect plays.
    const bool hidden = !cell.isTreasureVisible && row->hiddenBreakEffect != kNoGimmickEffect;
    playSE(row->breakSound);
    addEffect(hidden ? row->hiddenBreakEffect : row->breakEffect,
              c + engine::Vec2(row->breakX * tile.width, row->breakY * tile.height), mpEffectLayer);
}

// Sends the items up from the shrine one after another, half a second apart: item 0 at once, item
// 2 after one second. An item without an image is skipped but still uses up its half second, as
// the delay comes from its index.
void CFieldOverlays::playOfferingEffect(const CMapData& cell, const std::vector<unsigned>& itemIds)
{
    const engine::Vec2 c = mGrid.getCellPosition(cell.gridPoint);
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
        // All items are added at once, so each stays invisible until its delay is over and Show
        // runs.
        item->setVisible(false);
        mCells.getShrineLayer()->addChild(item, 1);
        // The fade takes one second of the two-second rise, so an item is gone from sight about
        // 100 units up. RemoveSelf comes after the longer of the two and takes the unseen sprite
        // away.
        item->runAction(engine::Sequence::create(
            engine::DelayTime::create(0.5f * static_cast<float>(i)), engine::Show::create(),
            engine::Spawn::create(engine::MoveBy::create(2.0f, engine::Vec2(0.0f, 200.0f)),
                                  engine::FadeTo::create(1.0f, 0), nullptr),
            engine::RemoveSelf::create(), nullptr));
    }
}

// Works from the object's anchor cell, so any cell of the object gives the same effect in the same
// place. An anchor that holds no village, power spot or shrine returns before the sounds.
void CFieldOverlays::playObjectRecoverEffect(const CMapData& cell)
{
    const CMapData& anchor = anchorOf(cell);
    const engine::Size tile = mGrid.getTileSize();
    const engine::Vec2 c = mGrid.getCellPosition(anchor.gridPoint);
    engine::Node* layer = nullptr;
    switch (anchor.objectType)
    {
    case ObjectKind::kVillage:
    {
        const bool town =
            CDatabase::sharedDatabaseVillage()->getData(static_cast<unsigned>(anchor.objectId)).isTown();
        // Half a tile right of the anchor's centre, the same shift showVillagePop uses. A town's
        // effect sits half a tile lower than a village's.
        addEffect(town ? CMapEffect::kLevelUpTown : CMapEffect::kLevelUpVillage,
                  c + engine::Vec2(tile.width / 2.0f, (town ? -0.75f : -0.25f) * tile.height), mpEffectLayer);
        layer = mCells.getVillageLayer();
        break;
    }
    case ObjectKind::kPowerSpot:
        addEffect(CMapEffect::kRecoverObject, c + engine::Vec2(0.0f, -tile.height / 4.0f), mpEffectLayer);
        layer = mCells.getPowerSpotLayer();
        break;
    case ObjectKind::kShrine:
        addEffect(CMapEffect::kRecoverObject, c + engine::Vec2(0.0f, -0.75f * tile.height), mpEffectLayer);
        layer = mCells.getShrineLayer();
        break;
    default:
        return;
    }
    // A white flash in the shape of the object's sprite.
    auto* sprite = dynamic_cast<engine::Sprite*>(layer->getChildByTag(anchor.objectId));
    // The object's sprite is looked up by its objectId as tag. Without one only the flash is left
    // out; the effect and both sounds still play.
    if (sprite && sprite->getSpriteFrame())
    {
        engine::Sprite* stencil = engine::Sprite::createWithSpriteFrame(sprite->getSpriteFrame());
        engine::ClippingNode* flash = stencil ? engine::ClippingNode::create(stencil) : nullptr;
        engine::ui::Scale9Sprite* chip = engine::ui::Scale9Sprite::createWithSpriteFrameName("fade_chip.png");
        if (flash && chip)
        {
            const engine::Size size = sprite->getContentSize();
            // With a threshold this low, the stencil lets the chip through wherever the sprite's
            // frame is not almost fully transparent, so the flash takes the object's outline and
            // not its rectangle.
            flash->setAlphaThreshold(0.01f);
            chip->setContentSize(size);
            flash->addChild(chip);
            // Stencil and chip are both centred on the clipping node's origin, so the node goes to
            // the middle of the sprite it is a child of.
            flash->setPosition(engine::Vec2(size.width / 2.0f, size.height / 2.0f));
            // The fade runs on the clipping node, which draws nothing itself; without cascading,
            // the chip inside would stay at full opacity until removed.
            flash->setCascadeOpacityEnabled(true);
            sprite->addChild(flash);
            flash->runAction(engine::Sequence::create(engine::FadeTo::create(0.5f, 0),
                                                      engine::RemoveSelf::create(), nullptr));
        }
    }
    playSE(SoundEffect::kRecover);
    playSE(SoundEffect::kCall);
}

void CFieldOverlays::showGreenHelperEffects(const std::vector<CMapData>& cells)
{
    // One set at a time: a tap that greens nothing asks for the set again, and each set added over the last
    // would be drawn for as long as the map runs. The same set already blinking goes on undisturbed.
    const std::vector<engine::Node*>& shown = mpHelperLayer->getChildren();
    // The size is compared first because std::equal walks the children by the length of cells
    // alone. Order counts too: the same cells in another order are drawn anew, and an empty list
    // clears the layer.
    if (shown.size() == cells.size() &&
        std::equal(cells.begin(), cells.end(), shown.begin(),
                   [this](const CMapData& cell, const engine::Node* helper)
                   { return helper->getPosition() == mGrid.getCellPosition(cell.gridPoint); }))
    {
        return;
    }
    mpHelperLayer->removeAllChildrenWithCleanup(true);
    for (const CMapData& cell : cells)
    {
        addEffect(CMapEffect::kGreenHelper, mGrid.getCellPosition(cell.gridPoint), mpHelperLayer);
    }
}

void CFieldOverlays::removeGreenHelperEffects()
{
    mpHelperLayer->removeAllChildrenWithCleanup(true);
}

void CFieldOverlays::playRefusedEffect(const CMapData& cell)
{
    // A second tap replaces the cross still standing, so quick taps do not pile up crosses.
    removeTagged(mpEffectLayer, kRefusedTag);
    engine::DrawNode* cross = engine::DrawNode::create();
    if (cross == nullptr)
    {
        return;
    }
    const engine::Size tile = mGrid.getTileSize();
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
    cross->setPosition(mGrid.getCellPosition(cell.gridPoint));
    mpEffectLayer->addChild(cross, 1, kRefusedTag);
    // A shake, then the cross stands most of a second, long enough to be read, and shrinks away.
    const engine::Vec2 nudge(0.06f * tile.width, 0.0f);
    // The three moves add up to zero (+0.06, -0.12, +0.06 of a tile), so the cross holds and
    // shrinks on the cell's centre. Apart from the hold it takes 0.35 seconds.
    cross->runAction(engine::Sequence::create(
        engine::MoveBy::create(0.05f, nudge), engine::MoveBy::create(0.1f, nudge * -2.0f),
        engine::MoveBy::create(0.05f, nudge), engine::DelayTime::create(kRefusedHoldSeconds),
        engine::ScaleTo::create(0.15f, 0.0f), engine::RemoveSelf::create(), nullptr));
}

// The effect layer also holds the charge markers and the refused cross, so they go as well.
// Clouds, pops and tutorial arrows are in other layers and stay.
void CFieldOverlays::removeEffects()
{
    mpEffectLayer->removeAllChildrenWithCleanup(true);
    mpHelperLayer->removeAllChildrenWithCleanup(true);
}

// The three pops are built once in init and used again, so they are only hidden. Board pops are
// made new for each showing, so theirs are removed.
void CFieldOverlays::hidePops()
{
    mpStaminaCostPop->hide();
    mpVillagePop->hide();
    mpPowerSpotPop->hide();
    mpBoardPopLayer->removeAllChildrenWithCleanup(true);
}

// The pop is set up with the cell given but stands at the object's anchor, so every cell of an
// object shows it in one place.
void CFieldOverlays::showStaminaCostPop(CostPopKind kind, const CMapData& cell)
{
    const CMapData& anchor = anchorOf(cell);
    const engine::Size tile = mGrid.getTileSize();
    // Villages and big gimmicks get the pop half a tile to the right, over the middle of a
    // two-cell width; anything else has it centred on the anchor's column.
    const CGimmickRow* gimmick = gimmickrows::find(cell.gimmickType);
    const bool wide = kind == CostPopKind::kVillage ||
                      (kind == CostPopKind::kGimmick && gimmick != nullptr && gimmick->big);
    mpStaminaCostPop->setup(kind, cell);
    // The field is drawn at four times its size, so a quarter brings the pop back to its own size.
    mpStaminaCostPop->setScale(0.25f);
    mpStaminaCostPop->setPosition(mGrid.getCellPosition(anchor.gridPoint) +
                                  engine::Vec2(wide ? tile.width / 2.0f : 0.0f, tile.height / 2.0f));
    mpStaminaCostPop->setMapScene(mpMapScene);
    mpStaminaCostPop->show();
    // Comes last: the placing measures the frame in world coordinates, which needs the pop's
    // position and scale to be set already.
    revealPop(mpStaminaCostPop, mpStaminaCostPop->getBody(), mpStaminaCostPop->getBody()->getLayer(),
              objectHeight(anchor));
}

// Finds the village's anchor on the current map and stands the pop over it. No current map gives
// the same empty list as an unknown village, and the pop is left as it was.
void CFieldOverlays::showVillagePop(unsigned villageId)
{
    const CDatabaseMap* map = CFieldGrid::currentMap();
    const std::vector<CMapData> anchors =
        map ? map->getObjectMapData(ObjectKind::kVillage, villageId, true) : std::vector<CMapData>();
    // A village of another map has no place here to show at.
    if (anchors.empty())
    {
        return;
    }
    const engine::Size tile = mGrid.getTileSize();
    mpVillagePop->setup(villageId);
    mpVillagePop->setScale(0.25f);
    mpVillagePop->setPosition(mGrid.getCellPosition(anchors.front().gridPoint) +
                              engine::Vec2(tile.width / 2.0f, tile.height / 2.0f));
    mpVillagePop->setMapScene(mpMapScene);
    mpVillagePop->show();
    revealPop(mpVillagePop, mpVillagePop->getBody(), mpVillagePop->getBody()->getLayer(),
              objectHeight(anchors.front()));
}

// Brings the frame into view, sliding the map if that helps. depth is the object's height in map
// units, used when the frame has to hang below it.
void CFieldOverlays::revealPop(engine::Node* pop, engine::Node* body, engine::Node* frame, float depth)
{
    placePop(pop, body, frame, depth, true);
}

// The same fitting with the map held still: only the frame moves about the object.
void CFieldOverlays::fitPop(engine::Node* pop, engine::Node* body, engine::Node* frame, float depth)
{
    placePop(pop, body, frame, depth, false);
}

// Tries the whole free band first and, if the frame would cover a map button there, the strips
// beside each button. Trying a place really moves the frame, so the chosen place is set again at
// the end. pop must already be in the scene with its position and scale, as everything is measured
// in world coordinates.
void CFieldOverlays::placePop(engine::Node* pop, engine::Node* body, engine::Node* frame, float depth,
                              bool slide)
{
    // The body has to offer the placement interface; a pop whose body does not is left where it
    // stands.
    auto* placement = dynamic_cast<CPopFramePlacement*>(body);
    if (pop == nullptr || body == nullptr || frame == nullptr || placement == nullptr)
    {
        return;
    }
    if (slide)
    {
        // The map's position is read below as the starting point of every reckoning, and a slide
        // still running would change it afterwards.
        mScroll.stopSlide();
    }
    // The band a frame stands in: between the HUD's rows, a little air beside them and the screen's edges, so
    // the two do not read as one.
    const CSavedataUtility* utility = CSavedataUtility::sharedInstance();
    const float banner = utility ? utility->getAdBannerHeight() : 0.0f;
    // The banner's height comes off the top: the band ends at the window height less banner, top
    // row and air, and starts at the bottom row plus air.
    const engine::Rect band(kPopAir, kHudBottomRow + kPopAir, getDesignWidth() - 2.0f * kPopAir,
                            getWindowHeight() - banner - kHudTopRow - kHudBottomRow - 2.0f * kPopAir);
    // The map buttons stand in the band: the frame keeps the same air from them.
    mButtonBoxes.clear();
    // The boxes were emptied above, so a pop shown without a map scene does not avoid buttons from
    // an earlier call.
    if (mpMapScene != nullptr)
    {
        mpMapScene->collectMapButtonBoxes(mButtonBoxes);
    }
    // The body still pops in from scale 0: the frame as it will stand at full size, in the world.
    const auto frameBox = [&]
    {
        // The body's own scale is left out on purpose, adding only its position; its transform in
        // mid pop-in would give a box far too small.
        const engine::Rect local = frame->getBoundingBox();
        const engine::Vec2 a = pop->convertToWorldSpace(body->getPosition() + local.origin);
        const engine::Vec2 b = pop->convertToWorldSpace(body->getPosition() + local.origin +
                                                        engine::Vec2(local.size.width, local.size.height));
        return engine::Rect(a, engine::Size(b.x - a.x, b.y - a.y));
    };
    // How far the map moves to bring the frame into an area (its top first, where it cannot fit), and how
    // far it can.
    const auto into = [](float low, float high, float areaLow, float areaHigh)
    {
        // For an area of 0 to 100, a frame from 90 to 130 gives -30. One from -10 to 140 cannot
        // fit and gives -40, so its high end is lined up and the rest hangs out at the low end.
        if (high - low > areaHigh - areaLow || high > areaHigh)
        {
            return areaHigh - high;
        }
        // Only the low end sticks out here: a frame from -20 to 30 in an area of 0 to 100 gives
        // 20, and one already inside gives 0.
        return low < areaLow ? areaLow - low : 0.0f;
    };
    const engine::Vec2 at = mGrid.getTiledMap()->getPosition();
    placement->placeFrame(frame, 0.0f, 0.0f);
    const engine::Rect home = frameBox();
    // World units per unit of the frame, needed to turn a sideways distance on screen into the
    // frame's own measure. The lower limit of 1 avoids dividing by a frame width of zero.
    const float scale = home.size.width / std::max(1.0f, frame->getContentSize().width);
    // Where the frame comes to stand when brought into an area: the map's slide, the frame's place about the
    // object, its box once the map has slid, whether its tail still reaches the object, and how far the
    // player sees things move for it.
    struct Stand
    {
        engine::Vec2 target;
        float aside = 0.0f;
        float below = 0.0f;
        engine::Rect box;
        bool tailOn = true;
        float moved = 0.0f;
    };
    const auto standIn = [&](const engine::Rect& area)
    {
        Stand stand;
        engine::Vec2 want;
        const auto aim = [&](const engine::Rect& box)
        {
            want = engine::Vec2(into(box.getMinX(), box.getMaxX(), area.getMinX(), area.getMaxX()),
                                into(box.getMinY(), box.getMaxY(), area.getMinY(), area.getMaxY()));
            // want is the move needed, target what the map's limits allow of it. What the clamp
            // cuts off is left for the frame itself to make up.
            stand.target = slide ? mScroll.clampFieldPosition(at + want) : at;
        };
        placement->placeFrame(frame, 0.0f, 0.0f);
        // Starts from the frame's usual place over the object. If it must come down 80 but the map
        // can give only 30, the remaining -50 makes the frame hang below; differences within half
        // a unit count as none.
        aim(home);
        // The map's edge, or a map that stays, can keep an object near the screen's top: its frame hangs
        // under it instead,
        if (want.y - (stand.target.y - at.y) < -0.5f && depth > 0.0f)
        {
            // depth is in map units and the frame is placed in the pop's, so the scale is divided
            // out: 48 map units at a scale of 0.25 become 192.
            stand.below = depth / pop->getScale();
            placement->placeFrame(frame, 0.0f, stand.below);
            // The frame now has another box, so the slide is worked out afresh; the old target was
            // meant for the place above the object.
            aim(frameBox());
        }
        // and near a side, the frame moves along it, its tail still on the object.
        const float aside = want.x - (stand.target.x - at.x);
        if (std::fabs(aside) > 0.5f)
        {
            // Turned from world units into the frame's: 30 on screen at a scale of 1.5 is 20.
            stand.aside = aside / scale;
        }
        stand.tailOn = placement->placeFrame(frame, stand.aside, stand.below);
        const engine::Rect placed = frameBox();
        // The map has not moved yet, so the coming slide is added to the measured box to tell
        // where the frame will end up.
        stand.box = engine::Rect(placed.origin + (stand.target - at), placed.size);
        // Map slide and frame shift count together, so a place that spares one by overdoing the
        // other gains nothing.
        stand.moved = (stand.target - at).length() + (placed.origin - home.origin).length();
        return stand;
    };
    const auto clearOfButtons = [this](const engine::Rect& box)
    {
        return std::none_of(mButtonBoxes.begin(), mButtonBoxes.end(),
                            [&box](const engine::Rect& button) { return button.intersectsRect(box); });
    };
    Stand chosen = standIn(band);
    if (!clearOfButtons(chosen.box))
    {
        // The band's part on a side of a button: the frame takes the one it stands in whole, clear of every
        // button, with the least movement, its tail on the object if any such part holds it so.
        bool found = false;
        // Each button cuts the band into four strips: left, right, below and above. If no strip of
        // any button works, chosen keeps the stand in the whole band, even though it covers a
        // button.
        for (const engine::Rect& button : mButtonBoxes)
        {
            const float left = button.getMinX() - kPopAir;
            const float right = button.getMaxX() + kPopAir;
            const float under = button.getMinY() - kPopAir;
            const float over = button.getMaxY() + kPopAir;
            const engine::Rect sides[] = {
                engine::Rect(band.getMinX(), band.getMinY(), left - band.getMinX(), band.size.height),
                engine::Rect(right, band.getMinY(), band.getMaxX() - right, band.size.height),
                engine::Rect(band.getMinX(), band.getMinY(), band.size.width, under - band.getMinY()),
                engine::Rect(band.getMinX(), over, band.size.width, band.getMaxY() - over),
            };
            for (const engine::Rect& side : sides)
            {
                // A button close to the band's edge leaves a strip of no or negative size on that
                // side.
                if (side.size.width <= 0.0f || side.size.height <= 0.0f)
                {
                    continue;
                }
                const Stand stand = standIn(side);
                // Checked against the whole band, with half a unit for rounding, because a frame
                // too big for its strip still comes back from standIn. A strip is clear of one
                // button only, so the box is then tested against all of them.
                const bool whole = stand.box.getMinX() >= band.getMinX() - 0.5f &&
                                   stand.box.getMaxX() <= band.getMaxX() + 0.5f &&
                                   stand.box.getMinY() >= band.getMinY() - 0.5f &&
                                   stand.box.getMaxY() <= band.getMaxY() + 0.5f;
                if (!whole || !clearOfButtons(stand.box))
                {
                    continue;
                }
                // The first usable strip replaces the band's stand whatever its cost. After that a
                // tail on the object wins over any distance: tail on with 200 moved beats tail off
                // with 40, and between equals the smaller movement wins.
                const bool better = !found || (stand.tailOn && !chosen.tailOn) ||
                                    (stand.tailOn == chosen.tailOn && stand.moved < chosen.moved);
                if (better)
                {
                    chosen = stand;
                    found = true;
                }
            }
        }
    }
    // The frame still stands where the last trial put it, which need not be the chosen place.
    placement->placeFrame(frame, chosen.aside, chosen.below);
    // Always so for fitPop, whose target is the present position, and for revealPop when moving
    // the frame alone was enough.
    if (chosen.target == at)
    {
        return;
    }
    mScroll.slideTo(chosen.target);
}

// Like showVillagePop, but with the pop centred on the anchor's own column. A spot that is not on
// the current map shows nothing.
void CFieldOverlays::showPowerSpotPop(unsigned spotId)
{
    const CDatabaseMap* map = CFieldGrid::currentMap();
    const std::vector<CMapData> anchors =
        map ? map->getObjectMapData(ObjectKind::kPowerSpot, spotId, true) : std::vector<CMapData>();
    if (anchors.empty())
    {
        return;
    }
    mpPowerSpotPop->setup(spotId);
    mpPowerSpotPop->setScale(0.25f);
    mpPowerSpotPop->setPosition(mGrid.getCellPosition(anchors.front().gridPoint) +
                                engine::Vec2(0.0f, mGrid.getTileSize().height / 2.0f));
    mpPowerSpotPop->setMapScene(mpMapScene);
    mpPowerSpotPop->show();
    revealPop(mpPowerSpotPop, mpPowerSpotPop->getBody(), mpPowerSpotPop->getBody()->getLayer(),
              objectHeight(anchors.front()));
}

// Makes a new pop for each call, filled from the cell's own name and text; hidePops takes it off
// again.
void CFieldOverlays::showBoardPop(const CMapData& cell)
{
    CBoardPop* pop = CBoardPop::create();
    if (!pop)
    {
        return;
    }
    pop->setup(cell.boardName, cell.boardText);
    pop->setPosition(mGrid.getCellPosition(cell.gridPoint) +
                     engine::Vec2(0.0f, mGrid.getTileSize().height / 2.0f));
    pop->setScale(0.25f);
    // Attached before the placing, because the world position of the frame depends on the layers
    // above it.
    mpBoardPopLayer->addChild(pop);
    pop->show();
    // A board counts as one tile high, so objectHeight is not asked.
    revealPop(pop, pop->getBody(), pop->getBody()->getLayer(), mGrid.getTileSize().height);
}

// Height in map units from the anchor's row to the object's lowest row; rows count downwards. An
// anchor in row 4 with cells down to row 5 and tiles 24 high gives (5 - 4 + 1) * 24 = 48.
float CFieldOverlays::objectHeight(const CMapData& anchor) const
{
    const CDatabaseMap* map = CFieldGrid::currentMap();
    std::vector<CMapData> cells;
    // An object type takes precedence over a gimmick. A gimmick without a group, or no current
    // map, leaves the list empty, and the result is one tile.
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
    return (bottom - anchor.gridPoint.y + 1.0f) * mGrid.getTileSize().height;
}

// Refreshes the arrows of the given cells only; arrows on other cells stay. Each arrow is tagged
// with its cell's id, so a cell has its own one replaced.
void CFieldOverlays::showTutorialArrows(const std::vector<CMapData>& cells)
{
    const CSavedataUser* user = CSavedataUtility::sharedSavedataUser();
    for (const CMapData& cell : cells)
    {
        const int tag = static_cast<int>(cell.id);
        // Done before the check below, so a cell whose step has passed loses its arrow without
        // getting a new one.
        removeTagged(mpTutorialLayer, tag);
        // Only the flag of the coming step is pointed at: a player at step 4 sees arrows on the
        // cells flagged 5.
        if (cell.flagType != FlagKind::kTutorial || static_cast<uint32_t>(cell.flagNo) != user->getStep() + 1)
        {
            continue;
        }
        if (CTutorialArrow* arrow = CTutorialArrow::create())
        {
            arrow->setScale(0.25f);
            // The fingertip on the cell's centre, the hand inside the cell: the hint points at its cell
            // and a tap on the hint itself lands on it.
            arrow->setPosition(mGrid.getCellPosition(cell.gridPoint) - CTutorialArrow::tipOffset() * 0.25f);
            mpTutorialLayer->addChild(arrow, 0, tag);
            arrow->show(engine::Vec2::ZERO);
        }
    }
}

void CFieldOverlays::removeTutorialArrows()
{
    mpTutorialLayer->removeAllChildrenWithCleanup(true);
}
