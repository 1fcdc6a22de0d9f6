#pragma once

#include "engine/core/Ref.h"
#include "engine/network/HttpRequest.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine
{
namespace network
{

// The outcome of one request. The client makes it on the main thread when the request is sent, its worker
// fills it, and it is handed to the request's callback on the main thread; it keeps the request alive.
class HttpResponse : public Ref
{
public:
    explicit HttpResponse(HttpRequest* request) : _request(request)
    {
        if (_request != nullptr)
            _request->retain();
    }
    ~HttpResponse() override
    {
        if (_request != nullptr)
            _request->release();
    }

    HttpRequest* getHttpRequest() const { return _request; }

    // True when the transfer completed and the status was 200-299.
    bool isSucceed() const { return _succeed; }
    void setSucceed(bool succeed) { _succeed = succeed; }

    // The body as received.
    std::vector<char>* getResponseData() { return &_responseData; }
    const std::vector<char>& responseData() const { return _responseData; }
    void setResponseData(const std::vector<char>& data) { _responseData = data; }

    // The raw header lines as received, status line included.
    std::vector<char>* getResponseHeader() { return &_responseHeader; }
    void setResponseHeader(const std::vector<char>& header) { _responseHeader = header; }

    // The HTTP status; -1 when none was obtained.
    int64_t getResponseCode() const { return _responseCode; }
    void setResponseCode(int64_t code) { _responseCode = code; }

    // Why the request did not succeed; empty on success.
    const char* getErrorBuffer() const { return _errorBuffer.c_str(); }
    const std::string& getErrorText() const { return _errorBuffer; }
    void setErrorBuffer(const std::string& text) { _errorBuffer = text; }

private:
    HttpRequest* _request;
    bool _succeed = false;
    std::vector<char> _responseData;
    std::vector<char> _responseHeader;
    int64_t _responseCode = -1;
    std::string _errorBuffer;
};

} // namespace network
} // namespace engine
