/*
 * Drives the purchase manager against a scripted store and checks what reaches the shop, the save
 * and the analytics log. A request goes from CPurchaseManager to CStoreKitManager, which answers
 * after a delay counted in frames; the manager then passes the result to its delegate, here
 * ShopRecorder, or handles it alone when none is set. Payments need the products loaded first, so
 * most tests begin with loadAllProducts. The store and the manager are shared instances, so each
 * test clears them before and after, while the busy timeout runs on a clock that the fixture holds
 * and moves by hand.
 */
#include "engine/platform/MessageBox.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/platform/UserDefault.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/services/Analytics.h"
#include "game/services/CPurchaseManager.h"
#include "game/services/WingGrant.h"
#include "shell/platform/CStoreKitManager.h"
#include "support/GameSaveFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using Outcome = CStoreKitManager::Outcome;

// The shop as far as the store is concerned: every result in order; a purchase is granted the way the
// shop does it.
class ShopRecorder : public CPurchaseDelegate
{
public:
    void onSetupSuccess() override { events.push_back("setup ok"); }
    void onSetupFail() override { events.push_back("setup fail"); }
    // With a delegate set, granting is the delegate's job; with none, the manager grants the pack
    // itself. The expected balances therefore contain each pack once.
    void onPurchaseSuccess(std::string id) override
    {
        events.push_back("bought " + id);
        CPurchaseManager::grantPurchase(id);
    }
    void onPurchaseFail(std::string id) override { events.push_back("failed " + id); }
    void onProductPricesLoadSuccess(const std::vector<std::string>& list) override
    {
        prices = list;
        events.push_back("prices");
    }
    void onProductPricesLoadFail() override { events.push_back("prices fail"); }
    void onRestoreSuccess(std::string id) override { events.push_back("restored " + id); }
    void onRestoreFail() override { events.push_back("restore fail"); }
    // Starts and ends are counted apart from the events so that tests can check that each process
    // that began was also closed.
    void onProcessStart() override { ++starts; }
    void onProcessEnd() override { ++ends; }

    std::vector<std::string> events;
    std::vector<std::string> prices;
    int starts = 0;
    int ends = 0;
};

class StoreTest : public qxtest::GameSaveTest
{
protected:
    void SetUp() override
    {
        GameSaveTest::SetUp();
        if (HasFatalFailure())
            return;
        store = CStoreKitManager::sharedInstance();
        store->reset();
        // The 40 frames that tests step after a request outlast this half second.
        store->setResponseDelay(0.5f);
        setStoreService(store);
        manager = TSingleton<CPurchaseManager>::getInstance();
        // The manager may still be in a process from an earlier test. The delegate is cleared
        // before that process is finished, so nothing it reports can reach this test's recorder.
        manager->setDelegate(nullptr);
        manager->finishProcess();
        manager->setDelegate(&shop);
        // The busy timeout reads this clock, which stepping frames does not move; a test has to
        // add to it.
        CPurchaseManager::setClock([this] { return clock; });
    }

    void TearDown() override
    {
        // The recorder dies with the fixture while the manager lives on, so the manager must let
        // go of it first.
        manager->setDelegate(nullptr);
        manager->finishProcess();
        store->reset();
        setStoreService(nullptr);
        // The clock function captures this fixture and must not outlive it.
        CPurchaseManager::setClock(nullptr);
        GameSaveTest::TearDown();
    }

    // Asks for every pack and waits for the answer. A payment for a product that has not been
    // loaded fails at once, so this comes before startPayment in tests that expect a payment to
    // get through.
    void loadAllProducts()
    {
        std::vector<std::string> ids;
        for (unsigned pack = 0; pack < CPurchaseManager::kProductCount; ++pack)
            ids.push_back(CPurchaseManager::getProductId(pack));
        manager->prepareProductRequest();
        manager->loadProducts(ids);
        app->stepFrames(40);
    }

