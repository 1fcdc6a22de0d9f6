/*
 * Runs HttpClient against a small server on the local machine and compares what the callbacks saw
 * with what the server received. A test sets the server's replies, builds requests and sends them;
 * one worker thread performs them in turn, and the answers wait until the main thread steps a
 * frame. The callbacks copy each response into a shared list of results, so a test steps frames
 * until enough have arrived and then inspects them. Derived fixtures repeat the setup over TLS
 * with differing certificates.
 */
#include "engine/network/HttpClient.h"
#include "engine/director/Director.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "tests/support/HeadlessApp.h"
#include "tests/support/LocalHttpsServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace engine;
using namespace engine::network;
using qxtest::LocalHttpsServer;

namespace
{

// What a callback saw, copied out before the response goes.
struct Result
{
    std::string tag;
    bool succeed = false;
    // Stays -1 in a delivered response when no status was obtained, as the tests for refused and
    // timed-out connections show; 0 here means that nothing was captured.
    int64_t code = 0;
    std::string body;
    std::string header;
    std::string error;
    bool onMainThread = false;
    unsigned int frame = 0;
};

// A request that says when it goes.
class TrackedRequest : public HttpRequest
{
public:
    // The flag belongs to the test and must outlive the request, because the destructor writes
    // through the pointer.
    explicit TrackedRequest(bool* destroyed) : _destroyed(destroyed) {}
    ~TrackedRequest() override { *_destroyed = true; }

private:
    bool* _destroyed;
};

// A selector target.
class Listener : public Ref
{
public:
    Listener() = default;
    // Has the signature httpresponse_selector expects. The count shows whether the selector ran,
    // and the code tells which answer it ran for.
    void onResponse(HttpClient*, HttpResponse* response)
    {
        ++calls;
        lastCode = response->getResponseCode();
    }
    int calls = 0;
    int64_t lastCode = 0;
};

// Gives each test a running headless app, a fresh client and a started server. The client is a
// shared instance, so TearDown() has to destroy it or its settings, such as time-outs and the size
// cap, would leak into the next test.
class HttpClientTest : public qxtest::HeadlessAppTest
{
protected:
    // The default arguments also make this the default constructor that TEST_F needs; derived
    // fixtures pass their own TLS choice and certificate.
    explicit HttpClientTest(bool tls = false, const std::string& certificate = "server")
        : server(tls, certificate)
    {
    }

    void SetUp() override
    {
        HeadlessAppTest::SetUp();
        // A failed ASSERT in the base SetUp() only returns from that function, so without this
        // check the code would go on with a half-built app.
        if (HasFatalFailure())
            return;
        // SetUp() runs on the thread that later steps the frames, which is where callbacks are
        // expected.
        _mainThread = std::this_thread::get_id();
        client = HttpClient::getInstance();
        ASSERT_NE(client, nullptr);
        ASSERT_TRUE(server.start()) << server.error();
    }

    void TearDown() override
    {
        // The client goes first, while the server still runs and the fixture that the callbacks
        // point into still exists. A test may have destroyed the client already, so this call must
        // also cope with finding none.
        HttpClient::destroyInstance();
        // Deliveries left on the scheduler must find nothing to call.
        if (app)
            app->stepFrames(2);
        server.stop();
        HeadlessAppTest::TearDown();
    }

    // A request whose callback appends to `results`.
    HttpRequest* makeRequest(HttpRequest::Type type, const std::string& url, const std::string& tag = "")
    {
        // The new request carries one reference, owned by the caller, who must release it after
        // sending; sendAndRelease() does both.
        auto* request = new HttpRequest();
        request->setRequestType(type);
        request->setUrl(url);
        request->setTag(tag);
        // The callable holds a plain pointer to the fixture, so it must not run after the fixture
        // is gone. A later call to setResponseCallback() with another callable replaces it.
        request->setResponseCallback(
            [this](HttpClient* from, HttpResponse* response)
            {
                // Compares with the member, so a test that destroys the client and goes on with a
                // new one has to update `client` first.
                EXPECT_EQ(from, client);
                results.push_back(capture(response));
            });
        return request;
    }

    // Copies the contents and keeps no pointers, since the response may be freed once the callback
    // returns. It must be called from inside the callback, as the thread and the frame are read at
    // that moment.
    Result capture(HttpResponse* response) const
    {
        Result result;
        result.tag = response->getHttpRequest()->getTag();
        result.succeed = response->isSucceed();
        result.code = response->getResponseCode();
        // Copied by range and not as a C string, so zero bytes in a body survive.
        result.body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
        result.header.assign(response->getResponseHeader()->begin(), response->getResponseHeader()->end());
        result.error = response->getErrorBuffer();
        result.onMainThread = std::this_thread::get_id() == _mainThread;
        result.frame = Director::getInstance()->getTotalFrames();
        return result;
    }

    // Sends and hands the caller's reference back at once, as callers do.
    void sendAndRelease(HttpRequest* request)
    {
        // The client takes its own reference while sending, so the release below does not end the
        // request. The caller must not touch the pointer afterwards.
        client->send(request);
        request->release();
    }

