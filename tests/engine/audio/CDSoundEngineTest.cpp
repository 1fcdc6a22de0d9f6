/*
 * Tests the sound engine beneath the manager, together with the handles, faders and target groups
 * built around it. Sound data is loaded into a numbered buffer, playSound() picks a source from a
 * group, and the returned OpenAL source name is used to read back what really reached OpenAL. Two
 * special return values, CD_MUTE and CD_NO_SOURCE, stand for refused plays and are not source
 * names. Faders and benders turn a time between 0 and 1 into a value and write it to their target.
 * The interpolator and the interrupt target group are tested by themselves, without an engine.
 */
#include "AudioTestSupport.h"

#include "engine/audio/ios/CDAudioInterruptTargetGroup.h"
#include "engine/audio/ios/CDFloatInterpolator.h"
#include "engine/audio/ios/CDPropertyModifier.h"
#include "engine/audio/ios/CDSoundEngine.h"
#include "engine/audio/ios/CDSoundSource.h"

#include <set>
#include <vector>

using namespace audiotest;

namespace
{

// `engine_` is borrowed from the manager. After a resetAudio() in the middle of a test it must not
// be used again; fetch the new engine with soundEngine().
class SoundEngineTest : public AudioTest
{
protected:
    void SetUp() override
    {
        // The reset has to come first, because soundEngine() creates a manager that the reset
        // would otherwise end at once.
        AudioTest::SetUp();
        engine_ = soundEngine();
        ASSERT_NE(engine_, nullptr);
        ASSERT_TRUE(engine_->functioning());
    }

    // Loads the sine into `soundId`.
    void loadSine(int soundId) { ASSERT_TRUE(engine_->loadBuffer(soundId, fixture("sine_mono16.wav"))); }

    // One frame is one 16-bit mono sample, so the byte size passed to the engine is twice
    // `frames`.
    std::vector<int16_t> silence(size_t frames) { return std::vector<int16_t>(frames, 0); }

