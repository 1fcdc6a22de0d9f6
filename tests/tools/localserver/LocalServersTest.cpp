// The local game servers: tools/local_game_server.py, run as a player would run it, and the tests' own
// HTTPS server.
#include "support/LocalHttpsServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The script in a child process, its output in a file; stopped and reaped when the object goes away.
class ServerProcess
{
public:
    ServerProcess(int port, int configPort, const std::string& output,
                  const std::vector<std::string>& options = {})
    {
        std::vector<std::string> words = {
            "python3",       std::string(QX_SOURCE_ROOT) + "/tools/local_game_server.py",
            "--port",        std::to_string(port),
            "--config-port", std::to_string(configPort)};
        words.insert(words.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(&word[0]);
        argv.push_back(nullptr);
        _pid = ::fork();
        if (_pid == 0)
        {
            const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0)
            {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            ::execvp("python3", argv.data());
            ::_exit(127);
        }
    }
    ~ServerProcess() { stop(); }

    bool started() const { return _pid > 0; }

    // True once the port takes connections (the script is up), within the bound.
    bool waitListening(int port) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline)
        {
            const int fd = connectTo(port);
            if (fd >= 0)
            {
                ::close(fd);
                return true;
            }
            int status = 0;
            if (::waitpid(_pid, &status, WNOHANG) == _pid)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void stop()
    {
        if (_pid <= 0)
            return;
        ::kill(_pid, SIGTERM);
        int status = 0;
        ::waitpid(_pid, &status, 0);
        _pid = -1;
    }

private:
    pid_t _pid = -1;
};

// One request over HTTPS, checked against the test authority, sent as it stands; the reply, read until the
// server closes the connection, or "" when anything failed or nothing came back within the socket time-outs.
std::string exchangeOverTls(int port, const std::string& request)
{
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (context == nullptr)
        return std::string();
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    std::string reply;
    const int fd = connectTo(port);
    SSL* ssl = nullptr;
    if (fd >= 0 &&
        SSL_CTX_load_verify_locations(context, qxtest::LocalHttpsServer::caFile().c_str(), nullptr) == 1)
    {
        timeval timeout{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
        ssl = SSL_new(context);
        SSL_set_fd(ssl, fd);
        SSL_set1_host(ssl, "127.0.0.1");
        if (SSL_connect(ssl) == 1 && SSL_write(ssl, request.data(), static_cast<int>(request.size())) > 0)
        {
            char buffer[4096];
            int got = 0;
            while ((got = SSL_read(ssl, buffer, sizeof(buffer))) > 0)
                reply.append(buffer, static_cast<size_t>(got));
        }
        ERR_clear_error();
    }
    if (ssl != nullptr)
        SSL_free(ssl);
    if (fd >= 0)
        ::close(fd);
    SSL_CTX_free(context);
    return reply;
}

// One HTTPS POST of a form.
std::string postOverTls(int port, const std::string& path, const std::string& body)
{
    return exchangeOverTls(port, "POST " + path +
                                     " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                                     "application/x-www-form-urlencoded\r\nContent-Length: " +
                                     std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

// Two ports on 127.0.0.1 that nothing listens on, for the script's game server and configuration host.
bool twoUnusedPorts(int& port, int& configPort)
{
    port = qxtest::LocalHttpsServer::unusedPort();
    configPort = qxtest::LocalHttpsServer::unusedPort();
    while (configPort == port)
        configPort = qxtest::LocalHttpsServer::unusedPort();
    return port > 0 && configPort > 0;
}

// A client that opens a connection and sends the start of a TLS hello a byte at a time, never finishing it:
// a server that shakes hands in its accepting thread waits on it for as long as it goes on.
class StalledHandshake
{
public:
    explicit StalledHandshake(int port) : _fd(connectTo(port))
    {
        if (_fd < 0)
            return;
        _thread = std::thread(
            [this]()
            {
                // A handshake record of 512 bytes, of which only the header comes at once.
                const unsigned char header[] = {0x16, 0x03, 0x01, 0x02, 0x00};
                ::send(_fd, header, sizeof(header), MSG_NOSIGNAL);
                std::unique_lock<std::mutex> lock(_mutex);
                while (!_stop)
                {
                    const char zero = 0;
                    ::send(_fd, &zero, 1, MSG_NOSIGNAL);
                    _wake.wait_for(lock, std::chrono::milliseconds(200));
                }
            });
    }
    ~StalledHandshake()
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        if (_thread.joinable())
            _thread.join();
        if (_fd >= 0)
            ::close(_fd);
    }

    bool connected() const { return _fd >= 0; }

private:
    int _fd;
    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stop = false;
};

} // namespace

// A client stuck in its handshake holds up only itself: another player's login is answered meanwhile, by
// the script and by the tests' server. What the script prints names the paths, never the player's id or its
// hash.
TEST(LocalServers, AStalledHandshakeHoldsUpNoOtherRequest)
{
    TempFolder folder;
    int port = 0;
    int configPort = 0;
    ASSERT_TRUE(twoUnusedPorts(port, configPort));
    const std::string output = folder.path() + "server.log";
    ServerProcess script(port, configPort, output);
    ASSERT_TRUE(script.started());
    ASSERT_TRUE(script.waitListening(port)) << folder.read("server.log");

    qxtest::LocalHttpsServer testServer(true);
    ASSERT_TRUE(testServer.start()) << testServer.error();
    qxtest::LocalHttpsServer::Reply login;
    login.headers.emplace_back("Content-Type", "application/json");
    login.body = "{\"support_id\": \"QX-TEST\"}";
    testServer.setReply("/main/login", login);

    struct Case
    {
        const char* name;
        int port;
    };
    for (const Case& c : {Case{"local_game_server.py", port}, Case{"LocalHttpsServer", testServer.port()}})
    {
        SCOPED_TRACE(c.name);
        StalledHandshake stalled(c.port);
        ASSERT_TRUE(stalled.connected());
        const std::string reply =
            postOverTls(c.port, "/main/login", "user_id=U4817203&hash=9f3c2a77e1d5b604");
        EXPECT_EQ(reply.compare(0, 5, "HTTP/"), 0) << reply;
        EXPECT_NE(reply.find(" 200 "), std::string::npos) << reply;
        EXPECT_NE(reply.find("support_id"), std::string::npos) << reply;
    }

    // Printed by path alone, whether or not a handshake was stalled meanwhile.
    EXPECT_NE(postOverTls(port, "/main/login", "user_id=U4817203&hash=9f3c2a77e1d5b604").find("support_id"),
              std::string::npos);
    script.stop();
    const std::string printed = folder.read("server.log");
    EXPECT_NE(printed.find("/main/login"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("U4817203"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("9f3c2a77e1d5b604"), std::string::npos) << printed;
}

// The script answers a body length that is not a plain count (negative, signed, not a number, more digits
// than any count it could take, or a second length beside the first) with 400 and one over its cap with 413,
// at once and without reading the body, where it would otherwise read whatever the client sends (or wait for
// the cap's worth); a good request is served as before, and nothing ends in a traceback.
TEST(LocalServers, TheScriptRefusesBodyLengthsThatAreNoCountOrOverItsCap)
{
    TempFolder folder;
    int port = 0;
    int configPort = 0;
    ASSERT_TRUE(twoUnusedPorts(port, configPort));
    ServerProcess script(port, configPort, folder.path() + "server.log");
    ASSERT_TRUE(script.started());
    ASSERT_TRUE(script.waitListening(port)) << folder.read("server.log");

    struct Case
    {
        std::string lengths;
        const char* status;
    };
    const Case cases[] = {
        {"Content-Length: -1", " 400 "},
        {"Content-Length: -65536", " 400 "},
        {"Content-Length: +16", " 400 "},
        {"Content-Length: 1e3", " 400 "},
        {"Content-Length: 65537", " 413 "},
        {"Content-Length: 99999999999", " 413 "},
        {"Content-Length: " + std::string(5000, '7'), " 400 "},
        {"Content-Length: " + std::string(5000, '0') + "16", " 400 "},
        // Whichever length counts, a reader and the server would disagree on where the body ends.
        {"Content-Length: 16\r\nContent-Length: 99", " 400 "},
        {"Content-Length: 16\r\nContent-Length: 16", " 400 "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lengths.substr(0, 60));
        // The body sent is short and the connection stays open: a server reading by the length waits.
        const std::string reply = exchangeOverTls(port, "POST /main/login HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                                            c.lengths + "\r\n\r\nuser_id=U4817203");
        EXPECT_EQ(reply.compare(0, 5, "HTTP/"), 0) << reply;
        EXPECT_NE(reply.find(c.status), std::string::npos) << reply;
        EXPECT_EQ(reply.find("support_id"), std::string::npos) << reply;
    }
    EXPECT_NE(postOverTls(port, "/main/login", "user_id=U4817203&hash=9f3c2a77e1d5b604").find("support_id"),
              std::string::npos);
    script.stop();
    const std::string printed = folder.read("server.log");
    EXPECT_EQ(printed.find("Traceback"), std::string::npos) << printed;
}

// A player tries the gift flow's failures with the script: checks answered with bodies of another shape, and
// reports refused or dropped before it takes them (the gift still offered) or taken with the reply lost. It
// prints what it counted.
TEST(LocalServers, TheScriptAnswersChecksWithOtherBodiesAndLeavesReportsUntakenAsTold)
{
    TempFolder folder;
    int port = 0;
    int configPort = 0;
    ASSERT_TRUE(twoUnusedPorts(port, configPort));
    ServerProcess script(port, configPort, folder.path() + "server.log",
                         {"--gift", "3", "--check-body", "{\"error\": \"busy\"}", "--check-body", "null",
                          "--report", "refuse", "--report", "drop", "--report", "lose"});
    ASSERT_TRUE(script.started());
    ASSERT_TRUE(script.waitListening(port)) << folder.read("server.log");

    const std::string form = "user_id=U4817203&hash=9f3c2a77e1d5b604";
    const std::string giftOfThree = "[{\"event\": \"add_wing\", \"value\": 3}]";
    // The body of a reply, or "" when none came.
    const auto body = [](const std::string& reply)
    {
        const size_t end = reply.find("\r\n\r\n");
        return end == std::string::npos ? std::string() : reply.substr(end + 4);
    };
    struct Step
    {
        const char* path;
        const char* status;
        std::string body;
    };
    const Step steps[] = {
        {"/main/check/event", " 200 ", "{\"error\": \"busy\"}"},
        {"/main/check/event", " 200 ", "null"},
        {"/main/check/event", " 200 ", giftOfThree},
        {"/main/report/event", " 500 ", "{\"error\": \"refused\"}"},
        {"/main/check/event", " 200 ", giftOfThree},
        {"/main/report/event", nullptr, ""},
        {"/main/check/event", " 200 ", giftOfThree},
        {"/main/report/event", nullptr, ""},
        {"/main/check/event", " 200 ", "[]"},
        {"/main/report/event", " 200 ", "{}"},
    };
    int index = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE("step " + std::to_string(++index) + " " + step.path);
        const std::string reply = postOverTls(port, step.path, form);
        if (step.status == nullptr)
        {
            EXPECT_EQ(reply, "") << "closed unanswered";
            continue;
        }
        EXPECT_NE(reply.find(step.status), std::string::npos) << reply;
        EXPECT_EQ(body(reply), step.body) << reply;
    }
    script.stop();
    const std::string printed = folder.read("server.log");
    EXPECT_NE(printed.find("report refused, not taken"), std::string::npos) << printed;
    EXPECT_NE(printed.find("report dropped, not taken"), std::string::npos) << printed;
    EXPECT_NE(printed.find("counted 3 (3 in all)"), std::string::npos) << printed;
    EXPECT_NE(printed.find("counted 0 (3 in all)"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Traceback"), std::string::npos) << printed;
}
