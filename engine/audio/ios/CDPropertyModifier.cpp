/*
 * Moves a sound property from a start to an end value as the caller feeds in time fractions. The
 * caller drives modify, which asks the interpolator for a value and hands it to the virtual setter
 * of the concrete class; once t reaches 1 the end value is written and stopTarget may follow.
 * Source modifiers hold a reference on their target, while those for the engine and the long-audio
 * channel keep a plain pointer, so that target must outlive them. A null target reads as 0 and
 * ignores writes.
 */
#include "engine/audio/ios/CDPropertyModifier.h"

#include "engine/audio/ios/CDLongAudioSource.h"
#include "engine/audio/ios/CDSoundEngine.h"
#include "engine/audio/ios/CDSoundSource.h"

CDPropertyModifier::CDPropertyModifier(int interpolationType, float startVal, float endVal)
    : CDPropertyModifier(nullptr, interpolationType, startVal, endVal)
{
}

CDPropertyModifier::CDPropertyModifier(engine::Ref* retainedTarget, int interpolationType, float startVal,
                                       float endVal)
    : _retainedTarget(retainedTarget), _interpolator(interpolationType, startVal, endVal)
{
    if (_retainedTarget)
        _retainedTarget->retain();
}

CDPropertyModifier::~CDPropertyModifier()
{
    if (_retainedTarget)
        _retainedTarget->release();
}

void CDPropertyModifier::modify(float t)
{
    if (t < 1.0f)
    {
        setTargetProperty(_interpolator.interpolate(t));
        return;
    }
    // Writing end() itself lands exactly on the end value even when the last step overshoots, say
    // from t = 0.97 to 1.04. Each further call with t >= 1 writes and stops again.
    setTargetProperty(_interpolator.end());
    if (_stopTargetWhenComplete)
        stopTarget();
}

// The target goes to the base as well, which retains it until the destructor; the panner and the
// pitch bender inherit this constructor and stopTarget.
CDSoundSourceFader::CDSoundSourceFader(CDSoundSource* target, int interpolationType, float startVal,
                                       float endVal)
    : CDPropertyModifier(target, interpolationType, startVal, endVal), _target(target)
{
}

float CDSoundSourceFader::getTargetProperty() const
{
    return _target ? _target->gain() : 0.0f;
}

void CDSoundSourceFader::setTargetProperty(float value)
{
    if (_target)
        _target->setGain(value);
}

void CDSoundSourceFader::stopTarget()
{
    if (_target)
        _target->stop();
}

float CDSoundSourcePanner::getTargetProperty() const
{
    return _target ? _target->pan() : 0.0f;
}

void CDSoundSourcePanner::setTargetProperty(float value)
{
    if (_target)
        _target->setPan(value);
}

float CDSoundSourcePitchBender::getTargetProperty() const
{
    return _target ? _target->pitch() : 0.0f;
}

void CDSoundSourcePitchBender::setTargetProperty(float value)
{
    if (_target)
        _target->setPitch(value);
}

CDSoundEngineFader::CDSoundEngineFader(CDSoundEngine* target, int interpolationType, float startVal,
                                       float endVal)
    : CDPropertyModifier(interpolationType, startVal, endVal), _target(target)
{
}

float CDSoundEngineFader::getTargetProperty() const
{
    return _target ? _target->masterGain() : 0.0f;
}

void CDSoundEngineFader::setTargetProperty(float value)
{
    if (_target)
        _target->setMasterGain(value);
}

void CDSoundEngineFader::stopTarget()
{
    if (_target)
        _target->stopAllSounds();
}

CDLongAudioSourceFader::CDLongAudioSourceFader(CDLongAudioSource* target, int interpolationType,
                                               float startVal, float endVal)
    : CDPropertyModifier(interpolationType, startVal, endVal), _target(target)
{
}

float CDLongAudioSourceFader::getTargetProperty() const
{
    return _target ? _target->volume() : 0.0f;
}

void CDLongAudioSourceFader::setTargetProperty(float value)
{
    if (_target)
        _target->setVolume(value);
}

void CDLongAudioSourceFader::stopTarget()
{
    if (_target)
        _target->pause();
}
