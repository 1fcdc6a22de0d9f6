/*
 * Declares the process-wide audio manager and the constants that steer it. The constructor is
 * private, so the instance comes from sharedManager() or initAsynchronously(); a mode for the
 * former has to be given to configure() beforehand. Its three base classes are the ways in for
 * mute and enable switches, finished music and session interruptions. A class-wide lock covers
 * creation, state and configuration, while the instance's own flags are plain members without one.
 */
#pragma once

#include "engine/audio/ios/CDAudioInterruptProtocol.h"
#include "engine/audio/ios/CDLongAudioSource.h"
#include "engine/platform/audio/AudioSession.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A forward declaration is enough because the destructor is defined in the .cpp, where the type is
// complete, as std::unique_ptr requires for deletion.
class CDSoundEngine;

// Notice posted once for each manager created, so again after end() and a new start.
extern const char* const kCDN_AudioManagerInitialised;

// Owner of everything audible: the audio session, the effects engine and two long-audio channels (0 is the
// background music). Follows the application's resign/active notices, session interruptions and a lost
// OpenAL context. Main thread, except the asynchronous creation.
class CDAudioManager : public CDAudioInterruptProtocol,
                       public CDLongAudioSourceDelegate,
                       public engine::AudioSessionDelegate
{
public:
    // Chooses the session category and whether background music may start.
    enum Mode
    {
        // Music can still be loaded in this mode, but playBackgroundMusic() does not start it.
        kAMM_FxOnly = 0,
        kAMM_FxPlusMusic = 1,
        // Other audio is looked for when the mode is set, not continuously.
        kAMM_FxPlusMusicIfNoOtherAudio = 2,
        kAMM_MediaPlayback = 3,
        kAMM_PlayAndRecord = 4,
    };
    // What happens to the channels on a resign; the session category changes with each of these
    // values.
    enum ResignBehavior
    {
        kAMRBDoNothing = 0,
        // Channels that were playing start again on return, provided the mode still allows music.
        kAMRBStopPlay = 1,
        // Channels stay stopped after the return.
        kAMRBStop = 2,
    };
    enum ManagerState
    {
        kAMStateUninitialised = 0,
        // Lasts from initAsynchronously() until the worker, or a sharedManager() call that
        // overtakes it, has made the manager.
        kAMStateInitialising = 1,
        kAMStateInitialised = 2,
    };
    // Indexes into _audioSourceChannels.
    enum Channel
    {
        kASC_Left = 0,
        kASC_Right = 1,
    };

    static CDAudioManager* sharedManager();
    static int sharedManagerState();
    static void configure(int mode);
    // Does not wait for the worker; ignored unless the state is uninitialised.
    static void initAsynchronously(int mode);
    static void end();

    ~CDAudioManager() override;

    void setMode(int mode);
    int mode() const { return _mode; }
    bool isOtherAudioPlaying() const;
    bool isDeviceMuted() const;
    bool audioSessionSetActive(bool active);
    bool audioSessionSetCategory(const std::string& category);
    const std::string& audioSessionCategory() const { return _audioSessionCategory; }
    bool audioSessionActive() const { return _audioSessionActive; }

    // The manager keeps ownership of what these two return, so the pointers must not be used after
    // end().
    CDSoundEngine* soundEngine() const { return _soundEngine.get(); }
    CDLongAudioSource* backgroundMusic() const { return _backgroundMusic; }
    bool willPlayBackgroundMusic() const { return _willPlayBackgroundMusic; }

    CDLongAudioSource* audioSourceForChannel(int channel) const;
    // Returns the channel even if the file could not be loaded; null means there is no such
    // channel.
    CDLongAudioSource* audioSourceLoad(const std::string& filePath, int channel);
    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    // Run when the background music ends by itself (none by default).
    void setBackgroundMusicCompletionListener(void* listener, std::function<void()> selector);
    void cdAudioSourceDidFinishPlaying(CDLongAudioSource* source) override;

    void setResignBehavior(int resignBehavior, bool autoHandle);
    int resignBehavior() const { return _resignBehavior; }
    bool isObservingAppEvents() const { return _isObservingAppEvents; }
    bool resigned() const { return _resigned; }
    bool interrupted() const { return _interrupted; }
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    void beginInterruption() override;
    void endInterruption() override;
    void audioSessionInterrupted();
    // Blocks between failed activation attempts (0.5 s each, at most 10 retries).
    void audioSessionResumed();
    void badAlContextHandler();

    // How the retries wait; tests replace it so as not to sleep.
    void setRetryWait(std::function<void(double seconds)> wait) { _retryWait = std::move(wait); }

private:
    explicit CDAudioManager(int mode);

    static CDAudioManager* createLocked(bool postOnMainThread);

    std::unique_ptr<CDSoundEngine> _soundEngine;
    std::vector<std::unique_ptr<CDLongAudioSource>> _audioSourceChannels;
    // Not owned: points at entry 0 of _audioSourceChannels and is cleared before the entries are
    // destroyed.
    CDLongAudioSource* _backgroundMusic = nullptr;
    std::string _audioSessionCategory;
    int _mode = kAMM_FxPlusMusicIfNoOtherAudio;
    void* _backgroundMusicCompletionListener = nullptr;
    std::function<void()> _backgroundMusicCompletionSelector;
    // Checked when music is started or resumed and on return to the application; loading, pausing
    // and stopping ignore it.
    bool _willPlayBackgroundMusic = false;
    bool _mute = false;
    bool _resigned = false;
    bool _interrupted = false;
    // The last state the session accepted, not the last one requested.
    bool _audioSessionActive = false;
    bool _enabled = true;
    bool _isObservingAppEvents = false;
    int _resignBehavior = kAMRBDoNothing;
    std::function<void(double)> _retryWait;
};
