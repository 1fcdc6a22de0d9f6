/*
 * Passes store requests from the game to the installed store and its answers back to one delegate,
 * both borrowed pointers. A request raises the busy flag through beginProcess; finishProcess must
 * follow before the result is reported, and the refusals made here keep that same order. With no
 * delegate set, a successful purchase is granted by the manager itself, while other results are
 * dropped. Granting updates feathers, the ad setting and the purchase total before one save.
 */
#include "game/services/CPurchaseManager.h"

#include "engine/core/Log.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/UserDefault.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseGameParameter.h"
#include "game/savedata/CSavedataAccount.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/services/Analytics.h"
#include "game/services/WingGrant.h"

#include <chrono>
#include <climits>
#include <cstdio>

namespace
{

CStoreService* s_store = nullptr;

// The function-local static is built on first use, so setting the clock does not depend on the
// initialization order of other globals.
std::function<double()>& testClock()
{
    static std::function<double()> value;
    return value;
}

double now()
{
    if (testClock())
    {
        return testClock()();
    }
    using namespace std::chrono;
    // The steady clock does not jump when the device's date is changed, so a wait is measured by
    // elapsed time alone.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

const char* const kProductIds[CPurchaseManager::kProductCount] = {
    "tarvilopeng.quorax.01",
    "tarvilopeng.quorax.02",
    "tarvilopeng.quorax.03",
    "tarvilopeng.quorax.04",
};

} // namespace

void setStoreService(CStoreService* store)
{
    s_store = store;
}

CStoreService* getStoreService()
{
    return s_store;
}

CPurchaseManager::CPurchaseManager() = default;

void CPurchaseManager::setClock(std::function<double()> value)
{
    testClock() = std::move(value);
}

const char* CPurchaseManager::getProductId(unsigned pack)
{
    return pack < kProductCount ? kProductIds[pack] : "";
}

unsigned CPurchaseManager::getProductFeathers(unsigned pack)
{
    if (pack >= kProductCount)
    {
        return 0;
    }
    // The pack index doubles as the ShopWingKind value, so the order of the product ids must match
    // that enum.
    return CDatabase::sharedDatabaseGameParameter()->getWingPackAmount(static_cast<ShopWingKind>(pack));
}

int CPurchaseManager::findProduct(const std::string& productId)
{
    for (unsigned pack = 0; pack < kProductCount; ++pack)
    {
        if (productId == kProductIds[pack])
        {
            return static_cast<int>(pack);
        }
    }
    return -1;
}

void CPurchaseManager::beginProcess()
{
    mBusy = true;
    // A new operation restarts the time-out, even if an earlier one is still marked busy.
    mBusySince = now();
    if (mpDelegate)
    {
        mpDelegate->onProcessStart();
    }
}

void CPurchaseManager::finishProcess()
{
    if (mpDelegate)
    {
        mpDelegate->onProcessEnd();
    }
    // Cleared after the delegate's callback, so isBusy can still answer true inside onProcessEnd.
    mBusy = false;
}

bool CPurchaseManager::isBusy()
{
    // The query itself ends a stale wait: at 59.9 seconds it still answers true, from 60 on it
    // clears the flag. The delegate gets no onProcessEnd for this, and a late answer from the
    // store is still handled.
    if (mBusy && now() - mBusySince >= kBusyTimeout)
    {
        engine::log("Store: an operation has had no answer for %.0f s; no longer waiting for it",
                    kBusyTimeout);
        mBusy = false;
    }
    return mBusy;
}

void CPurchaseManager::setup()
{
    // Nothing is waited for here; the delegate just sees the same start and end pair as for other
    // operations before the result.
    beginProcess();
    finishProcess();
    if (!mpDelegate)
    {
        return;
    }
    if (s_store && s_store->canMakePayments())
    {
        mpDelegate->onSetupSuccess();
    }
    else
    {
        mpDelegate->onSetupFail();
    }
}

void CPurchaseManager::loadProducts(const std::vector<std::string>& productIds)
{
    beginProcess();
    if (!s_store)
    {
        finishProcess();
        onProductPricesLoadFail();
        return;
    }
    s_store->loadProducts(productIds);
}

void CPurchaseManager::startPayment(const std::string& productId)
{
    if (productId.empty())
    {
        return;
    }
    beginProcess();
    const int pack = findProduct(productId);
    // An id that matches no pack skips the cap check and goes on to the store.
    if (pack >= 0)
    {
        const CSavedataUser* user = CSavedataUtility::sharedSavedataUser();
        // Holding 9950, a pack of 49 reaches exactly 9999 and is allowed, while one of 50 is
        // refused. The sum is taken in 64 bits so that it cannot wrap around and slip under the
        // limit.
        if (static_cast<unsigned long long>(user->getWing()) +
                getProductFeathers(static_cast<unsigned>(pack)) >
            9999ull)
        {
            finishProcess();
            engine::MessageBox("天使之羽的持有数将超过上限（9999枚），请先使用一些再购入。", "天使之羽");
            onPurchaseFail(productId);
            return;
        }
    }
    if (!s_store)
    {
        finishProcess();
        onPurchaseFail(productId);
        return;
    }
    s_store->startPayment(productId);
}

bool CPurchaseManager::grantPurchase(const std::string& productId, unsigned* feathers, bool* fitted)
{
    const int pack = findProduct(productId);
    if (pack < 0)
    {
        engine::log("Store: a purchase of an unknown product was not granted");
        return false;
    }
    const unsigned amount = getProductFeathers(static_cast<unsigned>(pack));
    if (feathers)
    {
        *feathers = amount;
    }
    // False means the feathers are held back, not lost, so the steps below run either way: the
    // pack has been paid for.
    const bool added = grantWings(amount);
    if (fitted)
    {
        *fitted = added;
    }
    CSavedataUtility::sharedSavedataConfig()->setAd(false);
    engine::UserDefault* defaults = engine::UserDefault::getInstance();
    // Added in 64 bits and capped at INT_MAX when stored: 2147483600 plus 100 is kept as
    // 2147483647 instead of overflowing.
    const long long total =
        static_cast<long long>(defaults->getIntegerForKey(CSavedataAccount::kPurchaseValueKey, 0)) + amount;
    defaults->setIntegerForKey(CSavedataAccount::kPurchaseValueKey,
                               static_cast<int>(total > INT_MAX ? INT_MAX : total));
    // The total goes into the store with the feathers, in the one save (and its journal) that writes both.
    CSavedataUtility::sharedInstance()->save(true);
    sendAnalyticsEvent("游戏内课金", "购入", "", static_cast<int>(amount));
    return true;
}

void CPurchaseManager::onPurchaseSuccess(const std::string& productId)
{
    if (mpDelegate)
    {
        // The delegate takes over the grant completely; returning here keeps the pack from being
        // granted twice.
        mpDelegate->onPurchaseSuccess(productId);
        return;
    }
    // The shop was closed before the store answered: the product is paid for, so it is granted here.
    unsigned amount = 0;
    bool fitted = false;
    // Feathers held at the cap bring up no message, since the player's count has not risen.
    if (grantPurchase(productId, &amount, &fitted) && fitted)
    {
        char text[128];
        std::snprintf(text, sizeof text, "得到了%u枚天使之羽！", amount);
        engine::MessageBox(text, nullptr);
    }
}

void CPurchaseManager::onPurchaseFail(const std::string& productId)
{
    if (mpDelegate)
    {
        mpDelegate->onPurchaseFail(productId);
    }
}

void CPurchaseManager::onProductPricesLoadSuccess(const std::vector<std::string>& prices)
{
    if (!mpDelegate)
    {
        return;
    }
    std::vector<std::string> shown;
    shown.reserve(prices.size());
    for (const std::string& price : prices)
    {
        // The full-width yen sign is swapped for the half-width one: "￥120" is shown as "¥120".
        shown.push_back(replaceAll(price, "￥", "¥"));
    }
    mpDelegate->onProductPricesLoadSuccess(shown);
}

void CPurchaseManager::onProductPricesLoadFail()
{
    if (mpDelegate)
    {
        mpDelegate->onProductPricesLoadFail();
    }
}

void CPurchaseManager::onRestoreSuccess(const std::string& /*productId*/)
{
    // Feather packs are consumed when bought: a restored transaction is never a new purchase.
    engine::log("Store: a restored transaction grants nothing (every product is consumable)");
}

void CPurchaseManager::onRestoreFail()
{
    if (mpDelegate)
    {
        mpDelegate->onRestoreFail();
    }
}
