#pragma once

#include "engine/audio/ios/CDAudioInterruptProtocol.h"
#include "engine/platform/audio/AudioPlayer.h"

#include <cstdint>
#include <memory>
#include <string>

class CDLongAudioSource;

// What a long-audio channel tells its owner; both calls are optional.
class CDLongAudioSourceDelegate
{
public:
    virtual ~CDLongAudioSourceDelegate() = default;
    virtual void cdAudioSourceDidFinishPlaying(CDLongAudioSource*) {}
    virtual void cdAudioSourceFileDidChange(CDLongAudioSource*) {}
};

// One long-audio channel (music): a file player for the loaded file and the switches around it.
class CDLongAudioSource : public CDAudioInterruptProtocol, public engine::AudioPlayerDelegate
{
public:
    enum State
    {
        kLAS_Init = 0,
        kLAS_Loaded = 1,
    };

    CDLongAudioSource();
    ~CDLongAudioSource() override;

    CDLongAudioSource(const CDLongAudioSource&) = delete;
    CDLongAudioSource& operator=(const CDLongAudioSource&) = delete;

    // Loads the file (resolved among the resources when relative). The file already loaded is not read
    // again: it goes back to its start, stopped. A file that cannot be read leaves the channel loaded
    // without a player, on which play, pause and stop do nothing.
    void load(const std::string& filePath);
    void play();
    void stop();
    void pause();
    void rewind();
    void resume();
    bool isPlaying() const;

    float volume() const { return _volume; }
    void setVolume(float volume);
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;
    int64_t numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(int64_t loops);

    bool backgroundMusic() const { return _backgroundMusic; }
    void setBackgroundMusic(bool backgroundMusic) { _backgroundMusic = backgroundMusic; }
    CDLongAudioSourceDelegate* delegate() const { return _delegate; }
    void setDelegate(CDLongAudioSourceDelegate* delegate) { _delegate = delegate; }
    bool paused() const { return _paused; }
    bool stopped() const { return _stopped; }
    bool systemPaused() const { return _systemPaused; }
    double systemPauseLocation() const { return _systemPauseLocation; }
    int state() const { return _state; }
    engine::AudioPlayer* audioSourcePlayer() const { return _player.get(); }
    const std::string& audioSourceFilePath() const { return _filePath; }

    void audioPlayerDidFinishPlaying(engine::AudioPlayer* player, bool successfully) override;
    void audioPlayerBeginInterruption(engine::AudioPlayer* player) override;
    void audioPlayerEndInterruption(engine::AudioPlayer* player) override;

private:
    friend class CDAudioManager;

    std::unique_ptr<engine::AudioPlayer> _player;
    std::string _filePath;
    int64_t _numberOfLoops = 0;
    float _volume = 1.0f;
    CDLongAudioSourceDelegate* _delegate = nullptr;
    bool _mute = false;
    bool _enabled = true;
    bool _backgroundMusic = false;
    bool _paused = false;
    bool _stopped = false;
    bool _systemPaused = false;
    double _systemPauseLocation = 0.0;
    int _state = kLAS_Init;
};
