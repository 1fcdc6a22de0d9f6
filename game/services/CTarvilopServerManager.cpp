/*
 * Sends the game's requests to its server one at a time and hands each outcome to the caller's
 * handler. The public calls fill in their own fields, and sendRequest adds the common ones, checks
 * them, posts the body and starts a timeout. Either onHttpResponse or onTimeout then ends the
 * request through finish, which frees the manager for the next one. The busy flag and the serial
 * number tie these steps together, so that a late reply is not taken for the current one.
 */
#include "game/services/CTarvilopServerManager.h"

#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/director/Director.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/platform/UserDefault.h"
#include "engine/plugin/platform/ParseUtils.h"
#include "game/library/SHA1.h"
#include "game/savedata/CSavedataAccount.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/services/GameSettings.h"
#include "game/services/PlatformBridge.h"

#include <cstdlib>

namespace
{

constexpr const char* kTimeoutKey = "game-server-timeout";
// The game's title as the server knows it.
constexpr const char* kApplicationTitle = "Quorax 女神的大地";

engine::Scheduler* scheduler()
{
    return engine::Director::getInstance()->getScheduler();
}

} // namespace

// Gives the 20 digest bytes as 40 lower-case hex digits, high half first, so byte 0xAF becomes
// "af"; gives an empty string when there is no digest. The digest buffer belongs to the caller,
// hence the free.
std::string getSHA1Hex(const std::string& text)
{
    SHA1 sha1;
    sha1.addBytes(text.data(), static_cast<int>(text.size()));
    unsigned char* digest = sha1.getDigest();
    if (!digest)
    {
        return std::string();
    }
    static const char* const kHex = "0123456789abcdef";
    std::string hex;
    for (int i = 0; i < 20; ++i)
    {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    std::free(digest);
    return hex;
}

CTarvilopServerManager::~CTarvilopServerManager()
{
    // The timeout's lambda captures this, so it must not outlive the manager.
    if (engine::Scheduler* s = scheduler())
    {
        s->unschedule(kTimeoutKey, this);
    }
}

void CTarvilopServerManager::login(engine::Ref* target, SEL_ServerReply handler, const std::string& info)
{
    Fields fields{{"info", info}};
    sendRequest("/main/login", fields, target, handler);
}

void CTarvilopServerManager::checkEvent(engine::Ref* target, SEL_ServerReply handler)
{
    Fields fields;
    sendRequest("/main/check/event", fields, target, handler);
}

void CTarvilopServerManager::reportEvent(engine::Ref* target, SEL_ServerReply handler)
{
    Fields fields;
    sendRequest("/main/report/event", fields, target, handler);
}

void CTarvilopServerManager::reportError(const std::string& errorType, const std::string& value,
                                         engine::Ref* target, SEL_ServerReply handler)
{
    Fields fields{{"error_type", errorType}, {"value", value}};
    sendRequest("/main/report/error", fields, target, handler);
}

// buildQuery joins names and values without escaping, so '&' or '=' would shift the field
// boundaries and '%' would read as the start of an escape.
bool CTarvilopServerManager::isSafeValue(const std::string& value)
{
    return value.find_first_of("&=%") == std::string::npos;
}

// Looks in the user defaults first, then in the loaded account save, and creates an id last. An id
// from the last two is written back to the defaults, so later calls return the same one. Empty
// means not known yet, and sendRequest then refuses to send.
std::string CTarvilopServerManager::getUserId()
{
    engine::UserDefault* defaults = engine::UserDefault::getInstance();
    std::string id = defaults->getStringForKey(CSavedataAccount::kUserIdKey);
    if (isUUIDString(id))
    {
        return id;
    }
    // A new id would make a new player: one is made only when the save's copy (account.dat) holds none,
    // and until that copy has been read there is no id at all.
    const CSavedataUtility* save = TSingleton<CSavedataUtility>::mpInstance;
    if (save == nullptr || !save->isAccountLoaded())
    {
        return std::string();
    }
    const std::string& kept = save->getSavedataAccount()->getUserId();
    id = isUUIDString(kept) ? kept : createUUIDString();
    defaults->setStringForKey(CSavedataAccount::kUserIdKey, id);
    defaults->flush();
    return id;
}

// Writes over fields of the same name that the caller has set. The hash covers the id followed by
// the salt, in that order, so it changes whenever either does.
void CTarvilopServerManager::addCommonParams(Fields& fields)
{
    const std::string userId = getUserId();
    fields["user_id"] = userId;
    fields["hash"] = getSHA1Hex(userId + gamesettings::get(gamesettings::kServerSalt));
    fields["application"] = kApplicationTitle;
    fields["version"] = getAppVersion();
    fields["device"] = getDeviceModelName();
    fields["system"] = getSystemVersionString();
}

// Fields a=1 and b=2 give "a=1&b=2"; the separator goes before each field but the first, and no
// fields give an empty text.
std::string CTarvilopServerManager::buildQuery(const Fields& fields)
{
    std::string query;
    for (const auto& field : fields)
    {
        if (!query.empty())
        {
            query += '&';
        }
        query += field.first;
        query += '=';
        query += field.second;
    }
    return query;
}

// False means that nothing was sent and that the handler will not be called for this request. The
// refusals come before any member is changed, so a call made while busy leaves the running
// request's target, handler and serial as they were.
bool CTarvilopServerManager::sendRequest(const std::string& path, Fields& fields, engine::Ref* target,
                                         SEL_ServerReply handler)
{
    if (mBusy)
    {
        return false;
    }
    addCommonParams(fields);
    if (fields["user_id"].empty())
    {
        engine::log("Game server: %s not sent, the player's id is not known before the save data is read",
                    path.c_str());
        return false;
    }
    // Runs after addCommonParams so that the device, version and system texts are checked as well
    // as the caller's fields.
    for (const auto& field : fields)
    {
        if (!isSafeValue(field.first) || !isSafeValue(field.second))
        {
            // The field's name only: values may identify the player.
            engine::log("Game server: %s not sent, field '%s' holds '&', '=' or '%%'", path.c_str(),
                        field.first.c_str());
            return false;
        }
    }
    engine::network::HttpClient* client = engine::network::HttpClient::getInstance();
    if (!client)
    {
        return false;
    }
    mTarget = target;
    mHandler = handler;
    mBusy = true;
    mPath = path;
    // The serial travels as the request's tag, and onHttpResponse compares the two to recognise
    // the current reply.
    ++mSerial;

    const std::string caFile = gamesettings::get(gamesettings::kServerCAFile);
    if (!caFile.empty() && client->getSSLVerification() != caFile)
    {
        client->setSSLVerification(caFile);
    }
    auto* request = new engine::network::HttpRequest();
    request->setRequestType(engine::network::HttpRequest::Type::POST);
    request->setUrl(gamesettings::get(gamesettings::kServerURL) + path);
    request->setTag(std::to_string(mSerial));
    request->setResponseCallback(this, httpresponse_selector(CTarvilopServerManager::onHttpResponse));
    const std::string body = buildQuery(fields);
    request->setRequestData(body.data(), body.size());
    client->send(request);
    request->release();

    const int timeout = gamesettings::getInt(gamesettings::kServerTimeout, 20, 1, 600);
    if (engine::Scheduler* s = scheduler())
    {
        // A repeat count of 0 makes this fire once; the key lets finish and the destructor cancel
        // it.
        s->schedule([this](float) { onTimeout(); }, this, static_cast<float>(timeout), 0, 0.0f, false,
                    kTimeoutKey);
    }
    return true;
}

void CTarvilopServerManager::onTimeout()
{
    if (!mBusy)
    {
        return;
    }
    engine::log("Game server: no reply in time; request given up");
    // If request 7 times out, the serial becomes 8 and the next request takes 9, so a late reply
    // tagged "7" matches neither.
    ++mSerial; // its reply, should it still come, belongs to no one
    finish(false, picojson::value());
}

void CTarvilopServerManager::onHttpResponse(engine::network::HttpClient* /*client*/,
                                            engine::network::HttpResponse* response)
{
    // The null tests must come first, as the tag is read through both pointers. The busy test
    // drops a second reply to a request that has already ended.
    if (!response || !response->getHttpRequest() ||
        response->getHttpRequest()->getTag() != std::to_string(mSerial) || !mBusy)
    {
        return;
    }
    picojson::value reply;
    bool ok = false;
    if (response->isSucceed())
    {
        const std::vector<char>& data = response->responseData();
        const std::string text(data.begin(), data.end());
        // Bounded: a reply nesting without end, or with a number past the double range, is refused rather
        // than taking the game down.
        ok = ParseUtils::parseJson(text, reply);
        if (!ok)
        {
            // A server that always answers so would otherwise fail without a word.
            engine::log("Game server: the reply to %s is not JSON (%zu bytes); the request failed",
                        mPath.c_str(), text.size());
        }
    }
    // A failed transfer arrives here with ok still false and a null reply, so the handler must
    // look at ok before the reply.
    finish(ok, reply);
}

void CTarvilopServerManager::finish(bool ok, const picojson::value& reply)
{
    // The timer and the busy flag are cleared before the handler runs, because the handler may
    // send the next request at once. Done afterwards, this would cancel the new request's timeout
    // and mark the manager free while that request is still under way.
    if (engine::Scheduler* s = scheduler())
    {
        s->unschedule(kTimeoutKey, this);
    }
    mBusy = false;
    if (mTarget && mHandler)
    {
        (mTarget->*mHandler)(ok, reply);
    }
}
