/*
 * Runs the shop menu against a simulated store and checks what the player sees next to what the
 * save holds. The fixture fills the store and sets a starting save, open() shows the menu and
 * waits for the prices, and the tests then tap buy buttons, scroll the list or call the layer's
 * callback directly. Tests that need another answer from the store change it before open(). Store,
 * purchase manager and save are reached through shared instances, so the fixture resets the store
 * on both sides of each test and clears the manager afterwards.
 */
#include "game/menu/MenuTestSupport.h"
#include "support/NodeBounds.h"

#include "engine/controls/ControlButton.h"
#include "engine/platform/UserDefault.h"
#include "engine/text/Label.h"
#include "game/hud/CCockpitLayer.h"
#include "game/menu/CShopMenu.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataUser.h"
#include "game/services/CPurchaseManager.h"
#include "game/ui/CLoadingLayer.h"
#include "game/ui/CMessageWindow.h"
#include "game/ui/CScrollMark.h"
#include "shell/platform/CStoreKitManager.h"

#include <fstream>

namespace
{

using menutest::findNode;
using Outcome = CStoreKitManager::Outcome;

// The shop over the store stand-in: payments allowed, the four packs priced, answers after 0.5 s.
class ShopMenuTest : public menutest::MenuTest
{
protected:
    void SetUp() override
    {
        store = CStoreKitManager::sharedInstance();
        // The store is one shared instance, so whatever an earlier test set on it is dropped
        // before this setup is applied.
        store->reset();
        store->setPaymentsAllowed(true);
        store->setResponseDelay(0.5f);
        std::vector<CStoreKitManager::Product> products;
        const char* prices[] = {"¥120", "¥600", "¥1,200", "¥2,400"};
        for (unsigned pack = 0; pack < 4; ++pack)
        {
            products.push_back({CPurchaseManager::getProductId(pack), prices[pack]});
        }
        store->setCatalogue(products);
        setStoreService(store);
        // The base setup comes last, so the catalogue and the store service are in place before
        // any of its work starts.
        MenuTest::SetUp();
    }

    void TearDown() override
    {
        MenuTest::TearDown();
        // The purchase manager is a singleton that outlives the test. Clearing its delegate and
        // finishing its process keeps a listener or a running purchase from reaching into the next
        // test.
        TSingleton<CPurchaseManager>::getInstance()->setDelegate(nullptr);
        TSingleton<CPurchaseManager>::getInstance()->finishProcess();
        store->reset();
        setStoreService(nullptr);
    }

    void prepareSave() override
    {
        // The tests count from these values: 9000 feathers become 9600 after the pack of 600 and
        // stay 9000 when nothing is granted. The ads must start switched on for a purchase to be
        // seen switching them off.
        CSavedataUtility::sharedSavedataUser()->setWing(9000);
        CSavedataUtility::sharedSavedataConfig()->setAd(true);
    }

    CShopMenu* open()
    {
        CShopMenu* menu = CShopMenu::create();
        openMenu(menu);
        // This must outlast the store's 0.5 s response delay. A longer delay in SetUp needs a
        // longer wait here and after each buy tap.
        wait(0.6f); // the prices arrive
        return menu;
    }

    // The pack's row where the list shows it now.
    CShopNode* shownRow(CShopMenu* menu, ShopWingKind kind)
    {
        return findNode<CShopNode>(menu->getLayer()->getTableView(),
                                   [kind](CShopNode* node) { return node->getKind() == kind; });
    }

    // The pack's row, the list scrolled to its end first when the row lies below the view.
    CShopNode* rowOf(CShopMenu* menu, ShopWingKind kind)
    {
        // The list is only ever scrolled towards its end and stays there for later calls, so loops
        // over the packs go upwards from 0. The result is null when the row is not found after
        // scrolling either.
        if (CShopNode* row = shownRow(menu, kind))
            return row;
        engine::extension::TableView* table = menu->getLayer()->getTableView();
        table->setContentOffset(table->maxContainerOffset());
        return shownRow(menu, kind);
    }

