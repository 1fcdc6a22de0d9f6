/*
 * Accepts TCP connections on a loopback port and keeps them open without reading or writing, so
 * that a client stays waiting. start() binds the port and launches the thread running serve(),
 * which adds accepted sockets to _held; open() polls those sockets under the same mutex. Held
 * sockets are closed only in closeAll(), reached from release() or from serve() itself once the
 * deadline passes.
 */
#include "tests/support/SilentServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace qxtest
{

SilentServer::~SilentServer()
{
    release();
}

bool SilentServer::start()
{
    _listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_listenFd < 0)
        return false;
    const int yes = 1;
    ::setsockopt(_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    // The port is left at 0, so bind picks a free one and getsockname writes it back into address
    // for _port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(_listenFd, 16) != 0 ||
        ::getsockname(_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        ::close(_listenFd);
        _listenFd = -1;
        return false;
    }
    _port = ntohs(address.sin_port);
    _thread = std::thread(&SilentServer::serve, this);
    return true;
}

std::string SilentServer::url(const std::string& path, bool tls) const
{
    return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(_port) + path;
}

size_t SilentServer::open() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    size_t count = 0;
    for (int fd : _held)
    {
        // Whatever the client sent stays unread; only its hang-up counts.
        pollfd entry{fd, POLLRDHUP, 0};
        if (::poll(&entry, 1, 0) == 0 || (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) == 0)
            ++count;
    }
    return count;
}

void SilentServer::release()
{
    _stop = true;
    // Joining first means serve() can no longer poll the listening socket or add a connection
    // while closeAll() runs. A repeated call finds no thread to join and nothing left to close.
    if (_thread.joinable())
        _thread.join();
    closeAll();
}

void SilentServer::closeAll()
{
    std::lock_guard<std::mutex> lock(_mutex);
    for (int fd : _held)
        ::close(fd);
    _held.clear();
    if (_listenFd >= 0)
    {
        ::close(_listenFd);
        _listenFd = -1;
    }
}

void SilentServer::serve()
{
    const auto letGo =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(_letGoAfter));
    while (!_stop)
    {
        if (std::chrono::steady_clock::now() >= letGo)
        {
            _stop = true;
            closeAll();
            return;
        }
        // The 20 ms limit brings the loop back to _stop and the deadline even when nobody
        // connects.
        pollfd entry{_listenFd, POLLIN, 0};
        if (::poll(&entry, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> lock(_mutex);
        _held.push_back(fd);
        ++_accepted;
    }
}

} // namespace qxtest
