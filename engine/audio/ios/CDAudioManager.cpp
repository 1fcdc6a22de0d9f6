/*
 * Creates and tears down the single audio manager and runs its music, session and life-cycle
 * handling. Creation goes through createLocked() under a class-wide lock, either directly from
 * sharedManager() or on the worker thread of initAsynchronously(). The constructor derives the
 * session category from the mode before it builds the effects engine and the two channels. From
 * then on, notices from the application and the audio session set flags such as _resigned and
 * _interrupted, and the matching return notice acts only if its flag is set.
 */
#include "engine/audio/ios/CDAudioManager.h"

#include "engine/audio/ios/CDSoundEngine.h"
#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/director/Director.h"
#include "engine/platform/NotificationCenter.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cassert>
#include <chrono>
#include <mutex>
#include <new>
#include <thread>

const char* const kCDN_AudioManagerInitialised = "kCDN_AudioManagerInitialised";

namespace
{

// Recursive because initAsynchronously() calls configure() while already holding it.
std::recursive_mutex s_classLock;
CDAudioManager* s_sharedManager = nullptr;
int s_sharedManagerState = CDAudioManager::kAMStateUninitialised;
bool s_configured = false;
int s_configuredMode = CDAudioManager::kAMM_FxPlusMusicIfNoOtherAudio;
std::thread s_asynchInitialiser;

void postNotification(const char* name)
{
    if (engine::NotificationCenter* center = engine::NotificationCenter::defaultCenter())
        center->postNotificationName(name);
}

} // namespace

// The caller must hold s_classLock. An existing manager is returned without a second notice. The
// flag tells which thread this is: true posts the notice directly, false hands it to the
// scheduler, so that observers run on the main thread either way.
CDAudioManager* CDAudioManager::createLocked(bool postOnMainThread)
{
    if (s_sharedManager)
        return s_sharedManager;
    const int mode = s_configured ? s_configuredMode : kAMM_FxPlusMusicIfNoOtherAudio;
    s_sharedManager = new (std::nothrow) CDAudioManager(mode);
    if (!s_sharedManager)
        return nullptr;
    // Pointer and state are both set before the notice goes out, so an observer that calls
    // sharedManager() gets this instance and does not start another creation.
    s_sharedManagerState = kAMStateInitialised;
    if (postOnMainThread)
    {
        postNotification(kCDN_AudioManagerInitialised);
    }
    else if (engine::Director* director = engine::Director::getInstance())
    {
        director->getScheduler()->performFunctionInMainThread(
            [] { postNotification(kCDN_AudioManagerInitialised); });
    }
    return s_sharedManager;
}

CDAudioManager* CDAudioManager::sharedManager()
{
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    return createLocked(true);
}

int CDAudioManager::sharedManagerState()
{
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    return s_sharedManagerState;
}

// Only stores the mode for the next creation; a manager that already exists keeps its own until
// setMode() is called.
void CDAudioManager::configure(int mode)
{
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    s_configuredMode = mode;
    s_configured = true;
}

void CDAudioManager::initAsynchronously(int mode)
{
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    if (s_sharedManagerState != kAMStateUninitialised)
        return;
    // Marked before the thread starts, so a second call made while the worker is still busy
    // returns at the check above.
    s_sharedManagerState = kAMStateInitialising;
    configure(mode);
    // Assigning to a std::thread that is still joinable terminates the program, so an earlier
    // worker must be joined first.
    if (s_asynchInitialiser.joinable())
        s_asynchInitialiser.join();
    // The director and its scheduler are made here, on the main thread, before the worker needs them.
    engine::Director::getInstance();
    // The worker waits for the lock until this function has returned. If a sharedManager() call
    // takes the lock before it, createLocked() finds that manager and the worker creates nothing.
    s_asynchInitialiser = std::thread(
        []
        {
            std::lock_guard<std::recursive_mutex> lock(s_classLock);
            createLocked(false);
        });
}

void CDAudioManager::end()
{
    // Joined before the lock is taken: the worker needs the same lock, so joining it while holding
    // the lock would deadlock.
    if (s_asynchInitialiser.joinable())
        s_asynchInitialiser.join();
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    // The stored mode is not reset, so the next manager starts with the last one configured.
    delete s_sharedManager;
    s_sharedManager = nullptr;
    s_sharedManagerState = kAMStateUninitialised;
}

