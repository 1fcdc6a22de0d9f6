// The map scene's towns: greeting a town, a festival, a town's request answered through the item book,
// listening to the villagers.

#include "MapSceneFixture.h"

#include "engine/controls/ControlButton.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/data/CDatabaseVillage.h"
#include "game/field/CMapButtons.h"
#include "game/map/CListenWindow.h"
#include "game/menu/CQuestWindow.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataLog.h"
#include "game/savedata/CSavedataQuest.h"
#include "game/savedata/CSavedataVillage.h"

#include <gtest/gtest.h>

using namespace maptest;

namespace
{

// Checks what towns do in the map scene: feathers for a greeting, a festival's count and message,
// requests answered with an item, and listening to the villagers. The first two tests call the
// scene's handlers directly, while the others tap through the windows. TownQuestTest prepares one
// town with an open request, and its tests follow the path from the town to the request window,
// the item book and the answer window. The outcome is read from the save, the toasts, the tutorial
// flags and the HUD, which stays hidden while these windows are open.
TEST_F(MapSceneTest, GreetingATownGivesOneFeatherAndCountsIt)
{
    finishTutorial();
    const CMapData town = find(
        [](const CMapData& c)
        {
            return c.objectType == 1 && c.isAnchor &&
                   CDatabase::sharedDatabaseVillage()->getData(unsigned(c.objectId)).isTown();
        });
    ASSERT_NE(town.id, 0u);
    enter();
    const unsigned wing = user()->getWing();
    scene->onIconPopPushed(IconPopKind::kWing, town);
    EXPECT_EQ(user()->getWing(), wing + 1);
    EXPECT_EQ(CSavedataUtility::sharedSavedataLog()->getHello(), 1u);
    EXPECT_TRUE(toastShown("得到了 1枚 天使之羽！")) << "得到了 1枚 天使之羽！";
    // A feather icon on anything but a village does nothing.
    scene->onIconPopPushed(IconPopKind::kWing, find([](const CMapData& c) { return c.isLand && c.objectType == 0; }));
    EXPECT_EQ(user()->getWing(), wing + 1);
}

TEST_F(MapSceneTest, StartingAFestivalCountsItAndSaysSo)
{
    finishTutorial();
    unsigned mapNo = 0;
    // Called for its side effects only: it switches to a map with such an object and reports the
    // number in mapNo. The cell is dropped, so a mapNo still at 0 is the sign that none was found.
    goToMapWith([](const CMapData& c) { return c.objectType == 3 && c.isAnchor; }, &mapNo);
    ASSERT_NE(mapNo, 0u);
    enter();
    scene->startFestival({1, 2});
    EXPECT_EQ(CSavedataUtility::sharedSavedataLog()->getShrine(), 1u);
    EXPECT_EQ(sound->count(17), 1);
    EXPECT_TRUE(toastShown("祭典开始了！")) << "祭典开始了！";
}

// A revived town with its first request open, the answer (item 1) and another food (item 2) in stock.
class TownQuestTest : public MapSceneTest
{
protected:
    static constexpr unsigned kTown = 1;
    static constexpr unsigned kAnswer = 1;
    static constexpr unsigned kOther = 2;

    void SetUp() override
    {
        MapSceneTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so without this check
        // the code below would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        finishTutorial();
        // Both flags start cleared so the tests can tell the outcomes apart: closing a right
        // answer sets 32, closing a wrong one sets 33, and cancelling sets neither.
        user()->setTutorialFlag(32, false);
        user()->setTutorialFlag(33, false);
        save()->reviveVillage(kTown);
        // An event time of 0 means the town is not resting, so its request can be opened by a tap;
        // an answer makes the value positive.
        CSavedataUtility::sharedSavedataVillage()->setEventTime(kTown, 0);
        for (unsigned item : {kAnswer, kOther})
        {
            CSavedataUtility::sharedSavedataItem()->addGet(item, 1);
            CSavedataUtility::sharedSavedataItem()->setStock(item, 1);
        }
        town = villageCell(kTown);
        ASSERT_NE(town.id, 0u);
        makeReachable(town);
        quest = save()->getCurrentQuest(kTown);
        ASSERT_NE(quest.id, 0u);
        // The tests rely on item 1 being right and item 2 being wrong. Should the quest data
        // change, this stops them here instead of letting them fail in misleading ways.
        ASSERT_EQ(quest.answerId, kAnswer);
        enter();
    }

