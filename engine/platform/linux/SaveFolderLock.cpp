/*
 * Lets one running game at a time own a save folder, and lets a second start ask the first to show
 * its window. claim() takes an flock on a file in the folder; the winner is entered in a
 * process-wide list and listens on a local socket there, while a loser sends a request over that
 * socket and waits for the reply. The holder has to call answerRequests() regularly, because
 * requests are served only inside that call. Destroying the lock object removes the socket, the
 * list entry and the lock.
 */
#include "engine/platform/SaveFolderLock.h"

#include "engine/core/Log.h"
#include "engine/platform/LocalSocket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace engine
{

namespace
{

constexpr const char* kRaiseRequest = "raise";
constexpr const char* kRaisedReply = "raised\n";
constexpr const char* kRunningReply = "running\n";
// A request not finished by then is dropped, so a client that never writes holds nothing for long.
constexpr double kRequestSeconds = 2.0;
// Clients beyond this many are closed at once without a reply; on their side that counts as no
// answer, and they try again until their wait ends.
constexpr size_t kMaxRequests = 8;

// The steady clock does not jump when the system time is set, so the deadlines built on it hold.
double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string withSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    return path;
}

// The device and inode recognise the folder under another spelling or through a link, where
// comparing the paths fails.
struct Held
{
    std::string folder;
    dev_t device = 0;
    ino_t inode = 0;
};

std::vector<Held>& heldFolders()
{
    static std::vector<Held> folders;
    return folders;
}

// Created where missing; never through a link, and only a regular file counts (a FIFO planted there would
// take the lock as well, but is no file of ours).
int openLockFile(int folderFd)
{
    // O_CLOEXEC matters for the lock: an flock belongs to the open file, so a child program that
    // inherited the descriptor would keep the folder locked after the game ended.
    const int fd = ::openat(folderFd, SaveFolderLock::kLockName,
                            O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        // Set after close, which may change errno itself; claim() puts this value in its log line.
        errno = EINVAL;
        return -1;
    }
    return fd;
}

enum class Attempt
{
    Taken,
    Busy,
    Failed,
};

Attempt tryLock(int fd)
{
    // Repeated only when a signal interrupts the call. The lock goes by the open file, not by the
    // process, so a second claim on the folder from the same process is Busy too.
    for (;;)
    {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return Attempt::Taken;
        if (errno == EWOULDBLOCK)
            return Attempt::Busy;
        if (errno != EINTR)
            return Attempt::Failed;
    }
}

enum class Answer
{
    Raised,
    Running,
    None, // nothing listens yet, or the holder ended the talk without an answer
};

// Asks the holder to raise its window, waiting for its answer until `deadline`.
Answer askToRaise(int folderFd, double deadline)
{
    const int socket = localsocket::connectInFolder(folderFd, SaveFolderLock::kSocketName);
    if (socket < 0)
        return Answer::None;
    const std::string request = std::string(kRaiseRequest) + "\n";
    size_t sent = 0;
    std::string received;
    std::vector<localsocket::PollEntry> entries(1);
    while (received.find('\n') == std::string::npos && now() < deadline)
    {
        // Writability is asked for only while part of the request is unsent; a socket is nearly
        // always writable, and the wait would return at once over and over.
        entries[0] = localsocket::PollEntry{socket, true, sent < request.size()};
        // At most about 100 ms a turn. The added one keeps a remainder below a millisecond from
        // becoming a wait of zero: 0.4 ms left gives 0 + 1.
        const int milliseconds = static_cast<int>(std::min(100.0, (deadline - now()) * 1000.0)) + 1;
        if (!localsocket::waitReady(entries, milliseconds))
            break;
        if (entries[0].writable && sent < request.size())
        {
            const long n = localsocket::sendSome(socket, request.data() + sent, request.size() - sent);
            if (n < 0)
                break;
            sent += static_cast<size_t>(n);
        }
        if (entries[0].readable)
        {
            char buffer[64];
            const long n = localsocket::receive(socket, buffer, sizeof(buffer));
            if (n == localsocket::kInterrupted || n == localsocket::kWouldBlock)
                continue;
            if (n <= 0)
                break;
            received.append(buffer, static_cast<size_t>(n));
        }
    }
    localsocket::closeSocket(socket);
    // The reply must match whole, newline included; a partial or unknown one counts as no answer.
    if (received == kRaisedReply)
        return Answer::Raised;
    return received == kRunningReply ? Answer::Running : Answer::None;
}

} // namespace

