// The playthrough's purchase: the game as the shell starts it, with the platform's stand-ins installed from
// the settings file (the store allows payments and knows the four packs), a game as the map tutorial leaves
// it, then feathers bought in the temple's shop. Touches go through the view only.
#include "game/scene/PlaythroughPlayer.h"

#include "engine/controls/ControlButton.h"
#include "engine/platform/PlatformSettings.h"
#include "game/hud/CCockpit.h"
#include "game/hud/CCockpitLayer.h"
#include "game/menu/CMainMenu.h"
#include "game/menu/CShopMenu.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/services/AdBridge.h"
#include "game/services/CPurchaseManager.h"
#include "game/services/CRankingManager.h"
#include "game/ui/CBaseScene.h"
#include "shell/platform/CStoreKitManager.h"
#include "shell/platform/PlatformServices.h"

#include <fstream>

namespace
{

class PlaythroughStoreTest : public scenetest::Playthrough
{
protected:
    void SetUp() override
    {
        Playthrough::SetUp();
        if (HasFatalFailure())
            return;
        // What a person writes into the settings file to let the store sell.
        std::ofstream settings(app->writablePath() + "settings.conf");
        settings << "StorePaymentsAllowed = 1\n"
                 << "StoreResponseDelay = 0.5\n"
                 << "StoreProducts = ";
        for (unsigned pack = 0; pack < 4; ++pack)
            settings << (pack ? "," : "") << CPurchaseManager::getProductId(pack);
        settings << "\nStorePrice." << CPurchaseManager::getProductId(1) << " = ¥600\n";
        settings.close();
        installPlatformServices(); // as the shell does before the game starts
    }

    void TearDown() override
    {
        Playthrough::TearDown();
        TSingleton<CPurchaseManager>::getInstance()->setDelegate(nullptr);
        TSingleton<CPurchaseManager>::getInstance()->finishProcess();
        CStoreKitManager::sharedInstance()->reset();
        setStoreService(nullptr);
        setLeaderboardService(nullptr);
        setAdService(nullptr);
    }

    static CCockpitLayer* hud()
    {
        auto* scene = dynamic_cast<CBaseScene*>(engine::Director::getInstance()->getRunningScene());
        return scene != nullptr && scene->getCockpit() != nullptr ? scene->getCockpit()->getLayer() : nullptr;
    }

    // The shown button of the running scene whose title is `title`.
    static engine::extension::ControlButton* buttonTitled(const std::string& title)
    {
        engine::extension::ControlButton* found = nullptr;
        std::function<void(engine::Node*)> visit = [&](engine::Node* node)
        {
            if (found != nullptr || !node->isVisible())
                return;
            auto* button = dynamic_cast<engine::extension::ControlButton*>(node);
            if (button != nullptr &&
                button->getTitleForState(engine::extension::Control::State::NORMAL) == title)
            {
                found = button;
                return;
            }
            for (engine::Node* child : node->getChildren())
                visit(child);
        };
        visit(engine::Director::getInstance()->getRunningScene());
        return found;
    }
};

TEST_F(PlaythroughStoreTest, AfterTheMapTutorialFeathersAreBoughtInTheTemplesShopAndKept)
{
    asTheMapTutorialLeavesIt();
    if (HasFatalFailure())
        return;

    // The title's start continues in the temple; the HUD's left button opens the menu, then the shop.
    tap(320.0f, 220.0f);
    ASSERT_TRUE(playUntil<CTempleScene>("", 600));
    ASSERT_TRUE(readAll());
    tapNode(hud()->mpLeftButton);
    app->stepFrames(30, kStep);
    ASSERT_NE(dynamic_cast<CMainMenu*>(running<CTempleScene>()->getCockpit()->getItem()), nullptr);
    engine::extension::ControlButton* shopButton = buttonTitled("商店");
    ASSERT_NE(shopButton, nullptr);
    tapNode(shopButton);
    app->stepFrames(60, kStep); // the menu opens and the store answers with the prices
    auto* shop = dynamic_cast<CShopMenu*>(running<CTempleScene>()->getCockpit()->getItem());
    ASSERT_NE(shop, nullptr);
    CShopNode* pack = nullptr;
    std::function<void(engine::Node*)> findPack = [&](engine::Node* node)
    {
        if (auto* row = dynamic_cast<CShopNode*>(node); row != nullptr && row->getKind() == ShopWingKind(1))
            pack = row;
        for (engine::Node* child : node->getChildren())
            findPack(child);
    };
    findPack(shop->getLayer()->getTableView());
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->getBuyButton()->getTitleForState(engine::extension::Control::State::NORMAL), "¥600");

    // The shop over the temple: its cream panel, the orange buy buttons in their rows.
    using Pixel = engine::PlatformHost::Pixel;
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(30, 660), Pixel{255, 247, 228, 255}, 6));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(440, 430), Pixel{255, 154, 58, 255}, 6));

    // The pack of 600: the store takes half a second, the feathers arrive, the ads go.
    CSavedataUser* user = save()->getSavedataUser();
    const unsigned wings = user->getWing();
    EXPECT_TRUE(CSavedataUtility::sharedSavedataConfig()->isAd());
    tapNode(pack->getBuyButton());
    app->stepFrames(60, kStep);
    EXPECT_EQ(user->getWing(), wings + 600);
    EXPECT_FALSE(CSavedataUtility::sharedSavedataConfig()->isAd());
    CMessageWindow* thanks = shownInRunning<CMessageWindow>();
    ASSERT_NE(thanks, nullptr);
    EXPECT_EQ(thanks->getPages().front(), "得到了600枚天使之羽！");
    ASSERT_TRUE(readAll());

    // Kept at once: a fresh read finds the feathers and the ads switched off.
    {
        CSavedataUtility reread;
        reread.load();
        EXPECT_EQ(reread.getSavedataUser()->getWing(), wings + 600);
        EXPECT_FALSE(reread.getSavedataConfig()->isAd());
        EXPECT_TRUE(reread.getSavedataUser()->isTutorialFlag(9));
    }

    // The HUD's close button leaves the shop for the temple.
    tapNode(hud()->mpLeftButton);
    app->stepFrames(30, kStep);
    EXPECT_EQ(running<CTempleScene>()->getCockpit()->getItem(), nullptr);
    EXPECT_EQ(hud()->getWingCount(), wings + 600);
}

} // namespace