    static CSavedataUser* user() { return CSavedataUtility::sharedSavedataUser(); }
    static CSavedataConfig* config() { return CSavedataUtility::sharedSavedataConfig(); }
    // The running total of feathers bought, 0 when there is no entry yet. It also counts feathers
    // that are held because they did not fit.
    static int bought() { return engine::UserDefault::getInstance()->getIntegerForKey("iap_value", 0); }

    CStoreKitManager* store = nullptr;
    CPurchaseManager* manager = nullptr;
    ShopRecorder shop;
    double clock = 1000.0;
};

TEST_F(StoreTest, PaymentsAreRefusedUnlessScripted)
{
    manager->setup();
    store->setPaymentsAllowed(true);
    manager->setup();
    EXPECT_EQ(shop.events, (std::vector<std::string>{"setup fail", "setup ok"}));
    EXPECT_EQ(shop.starts, shop.ends);
    EXPECT_FALSE(manager->isBusy());

    // The settings win over the permission given in code above once the script is loaded again.
    engine::PlatformSettings::setValue("StorePaymentsAllowed", "0");
    store->loadScriptFromSettings();
    EXPECT_FALSE(store->canMakePayments());
}

TEST_F(StoreTest, PricesArriveInTheStoresOrderWithTheYenSign)
{
    // The full-width yen sign must come out as the ordinary one, and the dollar price unchanged.
    // The catalogue's order differs from the order asked for, and a requested pack that it lacks
    // is simply absent from the prices.
    store->setCatalogue({{"tarvilopeng.quorax.03", "￥1,200"},
                         {"tarvilopeng.quorax.01", "￥120"},
                         {"tarvilopeng.quorax.02", "US$4.99"}});
    std::vector<std::string> ids;
    for (unsigned pack = 0; pack < CPurchaseManager::kProductCount; ++pack)
        ids.push_back(CPurchaseManager::getProductId(pack));
    manager->loadProducts(ids);
    EXPECT_TRUE(manager->isBusy());
    app->stepFrames(40);
    EXPECT_FALSE(manager->isBusy());
    EXPECT_EQ(shop.prices, (std::vector<std::string>{"¥1,200", "¥120", "US$4.99"}));
    EXPECT_EQ(shop.starts, 1);
    EXPECT_EQ(shop.ends, 1);
}

// With no script the stand-in refuses payments yet prices the four packs, in pack order and local form.
TEST_F(StoreTest, UnscriptedTheStorePricesEveryPackWhilePaymentsAreRefused)
{
    engine::PlatformSettings::loadText("");
    store->loadScriptFromSettings();
    EXPECT_FALSE(store->canMakePayments());
    loadAllProducts();
    EXPECT_EQ(shop.prices, (std::vector<std::string>{"¥6", "¥30", "¥68", "¥128"}));
    EXPECT_EQ(shop.events, std::vector<std::string>{"prices"});
}

TEST_F(StoreTest, TheSettingsFileNamesTheProductsAndPricesTheStoreAnswersWith)
{
    // StoreProducts decides both which packs are answered and in what order: two prices come back
    // for the full request, with 02 ahead of 01.
    engine::PlatformSettings::loadText("StoreProducts = tarvilopeng.quorax.02,tarvilopeng.quorax.01\n"
                                       "StorePrice.tarvilopeng.quorax.02 = ¥600\n");
    store->loadScriptFromSettings();
    loadAllProducts();
    // The one priced by the settings shows that price; the other keeps the stand-in's own.
    EXPECT_EQ(shop.prices, (std::vector<std::string>{"¥600", "¥0"}));
}

TEST_F(StoreTest, AProductsRequestWithoutAnswerTimesOutAfterTenSeconds)
{
    app->stepFrames(1); // the first frame after the view's set-up carries no time
    store->setProductsAnswer(CStoreKitManager::ProductsAnswer::Never);
    manager->loadProducts({"tarvilopeng.quorax.01"});
    // 9 s is inside the ten-second limit and nothing has been reported; two more seconds make 11
    // and pass it. The timeout also drops the store's request and frees the manager.
    app->stepFrames(9, 1.0);
    EXPECT_TRUE(shop.events.empty());
    EXPECT_TRUE(manager->isBusy());
    app->stepFrames(2, 1.0);
    EXPECT_EQ(shop.events, (std::vector<std::string>{"prices fail"}));
    EXPECT_FALSE(manager->isBusy());
    EXPECT_FALSE(store->hasProductsRequest());

    // Unlike Never, this answer does arrive, as a failure after the normal delay, so no timeout is
    // needed.
    store->setProductsAnswer(CStoreKitManager::ProductsAnswer::NoResponse);
    manager->loadProducts({"tarvilopeng.quorax.01"});
    app->stepFrames(40);
    EXPECT_EQ(shop.events.back(), "prices fail");
}

