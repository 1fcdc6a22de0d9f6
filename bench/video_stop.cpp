// Stopping a movie player whose stream waits on the network: its decoding thread waits for the answer of a
// server that took the connection and never says a word, and stop() interrupts and joins it. The stop comes
// 5 ms into the wait and wakes it, so it lasts as long as the thread takes to end; a wait left to run out
// would add the rest of its 50 ms slice.
#include "engine/core/AutoreleasePool.h"
#include "engine/widgets/MoviePlayer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Listens on 127.0.0.1, takes every connection and sends nothing.
class SilentListener
{
public:
    SilentListener()
    {
        _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (_fd < 0 || ::bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(_fd, 16) != 0 || ::getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        {
            return;
        }
        _port = ntohs(address.sin_port);
        _thread = std::thread(&SilentListener::serve, this);
    }
    ~SilentListener()
    {
        _stop = true;
        if (_thread.joinable())
            _thread.join();
        closeHeld();
        if (_fd >= 0)
            ::close(_fd);
    }

    bool listening() const { return _port != 0; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/v.y4m"; }
    int accepted() const { return _accepted; }
    void closeHeld()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (int fd : _held)
            ::close(fd);
        _held.clear();
    }

private:
    void serve()
    {
        while (!_stop)
        {
            pollfd entry{_fd, POLLIN, 0};
            if (::poll(&entry, 1, 10) <= 0)
                continue;
            const int fd = ::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            std::lock_guard<std::mutex> lock(_mutex);
            _held.push_back(fd);
            ++_accepted;
        }
    }

    int _fd = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<int> _accepted{0};
    std::mutex _mutex;
    std::vector<int> _held;
    std::thread _thread;
};

void BM_StopWhileTheStreamWaits(benchmark::State& state)
{
    SilentListener server;
    if (!server.listening())
    {
        state.SkipWithError("cannot listen on 127.0.0.1");
        return;
    }
    const double openTimeout = engine::MoviePlayer::getOpenTimeout();
    engine::MoviePlayer::setOpenTimeout(600.0);
    engine::AutoreleasePool* pool = engine::PoolManager::getInstance()->getCurrentPool();
    for (auto _ : state)
    {
        const int before = server.accepted();
        engine::MoviePlayer* player =
            engine::MoviePlayer::create(server.url(), engine::MoviePlayer::SourceType::STREAMING);
        if (player == nullptr)
        {
            state.SkipWithError("no player");
            break;
        }
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (server.accepted() == before && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (server.accepted() == before)
        {
            state.SkipWithError("the stream never reached the server");
            break;
        }
        // The request goes out and the thread settles into its wait for the answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto start = std::chrono::steady_clock::now();
        player->stop();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        pool->clear();
        server.closeHeld();
    }
    pool->clear();
    engine::MoviePlayer::setOpenTimeout(openTimeout);
}
BENCHMARK(BM_StopWhileTheStreamWaits)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace
