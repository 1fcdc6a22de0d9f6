// The map scene the temple builds ahead is laid out for the banner while the ads are on. Whatever switches
// them off before the player taps the map button (feathers bought in the shop, a payment the store finishes
// later, the server's gift) must leave neither the banner's strip over the HUD's top bar nor the map's
// buttons where the banner pushed them; a restore grants nothing and leaves the banner as it was.
#include "game/temple/TempleTestSupport.h"

#include "engine/controls/ControlButton.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/text/Label.h"
#include "game/hud/CCockpit.h"
#include "game/hud/CCockpitLayer.h"
#include "game/map/CMapScene.h"
#include "game/map/CMapScenePreloader.h"
#include "game/menu/CShopMenu.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataUser.h"
#include "game/services/CPurchaseManager.h"
#include "game/services/CQuoraxServerSystem.h"
#include "shell/platform/CStoreKitManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{

using Outcome = CStoreKitManager::Outcome;

// The temple with the ads on, over the store stand-in that sells the four packs.
class MapAfterAdsGoTest : public templetest::TempleTest
{
protected:
    void SetUp() override
    {
        TempleTest::SetUp();
        if (HasFatalFailure())
            return;
        store = CStoreKitManager::sharedInstance();
        store->reset();
        store->setPaymentsAllowed(true);
        store->setResponseDelay(0.5f);
        std::vector<CStoreKitManager::Product> products;
        for (unsigned pack = 0; pack < CPurchaseManager::kProductCount; ++pack)
            products.push_back({CPurchaseManager::getProductId(pack), "¥600"});
        store->setCatalogue(products);
        setStoreService(store);
        manager()->setDelegate(nullptr);
        manager()->finishProcess();
        user()->setWing(100);
        setAds(true);
    }

    void TearDown() override
    {
        CMapScenePreloader::instance().cancel();
        manager()->setDelegate(nullptr);
        manager()->finishProcess();
        store->reset();
        setStoreService(nullptr);
        TempleTest::TearDown();
    }

    static CPurchaseManager* manager() { return TSingleton<CPurchaseManager>::getInstance(); }
    static CCockpitLayer* hud()
    {
        CBaseScene* scene = CBaseScene::getRunningScene();
        return scene != nullptr && scene->getCockpit() != nullptr ? scene->getCockpit()->getLayer() : nullptr;
    }

    // A finger on the middle of the node, lifted a frame later.
    void tapNode(engine::Node* node)
    {
        ASSERT_NE(node, nullptr);
        const engine::Size size = node->getContentSize();
        const engine::Vec2 at = node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
        down(at.x, at.y);
        frames(1);
        up(at.x, at.y);
        frames(1);
    }

    // The shown button of the running scene with that title.
    static engine::extension::ControlButton* buttonTitled(const std::string& title)
    {
        std::vector<engine::extension::ControlButton*> buttons;
        uitest::collect(engine::Director::getInstance()->getRunningScene(), buttons);
        for (engine::extension::ControlButton* button : buttons)
        {
            if (isShown(button) &&
                button->getTitleForState(engine::extension::Control::State::NORMAL) == title)
                return button;
        }
        return nullptr;
    }

    static bool isShown(engine::Node* node)
    {
        for (; node != nullptr; node = node->getParent())
        {
            if (!node->isVisible())
                return false;
        }
        return true;
    }

    // Pack 1 (600 feathers) bought as a player buys it: the HUD's menu, its shop, the pack's price, the
    // thanks read, and the HUD's close button back to the temple.
    void buyInTheShop()
    {
        tapNode(hud()->mpLeftButton);
        wait(0.5f);
        tapNode(buttonTitled("商店"));
        wait(1.0f); // the shop slides in and the store answers with the prices
        auto* shop = dynamic_cast<CShopMenu*>(CBaseScene::getRunningScene()->getCockpit()->getItem());
        ASSERT_NE(shop, nullptr);
        std::vector<CShopNode*> rows;
        uitest::collect(shop->getLayer()->getTableView(), rows);
        CShopNode* pack = nullptr;
        for (CShopNode* row : rows)
            pack = row->getKind() == ShopWingKind(1) ? row : pack;
        ASSERT_NE(pack, nullptr);
        tapNode(pack->getBuyButton());
        wait(1.0f);
        std::vector<CMessageWindow*> thanks;
        uitest::collect(engine::Director::getInstance()->getRunningScene(), thanks);
        ASSERT_EQ(thanks.size(), 1u);
        ASSERT_EQ(thanks.front()->getPages().front(), "得到了600枚天使之羽！");
        tapNode(uitest::readersNextTap(thanks.front()));
        wait(0.5f);
        tapNode(hud()->mpLeftButton);
        wait(0.5f);
        ASSERT_EQ(CBaseScene::getRunningScene()->getCockpit()->getItem(), nullptr);
    }

    // A payment the store answers only after the shop has closed (no shop listens): the purchase manager
    // grants it on its own.
    void payWithTheShopClosed()
    {
        std::vector<std::string> ids;
        for (unsigned pack = 0; pack < CPurchaseManager::kProductCount; ++pack)
            ids.push_back(CPurchaseManager::getProductId(pack));
        manager()->loadProducts(ids);
        wait(1.0f);
        store->setOutcome(Outcome::Pending);
        manager()->startPayment(CPurchaseManager::getProductId(1));
        wait(0.1f);
        store->resolvePendingPayments(Outcome::Purchased);
        frames(2);
    }

