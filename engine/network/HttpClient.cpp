/*
 * Runs HTTP transfers through libcurl on one worker thread and brings the results back to the main
 * thread. A send pairs the request with an empty response and queues it under _requestMutex; the
 * worker takes the oldest, copies the settings, makes the transfer and queues the filled response
 * under _responseMutex. A function posted to the scheduler then runs the callback and drops the
 * references. Neither lock is held during a transfer or a callback. Destruction must stop and join
 * the worker before it frees the queues and the multi handle.
 */
#include "engine/network/HttpClient.h"

#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/director/Director.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"

#include <curl/curl.h>

#include <cstring>
#include <new>
#include <strings.h>
#include <system_error>
#include <vector>

namespace engine
{
namespace network
{

// Shared by the client and the functions it posts, so a function that outlives the client finds a
// null pointer here instead of a freed object.
struct HttpClient::DeliveryToken
{
    // Read and cleared on the main thread only.
    HttpClient* client = nullptr;
};

namespace
{

HttpClient* s_instance = nullptr;

// Redirects and header lines of every hop count towards this.
constexpr size_t kMaxHeaderBytes = size_t(1) << 20;
constexpr long kMaxRedirects = 10;

// Where appendToSink stores received bytes, and how many it may hold. The overflow flag lets
// failureText name the size cap as the cause, since libcurl itself would only report a write
// error.
struct Sink
{
    std::vector<char>* out = nullptr;
    size_t limit = 0;
    bool overflow = false;
};

size_t appendToSink(char* data, size_t size, size_t count, void* userData)
{
    auto* sink = static_cast<Sink*>(userData);
    const size_t bytes = size * count;
    // The stored size never passes the limit, so this subtraction cannot wrap, while adding
    // `bytes` to the size could. With a limit of 10 and 8 bytes held, 2 more are taken and 3 are
    // refused whole.
    if (bytes > sink->limit - sink->out->size())
    {
        sink->overflow = true;
        return 0; // anything but `bytes` ends the transfer
    }
    sink->out->insert(sink->out->end(), data, data + bytes);
    return bytes;
}

// A body is only ever taken from the request data; libcurl's default would read standard input.
size_t readNothing(char*, size_t, size_t, void*)
{
    return 0;
}

bool startsWithNoCase(const std::string& url, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return url.size() > length && strncasecmp(url.c_str(), prefix, length) == 0;
}

bool isHttpsUrl(const std::string& url)
{
    return startsWithNoCase(url, "https://");
}

bool hasHttpScheme(const std::string& url)
{
    return startsWithNoCase(url, "http://") || isHttpsUrl(url);
}

bool isSafeHeaderLine(const std::string& line)
{
    // The explicit length 3 puts the zero byte in the search set. A line break would start another
    // header line, and a zero byte would cut the line short where it is passed on as a C string.
    return line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

bool globalInit()
{
    // libcurl's global set-up is not thread-safe: done once, on the main thread, before the worker exists.
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    // The static keeps the first outcome: after a failure, later calls return false without trying
    // again.
    return result == CURLE_OK;
}

} // namespace

// ---- the instance

HttpClient* HttpClient::getInstance()
{
    if (s_instance == nullptr)
    {
        auto* client = new (std::nothrow) HttpClient();
        if (client != nullptr && !client->init())
        {
            delete client;
            client = nullptr;
        }
        s_instance = client;
    }
    return s_instance;
}

void HttpClient::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

HttpClient::HttpClient() = default;

bool HttpClient::init()
{
    if (!globalInit())
    {
        log("HttpClient: libcurl could not be initialised");
        return false;
    }
    // Made only once libcurl is ready, so a client whose init failed has no token; the destructor
    // tests for that.
    _token = std::make_shared<DeliveryToken>();
    _token->client = this;
    return true;
}

HttpClient::~HttpClient()
{
    // Deliveries already queued on the scheduler find no client and do nothing.
    if (_token)
        _token->client = nullptr;

    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        // Set under the lock, so the worker cannot find nothing to do, miss the notification and
        // then sleep for good.
        _quit = true;
    }
    _wakeUp.notify_all();
    if (_multi != nullptr)
        curl_multi_wakeup(static_cast<CURLM*>(_multi));
    // Joining comes before the queues are emptied: a transfer cut short still puts its response on
    // _responseQueue, and the loop below must find it there.
    if (_worker.joinable())
        _worker.join();
    if (_multi != nullptr)
        curl_multi_cleanup(static_cast<CURLM*>(_multi));

