/*
 * Drives the debug console over loopback TCP inside a headless application, then calls its parsing
 * functions directly with plain strings. A test writes command lines to a connected socket and
 * judges the reply, the Director's state or the files in the writable path. Commands such as fps
 * are queued for the main thread, so the test itself has to step frames before they act, while
 * version and uploads are handled without frames; that decides which reading helper fits. Bytes
 * read past an expected reply wait in a shared buffer for the next read.
 */
#include "support/HeadlessApp.h"

#include "engine/core/EventListenerTouch.h"
#include "engine/core/Log.h"
#include "engine/director/Console.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/Base64.h"
#include "engine/platform/GLView.h"
#include "engine/platform/Image.h"
#include "engine/platform/Touch.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace engine;

namespace
{

int connectTo(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

// A missing file reads as an empty string, just like an empty one, so tests that ask whether a
// file exists open an ifstream and check good() instead.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A console serving a headless application, with one client connected.
class ConsoleTest : public qxtest::HeadlessAppTest
{
protected:
    // Port 0 lets the kernel pick a free port, and the number is then asked back from the console.
    // A failed assertion here skips the test body but not TearDown, so client and console start as
    // -1 and null and are checked there.
    void SetUp() override
    {
        qxtest::HeadlessAppTest::SetUp();
        console = new Console();
        ASSERT_TRUE(console->listenOnTCP(0));
        ASSERT_GT(console->getListeningPort(), 0);
        client = connectTo(console->getListeningPort());
        ASSERT_GE(client, 0);
    }

    // The console is released while the application still stands; the base class takes that down
    // last. Display statistics, pause and a stopped animation are undone on the Director in
    // between, whatever the test left behind.
    void TearDown() override
    {
        if (client >= 0)
            close(client);
        if (console != nullptr)
            console->release();
        Director* director = Director::getInstance();
        director->setDisplayStats(false);
        director->resume();
        director->startAnimation();
        qxtest::HeadlessAppTest::TearDown();
    }

    void sendLine(const std::string& text) { sendRaw(text + "\n"); }

    // send may accept part of the bytes, hence the loop from the first unsent one. MSG_NOSIGNAL
    // turns writing to a closed connection into an error return instead of a SIGPIPE that would
    // end the test program. The assertion leaves just this helper, and the calling test goes on.
    void sendRaw(const std::string& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size())
        {
            const ssize_t n = send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            ASSERT_GT(n, 0);
            sent += static_cast<size_t>(n);
        }
    }

    // Steps frames and reads until the text received so far contains `expected`, or a minute passes.
    std::string readUntil(const std::string& expected)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline)
        {
            // The frame comes first, because a reply produced on the main thread cannot exist
            // until a frame has run the queued task.
            app->stepFrames(1);
            char buffer[4096];
            const ssize_t n = recv(client, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (n > 0)
                received.append(buffer, static_cast<size_t>(n));
            const size_t at = received.find(expected);
            if (at != std::string::npos)
            {
                // Text behind the match stays for the next call. With "on\noff\n" received,
                // waiting for a newline returns "on\n", and a second call finds "off\n" without
                // needing new bytes.
                std::string upTo = received.substr(0, at + expected.size());
                received.erase(0, at + expected.size());
                return upTo;
            }
            if (n <= 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ADD_FAILURE() << "no \"" << expected << "\" in \"" << received << "\"";
        return received;
    }

    // Reads without stepping a frame until `expected` has arrived (or, for "", until the console closes the
    // connection), or ten seconds pass; returns what arrived.
    std::string receiveWithoutFrames(const std::string& expected)
    {
        // Collects into a local string: leftovers in received are not looked at, and bytes that
        // arrive behind the expected text in the same read are returned with it.
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline)
        {
            pollfd readable{client, POLLIN, 0};
            if (poll(&readable, 1, 100) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = recv(client, buffer, sizeof(buffer), 0);
            if (n <= 0)
            {
                // Zero is the end of the stream and a negative result an error such as a reset.
                // Both count as closed when the caller waits for the end, and as a failure when it
                // waits for text.
                if (expected.empty())
                    return text;
                break;
            }
            text.append(buffer, static_cast<size_t>(n));
            if (!expected.empty() && text.find(expected) != std::string::npos)
                return text;
        }
        ADD_FAILURE() << "waited for " << (expected.empty() ? "the end" : "\"" + expected + "\"")
                      << ", got \"" << text << "\"";
        return text;
    }

    // Steps frames until the condition holds, or a minute passes.
    bool waitFor(const std::function<bool()>& condition)
    {
        // A frame runs before the condition is first looked at. A timeout shows in the result
        // alone, so the caller has to assert on it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline)
        {
            app->stepFrames(1);
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // A reply only arrives after what was sent before it: a round trip through "version" proves that the
    // earlier lines have been handled.
    void sync()
    {
        sendLine("version");
        readUntil("engine 3.3\n");
    }

    Console* console = nullptr;
    // The connection that the sending and reading helpers use. Tests swap another descriptor in to
    // talk over it, and TearDown closes whichever is here at the end.
    int client = -1;
    // Bytes read by readUntil but not yet returned. They are not tied to a connection, so replies
    // should be consumed before client is swapped.
    std::string received;
};

} // namespace

// A console that is not listening yet reports port 0. The names are compared in iteration order,
// so the table has to iterate alphabetically, and a new command changes both this list and the
// line count in the help test below.
TEST(ConsoleState, OffUntilStartedAndTableIsComplete)
{
    qxtest::HeadlessApp app;
    ASSERT_TRUE(app.ok());
    Console* console = new Console();
    EXPECT_FALSE(console->isRunning());
    EXPECT_EQ(console->getListeningPort(), 0);
    EXPECT_FALSE(console->isForwardingDebugStrings());
    EXPECT_EQ(console->getWritablePath(), app.writablePath());

    std::vector<std::string> names;
    for (const auto& entry : console->getCommands())
        names.push_back(entry.first);
    EXPECT_EQ(names, (std::vector<std::string>{"config", "debugmsg", "director", "exit", "fileutils", "fps",
                                               "help", "projection", "resolution", "scenegraph", "texture",
                                               "touch", "upload", "version"}));
    console->release();
}

// Names are padded with tabs to a common column. With tab stops every eight characters, "config"
// runs from 8 to 14 and three tabs lead to 16, 24 and 32; "debugmsg" already ends on the stop at
// 16, so two tabs lead to 24 and 32.
TEST(ConsoleState, HelpTabsNamesIntoColumns)
{
    qxtest::HeadlessApp app;
    ASSERT_TRUE(app.ok());
    Console* console = new Console();
    const std::string help = console->helpText();
    EXPECT_NE(help.find("\tconfig\t\t\tPrint the Configuration object\n"), std::string::npos);
    EXPECT_NE(help.find("\tversion\t\t\tprint version string \n"), std::string::npos);
    EXPECT_NE(help.find("\tdebugmsg\t\tWhether or not"), std::string::npos);
    EXPECT_NE(help.find("\tscenegraph\t\tPrint the scene graph\n"), std::string::npos);
    EXPECT_EQ(help.find("\tconfig\t\t\t\t"), std::string::npos);
    size_t lines = 0;
    for (char c : help)
        lines += c == '\n';
    EXPECT_EQ(lines, 14u);
    console->release();
}

// The kernel's own table of listening sockets says where the console is bound.
TEST_F(ConsoleTest, ListensOnLoopbackOnly)
{
    std::ifstream table("/proc/net/tcp");
    ASSERT_TRUE(table.good());
    char port[8];
    std::snprintf(port, sizeof(port), "%04X", static_cast<unsigned>(console->getListeningPort()));
    std::string line;
    std::vector<std::string> listening;
    while (std::getline(table, line))
    {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        const size_t colon = local.find(':');
        // State 0A is a listening socket. The filter is needed because the connection of the
        // fixture's client has a socket with the same local port in another state. The heading
        // line drops out too, as its fourth word is no state code.
        if (state == "0A" && colon != std::string::npos && local.substr(colon + 1) == port)
            listening.push_back(local.substr(0, colon));
    }
    ASSERT_EQ(listening.size(), 1u);
    // 127.0.0.1 in the table's host-order hex.
    EXPECT_EQ(listening[0], "0100007F");
}

TEST_F(ConsoleTest, HelpAndVersionAnswerOverTcp)
{
    sendLine("help");
    const std::string reply = readUntil("print version string \n");
    // The heading is sent with a zero byte behind it: a newline, nineteen characters, a newline
    // and the zero make 22. The length is spelled out because a string built from the bare literal
    // would stop before the zero.
    EXPECT_EQ(reply.compare(0, 22, std::string("\nAvailable commands:\n\0", 22)), 0);
    EXPECT_NE(reply.find("\tupload\t\t\tupload file. Args: [filename base64_encoded_data]\n"),
              std::string::npos);
    sendLine("version");
    EXPECT_EQ(readUntil("\n"), "engine 3.3\n");
}

TEST_F(ConsoleTest, UnknownCommandAndEmptyLine)
{
    // An empty line gets no answer, so the first reply to come back belongs to the unknown
    // command.
    sendLine("");
    sendLine("launch missiles");
    EXPECT_EQ(readUntil("\n"), "Unknown command. Type 'help' for options\n");
    sendLine("   version   ");
    EXPECT_EQ(readUntil("\n"), "engine 3.3\n");
}

// Switching gives no reply, so the test watches the Director while frames run. "fps off" and "fps"
// are carried out in the order sent, which is why the report already shows the change.
TEST_F(ConsoleTest, FpsSwitchesOnTheMainThread)
{
    Director* director = Director::getInstance();
    director->setDisplayStats(false);
    sendLine("fps on");
    EXPECT_TRUE(waitFor([director]() { return director->isDisplayStats(); }));
    // Capitals are no switch: the state is only reported.
    sendLine("fps ON");
    EXPECT_EQ(readUntil("\n"), "FPS is: on\n");
    EXPECT_TRUE(director->isDisplayStats());
    sendLine("fps off");
    sendLine("fps");
    EXPECT_EQ(readUntil("\n"), "FPS is: off\n");
    EXPECT_FALSE(director->isDisplayStats());
}

TEST_F(ConsoleTest, DirectorPauseAndResume)
{
    Director* director = Director::getInstance();
    ASSERT_FALSE(director->isPaused());
    sendLine("director pause");
    EXPECT_TRUE(waitFor([director]() { return director->isPaused(); }));
    sendLine("director resume");
    EXPECT_TRUE(waitFor([director]() { return !director->isPaused(); }));

    // Other commands still answer while paused.
    sendLine("director pause");
    // The report arrives although the Director is paused, so queued tasks must go on being run in
    // paused frames.
    sendLine("fps");
    EXPECT_EQ(readUntil("\n"), "FPS is: off\n");
    EXPECT_TRUE(director->isPaused());
    sendLine("director resume");
    EXPECT_TRUE(waitFor([director]() { return !director->isPaused(); }));

    sendLine("director -h");
    EXPECT_NE(readUntil("called earlier\n").find("available director directives:\n\tpause,"),
              std::string::npos);
    // An unknown directive is silent.
    sendLine("director dance");
    sync();
    EXPECT_FALSE(director->isPaused());
}

TEST_F(ConsoleTest, DirectorStopAndStart)
{
    // The cast is unchecked and holds as long as getInstance returns a DisplayLinkDirector. A
    // stopped director must still run queued tasks when a frame is stepped, since otherwise
    // "director start" could not take effect.
    auto* director = static_cast<DisplayLinkDirector*>(Director::getInstance());
    sendLine("director stop");
    EXPECT_TRUE(waitFor([director]() { return director->isInvalid(); }));
    sendLine("director start");
    EXPECT_TRUE(waitFor([director]() { return !director->isInvalid(); }));
    sendLine("fps");
    EXPECT_EQ(readUntil("\n"), "FPS is: off\n");
}

TEST_F(ConsoleTest, SceneGraphDumpsTheRunningScene)
{
    Scene* scene = Scene::create();
    Node* parent = Node::create();
    parent->setTag(7);
    Node* child = Node::create();
    child->setTag(8);
    parent->addChild(child);
    scene->addChild(parent);
    Node* sibling = Node::create();
    sibling->setTag(9);
    scene->addChild(sibling);
    Director* director = Director::getInstance();
    director->runWithScene(scene);
    ASSERT_TRUE(waitFor([director, scene]() { return director->getRunningScene() == scene; }));

    sendLine("scenegraph");
    const std::string reply = readUntil("> ");
    EXPECT_EQ(
        reply.compare(0, 2 + scene->getDescription().size() + 1, "\n " + scene->getDescription() + "\n"), 0);
    // Children in order, each one level deeper than its parent (the scene's own camera may come first).
    const std::string tree = "\n- " + parent->getDescription() + "\n-- " + child->getDescription() + "\n- " +
                             sibling->getDescription() + "\n";
    EXPECT_NE(reply.find(tree), std::string::npos) << reply;
    int nodes = 0;
    // Relies on a node's description holding one '<'. Counting them gives the expected total
    // without assuming whether the scene has a camera of its own.
    for (size_t at = 0; (at = reply.find('<', at)) != std::string::npos; ++at)
        ++nodes;
    EXPECT_NE(reply.find("\nTotal Nodes: " + std::to_string(nodes) + "\n> "), std::string::npos) << reply;
}

TEST_F(ConsoleTest, TextureListingAndFlush)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    ASSERT_NE(cache, nullptr);
    const std::vector<unsigned char> pixels(4 * 4 * 4, 200);
    Image* image = new Image();
    ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 4, 4, 8, false));
    ASSERT_NE(cache->addImage(image, "console-test-texture"), nullptr);
    image->release();

