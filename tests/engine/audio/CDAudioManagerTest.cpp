/*
 * Runs the audio manager against a live OpenAL context and a simulated audio session, checking
 * mode selection, the life of the music channel, muting, resigning, interruption and background
 * creation. Tests act through the manager, the session or the notification centre, then read the
 * outcome from the manager's flags, the channel's state and the OpenAL source underneath.
 * Streaming and asynchronous notices move forward during main-loop ticks, so waits go through
 * tickUntil() rather than a plain sleep. Manager, session and notification centre are shared by
 * the whole process, so anything the session must report at start-up has to be set before the
 * first manager() call.
 */
#include "AudioTestSupport.h"

#include "engine/audio/ios/CDPropertyModifier.h"
#include "engine/audio/ios/CDSoundEngine.h"
#include "engine/platform/NotificationCenter.h"

using namespace audiotest;

namespace
{

// The first manager() call in a test creates the manager, so even an innocent-looking helper such
// as music() can fix its start-up state.
class ManagerTest : public AudioTest
{
protected:
    CDLongAudioSource* music() { return manager()->backgroundMusic(); }
    // Dereferences the player, as musicSourceState() does, so a readable file must be loaded
    // first: audioSourcePlayer() is null after a failed load.
    double musicTime() { return music()->audioSourcePlayer()->currentTime(); }
    ALint musicSourceState() { return sourceInt(music()->audioSourcePlayer()->source(), AL_SOURCE_STATE); }
};

TEST_F(ManagerTest, StartsInModeTwoWithTwoChannels)
{
    // Has to be asked before manager(), because that call is what creates the manager.
    EXPECT_EQ(CDAudioManager::sharedManagerState(), CDAudioManager::kAMStateUninitialised);
    CDAudioManager* m = manager();
    EXPECT_EQ(CDAudioManager::sharedManagerState(), CDAudioManager::kAMStateInitialised);
    // The mode was handed to configure() in resetAudio(), before the manager existed, and is
    // picked up at creation.
    EXPECT_EQ(m->mode(), CDAudioManager::kAMM_FxPlusMusicIfNoOtherAudio);
    EXPECT_TRUE(m->willPlayBackgroundMusic());
    // Mode 2 depends on other audio. The reset session reports none, so music is allowed and the
    // category is solo ambient.
    EXPECT_EQ(engine::AudioSession::sharedInstance()->category(), engine::AudioSession::kCategorySoloAmbient);
    EXPECT_EQ(m->audioSourceForChannel(0), m->backgroundMusic());
    EXPECT_TRUE(m->audioSourceForChannel(0)->backgroundMusic());
    EXPECT_FALSE(m->audioSourceForChannel(1)->backgroundMusic());
    // Channels are numbered from 0 and there are two, so index 2 is the first one past the end and
    // gives null.
    EXPECT_EQ(m->audioSourceForChannel(2), nullptr);
    EXPECT_EQ(m->backgroundMusic()->state(), CDLongAudioSource::kLAS_Init);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_FALSE(m->isDeviceMuted());
    // The same manager answered false just above, so the muted state follows the session's current
    // route and is not a value kept from creation.
    engine::AudioSession::sharedInstance()->setAudioRoute("");
    EXPECT_TRUE(m->isDeviceMuted());
}

TEST_F(ManagerTest, ModesChooseCategoryAndMusic)
{
    // Mode 9 is outside the range 0 to 4 and is expected to behave like modes 1 and 2. Mode 2
    // gives music here because no other audio is playing; with other audio it would give the
    // ambient category and no music.
    struct Case
    {
        int mode;
        const char* category;
        bool music;
    } cases[] = {
        {0, engine::AudioSession::kCategoryAmbient, false},
        {1, engine::AudioSession::kCategorySoloAmbient, true},
        {2, engine::AudioSession::kCategorySoloAmbient, true},
        {3, engine::AudioSession::kCategoryPlayback, true},
        {4, engine::AudioSession::kCategoryPlayAndRecord, true},
        {9, engine::AudioSession::kCategorySoloAmbient, true},
    };
    // One manager goes through the whole table, so each mode must replace what the previous one
    // left. Mode 1, for example, has to turn music back on after mode 0 turned it off.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        manager()->setMode(c.mode);
        EXPECT_EQ(manager()->audioSessionCategory(), c.category);
        EXPECT_EQ(engine::AudioSession::sharedInstance()->category(), c.category);
        EXPECT_EQ(manager()->willPlayBackgroundMusic(), c.music);
    }
}