    // The worker is gone: what is left is dropped here, on the main thread, without callbacks.
    for (std::deque<HttpResponse*>* queue : {&_requestQueue, &_responseQueue})
    {
        for (HttpResponse* response : *queue)
        {
            // Read before the response is released, as that may be its last reference.
            HttpRequest* request = response->getHttpRequest();
            response->release();
            request->release();
        }
        queue->clear();
    }
    if (_scheduler != nullptr)
        _scheduler->release();

    if (s_instance == this)
        s_instance = nullptr;
}

// ---- settings

void HttpClient::setTimeoutForConnect(int seconds)
{
    if (seconds < 0)
    {
        log("HttpClient: a negative connect time-out (%d) is refused", seconds);
        return;
    }
    // The worker copies the settings when it takes a request, so a change reaches requests still
    // waiting but not the one in progress.
    std::lock_guard<std::mutex> lock(_requestMutex);
    _connectTimeout = seconds;
}

void HttpClient::setTimeoutForRead(int seconds)
{
    if (seconds < 0)
    {
        log("HttpClient: a negative read time-out (%d) is refused", seconds);
        return;
    }
    std::lock_guard<std::mutex> lock(_requestMutex);
    _readTimeout = seconds;
}

void HttpClient::setSSLVerification(const std::string& caFile)
{
    std::lock_guard<std::mutex> lock(_requestMutex);
    _caFile = caFile;
}

void HttpClient::enableCookies(const char* cookieFile)
{
    std::lock_guard<std::mutex> lock(_requestMutex);
    // A std::string cannot be assigned from a null pointer, so null becomes the empty name that
    // leaves cookies off.
    _cookieFile = cookieFile != nullptr ? cookieFile : "";
}

void HttpClient::setMaxResponseSize(size_t bytes)
{
    std::lock_guard<std::mutex> lock(_requestMutex);
    _maxResponseSize = bytes;
}

// ---- main thread: sending and delivering

void HttpClient::send(HttpRequest* request)
{
    if (request == nullptr)
        return;

    Director* director = Director::getInstance();
    // Looked up again on each send, so deliveries follow the director if it has changed its
    // scheduler.
    useScheduler(director != nullptr ? director->getScheduler() : nullptr);

    auto* response = new (std::nothrow) HttpResponse(request);
    if (response == nullptr)
    {
        log("HttpClient: no memory for a response; the request is dropped");
        return;
    }
    // Balanced by the release after the callback or the one in the destructor. The early return
    // above comes before it and so has nothing to undo.
    request->retain();

    if (!startWorker())
    {
        // Still answered, so the caller is not left waiting.
        response->setErrorBuffer("the network thread could not be started");
        std::lock_guard<std::mutex> lock(_responseMutex);
        _responseQueue.push_back(response);
        postDelivery();
        return;
    }

    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        _requestQueue.push_back(response);
    }
    _wakeUp.notify_one();
}

void HttpClient::useScheduler(Scheduler* scheduler)
{
    Scheduler* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(_responseMutex);
        if (scheduler == _scheduler)
            return;
        // Swapped under _responseMutex because the worker reads _scheduler in postDelivery under
        // the same lock.
        old = _scheduler;
        if (scheduler != nullptr)
            scheduler->retain();
        _scheduler = scheduler;
        // Deliveries asked of the old scheduler may never run now: ask the new one for them too (a delivery
        // that finds the queue empty does nothing).
        for (size_t i = 0; i < _responseQueue.size(); ++i)
            postDelivery();
    }
    // Released only after the lock is given up, so nothing the release sets off runs with
    // _responseMutex held.
    if (old != nullptr)
        old->release();
}

