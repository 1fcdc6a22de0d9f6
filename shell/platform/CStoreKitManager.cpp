/*
 * Plays the store for the game, with delayed answers coming back through CPurchaseManager from
 * timers on the Director's scheduler. A products request matches the asked ids against the
 * scripted catalogue and keeps the result. A payment is accepted only for a product in that
 * result, so loading must succeed before buying. Accepted payments wait in a queue until an
 * outcome turns them into a batch of finished transactions. Payments and restores share one
 * processing flag, so a second one that overlaps the first is refused.
 */
#include "shell/platform/CStoreKitManager.h"

#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/director/Director.h"
#include "engine/platform/PlatformSettings.h"

#include <cmath>
#include <cstdlib>

namespace
{

constexpr const char* kRequestKey = "store-products-request";
constexpr const char* kTimeoutKey = "store-products-timeout";

// What the store stand-in answers when nothing else is set: the four packs at local prices, in the store's
// own form (the fullwidth yen sign). It answers prices even where payments are not allowed, as a store does.
std::vector<CStoreKitManager::Product> defaultCatalogue()
{
    static const char* const kPrices[CPurchaseManager::kProductCount] = {"￥6", "￥30", "￥68", "￥128"};
    std::vector<CStoreKitManager::Product> products;
    for (unsigned pack = 0; pack < CPurchaseManager::kProductCount; ++pack)
    {
        products.push_back({CPurchaseManager::getProductId(pack), kPrices[pack]});
    }
    return products;
}

CPurchaseManager* purchases()
{
    return TSingleton<CPurchaseManager>::getInstance();
}

} // namespace

CStoreKitManager* CStoreKitManager::sharedInstance()
{
    static CStoreKitManager* instance = new CStoreKitManager();
    return instance;
}

CStoreKitManager::CStoreKitManager() : mCatalogue(defaultCatalogue()) {}

// Timers go first, since their steps capture this object. The serials restart at 0, so a leftover
// answer numbered 1 would otherwise match the next request, which is also numbered 1.
void CStoreKitManager::reset()
{
    if (engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler())
    {
        scheduler->unscheduleAllForTarget(this);
    }
    *this = CStoreKitManager();
}

void CStoreKitManager::loadScriptFromSettings()
{
    using engine::PlatformSettings;
    mPaymentsAllowed = PlatformSettings::getValue("StorePaymentsAllowed", "0") == "1";
    const std::string outcome = PlatformSettings::getValue("StoreOutcome", "purchased");
    // Text that matches none of the names, such as a misspelling, counts as purchased.
    mOutcome = outcome == "failed"         ? Outcome::Failed
               : outcome == "cancelled"    ? Outcome::Cancelled
               : outcome == "unidentified" ? Outcome::Unidentified
               : outcome == "pending"      ? Outcome::Pending
                                           : Outcome::Purchased;
    const std::string answer = PlatformSettings::getValue("StoreProductsAnswer", "answer");
    mProductsAnswer = answer == "none"    ? ProductsAnswer::NoResponse
                      : answer == "never" ? ProductsAnswer::Never
                                          : ProductsAnswer::Answer;
    const float delay = std::strtof(PlatformSettings::getValue("StoreResponseDelay", "0.5").c_str(), nullptr);
    // A delay below 0, above 60 or not finite falls back to 0.5, so "-1" and "90" both give 0.5.
    // Text that is no number parses as 0, which is accepted.
    mResponseDelay = std::isfinite(delay) && delay >= 0.0f && delay <= 60.0f ? delay : 0.5f;

    std::string ids;
    if (PlatformSettings::getValue("StoreProducts", ids))
    {
        std::vector<Product> catalogue;
        size_t start = 0;
        // For "a,,b" (size 4) the pieces are "a", an empty one that is skipped, and "b" from start
        // 3; start then becomes 5 and the loop ends.
        while (start <= ids.size())
        {
            size_t comma = ids.find(',', start);
            if (comma == std::string::npos)
            {
                comma = ids.size();
            }
            const std::string id = ids.substr(start, comma - start);
            if (!id.empty())
            {
                catalogue.push_back({id, "￥0"});
            }
            start = comma + 1;
        }
        mCatalogue = catalogue;
    }
    // Runs after the catalogue is chosen, so price settings reach the default packs as well as the
    // listed ids, which otherwise stay at "￥0".
    for (Product& product : mCatalogue)
    {
        // The form that writes into the string: an absent setting leaves the price as it is.
        PlatformSettings::getValue("StorePrice." + product.id, product.price);
    }
}

// Without a scheduler the step is dropped and does not run later. The key is what lets
// cancelRequest() find a products timer again.
void CStoreKitManager::after(float seconds, const std::string& key, std::function<void()> step)
{
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    if (!scheduler)
    {
        return;
    }
    scheduler->schedule([step](float) { step(); }, this, seconds, 0, 0.0f, false, key);
}

void CStoreKitManager::cancelRequest()
{
    if (engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler())
    {
        scheduler->unschedule(kRequestKey, this);
        scheduler->unschedule(kTimeoutKey, this);
    }
    // Serials are handed out from 1 upwards, so 0 matches no answer and makes a late time-out
    // return early.
    mRequestSerial = 0;
}

void CStoreKitManager::loadProducts(const std::vector<std::string>& productIds)
{
    cancelRequest();
    const uint64_t serial = ++mNextSerial;
    mRequestSerial = serial;
    if (mProductsAnswer != ProductsAnswer::Never)
    {
        after(mResponseDelay, kRequestKey,
              [this, serial, productIds] { answerProducts(serial, productIds); });
    }
    // The time-out is set whatever the script says. It is the only answer in the Never case, and
    // it also beats a slow store: with a delay of 20 seconds the request fails at 10.
    after(kProductsRequestTimeout, kTimeoutKey, [this] { onRequestTimedOut(); });
}