    std::string messageShown()
    {
        auto* window = findNode<CMessageWindow>(cockpit);
        // No window and a window without pages both give an empty string, so tests that expect no
        // message look for the window itself.
        return window != nullptr && !window->getPages().empty() ? window->getPages().front() : std::string();
    }

    CStoreKitManager* store = nullptr;
};

TEST_F(ShopMenuTest, RowsShowTheirPacksAndTheStorePrices)
{
    CShopMenu* menu = open();
    EXPECT_EQ(menu->getLayer()->getMessageLabel()->getString(), "要是买了\n广告就不见了♪");
    EXPECT_FALSE(menu->getLayer()->getLoadingLayer()->isVisible());
    const char* names[] = {"天使之羽 100枚", "天使之羽 600枚", "天使之羽 1400枚", "天使之羽 3000枚"};
    const char* texts[] = {"(基本设定)", "(100枚 得到！)", "(400枚 得到！)", "(1000枚 得到！)"};
    const char* prices[] = {"¥120", "¥600", "¥1,200", "¥2,400"};
    for (int kind = 0; kind < 4; ++kind)
    {
        SCOPED_TRACE(kind);
        CShopNode* row = rowOf(menu, ShopWingKind(kind));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->getNameLabel()->getString(), names[kind]);
        EXPECT_EQ(row->getTextLabel()->getString(), texts[kind]);
        EXPECT_EQ(row->getBuyButton()->getTitleForState(engine::extension::Control::State::NORMAL),
                  prices[kind]);
    }
    // The number in the id is one ahead of the kind: 03 gives kind 2. An id that matches no pack
    // gives 4, one past the last kind, and that kind has an empty product id.
    EXPECT_EQ(getShopWingKind("tarvilopeng.quorax.03"), ShopWingKind(2));
    EXPECT_EQ(getShopWingKind("tarvilopeng.quorax.99"), ShopWingKind(4));
    EXPECT_EQ(getShopProductId(ShopWingKind(4)), "");
}

// At rest no pack is cut by the list's edge, and the arrow says more lie below until the last stands whole.
TEST_F(ShopMenuTest, TheListShowsWholePacksAndItsArrowUntilTheLastPackIsInView)
{
    CShopMenu* menu = open();
    engine::extension::TableView* table = menu->getLayer()->getTableView();
    CScrollMark* arrow = menu->getLayer()->getScrollHint();
    ASSERT_NE(arrow, nullptr);
    const engine::Vec2 origin = table->convertToWorldSpace(engine::Vec2::ZERO);
    // The view is taken in world coordinates so that it can be compared with the rows' world
    // bounds, whatever the scroll offset.
    const engine::Rect view(origin.x, origin.y, table->getViewSize().width, table->getViewSize().height);
    const auto packsInView = [&]
    {
        int whole = 0;
        for (unsigned kind = 0; kind < 4; ++kind)
        {
            CShopNode* row = shownRow(menu, static_cast<ShopWingKind>(kind));
            if (row == nullptr || !row->isVisible())
                continue;
            const engine::Rect box = qxtest::worldBounds(row);
            // Half a point of tolerance absorbs rounding. With a view of 100..400, a row at
            // 99.6..199.6 counts as inside, one at 0..100.5 as outside, and one at 50..150 is
            // neither, so it fails as cut by the edge.
            const bool inside =
                box.getMinY() >= view.getMinY() - 0.5f && box.getMaxY() <= view.getMaxY() + 0.5f;
            const bool outside =
                box.getMaxY() <= view.getMinY() + 0.5f || box.getMinY() >= view.getMaxY() - 0.5f;
            EXPECT_TRUE(inside || outside)
                << "pack " << kind << " spans " << box.getMinY() << ".." << box.getMaxY() << ", the list "
                << view.getMinY() << ".." << view.getMaxY();
            whole += inside ? 1 : 0;
        }
        return whole;
    };
    EXPECT_EQ(packsInView(), 3);
    EXPECT_TRUE(arrow->isVisible());
    EXPECT_LE(qxtest::worldBounds(arrow).getMaxY(), view.getMinY()) << "the arrow stands under the list";

    table->setContentOffset(table->maxContainerOffset());
    wait(0.1f);
    EXPECT_EQ(packsInView(), 3);
    // Three whole rows are also what the list shows at its start, so the count alone would not
    // prove that it moved.
    EXPECT_NE(shownRow(menu, ShopWingKind(3)), nullptr);
    EXPECT_FALSE(arrow->isVisible()) << "the last pack stands whole";

    table->setContentOffset(table->minContainerOffset());
    wait(0.1f);
    EXPECT_TRUE(arrow->isVisible());
}