// Called with _responseMutex held.
void HttpClient::postDelivery()
{
    // The response stays queued; useScheduler posts a delivery for it once a scheduler is set.
    if (_scheduler == nullptr)
        return;
    // The lambda captures this shared pointer by value, which keeps the token alive as long as the
    // posted function exists. Capturing `this` would not protect against a destroyed client.
    std::shared_ptr<DeliveryToken> token = _token;
    _scheduler->performFunctionInMainThread(
        [token]()
        {
            if (token->client != nullptr)
                token->client->dispatchResponseCallbacks();
        });
}

void HttpClient::dispatchResponseCallbacks()
{
    // The lock covers only the removal from the queue. A callback may call send, which takes
    // _responseMutex itself and would deadlock if it were still held.
    HttpResponse* response = nullptr;
    {
        std::lock_guard<std::mutex> lock(_responseMutex);
        if (_responseQueue.empty())
            return;
        response = _responseQueue.front();
        _responseQueue.pop_front();
    }
    HttpRequest* request = response->getHttpRequest();

    // Copied: the callback may replace the request's callback, or destroy this client. Nothing of the
    // client is touched after it returns.
    const ccHttpRequestCallback callback = request->getCallback();
    if (callback)
    {
        callback(this, response);
    }
    else if (request->getTarget() != nullptr && request->getSelector() != nullptr)
    {
        (request->getTarget()->*request->getSelector())(this, response);
    }
    // Only locals are used from here on, so this works even when the callback has destroyed the
    // client.
    response->release();
    request->release();
}

// ---- the worker

bool HttpClient::startWorker()
{
    // A started thread stays joinable until the destructor joins it, so there is one worker in a
    // client's lifetime.
    if (_worker.joinable())
        return true;
    if (_multi == nullptr)
    {
        // Made before the thread exists, so the worker can read _multi without a lock. If the
        // thread then fails to start, the handle is kept for the next attempt and freed by the
        // destructor.
        _multi = curl_multi_init();
        if (_multi == nullptr)
        {
            log("HttpClient: libcurl could not make its transfer driver");
            return false;
        }
    }
    try
    {
        _worker = std::thread(&HttpClient::workerLoop, this);
    }
    catch (const std::system_error& error)
    {
        log("HttpClient: the network thread could not be started: %s", error.what());
        return false;
    }
    return true;
}

void HttpClient::workerLoop()
{
    for (;;)
    {
        HttpResponse* response = nullptr;
        Settings settings;
        {
            std::unique_lock<std::mutex> lock(_requestMutex);
            // The predicate guards against spurious wake-ups and against a request queued before
            // the wait began.
            _wakeUp.wait(lock, [this] { return _quit.load() || !_requestQueue.empty(); });
            // Tested before the queue, so requests still waiting at shutdown are not begun.
            if (_quit)
                return;
            response = _requestQueue.front();
            _requestQueue.pop_front();
            settings.connectTimeout = _connectTimeout;
            settings.readTimeout = _readTimeout;
            settings.maxResponseSize = _maxResponseSize;
            settings.caFile = _caFile;
            settings.cookieFile = _cookieFile;
        }

        // No lock is held here, so send and the setters on the main thread never wait for the
        // network.
        performRequest(response, settings);

        // Held to the end of this turn of the loop, because postDelivery needs it, and released
        // before the next wait.
        std::lock_guard<std::mutex> lock(_responseMutex);
        _responseQueue.push_back(response);
        postDelivery();
    }
}

