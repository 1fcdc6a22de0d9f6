/*
 * Pairs an icon with a left-aligned label and writes an integer into it through a format picked by
 * each subclass. The subclasses differ only in that format and in the icon name they hand to
 * createIndicator(). The label starts empty, so no number appears until setValue() is called.
 */
#include "game/ui/CValueIndicator.h"

#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "game/common/NodeUtility.h"

#include <cstdio>
#include <new>

namespace
{

template <class T> T* createIndicator(const char* iconName)
{
    T* indicator = new (std::nothrow) T();
    if (indicator == nullptr)
    {
        return nullptr;
    }
    if (!indicator->init())
    {
        delete indicator;
        return nullptr;
    }
    // Has to follow init(), which creates the sprite whose frame is changed here.
    indicator->setIcon(iconName);
    // Handed to the autorelease pool only after init() has succeeded, which is why the failure
    // path above deletes directly.
    indicator->autorelease();
    return indicator;
}

} // namespace

bool CValueIndicator::init()
{
    // A starting image that createIndicator() replaces, but it must exist all the same: without it
    // init() fails for every kind of indicator.
    mpIcon = engine::Sprite::createWithSpriteFrameName("icon_godpoint.png");
    mpValueLabel = createBitmapFontLabel("", false);
    if (mpIcon == nullptr || mpValueLabel == nullptr)
    {
        return false;
    }
    mpIcon->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
    mpIcon->setScale(2.0f);
    addChild(mpIcon);
    mpValueLabel->setAlignment(engine::TextHAlignment::LEFT);
    mpValueLabel->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
    mpValueLabel->setScale(3.0f);
    mpValueLabel->setPosition(kLabelX, 0.0f);
    addChild(mpValueLabel);
    return true;
}

void CValueIndicator::setIcon(const char* frameName)
{
    setSpriteFrameByName(mpIcon, frameName);
}

void CValueIndicator::setValueColor(const engine::Color3B& color)
{
    mpValueLabel->setColor(color);
}

float CValueIndicator::getRightEdge() const
{
    // The label is anchored at its left and its content size is unscaled, so the width is
    // multiplied by the scale: 20 wide at scale 3 ends at 50 + 60 = 110.
    return mpValueLabel->getPositionX() + mpValueLabel->getContentSize().width * mpValueLabel->getScale();
}

void CValueIndicator::setValueText(const char* format, int value)
{
    char text[32];
    // Cuts the text at 31 characters; the longest 32-bit value with "GP" takes 13.
    std::snprintf(text, sizeof text, format, value);
    mpValueLabel->setString(text);
}

CStaminaIndicator* CStaminaIndicator::create()
{
    return createIndicator<CStaminaIndicator>("icon_stamina.png");
}

void CStaminaIndicator::setValue(int value)
{
    setValueText("%d", value);
}

CWingIndicator* CWingIndicator::create()
{
    return createIndicator<CWingIndicator>("icon_wing.png");
}

void CWingIndicator::setValue(int value)
{
    setValueText("%d", value);
}

CGodPointIndicator* CGodPointIndicator::create()
{
    return createIndicator<CGodPointIndicator>("icon_upgrade.png");
}

void CGodPointIndicator::setValue(int value)
{
    setValueText("%dGP", value);
}
