#pragma once

#include "engine/core/Ref.h"

#include <picojson.h>

#include <cstdint>
#include <map>
#include <string>

namespace engine
{
namespace network
{
class HttpClient;
class HttpResponse;
} // namespace network
} // namespace engine

// A member function of a Ref subclass that receives a game-server reply: ok is true when the transfer
// succeeded with a 2xx status and the body parsed as JSON.
using SEL_ServerReply = void (engine::Ref::*)(bool ok, const picojson::value& reply);
#define server_reply_selector(_SELECTOR) static_cast<SEL_ServerReply>(&_SELECTOR)

// The game-server protocol client: one POST at a time over HTTPS to the server's base address (setting
// "GameServerURL"), the body as key=value pairs in key order, the reply handed to the stored handler on the
// main thread. A request asked for while one is in flight is dropped without a callback; a request that is
// not answered within the time-out (setting "GameServerTimeout", seconds) is given up, reported as failed,
// and its late reply ignored.
class CTarvilopServerManager : public engine::Ref
{
public:
    using Fields = std::map<std::string, std::string>;

    CTarvilopServerManager() = default;
    ~CTarvilopServerManager() override;

    virtual void login(engine::Ref* target, SEL_ServerReply handler, const std::string& info);
    virtual void checkEvent(engine::Ref* target, SEL_ServerReply handler);
    virtual void reportEvent(engine::Ref* target, SEL_ServerReply handler);
    virtual void reportError(const std::string& errorType, const std::string& value, engine::Ref* target,
                             SEL_ServerReply handler);

    // False when nothing was sent: busy, no id for the player yet, or a field the server could not read (see
    // `isSafeValue`).
    bool sendRequest(const std::string& path, Fields& fields, engine::Ref* target, SEL_ServerReply handler);
    void addCommonParams(Fields& fields);
    static std::string buildQuery(const Fields& fields);
    void onHttpResponse(engine::network::HttpClient* client, engine::network::HttpResponse* response);

    // The installation's id (user-defaults "UUID"). When missing or not a UUID it is the one account.dat
    // keeps, or, when that holds none either, a new one; empty until the save data has read account.dat
    // (no request is sent then).
    static std::string getUserId();

    bool isBusy() const { return mBusy; }

    // The server splits the raw body on '&' and '=' and decodes '%': a value holding one of them would be
    // read as something else, so such a value is never sent.
    static bool isSafeValue(const std::string& value);

private:
    void finish(bool ok, const picojson::value& reply);
    void onTimeout();

    engine::Ref* mTarget = nullptr;
    SEL_ServerReply mHandler = nullptr;
    bool mBusy = false;
    // Tells the reply of the request in flight from late replies of requests given up.
    uint64_t mSerial = 0;
    // The path of the request in flight, for the log.
    std::string mPath;
};

// The 40-character lowercase hexadecimal SHA-1 digest of the text's bytes.
std::string getSHA1Hex(const std::string& text);
