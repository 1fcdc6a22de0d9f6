/*
 * Puts the map's villagers on the field and answers touches on them. A rebuild picks a random
 * allowed cell for a table row, makes the figure and records it in mMapCharacters, then
 * updateMapCharacters hangs the order bubbles and touch listeners. A touch passes the open order
 * to the map scene, or else shows a speech bubble with the text from nextMapCharacterMessage. The
 * list holds bare pointers to figures kept by the character layer, so both are emptied together.
 * Orders are read when the listeners are built, so updateMapCharacters must run again after they
 * change.
 */
#include "game/field/CFieldCharacters.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/Touch.h"
#include "engine/scene/Sprite.h"
#include "game/character/CMovableCharacter.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseMap.h"
#include "game/data/CDatabaseMapCharacter.h"
#include "game/field/CFieldGrid.h"
#include "game/field/CFieldOverlays.h"
#include "game/field/CInformationPops.h"
#include "game/field/CMapSceneCallbacks.h"
#include "game/field/COrderPop.h"
#include "game/field/FieldDepth.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataOrder.h"
#include "game/savedata/CSavedataUtility.h"

#include <algorithm>

CFieldCharacters::CFieldCharacters(const CFieldGrid& grid, CFieldOverlays& overlays, engine::Node* fieldNode)
    : mGrid(grid), mOverlays(overlays)
{
    mpCharacterLayer = engine::Node::create();
    fieldNode->addChild(mpCharacterLayer, FieldDepth::kCharacters);
    mpMessagePopLayer = engine::Node::create();
    fieldNode->addChild(mpMessagePopLayer, FieldDepth::kCharacterWords);
}