    // Steps frames until `done` or the wait runs out.
    bool pumpUntil(const std::function<bool()>& done, double seconds = 60.0)
    {
        // A steady clock keeps the deadline right even if the system time is changed during the
        // wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The condition is tested before the first step, so a wait that is already satisfied
        // returns without ticking the scheduler.
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            app->stepFrames(1);
            // Yields for a moment so that the worker and the server can make progress, and the
            // loop does not spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    bool pumpUntilResults(size_t count, double seconds = 60.0)
    {
        // Accepts more results than asked for, since one frame may deliver several. A test that
        // needs an exact number has to check the size itself.
        return pumpUntil([&] { return results.size() >= count; }, seconds);
    }

    // Waits (without ticking) until the server has seen `count` requests.
    bool waitForServer(size_t count, double seconds = 60.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // Frames are deliberately not stepped here: nothing can be delivered during the wait, so a
        // test can look at the state before delivery.
        while (server.receivedCount() < count)
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    static LocalHttpsServer::Reply reply(int status, const std::string& body,
                                         std::vector<std::pair<std::string, std::string>> headers = {})
    {
        // Other fields, such as the delay, keep their defaults; tests that need them set them on
        // the returned value.
        LocalHttpsServer::Reply result;
        result.status = status;
        result.body = body;
        result.headers = std::move(headers);
        return result;
    }

    // Not owned by the fixture. It dangles once destroyInstance() has run and has to be fetched
    // again before further use.
    HttpClient* client = nullptr;
    LocalHttpsServer server;
    // Filled by callbacks that run inside stepFrames() on the main thread, so it needs no lock.
    std::vector<Result> results;

private:
    std::thread::id _mainThread;
};

class HttpsClientTest : public HttpClientTest
{
protected:
    HttpsClientTest() : HttpClientTest(true) {}
};

// Uses a certificate that does not name the address the tests connect to.
class HttpsWrongNameTest : public HttpClientTest
{
protected:
    HttpsWrongNameTest() : HttpClientTest(true, "wrong-name") {}
};

} // namespace

TEST_F(HttpClientTest, DefaultsAreThoseOfTheClient)
{
    EXPECT_EQ(client, HttpClient::getInstance());
    EXPECT_EQ(client->getTimeoutForConnect(), 30);
    EXPECT_EQ(client->getTimeoutForRead(), 60);
    // 64 << 20 is 67108864 bytes, the number that appears in the error text when the default cap
    // is exceeded.
    EXPECT_EQ(client->getMaxResponseSize(), size_t(64) << 20);
    EXPECT_EQ(client->getSSLVerification(), "");
    EXPECT_EQ(client->getCookieFilename(), "");

    // Negative time-outs are ignored, so the earlier values stay in force.
    client->setTimeoutForRead(-5);
    client->setTimeoutForConnect(-1);
    EXPECT_EQ(client->getTimeoutForRead(), 60);
    EXPECT_EQ(client->getTimeoutForConnect(), 30);

    HttpRequest request;
    EXPECT_EQ(request.getRequestType(), HttpRequest::Type::UNKNOWN);
    EXPECT_EQ(request.getRequestData(), nullptr);
    EXPECT_EQ(request.getRequestDataSize(), 0u);
    EXPECT_TRUE(request.getHeaders().empty());
    // The response retains its request, hence the count of 2 below. It is declared after the
    // request and so destroyed first, giving that reference back while the request still exists.
    HttpResponse response(&request);
    EXPECT_FALSE(response.isSucceed());
    EXPECT_EQ(response.getResponseCode(), -1);
    EXPECT_EQ(response.getHttpRequest(), &request);
    EXPECT_EQ(request.getReferenceCount(), 2u);
}

TEST_F(HttpClientTest, GetReplyArrivesOnTheMainThreadOnlyWhenTheSchedulerTicks)
{
    // The reply is registered by path alone; the request adds a query, which the server ignores
    // when it looks up the reply but still records in the target.
    server.setReply("/hello", reply(200, "hello there", {{"X-Answer", "42"}}));
    sendAndRelease(makeRequest(HttpRequest::Type::GET, server.url("/hello?x=1"), "greeting"));
    // One worker takes the requests in turn: when the server sees the second, the first one's answer waits
    // for the main thread, and is not delivered between ticks.
    server.setReply("/next", reply(200, "next"));
    sendAndRelease(makeRequest(HttpRequest::Type::GET, server.url("/next"), "next"));
    ASSERT_TRUE(waitForServer(2));
    // The first answer is ready by now, yet no frame has been stepped, so the list must still be
    // empty.
    EXPECT_TRUE(results.empty());

    // Waits for one result only, as the second answer may arrive in the same frame or later; the
    // checks below look at the first.
    ASSERT_TRUE(pumpUntilResults(1));
    const Result& result = results[0];
    EXPECT_TRUE(result.onMainThread);
    EXPECT_EQ(result.tag, "greeting");
    EXPECT_TRUE(result.succeed);
    EXPECT_EQ(result.code, 200);
    EXPECT_EQ(result.body, "hello there");
    // rfind() with position 0 tests for a prefix: the header data begins with the status line.
    EXPECT_EQ(result.header.rfind("HTTP/1.1 200", 0), 0u) << result.header;
    // Header lines are kept raw, with their line endings.
    EXPECT_NE(result.header.find("X-Answer: 42\r\n"), std::string::npos) << result.header;
    EXPECT_EQ(result.error, "");

    const auto received = server.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].method, "GET");
    EXPECT_EQ(received[0].target, "/hello?x=1");
    EXPECT_EQ(received[0].body, "");
}

