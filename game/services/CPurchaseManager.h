#pragma once

#include "game/common/TSingleton.h"

#include <functional>
#include <string>
#include <vector>

// What the store reports back to the one listener (the shop menu while it is open).
class CPurchaseDelegate
{
public:
    virtual ~CPurchaseDelegate() = default;
    virtual void onSetupSuccess() = 0;
    virtual void onSetupFail() = 0;
    virtual void onPurchaseSuccess(std::string productId) = 0;
    // An empty id when a restore failed.
    virtual void onPurchaseFail(std::string productId) = 0;
    virtual void onProductPricesLoadSuccess(const std::vector<std::string>& prices) = 0;
    virtual void onProductPricesLoadFail() = 0;
    virtual void onRestoreSuccess(std::string productId) = 0;
    virtual void onRestoreFail() = 0;
    virtual void onProcessStart() = 0;
    virtual void onProcessEnd() = 0;
};

// The platform's store as the game drives it. The game shell installs its store (`setStoreService`);
// without one the store refuses payments. Results come back through CPurchaseManager on the main thread:
// refusals at once, inside the call; everything else later.
class CStoreService
{
public:
    virtual ~CStoreService() = default;
    virtual bool canMakePayments() = 0;
    // Answers with CPurchaseManager::finishProcess and then onProductPricesLoadSuccess or ...Fail.
    virtual void loadProducts(const std::vector<std::string>& productIds) = 0;
    // Answers with finishProcess and then onPurchaseSuccess or onPurchaseFail.
    virtual void startPayment(const std::string& productId) = 0;
};

// The game's store bridge: forwards requests to the installed store and passes results to the delegate.
// Its busy flag tells the application's background work that a store operation runs; an operation the
// store never resolves stops counting as busy after `kBusyTimeout` seconds of real time, so that it
// cannot keep the game from saving when it goes to the background.
class CPurchaseManager : public TSingleton<CPurchaseManager>
{
public:
    static constexpr double kBusyTimeout = 60.0;
    static constexpr unsigned kProductCount = 4;

    CPurchaseManager();

    void setDelegate(CPurchaseDelegate* delegate) { mpDelegate = delegate; }
    CPurchaseDelegate* getDelegate() const { return mpDelegate; }

    void setup();
    void prepareProductRequest() {}
    void loadProducts(const std::vector<std::string>& productIds);
    // Refused at once (onPurchaseFail) when the pack's feathers would pass the cap: nothing is paid then.
    void startPayment(const std::string& productId);
    void finishProcess();

    void onPurchaseSuccess(const std::string& productId);
    void onPurchaseFail(const std::string& productId);
    void onProductPricesLoadSuccess(const std::vector<std::string>& prices);
    void onProductPricesLoadFail();
    // Restores never grant: every product is consumable.
    void onRestoreSuccess(const std::string& productId);
    void onRestoreFail();

    bool isBusy();

    // Grants a bought pack: its feathers (held when they would pass the cap), ads off, every section saved,
    // the total bought ("iap_value") raised and the analytics event sent. False for an id of no pack.
    // The shop calls it on a purchase; without a shop the manager does. feathers: the pack's amount;
    // fitted: whether they were added now (false when held at the cap).
    static bool grantPurchase(const std::string& productId, unsigned* feathers = nullptr,
                              bool* fitted = nullptr);

    // The pack's store id and feathers; the index of an id (-1 for none).
    static const char* getProductId(unsigned pack);
    static unsigned getProductFeathers(unsigned pack);
    static int findProduct(const std::string& productId);

    // Tests run the busy time-out on their own clock (seconds); an empty function restores real time.
    static void setClock(std::function<double()> clock);

private:
    void beginProcess();

    CPurchaseDelegate* mpDelegate = nullptr;
    bool mBusy = false;
    double mBusySince = 0.0;
};

// The store the game shell installed (borrowed; null restores the built-in refusal).
void setStoreService(CStoreService* store);
CStoreService* getStoreService();
