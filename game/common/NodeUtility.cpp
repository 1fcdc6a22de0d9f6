/*
 * Helpers shared by the game's screens: swapping sprite frames by name, drawing nodes into image
 * files, making labels, handling touches and building small animations. The frame helpers go
 * through one cache lookup that logs a missing name and returns null, which they treat as nothing
 * to show. The two image writers share one off-screen drawing routine. No state is kept here
 * between calls; nodes and actions come from the engine's create functions.
 */
#include "game/common/NodeUtility.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/Animate.h"
#include "engine/actions/Animation.h"
#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/math/Geometry.h"
#include "engine/platform/Image.h"
#include "engine/platform/Touch.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/Label.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/common/Utility.h"

namespace
{

const char* const kTTFFont = "PixelMplus10-Regular.ttf";
const char* const kBitmapFont = "norascii8x8.fnt";
const char* const kBitmapFontAlternate = "norascii8x8r.fnt";

engine::SpriteFrame* cachedFrame(const std::string& name)
{
    engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (frame == nullptr)
    {
        engine::log("NodeUtility: no sprite frame %s", name.c_str());
    }
    return frame;
}

// Draws the node alone into a target of the size given and queues its save as a JPEG of that name.
void renderToFile(engine::Node* node, const engine::Size& size, const std::string& fileName)
{
    engine::RenderTexture* target =
        engine::RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
    if (target == nullptr)
    {
        engine::log("NodeUtility: no render target for %s", fileName.c_str());
        return;
    }
    target->setPosition(size.width / 2, size.height / 2);
    // The visit has to fall between begin and end to be drawn into the target, and the save comes
    // after end, when the drawing is complete.
    target->begin();
    node->visit();
    target->end();
    target->saveToFile(fileName, engine::Image::Format::JPG, true);
}

} // namespace

void setSpriteFrameByName(engine::Sprite* sprite, const std::string& name)
{
    // The lookup comes before the null test on the sprite, so a missing frame is logged even when
    // there is no sprite to change.
    engine::SpriteFrame* frame = cachedFrame(name);
    if (sprite != nullptr && frame != nullptr)
    {
        sprite->setSpriteFrame(frame);
    }
}

void setScale9SpriteFrameByName(engine::ui::Scale9Sprite* sprite, const std::string& name)
{
    engine::SpriteFrame* frame = cachedFrame(name);
    if (sprite == nullptr || frame == nullptr)
    {
        return;
    }
    // The size is read before the frame changes and set again afterwards, so the panel keeps its
    // dimensions and does not take on those of the new picture.
    const engine::Size size = sprite->getContentSize();
    sprite->setSpriteFrame(frame, engine::Rect::ZERO);
    sprite->setPreferredSize(size);
}

engine::Vec2 getRandomPointAround(const engine::Vec2& point, float range)
{
    // Two separate statements fix the order of the random draws, x then y; as arguments of one
    // call their order would be up to the compiler.
    const float x = getRandomFloatAround(point.x, range);
    const float y = getRandomFloatAround(point.y, range);
    return engine::Vec2(x, y);
}

void captureScreenshot()
{
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = director->getRunningScene();
    if (scene == nullptr)
    {
        return;
    }
    renderToFile(scene, director->getWinSize(), "screenshot.jpg");
}

void renderImageToFile(const std::string& name)
{
    engine::Sprite* sprite = engine::Sprite::create(name);
    if (sprite == nullptr)
    {
        return;
    }
    // The sprite stands at the origin, so its lower left corner must be its anchor. Anchored at
    // the centre, a 200 by 100 picture would have only its upper right 100 by 50 inside the
    // target.
    sprite->setAnchorPoint(engine::Vec2::ZERO);
    renderToFile(sprite, sprite->getContentSize(), name);
}

engine::Label* createTTFLabel(const std::string& text, unsigned size)
{
    return engine::Label::createWithTTF(text, kTTFFont, static_cast<float>(size), engine::Size::ZERO,
                                        engine::TextHAlignment::LEFT, engine::TextVAlignment::TOP);
}

