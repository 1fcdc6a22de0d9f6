#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace engine
{

class Scheduler;

namespace network
{

class HttpRequest;
class HttpResponse;

// Performs HTTP(S) requests one after another on a worker thread (started by the first send) and hands each
// response to its request's callback on the main thread, between frames, in the order the requests were sent.
//
// Reference counts are plain integers, so every retain and release happens on the main thread: the response
// is made when the request is sent, and the worker only fills in its fields. Peers are always verified
// (against the system's certificate authorities, plus the file given to `setSSLVerification`), only http and
// https URLs are fetched, and a body over the size cap is refused.
class HttpClient
{
public:
    static constexpr int kDefaultConnectTimeout = 30;
    static constexpr int kDefaultReadTimeout = 60;
    static constexpr size_t kDefaultMaxResponseSize = size_t(64) << 20;

    // The process-wide client, made on first use; null when it cannot be made.
    static HttpClient* getInstance();
    // Drops every request not yet answered without calling back, and stops the worker.
    static void destroyInstance();

    // Queues the request (retained until its callback has run). The caller may release its own reference
    // right away, and must leave the request alone until its callback. Main thread only.
    void send(HttpRequest* request);

    // Seconds to wait for the connection; 0 means libcurl's own default.
    void setTimeoutForConnect(int seconds);
    int getTimeoutForConnect() const { return _connectTimeout; }
    // Seconds for the whole transfer; 0 means no limit.
    void setTimeoutForRead(int seconds);
    int getTimeoutForRead() const { return _readTimeout; }

    // A PEM file of extra certificate authorities to trust (tests use it for their own); empty for the
    // system's alone. Verification of the peer and its name stays on either way.
    void setSSLVerification(const std::string& caFile);
    const std::string& getSSLVerification() const { return _caFile; }

    // A file to read cookies from and write them back to; null or empty for none.
    void enableCookies(const char* cookieFile);
    const std::string& getCookieFilename() const { return _cookieFile; }

    // Largest body accepted, in bytes; a longer one fails the request.
    void setMaxResponseSize(size_t bytes);
    size_t getMaxResponseSize() const { return _maxResponseSize; }

    // Hands the oldest finished response to its callback. Main thread; the worker asks the scheduler to call
    // it once per response.
    void dispatchResponseCallbacks();

    virtual ~HttpClient();

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // What the worker copies of the client's settings for one request.
    struct Settings
    {
        int connectTimeout = kDefaultConnectTimeout;
        int readTimeout = kDefaultReadTimeout;
        size_t maxResponseSize = kDefaultMaxResponseSize;
        std::string caFile;
        std::string cookieFile;
    };

private:
    struct DeliveryToken;
    HttpClient();
    bool init();

    bool startWorker();
    void useScheduler(Scheduler* scheduler);
    void workerLoop();
    void performRequest(HttpResponse* response, const Settings& settings);
    // Runs one easy handle to its end on the worker; cancelled when the client is being destroyed.
    int runTransfer(void* easy, bool& cancelled);
    void postDelivery();

    int _connectTimeout = kDefaultConnectTimeout;
    int _readTimeout = kDefaultReadTimeout;
    size_t _maxResponseSize = kDefaultMaxResponseSize;
    std::string _caFile;
    std::string _cookieFile;

    // Requests waiting for the worker, each as its (empty) response; guarded by _requestMutex together with
    // the settings the worker copies.
    std::deque<HttpResponse*> _requestQueue;
    std::mutex _requestMutex;
    std::condition_variable _wakeUp;

    // Filled responses waiting for the main thread, and the scheduler that is asked to deliver them.
    std::deque<HttpResponse*> _responseQueue;
    std::mutex _responseMutex;
    Scheduler* _scheduler = nullptr;

    // The worker's transfers run on this, so that the destructor can wake a transfer in progress and end it.
    void* _multi = nullptr;
    std::thread _worker;
    std::atomic<bool> _quit{false};
    // Shared with the functions queued on the scheduler, which do nothing once the client is gone.
    std::shared_ptr<DeliveryToken> _token;
};

} // namespace network
} // namespace engine
