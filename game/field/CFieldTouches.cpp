/*
 * Counts the fingers on the field and picks the gesture from that count: one finger presses and
 * pans, two pinch, and the lift of the last one decides between tap and fling. The count, the
 * recent drag points and the last pinch distance carry over between events. The fling is the
 * travel across those points, which update() discards once the finger has rested.
 */
#include "game/field/CFieldTouches.h"

#include "engine/core/EventListenerTouch.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/Touch.h"
#include "engine/scene/Node.h"
#include "engine/scene/TMXTiledMap.h"
#include "game/field/CFieldGrid.h"
#include "game/field/CFieldOverlays.h"
#include "game/field/CFieldScroll.h"
#include "game/field/CMapSceneCallbacks.h"

#include <algorithm>

CFieldTouches::CFieldTouches(const CFieldGrid& grid, CFieldScroll& scroll, CFieldOverlays& overlays)
    : mGrid(grid), mScroll(scroll), mOverlays(overlays)
{
}

CFieldTouches::~CFieldTouches()
{
    // The listener's callbacks capture this object, so they must be gone before it is. Both
    // pointers are null if listen() was not called.
    if (mpTouchListener && mpDispatcher)
    {
        mpDispatcher->removeEventListener(mpTouchListener);
    }
}

void CFieldTouches::listen(engine::Node* owner)
{
    mpDispatcher = owner->getEventDispatcher();
    mpTouchListener = engine::EventListenerTouchAllAtOnce::create();
    mpTouchListener->onTouchesBegan = [this](const std::vector<engine::Touch*>& touches, engine::Event*)
    { onTouchesBegan(touches); };
    mpTouchListener->onTouchesMoved = [this](const std::vector<engine::Touch*>& touches, engine::Event*)
    { onTouchesMoved(touches); };
    mpTouchListener->onTouchesEnded = [this](const std::vector<engine::Touch*>& touches, engine::Event*)
    { onTouchesEnded(touches); };
    // A touch the system takes away ends like a lifted one; otherwise the count would never fall back to 0
    // and no later finger could press again.
    mpTouchListener->onTouchesCancelled = [this](const std::vector<engine::Touch*>& touches, engine::Event*)
    { onTouchesEnded(touches); };
    mpDispatcher->addEventListenerWithSceneGraphPriority(mpTouchListener, owner);
}

void CFieldTouches::singleTouchBegan(engine::Touch* touch)
{
    if (mpMapScene)
    {
        mpMapScene->onFieldTouchDown();
    }
    CMapData cell;
    // A finger beside the map's cells presses nothing.
    if (mGrid.findCellAt(touch->getLocation(), cell) && (cell.isLand || cell.objectType != 0))
    {
        if (mpMapScene)
        {
            mpMapScene->onFieldTouchBegan(cell, touch->getLocation());
        }
    }
    else
    {
        mOverlays.hidePops();
    }
    // A finger on the map stops the glide left by the last fling, whether or not it hit a cell.
    mScroll.setVelocity(engine::Vec2::ZERO);
}

void CFieldTouches::onTouchesBegan(const std::vector<engine::Touch*>& touches)
{
    if (touches.empty())
    {
        return;
    }
    // The finger takes the map over from a running reveal slide.
    mScroll.stopSlide();
    // Two fingers landing in one event take the count straight to 2, so no press starts and the
    // scene gets only the cancel.
    mTouchCount += static_cast<unsigned>(touches.size());
    if (mTouchCount == 1)
    {
        singleTouchBegan(touches.front());
    }
    else if (mpMapScene)
    {
        mpMapScene->onFieldTouchCancelled();
    }
}

void CFieldTouches::onTouchesMoved(const std::vector<engine::Touch*>& touches)
{
    if (touches.empty())
    {
        return;
    }
    if (mTouchCount == 2 && touches.size() == 2)
    {
        const float distance = touches[0]->getLocation().distance(touches[1]->getLocation());
        // A distance of 0 means the pinch has just begun: the first event only records the spread,
        // as there is nothing to compare it with. After that, a spread growing from 300 to 340
        // points adds 0.2 to the scale.
        if (mPinchDistance != 0.0f)
        {
            mScroll.zoomBy((distance - mPinchDistance) / 200.0f);
            mOverlays.hidePops();
        }
        mPinchDistance = distance;
        return;
    }
    if (mTouchCount != 1)
    {
        return;
    }
    engine::Touch* touch = touches.front();
    const float squared = touch->getLocation().distanceSquared(touch->getStartLocation());
    // At most five points are kept, so a fling reflects the end of the drag rather than its whole
    // path.
    if (mTouchPoints.size() > 4)
    {
        mTouchPoints.pop_front();
    }
    mTouchPoints.push_back(touch->getLocation());
    // Each move restarts the 0.1 s rest period after which update() drops the points.
    mTouchIdleTimer = CTimer(0.1f, false);
    if (mpMapScene)
    {
        mpMapScene->onFieldDragged();
    }
    engine::Vec2 position = mGrid.getTiledMap()->getPosition() + touch->getDelta();
    mScroll.setFieldPosition(position);
    // The slop is compared squared, which saves a root: a finger 10 by 10 points from its start
    // gives 200 and keeps the press, 15 by 10 gives 325 and cancels it. The map pans in both
    // cases.
    if (squared >= kTapSlopSquared && mpMapScene)
    {
        mpMapScene->onFieldTouchCancelled();
    }
}

void CFieldTouches::onTouchesEnded(const std::vector<engine::Touch*>& touches)
{
    if (touches.empty())
    {
        return;
    }
    const unsigned lifted = static_cast<unsigned>(touches.size());
    const bool last = mTouchCount <= lifted;
    // The subtraction is capped because the count is unsigned: lifting more touches than were
    // counted would wrap it to a huge value.
    mTouchCount -= std::min(lifted, mTouchCount);
    if (!last)
    {
        return;
    }
    engine::Touch* touch = touches.front();
    const engine::Vec2 start = mGrid.getGridPosition(touch->getStartLocation());
    const engine::Vec2 end = mGrid.getGridPosition(touch->getLocation());
    // A tap needs the first and last location in the same grid cell. The scene hears of it before
    // onFieldTouchEnded.
    if (start.x == end.x && start.y == end.y && mpMapScene)
    {
        mpMapScene->onFieldTapped();
    }
    // With five points, the first and last 40 apart, the map glides off at 8 points per frame.
    // Fewer than two points, as after a rest, leave it still.
    mScroll.setVelocity(mTouchPoints.size() >= 2 ? (mTouchPoints.back() - mTouchPoints.front()) * 0.2f
                                                 : engine::Vec2::ZERO);
    mTouchPoints.clear();
    if (mpMapScene)
    {
        mpMapScene->onFieldTouchEnded();
    }
    mPinchDistance = 0.0f;
}

void CFieldTouches::update(float dt)
{
    mTouchIdleTimer.update(dt);
    // The duration is tested first, so a timer of zero length neither divides by zero nor clears
    // the points.
    if (mTouchIdleTimer.getDuration() > 0.0f &&
        mTouchIdleTimer.getElapsed() / mTouchIdleTimer.getDuration() >= 1.0f)
    {
        mTouchIdleTimer = CTimer();
        mTouchPoints.clear();
    }
}