namespace
{

// Sets the options in order, stopping at the first that fails.
class Options
{
public:
    explicit Options(CURL* curl) : _curl(curl) {}
    // The value goes through C varargs with the type it has here, so callers must pass exactly
    // what libcurl reads: 1L rather than 1, and curl_off_t for the _LARGE options.
    template <class T> Options& set(CURLoption option, T value)
    {
        if (_result == CURLE_OK)
            _result = curl_easy_setopt(_curl, option, value);
        return *this;
    }
    CURLcode result() const { return _result; }

private:
    CURL* _curl;
    CURLcode _result = CURLE_OK;
};

} // namespace

namespace
{

// Why the request may not be sent, or null. Checked before any transfer is made.
const char* refusalOf(const HttpRequest& request)
{
    const HttpRequest::Type type = request.getRequestType();
    if (type != HttpRequest::Type::GET && type != HttpRequest::Type::POST && type != HttpRequest::Type::PUT &&
        type != HttpRequest::Type::DELETE)
        return "unknown request type";
    if (!hasHttpScheme(request.getUrl()))
        return "only http and https URLs are fetched";
    for (const std::string& line : request.getHeaders())
    {
        if (!isSafeHeaderLine(line))
            return "a header line holds a line break or a zero byte";
    }
    return nullptr;
}

// The request's header lines as libcurl's list; false when the list could not be made whole.
bool makeHeaderList(const HttpRequest& request, curl_slist*& headers)
{
    for (const std::string& line : request.getHeaders())
    {
        // On failure libcurl returns null and leaves the old list intact. Assigning straight to
        // `headers` would lose it; this way performRequest can still free the part that was built.
        curl_slist* grown = curl_slist_append(headers, line.c_str());
        if (grown == nullptr)
            return false;
        headers = grown;
    }
    return true;
}

void setCommonOptions(Options& options, const HttpRequest& request, const HttpClient::Settings& settings,
                      char* errorBuffer, curl_slist* headers)
{
    // VERIFYHOST at 2 checks that the certificate matches the host name. NOSIGNAL stops libcurl
    // from using signals, which do not suit a transfer off the main thread. MAXFILESIZE_LARGE can
    // refuse a body by its announced length, while appendToSink counts the bytes that really
    // arrive.
    options.set(CURLOPT_ERRORBUFFER, errorBuffer)
        .set(CURLOPT_TIMEOUT, static_cast<long>(settings.readTimeout))
        .set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings.connectTimeout))
        .set(CURLOPT_SSL_VERIFYPEER, 1L)
        .set(CURLOPT_SSL_VERIFYHOST, 2L)
        .set(CURLOPT_NOSIGNAL, 1L)
        .set(CURLOPT_PROTOCOLS_STR, "http,https")
        // A secure request never follows a redirect down to plain http.
        .set(CURLOPT_REDIR_PROTOCOLS_STR, isHttpsUrl(request.getUrl()) ? "https" : "http,https")
        .set(CURLOPT_MAXREDIRS, kMaxRedirects)
        .set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.maxResponseSize))
        .set(CURLOPT_READFUNCTION, &readNothing);
    if (!settings.caFile.empty())
        options.set(CURLOPT_CAINFO, settings.caFile.c_str());
    if (headers != nullptr)
        options.set(CURLOPT_HTTPHEADER, headers);
    // COOKIEFILE turns cookie handling on and reads the file; COOKIEJAR writes it back when the
    // easy handle is cleaned up. Each request has a fresh handle, so cookies pass from one to the
    // next through this file.
    if (!settings.cookieFile.empty())
        options.set(CURLOPT_COOKIEFILE, settings.cookieFile.c_str())
            .set(CURLOPT_COOKIEJAR, settings.cookieFile.c_str());
}