    sendLine("texture");
    const std::string listing = readUntil("MB)\n> ");
    // Reference counts move as frames drain the autorelease pool between the reply and this check.
    const auto withoutCounts = [](std::string text)
    {
        // Cuts from the space before "rc=" up to the next space, so "a rc=3 b" becomes "a b". The
        // search then resumes at the cut and finds the next entry.
        for (size_t at = text.find(" rc="); at != std::string::npos; at = text.find(" rc=", at))
            text.erase(at, text.find(' ', at + 1) - at);
        return text;
    };
    EXPECT_EQ(withoutCounts(listing), withoutCounts(cache->getCachedTextureInfo() + "> "));
    EXPECT_NE(listing.find("\"console-test-texture\""), std::string::npos);

    sendLine("texture shiny");
    EXPECT_EQ(readUntil("nothing"), "Unsupported argument: 'shiny'. Supported arguments: 'flush' or nothing");

    sendLine("texture flush");
    sendLine("texture");
    EXPECT_EQ(readUntil("MB)\n> ").find("console-test-texture"), std::string::npos);
}

TEST_F(ConsoleTest, ProjectionIsSetThenReported)
{
    sendLine("projection 2d");
    sendLine("projection");
    EXPECT_EQ(readUntil("\n"), "Current projection: 2d\n");
    EXPECT_EQ(Director::getInstance()->getProjection(), Director::Projection::_2D);
    sendLine("projection 3d");
    sendLine("projection");
    EXPECT_EQ(readUntil("\n"), "Current projection: 3d\n");
    sendLine("projection 4d");
    EXPECT_EQ(readUntil("\n"), "Unsupported argument: '4d'. Supported arguments: '2d' or '3d'\n");
}

