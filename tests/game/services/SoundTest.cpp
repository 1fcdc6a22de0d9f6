/*
 * Checks the game's sound layer by two routes. Most tests drive a subclass that logs playback
 * requests as strings, so they can compare which calls were made and in what order, along with the
 * fade, volume and current track the player reports. The last fixture test plays real files
 * through the engine and asks OpenAL for the state of a source. Switches and volumes come from the
 * shared savedata config, which tests change before calling the player. Compile-time checks and a
 * table test cover the track and effect names.
 */
#include "game/services/CQuoraxSound.h"

#include "engine/audio/SimpleAudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataUtility.h"
#include "support/GameSaveFixture.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <AL/al.h>

#include <fstream>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace
{

// The game's sound with the engine's calls recorded instead of made.
class RecordingSound : public CQuoraxSound
{
public:
    void playBGMFile(const char* file, bool loop) override
    {
        // The qualified call bypasses virtual dispatch: it runs the base player's own code and
        // cannot recurse into this override.
        CSoundPlayer::playBGMFile(file, loop);
        calls.push_back(std::string("music ") + file + (loop ? " loop" : " once"));
        playing = true;
    }
    void stopBGM() override
    {
        CQuoraxSound::stopBGM();
        calls.push_back("stop music");
        playing = false;
    }
    bool isBGMPlaying() override { return playing; }
    // Makes no base call, so the engine is never asked for the effect. The loop flag is unnamed
    // and does not reach the log.
    unsigned playSEFile(const char* file, bool, float pitch) override
    {
        // std::to_string(1.5f) gives "1.500000", and three characters leave "1.5". This suits
        // pitches below 10 with one decimal.
        calls.push_back(std::string("effect ") + file + " " + std::to_string(pitch).substr(0, 3));
        // Incremented before it is returned, so the first effect gets 101.
        return ++nextId;
    }
    void stopSE(unsigned id) override { calls.push_back("stop effect " + std::to_string(id)); }

    std::vector<std::string> calls;
    // Written by the overrides, but also open to a test that wants to imitate music lost outside
    // the player's control.
    bool playing = false;
    unsigned nextId = 100;
};

class SoundTest : public qxtest::GameSaveTest
{
protected:
    void SetUp() override
    {
        GameSaveTest::SetUp();
        if (HasFatalFailure())
            return;
        // The reference that new creates is given back through release() in TearDown, not by
        // delete.
        sound = new RecordingSound();
    }
    void TearDown() override
    {
        sound->release();
        GameSaveTest::TearDown();
    }

    static CSavedataConfig* config() { return CSavedataUtility::sharedSavedataConfig(); }

    RecordingSound* sound = nullptr;
};

TEST_F(SoundTest, TheSixthEffectStopsTheFirst)
{
    // The effects get ids 101 to 106. Five fit; the sixth first stops 101, the oldest, and then
    // plays, giving 5 + 1 + 1 = 7 log entries.
    for (unsigned id = 0; id < 6; ++id)
        sound->playSE(SoundEffect(id), 1.0f);
    // Fatal on purpose: the indexed reads below would run past the end of a shorter log.
    ASSERT_EQ(sound->calls.size(), 7u);
    EXPECT_EQ(sound->calls[0], "effect se_click.wav 1.0");
    EXPECT_EQ(sound->calls[5], "stop effect 101");
    EXPECT_EQ(sound->calls[6], "effect se_upgrade.wav 1.0");
    EXPECT_EQ(sound->getPlayingEffects(), (std::deque<unsigned>{102, 103, 104, 105, 106}));
    sound->playSE(SoundEffect(99), 1.0f); // no such effect: nothing happens
    EXPECT_EQ(sound->calls.size(), 7u);
}

TEST_F(SoundTest, EffectsFollowTheConfigSwitchAndVolume)
{
    // The switch and a zero volume are tried one at a time, since either must silence effects by
    // itself.
    config()->setSe(false);
    sound->playSE(SoundEffect::kClick, 1.0f);
    config()->setSe(true);
    config()->setSeVolume(0.0f);
    sound->playSE(SoundEffect::kClick, 1.0f);
    EXPECT_TRUE(sound->calls.empty());
    config()->setSeVolume(0.4f);
    sound->playSE(SoundEffect::kCall, 1.5f);
    EXPECT_EQ(sound->calls, (std::vector<std::string>{"effect se_call.mp3 1.5"}));
}

// Tracks and effects are names of their own: neither a bare number nor a name of the other table passes for
// one.
static_assert(!std::is_invocable_v<void (*)(Music), SoundEffect> &&
              !std::is_invocable_v<void (*)(Music), int>);
// is_invocable_v tests implicit conversion only, so the explicit casts from a loop index used in
// these tests stay legal.
static_assert(!std::is_invocable_v<void (*)(SoundEffect), Music> &&
              !std::is_invocable_v<void (*)(SoundEffect), int>);

TEST(SoundTables, EveryTrackAndEffectHasItsOwnFile)
{
    // One set serves both loops, so a track and an effect that share a file name also fail.
    std::set<std::string> files;
    EXPECT_STREQ(CQuoraxSound::getBGMFile(Music::kNone), "");
    for (unsigned id = 1; id < CQuoraxSound::kBGMCount; ++id)
    {
        const char* file = CQuoraxSound::getBGMFile(Music(id));
        ASSERT_NE(file, nullptr) << id;
        // More than four characters means something besides an extension such as ".mp3";
        // insert().second is false for a name already seen.
        EXPECT_TRUE(std::string(file).size() > 4 && files.insert(file).second) << file;
    }
    EXPECT_STREQ(CQuoraxSound::getBGMFile(Music::kStory2), "bgm_story_2.mp3");
    EXPECT_STREQ(CQuoraxSound::getBGMFile(Music::kRankUpJingle), "jingle_rankup.mp3");
    // One past the last track yields a null pointer, unlike kNone, which yields an empty string.
    EXPECT_EQ(CQuoraxSound::getBGMFile(Music::kCount), nullptr);
    for (unsigned id = 0; id < CQuoraxSound::kSECount; ++id)
    {
        const char* file = CQuoraxSound::getSEFile(SoundEffect(id));
        ASSERT_NE(file, nullptr) << id;
        EXPECT_TRUE(files.insert(file).second) << file;
    }
    EXPECT_STREQ(CQuoraxSound::getSEFile(SoundEffect::kQuestFail), "se_quest_fail.wav");
    EXPECT_EQ(CQuoraxSound::getSEFile(SoundEffect::kCount), nullptr);
}

TEST_F(SoundTest, PlayingTheCurrentMusicAgainDoesNothing)
{
    sound->playBGM(Music::kMap, true);
    sound->fadeOutBGM(0.5f);
    sound->update(1.0f);
    EXPECT_EQ(sound->getFadeFactor(), 0.0f);
    // The request is compared by track, not by what can be heard: the faded-out music stays at
    // factor 0. Only a different track brings the factor back to 1.
    sound->playBGM(Music::kMap, true);
    EXPECT_EQ(sound->calls, (std::vector<std::string>{"music bgm_map.mp3 loop"}));
    EXPECT_EQ(sound->getFadeFactor(), 0.0f);

    sound->playBGM(Music::kRankUpJingle, false);
    EXPECT_EQ(sound->calls.back(), "music jingle_rankup.mp3 once");
    EXPECT_EQ(sound->getFadeFactor(), 1.0f);
    EXPECT_EQ(sound->getCurrentBGM(), Music::kRankUpJingle);
}

TEST_F(SoundTest, MusicSwitchedOffForgetsTheTrack)
{
    sound->playBGM(Music::kTemple, true);
    config()->setBgm(false);
    // Asking for the current track still stops it here, so the switch is honoured ahead of the
    // same-track shortcut. Forgetting the track is what lets the same request start it again
    // later.
    sound->playBGM(Music::kTemple, true);
    EXPECT_EQ(sound->getCurrentBGM(), Music::kNone);
    EXPECT_EQ(sound->calls.back(), "stop music");
    config()->setBgm(true);
    config()->setBgmVolume(0.0f);
    sound->playBGM(Music::kTemple, true);
    EXPECT_EQ(sound->calls.back(), "stop music");
    config()->setBgmVolume(0.2f);
    sound->playBGM(Music::kTemple, true);
    EXPECT_EQ(sound->calls.back(), "music bgm_temple.mp3 loop");
}

TEST_F(SoundTest, ResumingRestartsATrackThePlatformDidNotResume)
{
    sound->playBGM(Music::kFever, false);
    sound->playing = false; // the platform lost it while in the background
    sound->resumeBGM();
    // The restart loops although the track was first played once.
    EXPECT_EQ(sound->calls.back(), "music bgm_fever.mp3 loop");
    EXPECT_EQ(sound->getCurrentBGM(), Music::kFever);
    const size_t count = sound->calls.size();
    // The restart set playing again, so a second resume must add nothing to the log.
    sound->resumeBGM();
    EXPECT_EQ(sound->calls.size(), count);
}

TEST_F(SoundTest, FadeOutIsLinearOverFrameTime)
{
    sound->fadeOutBGM(0.5f);
    EXPECT_EQ(sound->getFadeState(), CSoundPlayer::kFadeOut);
    // 0.125 of 0.5 seconds is a quarter, leaving 0.75; the next 0.25 takes off a half, leaving
    // 0.25. The third step would reach -0.25 and is held at 0, which ends the fade.
    sound->update(0.125f);
    EXPECT_NEAR(sound->getFadeFactor(), 0.75f, 1e-5f);
    sound->update(0.25f);
    EXPECT_NEAR(sound->getFadeFactor(), 0.25f, 1e-5f);
    sound->update(0.25f);
    EXPECT_EQ(sound->getFadeFactor(), 0.0f);
    EXPECT_EQ(sound->getFadeState(), CSoundPlayer::kFadeNone);
    sound->update(1.0f);
    EXPECT_EQ(sound->getFadeFactor(), 0.0f);

    // A fade of no length silences at once instead of never.
    sound->playBGM(Music::kStory1, true);
    // Starting a track has put the factor back to 1, so the zero checked below comes from this
    // fade and not the earlier one.
    sound->fadeOutBGM(0.0f);
    sound->update(1.0f / 60.0f);
    EXPECT_EQ(sound->getFadeFactor(), 0.0f);
}

TEST_F(SoundTest, VolumesComeFromTheConfigSection)
{
    audio::SimpleAudioEngine* engine = audio::SimpleAudioEngine::getInstance();
    config()->setBgmVolume(0.2f);
    config()->setSeVolume(0.4f);
    sound->setMasterVolume(1.0f);
    sound->applyConfigVolumes();
    EXPECT_FLOAT_EQ(sound->getBGMVolume(), 0.2f);
    EXPECT_FLOAT_EQ(sound->getSEVolume(), 0.4f);
    EXPECT_NEAR(engine->getBackgroundMusicVolume(), 0.2f, 1e-4f);
    EXPECT_NEAR(engine->getEffectsVolume(), 0.4f, 1e-4f);
    // Reaches the engine without another applyConfigVolumes(): 0.2 * 0.5 = 0.1.
    sound->setMasterVolume(0.5f);
    EXPECT_NEAR(engine->getBackgroundMusicVolume(), 0.1f, 1e-4f);
    // Volumes above 1 are clamped to 1.
    sound->setSEVolume(7.0f);
    EXPECT_FLOAT_EQ(sound->getSEVolume(), 1.0f);
    sound->setMasterVolume(1.0f);
}

// The real engine on OpenAL's null output: effect files from a folder of this test.
TEST_F(SoundTest, TheSixthRealEffectStopsTheFirstSource)
{
    qxtest::TemporaryFolder folder;
    std::ifstream in(std::string(QX_TEST_FIXTURES) + "/audio/sine_mono16.wav", std::ios::binary);
    const std::string wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An unreadable fixture file leaves the string empty and is caught here.
    ASSERT_FALSE(wav.empty());
    // Every effect name gets the same bytes. Each temporary stream closes at the end of its
    // statement, so the files are complete before they are loaded.
    for (unsigned id = 0; id < CQuoraxSound::kSECount; ++id)
        std::ofstream(folder.path() + CQuoraxSound::getSEFile(SoundEffect(id)), std::ios::binary) << wav;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::vector<std::string> searchPaths = files->getSearchPaths();
    // Replaces the whole list, so names resolve in the temporary folder; the saved list is put
    // back at the end.
    files->setSearchPaths({folder.path()});

    auto* game = new CQuoraxSound();
    game->reloadAllSE();
    for (unsigned id = 0; id < 5; ++id)
        game->playSE(SoundEffect(id), 1.0f);
    ASSERT_EQ(game->getPlayingEffects().size(), 5u);
    const unsigned first = game->getPlayingEffects().front();
    // The ids the player keeps are used directly as OpenAL source names.
    ASSERT_TRUE(alIsSource(first)) << "no effect played on the null output";
    ALint state = 0;
    alGetSourcei(first, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    game->playSE(SoundEffect::kUpgrade, 1.0f);
    ASSERT_EQ(game->getPlayingEffects().size(), 5u);
    const unsigned sixth = game->getPlayingEffects().back();
    EXPECT_NE(game->getPlayingEffects().front(), first);
    if (sixth != first) // the source may be handed out again at once
    {
        alGetSourcei(first, AL_SOURCE_STATE, &state);
        EXPECT_NE(state, AL_PLAYING);
    }
    game->stopAllSE();
    game->release();
    audio::SimpleAudioEngine::end();
    files->setSearchPaths(searchPaths);
}

} // namespace
