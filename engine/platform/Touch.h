#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Vec2.h"

namespace engine
{

// One finger from touch-down to lift. Points are kept as the view reported them: design points with the
// origin at the top left of the design area and y growing downwards; the location getters convert to GL
// coordinates (origin bottom left, y up) through the Director.
class Touch : public Ref
{
public:
    Touch() = default;

    // Id = slot; previous = current; current = (x, y). The first call also captures the start point, so a
    // touch that has just begun has no delta.
    void setTouchInfo(int id, float x, float y);

    int getID() const { return _id; }

    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }

    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    Vec2 getDelta() const;

private:
    int _id = 0;
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
};

} // namespace engine
