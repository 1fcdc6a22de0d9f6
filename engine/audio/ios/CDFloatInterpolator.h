#pragma once

enum tCDInterpolationType
{
    kIT_Linear = 0,
    kIT_SCurve = 1,
    kIT_Exponential = 2,
};

// A value between a start and an end along one of three curves, for t from 0 to 1.
class CDFloatInterpolator
{
public:
    CDFloatInterpolator(int type, float startVal, float endVal);

    // `end` from t = 1 on; 0 for an unknown curve.
    float interpolate(float t) const;

    float start() const { return _start; }
    void setStart(float start) { _start = start; }
    float end() const { return _end; }
    void setEnd(float end) { _end = end; }
    int interpolationType() const { return _interpolationType; }
    void setInterpolationType(int type) { _interpolationType = type; }

private:
    float _start;
    float _end;
    int _interpolationType;
};