TEST_F(ConsoleTest, ResolutionReportedAndChanged)
{
    sendLine("resolution");
    const std::string report = readUntil("\tsize: 640 x 960\n");
    EXPECT_NE(report.find("Window Size:\n\t640 x 960 (points)\n\t640 x 960 (pixels)\n\t640 x 960 (design"),
              std::string::npos);

    GLView* view = Director::getInstance()->getOpenGLView();
    ASSERT_NE(view, nullptr);
    // The third number selects the policy, and 2 is SHOW_ALL. A successful change gives no reply,
    // so the test waits for the view itself.
    sendLine("resolution 320 480 2");
    EXPECT_TRUE(waitFor([view]() { return view->getDesignResolutionSize().width == 320.0f; }));
    EXPECT_EQ(view->getDesignResolutionSize().height, 480.0f);
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::SHOW_ALL);

    // Refused for zero sizes, a policy outside 0 to 4, a negative width and text that is no
    // number, in this order. The view must keep its earlier 320 through all four.
    for (const char* bad : {"resolution 0 0 0", "resolution 640 960 9", "resolution -1 5 0", "resolution x"})
    {
        sendLine(bad);
        EXPECT_EQ(readUntil("\n"), "resolution: invalid arguments.\n") << bad;
    }
    EXPECT_EQ(view->getDesignResolutionSize().width, 320.0f);
}

TEST_F(ConsoleTest, FileUtilsInfo)
{
    sendLine("fileutils");
    const std::string info = readUntil("> ");
    EXPECT_EQ(info.compare(0, 15, "\nSearch Paths:\n"), 0);
    EXPECT_NE(info.find("\nWriteble Path:\n" + app->writablePath() + "\n\nFull Path Cache:\n"),
              std::string::npos);
    sendLine("fileutils everything");
    EXPECT_EQ(readUntil("nothing"),
              "Unsupported argument: 'everything'. Supported arguments: 'flush' or nothing");
}

TEST_F(ConsoleTest, ConfigDumpEndsWithPrompt)
{
    sendLine("config");
    const std::string info = readUntil("> ");
    EXPECT_NE(info.find("engine 3.3"), std::string::npos);
}

TEST_F(ConsoleTest, TouchTapAndSwipeReachListeners)
{
    std::vector<std::string> seen;
    auto* listener = EventListenerTouchOneByOne::create();
    auto name = [](const char* what, Touch* touch)
    {
        const Vec2 p = touch->getLocationInView();
        return std::string(what) + " " + std::to_string(static_cast<int>(p.x)) + "," +
               std::to_string(static_cast<int>(p.y));
    };
    listener->onTouchBegan = [&](Touch* touch, Event*)
    {
        seen.push_back(name("began", touch));
        return true;
    };
    listener->onTouchMoved = [&](Touch* touch, Event*) { seen.push_back(name("moved", touch)); };
    listener->onTouchEnded = [&](Touch* touch, Event*) { seen.push_back(name("ended", touch)); };
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithFixedPriority(listener, 1);

    sendLine("touch tap 10 20");
    EXPECT_TRUE(waitFor([&]() { return seen.size() >= 2; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"began 10,20", "ended 10,20"}));

    seen.clear();
    // The longer axis is 4, so x advances by 1 and y by 0.5 per step. The moves have y at 0.5, 1
    // and 1.5, which the integer cast in name turns into 0, 1 and 1.
    sendLine("touch swipe 0 0 4 2");
    EXPECT_TRUE(waitFor([&]() { return seen.size() >= 5; }));
    EXPECT_EQ(seen,
              (std::vector<std::string>{"began 0,0", "moved 1,0", "moved 2,1", "moved 3,1", "ended 4,2"}));

    sendLine("touch tap 10");
    EXPECT_EQ(readUntil("\n"), "touch: invalid arguments.\n");
    sendLine("touch tap 10 y");
    EXPECT_EQ(readUntil("\n"), "touch: invalid arguments.\n");
    sendLine("touch swipe 0 0 1e9 0");
    EXPECT_EQ(readUntil("\n"), "touch: invalid arguments.\n");
    // The callbacks hold seen and name by reference, so the listener must go before this function
    // returns.
    dispatcher->removeEventListener(listener);
}