    CDSoundEngine* engine_ = nullptr;
};

TEST_F(SoundEngineTest, StartsWithThirtyTwoSourcesInOneGroup)
{
    EXPECT_EQ(engine_->sourceTotal(), CD_SOURCE_LIMIT);
    EXPECT_EQ(engine_->sourceGroupTotal(), 1);
    EXPECT_EQ(engine_->bufferTotal(), CD_BUFFERS_START);
    EXPECT_TRUE(engine_->getGainWorks());
    EXPECT_NE(engine_->openALContext(), nullptr);
    EXPECT_EQ(alcGetCurrentContext(), engine_->openALContext());
    // Gain that the engine sets at start-up, before anything has played; playSound() later
    // replaces it with its own argument.
    EXPECT_FLOAT_EQ(sourceFloat(engine_->sourceNameAtIndex(0), AL_GAIN), 0.7f);
}

TEST_F(SoundEngineTest, PlaySetsPitchPanGainAndLoopingOnTheSource)
{
    loadSine(0);
    // The arguments are sound id, source group, pitch, pan, gain and looping.
    const uint32_t source = engine_->playSound(0, 0, 1.5f, -0.5f, 0.25f, true);
    // Rules out the refusal codes first, since the calls below hand the value to OpenAL as a
    // source name.
    ASSERT_NE(source, CD_MUTE);
    ASSERT_NE(source, CD_NO_SOURCE);
    EXPECT_EQ(engine_->lastErrorCode(), AL_NO_ERROR);
    EXPECT_EQ(sourceInt(source, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_FLOAT_EQ(sourceFloat(source, AL_PITCH), 1.5f);
    EXPECT_FLOAT_EQ(sourceFloat(source, AL_GAIN), 0.25f);
    EXPECT_EQ(sourceInt(source, AL_LOOPING), AL_TRUE);
    // `y` starts at 1 so that reading 0 proves OpenAL filled it in. Pan is carried by the x
    // coordinate of the source position.
    ALfloat x = 0, y = 1, z = 1;
    alGetSource3f(source, AL_POSITION, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, -0.5f);
    EXPECT_FLOAT_EQ(y, 0.0f);
    EXPECT_NE(sourceInt(source, AL_BUFFER), 0);

    engine_->pauseSound(source);
    EXPECT_EQ(sourceInt(source, AL_SOURCE_STATE), AL_PAUSED);
    engine_->resumeSound(source);
    EXPECT_EQ(sourceInt(source, AL_SOURCE_STATE), AL_PLAYING);
    engine_->stopSound(source);
    EXPECT_EQ(sourceInt(source, AL_SOURCE_STATE), AL_STOPPED);
    // Resume acts only on paused sources.
    engine_->resumeSound(source);
    EXPECT_EQ(sourceInt(source, AL_SOURCE_STATE), AL_STOPPED);
}

TEST_F(SoundEngineTest, RefusesWhatIsNotLoadedOrNotAllowed)
{
    // An id without a loaded buffer gives CD_MUTE, whether it is unused, negative or too large. A
    // group that does not exist gives CD_NO_SOURCE once the buffer is valid.
    EXPECT_EQ(engine_->playSound(0, 0, 1, 0, 1, false), CD_MUTE);  // nothing loaded
    EXPECT_EQ(engine_->playSound(-1, 0, 1, 0, 1, false), CD_MUTE); // no such id
    EXPECT_EQ(engine_->playSound(9999, 0, 1, 0, 1, false), CD_MUTE);
    loadSine(0);
    EXPECT_EQ(engine_->playSound(0, 1, 1, 0, 1, false), CD_NO_SOURCE); // no group 1
    EXPECT_EQ(engine_->playSound(0, -3, 1, 0, 1, false), CD_NO_SOURCE);

    // A disabled group answers CD_MUTE, not CD_NO_SOURCE: the group exists but is silenced.
    engine_->setSourceGroupEnabled(0, false);
    EXPECT_FALSE(engine_->sourceGroupEnabled(0));
    EXPECT_EQ(engine_->playSound(0, 0, 1, 0, 1, false), CD_MUTE);
    engine_->setSourceGroupEnabled(0, true);
    EXPECT_TRUE(engine_->sourceGroupEnabled(0));
    // Looping keeps it playing for as long as the test needs, so finding it stopped later can only
    // be the work of setEnabled(false).
    const uint32_t looping = engine_->playSound(0, 0, 1, 0, 1, true);
    EXPECT_EQ(sourceInt(looping, AL_SOURCE_STATE), AL_PLAYING);

    // Disabling stops what plays and refuses new sounds.
    engine_->setEnabled(false);
    EXPECT_EQ(sourceInt(looping, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(engine_->playSound(0, 0, 1, 0, 1, false), CD_MUTE);
    engine_->setEnabled(true);
    EXPECT_NE(engine_->playSound(0, 0, 1, 0, 1, false), CD_MUTE);
}

TEST_F(SoundEngineTest, TheThirtyThirdEffectTakesTheOldestSource)
{
    loadSine(0);
    std::vector<uint32_t> sources;
    // The sounds loop, so no source becomes free by itself and the next play has to take one that
    // is busy.
    for (int i = 0; i < CD_SOURCE_LIMIT; ++i)
        sources.push_back(engine_->playSound(0, 0, 1, 0, 1, true));
    // A set drops duplicates, so a full-sized set means that no source was handed out twice.
    EXPECT_EQ(std::set<uint32_t>(sources.begin(), sources.end()).size(), size_t(CD_SOURCE_LIMIT));
    for (uint32_t source : sources)
        EXPECT_EQ(sourceInt(source, AL_SOURCE_STATE), AL_PLAYING);
    const uint32_t next = engine_->playSound(0, 0, 1, 0, 1, true);
    EXPECT_EQ(next, sources[0]);
    EXPECT_EQ(sourceInt(next, AL_SOURCE_STATE), AL_PLAYING);
    // The takeover continues in the order the sounds were started: first sources[0], then
    // sources[1].
    EXPECT_EQ(engine_->playSound(0, 0, 1, 0, 1, true), sources[1]);
}

TEST_F(SoundEngineTest, NonInterruptibleGroupRefusesWhenAllItsSourcesPlay)
{
    loadSine(0);
    // With this flag a busy source is not taken over, so a full group turns the play away.
    engine_->setSourceGroupNonInterruptible(0, true);
    std::vector<uint32_t> sources;
    for (int i = 0; i < CD_SOURCE_LIMIT; ++i)
        sources.push_back(engine_->playSound(0, 0, 1, 0, 1, true));
    EXPECT_EQ(engine_->playSound(0, 0, 1, 0, 1, true), CD_NO_SOURCE);
    // This becomes the one idle source, so the next play must return exactly this one.
    engine_->stopSound(sources[5]);
    EXPECT_EQ(engine_->playSound(0, 0, 1, 0, 1, true), sources[5]);
}

TEST_F(SoundEngineTest, SourceHeldByAHandleIsNeverTaken)
{
    loadSine(0);
    CDSoundSource* handle = engine_->soundSourceForSound(0, 0);
    ASSERT_NE(handle, nullptr);
    // The handle comes back owned by the autorelease pool. Without this retain, clearing the pool
    // would destroy it.
    handle->retain();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(handle->soundId(), 0);
    EXPECT_FLOAT_EQ(handle->pitch(), 1.0f);
    EXPECT_FLOAT_EQ(handle->gain(), 1.0f);
    EXPECT_FALSE(handle->looping());
    EXPECT_NEAR(handle->durationInSeconds(), 0.1f, 0.001f);

    std::set<uint32_t> used;
    // Three times as many plays as there are sources, so a source open to reuse would certainly
    // have come up. The handle's source must be missing, which leaves one less than the limit.
    for (int i = 0; i < 3 * CD_SOURCE_LIMIT; ++i)
        used.insert(engine_->playSound(0, 0, 1, 0, 1, true));
    EXPECT_EQ(used.count(handle->sourceId()), 0u);
    EXPECT_EQ(used.size(), size_t(CD_SOURCE_LIMIT - 1));

    // Read before the release, which gives up the last reference and destroys the handle.
    const uint32_t held = handle->sourceId();
    handle->release();
    used.clear();
    for (int i = 0; i < CD_SOURCE_LIMIT; ++i)
        used.insert(engine_->playSound(0, 0, 1, 0, 1, true));
    // Once the handle is gone its source goes back into the rotation and turns up within one full
    // round.
    EXPECT_EQ(used.count(held), 1u);
}

TEST_F(SoundEngineTest, HandleReadsAndWritesItsSource)
{
    loadSine(0);
    CDSoundSource* handle = engine_->soundSourceForSound(0, 0);
    ASSERT_NE(handle, nullptr);
    // The handle is not retained here; the autorelease pool keeps it alive because nothing clears
    // the pool during the test.
    const uint32_t source = handle->sourceId();
    handle->setPitch(0.5f);
    handle->setGain(0.4f);
    handle->setPan(0.75f);
    handle->setLooping(true);
    EXPECT_FLOAT_EQ(sourceFloat(source, AL_PITCH), 0.5f);
    EXPECT_FLOAT_EQ(handle->pan(), 0.75f);
    EXPECT_TRUE(handle->looping());
    EXPECT_TRUE(handle->play());
    EXPECT_TRUE(handle->isPlaying());

    handle->setMute(true);
    EXPECT_FLOAT_EQ(sourceFloat(source, AL_GAIN), 0.0f);
    // The handle reports the stored gain, not the silent one in OpenAL, so muting does not lose
    // the setting.
    EXPECT_FLOAT_EQ(handle->gain(), 0.4f);
    handle->setGain(0.9f); // kept for unmuting
    EXPECT_FLOAT_EQ(sourceFloat(source, AL_GAIN), 0.0f);
    handle->setMute(false);
    EXPECT_FLOAT_EQ(sourceFloat(source, AL_GAIN), 0.9f);

    // Disabling stops the sound, and from then on play() reports false.
    handle->setEnabled(false);
    EXPECT_FALSE(handle->isPlaying());
    EXPECT_FALSE(handle->play());
}

TEST_F(SoundEngineTest, BufferTableGrowsInSteps)
{
    std::vector<int16_t> pcm = silence(100);
    EXPECT_TRUE(engine_->loadBufferFromData(80, pcm.data(), AL_FORMAT_MONO16, 200, 22050));
    // The table grows in steps of 16 until it covers the id: id 80 needs 96 entries, while id 64
    // further down needs 80.
    EXPECT_EQ(engine_->bufferTotal(), 96);
    EXPECT_TRUE(engine_->validateBufferId(80));
    // Id 79 lies inside the table but has no data, and being in range is not enough to be valid.
    EXPECT_FALSE(engine_->validateBufferId(79));

    // Starts over with a table of the original size, since growth cannot be measured on one
    // already enlarged.
    resetAudio();
    CDSoundEngine* fresh = soundEngine();
    EXPECT_TRUE(fresh->loadBufferFromData(64, pcm.data(), AL_FORMAT_MONO16, 200, 22050));
    EXPECT_EQ(fresh->bufferTotal(), 80);
    EXPECT_FALSE(fresh->loadBufferFromData(-1, pcm.data(), AL_FORMAT_MONO16, 200, 22050));
    // An id of 1048576 is refused outright, and the size check after it shows that the table did
    // not grow for it.
    EXPECT_FALSE(fresh->loadBufferFromData(1 << 20, pcm.data(), AL_FORMAT_MONO16, 200, 22050));
    EXPECT_EQ(fresh->bufferTotal(), 80);
    // A failed load marks the entry as failed rather than leaving it empty, so the two cases can
    // be told apart.
    EXPECT_FALSE(fresh->loadBufferFromData(3, nullptr, AL_FORMAT_MONO16, 200, 22050));
    EXPECT_EQ(fresh->bufferState(3), CD_BS_FAILED);
    EXPECT_FALSE(fresh->loadBuffer(4, fixture("corrupt.wav")));
    EXPECT_EQ(fresh->bufferState(4), CD_BS_FAILED);
}

TEST_F(SoundEngineTest, ReloadingAnIdStopsTheSourcesPlayingTheOldData)
{
    loadSine(0);
    const uint32_t source = engine_->playSound(0, 0, 1, 0, 1, true);
    ASSERT_EQ(sourceInt(source, AL_SOURCE_STATE), AL_PLAYING);
    // 4410 samples of two bytes make the 8820 bytes passed below.
    std::vector<int16_t> pcm = silence(4410);
    // OpenAL refuses to refill a buffer that is attached to a source, so the sources using it have
    // to be stopped and detached first.
    ASSERT_TRUE(engine_->loadBufferFromData(0, pcm.data(), AL_FORMAT_MONO16, 8820, 44100));
    EXPECT_EQ(sourceInt(source, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(engine_->bufferSizeInBytes(0), 8820);
    EXPECT_EQ(engine_->bufferFrequencyInHertz(0), 44100);

    const uint32_t again = engine_->playSound(0, 0, 1, 0, 1, true);
    // Deleting a buffer has the same condition as refilling it: the looping source must let go of
    // it first.
    ASSERT_TRUE(engine_->unloadBuffer(0));
    EXPECT_EQ(sourceInt(again, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(engine_->bufferState(0), CD_BS_EMPTY);
    EXPECT_EQ(engine_->playSound(0, 0, 1, 0, 1, true), CD_MUTE);
    EXPECT_FALSE(engine_->unloadBuffer(500));
}

TEST_F(SoundEngineTest, DurationFollowsFormatSizeAndRate)
{
    // 44100 samples are 88200 bytes, and each case reads the same bytes in another format.
    // Duration is bytes divided by rate times bytes per frame: 88200 / (44100 * 2) = 1 second for
    // mono 16-bit, and 88200 / (44100 * 4) = 0.5 for stereo 16-bit.
    std::vector<int16_t> pcm = silence(44100);
    struct Case
    {
        int format;
        float seconds;
    } cases[] = {{AL_FORMAT_MONO16, 1.0f},
                 {AL_FORMAT_MONO8, 2.0f},
                 {AL_FORMAT_STEREO16, 0.5f},
                 {AL_FORMAT_STEREO8, 1.0f}};
    int id = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        ASSERT_TRUE(engine_->loadBufferFromData(id, pcm.data(), c.format, 88200, 44100));
        EXPECT_FLOAT_EQ(engine_->bufferDurationInSeconds(id), c.seconds);
        ++id;
    }
    // An unloaded id and a negative one both answer -1, which cannot be mistaken for a real
    // duration or size.
    EXPECT_FLOAT_EQ(engine_->bufferDurationInSeconds(40), -1.0f);
    EXPECT_EQ(engine_->bufferSizeInBytes(-2), -1);
}

TEST_F(SoundEngineTest, MasterGainIsHeldBackWhileMuted)
{
    engine_->setMasterGain(0.5f);
    EXPECT_FLOAT_EQ(listenerGain(), 0.5f);
    engine_->setMute(true);
    EXPECT_FLOAT_EQ(listenerGain(), 0.0f);
    EXPECT_FLOAT_EQ(engine_->masterGain(), 0.5f);
    // Changing the master gain during a mute stores 0.8 and leaves the listener at 0; unmuting
    // then applies the new value.
    engine_->setMasterGain(0.8f);
    EXPECT_FLOAT_EQ(listenerGain(), 0.0f);
    EXPECT_FLOAT_EQ(engine_->masterGain(), 0.8f);
    engine_->setMute(false);
    EXPECT_FLOAT_EQ(listenerGain(), 0.8f);
}

TEST_F(SoundEngineTest, SourceGroupsAreDefinedWholeOrNotAtAll)
{
    loadSine(0);
    // 8 and 24 together use up the 32 sources.
    ASSERT_TRUE(engine_->defineSourceGroups(engine::ValueVector{engine::Value(8), engine::Value(24)}));
    EXPECT_EQ(engine_->sourceGroupTotal(), 2);
    std::set<uint32_t> first;
    std::set<uint32_t> second;
    // 40 plays exceed both group sizes, so each group has to reuse its sources, and one borrowed
    // from the other group would show up in the sets.
    for (int i = 0; i < 40; ++i)
    {
        first.insert(engine_->playSound(0, 0, 1, 0, 1, false));
        second.insert(engine_->playSound(0, 1, 1, 0, 1, false));
    }
    EXPECT_EQ(first.size(), 8u);
    EXPECT_EQ(second.size(), 24u);
    for (uint32_t s : first)
        EXPECT_EQ(second.count(s), 0u);

    // Bad definitions leave the groups as they are.
    const int zero[] = {4, 0};
    // 30 + 3 asks for 33 sources, one more than there are. The other bad definitions have an empty
    // group and a size that is not a number.
    const int tooMany[] = {30, 3};
    EXPECT_FALSE(engine_->defineSourceGroups(zero, 2));
    EXPECT_FALSE(engine_->defineSourceGroups(tooMany, 2));
    EXPECT_FALSE(engine_->defineSourceGroups(engine::ValueVector{engine::Value("four")}));
    EXPECT_EQ(engine_->sourceGroupTotal(), 2);

    // A blocked group stops what it plays; the other group plays on.
    const uint32_t a = engine_->playSound(0, 0, 1, 0, 1, true);
    const uint32_t b = engine_->playSound(0, 1, 1, 0, 1, true);
    engine_->setSourceGroupEnabled(0, false);
    EXPECT_EQ(sourceInt(a, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(sourceInt(b, AL_SOURCE_STATE), AL_PLAYING);
    engine_->stopSourceGroup(1);
    EXPECT_EQ(sourceInt(b, AL_SOURCE_STATE), AL_STOPPED);
}

TEST(CDFloatInterpolator, Curves)
{
    // The S-curve is t * t * (3 - 2t): at 0.25 that is 0.0625 * 2.5 = 0.15625. The rising
    // exponential at 0.5 is 2^-5 - 0.001 = 0.03025, and the falling one from 1 to 0 leaves 2^-5 =
    // 0.03125. A time above 1 gives the end value. The unknown type 7 gives 0 midway but still the
    // end value at 1, so the end is checked before the type.
    struct Case
    {
        int type;
        float start, end, t, expected;
    } cases[] = {
        {kIT_Linear, 0, 1, 0.25f, 0.25f},
        {kIT_Linear, 2, 0, 0.5f, 1.0f},
        {kIT_SCurve, 0, 1, 0.5f, 0.5f},
        {kIT_SCurve, 0, 1, 0.25f, 0.15625f},
        {kIT_Exponential, 0, 1, 0.5f, 0.030250f},
        {kIT_Exponential, 0, 1, 0.0f, 0.0f},
        {kIT_Exponential, 1, 0, 0.5f, 1.0f - (1.0f - 0.03125f)},
        {kIT_Linear, 0, 1, 1.5f, 1.0f},
        {7, 3, 4, 0.5f, 0.0f},
        {7, 3, 4, 1.0f, 4.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.t);
        // The tolerance is tight enough to matter at time 0: the bare exponential would give 2^-10
        // - 0.001, about -0.000023, so the start has to be handled separately.
        EXPECT_NEAR(CDFloatInterpolator(c.type, c.start, c.end).interpolate(c.t), c.expected, 1e-5);
    }
}

TEST_F(SoundEngineTest, ModifiersDriveTheirTargetAndStopItAtTheEnd)
{
    loadSine(0);
    CDSoundSource* handle = engine_->soundSourceForSound(0, 0);
    ASSERT_NE(handle, nullptr);
    handle->setLooping(true);
    handle->play();
    {
        // The inner block destroys the fader before the reference count is checked, which shows
        // that it gave back the reference it took.
        CDSoundSourceFader fader(handle, kIT_Linear, 1.0f, 0.0f);
        fader.setStopTargetWhenComplete(true);
        // A quarter of the way from 1 to 0 is 1 - 0.25 = 0.75, and the sound plays on until the
        // fade completes.
        fader.modify(0.25f);
        EXPECT_FLOAT_EQ(handle->gain(), 0.75f);
        EXPECT_TRUE(handle->isPlaying());
        fader.modify(1.0f);
        EXPECT_FLOAT_EQ(handle->gain(), 0.0f);
        EXPECT_FALSE(handle->isPlaying());
    }
    // The fader held its own reference: the handle lives on until the pool lets go.
    EXPECT_EQ(handle->getReferenceCount(), 1u);

    // The midpoint of -1 to 1 is 0, the centre. The pitch bender below reaches 1.5 halfway from 1
    // to 2.
    CDSoundSourcePanner panner(handle, kIT_Linear, -1.0f, 1.0f);
    panner.modify(0.5f);
    EXPECT_FLOAT_EQ(handle->pan(), 0.0f);
    CDSoundSourcePitchBender bender(handle, kIT_Linear, 1.0f, 2.0f);
    bender.modify(0.5f);
    EXPECT_FLOAT_EQ(handle->pitch(), 1.5f);

    // The target here is the engine itself, and the value being faded is its master gain.
    CDSoundEngineFader engineFader(engine_, kIT_Linear, 1.0f, 0.0f);
    engineFader.modify(0.5f);
    EXPECT_FLOAT_EQ(engine_->masterGain(), 0.5f);
    EXPECT_FLOAT_EQ(engineFader.getTargetProperty(), 0.5f);

    // The base modifier has no target, so modify() changes nothing and the property reads 0.
    CDPropertyModifier plain(kIT_Linear, 0, 1);
    plain.modify(0.5f);
    EXPECT_FLOAT_EQ(plain.getTargetProperty(), 0.0f);
}

// Counts setter calls even when the value stays the same, so repeated notifications become
// visible.
class CountingTarget : public CDAudioInterruptProtocol
{
public:
    bool mute() const override { return mute_; }
    void setMute(bool mute) override
    {
        mute_ = mute;
        ++calls;
    }
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override
    {
        enabled_ = enabled;
        ++calls;
    }
    bool mute_ = false;
    bool enabled_ = true;
    int calls = 0;
};

TEST(CDAudioInterruptTargetGroup, PassesChangesOnOnce)
{
    CDAudioInterruptTargetGroup group;
    CountingTarget early;
    group.addAudioInterruptTarget(&early);
    // Set twice on purpose: the second call changes nothing and must not be passed on.
    group.setMute(true);
    group.setMute(true);
    EXPECT_TRUE(early.mute_);
    EXPECT_EQ(early.calls, 3); // two on joining, one change

    CountingTarget late;
    // The group is muted and disabled before `late` joins, so a newcomer has to be given the
    // current state and not just later changes.
    group.setEnabled(false);
    group.addAudioInterruptTarget(&late);
    EXPECT_TRUE(late.mute_);
    EXPECT_FALSE(late.enabled_);

    group.removeAudioInterruptTarget(&early);
    // `early` has left the group and keeps the mute it last received, while `late` is unmuted.
    group.setMute(false);
    EXPECT_TRUE(early.mute_);
    EXPECT_FALSE(late.mute_);
    EXPECT_EQ(group.count(), 1u);
}

} // namespace
