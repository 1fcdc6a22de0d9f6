/*
 * Finds sprite frames by name and adds or clears tagged children on a layer, so effects added
 * under a tag can later be removed together by it.
 */
#include "game/field/FieldDrawing.h"

#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/field/CMapEffect.h"

namespace fielddraw
{

engine::Sprite* frameSprite(const std::string& name)
{
    engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    return frame ? engine::Sprite::createWithSpriteFrame(frame) : nullptr;
}

void removeTagged(engine::Node* layer, int tag)
{
    // Looks the tag up afresh each round, since every removal changes the children; ends when none
    // is left.
    while (engine::Node* child = layer->getChildByTag(tag))
    {
        layer->removeChild(child, true);
    }
}

void addEffect(unsigned kind, const engine::Vec2& position, engine::Node* layer, int tag, int z)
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

} // namespace fielddraw
