/*
 * Wraps a single OpenAL source, with each accessor talking to AL directly and then storing
 * alGetError, so the last error always belongs to the latest AL call. Three things are kept here
 * instead of in AL: the mute flag with its saved gain, the enabled flag that only play consults,
 * and the sound id. Buffer attachment, duration and release go back through the engine pointer,
 * which is tested first because the handle can outlive the engine.
 */
#include "engine/audio/ios/CDSoundSource.h"

#include "engine/audio/ios/CDSoundEngine.h"
#include "engine/platform/NotificationCenter.h"

#include <AL/al.h>
#include <AL/alc.h>

CDSoundSource::CDSoundSource(uint32_t sourceId, int sourceIndex, CDSoundEngine* engine)
    : _sourceId(sourceId), _sourceIndex(sourceIndex), _engine(engine)
{
    _preMuteGain = gain();
}

CDSoundSource::~CDSoundSource()
{
    if (_engine)
        _engine->soundSourcePreRelease(this);
}

float CDSoundSource::pitch()
{
    ALfloat value = 1.0f;
    alGetSourcef(_sourceId, AL_PITCH, &value);
    _lastError = alGetError();
    return value;
}

void CDSoundSource::setPitch(float pitch)
{
    alSourcef(_sourceId, AL_PITCH, pitch);
    _lastError = alGetError();
}

float CDSoundSource::gain()
{
    // While muted, the source itself holds gain 0, so the saved value is the one to report.
    if (_mute)
        return _preMuteGain;
    ALfloat value = 1.0f;
    alGetSourcef(_sourceId, AL_GAIN, &value);
    _lastError = alGetError();
    return value;
}

void CDSoundSource::setGain(float gain)
{
    if (_mute)
    {
        _preMuteGain = gain;
        return;
    }
    alSourcef(_sourceId, AL_GAIN, gain);
    _lastError = alGetError();
}

float CDSoundSource::pan()
{
    ALfloat x = 0.0f;
    ALfloat y = 0.0f;
    ALfloat z = 0.0f;
    alGetSource3f(_sourceId, AL_POSITION, &x, &y, &z);
    _lastError = alGetError();
    return x;
}

void CDSoundSource::setPan(float pan)
{
    alSource3f(_sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    _lastError = alGetError();
}

bool CDSoundSource::looping()
{
    ALint value = AL_FALSE;
    alGetSourcei(_sourceId, AL_LOOPING, &value);
    _lastError = alGetError();
    return value == AL_TRUE;
}

void CDSoundSource::setLooping(bool looping)
{
    alSourcei(_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    _lastError = alGetError();
}

bool CDSoundSource::isPlaying()
{
    ALint state = AL_STOPPED;
    alGetSourcei(_sourceId, AL_SOURCE_STATE, &state);
    _lastError = alGetError();
    return state == AL_PLAYING;
}

bool CDSoundSource::play()
{
    if (!_enabled)
        return false;
    // Clears any error left by earlier calls, so that the one read after alSourcePlay belongs to
    // this play.
    alGetError();
    alSourcePlay(_sourceId);
    _lastError = alGetError();
    if (_lastError != AL_NO_ERROR)
    {
        // A failed play with no current context is announced, so listeners can tell it from an
        // ordinary source error.
        if (!alcGetCurrentContext())
        {
            if (engine::NotificationCenter* center = engine::NotificationCenter::defaultCenter())
                center->postNotificationName(kCDN_BadAlContext);
        }
        return false;
    }
    return true;
}

bool CDSoundSource::stop()
{
    alSourceStop(_sourceId);
    _lastError = alGetError();
    return _lastError == AL_NO_ERROR;
}

bool CDSoundSource::pause()
{
    alSourcePause(_sourceId);
    _lastError = alGetError();
    return _lastError == AL_NO_ERROR;
}

bool CDSoundSource::rewind()
{
    alSourceRewind(_sourceId);
    _lastError = alGetError();
    return _lastError == AL_NO_ERROR;
}

void CDSoundSource::setSoundId(int soundId)
{
    if (_engine)
        _engine->soundSourceAttachToBuffer(this, soundId);
}

float CDSoundSource::durationInSeconds() const
{
    return _engine ? _engine->bufferDurationInSeconds(_soundId) : -1.0f;
}

void CDSoundSource::setMute(bool mute)
{
    if (mute == _mute)
        return;
    if (mute)
    {
        // Must run before the flag is set, since gain() returns the old saved value once _mute is
        // true.
        _preMuteGain = gain();
        alSourcef(_sourceId, AL_GAIN, 0.0f);
        _lastError = alGetError();
        _mute = true;
    }
    else
    {
        // The flag drops first, or setGain would only store the value again. Muting at 0.8,
        // setting 0.5 while muted, then unmuting writes 0.5.
        _mute = false;
        setGain(_preMuteGain);
    }
}

void CDSoundSource::setEnabled(bool enabled)
{
    if (enabled == _enabled)
        return;
    // Disabling stops the source; enabling again restarts nothing.
    _enabled = enabled;
    if (!enabled)
        stop();
}
