/*
 * Creates plain sprites and applies the two properties that need a Sprite: its frame and its
 * flips. Everything else, including names these handlers do not know, is left to NodeLoader.
 */
#include "engine/layoutreader/SpriteLoader.h"

#include <cstring>

#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"

namespace layoutreader
{

SpriteLoader* SpriteLoader::loader()
{
    auto* loader = new SpriteLoader();
    loader->autorelease();
    return loader;
}

engine::Node* SpriteLoader::createNode(engine::Node* /*parent*/, LBReader* /*reader*/)
{
    return engine::Sprite::create();
}

void SpriteLoader::onHandlePropTypeSpriteFrame(engine::Node* node, engine::Node* parent,
                                               const char* propertyName, engine::SpriteFrame* spriteFrame,
                                               LBReader* reader)
{
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    if (sprite != nullptr && std::strcmp(propertyName, "displayFrame") == 0)
    {
        // A missing frame is skipped and the sprite created empty stays as it is; the property
        // still counts as handled.
        if (spriteFrame != nullptr)
        {
            sprite->setSpriteFrame(spriteFrame);
        }
    }
    else
    {
        NodeLoader::onHandlePropTypeSpriteFrame(node, parent, propertyName, spriteFrame, reader);
    }
}

void SpriteLoader::onHandlePropTypeFlip(engine::Node* node, engine::Node* parent, const char* propertyName,
                                        const bool* flip, LBReader* reader)
{
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    if (sprite != nullptr && std::strcmp(propertyName, "flip") == 0)
    {
        // flip must point to two bools, horizontal first. {true, false} mirrors the sprite left to
        // right only, and false clears an earlier flip.
        sprite->setFlippedX(flip[0]);
        sprite->setFlippedY(flip[1]);
    }
    else
    {
        NodeLoader::onHandlePropTypeFlip(node, parent, propertyName, flip, reader);
    }
}

} // namespace layoutreader