TEST_F(ManagerTest, MusicPlaysPausesResumesAndStops)
{
    CDAudioManager* m = manager();
    m->playBackgroundMusic(fixture("music.ogg"), true);
    ASSERT_NE(music()->audioSourcePlayer(), nullptr);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    EXPECT_EQ(musicSourceState(), AL_PLAYING);
    // Looping is stored as -1 loops; playing with `false` stores 0.
    EXPECT_EQ(music()->numberOfLoops(), -1);
    // Moves past the start before pausing. With `pausedAt` above 0.05, a resume that wrongly began
    // again at zero would fail the comparison below.
    EXPECT_TRUE(tickUntil([&] { return musicTime() > 0.05; }));

    m->pauseBackgroundMusic();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_TRUE(music()->paused());
    EXPECT_EQ(musicSourceState(), AL_PAUSED);
    const double pausedAt = musicTime();
    // The second player proves that the mixer ran for 0.05 seconds meanwhile, so an unchanged
    // position means paused and not merely a slow mixer.
    tickWhileAnotherPlays(0.05);
    EXPECT_DOUBLE_EQ(musicTime(), pausedAt);
    m->resumeBackgroundMusic();
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    EXPECT_GE(musicTime(), pausedAt);

    m->stopBackgroundMusic();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_TRUE(music()->stopped());
    // Resume after a stop does nothing.
    m->resumeBackgroundMusic();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    // Unlike resume, rewind does start stopped music, and from the beginning, which is why the
    // position is checked to be below 0.05.
    m->rewindBackgroundMusic();
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    EXPECT_LT(musicTime(), 0.05);
}

TEST_F(ManagerTest, MusicStreamsFromTheMainLoopAcrossLoops)
{
    // Two seconds of music, looped: the feed keeps it going past its end.
    manager()->playBackgroundMusic(fixture("music.mp3"), true);
    ASSERT_TRUE(manager()->isBackgroundMusicPlaying());
    // Leaves about 0.1 seconds before the end. Right after this the position is near 1.9, so the
    // wait for a value below 1.0 can succeed only once playback has wrapped round.
    music()->audioSourcePlayer()->setCurrentTime(1.9);
    EXPECT_TRUE(tickUntil([&] { return musicTime() < 1.0; }));
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
}

TEST_F(ManagerTest, FinishedMusicStopsAndCallsTheCompletionListener)
{
    int finished = 0;
    int listener = 0;
    // The address of `listener` is passed to identify the listener; the integer's value plays no
    // part.
    manager()->setBackgroundMusicCompletionListener(&listener, [&] { ++finished; });
    // Played without looping, since looped music would not reach the finish that triggers the
    // callback.
    manager()->playBackgroundMusic(fixture("short_music.wav"), false);
    ASSERT_TRUE(manager()->isBackgroundMusicPlaying());
    EXPECT_TRUE(tickUntil([&] { return !manager()->isBackgroundMusicPlaying(); }));
    EXPECT_EQ(finished, 1);
    // Finishing also puts the position back to the start.
    EXPECT_DOUBLE_EQ(musicTime(), 0.0);
    // Keeps the main loop running after the end, so a listener called again on later ticks would
    // push the count above 1.
    tickWhileAnotherPlays(0.05);
    EXPECT_EQ(finished, 1);
}