TEST_F(HttpClientTest, PostSendsTheFormBodyAndHeaderLines)
{
    server.setReply("/main/login", reply(200, "{\"support_id\":\"abc\"}"));
    HttpRequest* request = makeRequest(HttpRequest::Type::POST, server.url("/main/login"));
    const std::string form = "info=rank%201&user_id=7&value=x";
    request->setRequestData(form.data(), form.size());
    // Each entry is a complete header line. The Content-Length checked below is not among them:
    // the client derives it from the data size.
    request->setHeaders({"Content-Type: application/x-www-form-urlencoded", "X-Client: quorax"});
    sendAndRelease(request);

    ASSERT_TRUE(pumpUntilResults(1));
    EXPECT_TRUE(results[0].succeed);
    EXPECT_EQ(results[0].body, "{\"support_id\":\"abc\"}");

    const auto received = server.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].body, form);
    EXPECT_EQ(received[0].header("Content-Length"), std::to_string(form.size()));
    EXPECT_EQ(received[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(received[0].header("X-Client"), "quorax");
}

TEST_F(HttpClientTest, BodyBytesAreSentAndReceivedAsTheyAre)
{
    // The length is given because the literal holds a zero byte: a, 0, b, 0xff, CR and LF make 6
    // bytes, while a plain C string would end after the first.
    const std::string binary("a\0b\xff\r\n", 6);
    server.setReply("/bytes", reply(200, binary));
    HttpRequest* request = makeRequest(HttpRequest::Type::POST, server.url("/bytes"));
    request->setRequestData(binary.data(), binary.size());
    sendAndRelease(request);

    ASSERT_TRUE(pumpUntilResults(1));
    EXPECT_EQ(results[0].body, binary);
    ASSERT_EQ(server.receivedCount(), 1u);
    EXPECT_EQ(server.received()[0].body, binary);
}

TEST_F(HttpClientTest, PostWithoutDataSendsAnEmptyBody)
{
    // Were the body left to libcurl's reader, it would come from standard input: make sure it cannot.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // Kept so that the real standard input can be put back after the test has replaced it with the
    // pipe.
    const int savedStdin = ::dup(0);
    ::dup2(pipeFds[0], 0);
    // Bytes now wait on standard input, so a client that read its body from there would send STDIN
    // and fail the check for an empty body.
    ASSERT_EQ(::write(pipeFds[1], "STDIN", 5), 5);

    server.setReply("/empty", reply(200, "ok"));
    sendAndRelease(makeRequest(HttpRequest::Type::POST, server.url("/empty")));
    // The outcome is stored and asserted later: a failing ASSERT here would return before standard
    // input is restored and affect the tests that follow.
    const bool delivered = pumpUntilResults(1);

    ::dup2(savedStdin, 0);
    ::close(savedStdin);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);

    ASSERT_TRUE(delivered);
    EXPECT_TRUE(results[0].succeed);
    const auto received = server.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    // An explicit length of zero tells the server that no body follows, so it does not wait for
    // one.
    EXPECT_EQ(received[0].header("Content-Length"), "0");
    EXPECT_EQ(received[0].body, "");
}

TEST_F(HttpClientTest, PutAndDeleteUseTheirMethods)
{
    // Replies belong to a path and not to a method, so PUT and DELETE share this one. A 204
    // without a body still counts as success.
    server.setReply("/item", reply(204, ""));
    HttpRequest* put = makeRequest(HttpRequest::Type::PUT, server.url("/item"), "put");
    put->setRequestData("v=1", 3);
    sendAndRelease(put);
    sendAndRelease(makeRequest(HttpRequest::Type::DELETE, server.url("/item"), "delete"));

    ASSERT_TRUE(pumpUntilResults(2));
    EXPECT_TRUE(results[0].succeed);
    EXPECT_EQ(results[0].code, 204);
    EXPECT_TRUE(results[1].succeed);
    const auto received = server.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].method, "PUT");
    EXPECT_EQ(received[0].body, "v=1");
    EXPECT_EQ(received[1].method, "DELETE");
}

TEST_F(HttpClientTest, NotFoundFailsWithTheStatusAndKeepsTheBody)
{
    server.setReply("/gone", reply(404, "<html>no such page</html>"));
    sendAndRelease(makeRequest(HttpRequest::Type::GET, server.url("/gone")));

    ASSERT_TRUE(pumpUntilResults(1));
    // The transfer itself went through, but success also depends on the status. The body is kept
    // so that a caller can read the server's explanation.
    EXPECT_FALSE(results[0].succeed);
    EXPECT_EQ(results[0].code, 404);
    EXPECT_EQ(results[0].body, "<html>no such page</html>");
    EXPECT_EQ(results[0].error, "HTTP status 404");
}

