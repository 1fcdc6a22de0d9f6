#pragma once

#include "engine/math/Vec2.h"

namespace engine
{
class TMXTiledMap;
} // namespace engine

// Where the field's tile map stands and how large: panning within the map's edges (kept clear of the top
// margin and the ad banner), zoom in steps and by pinch, the glide a fling leaves and the short slide that
// brings a pop into sight. It moves only the tile map.
class CFieldScroll
{
public:
    explicit CFieldScroll(engine::TMXTiledMap* tiledMap) : mpTiledMap(tiledMap) {}

    // Moves the tile map to the position, first brought within the map's edges (written back).
    void setFieldPosition(engine::Vec2& position);
    // The lowest position of the tile map at its scale (the highest is (0, kBottomLimit)).
    engine::Vec2 getMinFieldPosition() const;
    // The position within the map's edges nearest to the point.
    engine::Vec2 clampFieldPosition(const engine::Vec2& position) const;
    engine::Vec2 getScrollRatio() const;
    void setScrollRatio(const engine::Vec2& ratio);
    void zoomBy(float delta);
    // One step; true when the limit is reached.
    bool zoomIn();
    bool zoomOut();

    // Slides the tile map to the position, briefly; a finger or a zoom stops the slide.
    void slideTo(const engine::Vec2& target);
    void stopSlide();

    // The speed the last drag left (points per frame), which each frame's glide slows down.
    void setVelocity(const engine::Vec2& velocity) { mVelocity = velocity; }
    const engine::Vec2& getVelocity() const { return mVelocity; }
    // One frame of the glide.
    void update(float dt);

    static constexpr float kStartScale = 4.0f;
    static constexpr float kMinScale = 2.0f;
    static constexpr float kMaxScale = 5.0f;
    static constexpr float kTopMargin = 80.0f;
    static constexpr float kBottomLimit = 120.0f;
    static constexpr int kRevealActionTag = 10002;

private:
    void zoomTo(float scale);

    engine::TMXTiledMap* mpTiledMap = nullptr;
    engine::Vec2 mVelocity;
};