CDAudioManager::CDAudioManager(int mode)
{
    // Holds on the normal path because createLocked() assigns the pointer only after this
    // constructor has returned.
    assert(s_sharedManager == nullptr && "Attempted to allocate a second instance of a singleton.");
    _retryWait = [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); };
    if (engine::AudioSession* session = engine::AudioSession::sharedInstance())
        session->setDelegate(this);
    _mode = mode;
    setMode(mode);
    _soundEngine.reset(new (std::nothrow) CDSoundEngine());
    for (int i = 0; i < 2; ++i)
    {
        std::unique_ptr<CDLongAudioSource> source(new (std::nothrow) CDLongAudioSource());
        if (source)
            source->setBackgroundMusic(i == 0);
        // A slot is added even when the allocation failed, so index 0 remains the music channel.
        // This is why the loops over the channels test for null.
        _audioSourceChannels.push_back(std::move(source));
    }
    _backgroundMusic = _audioSourceChannels[0].get();
    if (_backgroundMusic)
        _backgroundMusic->setDelegate(this);
    // The observer is registered under this pointer, which the destructor uses to remove it again.
    if (engine::NotificationCenter* center = engine::NotificationCenter::defaultCenter())
        center->addObserver(this, kCDN_BadAlContext, [this] { badAlContextHandler(); });
}

CDAudioManager::~CDAudioManager()
{
    stopBackgroundMusic();
    // Observers go before the members are released, so no notice can call into a half-destroyed
    // manager.
    if (engine::NotificationCenter* center = engine::NotificationCenter::defaultCenter())
        center->removeObserver(this);
    audioSessionSetActive(false);
    if (engine::AudioSession* session = engine::AudioSession::sharedInstance())
    {
        // Another object may have become the delegate since; only our own registration is cleared.
        if (session->delegate() == this)
            session->setDelegate(nullptr);
    }
    // The channels' players hold OpenAL objects of the engine's context: they go first.
    _backgroundMusic = nullptr;
    _audioSourceChannels.clear();
    _soundEngine.reset();
}

// Turns a mode into a session category and the flag that lets music start. It neither starts nor
// stops a channel itself.
void CDAudioManager::setMode(int mode)
{
    _mode = mode;
    switch (mode)
    {
    case kAMM_FxOnly:
        _audioSessionCategory = engine::AudioSession::kCategoryAmbient;
        _willPlayBackgroundMusic = false;
        break;
    case kAMM_FxPlusMusic:
        _audioSessionCategory = engine::AudioSession::kCategorySoloAmbient;
        _willPlayBackgroundMusic = true;
        break;
    case kAMM_MediaPlayback:
        _audioSessionCategory = engine::AudioSession::kCategoryPlayback;
        _willPlayBackgroundMusic = true;
        break;
    case kAMM_PlayAndRecord:
        _audioSessionCategory = engine::AudioSession::kCategoryPlayAndRecord;
        _willPlayBackgroundMusic = true;
        break;
    // Covers kAMM_FxPlusMusicIfNoOtherAudio and unknown values, and is decided by what is playing
    // at this moment: other audio gives ambient without music, none gives solo ambient with music.
    // applicationDidBecomeActive() calls setMode() again, so the outcome can differ after each
    // return to the application.
    default:
        if (isOtherAudioPlaying())
        {
            _audioSessionCategory = engine::AudioSession::kCategoryAmbient;
            _willPlayBackgroundMusic = false;
        }
        else
        {
            _audioSessionCategory = engine::AudioSession::kCategorySoloAmbient;
            _willPlayBackgroundMusic = true;
        }
        break;
    }
    audioSessionSetCategory(_audioSessionCategory);
}

bool CDAudioManager::isOtherAudioPlaying() const
{
    engine::AudioSession* session = engine::AudioSession::sharedInstance();
    return session && session->isOtherAudioPlaying();
}

bool CDAudioManager::isDeviceMuted() const
{
    engine::AudioSession* session = engine::AudioSession::sharedInstance();
    // A missing session counts as muted, just like an empty route.
    return !session || session->audioRoute().empty();
}