TEST_F(ManagerTest, PlayingTheSameFileRestartsItWithoutReloading)
{
    manager()->playBackgroundMusic(fixture("music.ogg"), true);
    // Kept to compare addresses: getting the same player back shows that the file was not loaded a
    // second time.
    engine::AudioPlayer* player = music()->audioSourcePlayer();
    // Gets beyond 0.15 so that the later check for a position below 0.15 can only pass if playback
    // restarted.
    ASSERT_TRUE(tickUntil([&] { return musicTime() > 0.15; }));
    manager()->playBackgroundMusic(fixture("music.ogg"), true);
    EXPECT_EQ(music()->audioSourcePlayer(), player);
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
    EXPECT_LT(musicTime(), 0.15);

    manager()->playBackgroundMusic(fixture("music.mp3"), false);
    EXPECT_EQ(music()->audioSourceFilePath(), fixture("music.mp3"));
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
    EXPECT_EQ(music()->numberOfLoops(), 0);
}

TEST_F(ManagerTest, OtherAudioAtStartKeepsMusicSilentUntilTheNextReturn)
{
    // Must come before manager(): the mode is applied at creation, and that is when other audio is
    // found playing.
    engine::AudioSession::sharedInstance()->setOtherAudioPlaying(true);
    CDAudioManager* m = manager();
    EXPECT_FALSE(m->willPlayBackgroundMusic());
    EXPECT_EQ(m->audioSessionCategory(), engine::AudioSession::kCategoryAmbient);
    m->playBackgroundMusic(fixture("music.ogg"), true);
    // The file is loaded although playback is refused, so the channel is in the loaded state and
    // not the initial one.
    EXPECT_EQ(music()->state(), CDLongAudioSource::kLAS_Loaded);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());

    engine::AudioSession::sharedInstance()->setOtherAudioPlaying(false);
    // Leaving and returning makes the manager look at other audio again. It then permits music,
    // and the second play call for the same file starts it.
    m->applicationWillResignActive();
    m->applicationDidBecomeActive();
    EXPECT_TRUE(m->willPlayBackgroundMusic());
    m->playBackgroundMusic(fixture("music.ogg"), true);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
}

TEST_F(ManagerTest, MutedManagerLoadsButDoesNotStartMusic)
{
    CDAudioManager* m = manager();
    m->playBackgroundMusic(fixture("music.ogg"), true);
    // Muting the manager reaches both the sound engine and the music channel, and the channel
    // passes it on to its OpenAL source as gain 0.
    m->setMute(true);
    EXPECT_TRUE(soundEngine()->mute());
    EXPECT_TRUE(music()->mute());
    EXPECT_FLOAT_EQ(sourceFloat(music()->audioSourcePlayer()->source(), AL_GAIN), 0.0f);
    // The new file replaces the old one even while muted; just the start is held back.
    m->playBackgroundMusic(fixture("music.mp3"), true);
    EXPECT_EQ(music()->audioSourceFilePath(), fixture("music.mp3"));
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    // Whatever plays it later stays silent while muted.
    EXPECT_FLOAT_EQ(sourceFloat(music()->audioSourcePlayer()->source(), AL_GAIN), 0.0f);
    // Unmuting brings the gain back to 1 but does not start the music that was refused while
    // muted. It has to be played again.
    m->setMute(false);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_FLOAT_EQ(sourceFloat(music()->audioSourcePlayer()->source(), AL_GAIN), 1.0f);
    // Pause/resume while muted: resume refuses.
    m->playBackgroundMusic(fixture("music.mp3"), true);
    m->pauseBackgroundMusic();
    // Muted after the pause, so there is paused music to resume and the refusal can come only from
    // the mute.
    m->setMute(true);
    m->resumeBackgroundMusic();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
}

TEST_F(ManagerTest, DisabledChannelIsSilentAtItsStart)
{
    manager()->playBackgroundMusic(fixture("music.ogg"), true);
    // Without this wait the position could still be zero, and the check that disabling goes back
    // to the start would prove nothing.
    ASSERT_TRUE(tickUntil([&] { return musicTime() > 0.05; }));
    music()->setEnabled(false);
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    EXPECT_DOUBLE_EQ(musicTime(), 0.0);
    // A disabled channel ignores play() without reporting it, so callers have to look at the
    // playing state.
    music()->play();
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    music()->setEnabled(true);
    music()->play();
    EXPECT_TRUE(manager()->isBackgroundMusicPlaying());
}

