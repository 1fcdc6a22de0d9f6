#include "game/field/CMapPop.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cmath>

void runPopIn(engine::Node* body, float seconds)
{
    body->setVisible(true);
    body->setScale(0.0f);
    body->runAction(engine::EaseBackOut::create(engine::ScaleTo::create(seconds, 1.0f)));
}

void runHop(engine::Node* body)
{
    body->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::DelayTime::create(0.25f), engine::Place::create(engine::Vec2(0.0f, 8.0f)),
        engine::DelayTime::create(0.25f), engine::Place::create(engine::Vec2(0.0f, 0.0f)), nullptr)));
}

namespace
{
// The frame's rim, which the tail keeps clear of.
constexpr float kFrameRim = 8.0f;
} // namespace

bool CPopFramePlacement::placeFrame(engine::Node* frame, float dx, float below)
{
    if (frame == nullptr)
    {
        return false;
    }
    if (frame != mpPlacedFrame)
    {
        // The layout's place, and its tail: the sprite that hangs from the frame's bottom edge.
        mpPlacedFrame = frame;
        mFrameHome = frame->getPosition();
        mpTail = nullptr;
        for (engine::Node* child : frame->getChildren())
        {
            const engine::Rect box = child->getBoundingBox();
            if (dynamic_cast<engine::Sprite*>(child) != nullptr && box.getMaxY() <= kFrameRim &&
                box.getMinY() < 0.0f)
            {
                mpTail = child;
                mTailHome = child->getPosition();
                mTailScaleY = child->getScaleY();
                break;
            }
        }
    }
    const engine::Size size = frame->getContentSize();
    // Under the object, the frame mirrors its place above: as far under the object's foot as it stood over
    // the tip.
    frame->setPosition(mFrameHome.x + dx, below > 0.0f ? -below - mFrameHome.y - size.height : mFrameHome.y);
    if (mpTail == nullptr)
    {
        return true;
    }
    const float half = mpTail->getBoundingBox().size.width / 2.0f;
    const float x = std::max(kFrameRim + half, std::min(mTailHome.x - dx, size.width - kFrameRim - half));
    mpTail->setPosition(x, below > 0.0f ? size.height - mTailHome.y : mTailHome.y);
    mpTail->setScaleY(below > 0.0f ? -mTailScaleY : mTailScaleY);
    return std::fabs(x - (mTailHome.x - dx)) < 0.5f;
}