bool CDAudioManager::audioSessionSetActive(bool active)
{
    engine::AudioSession* session = engine::AudioSession::sharedInstance();
    if (!session || !session->setActive(active))
        return false;
    // Reached only on success, so a refused request leaves the last accepted state in place.
    _audioSessionActive = active;
    return true;
}

bool CDAudioManager::audioSessionSetCategory(const std::string& category)
{
    engine::AudioSession* session = engine::AudioSession::sharedInstance();
    return session && session->setCategory(category);
}

CDLongAudioSource* CDAudioManager::audioSourceForChannel(int channel) const
{
    // Checked before the cast to size_t, which would turn a negative channel into a huge index.
    if (channel < 0 || channel >= static_cast<int>(_audioSourceChannels.size()))
        return nullptr;
    return _audioSourceChannels[static_cast<size_t>(channel)].get();
}

CDLongAudioSource* CDAudioManager::audioSourceLoad(const std::string& filePath, int channel)
{
    CDLongAudioSource* source = audioSourceForChannel(channel);
    if (source)
        source->load(filePath);
    return source;
}

void CDAudioManager::preloadBackgroundMusic(const std::string& filePath)
{
    if (_backgroundMusic)
        _backgroundMusic->load(filePath);
}

void CDAudioManager::playBackgroundMusic(const std::string& filePath, bool loop)
{
    if (!_backgroundMusic)
        return;
    // Loads even when music is muted or not allowed, so the file and loop count are in place. For
    // the file already loaded, load() goes back to its start.
    _backgroundMusic->load(filePath);
    _backgroundMusic->setNumberOfLoops(loop ? -1 : 0);
    // Music held back here is not started by a later setMute(false), which only restores the
    // volume.
    if (_willPlayBackgroundMusic && !_mute)
        _backgroundMusic->play();
}

void CDAudioManager::stopBackgroundMusic()
{
    if (_backgroundMusic)
        _backgroundMusic->stop();
}

void CDAudioManager::pauseBackgroundMusic()
{
    if (_backgroundMusic)
        _backgroundMusic->pause();
}

void CDAudioManager::resumeBackgroundMusic()
{
    // The paused() test keeps this from starting music that was stopped, because stop() clears
    // that flag.
    if (_willPlayBackgroundMusic && !_mute && _backgroundMusic && _backgroundMusic->paused())
        _backgroundMusic->resume();
}

void CDAudioManager::rewindBackgroundMusic()
{
    if (_backgroundMusic)
        _backgroundMusic->rewind();
}

bool CDAudioManager::isBackgroundMusicPlaying() const
{
    return _backgroundMusic && _backgroundMusic->isPlaying();
}

void CDAudioManager::setMute(bool mute)
{
    if (mute == _mute)
        return;
    _mute = mute;
    if (_soundEngine)
        _soundEngine->setMute(mute);
    for (auto& channel : _audioSourceChannels)
    {
        if (channel)
            channel->setMute(mute);
    }
}

// For the channels, switching off pauses the player and goes back to the start; switching on again
// starts nothing.
void CDAudioManager::setEnabled(bool enabled)
{
    if (enabled == _enabled)
        return;
    _enabled = enabled;
    if (_soundEngine)
        _soundEngine->setEnabled(enabled);
    for (auto& channel : _audioSourceChannels)
    {
        if (channel)
            channel->setEnabled(enabled);
    }
}

// One callback is kept at a time: a new one replaces the old, and an empty function switches the
// call off.
void CDAudioManager::setBackgroundMusicCompletionListener(void* listener, std::function<void()> selector)
{
    _backgroundMusicCompletionListener = listener;
    _backgroundMusicCompletionSelector = std::move(selector);
}

// The constructor registers the manager as delegate of the music channel alone, so the sender is
// not examined.
void CDAudioManager::cdAudioSourceDidFinishPlaying(CDLongAudioSource*)
{
    if (_backgroundMusicCompletionSelector)
        _backgroundMusicCompletionSelector();
}

void CDAudioManager::setResignBehavior(int resignBehavior, bool autoHandle)
{
    // The flag keeps repeated calls from registering the three observers again. Passing false
    // later does not remove them; the behaviour value is stored on each call.
    if (autoHandle && !_isObservingAppEvents)
    {
        if (engine::NotificationCenter* center = engine::NotificationCenter::defaultCenter())
        {
            center->addObserver(this, engine::NotificationCenter::kWillResignActive,
                                [this] { applicationWillResignActive(); });
            center->addObserver(this, engine::NotificationCenter::kDidBecomeActive,
                                [this] { applicationDidBecomeActive(); });
            center->addObserver(this, engine::NotificationCenter::kWillTerminate,
                                [this] { applicationWillTerminate(); });
            _isObservingAppEvents = true;
        }
    }
    _resignBehavior = resignBehavior;
}

