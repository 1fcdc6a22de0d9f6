/*
 * Creates nine-slice sprites and fills in their frame, preferred size and insets from a layout
 * record. Lengths are checked before they reach the sprite, and a bad one is logged and skipped,
 * so the rest of the record still loads. Two properties, the content size and the blend function,
 * are swallowed on purpose and reach neither the sprite nor the base class. Other names go on to
 * NodeLoader.
 */
#include "engine/layoutreader/Scale9SpriteLoader.h"

#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/widgets/Scale9Sprite.h"

namespace layoutreader
{

namespace
{

// Extents a document may ask for; beyond them the slice geometry stops making sense.
constexpr float MAX_EXTENT = 1.0e6f;

// Accepts 0 up to and including MAX_EXTENT. So 0 and 1000000 pass, while -0.5, NaN and both
// infinities fail.
bool isSaneLength(float value)
{
    return std::isfinite(value) && value >= 0.0f && value <= MAX_EXTENT;
}

} // namespace

Scale9SpriteLoader* Scale9SpriteLoader::loader()
{
    auto* loader = new Scale9SpriteLoader();
    loader->autorelease();
    return loader;
}

engine::Node* Scale9SpriteLoader::createNode(engine::Node* /*parent*/, LBReader* /*reader*/)
{
    engine::ui::Scale9Sprite* sprite = engine::ui::Scale9Sprite::create();
    if (sprite != nullptr)
    {
        // Puts the anchor at the lower corner of both axes, (0, 0), before any property is
        // applied, so an anchor set later by the record still wins.
        sprite->setAnchorPoint(engine::Vec2::ZERO);
    }
    return sprite;
}

void Scale9SpriteLoader::onHandlePropTypeSpriteFrame(engine::Node* node, engine::Node* parent,
                                                     const char* propertyName,
                                                     engine::SpriteFrame* spriteFrame, LBReader* reader)
{
    auto* sprite = dynamic_cast<engine::ui::Scale9Sprite*>(node);
    if (sprite != nullptr && std::strcmp(propertyName, "spriteFrame") == 0)
    {
        // With no frame the sprite keeps its present look, and the property still counts as
        // handled.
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

void Scale9SpriteLoader::onHandlePropTypeBlendFunc(engine::Node* node, engine::Node* parent,
                                                   const char* propertyName,
                                                   const engine::BlendFunc& blendFunc, LBReader* reader)
{
    // Only other names are passed on. "blendFunc" falls out of the method with no effect, whatever
    // the node's type.
    if (std::strcmp(propertyName, "blendFunc") != 0)
    {
        NodeLoader::onHandlePropTypeBlendFunc(node, parent, propertyName, blendFunc, reader);
    }
}

void Scale9SpriteLoader::onHandlePropTypeSize(engine::Node* node, engine::Node* parent,
                                              const char* propertyName, const engine::Size& size,
                                              LBReader* reader)
{
    auto* sprite = dynamic_cast<engine::ui::Scale9Sprite*>(node);
    // Dropped ahead of the type check and without a log line, because the size comes from the
    // preferred size. Passing it to the base handler would let it compete with that.
    if (std::strcmp(propertyName, "contentSize") == 0)
    {
        return;
    }
    if (sprite != nullptr && std::strcmp(propertyName, "preferedSize") == 0)
    {
        // One bad side rejects the whole size: 200 x -1 leaves both width and height as they were.
        if (!isSaneLength(size.width) || !isSaneLength(size.height))
        {
            engine::log("Scale9Sprite: preferred size %g x %g ignored", static_cast<double>(size.width),
                        static_cast<double>(size.height));
            return;
        }
        sprite->setPreferredSize(size);
    }
    else
    {
        NodeLoader::onHandlePropTypeSize(node, parent, propertyName, size, reader);
    }
}

void Scale9SpriteLoader::onHandlePropTypeFloat(engine::Node* node, engine::Node* parent,
                                               const char* propertyName, float value, LBReader* reader)
{
    auto* sprite = dynamic_cast<engine::ui::Scale9Sprite*>(node);
    // A pointer to the setter lets the four insets share one type check, one range check and one
    // call at the end. It stays null when the name is not an inset.
    void (engine::ui::Scale9Sprite::*setInset)(float) = nullptr;
    if (std::strcmp(propertyName, "insetLeft") == 0)
    {
        setInset = &engine::ui::Scale9Sprite::setInsetLeft;
    }
    else if (std::strcmp(propertyName, "insetTop") == 0)
    {
        setInset = &engine::ui::Scale9Sprite::setInsetTop;
    }
    else if (std::strcmp(propertyName, "insetRight") == 0)
    {
        setInset = &engine::ui::Scale9Sprite::setInsetRight;
    }
    else if (std::strcmp(propertyName, "insetBottom") == 0)
    {
        setInset = &engine::ui::Scale9Sprite::setInsetBottom;
    }
    // Either case means the property is not ours, so the value goes on unchecked by this loader.
    if (sprite == nullptr || setInset == nullptr)
    {
        NodeLoader::onHandlePropTypeFloat(node, parent, propertyName, value, reader);
        return;
    }
    if (!isSaneLength(value))
    {
        engine::log("Scale9Sprite: %s %g ignored", propertyName, static_cast<double>(value));
        return;
    }
    (sprite->*setInset)(value);
}

} // namespace layoutreader