    // Returns null when no quest window is open, so the tests use it both to fetch a window and to
    // prove that one has closed.
    CQuestWindow* questWindow() const
    {
        for (engine::Node* child : scene->getCockpit()->getWindowNode()->getChildren())
        {
            if (auto* window = dynamic_cast<CQuestWindow*>(child))
                return window;
        }
        return nullptr;
    }
    // Both nodes must be visible to count as shown, so a false result says only that at least one
    // of them is hidden.
    bool hudShown() const
    {
        CCockpit* cockpit = scene->getCockpit();
        return cockpit->getLayer()->mpTopNode->isVisible() && cockpit->getLayer()->mpGoddessNode->isVisible();
    }

    // Taps the town, then the request's button; the item book slides in.
    CItemMenu* openItemChoice()
    {
        tapCell(town);
        CQuestWindow* request = questWindow();
        // ASSERT macros can't be used in a function that returns a value, so the failure is
        // recorded with EXPECT and the null is handed back for the caller to check.
        EXPECT_NE(request, nullptr);
        if (request == nullptr)
            return nullptr;
        EXPECT_EQ(request->getLayer()->getKind(), unsigned(CQuestWindow::kKindRequest));
        EXPECT_FALSE(hudShown());
        wait(0.2f);
        tapNode(request->getLayer()->getActionButton());
        wait(0.4f);
        // The request window must be gone before an item is chosen; otherwise the next
        // questWindow() call could return it in place of the answer.
        EXPECT_EQ(questWindow(), nullptr);
        auto* menu = dynamic_cast<CItemMenu*>(scene->getCockpit()->getItem());
        EXPECT_NE(menu, nullptr);
        EXPECT_FALSE(hudShown());
        return menu;
    }

    // Closes the answer's window by its button.
    void closeAnswer(CQuestWindow* answer)
    {
        wait(0.2f);
        tapNode(answer->getLayer()->getActionButton());
        wait(0.3f);
    }

    CMapData town;
    CQuestData quest;
};

TEST_F(TownQuestTest, TheRightItemRaisesTheTownAndSaysItDeveloped)
{
    CItemMenu* menu = openItemChoice();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getMode(), CItemMenu::kModeRequest);
    // Taken as a baseline because sound 5 may already have played on the way here; only the one
    // added by the answer counts.
    const int cheers = sound->count(5);
    choose(menu, kAnswer);
    EXPECT_EQ(scene->getCockpit()->getItem(), nullptr);
    CQuestWindow* answer = questWindow();
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->getLayer()->getKind(), unsigned(CQuestWindow::kKindCorrect));
    EXPECT_EQ(sound->count(5), cheers + 1);
    // Decided at once: the town rose a level and rests.
    EXPECT_TRUE(CSavedataUtility::sharedSavedataQuest()->isCleared(quest.id));
    EXPECT_EQ(CSavedataUtility::sharedSavedataVillage()->getLevel(kTown), 2u);
    EXPECT_GT(CSavedataUtility::sharedSavedataVillage()->getEventTime(kTown), 0u);
    // The save changes as soon as the item is chosen, but the rank check must not be requested
    // while the answer window is still open.
    EXPECT_FALSE(scene->isRankCheckRequested());
    EXPECT_FALSE(hudShown());
    // Closing the answer tells the field and the player.
    closeAnswer(answer);
    EXPECT_EQ(questWindow(), nullptr);
    const std::string name = CDatabase::sharedDatabaseVillage()->getData(kTown).name;
    EXPECT_TRUE(toastShown("发展" + name + "！")) << "发展" + name + "！";
    EXPECT_TRUE(user()->isTutorialFlag(32));
    EXPECT_FALSE(user()->isTutorialFlag(33));
    EXPECT_TRUE(hudShown());
    // The rank check asked for ran on the next frame.
    frames(2);
    EXPECT_FALSE(scene->isRankCheckRequested());
}

TEST_F(TownQuestTest, AWrongItemFailsTheRequestAndTheTownRests)
{
    choose(openItemChoice(), kOther);
    CQuestWindow* answer = questWindow();
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->getLayer()->getKind(), unsigned(CQuestWindow::kKindWrong));
    EXPECT_EQ(sound->count(18), 1);
    EXPECT_FALSE(CSavedataUtility::sharedSavedataQuest()->isCleared(quest.id));
    EXPECT_EQ(CSavedataUtility::sharedSavedataVillage()->getLevel(kTown), 1u);
    // A wrong item still costs time: the level stays at 1 and the request uncleared, yet the town
    // goes to rest just as after a right one.
    EXPECT_GT(CSavedataUtility::sharedSavedataVillage()->getEventTime(kTown), 0u);
    closeAnswer(answer);
    EXPECT_EQ(questWindow(), nullptr);
    for (const std::string& toast : toasts())
        EXPECT_EQ(toast.find("发展"), std::string::npos) << toast;
    EXPECT_TRUE(user()->isTutorialFlag(33));
    EXPECT_FALSE(user()->isTutorialFlag(32));
    EXPECT_TRUE(hudShown());
    // The same request comes back once the town has rested.
    EXPECT_EQ(save()->getCurrentQuest(kTown).id, quest.id);
}