TEST_F(StoreTest, ScriptedPurchaseOfPackOneGrantsItsFeathersAndSavesEverything)
{
    // A balance that is not zero tells adding from overwriting: 10 + 600 = 610.
    user()->setWing(10);
    loadAllProducts();
    manager->startPayment("tarvilopeng.quorax.02");
    EXPECT_TRUE(manager->isBusy());
    app->stepFrames(40);
    EXPECT_EQ(shop.events.back(), "bought tarvilopeng.quorax.02");
    EXPECT_FALSE(manager->isBusy());
    EXPECT_EQ(user()->getWing(), 610u);
    EXPECT_EQ(bought(), 600);
    // Any granted purchase also turns the ad flag off.
    EXPECT_FALSE(config()->isAd());
    // Both saves are already written when the purchase is reported, and the transaction has left
    // the store's queue, so it cannot be delivered a second time.
    EXPECT_FALSE(user()->isDirty());
    EXPECT_FALSE(config()->isDirty());
    EXPECT_EQ(store->getQueuedTransactionCount(), 0u);
    EXPECT_FALSE(store->isProcessing());

    std::ifstream log(getAnalyticsLogPath());
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("\"action\":\"购入\""), std::string::npos);
    EXPECT_NE(text.str().find("\"value\":600"), std::string::npos);
}

TEST_F(StoreTest, FailedCancelledOrUnidentifiedPaymentsGrantNothing)
{
    loadAllProducts();
    // The three outcomes look the same to the shop. Each must also free the manager, or the next
    // payment in the loop could not start.
    for (Outcome outcome : {Outcome::Failed, Outcome::Cancelled, Outcome::Unidentified})
    {
        store->setOutcome(outcome);
        manager->startPayment("tarvilopeng.quorax.04");
        app->stepFrames(40);
        EXPECT_EQ(shop.events.back(), "failed tarvilopeng.quorax.04");
        EXPECT_FALSE(manager->isBusy());
    }
    EXPECT_EQ(user()->getWing(), 0u);
    EXPECT_EQ(bought(), 0);
    EXPECT_TRUE(config()->isAd());
}

TEST_F(StoreTest, PaymentsTheStoreCannotStartFailAtOnce)
{
    // No products are loaded yet, so the failure comes within the call, with no frame stepped. An
    // empty id is dropped without any event, which leaves the count at 1.
    manager->startPayment("tarvilopeng.quorax.01");
    EXPECT_EQ(shop.events, (std::vector<std::string>{"failed tarvilopeng.quorax.01"}));
    EXPECT_FALSE(manager->isBusy());
    manager->startPayment("");
    EXPECT_EQ(shop.events.size(), 1u);

    loadAllProducts();
    store->setOutcome(Outcome::Pending);
    manager->startPayment("tarvilopeng.quorax.01");
    // A second payment is refused while the first is pending, and the first stays queued: it can
    // still complete and grant its 100 feathers.
    manager->startPayment("tarvilopeng.quorax.03");
    EXPECT_EQ(shop.events.back(), "failed tarvilopeng.quorax.03");
    EXPECT_EQ(store->getQueuedTransactionCount(), 1u);
    store->resolvePendingPayments(Outcome::Purchased);
    EXPECT_EQ(shop.events.back(), "bought tarvilopeng.quorax.01");
    EXPECT_EQ(user()->getWing(), 100u);
}