engine::Label* createBitmapFontLabel(const std::string& text, bool alternate)
{
    engine::Label* label =
        engine::Label::createWithBMFont(alternate ? kBitmapFontAlternate : kBitmapFont, text,
                                        engine::TextHAlignment::CENTER, 0, engine::Vec2::ZERO);
    if (label != nullptr && label->getFontAtlas() != nullptr)
    {
        // Turns off smoothing on the font's pages so that the pixel letters stay sharp when
        // scaled. The setting belongs to the texture, so it applies to whatever else draws with
        // the same page.
        for (const auto& page : label->getFontAtlas()->getTextures())
        {
            page.second->setAliasTexParameters();
        }
    }
    return label;
}

int getLanguageCode()
{
    return 9;
}

engine::EventListenerTouchOneByOne*
addSwallowingTouchListener(engine::Node* node, std::function<bool(engine::Touch*, engine::Event*)> began)
{
    auto* listener = engine::EventListenerTouchOneByOne::create();
    // With swallowing on, a touch for which `began` returns true goes no further; returning false
    // leaves it to the listeners behind.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = std::move(began);
    // Tied to the node, so the listener's turn follows the node's place in the drawing order. It
    // is returned so that the caller can add the other touch callbacks.
    node->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
    return listener;
}

bool isTouchInFrame(engine::Node* frame, engine::Touch* touch)
{
    // In the node's own space its position, scale and rotation are already undone, so the plain
    // content size is the right box. On a frame 100 wide drawn at scale 2, a touch 150 points from
    // the left edge becomes 75 and counts as inside.
    const engine::Vec2 point = frame->convertTouchToNodeSpace(touch);
    const engine::Size& size = frame->getContentSize();
    return engine::Rect(0.0f, 0.0f, size.width, size.height).containsPoint(point);
}

void keepUntilFrameEnd(engine::Node* node)
{
    // The extra reference is given back when the autorelease pool is next cleared, so a node
    // removed from its parent inside its own callback lives until that callback is over.
    node->retain();
    node->autorelease();
}

engine::RepeatForever* createFrameLoop(std::initializer_list<const char*> frameNames, float delayPerFrame)
{
    engine::Animation* animation = engine::Animation::create();
    for (const char* name : frameNames)
    {
        // A missing frame is skipped and takes no time: four names at 0.1 s with one missing loop
        // in 0.3 s.
        if (engine::SpriteFrame* frame = cachedFrame(name))
        {
            animation->addSpriteFrame(frame);
        }
    }
    animation->setDelayPerUnit(delayPerFrame);
    return engine::RepeatForever::create(engine::Animate::create(animation));
}

void hopLetters(engine::Label* label)
{
    const int count = label->getStringLength();
    for (int i = 0; i < count; ++i)
    {
        engine::Sprite* letter = label->getLetter(i);
        // A position without a letter sprite is passed over but still counts in the delay, so the
        // wave crosses the gap at an even pace.
        if (letter == nullptr)
        {
            continue;
        }
        // Letter i waits 0.1 s times i, so the fifth starts after 0.4 s. Each then repeats a 2.2 s
        // cycle, a 0.2 s hop and a 2 s rest, and since the cycles are equally long the stagger
        // lasts. The endless part is started from a callback because a sequence needs actions of
        // finite length. The callback runs as the letter's own action, so the captured pointer is
        // still valid then.
        letter->runAction(engine::Sequence::create(
            engine::DelayTime::create(0.1f * static_cast<float>(i)),
            engine::CallFunc::create(
                [letter]
                {
                    letter->runAction(engine::RepeatForever::create(
                        engine::Sequence::create(engine::JumpBy::create(0.2f, engine::Vec2::ZERO, 4.0f, 1),
                                                 engine::DelayTime::create(2.0f), nullptr)));
                }),
            nullptr));
    }
}