TEST_F(TownQuestTest, ClosingTheBookWithoutChoosingAnswersNothing)
{
    ASSERT_NE(openItemChoice(), nullptr);
    // The HUD's close button.
    tapNode(scene->getCockpit()->getLayer()->mpLeftButton);
    wait(0.4f);
    EXPECT_EQ(scene->getCockpit()->getItem(), nullptr);
    EXPECT_EQ(questWindow(), nullptr);
    EXPECT_TRUE(hudShown());
    EXPECT_EQ(CSavedataUtility::sharedSavedataVillage()->getLevel(kTown), 1u);
    // Still 0, so cancelling starts no rest, unlike a wrong answer, and the tap below can open the
    // request at once.
    EXPECT_EQ(CSavedataUtility::sharedSavedataVillage()->getEventTime(kTown), 0u);
    EXPECT_FALSE(user()->isTutorialFlag(32));
    EXPECT_FALSE(user()->isTutorialFlag(33));
    // The request is still open: a new tap asks again.
    tapCell(town);
    EXPECT_NE(questWindow(), nullptr);
}

TEST_F(TownQuestTest, ClosingTheRequestBringsTheHudBack)
{
    tapCell(town);
    CQuestWindow* request = questWindow();
    ASSERT_NE(request, nullptr);
    EXPECT_FALSE(hudShown());
    wait(0.2f);
    tapNode(request->getLayer()->getCloseButton());
    wait(0.3f);
    EXPECT_EQ(questWindow(), nullptr);
    EXPECT_TRUE(hudShown());
    EXPECT_EQ(scene->getCockpit()->getItem(), nullptr);
}

TEST_F(MapSceneTest, ListeningRefreshesTheTownsBehindAWhiteFlash)
{
    finishTutorial();
    const unsigned town = 1;
    save()->reviveVillage(town);
    save()->restartVillageEventTime(town);
    // The town has to be resting at the start; otherwise its request icon would show from the
    // beginning and its later appearance would prove nothing.
    ASSERT_GT(CSavedataUtility::sharedSavedataVillage()->getEventTime(town), 0u);
    // Listening costs 10 feathers, so 12 leaves the 2 checked below, a remainder that tells a
    // payment of the price from an emptied purse.
    user()->setWing(12);
    enter();
    wait(1.1f); // the map buttons are back
    engine::Node* icons = scene->getFieldMap()->getIconPopLayer();
    EXPECT_EQ(icons->getChildByTag(int(town)), nullptr) << "a resting town shows no request";
    std::vector<engine::extension::ControlButton*> buttons;
    collect(scene->getListenButton(), buttons);
    ASSERT_EQ(buttons.size(), 1u);
    tapNode(buttons.front());
    CListenWindow* window = findNode<CListenWindow>();
    ASSERT_NE(window, nullptr);
    wait(0.3f);
    tapNode(window->getLayer()->getListenButton());
    // Paid at once; the field changes only at full white.
    EXPECT_EQ(user()->getWing(), 2u);
    EXPECT_EQ(CSavedataUtility::sharedSavedataVillage()->getEventTime(town), 0u);
    engine::ui::Scale9Sprite* flash = nullptr;
    for (engine::Node* child : scene->getChildren())
    {
        if (auto* sprite = dynamic_cast<engine::ui::Scale9Sprite*>(child))
            flash = sprite;
    }
    ASSERT_NE(flash, nullptr);
    EXPECT_FLOAT_EQ(flash->getContentSize().width, 640.0f);
    EXPECT_FLOAT_EQ(flash->getContentSize().height, 960.0f);
    // Opacity runs from 0 to 255, so a value under 128 shows the flash is still fading in. The
    // event time is already reset by now, but the icon must wait for full white, which hides the
    // change.
    EXPECT_LT(flash->getOpacity(), 128);
    EXPECT_EQ(icons->getChildByTag(int(town)), nullptr);
    wait(0.3f);
    EXPECT_EQ(flash->getOpacity(), 255);
    EXPECT_NE(icons->getChildByTag(int(town)), nullptr) << "the town asks again";
    wait(0.6f);
    for (engine::Node* child : scene->getChildren())
        EXPECT_EQ(dynamic_cast<engine::ui::Scale9Sprite*>(child), nullptr) << "the flash is gone";
}

} // namespace