void CStoreKitManager::answerProducts(uint64_t serial, const std::vector<std::string>& productIds)
{
    if (serial != mRequestSerial)
    {
        return;
    }
    // The request is ended before the game is told, so a new loadProducts() made from one of the
    // callbacks below is not cancelled by this one.
    cancelRequest();
    purchases()->finishProcess();
    if (mProductsAnswer == ProductsAnswer::NoResponse)
    {
        purchases()->onProductPricesLoadFail();
        return;
    }
    // The store answers in its own order and leaves out the ids it does not know.
    std::vector<Product> found;
    std::vector<std::string> prices;
    for (const Product& product : mCatalogue)
    {
        for (const std::string& id : productIds)
        {
            if (id == product.id)
            {
                found.push_back(product);
                prices.push_back(product.price);
                // Stopping at the first match means an id asked for twice gives one product and
                // one price.
                break;
            }
        }
    }
    // Stored before the callback, so a payment started from there finds its product. A failed
    // request leaves the earlier list in place.
    mProducts = found;
    purchases()->onProductPricesLoadSuccess(prices);
}

void CStoreKitManager::onRequestTimedOut()
{
    if (mRequestSerial == 0)
    {
        return;
    }
    cancelRequest();
    purchases()->finishProcess();
    purchases()->onProductPricesLoadFail();
}

void CStoreKitManager::startPayment(const std::string& productId)
{
    if (mIsProcessing)
    {
        purchases()->finishProcess();
        purchases()->onPurchaseFail(productId);
        return;
    }
    bool known = false;
    for (const Product& product : mProducts)
    {
        known = known || product.id == productId;
    }
    if (!known)
    {
        mIsProcessing = false;
        purchases()->finishProcess();
        purchases()->onPurchaseFail(productId);
        return;
    }
    mIsProcessing = true;
    mQueue.push_back({productId, Transaction::Purchasing, 0});
    // The outcome is fixed when the payment starts, so changing the script during the delay does
    // not alter it. A pending payment leaves the processing flag set, and further payments and
    // restores are refused until resolvePendingPayments() is called with another outcome.
    const Outcome outcome = mOutcome;
    if (outcome == Outcome::Pending)
    {
        return;
    }
    after(mResponseDelay, "store-payment-" + std::to_string(++mNextSerial),
          [this, outcome] { resolvePendingPayments(outcome); });
}

void CStoreKitManager::resolvePendingPayments(Outcome outcome)
{
    if (outcome == Outcome::Pending)
    {
        return;
    }
    std::vector<Transaction> batch;
    // The state is changed in the queue itself and then copied to the batch, because
    // paymentQueueUpdatedTransactions() finds the entry to erase by product id and state.
    for (Transaction& transaction : mQueue)
    {
        if (transaction.state != Transaction::Purchasing)
        {
            continue;
        }
        switch (outcome)
        {
        case Outcome::Purchased:
            transaction.state = Transaction::Purchased;
            break;
        case Outcome::Failed:
            transaction.state = Transaction::Failed;
            transaction.errorCode = 1;
            break;
        case Outcome::Cancelled:
            transaction.state = Transaction::Failed;
            transaction.errorCode = 2;
            break;
        default:
            transaction.state = Transaction::Failed;
            transaction.errorCode = 0;
            break;
        }
        batch.push_back(transaction);
    }
    if (!batch.empty())
    {
        paymentQueueUpdatedTransactions(batch);
    }
}

void CStoreKitManager::paymentQueueUpdatedTransactions(std::vector<Transaction> batch)
{
    bool stillRunning = false;
    for (const Transaction& transaction : batch)
    {
        bool finished = false;
        switch (transaction.state)
        {
        case Transaction::Purchasing:
            stillRunning = true;
            break;
        case Transaction::Purchased:
            purchases()->finishProcess();
            purchases()->onPurchaseSuccess(transaction.productId);
            finished = true;
            break;
        case Transaction::Failed:
            // Whatever the code, a failed payment is reported as failed: nothing was bought, and a restore
            // (the store's answer to an unidentified failure) could only hand back consumed packs.
            purchases()->finishProcess();
            purchases()->onPurchaseFail(transaction.productId);
            finished = true;
            break;
        case Transaction::Restored:
            finished = true;
            break;
        }
        if (finished)
        {
            for (auto it = mQueue.begin(); it != mQueue.end(); ++it)
            {
                if (it->productId == transaction.productId && it->state == transaction.state)
                {
                    mQueue.erase(it);
                    break;
                }
            }
        }
    }
    // Cleared only after the whole batch is reported, so while a payment is in progress another
    // one started from these callbacks is refused.
    if (!stillRunning)
    {
        mIsProcessing = false;
    }
}

void CStoreKitManager::restoreItems()
{
    if (mIsProcessing)
    {
        purchases()->finishProcess();
        purchases()->onRestoreFail();
        return;
    }
    mIsProcessing = true;
    after(mResponseDelay, "store-restore", [this] { onRestoreFinished(); });
}

void CStoreKitManager::onRestoreFinished()
{
    purchases()->finishProcess();
    // The processing flag is still set here, so a startPayment() made from the callback returns
    // before it adds to the queue being looped over.
    for (const Transaction& transaction : mQueue)
    {
        purchases()->onRestoreSuccess(transaction.productId);
    }
    mIsProcessing = false;
}