void setSinkOptions(Options& options, const HttpRequest& request, Sink& bodySink, Sink& headerSink)
{
    // libcurl copies the URL but keeps the sinks' addresses, so both sinks must outlive the
    // transfer.
    options.set(CURLOPT_URL, request.getUrl().c_str())
        .set(CURLOPT_WRITEFUNCTION, &appendToSink)
        .set(CURLOPT_WRITEDATA, &bodySink)
        .set(CURLOPT_HEADERFUNCTION, &appendToSink)
        .set(CURLOPT_HEADERDATA, &headerSink);
}

void setMethodOptions(Options& options, const HttpRequest& request)
{
    // A zero-length body still needs a pointer: a null one makes libcurl ask the read function instead.
    static const char kEmpty[] = "";
    const char* postFields = request.getRequestDataSize() > 0 ? request.getRequestData() : kEmpty;
    // libcurl does not copy the body: the request's data must stay unchanged until the transfer
    // ends. The explicit size lets the body contain zero bytes.
    const curl_off_t postSize = static_cast<curl_off_t>(request.getRequestDataSize());
    switch (request.getRequestType())
    {
    case HttpRequest::Type::GET:
        // GET and DELETE follow redirects, POST and PUT do not: a 302 answer to a POST is its
        // final status and is reported as a failure.
        options.set(CURLOPT_HTTPGET, 1L).set(CURLOPT_FOLLOWLOCATION, 1L);
        break;
    case HttpRequest::Type::POST:
        options.set(CURLOPT_POST, 1L)
            .set(CURLOPT_POSTFIELDS, postFields)
            .set(CURLOPT_POSTFIELDSIZE_LARGE, postSize);
        break;
    case HttpRequest::Type::PUT:
        // CUSTOMREQUEST changes only the verb; POSTFIELDS is what makes libcurl send a body.
        options.set(CURLOPT_CUSTOMREQUEST, "PUT")
            .set(CURLOPT_POSTFIELDS, postFields)
            .set(CURLOPT_POSTFIELDSIZE_LARGE, postSize);
        break;
    case HttpRequest::Type::DELETE:
        // No body option is set, so data attached to a DELETE request is not sent.
        options.set(CURLOPT_CUSTOMREQUEST, "DELETE").set(CURLOPT_FOLLOWLOCATION, 1L);
        break;
    case HttpRequest::Type::UNKNOWN:
        break;
    }
}

// The text a failed transfer reports, in order of what went wrong first.
std::string failureText(bool cancelled, const Sink& bodySink, const Sink& headerSink, CURLcode result,
                        const char* errorBuffer, int64_t code, const HttpClient::Settings& settings)
{
    // Tested first because a cancelled transfer also carries a placeholder error code that would
    // give a misleading text.
    if (cancelled)
        return "cancelled: the client was destroyed";
    if (bodySink.overflow || result == CURLE_FILESIZE_EXCEEDED)
        return "response larger than " + std::to_string(settings.maxResponseSize) + " bytes";
    if (headerSink.overflow)
        return "response headers larger than " + std::to_string(kMaxHeaderBytes) + " bytes";
    // The buffer stays empty when libcurl had no details to add, for example when the header list
    // could not be built; the generic text for the code is used then.
    if (result != CURLE_OK)
        return errorBuffer[0] != '\0' ? std::string(errorBuffer) : std::string(curl_easy_strerror(result));
    // libcurl reports no error for an HTTP error status.
    return "HTTP status " + std::to_string(code);
}

} // namespace