void CFieldCharacters::createMapCharacters()
{
    engine::EventDispatcher* dispatcher = mpCharacterLayer->getEventDispatcher();
    for (const tMapCharacterUnit& unit : mMapCharacters)
    {
        // The pointers are still good here: the listeners are dropped before the layer lets go of
        // the figures they are tied to.
        if (unit.mpCharacter && dispatcher)
        {
            dispatcher->removeEventListenersForTarget(unit.mpCharacter);
        }
    }
    mpCharacterLayer->removeAllChildrenWithCleanup(true);
    mMapCharacters.clear();
    const CDatabaseMap* map = CFieldGrid::currentMap();
    if (!map)
    {
        return;
    }
    const CSavedataMap* save = CSavedataUtility::sharedSavedataMap(CFieldGrid::currentMapNo());
    const engine::Size tile = mGrid.getTileSize();
    for (const CMapCharacterData& row : CDatabase::sharedDatabaseMapCharacter()->getDataList(
             MapCharacterKind::kAny, CFieldGrid::currentMapNo()))
    {
        // Once its gimmick is cleared, an event character is left out of the next rebuild; until
        // then it stays and speaks its closing text.
        if (row.kind == MapCharacterKind::kEvent && isMapCharacterEventFinished(row))
        {
            continue;
        }
        // Event characters wait on their cells from the start; the others only on green ground.
        const std::vector<CMapData> candidates = map->getCharacterPositionMapData(
            row.point, row.kind == MapCharacterKind::kEvent ? nullptr : save);
        // A row with no cell open to it is left out until a later rebuild; the test also keeps
        // size() - 1 below from wrapping round at zero.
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
        // The table's directions, in their order, to the figure's.
        static const unsigned kFacing[] = {CCharacter::kDown, CCharacter::kUp, CCharacter::kDown,
                                           CCharacter::kLeft, CCharacter::kRight};
        const auto facing = static_cast<unsigned>(row.waitDirection);
        // The table gives five directions, 0 to 4; 3, for instance, turns the figure left. Other
        // values, with negatives turned huge by the cast, leave the facing the figure was created
        // with.
        if (facing < sizeof(kFacing) / sizeof(kFacing[0]))
        {
            character->setDirection(kFacing[facing]);
        }
        // Half a tile below the cell's centre is its lower edge, and with the sprite anchored at
        // its bottom middle the figure stands on that edge.
        character->setPosition(mGrid.getCellPosition(cell.gridPoint) +
                               engine::Vec2(0.0f, -tile.height / 2.0f));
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

void CFieldCharacters::updateMapCharacters()
{
    engine::EventDispatcher* dispatcher = mpCharacterLayer->getEventDispatcher();
    const CSavedataOrder* orders = CSavedataUtility::sharedSavedataOrder();
    for (const tMapCharacterUnit& unit : mMapCharacters)
    {
        CCharacter* character = unit.mpCharacter;
        if (!character)
        {
            continue;
        }
        // The old bubble and listener go first, so a villager does not collect a second set when
        // this runs again.
        if (engine::Node* bubble = character->getChildByTag(kOrderBubbleTag))
        {
            character->removeChild(bubble, true);
        }
        dispatcher->removeEventListenersForTarget(character);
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
        // The listener outlives this loop, so it carries its own copy of the unit and not a
        // reference into the vector, which a rebuild empties.
        tMapCharacterUnit copy = unit;
        listener->onTouchBegan = [this, copy, orderId](engine::Touch* touch, engine::Event*) mutable
        {
            engine::Sprite* sprite = copy.mpCharacter->getSprite();
            if (!copy.mpCharacter->isVisible() || !sprite)
            {
                return false;
            }
            // In the sprite's own space the scales of figure and map drop out, so the unscaled
            // size is the limit: on a 100 by 200 sprite (50, 150) hits and (50, 210) misses.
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
        dispatcher->addEventListenerWithSceneGraphPriority(listener, character);
    }
}

void CFieldCharacters::showMapCharacterMessage(tMapCharacterUnit& unit, bool eventStart)
{
    // The villager's id is the bubble's tag, so a new text replaces the one still showing.
    if (engine::Node* bubble = mpMessagePopLayer->getChildByTag(static_cast<int>(unit.mData.id)))
    {
        mpMessagePopLayer->removeChild(bubble, true);
    }
    // Taken before the bubble is made, so the last message and the turn move on even if no bubble
    // comes.
    mLastMapCharacterMessage = nextMapCharacterMessage(unit, eventStart);
    CCharacterMessagePop* bubble = unit.mpCharacter ? CCharacterMessagePop::create() : nullptr;
    if (!bubble)
    {
        return;
    }
    const engine::Sprite* sprite = unit.mpCharacter->getSprite();
    const float above = std::max(mGrid.getTileSize().height, sprite ? sprite->getContentSize().height : 0.0f);
    bubble->setMessage(mLastMapCharacterMessage);
    bubble->setScale(0.25f);
    bubble->setPosition(unit.mpCharacter->getPosition() + engine::Vec2(0.0f, above));
    mpMessagePopLayer->addChild(bubble, 0, static_cast<int>(unit.mData.id));
    bubble->show();
    // Shown as a finger lands on the villager, the words fit where the map stands.
    mOverlays.fitPop(bubble, bubble->getBody(), bubble->getBody()->getLayer(), above);
}

void CFieldCharacters::startMapCharacterEvent(unsigned gimmickNo)
{
    const engine::Size tile = mGrid.getTileSize();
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
        case MapCharacterDirection::kUp:
            offset = engine::Vec2(0.0f, tile.height);
            break;
        case MapCharacterDirection::kDown:
            offset = engine::Vec2(0.0f, -tile.height);
            break;
        case MapCharacterDirection::kLeft:
            offset = engine::Vec2(-tile.width, 0.0f);
            break;
        case MapCharacterDirection::kRight:
            offset = engine::Vec2(tile.width, 0.0f);
            break;
        default:
            break;
        }
        // Turns one tile step into the whole way: left by 3 on tiles 64 wide gives (-192, 0). An
        // unlisted direction or an amount of 0 leaves a zero offset, and the villager only speaks.
        offset = offset * static_cast<float>(unit.mData.moveAmount);
        auto* character = dynamic_cast<CMovableCharacter*>(unit.mpCharacter);
        if (!character || offset.isZero())
        {
            continue;
        }
        // On the figure itself: placing the villagers anew takes the waiting walk away with the figure.
        character->runAction(engine::Sequence::create(
            engine::DelayTime::create(2.0f),
            engine::CallFunc::create([character, offset]
                                     { character->walkTo(character->getPosition() + offset, nullptr); }),
            nullptr));
    }
}

std::string CFieldCharacters::nextMapCharacterMessage(tMapCharacterUnit& unit, bool eventStart)
{
    const std::vector<std::string>& texts = unit.mData.reactionTexts;
    // A row with fewer texts than turns gives an empty string for the rest instead of a read past
    // the end.
    auto text = [&texts](size_t index) { return index < texts.size() ? texts[index] : std::string(); };
    if (unit.mData.kind == MapCharacterKind::kEvent)
    {
        // Tested before the save, so the event's own line comes whether or not the gimmick is
        // already marked cleared.
        if (eventStart)
        {
            return text(1);
        }
        return isMapCharacterEventFinished(unit.mData) ? text(2) : text(0);
    }
    // Touch listeners pass in copies of a unit, so the turn is kept in the list's entry with the
    // same id and written back to the copy. Index 2 gives the third text, and the next turn is (2
    // + 1) % 3 = 0.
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

// Goes by the save's gimmick flag on the first cell with this gimmick number. Ordinary villagers,
// a lacking map or save, and a number no cell has count as not finished, so such an event
// character is still placed.
bool CFieldCharacters::isMapCharacterEventFinished(const CMapCharacterData& data) const
{
    const CDatabaseMap* map = CFieldGrid::currentMap();
    if (data.kind != MapCharacterKind::kEvent || !map)
    {
        return false;
    }
    const std::vector<CMapData> cells = map->getFlagMapData(FlagKind::kEventGimmick, data.gimmick);
    const CSavedataMap* save = CSavedataUtility::sharedSavedataMap(CFieldGrid::currentMapNo());
    return !cells.empty() && save && save->getUnit(cells.front().id).gimmick;
}