TEST_F(ConsoleTest, LongAndBinaryLinesAreSurvived)
{
    sendRaw(std::string(20000, 'x'));
    sendRaw("\n");
    EXPECT_EQ(readUntil("\n"), "Line too long\n");
    std::string binary;
    for (int i = 0; i < 256; ++i)
    {
        if (i != '\n')
            binary += static_cast<char>(i);
    }
    sendRaw(binary + "\n");
    // Seven bytes with a zero in the middle. The line must not be taken for "fps on", so display
    // statistics are still off at the end.
    sendRaw(std::string("fps\0on\n", 7));
    sendRaw("\r\n\r\n");
    // Still serving.
    sendLine("version");
    const std::string reply = readUntil("engine 3.3\n");
    EXPECT_NE(reply.find("Unknown command"), std::string::npos);
    EXPECT_FALSE(Director::getInstance()->isDisplayStats());
}

TEST_F(ConsoleTest, UploadWritesDecodedBytesIntoTheWritablePath)
{
    // The name ends at the space and the data at the newline. The version reply that sync waits
    // for comes after the upload on the same connection, so the file is complete when it is read.
    sendLine("upload hello.txt aGVsbG8gd29ybGQ=");
    sync();
    EXPECT_EQ(readFile(app->writablePath() + "hello.txt"), "hello world");

    // A last block of fewer than four characters is lost.
    sendLine("upload part.bin aGVsbG8");
    sync();
    EXPECT_EQ(readFile(app->writablePath() + "part.bin"), "hel");

    // Data may arrive in pieces, and the line after the upload is a command again.
    sendRaw("upload split.txt YWJj");
    app->stepFrames(1);
    sendRaw("ZGVm\nversion\n");
    readUntil("engine 3.3\n");
    EXPECT_EQ(readFile(app->writablePath() + "split.txt"), "abcdef");
}

TEST_F(ConsoleTest, UploadRefusesUnsafeNames)
{
    const std::string refusal("upload: invalid file name!\n\0", 28);
    for (const char* line : {"upload ../escape.txt aGk=", "upload /tmp/escape.txt aGk=", "upload .. aGk=",
                             "upload a:b aGk=", "upload a\\b aGk=", "upload  aGk=", "upload"})
    {
        sendLine(line);
        const std::string reply = readUntil(refusal);
        EXPECT_EQ(reply.substr(reply.size() - refusal.size()), refusal) << line;
        // A bad name is refused as soon as it is recognised, and the rest of the line is then read
        // as a command. This round trip takes any answer to that remainder out of the way before
        // the next case.
        sync();
    }
    sendRaw(std::string("upload a\0b aGk=\n", 16));
    readUntil(refusal);
    sync();
    EXPECT_FALSE(std::ifstream(app->writablePath() + "../escape.txt").good());
    EXPECT_FALSE(std::ifstream("/tmp/escape.txt").good());
}

TEST_F(ConsoleTest, UploadEndsAtEndOfStream)
{
    sendRaw("upload eof.txt aGVsbG8h");
    // Closes the sending half alone: the console sees the end of the stream, which stands in for
    // the newline that would end the data.
    shutdown(client, SHUT_WR);
    EXPECT_TRUE(waitFor([this]() { return readFile(app->writablePath() + "eof.txt") == "hello!"; }));
}

