#pragma once

#include "engine/audio/SimpleAudioEngine.h"
#include "engine/audio/ios/CDAudioManager.h"
#include "engine/audio/ios/SimpleAudioEngine.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Scheduler.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/audio/AudioPlayer.h"
#include "engine/platform/audio/AudioSession.h"

#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace audiotest
{

inline std::string fixture(const char* name)
{
    return std::string(QX_TEST_FIXTURES) + "/audio/" + name;
}

inline ALint sourceInt(ALuint source, ALenum param)
{
    ALint value = 0;
    alGetSourcei(source, param, &value);
    return value;
}

inline ALfloat sourceFloat(ALuint source, ALenum param)
{
    ALfloat value = 0;
    alGetSourcef(source, param, &value);
    return value;
}

inline ALfloat listenerGain()
{
    ALfloat value = -1;
    alGetListenerf(AL_GAIN, &value);
    return value;
}

// Runs main-loop ticks (which feed the music) until `done` holds or `seconds` of real time pass (generous: the
// mixer's thread is slow on a loaded machine).
inline bool tickUntil(const std::function<bool()>& done, double seconds = 60.0)
{
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        scheduler->update(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Runs main-loop ticks until another player, started now, has played `seconds`: what must stay still has then
// had the time to move, and did not.
inline void tickWhileAnotherPlays(double seconds)
{
    std::string error;
    std::unique_ptr<engine::AudioPlayer> other =
        engine::AudioPlayer::initWithContentsOfFile(fixture("music.ogg"), &error);
    ASSERT_TRUE(other) << error;
    ASSERT_TRUE(other->play());
    EXPECT_TRUE(tickUntil([&] { return other->currentTime() >= seconds; }));
}

// Every test starts with no audio manager and a session answering the defaults, and ends the same way.
class AudioTest : public ::testing::Test
{
protected:
    void SetUp() override { resetAudio(); }
    void TearDown() override { resetAudio(); }

    static void resetAudio()
    {
        // No sound card is needed: OpenAL's null output, unless the caller chose another.
        setenv("ALSOFT_DRIVERS", "null", 0);
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        audio::SimpleAudioEngine::end();
        CDAudioManager::configure(CDAudioManager::kAMM_FxPlusMusicIfNoOtherAudio);
        engine::AudioSession::sharedInstance()->reset();
    }

    ::SimpleAudioEngine* platformEngine() { return ::SimpleAudioEngine::sharedEngine(); }
    CDAudioManager* manager() { return CDAudioManager::sharedManager(); }
    CDSoundEngine* soundEngine() { return manager()->soundEngine(); }
};

} // namespace audiotest
