#pragma once

#include "engine/core/Ref.h"
#include "game/common/TSingleton.h"
#include "game/services/CTarvilopServerManager.h"

#include <picojson.h>

#include <string>

// The game's logic around its server: the login with the player's facts, the gift flow (event check, event
// report, grant), the load-error report and the interstitial-frequency fetch. Main thread.
//
// The server forgets a gift when it takes the report, so the gift is saved as pending ("supportmoney")
// before the report goes out, and granted on the reply. One still pending at a later login (its reply was
// lost, or the grant was never saved) is settled by that login's check: what the server offers then tells
// whether it counted the pending gift, and only an answer that is a gift list may tell it
// (onCheckEventResponse).
class CQuoraxServerSystem : public engine::Ref, public TSingleton<CQuoraxServerSystem>
{
public:
    CQuoraxServerSystem();
    ~CQuoraxServerSystem() override;

    void login();
    void updateInterstitialFrequency();
    void reportLoadError(const char* value);

    void onLoginResponse(bool ok, const picojson::value& reply);
    void onCheckEventResponse(bool ok, const picojson::value& reply);
    void onReportEventResponse(bool ok, const picojson::value& reply);
    void onReportErrorResponse(bool ok, const picojson::value& reply);

    // The info text of a login: rank, mean recovery rate in percent, feathers bought.
    static std::string buildLoginInfo();
    // The "add_wing" values of an event-check reply, each clamped to 0..9999, summed and capped at 9999;
    // `asked`, when given, receives the whole feathers offered before the caps.
    static unsigned sumGiftValues(const picojson::value& reply, double* asked = nullptr);
    // An event-check reply that is a gift list: an array of objects, or one object, each with an "event"
    // that is a string, each "add_wing" with a "value" that is a finite number of at least 0; {} and []
    // offer nothing.
    static bool isWellFormedGiftList(const picojson::value& reply);
    // The frequency text's leading unsigned number (0 when there is none).
    static unsigned parseFrequency(const std::string& text);

    CTarvilopServerManager* getServerManager() const { return mpServerManager; }

private:
    // Saves, then reports the pending gift; false (nothing sent) when the save cannot hold it.
    bool reportPendingGift();
    // Grants the pending gift and ends it in one save, then tells the player.
    void grantPendingGift();

    CTarvilopServerManager* mpServerManager = nullptr;
};