TEST_F(ManagerTest, VolumeAndMuteReachThePlayer)
{
    manager()->playBackgroundMusic(fixture("music.ogg"), true);
    // One source name serves the whole test because the file, and with it the player, stays the
    // same.
    const ALuint source = music()->audioSourcePlayer()->source();
    music()->setVolume(0.3f);
    EXPECT_FLOAT_EQ(sourceFloat(source, AL_GAIN), 0.3f);
    music()->setMute(true);
    EXPECT_FLOAT_EQ(sourceFloat(source, AL_GAIN), 0.0f);
    // A volume set during a mute is stored and not sent to the source. Unmuting therefore gives
    // 0.6, not the 0.3 from before the mute.
    music()->setVolume(0.6f);
    EXPECT_FLOAT_EQ(sourceFloat(source, AL_GAIN), 0.0f);
    music()->setMute(false);
    EXPECT_FLOAT_EQ(sourceFloat(source, AL_GAIN), 0.6f);

    // The fader works from its own start and end values and ignores the current volume of 0.6:
    // halfway from 1 to 0 it sets 0.5.
    CDLongAudioSourceFader fader(music(), kIT_Linear, 1.0f, 0.0f);
    fader.setStopTargetWhenComplete(true);
    fader.modify(0.5f);
    EXPECT_FLOAT_EQ(sourceFloat(source, AL_GAIN), 0.5f);
    // At 1.0 the fade is complete, and the stop flag then acts on the channel, which reports
    // paused.
    fader.modify(1.0f);
    EXPECT_TRUE(music()->paused());
    EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
}

TEST_F(ManagerTest, UnreadableMusicLeavesALoadedChannelWithoutPlayer)
{
    // Covers a file that does not exist as well as files whose content cannot be played. The same
    // channel takes them in turn, so one failure must not disturb the next load.
    for (const char* name : {"missing.ogg", "not_audio.ogg", "corrupt.wav", "not_audio.mp3"})
    {
        SCOPED_TRACE(name);
        manager()->playBackgroundMusic(fixture(name), true);
        // The loaded state does not promise a player. Code that uses audioSourcePlayer() has to
        // test it for null.
        EXPECT_EQ(music()->state(), CDLongAudioSource::kLAS_Loaded);
        EXPECT_EQ(music()->audioSourcePlayer(), nullptr);
        EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
        // These four calls run with no player behind the channel and must do nothing rather than
        // dereference null.
        manager()->pauseBackgroundMusic();
        manager()->resumeBackgroundMusic();
        manager()->rewindBackgroundMusic();
        manager()->stopBackgroundMusic();
        EXPECT_FALSE(manager()->isBackgroundMusicPlaying());
    }
}

TEST_F(ManagerTest, ResignBehaviourZeroOnlySwitchesTheCategory)
{
    CDAudioManager* m = manager();
    // The second argument subscribes the manager to the application notices, so the posts below
    // reach it without a direct call.
    m->setResignBehavior(CDAudioManager::kAMRBDoNothing, true);
    m->playBackgroundMusic(fixture("music.ogg"), true);
    engine::NotificationCenter::defaultCenter()->postNotificationName(
        engine::NotificationCenter::kWillResignActive);
    EXPECT_TRUE(m->resigned());
    // Even the do-nothing behaviour moves the session to ambient while resigned; the music itself
    // is left playing.
    EXPECT_EQ(engine::AudioSession::sharedInstance()->category(), engine::AudioSession::kCategoryAmbient);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    engine::NotificationCenter::defaultCenter()->postNotificationName(
        engine::NotificationCenter::kDidBecomeActive);
    EXPECT_FALSE(m->resigned());
    EXPECT_EQ(engine::AudioSession::sharedInstance()->category(), engine::AudioSession::kCategorySoloAmbient);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    // Subscribing twice subscribes once.
    m->setResignBehavior(CDAudioManager::kAMRBDoNothing, true);
    EXPECT_EQ(engine::NotificationCenter::defaultCenter()->observerCount(
                  engine::NotificationCenter::kWillResignActive),
              1u);
    // Termination stops the music even under the behaviour that lets it play through a resign.
    engine::NotificationCenter::defaultCenter()->postNotificationName(
        engine::NotificationCenter::kWillTerminate);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
}

