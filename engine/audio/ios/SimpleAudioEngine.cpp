/*
 * Forwards music calls to the audio manager and effect calls to the sound engine, turning file
 * names into sound ids through the buffer manager on the way. The singleton is built on first use
 * and takes its sound engine from the audio manager, so both pointers are tested before use and
 * calls become no-ops or return neutral values when either is null. Mute and enabled are
 * remembered here but carried out by the audio manager.
 */
#include "engine/audio/ios/SimpleAudioEngine.h"

#include "engine/audio/ios/CDAudioManager.h"
#include "engine/audio/ios/CDBufferManager.h"
#include "engine/audio/ios/CDSoundEngine.h"

#include <cassert>
#include <mutex>
#include <new>

namespace
{

// Held while the singleton is created or torn down; the instance methods do not take it.
std::recursive_mutex s_classLock;
SimpleAudioEngine* s_sharedEngine = nullptr;

} // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine()
{
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    if (!s_sharedEngine)
        s_sharedEngine = new (std::nothrow) SimpleAudioEngine();
    return s_sharedEngine;
}

void SimpleAudioEngine::end()
{
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    // Clearing the pointer first makes the null checks in the music methods skip their work while
    // the manager is being ended. With no singleton, the manager is still ended and the delete
    // does nothing.
    if (s_sharedEngine)
        s_sharedEngine->_audioManager = nullptr;
    CDAudioManager::end();
    delete s_sharedEngine;
    s_sharedEngine = nullptr;
}

SimpleAudioEngine::SimpleAudioEngine()
{
    // Holds during normal creation because sharedEngine assigns the pointer only after this
    // constructor returns.
    assert(s_sharedEngine == nullptr && "Attempted to allocate a second instance of a singleton.");
    _audioManager = CDAudioManager::sharedManager();
    // Borrowed from the manager and never deleted here; a null manager leaves it null, and the
    // buffer manager is then built with null too.
    _soundEngine = _audioManager ? _audioManager->soundEngine() : nullptr;
    _bufferManager.reset(new (std::nothrow) CDBufferManager(_soundEngine));
}

SimpleAudioEngine::~SimpleAudioEngine() = default;

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath)
{
    if (_audioManager)
        _audioManager->preloadBackgroundMusic(filePath);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath)
{
    playBackgroundMusic(filePath, true);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop)
{
    if (_audioManager)
        _audioManager->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEngine::stopBackgroundMusic()
{
    if (_audioManager)
        _audioManager->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic()
{
    if (_audioManager)
        _audioManager->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic()
{
    if (_audioManager)
        _audioManager->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic()
{
    if (_audioManager)
        _audioManager->rewindBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying()
{
    return _audioManager && _audioManager->isBackgroundMusicPlaying();
}

bool SimpleAudioEngine::willPlayBackgroundMusic()
{
    return _audioManager && _audioManager->willPlayBackgroundMusic();
}

float SimpleAudioEngine::backgroundMusicVolume()
{
    // Reads 0 both for silent music and for no music object at all.
    return _audioManager && _audioManager->backgroundMusic() ? _audioManager->backgroundMusic()->volume()
                                                             : 0.0f;
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume)
{
    // Without a music object the volume is dropped, not kept for a later track.
    if (_audioManager && _audioManager->backgroundMusic())
        _audioManager->backgroundMusic()->setVolume(volume);
}

float SimpleAudioEngine::effectsVolume()
{
    return _soundEngine ? _soundEngine->masterGain() : 0.0f;
}

void SimpleAudioEngine::setEffectsVolume(float volume)
{
    if (_soundEngine)
        _soundEngine->setMasterGain(volume);
}

uint32_t SimpleAudioEngine::playEffect(const std::string& filePath, bool loop)
{
    // Normal pitch, centred pan and full gain.
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

uint32_t SimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch, float pan,
                                       float gain)
{
    if (!_bufferManager || !_soundEngine)
        return CD_MUTE;
    // The same call as in preloadEffect, so an effect that was not preloaded is requested here, at
    // the moment of playing.
    const int soundId = _bufferManager->bufferForFile(filePath, true);
    // No sound id means nothing can play, reported with the value the engine itself uses for that
    // case.
    if (soundId == -1)
        return CD_MUTE;
    return _soundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

void SimpleAudioEngine::stopEffect(uint32_t soundId)
{
    // Despite its name, the argument is the OpenAL source name returned by playEffect, not the
    // buffer id from the buffer manager. The same holds for pausing and resuming.
    if (_soundEngine)
        _soundEngine->stopSound(soundId);
}

void SimpleAudioEngine::pauseEffect(uint32_t soundId)
{
    if (_soundEngine)
        _soundEngine->pauseSound(soundId);
}

void SimpleAudioEngine::resumeEffect(uint32_t soundId)
{
    if (_soundEngine)
        _soundEngine->resumeSound(soundId);
}

void SimpleAudioEngine::stopAllEffects()
{
    if (_soundEngine)
        _soundEngine->stopAllSounds();
}

void SimpleAudioEngine::pauseAllEffects()
{
    if (_soundEngine)
        _soundEngine->pauseAllSounds();
}

void SimpleAudioEngine::resumeAllEffects()
{
    if (_soundEngine)
        _soundEngine->resumeAllSounds();
}

void SimpleAudioEngine::preloadEffect(const std::string& filePath)
{
    // The returned id is ignored; later calls look it up again by file name.
    if (_bufferManager)
        _bufferManager->bufferForFile(filePath, true);
}

void SimpleAudioEngine::unloadEffect(const std::string& filePath)
{
    if (_bufferManager)
        _bufferManager->releaseBufferForFile(filePath);
}

CDSoundSource* SimpleAudioEngine::soundSourceForFile(const std::string& filePath)
{
    if (!_bufferManager || !_soundEngine)
        return nullptr;
    const int soundId = _bufferManager->bufferForFile(filePath, true);
    if (soundId == -1)
        return nullptr;
    // The handle comes from group 0, the group playEffect also uses, so a source locked by a
    // handle is one fewer for plain effects.
    return _soundEngine->soundSourceForSound(soundId, 0);
}

void SimpleAudioEngine::setMute(bool mute)
{
    if (mute == _mute)
        return;
    // The flag changes even without a manager, and the early return above keeps repeated calls
    // from reaching it.
    _mute = mute;
    if (_audioManager)
        _audioManager->setMute(mute);
}

void SimpleAudioEngine::setEnabled(bool enabled)
{
    if (enabled == _enabled)
        return;
    _enabled = enabled;
    if (_audioManager)
        _audioManager->setEnabled(enabled);
}
