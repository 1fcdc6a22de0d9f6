#include "game/services/CQuoraxServerSystem.h"

#include "engine/core/Log.h"
#include "engine/core/Utils.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/UserDefault.h"
#include "game/common/Utility.h"
#include "game/savedata/CSavedataAccount.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/services/GameSettings.h"
#include "game/services/WingGrant.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

CQuoraxServerSystem::CQuoraxServerSystem() : mpServerManager(new CTarvilopServerManager()) {}

CQuoraxServerSystem::~CQuoraxServerSystem()
{
    mpServerManager->release();
}

std::string CQuoraxServerSystem::buildLoginInfo()
{
    CSavedataUtility* save = CSavedataUtility::sharedInstance();
    const unsigned percent = engine::saturatingCast<unsigned>(save->getTotalRecoveryRate().first * 100.0f);
    const int bought =
        engine::UserDefault::getInstance()->getIntegerForKey(CSavedataAccount::kPurchaseValueKey, 0);
    char info[256];
    std::snprintf(info, sizeof info, "等级: %u, 再生率 %u, 购入羽毛: %d",
                  CSavedataUtility::sharedSavedataUser()->getRank(), percent, bought);
    return info;
}

void CQuoraxServerSystem::login()
{
    // Feathers held back at the cap are given as soon as they fit.
    grantHeldWings();
    if (mpServerManager->isBusy())
    {
        return;
    }
    mpServerManager->login(this, server_reply_selector(CQuoraxServerSystem::onLoginResponse),
                           buildLoginInfo());
}

void CQuoraxServerSystem::onLoginResponse(bool ok, const picojson::value& reply)
{
    if (!ok || !reply.is<picojson::object>() || !reply.contains("support_id"))
    {
        return;
    }
    const picojson::value& id = reply.get("support_id");
    CSavedataUser* user = CSavedataUtility::sharedSavedataUser();
    user->setSupportId(id.is<std::string>() ? id.get<std::string>() : id.to_str());
    if (mpServerManager->isBusy())
    {
        return;
    }
    mpServerManager->checkEvent(this, server_reply_selector(CQuoraxServerSystem::onCheckEventResponse));
}

bool CQuoraxServerSystem::reportPendingGift()
{
    // The server forgets the gift when it takes the report: the save must hold it first.
    CSavedataUtility::sharedInstance()->save(true);
    if (CSavedataUtility::sharedSavedataUser()->isDirty())
    {
        engine::log("GameServer: the gift is not reported: it cannot be saved");
        return false;
    }
    mpServerManager->reportEvent(this, server_reply_selector(CQuoraxServerSystem::onReportEventResponse));
    return true;
}

unsigned CQuoraxServerSystem::sumGiftValues(const picojson::value& reply, double* asked)
{
    picojson::array list;
    if (reply.is<picojson::object>())
    {
        list.push_back(reply);
    }
    else if (reply.is<picojson::array>())
    {
        list = reply.get<picojson::array>();
    }
    unsigned sum = 0;
    double total = 0.0;
    for (const picojson::value& element : list)
    {
        if (!element.is<picojson::object>() || !element.contains("event") || !element.contains("value"))
        {
            continue;
        }
        const picojson::value& event = element.get("event");
        const picojson::value& value = element.get("value");
        if (!event.is<std::string>() || event.get<std::string>() != "add_wing" || !value.is<double>())
        {
            continue;
        }
        const double amount = value.get<double>();
        if (amount >= 1.0)
        {
            total += std::floor(amount);
        }
        sum =
            std::min(sum + CSavedataUtility::clampOutsideAmount(amount), CSavedataUtility::kMaxOutsideAmount);
    }
    if (asked != nullptr)
    {
        *asked = total;
    }
    return sum;
}

bool CQuoraxServerSystem::isWellFormedGiftList(const picojson::value& reply)
{
    const auto wellFormed = [](const picojson::value& element)
    {
        if (!element.is<picojson::object>() || !element.contains("event"))
        {
            return false;
        }
        const picojson::value& event = element.get("event");
        if (!event.is<std::string>())
        {
            return false;
        }
        if (event.get<std::string>() != "add_wing")
        {
            return true;
        }
        const picojson::value& value = element.get("value");
        return value.is<double>() && std::isfinite(value.get<double>()) && value.get<double>() >= 0.0;
    };
    if (reply.is<picojson::object>())
    {
        return reply.get<picojson::object>().empty() || wellFormed(reply);
    }
    if (!reply.is<picojson::array>())
    {
        return false;
    }
    const picojson::array& list = reply.get<picojson::array>();
    return std::all_of(list.begin(), list.end(), wellFormed);
}

