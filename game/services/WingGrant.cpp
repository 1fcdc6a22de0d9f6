#include "game/services/WingGrant.h"

#include "engine/core/Log.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/UserDefault.h"
#include "game/savedata/CSavedataAccount.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"

#include <algorithm>
#include <cstdio>

namespace
{

constexpr const char* kHeldKey = CSavedataAccount::kHeldWingsKey;
constexpr unsigned kMaxHeld = CSavedataAccount::kMaxHeldWings;

// Not flushed here: the caller's save flushes the store together with the sections' texts, so that the
// held feathers and what they were taken from (a pending gift, the balance) change on disk as one.
void setHeldWings(unsigned amount)
{
    engine::UserDefault::getInstance()->setIntegerForKey(kHeldKey,
                                                         static_cast<int>(std::min(amount, kMaxHeld)));
}

} // namespace

unsigned getHeldWings()
{
    const int held = engine::UserDefault::getInstance()->getIntegerForKey(kHeldKey, 0);
    // The store is part of the save a player can edit: no more than the game ever holds back.
    return held > 0 ? std::min(static_cast<unsigned>(held), kMaxHeld) : 0u;
}

bool grantWings(unsigned amount)
{
    if (CSavedataUtility::sharedInstance()->addWing(amount))
    {
        return true;
    }
    const unsigned held = getHeldWings();
    const unsigned kept = std::min(amount, kMaxHeld - held);
    setHeldWings(held + kept);
    char text[320];
    if (kept == amount)
    {
        std::snprintf(text, sizeof text,
                      "天使之羽已达到持有上限，%u枚天使之羽暂时保管，持有数减少后将自动发放。", amount);
    }
    else
    {
        engine::log("Feathers: %u not held: the held feathers are at their limit", amount - kept);
        if (kept > 0)
        {
            std::snprintf(text, sizeof text,
                          "天使之羽已达到持有上限，%u枚天使之羽暂时保管，持有数减少后将自动发放。"
                          "保管数也已达到上限，其余%u枚天使之羽无法保管。",
                          kept, amount - kept);
        }
        else
        {
            std::snprintf(text, sizeof text, "天使之羽的持有数和保管数均已达到上限，这%u枚天使之羽无法保管。",
                          amount);
        }
    }
    engine::MessageBox(text, "天使之羽");
    return false;
}

unsigned grantHeldWings()
{
    CSavedataUtility* save = CSavedataUtility::sharedInstance();
    const CSavedataUser* user = save->getSavedataUser();
    const unsigned held = getHeldWings();
    const unsigned room = user->getWing() < user->getWingCap() ? user->getWingCap() - user->getWing() : 0u;
    const unsigned given = std::min(held, room);
    if (given == 0 || !save->addWing(given))
    {
        return 0;
    }
    const unsigned left = held - given;
    setHeldWings(left);
    // One save for both: its store flush moves the feathers from held to hand at once.
    save->save(false);
    char text[192];
    if (left > 0)
    {
        std::snprintf(text, sizeof text, "保管中的%u枚天使之羽已发放，仍有%u枚继续保管。", given, left);
    }
    else
    {
        std::snprintf(text, sizeof text, "保管中的%u枚天使之羽已发放。", given);
    }
    engine::MessageBox(text, "天使之羽");
    return given;
}