TEST_F(ShopMenuTest, BuyingPackOneGrantsItsFeathersTurnsAdsOffSavesAndMovesTheTopRowOnClosing)
{
    CShopMenu* menu = open();
    engine::Node* top = cockpit->getLayer()->mpTopNode;
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->getPositionY(), 960.0f - 100.0f) << "the banner's strip is kept free";

    CShopNode* row = rowOf(menu, ShopWingKind(1));
    ASSERT_NE(row, nullptr);
    tapNode(row->getBuyButton());
    // Checked before any wait, while the store's answer is still 0.5 s away.
    EXPECT_TRUE(menu->getLayer()->getLoadingLayer()->isVisible()) << "the store is working";
    wait(0.6f);
    EXPECT_FALSE(menu->getLayer()->getLoadingLayer()->isVisible());

    // The 100 extra feathers named in the row's text are already part of the 600: 9000 + 600 =
    // 9600, not 9700.
    EXPECT_EQ(CSavedataUtility::sharedSavedataUser()->getWing(), 9600u);
    EXPECT_EQ(cockpit->getLayer()->getWingCount(), 9600u) << "the HUD's feather counter follows";
    EXPECT_FALSE(CSavedataUtility::sharedSavedataConfig()->isAd());
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("iap_value", 0), 600);
    EXPECT_EQ(messageShown(), "得到了600枚天使之羽！");
    EXPECT_EQ(menu->getLayer()->getMessageLabel()->getString(), "感谢购买♪");
    EXPECT_TRUE(menu->isAdsRemoved());
    // Every section was written at once: the user's file is on disk.
    EXPECT_TRUE(std::ifstream(app->writablePath() + "user.dat").good());
    EXPECT_TRUE(std::ifstream(app->writablePath() + "config.dat").good());

    // Read back: a new save loads the feathers and the switch.
    CSavedataUtility reread;
    // A separate save object has to take its values from disk, so this cannot pass on what the
    // shared one holds in memory.
    reread.load();
    EXPECT_EQ(reread.getSavedataUser()->getWing(), 9600u);
    EXPECT_FALSE(reread.getSavedataConfig()->isAd());

    auto* message = findNode<CMessageWindow>(cockpit);
    ASSERT_NE(message, nullptr);
    message->removeFromParent();
    // Closing the shop is what the top row's move is tied to: it stood at 860 with the ads on and
    // must reach 960 once the menu is gone, with the scene told exactly once.
    cockpit->dismissItem(true);
    wait(0.3f);
    EXPECT_EQ(top->getPositionY(), 960.0f);
    EXPECT_EQ(scene->adRemovedCount, 1);

    // The next visit greets a player without ads.
    CShopMenu* again = CShopMenu::create();
    // The greeting is already chosen when the menu is created, from the ads switch that the
    // purchase turned off, so the menu need not be opened.
    EXPECT_EQ(again->getLayer()->getMessageLabel()->getString(), "特别送给你\n我的收藏品♪");
}