TEST_F(ManagerTest, ResignBehaviourOneStopsAndPlaysAgainFromWhereItWas)
{
    CDAudioManager* m = manager();
    m->setResignBehavior(CDAudioManager::kAMRBStopPlay, false);
    m->playBackgroundMusic(fixture("music.ogg"), true);
    // Needs a position clearly above zero, otherwise continuing and starting over would look the
    // same.
    ASSERT_TRUE(tickUntil([&] { return musicTime() > 0.1; }));
    m->applicationWillResignActive();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_TRUE(music()->systemPaused());
    const double stoppedAt = musicTime();
    // The saved location and the player's own position are read separately, so they need only
    // agree to within 0.05 seconds.
    EXPECT_NEAR(music()->systemPauseLocation(), stoppedAt, 0.05);
    EXPECT_GT(stoppedAt, 0.05);
    m->applicationDidBecomeActive();
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    EXPECT_FALSE(music()->systemPaused());
    EXPECT_FALSE(music()->stopped());
    // Playback continues from the saved place; the check accepts a position up to a millisecond
    // before it.
    EXPECT_GE(musicTime(), stoppedAt - 0.001);

    // A channel that was not playing stays stopped.
    m->pauseBackgroundMusic();
    m->applicationWillResignActive();
    // Only a channel that was playing gets the system-paused mark, and without that mark the
    // return does not start it.
    EXPECT_FALSE(music()->systemPaused());
    m->applicationDidBecomeActive();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
}

TEST_F(ManagerTest, ResignBehaviourTwoStopsEveryChannel)
{
    CDAudioManager* m = manager();
    m->setResignBehavior(CDAudioManager::kAMRBStop, false);
    m->playBackgroundMusic(fixture("music.ogg"), true);
    // Channel 1 is loaded and played directly, to show that the stop reaches more than the music
    // channel.
    CDLongAudioSource* second = m->audioSourceLoad(fixture("music.mp3"), 1);
    second->play();
    ASSERT_TRUE(second->isPlaying());
    m->applicationWillResignActive();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_FALSE(second->isPlaying());
    // This behaviour keeps no record for the return, so both resigning and coming back leave the
    // music silent.
    m->applicationDidBecomeActive();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    // Becoming active without having resigned does nothing.
    m->setMode(CDAudioManager::kAMM_FxOnly);
    m->applicationDidBecomeActive();
    EXPECT_EQ(m->mode(), CDAudioManager::kAMM_FxOnly);
}

TEST_F(ManagerTest, InterruptionRetriesActivationThenRestoresTheContext)
{
    CDAudioManager* m = manager();
    int waits = 0;
    // Replaces the real wait, which would cost 10 times 0.5 seconds, and counts the calls instead.
    m->setRetryWait(
        [&](double seconds)
        {
            EXPECT_DOUBLE_EQ(seconds, 0.5);
            ++waits;
        });
    ALCcontext* context = soundEngine()->openALContext();
    engine::AudioSession* session = engine::AudioSession::sharedInstance();
    session->beginInterruption();
    EXPECT_TRUE(m->interrupted());
    // An interruption detaches the OpenAL context, so OpenAL calls have no context to act on until
    // it ends.
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    session->beginInterruption(); // already interrupted: nothing
    // 100 is more than the manager will try, so every activation in this round fails.
    session->failNextActivations(100);
    const int before = session->activationRequests();
    session->endInterruption();
    EXPECT_FALSE(m->interrupted());
    // One first attempt plus 10 retries, with a wait before each retry, makes 10 waits and 11
    // requests.
    EXPECT_EQ(waits, 10);
    EXPECT_EQ(session->activationRequests() - before, 11);
    // The context comes back even though no activation succeeded, so sound is not lost for good
    // when the session stays inactive.
    EXPECT_EQ(alcGetCurrentContext(), context);

    // A quick success needs no waiting.
    waits = 0;
    // Cancels what remains of the 100 failures requested above, since just 11 activations were
    // attempted.
    session->failNextActivations(0);
    m->audioSessionInterrupted();
    m->audioSessionResumed();
    EXPECT_EQ(waits, 0);
    EXPECT_TRUE(m->audioSessionActive());
}