void CDAudioManager::applicationWillResignActive()
{
    _resigned = true;
    // Done whatever the behaviour. _mode and _audioSessionCategory keep their values, and
    // applicationDidBecomeActive() sets the category again from _mode.
    audioSessionSetCategory(engine::AudioSession::kCategoryAmbient);
    switch (_resignBehavior)
    {
    case kAMRBStop:
        for (auto& channel : _audioSourceChannels)
        {
            if (channel)
                channel->stop();
        }
        break;
    case kAMRBStopPlay:
        for (auto& channel : _audioSourceChannels)
        {
            if (!channel)
                continue;
            // Asked before stop() is called, because afterwards it would be too late to learn
            // which channels were playing. A silent channel has its mark cleared, so the return
            // does not start it.
            if (channel->isPlaying())
            {
                channel->_systemPaused = true;
                channel->_systemPauseLocation =
                    channel->audioSourcePlayer() ? channel->audioSourcePlayer()->currentTime() : 0.0;
            }
            else
            {
                channel->_systemPaused = false;
            }
            channel->stop();
        }
        break;
    default:
        break;
    }
}

void CDAudioManager::applicationDidBecomeActive()
{
    // An activation without a resign before it must not run setMode() again or restart channels.
    if (!_resigned)
        return;
    _resigned = false;
    // Comes before the test below because it recomputes _willPlayBackgroundMusic. In the default
    // mode, other audio that began while the application was away makes it false, and the channels
    // then stay stopped.
    setMode(_mode);
    if (_resignBehavior != kAMRBStopPlay || !_willPlayBackgroundMusic)
        return;
    for (auto& channel : _audioSourceChannels)
    {
        if (channel && channel->_systemPaused)
        {
            // The player kept its position when it was stopped: it goes on from there.
            channel->_stopped = false;
            // Had _stopped stayed true, a later pause and resume() would not bring the sound back,
            // as resume() returns at once for a stopped channel.
            if (channel->audioSourcePlayer())
                channel->audioSourcePlayer()->play();
            channel->_systemPaused = false;
        }
    }
}

void CDAudioManager::applicationWillTerminate()
{
    stopBackgroundMusic();
}

void CDAudioManager::beginInterruption()
{
    audioSessionInterrupted();
}

void CDAudioManager::endInterruption()
{
    audioSessionResumed();
}

void CDAudioManager::audioSessionInterrupted()
{
    // Repeated notices are ignored until audioSessionResumed() clears the flag.
    if (_interrupted)
        return;
    _interrupted = true;
    audioSessionSetActive(false);
    // The context is detached, not destroyed: the sound engine still holds it, and
    // audioSessionResumed() makes it current again.
    if (alcGetCurrentContext())
    {
        alcMakeContextCurrent(nullptr);
        alGetError();
    }
}

void CDAudioManager::audioSessionResumed()
{
    if (!_interrupted)
        return;
    _interrupted = false;
    bool active = audioSessionSetActive(true);
    // One attempt was made above, so the worst case is 11 attempts with 10 waits of 0.5 s, 5 s in
    // all with the default wait.
    for (int attempt = 0; !active && attempt < 10; ++attempt)
    {
        if (_retryWait)
            _retryWait(0.5);
        active = audioSessionSetActive(true);
    }
    // Reached even if every activation failed. A context that is already current is left alone.
    if (!alcGetCurrentContext() && _soundEngine && _soundEngine->openALContext())
    {
        alcMakeContextCurrent(_soundEngine->openALContext());
        // Reading the error also clears it, so the next check does not pick up one left over from
        // the switch.
        alGetError();
    }
}

// Acts only when an interruption is on record and no context is current. It then ends the
// interruption early, and a later endInterruption() finds the flag cleared and does nothing.
void CDAudioManager::badAlContextHandler()
{
    if (_interrupted && !alcGetCurrentContext())
        audioSessionResumed();
}
