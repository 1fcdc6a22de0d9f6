#pragma once

#include "game/services/CPurchaseManager.h"

#include <cstdint>
#include <string>
#include <vector>

// The store here: a local stand-in with the shape of the platform's store bridge (a products request with
// a 10-second time-out, a payment queue whose transactions are reported in batches, restore), answering on
// the Director's scheduler and never touching the network. What it answers is scripted, from the settings
// file (see `loadScriptFromSettings`) or by tests. By default payments are not allowed. Main thread.
class CStoreKitManager : public CStoreService
{
public:
    static constexpr float kProductsRequestTimeout = 10.0f;

    // How a queued payment ends. Failed and Cancelled carry error codes 1 and 2, Unidentified the code 0;
    // Pending never resolves by itself (see `resolvePendingPayments`).
    enum class Outcome
    {
        Purchased,
        Failed,
        Cancelled,
        Unidentified,
        Pending,
    };

    // How a products request ends: with the products, with no response, or never (the time-out answers).
    enum class ProductsAnswer
    {
        Answer,
        NoResponse,
        Never,
    };

    struct Product
    {
        std::string id;
        std::string price;
    };

    struct Transaction
    {
        enum State
        {
            Purchasing,
            Purchased,
            Failed,
            Restored,
        };
        std::string productId;
        State state = Purchasing;
        int errorCode = 0;
    };

    static CStoreKitManager* sharedInstance();

    bool canMakePayments() override { return mPaymentsAllowed; }
    void loadProducts(const std::vector<std::string>& productIds) override;
    void startPayment(const std::string& productId) override;
    void restoreItems();

    // The store's callbacks.
    void paymentQueueUpdatedTransactions(std::vector<Transaction> batch);
    void onRequestTimedOut();

    // Script. Settings: "StorePaymentsAllowed" (1 or 0), "StoreOutcome" (purchased, failed, cancelled,
    // unidentified, pending), "StoreProductsAnswer" (answer, none, never), "StoreResponseDelay" (seconds),
    // "StoreProducts" (the ids the store knows, comma-separated, in the order it returns them) and
    // "StorePrice.<id>" (the price text of one).
    void loadScriptFromSettings();
    void setPaymentsAllowed(bool allowed) { mPaymentsAllowed = allowed; }
    void setOutcome(Outcome outcome) { mOutcome = outcome; }
    void setProductsAnswer(ProductsAnswer answer) { mProductsAnswer = answer; }
    void setResponseDelay(float seconds) { mResponseDelay = seconds; }
    void setCatalogue(std::vector<Product> products) { mCatalogue = std::move(products); }
    const std::vector<Product>& getCatalogue() const { return mCatalogue; }

    // Ends every payment still in the purchasing state with the outcome (tests, or a person's script).
    void resolvePendingPayments(Outcome outcome);
    size_t getQueuedTransactionCount() const { return mQueue.size(); }
    bool isProcessing() const { return mIsProcessing; }
    bool hasProductsRequest() const { return mRequestSerial != 0; }
    const std::vector<Product>& getLoadedProducts() const { return mProducts; }

    // Back to the defaults: no products loaded, nothing queued, payments not allowed.
    void reset();

private:
    CStoreKitManager();

    void after(float seconds, const std::string& key, std::function<void()> step);
    void cancelRequest();
    void answerProducts(uint64_t serial, const std::vector<std::string>& productIds);
    void resolve(size_t index, Outcome outcome);
    void onRestoreFinished();

    bool mPaymentsAllowed = false;
    Outcome mOutcome = Outcome::Purchased;
    ProductsAnswer mProductsAnswer = ProductsAnswer::Answer;
    float mResponseDelay = 0.5f;
    std::vector<Product> mCatalogue;

    std::vector<Product> mProducts;
    std::vector<Transaction> mQueue;
    bool mIsProcessing = false;
    // The products request in flight (0: none); answers of older ones are dropped.
    uint64_t mRequestSerial = 0;
    uint64_t mNextSerial = 0;
};