TEST_F(ManagerTest, PlayWithoutAContextBringsItBack)
{
    CDAudioManager* m = manager();
    m->setRetryWait([](double) {});
    // Loaded before the interruption, because filling an OpenAL buffer needs a current context.
    ASSERT_TRUE(soundEngine()->loadBuffer(0, fixture("sine_mono16.wav")));
    m->audioSessionInterrupted();
    ASSERT_EQ(alcGetCurrentContext(), nullptr);
    // The play that notices the missing context is itself lost; it only brings the context back
    // for the plays after it.
    EXPECT_EQ(soundEngine()->playSound(0, 0, 1, 0, 1, false), CD_NO_SOURCE);
    // The failed play posted "kCDN_BadAlContext"; the manager ended the interruption itself.
    EXPECT_FALSE(m->interrupted());
    EXPECT_EQ(alcGetCurrentContext(), soundEngine()->openALContext());
    EXPECT_NE(soundEngine()->playSound(0, 0, 1, 0, 1, false), CD_NO_SOURCE);
}

TEST_F(ManagerTest, InterruptedMusicPlaysAgainAtTheEndUnlessMusicIsOff)
{
    CDAudioManager* m = manager();
    m->setRetryWait([](double) {});
    m->playBackgroundMusic(fixture("music.ogg"), true);
    engine::AudioSession* session = engine::AudioSession::sharedInstance();
    session->beginInterruption();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    session->endInterruption();
    EXPECT_TRUE(m->isBackgroundMusicPlaying());

    session->beginInterruption();
    // Changed in the middle of the interruption, so permission is checked when it ends and not
    // remembered from when it began.
    m->setMode(CDAudioManager::kAMM_FxOnly);
    session->endInterruption();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
}

TEST_F(ManagerTest, AsynchronousCreationPostsOnTheMainThread)
{
    int posted = 0;
    // The lambda refers to a local variable, so the observer has to be removed before the test
    // returns.
    engine::NotificationCenter::defaultCenter()->addObserver(&posted, kCDN_AudioManagerInitialised,
                                                             [&] { ++posted; });
    CDAudioManager::initAsynchronously(CDAudioManager::kAMM_FxPlusMusic);
    CDAudioManager* m = manager(); // waits for the creation under the class lock
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(CDAudioManager::sharedManagerState(), CDAudioManager::kAMStateInitialised);
    // The notice is delivered by main-loop ticks, so creation being complete does not yet mean
    // that it was posted.
    EXPECT_TRUE(tickUntil([&] { return posted == 1; }));
    // A second request once created does nothing.
    CDAudioManager::initAsynchronously(CDAudioManager::kAMM_FxOnly);
    // The same pointer shows that the later request neither replaced the manager nor built a
    // second one.
    EXPECT_EQ(manager(), m);
    engine::NotificationCenter::defaultCenter()->removeObserver(&posted);
}

TEST_F(ManagerTest, BuffersLoadAsynchronously)
{
    int posted = 0;
    engine::NotificationCenter::defaultCenter()->addObserver(&posted, kCDN_AsynchLoadComplete,
                                                             [&] { ++posted; });
    // Mixes two good files with a missing one, so that one failure is seen not to stop the rest of
    // the batch.
    soundEngine()->loadBuffersAsynchronously({CDBufferLoadRequest(0, fixture("sine_mono16.wav")),
                                              CDBufferLoadRequest(70, fixture("sine.ogg")),
                                              CDBufferLoadRequest(2, fixture("missing.wav"))});
    EXPECT_TRUE(tickUntil([&] { return posted == 1; }));
    // Progress counts requests dealt with, not successes: it reaches 1 although the buffer with id
    // 2 failed.
    EXPECT_FLOAT_EQ(soundEngine()->asynchLoadProgress(), 1.0f);
    EXPECT_TRUE(soundEngine()->validateBufferId(0));
    EXPECT_TRUE(soundEngine()->validateBufferId(70));
    EXPECT_EQ(soundEngine()->bufferState(2), CD_BS_FAILED);
    engine::NotificationCenter::defaultCenter()->removeObserver(&posted);
}

} // namespace
