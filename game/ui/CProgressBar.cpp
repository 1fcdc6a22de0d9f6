/*
 * Builds a horizontal gauge from four CGaugeSprite children that share one left edge. Changes of
 * width and ratio both end in layout(), which works out all four parts again from mWidth and
 * mRatio, so the two setters can be called in either order. Both need init() to have succeeded,
 * because it creates the children they resize.
 */
#include "game/ui/CProgressBar.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "game/common/NodeUtility.h"
#include "game/ui/CGaugeSprite.h"

#include <algorithm>
#include <new>

namespace
{

const float kCap = 16.0f;
const float kInitialWidth = 100.0f;
const int kFlashTag = 1;

CGaugeSprite* makeGauge(const char* frame)
{
    CGaugeSprite* gauge = CGaugeSprite::create();
    gauge->setup(frame, kCap);
    gauge->mAlignment = CGaugeSprite::kAlignLeft;
    gauge->update();
    return gauge;
}

void fit(CGaugeSprite* gauge, float width, float x)
{
    gauge->mGaugeWidth = width;
    gauge->update();
    gauge->setPosition(x, 0.0f);
}

} // namespace

CProgressBar::CProgressBar() = default;

CProgressBar* CProgressBar::create()
{
    return createInitialized<CProgressBar>();
}

bool CProgressBar::init()
{
    if (!engine::Node::init())
    {
        return false;
    }
    mpFrame = makeGauge("gauge_common_frame.png");
    mpBar = makeGauge("gauge_common_bar.png");
    mpBack = makeGauge("gauge_common_bar.png");
    mpFlash = makeGauge("gauge_common_bar.png");
    mpFlash->setColor(engine::Color3B::WHITE);
    mpFlash->setOpacity(0);
    // The adding order stacks the parts: back lowest, then the fill, the flash and the frame on
    // top.
    addChild(mpBack);
    addChild(mpBar);
    addChild(mpFlash);
    addChild(mpFrame);
    // Must be set before layout(), which reads it. The ratio is still 0 here, so the fill and the
    // flash start hidden.
    mWidth = kInitialWidth;
    layout();
    return true;
}

void CProgressBar::setWidth(float width)
{
    mWidth = width;
    layout();
}

void CProgressBar::setBackColor(const engine::Color3B& color)
{
    mpBack->setColor(color);
}

void CProgressBar::setBarColor(const engine::Color3B& color)
{
    mpBar->setColor(color);
}

void CProgressBar::setRatio(float ratio)
{
    // NaN fails both comparisons and reads as empty.
    mRatio = ratio >= 1.0f ? 1.0f : (ratio > 0.0f ? ratio : 0.0f);
    layout();
}

void CProgressBar::flash()
{
    // A second flash within the second would otherwise leave the older fade running, pulling the
    // opacity down alongside the new one.
    mpFlash->stopActionByTag(kFlashTag);
    mpFlash->setOpacity(255);
    engine::Action* fade = engine::EaseSineIn::create(engine::FadeTo::create(1.0f, 0));
    fade->setTag(kFlashTag);
    mpFlash->runAction(fade);
}

void CProgressBar::setOpacity(GLubyte opacity)
{
    engine::Node::setOpacity(opacity);
    // The flash is left out on purpose: at opacity 255 it would cover the fill in white until the
    // next fade.
    mpBack->setOpacity(opacity);
    mpBar->setOpacity(opacity);
    mpFrame->setOpacity(opacity);
}

void CProgressBar::layout()
{
    // The gauges are left-aligned, so each starts half a width left of the node: a width of 100
    // spans -50 to 50.
    const float x = -mWidth / 2.0f;
    fit(mpBack, mWidth, x);
    fit(mpFrame, mWidth, x);
    fit(mpBar, mWidth, x);
    fit(mpFlash, mWidth, x);
    const bool filled = mRatio > 0.0f;
    mpBar->setVisible(filled);
    mpFlash->setVisible(filled);
    if (filled)
    {
        // A small ratio still shows a visible stub: at width 100, 0.05 gives 5 and is drawn 20
        // wide, while 0.5 gives 50. Only a ratio of 0 hides the fill.
        const float fill = std::max(kMinimumFill, mWidth * mRatio);
        fit(mpBar, fill, x);
        fit(mpFlash, fill, x);
    }
}
