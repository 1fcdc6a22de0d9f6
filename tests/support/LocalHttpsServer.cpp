/*
 * Serves scripted HTTP/1.1 replies on a loopback port, over TLS or plain, to exercise a client's
 * handling of good, slow, cut and partial answers. start() opens the socket and launches an accept
 * thread, which gives each connection a thread of its own; that thread reads one request, records
 * it, picks a reply and sends it, then closes. The reply tables and the request record are shared
 * with the test thread under one mutex. The stop flag is polled in the accept loop and in the
 * timed waits, and stop() returns once all these threads have been joined.
 */
#include "tests/support/LocalHttpsServer.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace qxtest
{
namespace
{

std::string fixture(const char* name)
{
    return std::string(QX_TEST_FIXTURES) + "/network/" + name;
}

// A status without an entry still gets a phrase, so the status line keeps its three parts.
const char* reasonFor(int status)
{
    switch (status)
    {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// One accepted connection, plain or TLS.
class Connection
{
public:
    // Takes over both handles; a null ssl means a plain connection. The socket is closed after the
    // SSL object is freed, because SSL_set_fd does not hand over the descriptor.
    Connection(int fd, SSL* ssl) : _fd(fd), _ssl(ssl) {}
    ~Connection()
    {
        if (_ssl != nullptr)
        {
            // Sends the TLS close notice, so the client can tell a finished stream from a cut one;
            // the client's own notice is not waited for.
            SSL_shutdown(_ssl);
            SSL_free(_ssl);
        }
        ::close(_fd);
    }

    // Returns the bytes read or -1. End of stream, timeout and error are not told apart, as the
    // callers give up on each of them.
    long read(char* buffer, size_t size)
    {
        if (_ssl != nullptr)
        {
            const int got = SSL_read(_ssl, buffer, static_cast<int>(size));
            return got > 0 ? got : -1;
        }
        const ssize_t got = ::recv(_fd, buffer, size, 0);
        return got > 0 ? got : -1;
    }

    bool write(const char* data, size_t size)
    {
        // A call may take only part of the data, so the loop moves on by what was sent. The TLS
        // branch offers at most 65536 bytes a turn, which keeps the cast to int in range. An empty
        // reply body makes no call and counts as success.
        while (size > 0)
        {
            long sent;
            if (_ssl != nullptr)
                sent = SSL_write(_ssl, data, static_cast<int>(std::min<size_t>(size, 1 << 16)));
            else
                sent = ::send(_fd, data, size, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            data += sent;
            size -= static_cast<size_t>(sent);
        }
        return true;
    }
    bool write(const std::string& text) { return write(text.data(), text.size()); }

private:
    int _fd;
    SSL* _ssl;
};

// Strips blanks on both sides and a stray carriage return at the end; text of blanks alone becomes
// empty.
std::string trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

// Names match without regard to case and the first match wins. An absent header and an empty one
// both give an empty string; hasHeader tells them apart.
std::string LocalHttpsServer::Received::header(const std::string& name) const
{
    for (const auto& entry : headers)
    {
        if (strcasecmp(entry.first.c_str(), name.c_str()) == 0)
            return entry.second;
    }
    return std::string();
}

bool LocalHttpsServer::Received::hasHeader(const std::string& name) const
{
    for (const auto& entry : headers)
    {
        if (strcasecmp(entry.first.c_str(), name.c_str()) == 0)
            return true;
    }
    return false;
}

LocalHttpsServer::LocalHttpsServer(bool tls, const std::string& certificate)
    : _tls(tls), _certificate(certificate)
{
}

LocalHttpsServer::~LocalHttpsServer()
{
    // The connection threads make their SSL objects from the context, so they must have ended
    // before it is freed.
    stop();
    if (_context != nullptr)
        SSL_CTX_free(_context);
}

std::string LocalHttpsServer::caFile()
{
    return fixture("test-ca.pem");
}

// Binds to port 0 so that the system picks a free port, reads it back and closes the socket, so a
// connection to it finds no listener from here. Returns 0 on failure.
int LocalHttpsServer::unusedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool LocalHttpsServer::start()
{
    // A client that hangs up mid-reply must not kill the test process.
    std::signal(SIGPIPE, SIG_IGN);

    // The context is made once and kept across stop() and a later start().
    if (_tls && _context == nullptr)
    {
        _context = SSL_CTX_new(TLS_server_method());
        if (_context == nullptr ||
            SSL_CTX_use_certificate_chain_file(_context,
                                               fixture((_certificate + "-cert.pem").c_str()).c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(_context, fixture((_certificate + "-key.pem").c_str()).c_str(),
                                        SSL_FILETYPE_PEM) != 1)
        {
            _error = "cannot load the test certificate";
            return false;
        }
    }

    _listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_listenFd < 0)
    {
        _error = "socket failed";
        return false;
    }
    const int yes = 1;
    ::setsockopt(_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    // The system chooses the port at bind, so it is known only after getsockname. Listening begins
    // before the thread starts: a client that connects right after start() waits in the queue.
    if (::bind(_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(_listenFd, 16) != 0 ||
        ::getsockname(_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        // The message is built before close, which may change errno.
        _error = std::string("cannot listen: ") + std::strerror(errno);
        ::close(_listenFd);
        _listenFd = -1;
        return false;
    }
    _port = ntohs(address.sin_port);
    // Must be cleared before the thread starts: an earlier stop() leaves it true, and serve()
    // would end at once.
    _stop = false;
    _thread = std::thread(&LocalHttpsServer::serve, this);
    return true;
}

void LocalHttpsServer::stop()
{
    // The order matters: the flag ends the accept loop, the join waits for it and its connections,
    // and only then is the socket closed, so the loop never polls a closed or reused descriptor. A
    // repeated call finds nothing left to join or close.
    _stop = true;
    if (_thread.joinable())
        _thread.join();
    if (_listenFd >= 0)
    {
        ::close(_listenFd);
        _listenFd = -1;
    }
}

std::string LocalHttpsServer::url(const std::string& path) const
{
    return std::string(_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(_port) + path;
}

void LocalHttpsServer::setReply(const std::string& path, const Reply& reply)
{
    setReplies(path, {reply});
}

void LocalHttpsServer::setReplies(const std::string& path, const std::vector<Reply>& replies)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _replies[path] = replies;
    // Restarts the sequence, so the next request gets the first of the new replies even if the
    // path was asked before.
    _requestsOf[path] = 0;
    _responders.erase(path);
}

void LocalHttpsServer::setResponder(const std::string& path, Responder responder)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // A path has either a list or a responder, so setting one removes the other.
    _replies.erase(path);
    _responders[path] = std::move(responder);
}

// Returns a copy made under the lock, which the caller can walk while requests keep coming in.
std::vector<LocalHttpsServer::Received> LocalHttpsServer::received() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _received;
}

size_t LocalHttpsServer::receivedCount() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _received.size();
}

// True when the whole time passed, false as soon as the server stops or the client closes its
// side. Sleeping in polls of at most 5 ms keeps stop() from waiting out a long delay.
bool LocalHttpsServer::waitOrStop(int fd, int milliseconds) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        if (_stop)
            return false;
        // POLLIN is not asked for, so unread request bytes do not end the wait; POLLHUP and
        // POLLERR are reported unasked.
        pollfd entry{fd, POLLRDHUP, 0};
        if (::poll(&entry, 1, 5) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0)
            return false;
    }
    return !_stop;
}

void LocalHttpsServer::serve()
{
    while (!_stop)
    {
        pollfd entry{_listenFd, POLLIN, 0};
        // The 20 ms timeout is how the loop comes to see the stop flag while no client connects.
        if (::poll(&entry, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Finished threads are collected whenever a new connection arrives, so the list does not
        // grow with the number of requests. Only those whose flag is set are joined, so a stalled
        // reply does not hold up the accept loop.
        for (auto it = _connections.begin(); it != _connections.end();)
        {
            if (*it->second)
            {
                it->first.join();
                it = _connections.erase(it);
            }
            else
            {
                ++it;
            }
        }
        // Shared by the thread and the list entry. It is set after handle() has returned, so the
        // join above has next to nothing to wait for.
        auto finished = std::make_shared<std::atomic<bool>>(false);
        _connections.emplace_back(std::thread(
                                      [this, fd, finished]()
                                      {
                                          handle(fd);
                                          *finished = true;
                                      }),
                                  finished);
    }
    // Threads in a timed wait leave on the stop flag; one blocked on its socket leaves when the
    // socket's timeout expires.
    for (auto& connection : _connections)
        connection.first.join();
    _connections.clear();
}

void LocalHttpsServer::handle(int fd)
{
    // Never stuck on a client that stops talking.
    timeval timeout{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));

    SSL* ssl = nullptr;
    if (_tls)
    {
        ssl = SSL_new(_context);
        if (ssl == nullptr)
        {
            ::close(fd);
            return;
        }
        SSL_set_fd(ssl, fd);
        // The timeouts set above cover the handshake too. Until a Connection owns the handles,
        // each exit has to release them itself.
        if (SSL_accept(ssl) != 1)
        {
            // A client that refuses the certificate ends here.
            ERR_clear_error();
            SSL_free(ssl);
            ::close(fd);
            return;
        }
    }
    Connection connection(fd, ssl);

    // The head, then a body of Content-Length bytes.
    std::string data;
    char buffer[4096];
    size_t headEnd = std::string::npos;
    // A read can end anywhere, even inside the blank line, so the search covers all the data so
    // far. A head that passes 1 MiB without its end closes the connection. Requests that break off
    // here or in the body are not recorded.
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos)
    {
        const long got = connection.read(buffer, sizeof(buffer));
        if (got <= 0 || data.size() > (1u << 20))
            return;
        data.append(buffer, static_cast<size_t>(got));
    }
    Received request;
    const std::string head = data.substr(0, headEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the method is "GET" and the target
    // the 6 characters "/a?b=1".
    const size_t firstSpace = requestLine.find(' ');
    const size_t secondSpace = requestLine.find(' ', firstSpace + 1);
    if (firstSpace == std::string::npos || secondSpace == std::string::npos)
        return;
    request.method = requestLine.substr(0, firstSpace);
    request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    size_t contentLength = 0;
    // Each turn starts past the line break found last. The last header has none after it, so its
    // line runs to the end of the head and the loop ends; a request without headers skips the
    // loop.
    while (lineEnd != std::string::npos && lineEnd < head.size())
    {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line =
            head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string name = line.substr(0, colon);
        const std::string value = trim(line.substr(colon + 1));
        request.headers.emplace_back(name, value);
        if (strcasecmp(name.c_str(), "Content-Length") == 0)
            contentLength = static_cast<size_t>(std::strtoull(value.c_str(), nullptr, 10));
    }
    // The reads may have gone past the head, so the body starts with what is already there.
    // Without a Content-Length nothing more is read.
    request.body = data.substr(headEnd + 4);
    while (request.body.size() < contentLength)
    {
        const long got = connection.read(buffer, sizeof(buffer));
        if (got <= 0)
            return;
        request.body.append(buffer, static_cast<size_t>(got));
    }

    Reply reply;
    {
        // Recording and choosing under one lock keeps the record in the order in which replies are
        // given out. A client that has its answer will therefore find its request in received().
        std::lock_guard<std::mutex> lock(_mutex);
        _received.push_back(request);
        // Replies are looked up without the query, while the recorded target keeps it.
        const std::string path = request.target.substr(0, request.target.find('?'));
        auto responder = _responders.find(path);
        auto found = _replies.find(path);
        if (responder != _responders.end())
        {
            reply = responder->second(request);
        }
        else if (found != _replies.end() && !found->second.empty())
        {
            // The last reply repeats: with A and B set, three requests get A, B and B.
            const size_t n = _requestsOf[path]++;
            reply = found->second[std::min(n, found->second.size() - 1)];
        }
        else
        {
            reply.status = 404;
            reply.body = "not found";
        }
    }
    // Waits outside the lock, so a delayed reply does not block other requests. A hang-up comes
    // after its delay and closes without sending a byte.
    if ((reply.delayMilliseconds > 0 && !waitOrStop(fd, reply.delayMilliseconds)) || reply.hangUp)
        return;

    if (reply.ranges)
    {
        reply.headers.emplace_back("Accept-Ranges", "bytes");
        const std::string range = request.header("Range");
        // Only the open form "bytes=N-" is served; other forms, or a start at or past the end, get
        // the whole body. For "bytes=100-" and 250 bytes the reply is 206 with "bytes 100-249/250"
        // and the last 150 bytes. The header is built before the erase because it needs the full
        // size.
        if (range.compare(0, 6, "bytes=") == 0 && range.find('-') == range.size() - 1)
        {
            const size_t from = static_cast<size_t>(std::strtoull(range.c_str() + 6, nullptr, 10));
            if (from < reply.body.size())
            {
                reply.status = 206;
                reply.headers.emplace_back("Content-Range", "bytes " + std::to_string(from) + "-" +
                                                                std::to_string(reply.body.size() - 1) + "/" +
                                                                std::to_string(reply.body.size()));
                reply.body.erase(0, from);
            }
        }
    }
    // Taken after a range has shortened the body. It stays the full size when the body is held
    // back below, so the client knows that bytes are still due.
    const size_t bodySize = reply.generatedBodySize > 0 ? reply.generatedBodySize : reply.body.size();
    // A raw head is sent exactly as given, with no length or other header added to it.
    std::string out = reply.rawHead;
    if (out.empty())
    {
        out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonFor(reply.status) + "\r\n";
        for (const auto& header : reply.headers)
            out += header.first + ": " + header.second + "\r\n";
        if (reply.sendContentLength)
            out += "Content-Length: " + std::to_string(bodySize) + "\r\n";
        out += "Connection: close\r\n\r\n";
    }
    if (!connection.write(out))
        return;
    if (reply.holdAfterBytes >= 0)
    {
        // Sends the first part at once, capped at the body's size. Without a trickle the
        // connection then stays open and silent until the client leaves or the server stops. With
        // one, the rest follows a byte at a time: 10 bytes held after 4 take six more waits.
        const size_t sent = std::min(reply.body.size(), static_cast<size_t>(reply.holdAfterBytes));
        if (!connection.write(reply.body.data(), sent))
            return;
        if (reply.trickleMilliseconds <= 0)
        {
            while (waitOrStop(fd, 50))
            {
            }
            return;
        }
        for (size_t at = sent; at < reply.body.size(); ++at)
        {
            if (!waitOrStop(fd, reply.trickleMilliseconds) || !connection.write(reply.body.data() + at, 1))
                return;
        }
    }
    else if (reply.generatedBodySize > 0)
    {
        // One 64 KiB block is sent over and over, so a huge body needs no memory of its size:
        // 150000 bytes go out as 65536, 65536 and 18928.
        const std::string chunk(1 << 16, 'x');
        size_t left = reply.generatedBodySize;
        while (left > 0)
        {
            const size_t size = std::min(left, chunk.size());
            if (!connection.write(chunk.data(), size))
                return;
            left -= size;
        }
    }
    else if (!connection.write(reply.body))
    {
        return;
    }
    // Reached only when the whole reply was written; hang-ups, endless holds and broken writes
    // return earlier and are not counted.
    ++_repliesSent;
}

} // namespace qxtest
