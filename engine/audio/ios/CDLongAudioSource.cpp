/*
 * Plays one long audio file at a time through an engine::AudioPlayer and keeps volume, mute, loop
 * count and the paused and stopped flags on its own side. Because load() applies the kept settings
 * to each new player, they can be set before a file is loaded. Without a player, the calls only
 * update this state. The end of playback is passed on to the delegate.
 */
#include "engine/audio/ios/CDLongAudioSource.h"

#include "engine/audio/ios/CDAudioManager.h"
#include "engine/audio/ios/CDUtilities.h"
#include "engine/core/Log.h"

CDLongAudioSource::CDLongAudioSource() = default;

CDLongAudioSource::~CDLongAudioSource() = default;

void CDLongAudioSource::load(const std::string& filePath)
{
    if (_state == kLAS_Loaded && filePath == _filePath)
    {
        // The same file again: back to its start, and whoever loads it decides whether it plays.
        if (_player)
        {
            _player->stop();
            _player->setCurrentTime(0.0);
        }
        _paused = false;
        _stopped = true;
    }
    else
    {
        if (_state == kLAS_Loaded)
        {
            // The old player is destroyed before the new one is opened, so the two never exist
            // side by side.
            _player.reset();
            _filePath.clear();
        }
        _filePath = filePath;
        const std::string path = CDUtilities::fullPathFromRelativePath(filePath);
        std::string error;
        _player = engine::AudioPlayer::initWithContentsOfFile(path, &error);
        if (_player)
        {
            _player->prepareToPlay();
            _player->setDelegate(this);
            if (_delegate)
                _delegate->cdAudioSourceFileDidChange(this);
        }
        else
        {
            engine::log("audio: music \"%s\" not loaded: %s", filePath.c_str(), error.c_str());
        }
        _paused = false;
        // Unlike the same-file branch, this leaves _stopped false, so resume() can start the new
        // file without a play().
        _stopped = false;
    }
    if (_player)
    {
        // A muted channel stays silent whatever it loads.
        _player->setVolume(_mute ? 0.0f : _volume);
        _player->setNumberOfLoops(_numberOfLoops);
    }
    _state = kLAS_Loaded;
}

void CDLongAudioSource::play()
{
    if (!_enabled)
        return;
    // Clears the manager's mark, so a return to the application does not start this channel once
    // more.
    _systemPaused = false;
    _paused = false;
    _stopped = false;
    if (_player)
        _player->play();
}

void CDLongAudioSource::stop()
{
    _paused = false;
    // resume() does nothing while this is set; play() and rewind() clear it.
    _stopped = true;
    if (_player)
        _player->stop();
}

void CDLongAudioSource::pause()
{
    _paused = true;
    if (_player)
        _player->pause();
}

// Also starts playback, even if the channel was paused or stopped before.
void CDLongAudioSource::rewind()
{
    _paused = false;
    if (_player)
    {
        _player->setCurrentTime(0.0);
        _player->play();
    }
    _stopped = false;
}

void CDLongAudioSource::resume()
{
    if (_stopped)
        return;
    _paused = false;
    if (_player)
        _player->play();
}

bool CDLongAudioSource::isPlaying() const
{
    return _state != kLAS_Init && _player && _player->isPlaying();
}

void CDLongAudioSource::setVolume(float volume)
{
    // Kept even while muted: the player stays silent and setMute(false) applies the new value.
    _volume = volume;
    if (_state == kLAS_Loaded && !_mute && _player)
        _player->setVolume(volume);
}

void CDLongAudioSource::setMute(bool mute)
{
    if (mute == _mute)
        return;
    // Muting leaves _volume alone, so a channel set to 0.6 comes back at 0.6.
    if (_player)
        _player->setVolume(mute ? 0.0f : _volume);
    _mute = mute;
}

void CDLongAudioSource::setEnabled(bool enabled)
{
    if (enabled == _enabled)
        return;
    _enabled = enabled;
    if (!enabled && _player)
    {
        // The position is given up, and enabling the channel again does not restart it.
        _player->pause();
        _player->setCurrentTime(0.0);
    }
}

void CDLongAudioSource::setNumberOfLoops(int64_t loops)
{
    if (_player)
        _player->setNumberOfLoops(loops);
    _numberOfLoops = loops;
}

void CDLongAudioSource::audioPlayerDidFinishPlaying(engine::AudioPlayer*, bool)
{
    if (_delegate)
        _delegate->cdAudioSourceDidFinishPlaying(this);
}

void CDLongAudioSource::audioPlayerBeginInterruption(engine::AudioPlayer*) {}

void CDLongAudioSource::audioPlayerEndInterruption(engine::AudioPlayer* player)
{
    // The state is tested first because sharedManager() would otherwise create a manager just to
    // answer. A music channel stays silent after the interruption if the mode does not allow
    // music; other channels go on.
    if (_backgroundMusic && CDAudioManager::sharedManagerState() == CDAudioManager::kAMStateInitialised &&
        !CDAudioManager::sharedManager()->willPlayBackgroundMusic())
        return;
    if (player)
        player->play();
}