// An upload over the cap gets its refusal and loses its connection; the file it named keeps its old contents
// and another client goes on being served. One at the cap is written.
TEST_F(ConsoleTest, UploadOverTheCapIsRefusedAndItsConnectionClosed)
{
    // The cap counts decoded bytes: four blocks make 12 and pass, while the thousand blocks
    // further down would make 3000.
    console->setMaxUploadSize(12);
    const int other = connectTo(console->getListeningPort());
    ASSERT_GE(other, 0);
    sync(); // both clients accepted

    sendLine("upload exact.bin " + std::string("QUJD") + "QUJD" + "QUJD" + "QUJD"); // "ABC" four times
    sync();
    EXPECT_EQ(readFile(app->writablePath() + "exact.bin"), "ABCABCABCABC");

    {
        std::ofstream(app->writablePath() + "big.bin") << "original";
    }
    std::string data;
    for (int i = 0; i < 1000; ++i)
        data += "QUJD";
    // The version line behind the data tells a closed connection from one that merely dropped the
    // upload: if it were still served, an answer would turn up in rest.
    sendRaw("upload big.bin " + data + "\nversion\n");
    EXPECT_EQ(readUntil("upload: file too large!\n"), "upload: file too large!\n");
    // Closed by the console: the stream ends (or is reset) with no reply to the "version" after the data.
    std::string rest;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool closed = false;
    while (!closed && std::chrono::steady_clock::now() < deadline)
    {
        app->stepFrames(1);
        char buffer[4096];
        const ssize_t n = recv(client, buffer, sizeof(buffer), MSG_DONTWAIT);
        // Zero is an orderly end. An error other than "nothing yet" is taken as a reset, which TCP
        // may send when a socket is closed with unread data in it.
        if (n > 0)
            rest.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            closed = true;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(rest, "");
    EXPECT_EQ(readFile(app->writablePath() + "big.bin"), "original");

    // The surviving client takes the fixture's place, so sync shows that it is still served and
    // TearDown closes it.
    close(client);
    client = other;
    sync();
}

// An upload that trickles in holds the console no longer than its deadline: it is cut there (refused, its
// connection closed, nothing written), and another client's command is answered after it.
TEST_F(ConsoleTest, ATricklingUploadIsCutAtItsDeadlineAndOthersAreServed)
{
    console->setUploadTimeout(1.0);
    const int slow = connectTo(console->getListeningPort());
    ASSERT_GE(slow, 0);
    sync(); // both clients accepted
    ASSERT_EQ(send(slow, "upload slow.bin ", 16, MSG_NOSIGNAL), 16);
    // A byte every 200 ms: never silent long enough for the socket's own timeout.
    std::atomic<bool> stop{false};
    // Nothing between here and join may leave the function, since destroying a joinable
    // std::thread ends the program. The thread also stops by itself once the console closes the
    // connection and send fails.
    std::thread trickle(
        [&]()
        {
            while (!stop && send(slow, "Q", 1, MSG_NOSIGNAL) == 1)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the upload has begun
    sendLine("version");
    const std::string reply = readUntil("engine 3.3\n");
    stop = true;
    trickle.join();
    EXPECT_EQ(reply, "engine 3.3\n");

    std::string told;
    char buffer[256];
    // Bounds the blocking recv below, so a connection that is not cut makes the test fail instead
    // of hang. A timeout gives -1, which the check for n == 0 tells from the orderly end.
    timeval timeout{60, 0};
    setsockopt(slow, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    ssize_t n = 0;
    while ((n = recv(slow, buffer, sizeof(buffer), 0)) > 0)
        told.append(buffer, static_cast<size_t>(n));
    EXPECT_EQ(told, "upload: transfer failed!\n"); // then the end of the stream
    EXPECT_EQ(n, 0);
    close(slow);
    EXPECT_FALSE(std::ifstream(app->writablePath() + "slow.bin").good());
}

// Clients are served each on its own: while one client's upload waits for its data (its deadline far off),
// another is answered at once and uploads a file of its own, and the first upload still completes.
TEST_F(ConsoleTest, AnUploadWaitingForItsDataMakesNoOtherClientWait)
{
    console->setUploadTimeout(60.0);
    int slow = connectTo(console->getListeningPort());
    ASSERT_GE(slow, 0);
    sync(); // both clients accepted
    ASSERT_EQ(send(slow, "upload slow.bin QUJD", 20, MSG_NOSIGNAL), 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the upload has begun

    const auto asked = std::chrono::steady_clock::now();
    sendLine("version");
    EXPECT_EQ(readUntil("engine 3.3\n"), "engine 3.3\n");
    // If the upload held up the other client, the answer could take until the 60-second deadline;
    // five seconds leave room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
    sendLine("upload other.bin RUZH");
    sync();
    EXPECT_EQ(readFile(app->writablePath() + "other.bin"), "EFG");
    EXPECT_FALSE(std::ifstream(app->writablePath() + "slow.bin").good());

    ASSERT_EQ(send(slow, "QUJD\nversion\n", 13, MSG_NOSIGNAL), 13);
    // readUntil reads from client, so the slow connection stands in for it during one read and is
    // put back before it is closed.
    std::swap(client, slow);
    EXPECT_EQ(readUntil("engine 3.3\n"), "engine 3.3\n");
    std::swap(client, slow);
    close(slow);
    EXPECT_EQ(readFile(app->writablePath() + "slow.bin"), "ABCABC");
}

// A connection silent past the idle limit is closed, so that silent connections cannot keep the others
// out for good; one that keeps talking stays.
TEST_F(ConsoleTest, SilentConnectionsAreClosedAfterTheIdleLimit)
{
    console->setMaxClients(3);
    console->setIdleTimeout(1.0);
    int talker = connectTo(console->getListeningPort());
    const int silent = connectTo(console->getListeningPort());
    ASSERT_GE(talker, 0);
    ASSERT_GE(silent, 0);
    // The fixture's client stays silent too; the console is full.
    const int refused = connectTo(console->getListeningPort());
    ASSERT_GE(refused, 0);
    timeval timeout{60, 0};
    setsockopt(refused, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    char byte;
    // connect succeeds even over the limit, because the kernel completes the handshake on its own.
    // The refusal shows as the end of the stream.
    EXPECT_EQ(recv(refused, &byte, 1, 0), 0) << "a client over the limit is refused";
    close(refused);

    // The talker asks every 200 ms through twice the limit; the silent ones are closed meanwhile.
    std::string told;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    while (std::chrono::steady_clock::now() < until)
    {
        ASSERT_EQ(send(talker, "version\n", 8, MSG_NOSIGNAL), 8);
        // A fifth of the one-second idle limit, so the talker is heard from again well before its
        // time runs out.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        char buffer[256];
        ssize_t n;
        while ((n = recv(talker, buffer, sizeof(buffer), MSG_DONTWAIT)) > 0)
            told.append(buffer, static_cast<size_t>(n));
    }
    // Two replies of 11 characters. How many more have arrived depends on timing, so just the
    // beginning is compared.
    EXPECT_EQ(told.substr(0, 22), "engine 3.3\nengine 3.3\n");
    for (int closed : {client, silent})
    {
        setsockopt(closed, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        EXPECT_EQ(recv(closed, &byte, 1, 0), 0) << "a silent connection is closed";
    }
    close(silent);

    close(client);
    // The closed connections have given up their places, so a new client is let in where one was
    // refused before.
    client = connectTo(console->getListeningPort());
    ASSERT_GE(client, 0);
    sync();
    ASSERT_EQ(send(talker, "version\n", 8, MSG_NOSIGNAL), 8);
    std::swap(client, talker);
    readUntil("engine 3.3\n");
    std::swap(client, talker);
    close(talker);
}

// A client that reads none of its answers is dropped, when they pass the cap or when none is taken for a
// time; until then the others are answered without waiting for it.
TEST_F(ConsoleTest, AClientThatReadsNoneOfItsAnswersIsDroppedAndMakesNoOtherWait)
{
    // Each case puts the other limit out of reach within the 15 seconds the loop below waits: in
    // the first the 60-second write timeout cannot strike, and in the second 1 GiB is far above
    // the answers asked for. A drop can then be put down to the limit under test.
    const struct
    {
        const char* name;
        size_t maxPendingOutput;
        double writeTimeout;
    } cases[] = {
        {"over the cap", 64 * 1024, 60.0},
        {"no answer taken in time", size_t(1) << 30, 2.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        console->setMaxPendingOutput(c.maxPendingOutput);
        console->setWriteTimeout(c.writeTimeout);
        const int reader = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(reader, 0);
        // A small receive buffer makes the kernel hold fewer answers, so they pile up in the
        // console sooner. It is set before connect, in time for the handshake that settles the
        // window scale, which connectTo leaves no room for.
        const int small = 4096;
        setsockopt(reader, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        // Nobody reads the answers, so a send can block once the buffers are full. After 200 ms it
        // gives up with EAGAIN, and the thread gets to look at stop and dropped.
        timeval timeout{0, 200 * 1000};
        setsockopt(reader, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(console->getListeningPort()));
        ASSERT_EQ(connect(reader, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

        // About 20 MB of answers asked for, far more than the sockets between hold; then a newline now and
        // then, which fails once the console has closed the connection.
        std::atomic<bool> dropped{false};
        std::atomic<bool> stop{false};
        std::thread flood(
            [&]()
            {
                const std::string helps = []
                {
                    std::string text;
                    for (int i = 0; i < 20000; ++i)
                        text += "help\n";
                    return text;
                }();
                size_t sent = 0;
                while (!stop && !dropped)
                {
                    const bool asking = sent < helps.size();
                    const ssize_t n =
                        asking ? send(reader, helps.data() + sent, helps.size() - sent, MSG_NOSIGNAL)
                               : send(reader, "\n", 1, MSG_NOSIGNAL);
                    // A partial send moves the start of the next one. A timeout or an interruption
                    // leaves the position as it is and is tried again; another error means that
                    // the connection is gone.
                    if (n > 0 && asking)
                        sent += static_cast<size_t>(n);
                    else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                        dropped = true;
                    // An empty line gets no answer, so these probes add nothing to the pending
                    // output; the pause spaces them out.
                    if (!asking)
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            });

        auto longest = std::chrono::steady_clock::duration::zero();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!dropped && std::chrono::steady_clock::now() < until)
        {
            const auto asked = std::chrono::steady_clock::now();
            sendLine("version");
            EXPECT_EQ(readUntil("engine 3.3\n"), "engine 3.3\n");
            longest = std::max(longest, std::chrono::steady_clock::now() - asked);
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        // Stop, join, then close: closing earlier would let the thread send on a descriptor number
        // that may already belong to something else.
        stop = true;
        flood.join();
        close(reader);
        EXPECT_TRUE(dropped);
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count(), 3000);
    }
}

// A multi-megabyte upload within the default deadline arrives whole; each block of four characters decodes
// on its own, whether padded, with a stray byte, or among plain ones.
TEST_F(ConsoleTest, UploadsOfManyMegabytesArriveWholeAndBlocksDecodeOnTheirOwn)
{
    // 12 MiB of pseudo-random bytes, 16 MiB once encoded. The generator starts from a fixed value
    // and wraps at 32 bits, so each run sends the same data. The top byte is used because the low
    // bits of such a generator repeat after short periods.
    std::string bytes(12u << 20, '\0');
    uint32_t state = 12345;
    for (char& byte : bytes)
    {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    const std::string encoded =
        base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    sendLine("upload big.bin " + encoded);
    sync();
    EXPECT_TRUE(readFile(app->writablePath() + "big.bin") == bytes);

    // "ABC", "A" (padded), "ABC", nothing (a stray carriage return leaves three digits), "ABC", "AB".
    sendLine("upload blocks.bin QUJDQQ==QUJDQU\rJQUJDQUI=");
    sync();
    EXPECT_EQ(readFile(app->writablePath() + "blocks.bin"), "ABCAABCABCAB");
}

TEST_F(ConsoleTest, BrokenTransferKeepsTheOldFile)
{
    {
        std::ofstream(app->writablePath() + "keep.txt") << "original";
    }
    console->setUploadTimeout(0.3);
    // The sender stalls after one block: no end of the data, and the deadline passes.
    sendRaw("upload keep.txt aGVs");
    // No frame is stepped here, so the deadline has to be enforced without help from the main
    // thread. The wait ends when the connection closes, and the refusal must be all that came
    // before.
    EXPECT_EQ(receiveWithoutFrames(""), "upload: transfer failed!\n");
    EXPECT_EQ(readFile(app->writablePath() + "keep.txt"), "original");
    EXPECT_FALSE(std::ifstream(app->writablePath() + "keep.txt.upload").good());
}

TEST_F(ConsoleTest, DebugMessagesAreForwardedWhileOn)
{
    sendLine("debugmsg");
    EXPECT_EQ(readUntil("\n"), "Debug message is: off\n");
    sendLine("debugmsg on");
    // The round trip makes sure that forwarding is on before the first message is logged.
    sync();
    EXPECT_TRUE(console->isForwardingDebugStrings());
    engine::log("console test line %d", 42);
    EXPECT_EQ(readUntil("console test line 42\n").find("console test line 42\n"), 0u);
    sendLine("debugmsg off");
    sync();
    engine::log("not forwarded");
    // The reply serves as an end mark: a message forwarded ahead of it would be part of the
    // returned text.
    sendLine("version");
    EXPECT_EQ(readUntil("engine 3.3\n").find("not forwarded"), std::string::npos);
}

TEST_F(ConsoleTest, ExitClosesOnlyThatConnection)
{
    const int other = connectTo(console->getListeningPort());
    ASSERT_GE(other, 0);
    sendLine("exit");
    EXPECT_TRUE(waitFor(
        [this]()
        {
            char byte;
            return recv(client, &byte, 1, MSG_DONTWAIT) == 0;
        }));
    ASSERT_EQ(send(other, "version\n", 8, MSG_NOSIGNAL), 8);
    close(client);
    client = other;
    EXPECT_EQ(readUntil("\n"), "engine 3.3\n");
}

TEST_F(ConsoleTest, RepliesOfTasksStillQueuedWhenTheConsoleStops)
{
    Director::getInstance()->setDisplayStats(false);
    sendLine("scenegraph");
    sendLine("fps on");
    // "version" is answered on the console's own thread, in order: once it is here, the two lines before it
    // are queued for the main thread. No frame runs meanwhile, so they stay queued.
    sendLine("version");
    // The equality also shows that no scenegraph reply has been sent yet.
    ASSERT_EQ(receiveWithoutFrames("engine 3.3\n"), "engine 3.3\n");
    console->release();
    console = nullptr;
    // If the queued tasks had outlived the console, these frames would run them against an object
    // that is gone.
    app->stepFrames(2);
    // The tasks went with the console: "fps on" never acted, and the connection closed with nothing more on
    // it.
    EXPECT_FALSE(Director::getInstance()->isDisplayStats());
    EXPECT_EQ(receiveWithoutFrames(""), "");
}

// ---- parsers

TEST(ConsoleParsers, SplitBySpaceKeepsEmptyPieces)
{
    // Splitting is literal: two spaces in a row give an empty piece between them and a trailing
    // space an empty last one, while an empty text gives no pieces. An empty piece is no number to
    // isFloat.
    EXPECT_TRUE(Console::splitBySpace("").empty());
    EXPECT_EQ(Console::splitBySpace("tap 1 2"), (std::vector<std::string>{"tap", "1", "2"}));
    EXPECT_EQ(Console::splitBySpace("tap  1"), (std::vector<std::string>{"tap", "", "1"}));
    EXPECT_EQ(Console::splitBySpace("tap "), (std::vector<std::string>{"tap", ""}));
}

TEST(ConsoleParsers, IsFloat)
{
    // The whole text has to be the number. A blank on either side or a trailing letter refuses it,
    // though strtof would skip the leading blank and stop at the letter.
    const struct
    {
        const char* text;
        bool expected;
    } cases[] = {{"1", true},   {"-2.5", true}, {"1e3", true}, {"", false},  {" 1", false},
                 {"1 ", false}, {"x", false},   {"1x", false}, {"0.", true}, {".5", true}};
    for (const auto& c : cases)
        EXPECT_EQ(Console::isFloat(c.text), c.expected) << '"' << c.text << '"';
    EXPECT_FALSE(Console::isFloat(std::string("1\0", 2)));
}

TEST(ConsoleParsers, ResolutionArguments)
{
    // The outputs are written even when the arguments are refused: "640 x 3" leaves 640, 0 and 0,
    // and "640 960 5" leaves the refused 5 in place. Callers must therefore look at the return
    // value first. A missing policy reads as 0 and is accepted.
    const struct
    {
        const char* text;
        bool ok;
        int width, height, policy;
    } cases[] = {
        {"640 960 4", true, 640, 960, 4},    {"  320\t480  2 ", true, 320, 480, 2},
        {"640 960", true, 640, 960, 0},      {"640 x 3", false, 640, 0, 0},
        {"640 960 5", false, 640, 960, 5},   {"640 960 -1", false, 640, 960, -1},
        {"99999999999 1 1", false, 0, 0, 0}, {"", false, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        // -7 is in no expected result, so an output left unwritten would be noticed.
        int width = -7, height = -7, policy = -7;
        EXPECT_EQ(Console::parseResolution(c.text, width, height, policy), c.ok) << c.text;
        EXPECT_EQ(width, c.width) << c.text;
        EXPECT_EQ(height, c.height) << c.text;
        EXPECT_EQ(policy, c.policy) << c.text;
    }
}

TEST(ConsoleParsers, TouchPlans)
{
    std::vector<Console::TouchStep> steps;
    EXPECT_EQ(Console::planTouch("help", steps), Console::TouchParse::HELP);
    EXPECT_EQ(Console::planTouch("-h", steps), Console::TouchParse::HELP);
    EXPECT_EQ(Console::planTouch("", steps), Console::TouchParse::IGNORED);
    EXPECT_EQ(Console::planTouch("poke 1 2", steps), Console::TouchParse::IGNORED);
    for (const char* bad : {"tap 10", "tap 10 y", "tap 10  20", "tap 1 2 3", "swipe 0 0 1", "tap nan 1",
                            "tap inf 1", "swipe 0 0 20000 0"})
    {
        EXPECT_EQ(Console::planTouch(bad, steps), Console::TouchParse::INVALID) << bad;
    }

    ASSERT_EQ(Console::planTouch("tap 10 20", steps), Console::TouchParse::OK);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].phase, Console::TouchStep::Phase::TAP);
    EXPECT_EQ(steps[0].x, 10.0f);
    EXPECT_EQ(steps[0].y, 20.0f);

    // The longer axis has 100 units: one begin, 99 moves and one end make 101 steps, with x
    // advancing by 1 and y by 50 / 100 = 0.5. The tap left in steps by the call before is
    // replaced, not added to.
    ASSERT_EQ(Console::planTouch("swipe 0 0 100 50", steps), Console::TouchParse::OK);
    ASSERT_EQ(steps.size(), 101u);
    EXPECT_EQ(steps.front().phase, Console::TouchStep::Phase::BEGIN);
    for (size_t i = 1; i < 100; ++i)
    {
        EXPECT_EQ(steps[i].phase, Console::TouchStep::Phase::MOVE);
        EXPECT_FLOAT_EQ(steps[i].x, static_cast<float>(i));
        EXPECT_FLOAT_EQ(steps[i].y, 0.5f * static_cast<float>(i));
    }
    EXPECT_EQ(steps.back().phase, Console::TouchStep::Phase::END);
    EXPECT_EQ(steps.back().x, 100.0f);
    EXPECT_EQ(steps.back().y, 50.0f);

    // Mostly vertical and backwards.
    ASSERT_EQ(Console::planTouch("swipe 10 10 8 6", steps), Console::TouchParse::OK);
    // x changes by -2 and y by -4, so the vertical axis sets four intervals and five steps. The
    // first move is at (9.5, 9), and the third has y = 7.
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_FLOAT_EQ(steps[1].y, 9.0f);
    EXPECT_FLOAT_EQ(steps[1].x, 9.5f);
    EXPECT_FLOAT_EQ(steps[3].y, 7.0f);

    ASSERT_EQ(Console::planTouch("swipe 5 5 5 5", steps), Console::TouchParse::OK);
    // A swipe without length has no moves, and its step size must not come from dividing by zero.
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].phase, Console::TouchStep::Phase::BEGIN);
    EXPECT_EQ(steps[1].phase, Console::TouchStep::Phase::END);
}

TEST(ConsoleParsers, LinesAreFramedAndBounded)
{
    Console::LineBuffer buffer;
    std::string line;
    // The test plays the socket's part by filling pending itself. The carriage return before the
    // newline is stripped, and "versi" stays in the buffer until the rest arrives.
    buffer.pending = "fps on\r\nversi";
    EXPECT_EQ(Console::takeLine(buffer, line), Console::LineResult::LINE);
    EXPECT_EQ(line, "fps on");
    EXPECT_EQ(Console::takeLine(buffer, line), Console::LineResult::NEED_MORE);
    buffer.pending += "on\n";
    EXPECT_EQ(Console::takeLine(buffer, line), Console::LineResult::LINE);
    EXPECT_EQ(line, "version");

    // An overlong line is reported once and dropped up to its newline, however it arrives.
    buffer.pending = std::string(Console::kMaxLineLength + 1, 'a');
    // One character over the limit is enough, even without a newline. From here the buffer
    // remembers that it is skipping, so the next oversized piece is dropped without a second
    // report.
    EXPECT_EQ(Console::takeLine(buffer, line), Console::LineResult::TOO_LONG);
    buffer.pending = std::string(Console::kMaxLineLength + 1, 'b');
    EXPECT_EQ(Console::takeLine(buffer, line), Console::LineResult::NEED_MORE);
    buffer.pending = "tail\nhelp\n";
    // A single call drops "tail" with its newline and goes on to return the line behind it.
    EXPECT_EQ(Console::takeLine(buffer, line), Console::LineResult::LINE);
    EXPECT_EQ(line, "help");

    buffer.pending = std::string(Console::kMaxLineLength + 1, 'c') + "\nnext\n";
    EXPECT_EQ(Console::takeLine(buffer, line), Console::LineResult::TOO_LONG);
    EXPECT_EQ(Console::takeLine(buffer, line), Console::LineResult::LINE);
    EXPECT_EQ(line, "next");

    std::string command, arguments;
    Console::splitCommandLine("  touch   tap 1 2  ", command, arguments);
    EXPECT_EQ(command, "touch");
    EXPECT_EQ(arguments, "tap 1 2");
    Console::splitCommandLine("help", command, arguments);
    EXPECT_EQ(command, "help");
    EXPECT_EQ(arguments, "");
}

// An upload's line reads alike whole and in pieces of any size, and ends where its newline, a bad name or the
// cap ends it; the bytes after it are left for the command lines.
TEST(ConsoleParsers, UploadsReadAlikeInAnyPieces)
{
    using Step = Console::Upload::Step;
    // used counts the bytes consumed, including the one that settles the outcome. For "a:b" that
    // is 2, as the colon refuses the name at once; ".." takes 3, because it could still become
    // "..." until the space ends it. In the unfinished data case the last three digits are
    // consumed, 13 bytes in all, but not decoded.
    const struct
    {
        std::string bytes;
        Step step;
        const char* name;
        const char* contents;
        size_t used;
    } cases[] = {
        {"a.txt aGVsbG8=\nversion\n", Step::DONE, "a.txt", "hello", 15},
        {"a.txt aGVsbG8\r\nx", Step::DONE, "a.txt", "hel", 15}, // a short last block is lost
        {"a.txt QUJDQQ==QUJD\n", Step::DONE, "a.txt", "ABCAABC", 19},
        {"a.txt \n", Step::DONE, "a.txt", "", 7},
        {"a:b aGk=\n", Step::BAD_NAME, "a", "", 2},
        {".. aGk=\n", Step::BAD_NAME, "..", "", 3},
        {"\nversion\n", Step::BAD_NAME, "", "", 1},
        {"big.bin QUJDQUJDQUJD\n", Step::TOO_LARGE, "big.bin", "", 0}, // where it stops depends on the pieces
        {"a.txt aGVsbG8", Step::DATA, "a.txt", "hel", 13},
        {"a.txt", Step::NAME, "a.txt", "", 5},
    };
    for (const auto& c : cases)
    {
        // Pieces run from one byte up to the whole text, so a name or a block may be cut at any
        // point and has to be carried over in upload from call to call.
        for (size_t piece = 1; piece <= c.bytes.size(); ++piece)
        {
            Console::Upload upload;
            size_t at = 0;
            // NAME and DATA are the unfinished steps. In them readUpload must consume at least one
            // byte per call, or this loop would not end. Its last argument is the cap: 8 decoded
            // bytes, which the 9 of "QUJDQUJDQUJD" exceed.
            while (at < c.bytes.size() && (upload.step == Step::NAME || upload.step == Step::DATA))
                at +=
                    Console::readUpload(upload, c.bytes.data() + at, std::min(piece, c.bytes.size() - at), 8);
            EXPECT_EQ(upload.step, c.step) << c.bytes << " in pieces of " << piece;
            EXPECT_EQ(upload.name, c.name) << c.bytes << " in pieces of " << piece;
            if (c.step != Step::TOO_LARGE)
            {
                EXPECT_EQ(upload.contents, c.contents) << c.bytes << " in pieces of " << piece;
                EXPECT_EQ(at, c.used) << c.bytes << " in pieces of " << piece;
            }
        }
    }

    // The end of the stream finishes an upload whose name is whole, and refuses one whose name is not.
    const struct
    {
        const char* bytes;
        Step step;
        const char* contents;
    } ends[] = {
        {"eof.txt aGVsbG8h", Step::DONE, "hello!"},
        {"eof.txt", Step::DONE, ""},
        {"", Step::BAD_NAME, ""},
        {"..", Step::BAD_NAME, ""},
    };
    for (const auto& c : ends)
    {
        Console::Upload upload;
        // The cap of 100 is out of reach here. Reading leaves an upload without its newline
        // unfinished, and endUpload then settles it by its name: a valid one without data is done
        // with empty contents.
        Console::readUpload(upload, c.bytes, std::strlen(c.bytes), 100);
        Console::endUpload(upload);
        EXPECT_EQ(upload.step, c.step) << c.bytes;
        EXPECT_EQ(upload.contents, c.contents) << c.bytes;
    }
}

TEST(ConsoleParsers, UploadNames)
{
    for (const char* good : {"a.txt", "save data.json", "...", "x"})
        EXPECT_TRUE(Console::isValidUploadName(good)) << good;
    for (const char* bad : {"", ".", "..", "a/b", "/abs", "a:b", "a?b", "a%b", "a*b", "a<b", "a>b", "a\"b",
                            "a|b", "a\\b", "a\rb", "a\nb", "a\tb", "a\x01"})
    {
        EXPECT_FALSE(Console::isValidUploadName(bad)) << bad;
    }
    // The explicit length keeps the zero byte in the name; built from the literal alone it would
    // be just "a".
    EXPECT_FALSE(Console::isValidUploadName(std::string("a\0b", 3)));
}
