/*
 * Plays fixture sounds through the shared audio facade and checks the outcome one layer down, in
 * the OpenAL sources, the buffer manager and the music source. The id returned by playEffect
 * doubles as the handle for sourceInt, so a test can ask OpenAL for the state or buffer behind it.
 * Buffer ids are handed out from 0 upward, so a test that expects id 0 or 1 needs to start with no
 * effects loaded. The facade, platform engine and file utilities are shared objects, so a test
 * that changes a setting on one of them can affect what runs later.
 */
#include "AudioTestSupport.h"

#include "engine/audio/ios/CDBufferManager.h"
#include "engine/audio/ios/CDSoundEngine.h"
#include "engine/audio/ios/CDSoundSource.h"

#include <cmath>
#include <limits>

using namespace audiotest;

namespace
{

// Returned by playEffect when no sound starts, as with an unreadable file, a null or empty name,
// or a disabled engine. Compare against this value, not against zero.
constexpr uint32_t kNothingPlayed = 267312043u;

class FacadeTest : public AudioTest
{
protected:
    audio::SimpleAudioEngine* facade() { return audio::SimpleAudioEngine::getInstance(); }
};

TEST_F(FacadeTest, SameFileLoadsOnceAndPlaysOnTwoSources)
{
    const std::string path = fixture("sine_mono16.wav");
    const uint32_t first = facade()->playEffect(path.c_str());
    const uint32_t second = facade()->playEffect(path.c_str(), false, 1.0f, 0.0f, 1.0f);
    ASSERT_NE(first, kNothingPlayed);
    ASSERT_NE(second, kNothingPlayed);
    EXPECT_NE(first, second);
    CDBufferManager* buffers = platformEngine()->bufferManager();
    // With false as the second argument this is a pure lookup. An unknown file gives -1 and takes
    // no id, so the checks do not disturb the table they inspect.
    EXPECT_EQ(buffers->bufferForFile(path, false), 0);
    EXPECT_EQ(buffers->bufferForFile(fixture("sine.ogg"), false), -1);
    // Different sources reporting the same AL buffer prove that the second play reused the loaded
    // samples.
    EXPECT_EQ(sourceInt(first, AL_BUFFER), sourceInt(second, AL_BUFFER));
}

TEST_F(FacadeTest, UnloadedIdGoesToTheNextNewFile)
{
    facade()->preloadEffect(fixture("sine_mono16.wav").c_str());
    facade()->preloadEffect(fixture("sine.ogg").c_str());
    CDBufferManager* buffers = platformEngine()->bufferManager();
    // The wav file took id 0 and the ogg file id 1. This is an ASSERT because the reuse check
    // below means nothing without that layout.
    ASSERT_EQ(buffers->bufferForFile(fixture("sine.ogg"), false), 1);
    facade()->unloadEffect(fixture("sine_mono16.wav").c_str());
    EXPECT_EQ(buffers->bufferForFile(fixture("sine_mono16.wav"), false), -1);
    facade()->preloadEffect(fixture("sine.flac").c_str());
    // The freed id 0 is handed out again before a fresh id 2 would be.
    EXPECT_EQ(buffers->bufferForFile(fixture("sine.flac"), false), 0);
    // Unloading what was never loaded changes nothing.
    facade()->unloadEffect(fixture("never.wav").c_str());
    EXPECT_EQ(buffers->bufferForFile(fixture("sine.ogg"), false), 1);
}

TEST_F(FacadeTest, MissingOrBrokenFilesPlayNothingAndGiveTheirIdBack)
{
    const std::string good = fixture("sine_mono16.wav");
    // Looping keeps this sound from ending by itself, so it must still be playing after all the
    // failures below. It also holds buffer id 0 throughout.
    const uint32_t playing = facade()->playEffect(good.c_str(), true);
    ASSERT_EQ(sourceInt(playing, AL_SOURCE_STATE), AL_PLAYING);
    for (const char* name :
         {"missing.wav", "corrupt.wav", "not_audio.ogg", "not_audio.mp3", "sine_24bit.wav"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(facade()->playEffect(fixture(name).c_str()), kNothingPlayed);
        // The same bad file goes through the preload path too. That makes ten failed attempts over
        // five names, and an id kept by one of them would push the flac file below past id 1.
        facade()->preloadEffect(fixture(name).c_str());
    }
    EXPECT_EQ(facade()->playEffect(nullptr), kNothingPlayed);
    EXPECT_EQ(facade()->playEffect(""), kNothingPlayed);
    // Stopping the "nothing played" id touches no playing sound.
    facade()->stopEffect(kNothingPlayed);
    facade()->pauseEffect(kNothingPlayed);
    EXPECT_EQ(sourceInt(playing, AL_SOURCE_STATE), AL_PLAYING);
    // The failed loads gave their ids back: the next new file takes id 1.
    facade()->preloadEffect(fixture("sine.flac").c_str());
    EXPECT_EQ(platformEngine()->bufferManager()->bufferForFile(fixture("sine.flac"), false), 1);
}

TEST_F(FacadeTest, VolumesAreClamped)
{
    struct Case
    {
        // NaN is expected to become full volume, not silence. Range comparisons with NaN are
        // false, so a rewritten clamp has to keep giving 1.0 for it.
        float in, out;
    } cases[] = {{1.7f, 1.0f},     {-0.2f, 0.0f},  {0.0f, 0.0f},
                 {1.0f, 1.0f},     {0.35f, 0.35f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f},
                 {-INFINITY, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.in);
        facade()->setEffectsVolume(c.in);
        EXPECT_FLOAT_EQ(facade()->getEffectsVolume(), c.out);
        // The effects volume is applied as the OpenAL listener gain, not source by source.
        EXPECT_FLOAT_EQ(listenerGain(), c.out);
        facade()->setBackgroundMusicVolume(c.in);
        EXPECT_FLOAT_EQ(facade()->getBackgroundMusicVolume(), c.out);
    }
}

TEST_F(FacadeTest, EffectsPauseResumeAndStopByIdAndAll)
{
    const std::string path = fixture("sine_mono16.wav");
    // Both sounds loop so that neither can reach AL_STOPPED by running out while the states are
    // compared.
    const uint32_t a = facade()->playEffect(path.c_str(), true);
    const uint32_t b = facade()->playEffect(path.c_str(), true);
    facade()->pauseEffect(a);
    EXPECT_EQ(sourceInt(a, AL_SOURCE_STATE), AL_PAUSED);
    EXPECT_EQ(sourceInt(b, AL_SOURCE_STATE), AL_PLAYING);
    facade()->resumeEffect(a);
    EXPECT_EQ(sourceInt(a, AL_SOURCE_STATE), AL_PLAYING);
    facade()->pauseAllEffects();
    EXPECT_EQ(sourceInt(a, AL_SOURCE_STATE), AL_PAUSED);
    EXPECT_EQ(sourceInt(b, AL_SOURCE_STATE), AL_PAUSED);
    facade()->resumeAllEffects();
    EXPECT_EQ(sourceInt(b, AL_SOURCE_STATE), AL_PLAYING);
    facade()->stopEffect(b);
    // A stopped source keeps its id and can still be queried, and it reports AL_STOPPED.
    EXPECT_EQ(sourceInt(b, AL_SOURCE_STATE), AL_STOPPED);
    facade()->stopAllEffects();
    EXPECT_EQ(sourceInt(a, AL_SOURCE_STATE), AL_STOPPED);
}

TEST_F(FacadeTest, NamesResolveThroughTheSearchPaths)
{
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // The search paths belong to a singleton, so they are saved here and put back at the end. The
    // checks between use EXPECT, so a failing one still reaches the restore.
    const std::vector<std::string> saved = files->getSearchPaths();
    files->setSearchPaths({std::string(QX_TEST_FIXTURES) + "/audio/"});
    const uint32_t effect = facade()->playEffect("sine_mono16.wav");
    EXPECT_NE(effect, kNothingPlayed);
    // The sound was played by its bare name but is found under its full path, so the buffer table
    // is keyed by the resolved name.
    EXPECT_EQ(platformEngine()->bufferManager()->bufferForFile(fixture("sine_mono16.wav"), false), 0);
    facade()->playBackgroundMusic("music.ogg", true);
    EXPECT_TRUE(facade()->isBackgroundMusicPlaying());
    EXPECT_EQ(manager()->backgroundMusic()->audioSourceFilePath(), fixture("music.ogg"));
    files->setSearchPaths(saved);
}

TEST_F(FacadeTest, StoppingMusicIgnoresTheReleaseFlag)
{
    for (bool release : {false, true})
    {
        SCOPED_TRACE(release);
        facade()->playBackgroundMusic(fixture("music.ogg").c_str(), true);
        ASSERT_TRUE(facade()->isBackgroundMusicPlaying());
        facade()->stopBackgroundMusic(release);
        EXPECT_FALSE(facade()->isBackgroundMusicPlaying());
        // Both passes expect the same result: the file stays loaded and its player stays
        // allocated, even when release is true.
        EXPECT_EQ(manager()->backgroundMusic()->state(), CDLongAudioSource::kLAS_Loaded);
        EXPECT_NE(manager()->backgroundMusic()->audioSourcePlayer(), nullptr);
    }
}

TEST_F(FacadeTest, MuteAndEnableReachTheManagerOnlyOnChange)
{
    ::SimpleAudioEngine* engine = platformEngine();
    engine->setMute(true);
    EXPECT_TRUE(manager()->mute());
    // The manager is unmuted behind the engine's back: a second "mute" is no change to the engine.
    manager()->setMute(false);
    // The engine compares with the mute value it last set itself, which is still true, so the call
    // stops there and the manager stays unmuted.
    engine->setMute(true);
    EXPECT_FALSE(manager()->mute());
    engine->setMute(false);
    EXPECT_FALSE(manager()->mute());

    engine->setEnabled(false);
    EXPECT_FALSE(manager()->enabled());
    // Disabling also blocks new effects, although the file is good, as the same call after
    // re-enabling shows.
    EXPECT_EQ(audio::SimpleAudioEngine::getInstance()->playEffect(fixture("sine_mono16.wav").c_str()),
              kNothingPlayed);
    engine->setEnabled(true);
    EXPECT_NE(audio::SimpleAudioEngine::getInstance()->playEffect(fixture("sine_mono16.wav").c_str()),
              kNothingPlayed);
}

TEST_F(FacadeTest, SoundSourceForFileLocksASource)
{
    CDSoundSource* source = platformEngine()->soundSourceForFile(fixture("sine_mono16.wav"));
    ASSERT_NE(source, nullptr);
    // A file that cannot be loaded gives a null source, so callers have to check before using it.
    EXPECT_EQ(platformEngine()->soundSourceForFile(fixture("missing.wav")), nullptr);
}

} // namespace
