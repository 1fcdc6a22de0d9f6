#pragma once

#include "engine/math/Vec2.h"
#include "game/common/CTimer.h"

#include <deque>
#include <vector>

namespace engine
{
class EventDispatcher;
class EventListenerTouchAllAtOnce;
class Node;
class Touch;
} // namespace engine

class CFieldGrid;
class CFieldOverlays;
class CFieldScroll;
class CMapSceneCallbacks;

// The field's fingers: one all-at-once listener that turns touches into a press on a cell, a drag that pans
// (and leaves a fling behind), a tap and a two-finger pinch zoom, and reports them to the map scene in the
// order they happen. It owns the listener and the touches' state; it moves the map through the scroll and
// closes the pops through the overlays.
class CFieldTouches
{
public:
    CFieldTouches(const CFieldGrid& grid, CFieldScroll& scroll, CFieldOverlays& overlays);
    ~CFieldTouches();

    // Listens to the touches that reach the node, with its place in the scene graph.
    void listen(engine::Node* owner);
    void setMapScene(CMapSceneCallbacks* scene) { mpMapScene = scene; }

    void onTouchesBegan(const std::vector<engine::Touch*>& touches);
    void onTouchesMoved(const std::vector<engine::Touch*>& touches);
    void onTouchesEnded(const std::vector<engine::Touch*>& touches);
    // One frame: the drag's points go stale after a rest.
    void update(float dt);

    unsigned getTouchCount() const { return mTouchCount; }

    static constexpr float kTapSlopSquared = 300.0f;

private:
    void singleTouchBegan(engine::Touch* touch);

    const CFieldGrid& mGrid;
    CFieldScroll& mScroll;
    CFieldOverlays& mOverlays;
    CMapSceneCallbacks* mpMapScene = nullptr;
    engine::EventDispatcher* mpDispatcher = nullptr;
    engine::EventListenerTouchAllAtOnce* mpTouchListener = nullptr;
    std::deque<engine::Vec2> mTouchPoints;
    CTimer mTouchIdleTimer;
    unsigned mTouchCount = 0;
    float mPinchDistance = 0.0f;
};
