/*
 * Plays short fixture files through engine players and checks looping, position and destruction
 * from inside a finish callback, then checks observer removal during a notification post. The
 * fixture opens the device before a test body runs, and its helper turns a fixture name into a
 * player. Playback moves on while a test ticks, so the tests start a player, tick until a delegate
 * has recorded the end, and then read the player's state. The notification test needs no device
 * and runs on a centre of its own.
 */
#include "tests/engine/audio/AudioTestSupport.h"

#include "engine/platform/NotificationCenter.h"
#include "engine/platform/audio/AudioPlayer.h"

using namespace audiotest;

namespace
{

class Finishing : public engine::AudioPlayerDelegate
{
public:
    void audioPlayerDidFinishPlaying(engine::AudioPlayer*, bool ok) override
    {
        ++finished;
        successfully = ok;
    }
    int finished = 0;
    bool successfully = false;
};

class PlayerTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        manager(); // opens the device and makes the context current
    }

    std::unique_ptr<engine::AudioPlayer> open(const char* name)
    {
        std::string error;
        auto player = engine::AudioPlayer::initWithContentsOfFile(fixture(name), &error);
        // Non-fatal, because ASSERT_TRUE cannot be used in a function that returns a value;
        // callers assert on the returned pointer before using it.
        EXPECT_TRUE(player) << error;
        return player;
    }
};

TEST_F(PlayerTest, LoopsPlayTheFileThatManyMoreTimes)
{
    // 0.05 s of sound: once, then four times.
    for (int loops : {0, 3})
    {
        SCOPED_TRACE(loops);
        auto player = open("short_music.wav");
        ASSERT_TRUE(player);
        Finishing delegate;
        player->setDelegate(&delegate);
        player->setNumberOfLoops(loops);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(player->play());
        ASSERT_TRUE(tickUntil([&] { return delegate.finished > 0; }, 5.0));
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Three extra loops make four plays, so 0.05 * 4 - 0.01 = 0.19 s is the least accepted.
        // There is no tight upper bound, since the end is noticed only on a tick.
        EXPECT_GE(elapsed, 0.05 * (loops + 1) - 0.01);
        // One callback for the whole run, not one per loop.
        EXPECT_EQ(delegate.finished, 1);
        EXPECT_TRUE(delegate.successfully);
        EXPECT_FALSE(player->isPlaying());
        EXPECT_DOUBLE_EQ(player->currentTime(), 0.0);
    }
}

TEST_F(PlayerTest, PositionIsKeptAcrossStopAndClampedWhenSet)
{
    auto player = open("music.ogg");
    ASSERT_TRUE(player);
    EXPECT_NEAR(player->duration(), 2.0, 0.01);
    player->setCurrentTime(1.25);
    EXPECT_NEAR(player->currentTime(), 1.25, 1e-3);
    ASSERT_TRUE(player->play());
    // Sound may already have advanced by the time this is read, so only a lower bound can hold.
    EXPECT_GE(player->currentTime(), 1.25 - 1e-3);
    player->stop();
    const double stoppedAt = player->currentTime();
    EXPECT_GE(stoppedAt, 1.25 - 1e-3);
    tickWhileAnotherPlays(0.05);
    EXPECT_DOUBLE_EQ(player->currentTime(), stoppedAt);

    player->setCurrentTime(99.0);
    EXPECT_NEAR(player->currentTime(), player->duration(), 1e-3);
    player->setCurrentTime(-4.0);
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.0);
    // NaN compares false with any bound, so it is tried apart from the two out-of-range values;
    // the position must still read 0.
    player->setCurrentTime(std::nan(""));
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.0);
}

TEST_F(PlayerTest, PlayerDestroyedByItsOwnCallbackLeavesTheFeedIntact)
{
    auto doomed = open("short_music.wav");
    auto other = open("music.ogg");
    ASSERT_TRUE(doomed && other);
    class Dropper : public engine::AudioPlayerDelegate
    {
    public:
        explicit Dropper(std::unique_ptr<engine::AudioPlayer>& p) : player(p) {}
        // Holds a reference to the test's own pointer, so the reset destroys the player while its
        // callback is still running.
        void audioPlayerDidFinishPlaying(engine::AudioPlayer*, bool) override { player.reset(); }
        std::unique_ptr<engine::AudioPlayer>& player;
    } dropper(doomed);
    doomed->setDelegate(&dropper);
    doomed->play();
    // Looping keeps this 2 s file from ending by itself, so a stop seen below would come from the
    // other player's destruction.
    other->setNumberOfLoops(-1);
    other->play();
    ASSERT_TRUE(tickUntil([&] { return !doomed; }, 5.0));
    tickWhileAnotherPlays(0.05);
    EXPECT_TRUE(other->isPlaying());
}

TEST(NotificationCenter, ObserversRemovedDuringAPostAreNotCalled)
{
    engine::NotificationCenter center;
    int first = 0;
    int second = 0;
    center.addObserver(&first, "n",
                       [&]
                       {
                           ++first;
                           // Without a name, removal covers the observer's registrations under
                           // both "n" and "other". The second observer was added later and is
                           // still waiting its turn in this post.
                           center.removeObserver(&second);
                       });
    center.addObserver(&second, "n", [&] { ++second; });
    center.addObserver(&second, "other", [&] { ++second; });
    center.postNotificationName("n");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(center.observerCount("other"), 0u);
    center.removeObserver(&first, "n");
    center.postNotificationName("n");
    EXPECT_EQ(first, 1);
}

} // namespace