// The folder must exist already, as it is opened and not created. On success both descriptors pass
// to the lock object, which closes them; the other ways out close them here.
SaveFolderLock::Claim SaveFolderLock::claim(const std::string& folder, double waitSeconds)
{
    Claim claim;
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int lockFd = folderFd < 0 ? -1 : openLockFile(folderFd);
    if (lockFd < 0)
    {
        log("SaveFolderLock: the save folder %s cannot be locked (%s); the game runs without the lock",
            folder.c_str(), std::strerror(errno));
        if (folderFd >= 0)
            ::close(folderFd);
        return claim;
    }
    const double deadline = now() + waitSeconds;
    // The lock is tried at least once, even with a wait of 0. If it is busy then, the request's
    // deadline has already passed, and the outcome is Running without a request having been sent.
    for (;;)
    {
        const Attempt attempt = tryLock(lockFd);
        if (attempt == Attempt::Taken)
        {
            std::unique_ptr<SaveFolderLock> lock(new SaveFolderLock());
            lock->_folder = withSlash(folder);
            lock->_lockFd = lockFd;
            lock->_folderFd = folderFd;
            Held held{lock->_folder};
            struct stat info;
            if (::fstat(folderFd, &info) == 0)
            {
                held.device = info.st_dev;
                held.inode = info.st_ino;
            }
            heldFolders().push_back(held);
            lock->listen();
            claim.lock = std::move(lock);
            claim.outcome = Outcome::Taken;
            return claim;
        }
        if (attempt == Attempt::Failed)
        {
            log("SaveFolderLock: the save folder %s cannot be locked (%s); the game runs without the lock",
                folder.c_str(), std::strerror(errno));
            break;
        }
        const Answer answer = askToRaise(folderFd, deadline);
        if (answer != Answer::None || now() >= deadline)
        {
            // No answer by the deadline still means Running, since the busy lock shows that
            // somebody holds the folder.
            claim.outcome = answer == Answer::Raised ? Outcome::Raised : Outcome::Running;
            break;
        }
        // The holder is still starting, or has just ended: the lock is tried again.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::close(lockFd);
    ::close(folderFd);
    return claim;
}

bool SaveFolderLock::isHeldFor(const std::string& folder)
{
    if (heldFolders().empty())
        return false;
    const std::string path = withSlash(folder);
    struct stat info;
    const bool known = ::stat(path.c_str(), &info) == 0;
    for (const Held& held : heldFolders())
    {
        // Both paths end in a slash, so with "/saves/a/" held, "/saves/a/slot" matches and
        // "/saves/ab" does not. Folders inside the held one are matched by path only, the held one
        // itself by its inode too.
        if (path.compare(0, held.folder.size(), held.folder) == 0 ||
            (known && info.st_dev == held.device && info.st_ino == held.inode))
            return true;
    }
    return false;
}

void SaveFolderLock::listen()
{
    // Held: a socket by that name is a gone game's.
    ::unlinkat(_folderFd, kSocketName, 0);
    // Should this fail, the lock is held all the same: answerRequests() then returns at once, and
    // other starts get Running when their wait is over.
    _listener = localsocket::listenInFolder(_folderFd, kSocketName);
}

SaveFolderLock::~SaveFolderLock()
{
    // Done while the lock is still held: once it is released, another game may have put its own
    // socket under this name, and the removal would hit that one. The lock file itself stays in
    // the folder.
    stopAnswering();
    std::vector<Held>& held = heldFolders();
    for (auto it = held.begin(); it != held.end(); ++it)
    {
        if (it->folder == _folder)
        {
            held.erase(it);
            break;
        }
    }
    ::close(_lockFd);
    ::close(_folderFd);
}

// Does one pass over new and waiting clients. A request may arrive in pieces over several calls,
// so its text is kept in _requests in between.
void SaveFolderLock::answerRequests(const std::function<bool()>& raise)
{
    if (_listener < 0)
        return;
    for (;;)
    {
        const int socket = localsocket::acceptClient(_listener);
        if (socket < 0)
            break;
        if (_requests.size() >= kMaxRequests || !localsocket::peerIsSameUser(socket))
        {
            localsocket::closeSocket(socket);
            continue;
        }
        _requests.push_back(Request{socket, now() + kRequestSeconds, {}});
    }
    for (size_t i = 0; i < _requests.size();)
    {
        Request& request = _requests[i];
        char buffer[64];
        const long n = localsocket::receive(request.socket, buffer, sizeof(buffer));
        // Being done does not skip the check below: a full line that came with this last read is
        // still answered, even just past the deadline.
        bool done = n == 0 || n == -1 || now() > request.deadline;
        if (n > 0)
            request.received.append(buffer, static_cast<size_t>(n));
        const size_t end = request.received.find('\n');
        if (end != std::string::npos)
        {
            if (request.received.compare(0, end, kRaiseRequest) == 0 && end == std::strlen(kRaiseRequest))
            {
                // `request` refers into _requests here, so the callback must not call
                // stopAnswering() or destroy this lock. An empty callback is allowed and gives the
                // "running" reply.
                const bool raised = raise && raise();
                log("SaveFolderLock: another start on this save folder asked for the window: %s",
                    raised ? "brought to the front" : "none to bring to the front");
                const char* reply = raised ? kRaisedReply : kRunningReply;
                localsocket::sendSome(request.socket, reply, std::strlen(reply));
            }
            done = true;
        }
        // Bounds what a client can pile up without a newline: 40 bytes and then 40 more make 80,
        // and it is closed.
        done = done || request.received.size() > 64;
        if (done)
        {
            localsocket::closeSocket(request.socket);
            // The next request moves into this index, so `i` advances only when nothing is erased.
            _requests.erase(_requests.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
        {
            ++i;
        }
    }
}

// May be called more than once, as the destructor calls it again: the listener is -1 by then and
// nothing is removed. The folder stays locked, so later starts find it busy with nobody to ask.
void SaveFolderLock::stopAnswering()
{
    for (const Request& request : _requests)
        localsocket::closeSocket(request.socket);
    _requests.clear();
    if (_listener >= 0)
    {
        localsocket::closeSocket(_listener);
        _listener = -1;
        ::unlinkat(_folderFd, kSocketName, 0);
    }
}

} // namespace engine
