#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CDAudioManager;
class CDBufferManager;
class CDSoundEngine;
class CDSoundSource;

// The platform side of the audio facade: music through the audio manager, effects through the sound
// engine, files to sound ids through a buffer manager. Main thread.
class SimpleAudioEngine
{
public:
    static SimpleAudioEngine* sharedEngine();
    // Tears down the singleton and the audio manager; the next `sharedEngine` starts afresh.
    static void end();

    ~SimpleAudioEngine();

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying();
    bool willPlayBackgroundMusic();

    float backgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float effectsVolume();
    void setEffectsVolume(float volume);

    uint32_t playEffect(const std::string& filePath, bool loop);
    // The OpenAL source now playing it, or CD_MUTE / CD_NO_SOURCE.
    uint32_t playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain);
    void stopEffect(uint32_t soundId);
    void pauseEffect(uint32_t soundId);
    void resumeEffect(uint32_t soundId);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);
    // A handle on a source of group 0 attached to the file's sound (autoreleased), or null.
    CDSoundSource* soundSourceForFile(const std::string& filePath);

    bool mute() const { return _mute; }
    void setMute(bool mute);
    bool enabled() const { return _enabled; }
    void setEnabled(bool enabled);

    CDAudioManager* audioManager() const { return _audioManager; }
    CDSoundEngine* soundEngine() const { return _soundEngine; }
    CDBufferManager* bufferManager() const { return _bufferManager.get(); }

private:
    SimpleAudioEngine();

    CDAudioManager* _audioManager = nullptr;
    CDSoundEngine* _soundEngine = nullptr;
    std::unique_ptr<CDBufferManager> _bufferManager;
    bool _mute = false;
    bool _enabled = true;
};