TEST_F(ShopMenuTest, AFailedPaymentChangesNothingAndSaysSo)
{
    store->setOutcome(Outcome::Failed);
    CShopMenu* menu = open();
    tapNode(rowOf(menu, ShopWingKind(0))->getBuyButton());
    wait(0.6f);
    EXPECT_EQ(CSavedataUtility::sharedSavedataUser()->getWing(), 9000u);
    EXPECT_TRUE(CSavedataUtility::sharedSavedataConfig()->isAd());
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("iap_value", 0), 0);
    EXPECT_EQ(messageShown(), "购入处理失败。");
    EXPECT_EQ(menu->getLayer()->getMessageLabel()->getString(), "哎呀呀？\n好像失败了呢。");
}

TEST_F(ShopMenuTest, AnUnknownProductChangesNothingAndShowsNothing)
{
    CShopMenu* menu = open();
    // The callback is called directly because the catalogue holds no such product to tap.
    menu->getLayer()->onPurchaseSuccess("tarvilopeng.quorax.99");
    EXPECT_EQ(CSavedataUtility::sharedSavedataUser()->getWing(), 9000u);
    EXPECT_TRUE(CSavedataUtility::sharedSavedataConfig()->isAd());
    EXPECT_EQ(findNode<CMessageWindow>(cockpit), nullptr);
}

TEST_F(ShopMenuTest, WithoutPaymentsThePacksStillShowAndABuyIsRefusedWithTheShopLeftOpen)
{
    store->setPaymentsAllowed(false);
    CShopMenu* menu = open();
    EXPECT_EQ(findNode<CMessageWindow>(cockpit), nullptr) << "the shop opened into an error";
    const char* prices[] = {"¥120", "¥600", "¥1,200", "¥2,400"};
    for (int kind = 0; kind < 4; ++kind)
    {
        SCOPED_TRACE(kind);
        CShopNode* row = rowOf(menu, ShopWingKind(kind));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->getBuyButton()->getTitleForState(engine::extension::Control::State::NORMAL),
                  prices[kind]);
    }

    // The loop left the list scrolled to its end, where the three rows in view still include pack
    // 1.
    tapNode(rowOf(menu, ShopWingKind(1))->getBuyButton());
    wait(0.6f);
    EXPECT_EQ(messageShown(), "无法打开游戏内课金。");
    // The refusal comes before the store is handed anything, so no transaction is left that could
    // be granted later.
    EXPECT_EQ(store->getQueuedTransactionCount(), 0u);
    EXPECT_EQ(CSavedataUtility::sharedSavedataUser()->getWing(), 9000u);
    auto* message = findNode<CMessageWindow>(cockpit);
    ASSERT_NE(message, nullptr);
    // The shop gives way to the notice: its price buttons beside the box would read as the box's own.
    EXPECT_FALSE(menutest::isShown(menu->getLayer()->getTableView()));
    tapNode(message->getLayout()->getCancelButton());
    wait(0.4f);
    EXPECT_EQ(findNode<CMessageWindow>(cockpit), nullptr);
    EXPECT_EQ(cockpit->getItem(), menu) << "OK closes the message, not the shop";
    EXPECT_TRUE(menutest::isShown(menu->getLayer()->getTableView())) << "the shop stays away after OK";
}

TEST_F(ShopMenuTest, PricesTheStoreCannotGiveAreSaidAndOkClosesTheShop)
{
    // Set before open(), since the shop asks for its prices as it opens. Unlike a refused payment,
    // this failure takes the shop away together with its message.
    store->setProductsAnswer(CStoreKitManager::ProductsAnswer::NoResponse);
    open();
    EXPECT_EQ(messageShown(), "获取价格情报失败。");
    auto* message = findNode<CMessageWindow>(cockpit);
    ASSERT_NE(message, nullptr);
    tapNode(message->getLayout()->getCancelButton());
    wait(0.6f);
    EXPECT_EQ(findNode<CMessageWindow>(cockpit), nullptr);
    EXPECT_EQ(cockpit->getItem(), nullptr) << "the shop closes with the message";
}

} // namespace