    // The server takes the report of a pending gift of 50 feathers and answers: the gift is granted.
    void receiveTheServersGift()
    {
        user()->setSupportMoney(50);
        TSingleton<CQuoraxServerSystem>::getInstance()->onReportEventResponse(true, picojson::value());
        frames(2);
    }

    // The store hands back its queue (nothing is queued: every pack is consumed when bought).
    void restore()
    {
        store->restoreItems();
        wait(1.0f);
    }

    // The share of the top bar's pixels that the bar itself puts on the screen: those that change when it is
    // hidden for a frame.
    float shareOfTheBarDrawn(engine::Node* top)
    {
        const engine::Vec2 low = top->convertToWorldSpace(engine::Vec2::ZERO);
        const int y = static_cast<int>(low.y + 0.5f);
        const int width = 640;
        const int height = static_cast<int>(top->getContentSize().height);
        std::vector<uint8_t> shown;
        std::vector<uint8_t> hidden;
        frames(1);
        EXPECT_TRUE(app->readPixels(0, y, width, height, shown));
        top->setVisible(false);
        frames(1);
        EXPECT_TRUE(app->readPixels(0, y, width, height, hidden));
        top->setVisible(true);
        frames(1);
        if (shown.size() != hidden.size() || shown.empty())
            return 0.0f;
        size_t changed = 0;
        for (size_t i = 0; i + 3 < shown.size(); i += 4)
        {
            bool differs = false;
            for (size_t c = 0; c < 3; ++c)
                differs = differs || std::abs(int(shown[i + c]) - int(hidden[i + c])) > 8;
            changed += differs ? 1 : 0;
        }
        return float(changed) / float(shown.size() / 4);
    }

    CStoreKitManager* store = nullptr;
};

// Every sprite under the node that shows the banner strip's image.
std::vector<engine::Sprite*> bannerStrips(engine::Node* node)
{
    std::vector<engine::Sprite*> sprites;
    uitest::collect(node, sprites);
    engine::SpriteFrame* strip = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("ad_bg.png");
    std::vector<engine::Sprite*> found;
    for (engine::Sprite* sprite : sprites)
    {
        if (strip != nullptr && sprite->getTexture() == strip->getTexture() &&
            sprite->getTextureRect().equals(strip->getRect()))
            found.push_back(sprite);
    }
    return found;
}

// Where the map's trial button title stands on the screen (NaN when the map has none).
float trialTitleY(engine::Node* map)
{
    std::vector<engine::Label*> labels;
    uitest::collect(map, labels);
    for (engine::Label* label : labels)
    {
        if (label->getString() == "女神的考验")
            return label->convertToWorldSpace(engine::Vec2::ZERO).y;
    }
    return std::numeric_limits<float>::quiet_NaN();
}

TEST_F(MapAfterAdsGoTest, TheMapBuiltAheadShowsTheHudsTopBarOnceTheAdsAreGone)
{
    const struct
    {
        const char* name;
        std::function<void()> meanwhile;
        bool adsGo;
    } cases[] = {
        {"feathers bought in the temple's shop", [this] { buyInTheShop(); }, true},
        {"a payment the store finished with the shop closed", [this] { payWithTheShopClosed(); }, true},
        {"the server's gift", [this] { receiveTheServersGift(); }, true},
        {"a restore, which grants nothing", [this] { restore(); }, false},
    };
    std::vector<float> trialTops;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        setAds(true);
        user()->setWing(100);
        CTempleScene* temple = enterTemple();
        frames(10);
        ASSERT_TRUE(CMapScenePreloader::instance().isReady());
        CMapScene* ahead = CMapScenePreloader::instance().peek();
        ahead->retain();
        EXPECT_TRUE(ahead->showsAdBanner()) << "built while the ads were on";

        c.meanwhile();
        if (HasFatalFailure())
        {
            ahead->release();
            return;
        }
        EXPECT_EQ(CSavedataUtility::sharedSavedataConfig()->isAd(), !c.adsGo);
        ASSERT_EQ(CBaseScene::getRunningScene(), temple);

        ads.calls.clear();
        tapNode(hud()->mpRightButton);
        wait(1.0f);
        auto* map = dynamic_cast<CMapScene*>(engine::Director::getInstance()->getRunningScene());
        ASSERT_NE(map, nullptr);
        // Laid out for the banner, the scene built ahead runs only while the banner stays.
        EXPECT_EQ(map == ahead, !c.adsGo) << "the map button ran the scene built ahead";
        ahead->release();

        // The banner and its strip come with the ads only.
        EXPECT_EQ(map->showsAdBanner(), !c.adsGo);
        EXPECT_EQ(map->getBannerBackground() != nullptr, !c.adsGo);
        EXPECT_EQ(bannerStrips(map).size(), c.adsGo ? 0u : 1u);
        EXPECT_EQ(ads.has("banner"), !c.adsGo);
        // The top bar stands at the top of the screen without the banner, under its strip with it; either
        // way it is drawn whole.
        engine::Node* top = hud()->mpTopNode;
        ASSERT_NE(top, nullptr);
        EXPECT_TRUE(isShown(top));
        EXPECT_EQ(top->getPositionY(), c.adsGo ? 960.0f : 860.0f);
        EXPECT_GT(shareOfTheBarDrawn(top), 0.9f) << "the bar is covered";
        trialTops.push_back(trialTitleY(map));
    }
    // The trial button stands just under the bar: the banner's 100 points higher once the ads are gone.
    ASSERT_EQ(trialTops.size(), 4u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(trialTops[i], trialTops[3] + 100.0f) << cases[i].name;
}

} // namespace
