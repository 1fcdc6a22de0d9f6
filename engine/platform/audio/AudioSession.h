#pragma once

#include <functional>
#include <string>

namespace engine
{

// Receives the session's interruption notices (a call, an alarm).
class AudioSessionDelegate
{
public:
    virtual ~AudioSessionDelegate() = default;
    virtual void beginInterruption() {}
    virtual void endInterruption() {}
};

// The device's audio session: a category, an active switch, interruption notices and two property queries
// (whether other audio plays, the audio route). Nothing else on this machine plays through it, so by
// default it answers "no other audio", a speaker route, and every request succeeds; tests script the rest.
// Main thread only.
class AudioSession
{
public:
    static constexpr const char* kCategoryAmbient = "AVAudioSessionCategoryAmbient";
    static constexpr const char* kCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
    static constexpr const char* kCategoryPlayback = "AVAudioSessionCategoryPlayback";
    static constexpr const char* kCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";

    static AudioSession* sharedInstance();

    // False (the category unchanged) when the category is empty.
    bool setCategory(const std::string& category);
    const std::string& category() const { return _category; }
    // False while scripted failures remain.
    bool setActive(bool active);
    bool isActive() const { return _active; }
    int activationRequests() const { return _activationRequests; }

    void setDelegate(AudioSessionDelegate* delegate) { _delegate = delegate; }
    AudioSessionDelegate* delegate() const { return _delegate; }

    bool isOtherAudioPlaying() const { return _otherAudioPlaying; }
    const std::string& audioRoute() const { return _audioRoute; }

    // Scripting, for tests and tools.
    void setOtherAudioPlaying(bool playing) { _otherAudioPlaying = playing; }
    void setAudioRoute(const std::string& route) { _audioRoute = route; }
    // The next `count` activation or deactivation requests fail.
    void failNextActivations(int count) { _failingActivations = count; }
    // Delivers an interruption: the file players pause and are told, then the delegate.
    void beginInterruption();
    // Ends it: the delegate first, then the players that the interruption paused.
    void endInterruption();
    // Back to the defaults (no category, inactive, nothing scripted); keeps the delegate.
    void reset();

private:
    AudioSession() = default;

    std::string _category;
    bool _active = false;
    int _activationRequests = 0;
    int _failingActivations = 0;
    bool _otherAudioPlaying = false;
    std::string _audioRoute = "Speaker";
    AudioSessionDelegate* _delegate = nullptr;
};

} // namespace engine
