/*
 * Scripts two local servers, one with TLS for the game's requests and one plain for the
 * configuration text, and steers the game to them through platform settings. Fixed replies replace
 * whatever a path had before, while the gift is a small state machine: responders on the event
 * check and report paths share one Gift with the test thread. Its counters are atomic and its two
 * queues are guarded by its own mutex. Both servers must be started before their ports can go into
 * the settings.
 */
#include "tests/support/LocalGameServer.h"

#include "engine/platform/PlatformSettings.h"

#include <iterator>

namespace qxtest
{

namespace
{

// The keys start() sets; the destructor removes these, so a key added there belongs here too.
const char* const kSettings[] = {"GameServerURL", "ConfigHostURL", "GameServerCAFile"};

} // namespace

LocalGameServer::LocalGameServer() : _game(true), _config(false) {}

LocalGameServer::~LocalGameServer()
{
    stop();
    for (const char* name : kSettings)
    {
        engine::PlatformSettings::removeValue(name);
    }
}

bool LocalGameServer::start()
{
    // If the second server fails, the first keeps running until stop() or the destructor, and no
    // setting has been touched.
    if (!_game.start() || !_config.start())
    {
        return false;
    }
    engine::PlatformSettings::setValue("GameServerURL", "https://127.0.0.1:" + std::to_string(_game.port()));
    engine::PlatformSettings::setValue("ConfigHostURL", "http://127.0.0.1:" + std::to_string(_config.port()));
    engine::PlatformSettings::setValue("GameServerCAFile", LocalHttpsServer::caFile());
    return true;
}

void LocalGameServer::stop()
{
    _game.stop();
    _config.stop();
}

void LocalGameServer::setJsonReply(const std::string& path, const std::string& json)
{
    LocalHttpsServer::Reply reply;
    reply.headers.emplace_back("Content-Type", "application/json");
    reply.body = json;
    _game.setReply(path, reply);
}

void LocalGameServer::setFailure(const std::string& path, Failure failure, int stallMilliseconds)
{
    // The reply set here also drops a responder on that path, so after offerGift a failure on the
    // check or report path ends the gift's handling there. A Stall of 0 milliseconds answers "{}"
    // at once.
    LocalHttpsServer::Reply reply;
    switch (failure)
    {
    case Failure::Status500:
        reply.status = 500;
        reply.body = "{\"error\":\"internal\"}";
        break;
    case Failure::NotJson:
        reply.headers.emplace_back("Content-Type", "text/html");
        reply.body = "<html><body>maintenance</body></html>";
        break;
    case Failure::Stall:
        reply.body = "{}";
        reply.delayMilliseconds = stallMilliseconds;
        break;
    }
    _game.setReply(path, reply);
}

void LocalGameServer::setFrequencyText(const std::string& text)
{
    LocalHttpsServer::Reply reply;
    reply.headers.emplace_back("Content-Type", "text/plain");
    reply.body = text;
    _config.setReply(kFrequency, reply);
}

// Starts a new offer and empties both queues, but leaves the delivered total running, so it sums
// over several offers in one test.
void LocalGameServer::offerGift(unsigned feathers, unsigned lostReplies, int replyDelayMilliseconds)
{
    _gift->offered = feathers;
    _gift->lostReplies = lostReplies;
    {
        std::lock_guard<std::mutex> lock(_gift->mutex);
        _gift->untaken.clear();
        _gift->checkBodies.clear();
    }
    // The responders run on connection threads and hold their own reference, so the state lives as
    // long as they do. The server calls them under its mutex, so they run one at a time and must
    // not call back into it.
    std::shared_ptr<Gift> gift = _gift;
    _game.setResponder(kCheckEvent,
                       [gift](const LocalHttpsServer::Received&)
                       {
                           LocalHttpsServer::Reply reply;
                           reply.headers.emplace_back("Content-Type", "application/json");
                           {
                               std::lock_guard<std::mutex> lock(gift->mutex);
                               if (!gift->checkBodies.empty())
                               {
                                   reply.body = std::move(gift->checkBodies.front());
                                   gift->checkBodies.pop_front();
                                   return reply;
                               }
                           }
                           // Read once, so the test for zero and the number in the text agree even
                           // if addGift comes in between. An offer of 5 gives
                           // [{"event":"add_wing","value":5}].
                           const unsigned offered = gift->offered;
                           reply.body =
                               offered > 0
                                   ? "[{\"event\":\"add_wing\",\"value\":" + std::to_string(offered) + "}]"
                                   : "[]";
                           return reply;
                       });
    _game.setResponder(kReportEvent,
                       [gift, replyDelayMilliseconds](const LocalHttpsServer::Received&)
                       {
                           LocalHttpsServer::Reply reply;
                           {
                               std::lock_guard<std::mutex> lock(gift->mutex);
                               if (!gift->untaken.empty())
                               {
                                   // An untaken report leaves offered and delivered as they are,
                                   // so the next check offers the gift again.
                                   const Untaken fate = gift->untaken.front();
                                   gift->untaken.pop_front();
                                   reply.status = fate == Untaken::Refused ? 500 : 200;
                                   reply.body = "{\"error\":\"internal\"}";
                                   reply.hangUp = fate == Untaken::Dropped;
                                   return reply;
                               }
                           }
                           // The exchange takes and clears the offer in one step, so feathers
                           // added meanwhile are either counted now or stay for the next report.
                           // With 5 offered and 3 added, a report delivers 8 and leaves 0.
                           gift->delivered += gift->offered.exchange(0);
                           reply.delayMilliseconds = replyDelayMilliseconds;
                           reply.headers.emplace_back("Content-Type", "application/json");
                           reply.body = "{}";
                           // The gift is already counted here: after offerGift(5, 1) the first
                           // report delivers 5 and gets no answer, and the next check gets "[]".
                           if (gift->lostReplies > 0)
                           {
                               --gift->lostReplies;
                               reply.hangUp = true;
                           }
                           return reply;
                       });
}

void LocalGameServer::leaveReportsUntaken(std::vector<Untaken> fates)
{
    std::lock_guard<std::mutex> lock(_gift->mutex);
    _gift->untaken.assign(fates.begin(), fates.end());
}

void LocalGameServer::answerChecksWith(std::vector<std::string> bodies)
{
    std::lock_guard<std::mutex> lock(_gift->mutex);
    _gift->checkBodies.assign(std::make_move_iterator(bodies.begin()), std::make_move_iterator(bodies.end()));
}

std::vector<LocalHttpsServer::Received> LocalGameServer::requestsTo(const std::string& path) const
{
    std::vector<LocalHttpsServer::Received> found;
    for (const LocalHttpsServer::Received& request : _game.received())
    {
        // Compares the whole target, query included, whereas the server ignores the query when it
        // picks a reply.
        if (request.target == path)
        {
            found.push_back(request);
        }
    }
    for (const LocalHttpsServer::Received& request : _config.received())
    {
        if (request.target == path)
        {
            found.push_back(request);
        }
    }
    return found;
}

size_t LocalGameServer::requestCount() const
{
    return _game.receivedCount() + _config.receivedCount();
}

std::vector<std::pair<std::string, std::string>> LocalGameServer::parseForm(const std::string& body)
{
    std::vector<std::pair<std::string, std::string>> fields;
    size_t start = 0;
    // The bound includes body.size() so that an empty last field is kept: "a=1&b" gives (a, 1) and
    // (b, empty), "a=1&" gives (a, 1) and an empty pair. An empty body gives no fields.
    while (start <= body.size() && !body.empty())
    {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
        {
            end = body.size();
        }
        const std::string pair = body.substr(start, end - start);
        const size_t equals = pair.find('=');
        fields.emplace_back(pair.substr(0, equals),
                            equals == std::string::npos ? "" : pair.substr(equals + 1));
        start = end + 1;
    }
    return fields;
}

} // namespace qxtest
