#pragma once

#include "engine/core/Ref.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace engine
{
namespace network
{

class HttpClient;
class HttpResponse;

// A member function of a Ref subclass that receives a finished response.
using SEL_HttpResponse = void (Ref::*)(HttpClient* client, HttpResponse* response);
#define httpresponse_selector(_SELECTOR) static_cast<engine::network::SEL_HttpResponse>(&_SELECTOR)

using ccHttpRequestCallback = std::function<void(HttpClient* client, HttpResponse* response)>;

// What to fetch and whom to tell. Filled on the main thread and then left alone until its callback has run:
// the client's worker reads it in between.
class HttpRequest : public Ref
{
public:
    enum class Type : int
    {
        GET = 0,
        POST = 1,
        PUT = 2,
        DELETE = 3,
        UNKNOWN = 4,
    };

    HttpRequest() = default;
    ~HttpRequest() override
    {
        if (_target != nullptr)
            _target->release();
    }

    void setRequestType(Type type) { _requestType = type; }
    Type getRequestType() const { return _requestType; }

    void setUrl(const std::string& url) { _url = url; }
    const std::string& getUrl() const { return _url; }

    // The body of a POST or PUT; copied.
    void setRequestData(const char* buffer, size_t length)
    {
        if (buffer == nullptr)
            length = 0;
        _requestData.assign(buffer, buffer + length);
    }
    const char* getRequestData() const { return _requestData.empty() ? nullptr : _requestData.data(); }
    size_t getRequestDataSize() const { return _requestData.size(); }

    void setTag(const std::string& tag) { _tag = tag; }
    const std::string& getTag() const { return _tag; }

    // The target is retained until the request goes.
    void setResponseCallback(Ref* target, SEL_HttpResponse selector)
    {
        if (target != nullptr)
            target->retain();
        if (_target != nullptr)
            _target->release();
        _target = target;
        _selector = selector;
    }
    // Takes precedence over a target and selector.
    void setResponseCallback(const ccHttpRequestCallback& callback) { _callback = callback; }

    Ref* getTarget() const { return _target; }
    SEL_HttpResponse getSelector() const { return _selector; }
    const ccHttpRequestCallback& getCallback() const { return _callback; }

    void setUserData(void* userData) { _userData = userData; }
    void* getUserData() const { return _userData; }

    // Complete header lines, "Name: value" each.
    void setHeaders(const std::vector<std::string>& headers) { _headers = headers; }
    const std::vector<std::string>& getHeaders() const { return _headers; }

private:
    Type _requestType = Type::UNKNOWN;
    std::string _url;
    std::vector<char> _requestData;
    std::string _tag;
    Ref* _target = nullptr;
    SEL_HttpResponse _selector = nullptr;
    ccHttpRequestCallback _callback;
    void* _userData = nullptr;
    std::vector<std::string> _headers;
};

} // namespace network
} // namespace engine
