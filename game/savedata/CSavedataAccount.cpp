/*
 * Copies three values between the user-defaults store and a save section, in both directions.
 * takeFromStore lets the store win, restoreToStore fills only the keys the store lacks, and
 * giveStoreValuesOf applies an encoded account text to the store without touching a live section.
 * A key counts as lacking when its string form is empty, which keeps a lost value apart from a
 * zero.
 */
#include "game/savedata/CSavedataAccount.h"

#include "engine/core/Log.h"
#include "engine/platform/UserDefault.h"
#include "game/savedata/SavedataText.h"

#include <algorithm>
#include <climits>

namespace
{

// Shared by describeFields and the presence test in giveStoreValuesOf, which must look for the
// very key that was written.
constexpr const char* kHeldWingsField = "wingheld";

bool storeHas(engine::UserDefault* store, const char* key)
{
    return !store->getStringForKey(key).empty();
}

// Store integers are signed; the values kept here never go below 0 nor past their cap.
uint32_t storeCount(engine::UserDefault* store, const char* key, uint32_t cap)
{
    const int value = store->getIntegerForKey(key, 0);
    // The sign is tested before the cast, or a negative number would turn huge and come out as the
    // cap: -5 gives 0, and 1200000 with a cap of 1000000 gives 1000000.
    return value > 0 ? std::min(static_cast<uint32_t>(value), cap) : 0u;
}

} // namespace

CSavedataAccount::CSavedataAccount() = default;

void CSavedataAccount::describeFields(FieldIO& io)
{
    io.field("userid", mUserId);
    io.field(kHeldWingsField, mHeldWings, kMaxHeldWings);
    io.field("iapvalue", mPurchaseValue, kMaxPurchaseValue);
}

void CSavedataAccount::takeFromStore()
{
    engine::UserDefault* store = engine::UserDefault::getInstance();
    if (!store)
    {
        return;
    }
    if (storeHas(store, kUserIdKey))
    {
        const std::string id = store->getStringForKey(kUserIdKey);
        if (id != mUserId)
        {
            mUserId = id;
            markDirty();
        }
    }
    const auto take = [&](const char* key, uint32_t& target, uint32_t cap)
    {
        // Without the presence test a lost key would read as 0 and wipe the copy that
        // restoreToStore needs.
        if (storeHas(store, key) && storeCount(store, key, cap) != target)
        {
            target = storeCount(store, key, cap);
            markDirty();
        }
    };
    take(kHeldWingsKey, mHeldWings, kMaxHeldWings);
    take(kPurchaseValueKey, mPurchaseValue, kMaxPurchaseValue);
}

unsigned CSavedataAccount::restoreToStore()
{
    engine::UserDefault* store = engine::UserDefault::getInstance();
    if (!store)
    {
        return 0;
    }
    unsigned restored = 0;
    if (!mUserId.empty() && !storeHas(store, kUserIdKey))
    {
        store->setStringForKey(kUserIdKey, mUserId);
        ++restored;
    }
    const auto restore = [&](const char* key, uint32_t value)
    {
        // A zero is not put back, since an absent key already reads as 0.
        if (value > 0 && !storeHas(store, key))
        {
            store->setIntegerForKey(key, static_cast<int>(value > INT_MAX ? INT_MAX : value));
            ++restored;
        }
    };
    restore(kHeldWingsKey, mHeldWings);
    restore(kPurchaseValueKey, mPurchaseValue);
    if (restored > 0)
    {
        // The values themselves are never logged: one of them identifies the player.
        engine::log("Savedata: %u value(s) the user-defaults store had lost were put back from %s", restored,
                    getFileName().c_str());
        store->flush();
    }
    return restored;
}

bool CSavedataAccount::giveStoreValuesOf(const std::string& text)
{
    engine::UserDefault* store = engine::UserDefault::getInstance();
    FieldMap fields;
    if (!store || savedatatext::decode(text, fields) != savedatatext::DecodeResult::Ok)
    {
        return false;
    }
    CSavedataAccount saved;
    // The const map selects the reading constructor; a mutable one would make describeFields write
    // into it.
    FieldIO io(static_cast<const FieldMap&>(fields));
    saved.describeFields(io);
    bool changed = false;
    if (!saved.mUserId.empty() && store->getStringForKey(kUserIdKey) != saved.mUserId)
    {
        store->setStringForKey(kUserIdKey, saved.mUserId);
        changed = true;
    }
    // A text without the key (an earlier build's) says nothing of the held feathers.
    const int held = static_cast<int>(saved.mHeldWings);
    // Compared with the raw integer, so a negative or over-cap store value is replaced too. The
    // count may go down: 500 in the store and 200 in the text gives 200.
    if (fields.count(kHeldWingsField) != 0 && store->getIntegerForKey(kHeldWingsKey, 0) != held)
    {
        store->setIntegerForKey(kHeldWingsKey, held);
        changed = true;
    }
    // Only a larger total is taken: a store at 500 ignores 300 but takes 800.
    if (saved.mPurchaseValue > storeCount(store, kPurchaseValueKey, kMaxPurchaseValue))
    {
        store->setIntegerForKey(kPurchaseValueKey, static_cast<int>(saved.mPurchaseValue));
        changed = true;
    }
    return changed;
}
