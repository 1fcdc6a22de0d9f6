/*
 * Non-blocking stream sockets for processes on the same machine, over loopback TCP or a Unix
 * socket named inside an open folder, with the wake pipe and poll wrapper that a loop around them
 * needs. A listener from either listen function goes to acceptClient; clients are then served
 * through waitReady, receive and sendSome until closeSocket. Sockets and pipe ends are made
 * close-on-exec and non-blocking, so the waiting is left to waitReady. A returned descriptor
 * belongs to the caller.
 */
#include "engine/platform/LocalSocket.h"

#include "engine/core/Log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace engine
{
namespace localsocket
{

int listenOnLoopback(int port, int* boundPort)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0)
    {
        log("LocalSocket: socket failed: %s", std::strerror(errno));
        return -1;
    }
    // Must be set before bind: it lets a restarted process take the port while old connections
    // still linger in TIME_WAIT.
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Loopback only: what listens here drives the engine and writes files, so nothing outside this machine
    // may reach it.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof(address);
    // getsockname writes the real address back into `address`, so port 0, which lets the kernel
    // choose a free port, still yields the chosen number in `boundPort`.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener, 5) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        log("LocalSocket: cannot listen on 127.0.0.1:%d: %s", port, std::strerror(errno));
        ::close(listener);
        return -1;
    }
    if (boundPort != nullptr)
        *boundPort = ntohs(address.sin_port);
    return listener;
}

namespace
{

bool folderAddress(int folderFd, const char* name, sockaddr_un& address)
{
    // Going through the descriptor keeps the path short however deep the folder lies: folder 7 and
    // name "ctl" give "/proc/self/fd/7/ctl", 19 characters. It needs /proc to be mounted.
    const std::string path = "/proc/self/fd/" + std::to_string(folderFd) + "/" + name;
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // `>=` rather than `>` keeps one byte of sun_path for the terminating zero.
    if (folderFd < 0 || path.size() >= sizeof(address.sun_path))
    {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

} // namespace

int listenInFolder(int folderFd, const char* name)
{
    sockaddr_un address;
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // bind creates the socket file and fails with EADDRINUSE when the name already exists, so a
    // leftover file has to be gone before this call.
    if (listener < 0 || !folderAddress(folderFd, name, address) ||
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(listener, 8) != 0)
    {
        // Logged before the close, which may overwrite errno.
        log("LocalSocket: cannot listen on %s: %s", name, std::strerror(errno));
        if (listener >= 0)
            ::close(listener);
        return -1;
    }
    return listener;
}

// A returned socket may still be connecting (EINPROGRESS); it turns writable once the attempt has
// ended.
int connectInFolder(int folderFd, const char* name)
{
    sockaddr_un address;
    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (client < 0)
        return -1;
    if (!folderAddress(folderFd, name, address))
    {
        ::close(client);
        return -1;
    }
    for (;;)
    {
        // EAGAIN: the listener's queue is full, nothing is under way.
        if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 ||
            errno == EINPROGRESS)
            return client;
        if (errno != EINTR)
            break;
    }
    // close may change errno, and the caller needs the connect's own reason.
    const int error = errno;
    ::close(client);
    errno = error;
    return -1;
}

// Compares the user id the kernel recorded for the peer, not one the peer sends; a failed query
// answers false.
bool peerIsSameUser(int socket)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == ::getuid();
}

int acceptClient(int listener)
{
    for (;;)
    {
        // On Linux an accepted socket does not inherit the listener's flags, so they are asked for
        // again. With no client waiting this gives -1 and EAGAIN.
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client >= 0 || errno != EINTR)
            return client;
    }
}

// For a non-zero `size`, 0 means the peer has closed its sending side. A signal is reported to the
// caller as kInterrupted, whereas sendSome retries by itself.
long receive(int socket, char* buffer, size_t size)
{
    const ssize_t n = ::recv(socket, buffer, size, 0);
    if (n >= 0)
        return static_cast<long>(n);
    if (errno == EINTR)
        return kInterrupted;
    return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : -1;
}

long sendSome(int socket, const char* data, size_t size)
{
    for (;;)
    {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE
        // that would end the process. The count may be short of `size`; the caller keeps the rest.
        const ssize_t n = ::send(socket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

void closeSocket(int socket)
{
    if (socket >= 0)
        ::close(socket);
}

bool makeWakePipe(int* readEnd, int* writeEnd)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        log("LocalSocket: pipe failed: %s", std::strerror(errno));
        return false;
    }
    *readEnd = fds[0];
    *writeEnd = fds[1];
    return true;
}

void wake(int writeEnd)
{
    if (writeEnd < 0)
        return;
    const char byte = 1;
    // A full pipe already holds a wake-up.
    const ssize_t ignored = ::write(writeEnd, &byte, 1);
    (void)ignored;
}

// Relies on the non-blocking read end: the loop stops when read finds the pipe empty. 150 pending
// bytes go in reads of 64, 64 and 22, so many wake-ups merge into one.
void drain(int readEnd)
{
    char buffer[64];
    while (::read(readEnd, buffer, sizeof(buffer)) > 0)
    {
    }
}

// True also after a timeout or a signal, with the flags all false. A negative timeout waits
// without limit.
bool waitReady(std::vector<PollEntry>& entries, int timeoutMilliseconds)
{
    // Kept per thread so that repeated calls reuse its storage.
    thread_local std::vector<pollfd> fds;
    fds.clear();
    for (const PollEntry& entry : entries)
    {
        const short events = static_cast<short>((entry.read ? POLLIN : 0) | (entry.write ? POLLOUT : 0));
        fds.push_back(pollfd{entry.socket, events, 0});
    }
    for (PollEntry& entry : entries)
        entry.readable = entry.writable = false;
    const int count = ::poll(fds.data(), fds.size(), timeoutMilliseconds);
    if (count < 0)
    {
        if (errno == EINTR)
            return true;
        log("LocalSocket: poll failed: %s", std::strerror(errno));
        return false;
    }
    for (size_t i = 0; i < fds.size(); ++i)
    {
        // poll reports these conditions unasked. Both flags are raised so that whichever operation
        // the caller tries next meets the error itself.
        const bool failed = (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        entries[i].readable = failed || (fds[i].revents & POLLIN) != 0;
        entries[i].writable = failed || (fds[i].revents & POLLOUT) != 0;
    }
    return true;
}

} // namespace localsocket
} // namespace engine
