/*
 * Draws a bar of variable width by showing one sprite frame three times, each sprite cropped to
 * its own slice. setup makes and crops the sprites; update then reads the width and alignment the
 * caller has set and lays the parts out along the node's x axis. Only the middle is scaled, so the
 * caps keep their shape. A new width or alignment shows once update is called again.
 */
#include "game/ui/CGaugeSprite.h"
#include "game/common/NodeUtility.h"

#include "engine/scene/Sprite.h"

#include <algorithm>
#include <new>

CGaugeSprite* CGaugeSprite::create()
{
    return createInitialized<CGaugeSprite>();
}

void CGaugeSprite::setup(const char* frameName, float capWidth)
{
    mpLeft = engine::Sprite::createWithSpriteFrameName(frameName);
    mpRight = engine::Sprite::createWithSpriteFrameName(frameName);
    mpMiddle = engine::Sprite::createWithSpriteFrameName(frameName);
    if (mpLeft == nullptr || mpRight == nullptr || mpMiddle == nullptr)
    {
        // The parts are either all set or all null, which lets update test mpMiddle alone.
        mpLeft = mpRight = mpMiddle = nullptr;
        return;
    }
    // Crops are offset by the frame's place in its texture. A frame 60 wide at x 100 with caps of
    // 10 is cut at 100-110, 110-150 and 150-160.
    const engine::Rect frame = mpLeft->getTextureRect();
    mpLeft->setTextureRect(engine::Rect(frame.origin.x, frame.origin.y, capWidth, frame.size.height));
    mpLeft->setAnchorPoint(engine::Vec2(1.0f, 0.5f));
    mpRight->setTextureRect(engine::Rect(frame.origin.x + frame.size.width - capWidth, frame.origin.y,
                                         capWidth, frame.size.height));
    mpRight->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
    mpMiddle->setTextureRect(engine::Rect(frame.origin.x + capWidth, frame.origin.y,
                                          frame.size.width - 2.0f * capWidth, frame.size.height));
    mpMiddle->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    addChild(mpLeft);
    addChild(mpRight);
    addChild(mpMiddle);
    mCapWidth = capWidth;
}

float CGaugeSprite::getMiddleWidth() const
{
    // Without the floor, a bar narrower than its two caps would get a negative scale and a
    // mirrored middle. At 0 the caps still keep their full size.
    return std::max(0.0f, mGaugeWidth - 2.0f * mCapWidth);
}

void CGaugeSprite::update()
{
    if (mpMiddle == nullptr)
    {
        return;
    }
    const float m = getMiddleWidth();
    const float cap = mCapWidth;
    // For width 100 and cap 10, m is 80: the bar spans 0 to 100, -50 to 50 or -100 to 0.
    switch (mAlignment)
    {
    case kAlignLeft:
        mpLeft->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
        mpLeft->setPosition(0.0f, 0.0f);
        mpMiddle->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
        mpMiddle->setPosition(cap, 0.0f);
        mpRight->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
        mpRight->setPosition(cap + m, 0.0f);
        break;
    case kAlignCenter:
        mpLeft->setAnchorPoint(engine::Vec2(1.0f, 0.5f));
        mpLeft->setPosition(-m / 2.0f, 0.0f);
        mpMiddle->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        mpMiddle->setPosition(0.0f, 0.0f);
        mpRight->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
        mpRight->setPosition(m / 2.0f, 0.0f);
        break;
    case kAlignRight:
        mpLeft->setAnchorPoint(engine::Vec2(1.0f, 0.5f));
        mpLeft->setPosition(-(m + cap), 0.0f);
        mpMiddle->setAnchorPoint(engine::Vec2(1.0f, 0.5f));
        mpMiddle->setPosition(-cap, 0.0f);
        mpRight->setAnchorPoint(engine::Vec2(1.0f, 0.5f));
        mpRight->setPosition(0.0f, 0.0f);
        break;
    default:
        break;
    }
    const float textureWidth = mpMiddle->getTextureRect().size.width;
    // A cropped middle 40 wide shown at 80 is scaled by 2. The test avoids dividing by zero when
    // the caps take up the whole frame.
    mpMiddle->setScaleX(textureWidth > 0.0f ? m / textureWidth : 0.0f);
}

void CGaugeSprite::setOpacity(GLubyte opacity)
{
    engine::Node::setOpacity(opacity);
    for (engine::Sprite* part : {mpLeft, mpMiddle, mpRight})
    {
        // The parts are null until setup has succeeded.
        if (part != nullptr)
        {
            part->setOpacity(opacity);
        }
    }
}

void CGaugeSprite::setColor(const engine::Color3B& color)
{
    engine::Node::setColor(color);
    for (engine::Sprite* part : {mpLeft, mpMiddle, mpRight})
    {
        if (part != nullptr)
        {
            part->setColor(color);
        }
    }
}