TEST_F(HttpClientTest, ErrorTextOfAnEarlierFailureDoesNotCarryOver)
{
    server.setReply("/error", reply(500, "broken"));
    // The first request fails with an error text from the transfer. The second runs on the same
    // worker and must report its own text, not what the first one left behind.
    sendAndRelease(makeRequest(HttpRequest::Type::GET,
                               "http://127.0.0.1:" + std::to_string(LocalHttpsServer::unusedPort()) + "/"));
    sendAndRelease(makeRequest(HttpRequest::Type::GET, server.url("/error")));

    ASSERT_TRUE(pumpUntilResults(2));
    EXPECT_FALSE(results[0].error.empty());
    EXPECT_EQ(results[1].code, 500);
    EXPECT_EQ(results[1].error, "HTTP status 500");
}

TEST_F(HttpClientTest, RefusedConnectionFailsWithoutAStatus)
{
    const int port = LocalHttpsServer::unusedPort();
    // Zero means that no port could be found, and the URL built from it would not test a refusal.
    ASSERT_NE(port, 0);
    sendAndRelease(makeRequest(HttpRequest::Type::POST, "http://127.0.0.1:" + std::to_string(port) + "/x"));

    ASSERT_TRUE(pumpUntilResults(1));
    EXPECT_FALSE(results[0].succeed);
    EXPECT_EQ(results[0].code, -1);
    // Leaves out the first letter so that both "Connection" and "connect" match, whichever wording
    // libcurl uses.
    EXPECT_NE(results[0].error.find("onnect"), std::string::npos) << results[0].error;
    EXPECT_TRUE(results[0].body.empty());
}

TEST_F(HttpClientTest, TransferLongerThanTheReadTimeOutFails)
{
    LocalHttpsServer::Reply slow = reply(200, "late");
    // The server waits 5 seconds against a limit of 1, a gap wide enough for slow machines, so the
    // client must give up first.
    slow.delayMilliseconds = 5000;
    server.setReply("/slow", slow);
    server.setReply("/quick", reply(200, "quick"));
    client->setTimeoutForRead(1);
    EXPECT_EQ(client->getTimeoutForRead(), 1);
    sendAndRelease(makeRequest(HttpRequest::Type::GET, server.url("/slow")));

    ASSERT_TRUE(pumpUntilResults(1));
    EXPECT_FALSE(results[0].succeed);
    EXPECT_EQ(results[0].code, -1);
    EXPECT_NE(results[0].error.find("timed out"), std::string::npos) << results[0].error;
    // Shows that the client stopped before an answer was sent, and did not merely report a late
    // one as failed.
    EXPECT_EQ(server.repliesSent(), 0u);
}

TEST_F(HttpClientTest, ResponseOverTheCapIsRefused)
{
    struct Case
    {
        const char* name;
        size_t bodySize;
        // With a declared length the client can refuse on reading the header. Without it the body
        // runs until the connection closes, so the bytes have to be counted as they arrive.
        bool contentLength;
    };
    const Case cases[] = {
        {"declared length over the cap", 5000, true},
        {"streamed until close past the cap", 5000, false},
        {"exactly the cap", 1000, false},
    };
    client->setMaxResponseSize(1000);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case reads results[0], so what the previous one left has to go.
        results.clear();
        LocalHttpsServer::Reply big;
        big.generatedBodySize = c.bodySize;
        big.sendContentLength = c.contentLength;
        server.setReply("/big", big);
        sendAndRelease(makeRequest(HttpRequest::Type::GET, server.url("/big")));
        ASSERT_TRUE(pumpUntilResults(1));
        if (c.bodySize <= 1000)
        {
            // The cap is inclusive: 1000 bytes pass with a cap of 1000.
            EXPECT_TRUE(results[0].succeed);
            EXPECT_EQ(results[0].body.size(), c.bodySize);
        }
        else
        {
            EXPECT_FALSE(results[0].succeed);
            EXPECT_EQ(results[0].error, "response larger than 1000 bytes");
            // What had arrived before the refusal is dropped, so a caller never mistakes a cut-off
            // body for a whole one.
            EXPECT_TRUE(results[0].body.empty());
        }
    }
}

TEST_F(HttpClientTest, DeclaredLengthOverTheDefaultCapIsRefusedBeforeTheBody)
{
    LocalHttpsServer::Reply huge;
    // Declares 67108864 + 1 bytes, one over the default cap, while only a few are sent. The size
    // error can therefore come only from the declared length, not from counting.
    huge.rawHead = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string((size_t(64) << 20) + 1) +
                   "\r\nConnection: close\r\n\r\n";
    huge.body = "only a little";
    server.setReply("/huge", huge);
    sendAndRelease(makeRequest(HttpRequest::Type::GET, server.url("/huge")));

    ASSERT_TRUE(pumpUntilResults(1));
    EXPECT_FALSE(results[0].succeed);
    EXPECT_EQ(results[0].error, "response larger than 67108864 bytes");
}

