/*
 * Loops two tap images on a child sprite that stays hidden until show() is called. show() moves
 * the sprite and not the node, so the node's own position remains the origin for every hint.
 */
#include "game/ui/CTutorialArrow.h"

#include "engine/actions/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/common/NodeUtility.h"

#include <new>

CTutorialArrow::CTutorialArrow() = default;

CTutorialArrow* CTutorialArrow::create()
{
    return createInitialized<CTutorialArrow>();
}

bool CTutorialArrow::init()
{
    if (!engine::Node::init())
    {
        return false;
    }
    mpSprite = engine::Sprite::createWithSpriteFrameName("icon_tap_1.png");
    if (mpSprite == nullptr)
    {
        return false;
    }
    // The loop starts once, while the sprite is hidden, so repeated show() calls never stack
    // animations.
    mpSprite->runAction(createFrameLoop({"icon_tap_1.png", "icon_tap_2.png"}, 0.3f));
    mpSprite->setVisible(false);
    mpSprite->setScale(2.0f);
    addChild(mpSprite);
    return true;
}

void CTutorialArrow::show(const engine::Vec2& position)
{
    mpSprite->setVisible(true);
    mpSprite->setPosition(position);
}