int HttpClient::runTransfer(void* easy, bool& cancelled)
{
    // Driven through the multi handle so that the destructor can wake the wait and end the transfer.
    auto* curl = static_cast<CURL*>(easy);
    auto* multi = static_cast<CURLM*>(_multi);
    if (curl_multi_add_handle(multi, curl) != CURLM_OK)
        return static_cast<int>(CURLE_FAILED_INIT);
    int running = 1;
    bool driverFailed = false;
    while (running > 0)
    {
        // Does whatever can be done without blocking and updates `running`, which drops to 0 when
        // the transfer has ended, well or badly.
        if (curl_multi_perform(multi, &running) != CURLM_OK)
        {
            driverFailed = true;
            break;
        }
        if (running == 0)
            break;
        if (_quit)
        {
            cancelled = true;
            break;
        }
        // Sleeps until there is socket activity, the destructor's curl_multi_wakeup or 1000 ms
        // have passed. A wake-up sent just before the call is not lost: it makes the poll return
        // at once.
        if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK)
        {
            driverFailed = true;
            break;
        }
    }
    // Starts as a failure, so a transfer that leaves no completion message is not taken for a
    // success.
    CURLcode result = CURLE_FAILED_INIT;
    if (!driverFailed && !cancelled)
    {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left))
        {
            if (message->msg == CURLMSG_DONE && message->easy_handle == curl)
                result = message->data.result;
        }
    }
    // Reached on every path out of the loop, since the easy handle must leave the multi handle
    // before it is cleaned up. Messages have to be read before this, as removal invalidates them.
    curl_multi_remove_handle(multi, curl);
    return static_cast<int>(result);
}

void HttpClient::performRequest(HttpResponse* response, const Settings& settings)
{
    HttpRequest* request = response->getHttpRequest();
    auto fail = [response](const std::string& text, int64_t code)
    {
        response->setSucceed(false);
        response->setResponseCode(code);
        response->setErrorBuffer(text);
        // The URL, the body and the headers may carry secrets: only the outcome is logged.
        log("HttpClient: request failed (status %lld): %s", static_cast<long long>(code), text.c_str());
    };

    // A refused request ends here with status -1, before any handle exists that would need
    // freeing.
    if (const char* refusal = refusalOf(*request))
    {
        fail(refusal, -1);
        return;
    }
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
    {
        fail("libcurl could not make a transfer", -1);
        return;
    }
    // libcurl writes here for as long as the handle lives, so the buffer must last until
    // curl_easy_cleanup.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    const bool headersOk = makeHeaderList(*request, headers);

    std::vector<char>* body = response->getResponseData();
    std::vector<char>* header = response->getResponseHeader();
    // Emptied first because appendToSink measures its limit against the vector's whole size.
    body->clear();
    header->clear();
    Sink bodySink{body, settings.maxResponseSize, false};
    Sink headerSink{header, kMaxHeaderBytes, false};

    Options options(curl);
    setCommonOptions(options, *request, settings, errorBuffer, headers);
    setSinkOptions(options, *request, bodySink, headerSink);
    setMethodOptions(options, *request);

    bool cancelled = false;
    CURLcode result = CURLE_OK;
    if (!headersOk)
        result = CURLE_OUT_OF_MEMORY;
    else if (options.result() != CURLE_OK)
        result = options.result();
    else
        result = static_cast<CURLcode>(runTransfer(curl, cancelled));

    long status = 0;
    const bool statusRead = curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK;
    // libcurl gives 0 when no answer arrived, for example after a failed connection; that becomes
    // -1.
    const int64_t code = statusRead && status > 0 ? static_cast<int64_t>(status) : -1;

    // Comes after the status is read and before the header list is freed, because the handle still
    // refers to that list.
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);

    // Success needs both a completed transfer and a 2xx status: 204 succeeds, while 304 and 404
    // fail.
    if (result == CURLE_OK && code >= 200 && code <= 299)
    {
        response->setSucceed(true);
        response->setResponseCode(code);
        response->setErrorBuffer(std::string());
        return;
    }
    // A body cut off at the cap is dropped and its memory given back. After other failures what
    // arrived is kept, so a callback can still read the page sent with a 404.
    if (!cancelled && (bodySink.overflow || result == CURLE_FILESIZE_EXCEEDED))
    {
        body->clear();
        body->shrink_to_fit();
    }
    fail(failureText(cancelled, bodySink, headerSink, result, errorBuffer, code, settings), code);
}

} // namespace network
} // namespace engine