TEST_F(HttpClientTest, RequestsQueuedWhileTheWorkerIsBusyKeepTheirOrder)
{
    LocalHttpsServer::Reply slow = reply(200, "first");
    // Keeps the worker busy long enough for the other three requests to pile up in the queue.
    slow.delayMilliseconds = 300;
    server.setReply("/first", slow);
    // The body is the path without its slash, so tag, body and target can be compared with the
    // same word.
    for (const char* path : {"/second", "/third", "/fourth"})
        server.setReply(path, reply(200, path + 1));

    sendAndRelease(makeRequest(HttpRequest::Type::GET, server.url("/first"), "first"));
    // Returns once the server has the first request, which puts the worker in the middle of that
    // transfer.
    ASSERT_TRUE(waitForServer(1));
    // Sent while the worker is in the middle of the first.
    sendAndRelease(makeRequest(HttpRequest::Type::GET, server.url("/second"), "second"));
    sendAndRelease(makeRequest(HttpRequest::Type::POST, server.url("/third"), "third"));
    sendAndRelease(makeRequest(HttpRequest::Type::GET, server.url("/fourth"), "fourth"));

    ASSERT_TRUE(pumpUntilResults(4));
    const char* expected[] = {"first", "second", "third", "fourth"};
    const auto received = server.received();
    ASSERT_EQ(received.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(results[i].tag, expected[i]);
        EXPECT_EQ(results[i].body, expected[i]);
        EXPECT_EQ(received[i].target, std::string("/") + expected[i]);
    }
}

TEST_F(HttpClientTest, CallbackObjectTakesPrecedenceOverTheSelector)
{
    server.setReply("/a", reply(200, "a"));
    auto* listener = new Listener();

    HttpRequest* both = makeRequest(HttpRequest::Type::GET, server.url("/a"), "both");
    // The request already has a callable from makeRequest(), and adding a selector does not remove
    // it. When both are set, the callable alone is run.
    both->setResponseCallback(listener, httpresponse_selector(Listener::onResponse));
    // One reference is the test's own and one is held by the request, which keeps its target alive
    // until it goes.
    EXPECT_EQ(listener->getReferenceCount(), 2u);
    sendAndRelease(both);

    auto* selectorOnly = new HttpRequest();
    selectorOnly->setRequestType(HttpRequest::Type::GET);
    // No reply is registered for this path, so the server answers 404. That code later shows which
    // request reached the selector.
    selectorOnly->setUrl(server.url("/missing"));
    selectorOnly->setResponseCallback(listener, httpresponse_selector(Listener::onResponse));
    sendAndRelease(selectorOnly);

    // Answers come in order, so when the selector has run, the first request has been delivered
    // too.
    ASSERT_TRUE(pumpUntil([&] { return listener->calls == 1; }));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].tag, "both");
    EXPECT_EQ(listener->lastCode, 404);
    // Both requests are gone, and with them their hold on the target.
    EXPECT_EQ(listener->getReferenceCount(), 1u);
    listener->release();
}

TEST_F(HttpClientTest, RequestReleasedRightAfterSendLivesUntilItsCallbackHasRun)
{
    server.setReply("/a", reply(200, "a"));
    bool destroyed = false;
    // Starts as true so that the check below fails if the callback never runs.
    bool destroyedDuringCallback = true;
    auto* request = new TrackedRequest(&destroyed);
    request->setRequestType(HttpRequest::Type::GET);
    request->setUrl(server.url("/a"));
    request->setResponseCallback(
        [&](HttpClient*, HttpResponse* response)
        {
            destroyedDuringCallback = destroyed;
            results.push_back(capture(response));
        });
    client->send(request);
    request->release();
    // The test's reference is gone, so the client's own keeps the request alive. Delivery needs a
    // frame and none has been stepped, which makes this check independent of the worker's speed.
    EXPECT_FALSE(destroyed);

    ASSERT_TRUE(pumpUntilResults(1));
    EXPECT_FALSE(destroyedDuringCallback);
    // No reference may linger after delivery, or requests would pile up over the life of the
    // client.
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(results[0].body, "a");
}

TEST_F(HttpClientTest, CallbackMayKeepTheResponseAndSendTheNextRequest)
{
    server.setReply("/one", reply(200, "one"));
    server.setReply("/two", reply(200, "two"));
    HttpResponse* kept = nullptr;
    HttpRequest* first = makeRequest(HttpRequest::Type::GET, server.url("/one"), "one");
    first->setResponseCallback(
        [&](HttpClient* from, HttpResponse* response)
        {
            // Without this the response would be gone after the callback. The reference is given
            // back at the end of the test.
            response->retain();
            kept = response;
            results.push_back(capture(response));
            HttpRequest* second = makeRequest(HttpRequest::Type::GET, server.url("/two"), "two");
            // Sends from within a delivery: the client must accept a new request here without
            // deadlock and without disturbing the delivery in progress.
            from->send(second);
            second->release();
        });
    sendAndRelease(first);

    ASSERT_TRUE(pumpUntilResults(2));
    EXPECT_EQ(results[1].body, "two");
    ASSERT_NE(kept, nullptr);
    // The kept response holds its request too, so the tag can still be read although the test
    // released the request long ago.
    EXPECT_EQ(kept->getHttpRequest()->getTag(), "one");
    EXPECT_EQ(std::string(kept->getResponseData()->begin(), kept->getResponseData()->end()), "one");
    kept->release();
}

