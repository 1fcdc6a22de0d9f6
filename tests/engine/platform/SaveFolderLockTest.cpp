#include "support/TempFolder.h"

#include "engine/platform/SaveFolderLock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using engine::SaveFolderLock;

namespace
{

using Outcome = SaveFolderLock::Outcome;

// The outcome of a claim made in a child process, which ends with it; the parent meanwhile calls `meanwhile`
// until the child has ended.
Outcome claimElsewhere(const std::string& folder, double waitSeconds, const std::function<void()>& meanwhile)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(10 + static_cast<int>(SaveFolderLock::claim(folder, waitSeconds).outcome));
    int status = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (::waitpid(child, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > limit)
        {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << "the claim never ended";
            return Outcome::Unlocked;
        }
        if (meanwhile)
            meanwhile();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) >= 10) << "status " << status;
    return static_cast<Outcome>(WEXITSTATUS(status) - 10);
}

class SaveFolderLockTest : public ::testing::Test
{
protected:
    std::string folder() const { return root.path() + "saves/"; }
    void SetUp() override { std::filesystem::create_directories(folder()); }

    TempFolder root;
};

// While one process holds a folder's lock, a start on the same folder asks it to raise its window and ends
// with its answer, or with "running" when none comes; a folder of its own is free.
TEST_F(SaveFolderLockTest, AStartOnAHeldFolderAsksTheHolderToRaiseItsWindow)
{
    SaveFolderLock::Claim held = SaveFolderLock::claim(folder());
    ASSERT_EQ(held.outcome, Outcome::Taken);
    ASSERT_TRUE(held.lock);
    int raised = 0;
    const struct
    {
        const char* what;
        std::function<void()> holder;
        Outcome outcome;
    } cases[] = {
        {"a window brought to the front",
         [&] { held.lock->answerRequests([&] { return ++raised > 0; }); }, Outcome::Raised},
        {"no window to bring", [&] { held.lock->answerRequests([] { return false; }); }, Outcome::Running},
        {"a holder that does not answer", nullptr, Outcome::Running},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(claimElsewhere(folder(), 1.0, c.holder), c.outcome);
    }
    EXPECT_EQ(raised, 1);

    std::filesystem::create_directories(root.path() + "own/");
    EXPECT_EQ(claimElsewhere(root.path() + "own/", 1.0, nullptr), Outcome::Taken);
}

// The system drops the lock with its process however it ends: a holder killed leaves the folder to the next
// start, which answers on the socket in the gone one's place.
TEST_F(SaveFolderLockTest, AKilledHoldersLockHoldsNothing)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0)
    {
        SaveFolderLock::Claim claim = SaveFolderLock::claim(folder());
        const char taken = claim.outcome == Outcome::Taken ? 1 : 0;
        if (::write(ready[1], &taken, 1) != 1)
            ::_exit(2);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char taken = 0;
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(taken, 1);
    EXPECT_EQ(SaveFolderLock::claim(folder(), 0.5).outcome, Outcome::Running);
    ASSERT_EQ(::kill(holder, SIGKILL), 0);
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
    struct stat info;
    EXPECT_EQ(::lstat((folder() + SaveFolderLock::kSocketName).c_str(), &info), 0) << "the gone one's socket";

    SaveFolderLock::Claim claim = SaveFolderLock::claim(folder());
    ASSERT_EQ(claim.outcome, Outcome::Taken);
    EXPECT_EQ(claimElsewhere(folder(), 5.0, [&] { claim.lock->answerRequests([] { return true; }); }),
              Outcome::Raised);
}

// The lock tells the folder's writes whether no other game writes there: the folder and what lies in it,
// while it is held, by the path it was taken with or another naming the same folder.
TEST_F(SaveFolderLockTest, TheLockIsKnownHeldForItsFolderWhileHeld)
{
    std::filesystem::create_directories(folder() + "shots/");
    ASSERT_EQ(::symlink(folder().c_str(), (root.path() + "alias").c_str()), 0);
    {
        SaveFolderLock::Claim claim = SaveFolderLock::claim(folder());
        ASSERT_EQ(claim.outcome, Outcome::Taken);
        EXPECT_TRUE(SaveFolderLock::isHeldFor(folder()));
        EXPECT_TRUE(SaveFolderLock::isHeldFor(root.path() + "saves"));
        EXPECT_TRUE(SaveFolderLock::isHeldFor(folder() + "shots"));
        EXPECT_TRUE(SaveFolderLock::isHeldFor(root.path() + "alias"));
        EXPECT_FALSE(SaveFolderLock::isHeldFor(root.path()));
        EXPECT_FALSE(SaveFolderLock::isHeldFor(root.path() + "saves2/"));
    }
    EXPECT_FALSE(SaveFolderLock::isHeldFor(folder()));
    struct stat info;
    EXPECT_NE(::lstat((folder() + SaveFolderLock::kSocketName).c_str(), &info), 0) << "the socket goes with it";
}

// What stands at the lock's name and is no file of its own is neither followed nor taken: the game runs
// without the lock, the link's target untouched.
TEST_F(SaveFolderLockTest, ALinkOrAFifoAtTheLocksNameIsNotTaken)
{
    const std::string lockPath = folder() + SaveFolderLock::kLockName;
    const std::string outside = root.write("outside.txt", "untouched");
    const struct
    {
        const char* what;
        std::function<int()> plant;
    } cases[] = {
        {"a link", [&] { return ::symlink(outside.c_str(), lockPath.c_str()); }},
        {"a FIFO", [&] { return ::mkfifo(lockPath.c_str(), 0600); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ::unlink(lockPath.c_str());
        ASSERT_EQ(c.plant(), 0);
        SaveFolderLock::Claim claim = SaveFolderLock::claim(folder(), 0.5);
        EXPECT_EQ(claim.outcome, Outcome::Unlocked);
        EXPECT_FALSE(claim.lock);
        EXPECT_EQ(root.read("outside.txt"), "untouched");
    }
}

} // namespace
