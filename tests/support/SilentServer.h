#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qxtest
{

// A TCP server on 127.0.0.1 (a free port) that accepts every connection and never sends a byte: a client
// waits on it for as long as it runs (a TLS client in its handshake). It holds each connection until the
// client hangs up, or until release(), the end of the object or `letGoAfterSeconds` from the start, so that
// a client that would wait for ever ends in a failed test rather than a hung one. For tests and benchmarks.
class SilentServer
{
public:
    explicit SilentServer(double letGoAfterSeconds = 20.0) : _letGoAfter(letGoAfterSeconds) {}
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    // Listens and starts accepting; false when it cannot.
    bool start();
    int port() const { return _port; }
    // "http://127.0.0.1:<port><path>", or https.
    std::string url(const std::string& path, bool tls = false) const;

    // Connections accepted so far, and those the client still holds open.
    size_t accepted() const { return _accepted; }
    size_t open() const;
    // Closes every connection and accepts no more: a client still waiting sees the end of the stream.
    void release();
    bool released() const { return _stop; }

private:
    void serve();
    void closeAll();

    double _letGoAfter;
    int _listenFd = -1;
    int _port = 0;
    std::thread _thread;
    std::atomic<bool> _stop{false};
    std::atomic<size_t> _accepted{0};
    mutable std::mutex _mutex;
    std::vector<int> _held;
};

} // namespace qxtest