TEST_F(HttpClientTest, NullRequestIsIgnored)
{
    client->send(nullptr);
    // Gives a wrongly queued request a few frames to show itself before the count is checked.
    app->stepFrames(3);
    EXPECT_EQ(server.receivedCount(), 0u);
}

TEST_F(HttpClientTest, RequestsThatMustNotBePerformedFailWithAReason)
{
    struct Case
    {
        const char* name;
        HttpRequest::Type type;
        std::string url;
        std::vector<std::string> headers;
        // The reason expected in the response. These cases are turned down before any connection
        // is made, yet they are reported through the callback like other failures.
        const char* error;
    };
    const Case cases[] = {
        {"unknown type", HttpRequest::Type::UNKNOWN, server.url("/a"), {}, "unknown request type"},
        {"file URL",
         HttpRequest::Type::GET,
         "file:///etc/hostname",
         {},
         "only http and https URLs are fetched"},
        {"ftp URL", HttpRequest::Type::GET, "ftp://127.0.0.1/", {}, "only http and https URLs are fetched"},
        {"no scheme", HttpRequest::Type::GET, "127.0.0.1/a", {}, "only http and https URLs are fetched"},
        {"empty URL", HttpRequest::Type::POST, "", {}, "only http and https URLs are fetched"},
        {"header with a line break",
         HttpRequest::Type::GET,
         server.url("/a"),
         {"X-A: 1\r\nX-Injected: 2"},
         "a header line holds a line break or a zero byte"},
    };
    for (const Case& c : cases)
    {
        HttpRequest* request = makeRequest(c.type, c.url, c.name);
        request->setHeaders(c.headers);
        sendAndRelease(request);
    }
    // Refused requests keep their place in the queue, so results[i] belongs to cases[i].
    ASSERT_TRUE(pumpUntilResults(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(results[i].tag, cases[i].name);
        EXPECT_FALSE(results[i].succeed);
        EXPECT_EQ(results[i].code, -1);
        EXPECT_EQ(results[i].error, cases[i].error);
    }
    // Two of the cases use the server's own URL, so a count of zero shows that they were stopped
    // on the client's side.
    EXPECT_EQ(server.receivedCount(), 0u);
}

TEST_F(HttpClientTest, UpperCaseSchemeIsFetched)
{
    server.setReply("/a", reply(200, "a"));
    std::string url = server.url("/a");
    // Replaces the four letters of "http"; URL schemes do not depend on case.
    url.replace(0, 4, "HTTP");
    sendAndRelease(makeRequest(HttpRequest::Type::GET, url));
    ASSERT_TRUE(pumpUntilResults(1));
    EXPECT_TRUE(results[0].succeed);
}

TEST_F(HttpClientTest, GetFollowsRedirectsButNotToOtherSchemes)
{
    // The location is relative and must be resolved against the address of the first request.
    server.setReply("/old", reply(302, "", {{"Location", "/new"}}));
    server.setReply("/new", reply(200, "new place"));
    server.setReply("/to-file", reply(302, "", {{"Location", "file:///etc/hostname"}}));
    sendAndRelease(makeRequest(HttpRequest::Type::GET, server.url("/old"), "followed"));
    sendAndRelease(makeRequest(HttpRequest::Type::POST, server.url("/old"), "post"));
    sendAndRelease(makeRequest(HttpRequest::Type::GET, server.url("/to-file"), "file"));

    ASSERT_TRUE(pumpUntilResults(3));
    EXPECT_TRUE(results[0].succeed);
    EXPECT_EQ(results[0].body, "new place");
    EXPECT_EQ(results[0].code, 200);
    // A POST is not sent on anywhere.
    EXPECT_FALSE(results[1].succeed);
    EXPECT_EQ(results[1].code, 302);
    EXPECT_FALSE(results[2].succeed);
    // The redirect is refused because of its target: following it would read a local file. The
    // exact text is left open.
    EXPECT_FALSE(results[2].error.empty());
    // The GET to /old and its follow-up to /new make two, the POST to /old is the third and
    // /to-file the fourth. A POST that was sent on would make it five.
    EXPECT_EQ(server.receivedCount(), 4u);
}

TEST_F(HttpClientTest, CookiesAreKeptInTheCookieFile)
{
    server.setReply("/set", reply(200, "set", {{"Set-Cookie", "session=abc123; Path=/"}}));
    server.setReply("/use", reply(200, "use"));
    const std::string cookieFile = app->writablePath() + "cookies.txt";
    // Has to come before the first request, whose reply sets the cookie.
    client->enableCookies(cookieFile.c_str());
    EXPECT_EQ(client->getCookieFilename(), cookieFile);
    sendAndRelease(makeRequest(HttpRequest::Type::GET, server.url("/set")));
    ASSERT_TRUE(pumpUntilResults(1));
    sendAndRelease(makeRequest(HttpRequest::Type::GET, server.url("/use")));
    ASSERT_TRUE(pumpUntilResults(2));

    const auto received = server.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_FALSE(received[0].hasHeader("Cookie"));
    // Just the name and value go back to the server; attributes such as Path stay with the client.
    EXPECT_EQ(received[1].header("Cookie"), "session=abc123");
    // The file is there while the client still lives, so saving does not wait for destruction.
    EXPECT_EQ(::access(cookieFile.c_str(), R_OK), 0);
}

TEST_F(HttpClientTest, DestroyingTheClientWithRequestsInFlightCallsNothingBack)
{
    LocalHttpsServer::Reply stall = reply(200, "never read");
    // A minute is far longer than the test should take, so waiting for this transfer would be
    // noticed.
    stall.delayMilliseconds = 60000;
    server.setReply("/stall", stall);
    server.setReply("/quick", reply(200, "quick"));

    auto* listener = new Listener();
    bool destroyed[3] = {false, false, false};
    for (int i = 0; i < 3; ++i)
    {
        auto* request = new TrackedRequest(&destroyed[i]);
        request->setRequestType(HttpRequest::Type::GET);
        // The first request occupies the worker while the other two wait in the queue, which
        // covers both states in one destruction.
        request->setUrl(server.url(i == 0 ? "/stall" : "/quick"));
        request->setResponseCallback(listener, httpresponse_selector(Listener::onResponse));
        client->send(request);
        request->release();
    }
    // One reference from the test and one from each of the three requests.
    EXPECT_EQ(listener->getReferenceCount(), 4u);
    // Makes sure that the first request is under way and not still queued when the client is
    // destroyed.
    ASSERT_TRUE(waitForServer(1));

    HttpClient::destroyInstance();
    // The stalled transfer was ended, not waited for.
    EXPECT_EQ(server.repliesSent(), 0u);
    // The flags are read straight after destroyInstance(), without a frame in between, so the
    // requests must have been released by the time it returns.
    for (bool gone : destroyed)
        EXPECT_TRUE(gone);
    EXPECT_EQ(listener->getReferenceCount(), 1u);

    // A delivery left on the scheduler would run in these frames and raise the count.
    app->stepFrames(5);
    EXPECT_EQ(listener->calls, 0);
    listener->release();

    // A new client works as the old one did.
    client = HttpClient::getInstance();
    ASSERT_NE(client, nullptr);
    sendAndRelease(makeRequest(HttpRequest::Type::GET, server.url("/quick")));
    ASSERT_TRUE(pumpUntilResults(1));
    EXPECT_EQ(results[0].body, "quick");
}

TEST_F(HttpClientTest, DestroyingTheClientWithAnAnswerAwaitingDeliveryCallsNothingBack)
{
    server.setReply("/quick", reply(200, "quick"));
    sendAndRelease(makeRequest(HttpRequest::Type::GET, server.url("/quick")));
    // When the server sees the second request, the one worker has queued the first one's answer.
    sendAndRelease(makeRequest(HttpRequest::Type::GET, server.url("/quick")));
    ASSERT_TRUE(waitForServer(2));

    // The answer is finished but not delivered, as no frame has been stepped since it was sent.
    // Destroying the client must discard it.
    HttpClient::destroyInstance();
    app->stepFrames(3);
    EXPECT_TRUE(results.empty());
}

TEST_F(HttpClientTest, CallbackMayDestroyTheClient)
{
    server.setReply("/a", reply(200, "a"));
    LocalHttpsServer::Reply slow = reply(200, "b");
    // Keeps the second request stalled, so destruction from inside the callback has to end a
    // running transfer too.
    slow.delayMilliseconds = 60000;
    server.setReply("/b", slow);

    HttpRequest* first = makeRequest(HttpRequest::Type::GET, server.url("/a"), "a");
    first->setResponseCallback(
        [&](HttpClient*, HttpResponse* response)
        {
            results.push_back(capture(response));
            // The client is destroyed while it is still delivering, so the code that called this
            // callback must not use it afterwards.
            HttpClient::destroyInstance();
        });
    sendAndRelease(first);
    sendAndRelease(makeRequest(HttpRequest::Type::GET, server.url("/b"), "b"));

    ASSERT_TRUE(pumpUntilResults(1));
    // Leaves room for a wrong second delivery, which the exact size check below would catch.
    app->stepFrames(5);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].tag, "a");
}

