/*
 * Forwards each call on the audio facade to the global-namespace class of the same name, which
 * drives the platform. File names pass through resolve() and volumes through clampVolume() on the
 * way; ids, loop flags, pitch, pan and gain go through unchanged. The platform object is fetched
 * anew on every call instead of being cached, so no stale pointer is left behind after end().
 * Without a platform object, commands do nothing and queries return a fixed fallback.
 */
#include "engine/audio/SimpleAudioEngine.h"

#include "engine/audio/ios/SimpleAudioEngine.h"
#include "engine/platform/FileUtils.h"

#include <cmath>
#include <new>
#include <string>

namespace audio
{

namespace
{

// Null and empty names both become an empty string, so the platform calls always receive a valid
// std::string. Without a FileUtils the name goes through as given.
std::string resolve(const char* filePath)
{
    if (!filePath || !*filePath)
        return std::string();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    return files ? files->fullPathForFilename(filePath) : std::string(filePath);
}

::SimpleAudioEngine* platform()
{
    // The leading :: is needed: inside namespace audio the bare name would mean this wrapper and
    // not the platform class.
    return ::SimpleAudioEngine::sharedEngine();
}

} // namespace

SimpleAudioEngine* SimpleAudioEngine::getInstance()
{
    // Built on the first call; C++ makes the initialisation of a function static thread-safe. A
    // failed allocation leaves null here for good, since the initialiser runs only once.
    static SimpleAudioEngine* instance = new (std::nothrow) SimpleAudioEngine();
    return instance;
}

// Touches the platform side only: the pointer handed out by getInstance() stays valid.
void SimpleAudioEngine::end()
{
    ::SimpleAudioEngine::end();
}

SimpleAudioEngine::~SimpleAudioEngine() = default;

float SimpleAudioEngine::clampVolume(float volume)
{
    // NaN fails both comparisons below and would be returned as it is, so it is caught first.
    // Examples: -0.5 gives 0, 0.3 stays 0.3, 7 gives 1.
    if (std::isnan(volume))
        return 1.0f;
    if (volume <= 0.0f)
        return 0.0f;
    if (volume >= 1.0f)
        return 1.0f;
    return volume;
}

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath)
{
    if (::SimpleAudioEngine* engine = platform())
        engine->preloadBackgroundMusic(resolve(filePath));
}

void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop)
{
    if (::SimpleAudioEngine* engine = platform())
        engine->playBackgroundMusic(resolve(filePath), loop);
}

void SimpleAudioEngine::stopBackgroundMusic(bool)
{
    if (::SimpleAudioEngine* engine = platform())
        engine->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic()
{
    if (::SimpleAudioEngine* engine = platform())
        engine->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic()
{
    if (::SimpleAudioEngine* engine = platform())
        engine->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic()
{
    if (::SimpleAudioEngine* engine = platform())
        engine->rewindBackgroundMusic();
}

bool SimpleAudioEngine::willPlayBackgroundMusic()
{
    ::SimpleAudioEngine* engine = platform();
    return engine && engine->willPlayBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying()
{
    ::SimpleAudioEngine* engine = platform();
    return engine && engine->isBackgroundMusicPlaying();
}

float SimpleAudioEngine::getBackgroundMusicVolume()
{
    ::SimpleAudioEngine* engine = platform();
    // A result of 0 can mean a silent volume or no platform engine; the caller can't tell which.
    return engine ? engine->backgroundMusicVolume() : 0.0f;
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume)
{
    if (::SimpleAudioEngine* engine = platform())
        engine->setBackgroundMusicVolume(clampVolume(volume));
}

float SimpleAudioEngine::getEffectsVolume()
{
    ::SimpleAudioEngine* engine = platform();
    return engine ? engine->effectsVolume() : 0.0f;
}

void SimpleAudioEngine::setEffectsVolume(float volume)
{
    if (::SimpleAudioEngine* engine = platform())
        engine->setEffectsVolume(clampVolume(volume));
}

uint32_t SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan, float gain)
{
    ::SimpleAudioEngine* engine = platform();
    // With no platform engine the caller gets the id that stands for an effect that did not play,
    // so there is no extra failure value to test for.
    return engine ? engine->playEffect(resolve(filePath), loop, pitch, pan, gain) : 0xFEEDBABu;
}

void SimpleAudioEngine::pauseEffect(uint32_t soundId)
{
    if (::SimpleAudioEngine* engine = platform())
        engine->pauseEffect(soundId);
}

void SimpleAudioEngine::pauseAllEffects()
{
    if (::SimpleAudioEngine* engine = platform())
        engine->pauseAllEffects();
}

void SimpleAudioEngine::resumeEffect(uint32_t soundId)
{
    if (::SimpleAudioEngine* engine = platform())
        engine->resumeEffect(soundId);
}

void SimpleAudioEngine::resumeAllEffects()
{
    if (::SimpleAudioEngine* engine = platform())
        engine->resumeAllEffects();
}

void SimpleAudioEngine::stopEffect(uint32_t soundId)
{
    if (::SimpleAudioEngine* engine = platform())
        engine->stopEffect(soundId);
}

void SimpleAudioEngine::stopAllEffects()
{
    if (::SimpleAudioEngine* engine = platform())
        engine->stopAllEffects();
}

void SimpleAudioEngine::preloadEffect(const char* filePath)
{
    if (::SimpleAudioEngine* engine = platform())
        engine->preloadEffect(resolve(filePath));
}

// Uses the same resolve() as preloadEffect() and playEffect(), so loading and unloading hand over
// the same form of path.
void SimpleAudioEngine::unloadEffect(const char* filePath)
{
    if (::SimpleAudioEngine* engine = platform())
        engine->unloadEffect(resolve(filePath));
}

} // namespace audio
