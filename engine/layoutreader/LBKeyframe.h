#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Value.h"

namespace layoutreader
{

// One keyframe of an animated property, callback channel or sound channel.
class LBKeyframe : public engine::Ref
{
public:
    LBKeyframe() = default;
    ~LBKeyframe() override;

    const engine::Value& getValue() const { return _value; }
    engine::Value& getValue() { return _value; }
    void setValue(const engine::Value& value) { _value = value; }

    // The sprite frame of a "displayFrame" keyframe; retained.
    engine::Ref* getObject() const { return _object; }
    void setObject(engine::Ref* object);

    float getTime() const { return _time; }
    void setTime(float time) { _time = time; }

    int getEasingType() const { return _easingType; }
    void setEasingType(int easingType) { _easingType = easingType; }

    float getEasingOpt() const { return _easingOpt; }
    void setEasingOpt(float easingOpt) { _easingOpt = easingOpt; }

private:
    engine::Value _value;
    engine::Ref* _object = nullptr;
    float _time = 0.0f;
    int _easingType = 0;
    float _easingOpt = 0.0f;
};

} // namespace layoutreader
