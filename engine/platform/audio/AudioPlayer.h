#pragma once

#include "engine/platform/audio/AudioDecoder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine
{

class AudioPlayer;

// What a file player tells its owner.
class AudioPlayerDelegate
{
public:
    virtual ~AudioPlayerDelegate() = default;
    // The file ended (all loops played). `successfully` is false when decoding failed on the way.
    virtual void audioPlayerDidFinishPlaying(AudioPlayer* player, bool successfully) = 0;
    virtual void audioPlayerBeginInterruption(AudioPlayer*) {}
    virtual void audioPlayerEndInterruption(AudioPlayer*) {}
};

// Plays one long file (music) on its own OpenAL source, streaming: a few buffers are decoded ahead and
// refilled from the main loop (a per-frame scheduler entry calls `updateAll`), never from another thread.
// Uses the OpenAL context current when it is prepared; without one it loads but never plays.
class AudioPlayer
{
public:
    static constexpr int kBufferCount = 4;
    static constexpr size_t kBufferFrames = 8192;

    // Null, with `error` set, when the file cannot be read or decoded.
    static std::unique_ptr<AudioPlayer> initWithContentsOfFile(const std::string& fullPath,
                                                               std::string* error);
    // The same over bytes already in memory (`name` is for log lines).
    static std::unique_ptr<AudioPlayer> initWithData(Data data, AudioDecoder::Kind kind,
                                                     const std::string& name, std::string* error);
    ~AudioPlayer();

    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Creates the source and buffers. False without an OpenAL context.
    bool prepareToPlay();
    // Starts or continues at `currentTime`. False when nothing could be queued.
    bool play();
    void pause();
    // Stops; the position stays where playback was.
    void stop();
    bool isPlaying() const { return _playing; }

    double currentTime() const;
    void setCurrentTime(double seconds);
    double duration() const;

    float volume() const { return _volume; }
    void setVolume(float volume);
    // −1 loops for ever, 0 plays once, n plays n + 1 times.
    int64_t numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(int64_t loops);

    void setDelegate(AudioPlayerDelegate* delegate) { _delegate = delegate; }
    AudioPlayerDelegate* delegate() const { return _delegate; }

    int channels() const { return _decoder->channels(); }
    int sampleRate() const { return _decoder->sampleRate(); }
    // The OpenAL source name (0 before `prepareToPlay` or without a context).
    unsigned int source() const { return _source; }

    // Refills processed buffers, restarts after an underrun and reports the end of the file.
    void update();
    // `update` on every player; what the main loop calls once per frame.
    static void updateAll();
    // The session's interruption: playing players pause and are told; at its end they are told again.
    static void interruptAll();
    static void endInterruptionAll();

private:
    explicit AudioPlayer(std::unique_ptr<AudioDecoder> decoder);

    bool startStreaming(int64_t fromFrame);
    void unqueueAll();
    // Decodes the next block into `buffer`; 0 frames at the end of the last loop.
    size_t fillBuffer(unsigned int buffer, int64_t* startFrame);
    int64_t currentFrame() const;
    static void ensureFeeding();

    std::unique_ptr<AudioDecoder> _decoder;
    unsigned int _source = 0;
    unsigned int _buffers[kBufferCount] = {};
    // Queued buffers, oldest first, with the stream frame each begins at.
    unsigned int _queue[kBufferCount] = {};
    int64_t _queueStart[kBufferCount] = {};
    int64_t _queueFrames[kBufferCount] = {};
    int _queueHead = 0;
    int _queued = 0;
    std::vector<int16_t> _scratch;

    int64_t _position = 0;     // playback position while nothing is queued
    int64_t _decodeFrame = 0;  // the next frame the decoder hands out
    int64_t _loopsLeft = 0;    // loops still to start (−1: for ever)
    bool _decodeEnded = false; // the last loop is fully decoded
    bool _decodeFailed = false;
    bool _playing = false;
    bool _paused = false;
    bool _interrupted = false;
    float _volume = 1.0f;
    int64_t _numberOfLoops = 0;
    AudioPlayerDelegate* _delegate = nullptr;
};

} // namespace engine