TEST_F(HttpsClientTest, TestAuthorityIsTrustedOnlyWhenConfigured)
{
    server.setReply("/secure", reply(200, "secret handshake"));

    // The system's authorities alone do not know the test one: verification is on.
    sendAndRelease(makeRequest(HttpRequest::Type::GET, server.url("/secure"), "system"));
    ASSERT_TRUE(pumpUntilResults(1));
    EXPECT_FALSE(results[0].succeed);
    EXPECT_EQ(results[0].code, -1);
    EXPECT_FALSE(results[0].error.empty());
    // The handshake failed before a request was sent, so the server recorded none.
    EXPECT_EQ(server.receivedCount(), 0u);

    // Applies to a client that has already made requests: the next one is checked against this
    // file.
    client->setSSLVerification(LocalHttpsServer::caFile());
    EXPECT_EQ(client->getSSLVerification(), LocalHttpsServer::caFile());
    HttpRequest* post = makeRequest(HttpRequest::Type::POST, server.url("/secure"), "test CA");
    post->setRequestData("k=v", 3);
    sendAndRelease(post);
    ASSERT_TRUE(pumpUntilResults(2));
    EXPECT_TRUE(results[1].succeed) << results[1].error;
    EXPECT_EQ(results[1].body, "secret handshake");
    ASSERT_EQ(server.receivedCount(), 1u);
    EXPECT_EQ(server.received()[0].body, "k=v");
}

