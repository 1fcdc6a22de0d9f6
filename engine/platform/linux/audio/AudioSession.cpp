/*
 * Keeps the audio session's category and active flag in memory and passes interruptions on to the
 * players and the delegate.
 */
#include "engine/platform/audio/AudioSession.h"

#include "engine/platform/audio/AudioPlayer.h"

#include <new>

namespace engine
{

AudioSession* AudioSession::sharedInstance()
{
    static AudioSession* session = new (std::nothrow) AudioSession();
    return session;
}

bool AudioSession::setCategory(const std::string& category)
{
    if (category.empty())
        return false;
    _category = category;
    return true;
}

bool AudioSession::setActive(bool active)
{
    ++_activationRequests;
    // Each failure left in _failingActivations uses up one call and leaves _active as it was: with
    // 2 set, two calls return false and the third takes effect.
    if (_failingActivations > 0)
    {
        --_failingActivations;
        return false;
    }
    _active = active;
    return true;
}

void AudioSession::beginInterruption()
{
    AudioPlayer::interruptAll();
    if (_delegate)
        _delegate->beginInterruption();
}

void AudioSession::endInterruption()
{
    // The delegate goes before the players here, the reverse of beginInterruption.
    if (_delegate)
        _delegate->endInterruption();
    AudioPlayer::endInterruptionAll();
}

void AudioSession::reset()
{
    // _delegate is not touched, so a registered delegate outlives a reset.
    _category.clear();
    _active = false;
    _activationRequests = 0;
    _failingActivations = 0;
    _otherAudioPlaying = false;
    _audioRoute = "Speaker";
}

} // namespace engine
