#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace qxtest
{

// A tiny HTTP/1.1 server on 127.0.0.1 (a free port), plain or over TLS with the test certificate, serving
// canned replies by path, each connection in its own thread (handshake included, so a client that stays
// silent holds up no other) and closed after its reply. For tests only.
class LocalHttpsServer
{
public:
    struct Reply
    {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // Body of this many 'x' bytes instead of `body`, streamed.
        size_t generatedBodySize = 0;
        // Without a Content-Length the body ends when the connection closes.
        bool sendContentLength = true;
        // Sent as the whole head instead (status line and headers, ending with an empty line).
        std::string rawHead;
        // Wait before replying; the wait ends early when the server stops.
        int delayMilliseconds = 0;
        // Says it accepts byte ranges and answers "Range: bytes=N-" with 206 and the body from N.
        bool ranges = false;
        // Sends only this many bytes of the body (of the part asked for), then holds the connection without
        // another byte, or trickles the rest a byte every `trickleMilliseconds`, until the client hangs up or
        // the server stops; -1 sends it all.
        long holdAfterBytes = -1;
        int trickleMilliseconds = 0;
        // Takes the request, then closes the connection without a word: a reply lost on its way.
        bool hangUp = false;
    };

    struct Received
    {
        std::string method;
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;

        // The first header of that name (case-insensitive), or "" when absent.
        std::string header(const std::string& name) const;
        bool hasHeader(const std::string& name) const;
    };

    // With `tls`, serves a certificate signed by the test CA (see caFile()): by default the one for 127.0.0.1
    // and localhost; `certificate` names another pair in the fixtures ("wrong-name": other.invalid only).
    explicit LocalHttpsServer(bool tls = false, const std::string& certificate = "server");
    ~LocalHttpsServer();
    LocalHttpsServer(const LocalHttpsServer&) = delete;
    LocalHttpsServer& operator=(const LocalHttpsServer&) = delete;

    // Listens and starts serving; false (with the reason in error()) when it cannot.
    bool start();
    void stop();

    int port() const { return _port; }
    const std::string& error() const { return _error; }
    // "http://127.0.0.1:<port><path>" or https.
    std::string url(const std::string& path) const;

    // Paths without a reply get a 404 with the body "not found".
    void setReply(const std::string& path, const Reply& reply);
    // The n-th request of the path gets the n-th reply; the last one answers every request after it.
    void setReplies(const std::string& path, const std::vector<Reply>& replies);
    // Each request of the path is answered by what the function makes of it (called on the server's
    // thread, one request at a time); it takes the place of the path's replies.
    using Responder = std::function<Reply(const Received&)>;
    void setResponder(const std::string& path, Responder responder);

    std::vector<Received> received() const;
    size_t receivedCount() const;
    // Replies written in full.
    size_t repliesSent() const { return _repliesSent; }

    // The test CA that signs the server certificate.
    static std::string caFile();
    // A port on 127.0.0.1 that nothing listens on (bound and closed at once).
    static int unusedPort();

private:
    void serve();
    void handle(int fd);
    // False when the server stops or the client hangs up first.
    bool waitOrStop(int fd, int milliseconds) const;

    bool _tls;
    std::string _certificate;
    SSL_CTX* _context = nullptr;
    int _listenFd = -1;
    int _port = 0;
    std::string _error;
    std::thread _thread;
    std::atomic<bool> _stop{false};
    // The connections' threads, each with its finished flag; joined when finished, and all at stop().
    std::vector<std::pair<std::thread, std::shared_ptr<std::atomic<bool>>>> _connections;
    std::atomic<size_t> _repliesSent{0};

    mutable std::mutex _mutex;
    std::map<std::string, std::vector<Reply>> _replies;
    std::map<std::string, Responder> _responders;
    std::map<std::string, size_t> _requestsOf;
    std::vector<Received> _received;
};

} // namespace qxtest