TEST_F(HttpsClientTest, LocalhostIsOneOfTheCertificateNames)
{
    server.setReply("/secure", reply(200, "ok"));
    client->setSSLVerification(LocalHttpsServer::caFile());
    std::string url = server.url("/secure");
    url.replace(url.find("127.0.0.1"), 9, "localhost");
    sendAndRelease(makeRequest(HttpRequest::Type::GET, url, "localhost"));
    ASSERT_TRUE(pumpUntilResults(1));
    EXPECT_TRUE(results[0].succeed) << results[0].error;
}

TEST_F(HttpsClientTest, SecureRequestIsNotRedirectedToPlainHttp)
{
    // A second server without TLS; its count shows whether the client followed the redirect down
    // to it.
    LocalHttpsServer plain;
    ASSERT_TRUE(plain.start()) << plain.error();
    plain.setReply("/clear", reply(200, "in the clear"));
    server.setReply("/down", reply(302, "", {{"Location", plain.url("/clear")}}));
    server.setReply("/up", reply(200, "still secure"));
    // A relative location keeps the scheme, so this redirect stays on https.
    server.setReply("/across", reply(302, "", {{"Location", "/up"}}));
    client->setSSLVerification(LocalHttpsServer::caFile());
    sendAndRelease(makeRequest(HttpRequest::Type::GET, server.url("/down"), "down"));
    sendAndRelease(makeRequest(HttpRequest::Type::GET, server.url("/across"), "across"));
    ASSERT_TRUE(pumpUntilResults(2));
    EXPECT_FALSE(results[0].succeed);
    EXPECT_EQ(plain.receivedCount(), 0u);
    // Redirects that stay on https are still followed.
    EXPECT_TRUE(results[1].succeed) << results[1].error;
    EXPECT_EQ(results[1].body, "still secure");
}

TEST_F(HttpsWrongNameTest, TrustedCertificateForAnotherNameIsRefused)
{
    server.setReply("/secure", reply(200, "ok"));
    // With the authority known, the name is the one thing left to object to. Without this line the
    // request would fail for a different reason and the test would prove nothing about names.
    client->setSSLVerification(LocalHttpsServer::caFile());
    sendAndRelease(makeRequest(HttpRequest::Type::GET, server.url("/secure")));
    ASSERT_TRUE(pumpUntilResults(1));
    EXPECT_FALSE(results[0].succeed);
    EXPECT_EQ(results[0].code, -1);
    // The error names the host that the certificate does not cover, which tells this failure from
    // an unknown authority.
    EXPECT_NE(results[0].error.find("127.0.0.1"), std::string::npos) << results[0].error;
    EXPECT_EQ(server.receivedCount(), 0u);
}

TEST_F(HttpClientTest, ConnectionNotAcceptedInTimeFails)
{
    // A listener that never accepts, its queue filled: further connection attempts go unanswered.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    // The port stays zero, so the system picks a free one; getsockname() below writes it back into
    // the address.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::vector<int> fillers;
    // The connections are never accepted and so take up the small queue. They are non-blocking, as
    // a blocking connect() would hang the test once the queue is full.
    for (int i = 0; i < 4; ++i)
    {
        const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        fillers.push_back(filler);
    }

    // The read time-out stays at 60 seconds, so a failure within the wait comes from this limit.
    client->setTimeoutForConnect(1);
    sendAndRelease(makeRequest(HttpRequest::Type::GET,
                               "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/"));
    // Stored so that the sockets are closed before an assertion can leave the function.
    const bool delivered = pumpUntilResults(1);
    for (int filler : fillers)
        ::close(filler);
    ::close(listener);

    ASSERT_TRUE(delivered);
    EXPECT_FALSE(results[0].succeed);
    EXPECT_EQ(results[0].code, -1);
    const std::string& error = results[0].error;
    // Either wording is accepted, as the text comes from libcurl and can differ between versions.
    EXPECT_TRUE(error.find("Timeout") != std::string::npos || error.find("timed out") != std::string::npos)
        << error;
}
