#pragma once

#include "tests/support/LocalHttpsServer.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace qxtest
{

// The game's server for tests: an HTTPS server on 127.0.0.1 with the test certificate answering the four
// game-server paths with scripted replies, and a plain HTTP server standing for the configuration host that
// serves the interstitial frequency. `start` points the game's settings at both (and trusts the test CA for
// the game server only through the settings); the destructor stops them and removes those settings.
class LocalGameServer
{
public:
    static constexpr const char* kLogin = "/main/login";
    static constexpr const char* kCheckEvent = "/main/check/event";
    static constexpr const char* kReportEvent = "/main/report/event";
    static constexpr const char* kReportError = "/main/report/error";
    static constexpr const char* kFrequency = "/interstitial_frequency.txt";

    enum class Failure
    {
        Status500,
        NotJson,
        // Holds the reply back for the given time (the stall ends early when the server stops).
        Stall,
    };

    LocalGameServer();
    ~LocalGameServer();
    LocalGameServer(const LocalGameServer&) = delete;
    LocalGameServer& operator=(const LocalGameServer&) = delete;

    bool start();
    void stop();

    // A 200 reply with the JSON text.
    void setJsonReply(const std::string& path, const std::string& json);
    void setFailure(const std::string& path, Failure failure, int stallMilliseconds = 0);
    void setFrequencyText(const std::string& text);
    // The gift as the real server keeps it: every event check offers `feathers` ("add_wing") until an event
    // report is taken, which forgets the gift and replies "{}" after `replyDelayMilliseconds`; the first
    // `lostReplies` reports are taken and their replies lost (the connection closes unanswered). Replaces
    // the replies of both paths.
    void offerGift(unsigned feathers, unsigned lostReplies = 0, int replyDelayMilliseconds = 0);
    // What the gift server offers now.
    unsigned giftOffered() const { return _gift->offered; }
    // A new gift, added to what the server offers.
    void addGift(unsigned feathers) { _gift->offered += feathers; }
    // All the feathers the server counted as delivered: what it offered when it took each report.
    unsigned giftDelivered() const { return _gift->delivered; }
    // How the gift server meets a report it does not take: it keeps the gift and offers it again.
    enum class Untaken
    {
        // Answered with HTTP 500.
        Refused,
        // The connection closed unanswered.
        Dropped,
    };
    // The next reports, one each in order, are not taken; later ones are taken again. Set after offerGift,
    // which clears it, as it clears answerChecksWith.
    void leaveReportsUntaken(std::vector<Untaken> fates);
    // The next checks, one each in order, are answered 200 with these bodies as they stand instead of the
    // gift; later ones offer the gift again.
    void answerChecksWith(std::vector<std::string> bodies);

    // Requests received on that path, oldest first.
    std::vector<LocalHttpsServer::Received> requestsTo(const std::string& path) const;
    size_t requestCount() const;

    // A raw form body split on '&' and then on the first '='; no decoding.
    static std::vector<std::pair<std::string, std::string>> parseForm(const std::string& body);

    LocalHttpsServer& gameServer() { return _game; }
    LocalHttpsServer& configHost() { return _config; }

private:
    struct Gift
    {
        std::atomic<unsigned> offered{0};
        std::atomic<unsigned> lostReplies{0};
        std::atomic<unsigned> delivered{0};
        std::mutex mutex;
        std::deque<Untaken> untaken;
        std::deque<std::string> checkBodies;
    };

    LocalHttpsServer _game;
    LocalHttpsServer _config;
    std::shared_ptr<Gift> _gift = std::make_shared<Gift>();
};

} // namespace qxtest
