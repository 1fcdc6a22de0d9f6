#pragma once

#include <cstdint>

namespace audio
{

// The one door to music and sound effects: resolves file names through FileUtils, clamps the two volumes
// into 0..1 and forwards to the platform's audio engine. Stateless; one instance for the process. Effect
// ids are the OpenAL sources playing them; 0xFEEDBAB means nothing played (missing file, effects off)
// and 0xFEEDFAC that no source was free. Main thread.
class SimpleAudioEngine
{
public:
    static SimpleAudioEngine* getInstance();
    // Stops and releases the platform's audio (the manager, its engine and every loaded sound); the next
    // call starts it afresh. Not needed by the program; tests use it for a clean start.
    static void end();

    virtual ~SimpleAudioEngine();

    virtual void preloadBackgroundMusic(const char* filePath);
    virtual void playBackgroundMusic(const char* filePath, bool loop = false);
    // Data is kept either way.
    virtual void stopBackgroundMusic(bool releaseData = false);
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    virtual void rewindBackgroundMusic();
    virtual bool willPlayBackgroundMusic();
    virtual bool isBackgroundMusicPlaying();
    virtual float getBackgroundMusicVolume();
    virtual void setBackgroundMusicVolume(float volume);
    virtual float getEffectsVolume();
    virtual void setEffectsVolume(float volume);
    virtual uint32_t playEffect(const char* filePath, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                                float gain = 1.0f);
    virtual void pauseEffect(uint32_t soundId);
    virtual void pauseAllEffects();
    virtual void resumeEffect(uint32_t soundId);
    virtual void resumeAllEffects();
    virtual void stopEffect(uint32_t soundId);
    virtual void stopAllEffects();
    virtual void preloadEffect(const char* filePath);
    virtual void unloadEffect(const char* filePath);

    // 0 or less → 0, 1 or more → 1, NaN → 1.
    static float clampVolume(float volume);

protected:
    SimpleAudioEngine() = default;
};

} // namespace audio
