// The rewarded video as the shell plays it: the platform's stand-ins installed, a run with a desktop (where
// the stand-ins show), a game past the map tutorial resting in the temple with stamina to gain. Touches go
// through the view only; frames come at a fixed step.
#include "game/scene/PlaythroughPlayer.h"

#include "engine/platform/PlatformSettings.h"
#include "engine/plugin/platform/PluginWindow.h"
#include "engine/text/Label.h"
#include "game/hud/CCockpit.h"
#include "game/hud/CCockpitLayer.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataUser.h"
#include "game/services/AdBridge.h"
#include "game/services/CPurchaseManager.h"
#include "game/services/CRankingManager.h"
#include "game/temple/CKizunaButton.h"
#include "game/ui/CBaseScene.h"
#include "shell/platform/CAdView.h"
#include "shell/platform/CStoreKitManager.h"
#include "shell/platform/PlatformServices.h"

#include <algorithm>
#include <fstream>
#include <functional>

namespace
{

class PlaythroughVideoAdTest : public scenetest::Playthrough
{
protected:
    void SetUp() override
    {
        Playthrough::SetUp();
        if (HasFatalFailure())
            return;
        std::ofstream settings(app->writablePath() + "settings.conf");
        settings << "VideoAdAvailableAfter = 1\n"
                 << "VideoAdPlaySeconds = 3\n";
        settings.close();
        installPlatformServices();
        engine::PlatformSettings::setInteractive(true);
    }

    void TearDown() override
    {
        engine::PlatformSettings::setInteractive(false);
        Playthrough::TearDown();
        CStoreKitManager::sharedInstance()->reset();
        setStoreService(nullptr);
        setLeaderboardService(nullptr);
        setAdService(nullptr);
        engine::plugin::PluginWindow::setPlaceholderDresser(nullptr);
    }

    static CCockpitLayer* hud()
    {
        auto* scene = dynamic_cast<CBaseScene*>(engine::Director::getInstance()->getRunningScene());
        return scene != nullptr && scene->getCockpit() != nullptr ? scene->getCockpit()->getLayer() : nullptr;
    }

    // The video's panel on the running scene, while it plays.
    static engine::Node* videoPanel()
    {
        std::function<engine::Node*(engine::Node*)> find = [&](engine::Node* node) -> engine::Node*
        {
            if (node->getName() == CAdView::kVideoPanelName && node->isVisible())
                return node;
            for (engine::Node* child : node->getChildren())
            {
                if (engine::Node* found = find(child))
                    return found;
            }
            return nullptr;
        };
        engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        return scene != nullptr ? find(scene) : nullptr;
    }

    static std::vector<std::string> textsOn(engine::Node* node)
    {
        std::vector<std::string> texts;
        for (engine::Node* child : node->getChildren())
        {
            if (auto* label = dynamic_cast<engine::Label*>(child))
                texts.push_back(label->getString());
        }
        return texts;
    }
};

TEST_F(PlaythroughVideoAdTest, TheVideoCountsItsSecondsDownOnATitledPanelAndTheHudShowsTheStaminaAsItEnds)
{
    asTheMapTutorialLeavesIt();
    if (HasFatalFailure())
        return;
    CSavedataUser* user = save()->getSavedataUser();
    user->setTutorialFlag(21, true); // the offerings' talk, after which the temple offers videos
    user->setStamina(user->getStaminaMax() - 3);
    CSavedataUtility::sharedSavedataTime()->setVideo(clock - 4000);

    tap(320.0f, 220.0f); // the title's start
    ASSERT_TRUE(playUntil<CTempleScene>("", 600));
    ASSERT_TRUE(readAll());
    CKizunaButton* offer = running<CTempleScene>()->getKizunaButton();
    ASSERT_NE(offer, nullptr);
    ASSERT_TRUE(offer->isVisible()) << "the temple offers no video";
    ASSERT_EQ(offer->getChildrenCount(), 1u);
    tapNode(offer->getChildren().at(0)); // its button
    // The offer's question, read and answered with "观看".
    ASSERT_TRUE(playOn([] { return videoPanel() != nullptr; }, "", 30 * 10)) << "no video came";

    engine::Node* panel = videoPanel();
    const std::vector<std::string> texts = textsOn(panel);
    EXPECT_NE(std::find(texts.begin(), texts.end(), CAdView::kVideoTitle), texts.end())
        << "an untitled panel";
    const unsigned before = user->getStamina();
    ASSERT_EQ(hud()->mpStaminaLabel->getString(), std::to_string(before));

    // Frames of 1/60 s: the seconds left go 3, 2, 1, each for about a second; the frame the video ends the
    // HUD shows the point it gave.
    std::vector<std::string> counted;
    int frames = 0;
    for (; frames < 60 * 5 && videoPanel() != nullptr; ++frames)
    {
        auto* count =
            dynamic_cast<engine::Label*>(videoPanel()->getChildByName(CAdView::kVideoCountdownName));
        ASSERT_NE(count, nullptr) << "no countdown";
        if (counted.empty() || counted.back() != count->getString())
            counted.push_back(count->getString());
        app->stepFrames(1, kStep);
    }
    EXPECT_EQ(counted, (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_NEAR(frames, 180, 3);
    EXPECT_EQ(user->getStamina(), before + 1);
    EXPECT_EQ(hud()->mpStaminaLabel->getString(), std::to_string(before + 1));
}

} // namespace
