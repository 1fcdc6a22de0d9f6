#pragma once

#include "engine/audio/ios/CDFloatInterpolator.h"

class CDSoundSource;
class CDSoundEngine;
class CDLongAudioSource;

namespace engine
{
class Ref;
}

// Drives one float property of a target along an interpolator: `modify` with t from 0 to 1. At t >= 1 the
// end value is written and, when asked, the target is stopped. The base class has no property (reads 0).
class CDPropertyModifier
{
public:
    CDPropertyModifier(int interpolationType, float startVal, float endVal);
    virtual ~CDPropertyModifier();

    CDPropertyModifier(const CDPropertyModifier&) = delete;
    CDPropertyModifier& operator=(const CDPropertyModifier&) = delete;

    void modify(float t);

    float startValue() const { return _interpolator.start(); }
    void setStartValue(float value) { _interpolator.setStart(value); }
    float endValue() const { return _interpolator.end(); }
    void setEndValue(float value) { _interpolator.setEnd(value); }
    int interpolationType() const { return _interpolator.interpolationType(); }
    void setInterpolationType(int type) { _interpolator.setInterpolationType(type); }
    bool stopTargetWhenComplete() const { return _stopTargetWhenComplete; }
    void setStopTargetWhenComplete(bool stop) { _stopTargetWhenComplete = stop; }

    virtual float getTargetProperty() const { return 0.0f; }

protected:
    // Keeps a reference-counted target alive for the modifier's life.
    CDPropertyModifier(engine::Ref* retainedTarget, int interpolationType, float startVal, float endVal);

    virtual void setTargetProperty(float) {}
    virtual void stopTarget() {}

private:
    engine::Ref* _retainedTarget = nullptr;
    CDFloatInterpolator _interpolator;
    bool _stopTargetWhenComplete = false;
};

// Fades a source's gain; stops the source when complete (if asked).
class CDSoundSourceFader : public CDPropertyModifier
{
public:
    CDSoundSourceFader(CDSoundSource* target, int interpolationType, float startVal, float endVal);
    float getTargetProperty() const override;

protected:
    void setTargetProperty(float value) override;
    void stopTarget() override;
    CDSoundSource* _target;
};

// Moves a source's pan.
class CDSoundSourcePanner : public CDSoundSourceFader
{
public:
    using CDSoundSourceFader::CDSoundSourceFader;
    float getTargetProperty() const override;

protected:
    void setTargetProperty(float value) override;
};

// Bends a source's pitch.
class CDSoundSourcePitchBender : public CDSoundSourceFader
{
public:
    using CDSoundSourceFader::CDSoundSourceFader;
    float getTargetProperty() const override;

protected:
    void setTargetProperty(float value) override;
};

// Fades the engine's master gain; stops every sound when complete (if asked).
class CDSoundEngineFader : public CDPropertyModifier
{
public:
    CDSoundEngineFader(CDSoundEngine* target, int interpolationType, float startVal, float endVal);
    float getTargetProperty() const override;

protected:
    void setTargetProperty(float value) override;
    void stopTarget() override;

private:
    CDSoundEngine* _target;
};

// Fades a long-audio channel's volume; pauses it when complete (if asked).
class CDLongAudioSourceFader : public CDPropertyModifier
{
public:
    CDLongAudioSourceFader(CDLongAudioSource* target, int interpolationType, float startVal, float endVal);
    float getTargetProperty() const override;

protected:
    void setTargetProperty(float value) override;
    void stopTarget() override;

private:
    CDLongAudioSource* _target;
};