void CQuoraxServerSystem::onCheckEventResponse(bool ok, const picojson::value& reply)
{
    CSavedataUser* user = CSavedataUtility::sharedSavedataUser();
    const unsigned pending = user->getSupportMoney();
    // With a gift pending, an answer that reads as "nothing offered" grants it: only a gift list can say so.
    if (!ok || (pending > 0 && !isWellFormedGiftList(reply)))
    {
        if (ok)
        {
            engine::log("GameServer: the event check's answer is no gift list; the pending gift waits");
        }
        return;
    }
    double asked = 0.0;
    const unsigned offered = sumGiftValues(reply, &asked);
    if (asked > offered)
    {
        // The report tells the server that all of it was delivered.
        engine::log("GameServer: the event check offers %.15g feathers; %u are taken and %.15g cut", asked,
                    offered, asked - offered);
    }
    // A gift pending was saved and reported, and its grant never came: what the server offers now tells
    // whether it took that report. Nothing: it did, so the gift is the player's. Less than the pending
    // amount: it did (it would offer at least that much otherwise), and the offer is a new gift, granted on
    // its own report: pending never holds a counted gift and an uncounted one together. As much or more:
    // the offer may hold the pending gift (not counted) or be new (the pending one counted), which the
    // server's answers cannot tell apart; the offer alone is taken, so that nothing is granted that the
    // server has not confirmed.
    if (pending > 0 && offered < pending)
    {
        // Its own save first: a kill before the new gift is saved as pending finds the old one either still
        // pending (granted at the next check, which offers the new one again) or granted, never both.
        grantPendingGift();
    }
    if (offered == 0)
    {
        return;
    }
    const unsigned before = user->getSupportMoney();
    user->setSupportMoney(offered);
    if (mpServerManager->isBusy() || !reportPendingGift())
    {
        // The server was not told: it offers these feathers again at the next check.
        user->setSupportMoney(before);
    }
}

void CQuoraxServerSystem::onReportEventResponse(bool ok, const picojson::value& /*reply*/)
{
    if (!ok)
    {
        // The gift stays pending in the save; the next login's check settles it.
        return;
    }
    grantPendingGift();
}

void CQuoraxServerSystem::grantPendingGift()
{
    // The grant and the end of the pending gift are one change of the user section, written as one: a save
    // that fails, or a kill before it, leaves the gift pending on disk for the next start, never granted
    // twice. Feathers held at the cap are kept in the user-defaults store, which the same save flushes.
    CSavedataUser* user = CSavedataUtility::sharedSavedataUser();
    const unsigned gift = user->getSupportMoney();
    user->setSupportMoney(0);
    const bool granted = grantWings(gift);
    CSavedataUtility::sharedSavedataConfig()->setAd(false);
    CSavedataUtility::sharedInstance()->save(true);
    if (granted)
    {
        char text[128];
        std::snprintf(text, sizeof text, "Murvet支援赠与了%u枚天使之羽。", gift);
        engine::MessageBox(text, "Murvet Support");
    }
}

void CQuoraxServerSystem::onReportErrorResponse(bool /*ok*/, const picojson::value& /*reply*/) {}

void CQuoraxServerSystem::reportLoadError(const char* value)
{
    if (mpServerManager->isBusy())
    {
        return;
    }
    mpServerManager->reportError("load_error", value ? value : "", this,
                                 server_reply_selector(CQuoraxServerSystem::onReportErrorResponse));
}

unsigned CQuoraxServerSystem::parseFrequency(const std::string& text)
{
    return string2value<uint32_t>(text);
}

void CQuoraxServerSystem::updateInterstitialFrequency()
{
    engine::network::HttpClient* client = engine::network::HttpClient::getInstance();
    if (!client)
    {
        return;
    }
    auto* request = new engine::network::HttpRequest();
    request->setRequestType(engine::network::HttpRequest::Type::GET);
    request->setUrl(gamesettings::get(gamesettings::kConfigHostURL) + "/interstitial_frequency.txt");
    request->setResponseCallback(
        [](engine::network::HttpClient*, engine::network::HttpResponse* response)
        {
            if (!response || !response->isSucceed())
            {
                return;
            }
            const std::vector<char>& data = response->responseData();
            CSavedataUtility::sharedSavedataConfig()->setPopFreq(
                parseFrequency(std::string(data.begin(), data.end())));
        });
    client->send(request);
    request->release();
}
