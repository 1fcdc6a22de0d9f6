#pragma once

#include "game/savedata/CSavedataBase.h"

#include <climits>
#include <cstdint>
#include <string>

// A copy of the values whose home is the user-defaults store: the player's id at the game server, the
// feathers held back at the cap and the total bought. A damaged or blocked store would otherwise lose them
// (and the game would sign in as a new player each start), while the sections survive in their files.
// The store stays where they are read and written; the section follows it at each save and gives back
// what the store lacks at load. Stored as "account.dat".
class CSavedataAccount : public CSavedataBase
{
public:
    // The store's keys of the three values.
    static constexpr const char* kUserIdKey = "UUID";
    static constexpr const char* kHeldWingsKey = "wing_held";
    static constexpr const char* kPurchaseValueKey = "iap_value";
    // The most feathers held back, and the largest total bought the store's integer holds.
    static constexpr uint32_t kMaxHeldWings = 1000000;
    static constexpr uint32_t kMaxPurchaseValue = INT_MAX;

    CSavedataAccount();

    void describeFields(FieldIO& io) override;
    std::string getFileName() const override { return "account.dat"; }

    // Takes the values the store holds (marks dirty when one changed); a value the store lacks is kept.
    void takeFromStore();
    // Puts back into the store every value it lacks and this section holds, and flushes it. The number of
    // values put back.
    unsigned restoreToStore();
    // Gives the store the values of an account text a save journal holds (the save a load finishes, which
    // may not have reached the store): the held feathers as they are, the id when the text has one and the
    // total bought when larger (it only grows). Not flushed. True when a value of the store changed.
    static bool giveStoreValuesOf(const std::string& text);

    const std::string& getUserId() const { return mUserId; }
    uint32_t getHeldWings() const { return mHeldWings; }
    uint32_t getPurchaseValue() const { return mPurchaseValue; }

private:
    std::string mUserId;
    uint32_t mHeldWings = 0;
    uint32_t mPurchaseValue = 0;
};
