/*
 * Positions, zooms and glides the tile map within bounds that depend on its current scale, the
 * window and the banner height. Drags, ratio changes and glide frames end in the same clamp, while
 * a slide runs as a tagged action on the map. The lower bound is worked out afresh at each use, so
 * a new scale counts at once.
 */
#include "game/field/CFieldScroll.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/TMXTiledMap.h"
#include "game/common/Utility.h"
#include "game/savedata/CSavedataUtility.h"

#include <algorithm>
#include <cmath>

engine::Vec2 CFieldScroll::getMinFieldPosition() const
{
    const engine::Size content = mpTiledMap->getContentSize();
    const float scale = mpTiledMap->getScale();
    const CSavedataUtility* utility = CSavedataUtility::sharedInstance();
    const float banner = utility ? utility->getAdBannerHeight() : 0.0f;
    return engine::Vec2(getDesignWidth() - content.width * scale,
                        getWindowHeight() - content.height * scale - kTopMargin - banner);
}

engine::Vec2 CFieldScroll::clampFieldPosition(const engine::Vec2& position) const
{
    const engine::Vec2 low = getMinFieldPosition();
    return engine::Vec2(std::max(low.x, std::min(position.x, 0.0f)),
                        std::max(low.y, std::min(position.y, kBottomLimit)));
}

void CFieldScroll::setFieldPosition(engine::Vec2& position)
{
    position = clampFieldPosition(position);
    mpTiledMap->setPosition(position);
}

engine::Vec2 CFieldScroll::getScrollRatio() const
{
    const engine::Vec2 low = getMinFieldPosition();
    const engine::Vec2 at = mpTiledMap->getPosition();
    // An empty range has no share to keep: it reads as the start.
    const float rx = low.x < 0.0f ? (0.0f - at.x) / (0.0f - low.x) : 0.0f;
    const float ry = low.y < kBottomLimit ? (kBottomLimit - at.y) / (kBottomLimit - low.y) : 0.0f;
    return engine::Vec2(rx, ry);
}

void CFieldScroll::setScrollRatio(const engine::Vec2& ratio)
{
    const engine::Vec2 low = getMinFieldPosition();
    const engine::Vec2 high(0.0f, kBottomLimit);
    engine::Vec2 position(low.x + (high.x - low.x) * (1.0f - ratio.x),
                          low.y + (high.y - low.y) * (1.0f - ratio.y));
    setFieldPosition(position);
}

void CFieldScroll::zoomTo(float scale)
{
    stopSlide();
    // Read before setScale, because the ratio depends on the bound at the old scale. If low.x goes
    // from -160 to -360, a map at x -40 keeps its ratio of 0.25 and lands at -90.
    const engine::Vec2 ratio = getScrollRatio();
    mpTiledMap->setScale(scale);
    setScrollRatio(ratio);
}

void CFieldScroll::zoomBy(float delta)
{
    zoomTo(std::min(kMaxScale, std::max(kMinScale, mpTiledMap->getScale() + delta)));
}

bool CFieldScroll::zoomIn()
{
    // From 4.0 the target is 5.0 and the limit is reported; from 3.5 the map goes to 4.5 and the
    // result is false.
    const float target = mpTiledMap->getScale() + 1.0f;
    zoomTo(target >= kMaxScale ? kMaxScale : target);
    return target >= kMaxScale;
}

bool CFieldScroll::zoomOut()
{
    const float target = mpTiledMap->getScale() - 1.0f;
    zoomTo(target <= kMinScale ? kMinScale : target);
    return target <= kMinScale;
}

void CFieldScroll::slideTo(const engine::Vec2& target)
{
    stopSlide();
    engine::Action* slide = engine::EaseSineOut::create(engine::MoveTo::create(0.25f, target));
    slide->setTag(kRevealActionTag);
    mpTiledMap->runAction(slide);
}

void CFieldScroll::stopSlide()
{
    mpTiledMap->stopActionByTag(kRevealActionTag);
}

void CFieldScroll::update(float dt)
{
    // The factor stops at 0 for frames of half a second or longer, which would otherwise reverse
    // the glide. A frame of 0.1 s keeps 0.8 of the speed.
    const float decay = 2.0f * dt > 1.0f ? 0.0f : 1.0f - 2.0f * dt;
    mVelocity = mVelocity * decay;
    if (std::fabs(mVelocity.x) < 1.0f)
    {
        mVelocity.x = 0.0f;
    }
    if (std::fabs(mVelocity.y) < 1.0f)
    {
        mVelocity.y = 0.0f;
    }
    engine::Vec2 position = mpTiledMap->getPosition() + mVelocity;
    setFieldPosition(position);
}
