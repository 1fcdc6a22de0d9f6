#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine
{

// One game per save folder. The game holds an exclusive lock (flock) on the folder's ".lock" file while it
// runs, which the system drops when the process ends however it ends, so a killed or crashed game never
// blocks the next start. While holding it, the game listens on the folder's ".socket" for a later start's
// request to bring its window to the front. Main thread only.
class SaveFolderLock
{
public:
    static constexpr const char* kLockName = ".lock";
    static constexpr const char* kSocketName = ".socket";

    enum class Outcome
    {
        Taken,    // this process holds the lock: the game runs
        Raised,   // another process holds it and brought its window to the front
        Running,  // another process holds it and did not say it showed a window
        Unlocked, // no lock can be had here (logged): the game runs without one
    };

    struct Claim
    {
        Outcome outcome = Outcome::Unlocked;
        std::unique_ptr<SaveFolderLock> lock; // set on Taken
    };

    // Takes the lock of `folder` (an existing folder, '/' at the end), or, where another process holds it,
    // asks that one to raise its window and waits up to `waitSeconds` for its answer (it may still be
    // starting, or end meanwhile, which leaves the lock to this one).
    static Claim claim(const std::string& folder, double waitSeconds = 5.0);

    // Whether this process holds the lock of `folder` or of a folder it lies in.
    static bool isHeldFor(const std::string& folder);

    // Stops answering and releases the lock.
    ~SaveFolderLock();
    SaveFolderLock(const SaveFolderLock&) = delete;
    SaveFolderLock& operator=(const SaveFolderLock&) = delete;

    // Answers the requests of later starts that have come, never waiting: `raise` brings this game's window
    // to the front and tells whether it could. Called from the frame loop.
    void answerRequests(const std::function<bool()>& raise);

    // Closes the listener and removes the socket; the lock is kept until the object goes or the process ends.
    void stopAnswering();

private:
    SaveFolderLock() = default;
    void listen();

    struct Request
    {
        int socket = -1;
        double deadline = 0.0;
        std::string received;
    };

    std::string _folder;
    int _lockFd = -1;
    int _folderFd = -1;
    int _listener = -1;
    std::vector<Request> _requests;
};

} // namespace engine