TEST_F(StoreTest, APurchaseCompletedAfterTheShopClosedGrantsThatPack)
{
    loadAllProducts();
    store->setOutcome(Outcome::Pending);
    manager->startPayment("tarvilopeng.quorax.01");
    // The shop is gone before the store answers. The manager must then grant and save the pack
    // itself, and tells the player in a message box since no window can.
    manager->setDelegate(nullptr);
    store->resolvePendingPayments(Outcome::Purchased);
    EXPECT_EQ(user()->getWing(), 100u); // the pack's own amount
    EXPECT_EQ(bought(), 100);
    EXPECT_FALSE(config()->isAd());
    EXPECT_FALSE(user()->isDirty());
    ASSERT_FALSE(engine::MessageBoxLog::getEntries().empty());
    EXPECT_EQ(engine::MessageBoxLog::getEntries().back().message, "得到了100枚天使之羽！");
}

TEST_F(StoreTest, AStoreThatNeverAnswersStopsCountingAsBusy)
{
    loadAllProducts();
    store->setOutcome(Outcome::Pending);
    manager->startPayment("tarvilopeng.quorax.01");
    // Pins the edge of the timeout: one second before it the manager is still busy, and at exactly
    // kBusyTimeout it no longer is. The payment itself stays unanswered.
    clock += CPurchaseManager::kBusyTimeout - 1.0;
    EXPECT_TRUE(manager->isBusy());
    clock += 1.0;
    EXPECT_FALSE(manager->isBusy());
}

TEST_F(StoreTest, APackPastTheFeatherCapIsNotSold)
{
    loadAllProducts();
    // 9500 + 600 = 10100 would pass the cap, so the manager refuses before anything is queued with
    // the store, and the player is told why.
    user()->setWing(9500);
    manager->startPayment("tarvilopeng.quorax.02");
    EXPECT_EQ(shop.events.back(), "failed tarvilopeng.quorax.02");
    EXPECT_EQ(store->getQueuedTransactionCount(), 0u);
    ASSERT_FALSE(engine::MessageBoxLog::getEntries().empty());
    EXPECT_NE(engine::MessageBoxLog::getEntries().back().message.find("上限"), std::string::npos);

    // Bought elsewhere when it still fitted, granted now that it does not: held, never lost.
    EXPECT_TRUE(CPurchaseManager::grantPurchase("tarvilopeng.quorax.02"));
    EXPECT_EQ(user()->getWing(), 9500u);
    EXPECT_EQ(getHeldWings(), 600u);
    EXPECT_EQ(bought(), 600);
    // Emptying the balance makes room; grantHeldWings then moves the held feathers over and
    // returns how many it moved.
    user()->setWing(0);
    EXPECT_EQ(grantHeldWings(), 600u);
    EXPECT_EQ(user()->getWing(), 600u);
    // An id that belongs to no pack is the case in which a grant reports false.
    EXPECT_FALSE(CPurchaseManager::grantPurchase("tarvilopeng.quorax.99"));
}

TEST_F(StoreTest, RestoredTransactionsGrantNothing)
{
    loadAllProducts();
    store->setOutcome(Outcome::Pending);
    manager->startPayment("tarvilopeng.quorax.01");
    // A restore while a payment runs fails; one that finishes hands back the queue, which grants nothing.
    store->restoreItems();
    EXPECT_EQ(shop.events.back(), "restore fail");
    store->resolvePendingPayments(Outcome::Failed);
    // Taken after the failed payment has reported, so any event added by the restore below would
    // show.
    const size_t before = shop.events.size();
    store->restoreItems();
    app->stepFrames(40);
    // Restored ids are also handed to the manager directly, once with the shop listening and once
    // without. Neither path may grant, although a completed purchase without a delegate does.
    manager->onRestoreSuccess("tarvilopeng.quorax.01");
    manager->setDelegate(nullptr);
    manager->onRestoreSuccess("tarvilopeng.quorax.04");
    EXPECT_EQ(shop.events.size(), before);
    EXPECT_EQ(user()->getWing(), 0u);
    EXPECT_EQ(bought(), 0);
}

} // namespace
