// The map scene's stamina and map buttons: healing for feathers, the trial button.

#include "MapSceneFixture.h"

#include "engine/controls/ControlButton.h"
#include "game/field/CInformationPops.h"
#include "game/field/CMapButtons.h"
#include "game/menu/CMissionWindow.h"
#include "game/savedata/CSavedataMission.h"

#include <gtest/gtest.h>

using namespace maptest;

namespace
{

// Drives the scene's heal directly, with no window involved: the first call trades all 3 feathers
// for a refill from 3 to the maximum of 10, the second must change neither number.
TEST_F(MapSceneTest, HealingTwiceDuringTheCloseTakesTheFeathersOnce)
{
    finishTutorial();
    user()->setStaminaMax(10);
    user()->setStamina(3);
    user()->setWing(3);
    enter();
    // The price equals the feathers in hand, so one heal leaves exactly 0 and a second cannot be
    // paid.
    ASSERT_EQ(save()->getStaminaHealAmount(), 3u);
    scene->healStamina();
    EXPECT_EQ(user()->getStamina(), 10u);
    EXPECT_EQ(user()->getWing(), 0u);
    // Stamina drops below the maximum again; at 10 of 10 a free refill would not show.
    user()->setStamina(3);
    scene->healStamina(); // no feathers left: nothing for free
    EXPECT_EQ(user()->getStamina(), 3u);
    EXPECT_EQ(user()->getWing(), 0u);
}

TEST_F(MapSceneTest, TheTrialButtonOpensTheTrialWindowOnTheHud)
{
    // Calls the button's handler itself, so this covers what opens and where it hangs, not whether
    // a touch reaches the button.
    finishTutorial();
    enter();
    EXPECT_EQ(findNode<CMissionWindow>(), nullptr);
    scene->onMissionButtonPushed();
    CMissionWindow* window = findNode<CMissionWindow>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getParent(), scene->getCockpit()->getWindowNode());
    EXPECT_EQ(window->getMapScene(), scene);
    EXPECT_TRUE(CSavedataUtility::sharedSavedataMission()->isPrepared()) << "the levels are drawn on opening";
}

// The HUD's top row keeps touches from the map only where its bar is drawn: the trial button just under it
// answers a tap anywhere on its face.
TEST_F(MapSceneTest, TheTrialButtonUnderTheHudsTopBarAnswersATapAnywhereOnIt)
{
    finishTutorial();
    save()->reviveVillage(31);
    ASSERT_TRUE(save()->isMissionUnlocked());
    for (const bool ad : {false, true})
    {
        SCOPED_TRACE(ad ? "with the banner" : "without the banner");
        setAds(ad);
        // World y grows upwards, so the bar's lower edge is the window height less the banner and
        // 72: with a height of 960 and no banner, 888. It is read after setAds because the banner
        // height enters into it.
        const float barBottom = getWindowHeight() - save()->getAdBannerHeight() - 72.0f;
        const struct
        {
            const char* where;
            std::function<Vec2(engine::extension::ControlButton*)> point;
        } taps[] = {
            {"the title",
             [](engine::extension::ControlButton* button)
             {
                 std::vector<engine::Label*> labels;
                 collect(button, labels);
                 for (engine::Label* label : labels)
                 {
                     if (label->getString() == "女神的考验")
                     {
                         const engine::Size size = label->getContentSize();
                         return label->convertToWorldSpace(Vec2(size.width / 2.0f, size.height / 2.0f));
                     }
                 }
                 // A non-fatal failure, since gtest's ASSERT macros need a function returning void
                 // and this lambda returns a point.
                 ADD_FAILURE() << "no title on the trial button";
                 return Vec2::ZERO;
             }},
            {"the upper edge",
             [](engine::extension::ControlButton* button)
             {
                 const engine::Size size = button->getContentSize();
                 // Three units inside the top edge, the part of the face closest to the bar.
                 return button->convertToWorldSpace(Vec2(size.width / 2.0f, size.height - 3.0f));
             }},
        };
        for (const auto& t : taps)
        {
            SCOPED_TRACE(t.where);
            // Each point gets a new scene; otherwise the window opened by the previous tap would
            // still be found and satisfy the last check.
            enter();
            wait(1.5f); // the map buttons slide in and settle
            CMissionButton* trial = scene->getMissionButton();
            ASSERT_TRUE(trial->isVisible());
            // With the top row hidden, nothing could take the touch and the tap would prove
            // nothing.
            ASSERT_TRUE(scene->getCockpit()->getLayer()->mpTopNode->isVisible());
            engine::extension::ControlButton* button = nullptr;
            // Keeps the first control button among the direct children; later ones are skipped
            // once it is set.
            for (engine::Node* child : trial->getChildren())
                button = button != nullptr ? button : dynamic_cast<engine::extension::ControlButton*>(child);
            ASSERT_NE(button, nullptr);
            const Vec2 point = t.point(button);
            EXPECT_LT(point.y, barBottom) << "the point lies under the bar";
            tap(point.x, point.y);
            wait(0.3f);
            EXPECT_NE(findNode<CMissionWindow>(), nullptr)
                << "a tap at (" << point.x << ", " << point.y << ")";
        }
    }
}

// Beside the goddess's hearts, just under the bar, the map's first tile row answers a tap.
TEST_F(MapSceneTest, TheMapJustUnderTheHudsTopBarAnswersATap)
{
    finishTutorial();
    const CMapData village = aRevivedSmallVillage();
    ASSERT_NE(village.id, 0u);
    for (const bool ad : {false, true})
    {
        SCOPED_TRACE(ad ? "with the banner" : "without the banner");
        setAds(ad);
        enter();
        const float barBottom = getWindowHeight() - save()->getAdBannerHeight() - 72.0f;
        // An ASSERT inside a helper ends only that helper, so the wrapper is needed to stop this
        // test too. The cell is tapped 12 units below the bar's edge.
        ASSERT_NO_FATAL_FAILURE(tapCellAt(village, Vec2(250.0f, barBottom - 12.0f)));
        EXPECT_TRUE(scene->getFieldMap()->getVillagePop()->getBody()->isVisible())
            << "the village's bubble opens";
    }
}

} // namespace
