/*
 * Checks the list of towns, the page that opens for one town, and the quest window that opens
 * above that page. The fixture gives the two towns with the lowest numbers a level and leaves the
 * rest as ruins, so button 0 is a town at level 2 and button 2 is a ruin. Touches go to world
 * points with a frame stepped between them, because the menu's reaction is read after the frame.
 * The page and the quest window are both looked up under the cockpit's window node, after a wait
 * for them to open or close. The page's own tests skip the menu and put the page there directly.
 */
#include "MenuTestSupport.h"
#include "support/NodeBounds.h"

#include "engine/controls/ControlButton.h"
#include "engine/controls/ScrollView.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseQuest.h"
#include "game/data/CDatabaseVillage.h"
#include "game/hud/CCockpitLayer.h"
#include "game/menu/CQuestWindow.h"
#include "game/menu/CVillageButton.h"
#include "game/menu/CVillageDetailWindow.h"
#include "game/menu/CVillageMenu.h"
#include "game/savedata/CSavedataQuest.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/ui/CMessageWindow.h"

#include <algorithm>
#include <cstdio>

namespace
{

using menutest::findNode;

// Towns sorted by number, as the menu lists them.
std::vector<CVillageData> townsByNumber()
{
    std::vector<CVillageData> towns = CDatabase::sharedDatabaseVillage()->getTownDataList();
    // A stable sort keeps towns with equal numbers in the database's order, so repeated calls
    // agree with each other and can be compared with the buttons one by one.
    std::stable_sort(towns.begin(), towns.end(),
                     [](const CVillageData& a, const CVillageData& b) { return a.no < b.no; });
    return towns;
}

class VillageMenuTest : public menutest::MenuTest
{
protected:
    // Levels 2 and 4 cover the two faces of a living town: a numbered level and "MAX". At least
    // three towns are required because the tests use the third as a ruin, which it is simply by
    // not being given a level here.
    void prepareSave() override
    {
        const std::vector<CVillageData> towns = townsByNumber();
        ASSERT_GE(towns.size(), 3u);
        first = towns[0];
        second = towns[1];
        CSavedataVillage* villages = CSavedataUtility::sharedSavedataVillage();
        villages->setLevel(first.id, 2);
        villages->setNew(first.id, true);
        villages->setLevel(second.id, 4);
    }

    CVillageMenu* open()
    {
        CVillageMenu* menu = CVillageMenu::create();
        openMenu(menu);
        return menu;
    }

    // Collects the town buttons among the container's direct children and skips children of other
    // types. The order is that of the children, and tests rely on it matching the order by number.
    // Switching category rebuilds the list, so the pointers have to be fetched again afterwards.
    std::vector<CVillageButton*> buttons(CVillageMenu* menu)
    {
        std::vector<CVillageButton*> list;
        for (engine::Node* child : menu->getLayer()->getScrollView()->getContainer()->getChildren())
        {
            if (auto* button = dynamic_cast<CVillageButton*>(child))
            {
                list.push_back(button);
            }
        }
        return list;
    }

    // The touch helpers take world points, so the button's own origin is converted. The result
    // holds only for the present scroll position and has to be worked out again after scrolling.
    engine::Vec2 centreOf(CVillageButton* button) { return button->convertToWorldSpace(engine::Vec2::ZERO); }

    // Copies of the two revived towns, filled in by prepareSave(). Tests compare ids with these to
    // tell which face a button should show.
    CVillageData first;
    CVillageData second;
};

TEST_F(VillageMenuTest, ThirtyTownsMakeTenRowsOfThreeWithTheLowestNumbersOnTop)
{
    CVillageMenu* menu = open();
    engine::extension::ScrollView* view = menu->getLayer()->getScrollView();
    // Ten rows of 180 make 1800, with 40 more for the margins. Row centres run from 1840 - 80 =
    // 1760 down to 1760 - 9 * 180 = 140.
    EXPECT_EQ(view->getContentSize().height, 1840.0f);
    const std::vector<CVillageButton*> list = buttons(menu);
    ASSERT_EQ(list.size(), 30u);
    const std::vector<CVillageData> towns = townsByNumber();
    const float width = view->getViewSize().width;
    for (size_t i = 0; i < list.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i]->getVillage().id, towns[i].id);
        // The outer columns are 2 * 166 = 332 apart, and that span is centred in the view: a width
        // of 640 gives x = 154, 320 and 486. i / 3 is divided as an integer before the cast, which
        // makes it the row. Button 4 is therefore in column 1, row 1, at y = 1580.
        EXPECT_EQ(list[i]->getPosition(),
                  engine::Vec2((width - 332.0f) / 2.0f + static_cast<float>(i % 3) * 166.0f,
                               1840.0f - 80.0f - static_cast<float>(i / 3) * 180.0f));
    }
    // The first row shows at the top of the view.
    EXPECT_EQ(view->getContentOffset(), view->minContainerOffset());
    // The button lives in the scrolled container and the edge belongs to the view, so both are
    // brought into world space before they are compared. The 80 is the distance from the content's
    // top to the first row's centre.
    const engine::Vec2 top = list[0]->convertToWorldSpace(engine::Vec2::ZERO);
    const engine::Vec2 viewTop = view->convertToWorldSpace(engine::Vec2(0.0f, view->getViewSize().height));
    EXPECT_FLOAT_EQ(viewTop.y - top.y, 80.0f);
}

TEST_F(VillageMenuTest, RuinsAreDisabledAndNamelessRevivedTownsShowNameAndLevel)
{
    CVillageMenu* menu = open();
    for (CVillageButton* button : buttons(menu))
    {
        SCOPED_TRACE(button->getVillage().id);
        CVillageButtonNode* face = button->getNode();
        if (button->getVillage().id == first.id)
        {
            EXPECT_TRUE(button->isEnabled());
            EXPECT_EQ(face->getNameLabel()->getString(), first.name);
            EXPECT_EQ(face->getLevelLabel()->getString(), "Lv.2");
            EXPECT_TRUE(face->getNewNode()->isVisible());
            EXPECT_FALSE(face->getCover()->isVisible());
        }
        else if (button->getVillage().id == second.id)
        {
            EXPECT_TRUE(button->isEnabled());
            // Level 4 is written as "MAX" and not as "Lv.4", unlike the level 2 town above.
            EXPECT_EQ(face->getLevelLabel()->getString(), "MAX");
        }
        else
        {
            // The remaining towns were given no level. Their names are masked, and since the level
            // label is hidden its text does not matter.
            EXPECT_FALSE(button->isEnabled());
            EXPECT_EQ(face->getNameLabel()->getString(), "？？？？？");
            EXPECT_FALSE(face->getLevelLabel()->isVisible());
            EXPECT_TRUE(face->getCover()->isVisible());
        }
    }
}

TEST_F(VillageMenuTest, CategoryButtonsCarryTheItemCategoriesAndTheCurrentOneIsDisabled)
{
    CVillageMenu* menu = open();
    engine::Node* screen = menu->getLayer()->getScreenLayer();
    // The category buttons are reached by their tags, 1 to 5. The lambda gives null when the tag
    // is missing or belongs to another kind of node.
    auto button = [screen](int tag)
    { return dynamic_cast<engine::extension::ControlButton*>(screen->getChildByTag(tag)); };
    ASSERT_NE(button(1), nullptr);
    EXPECT_EQ(button(1)->getTitleForState(engine::extension::Control::State::NORMAL), "食物");
    EXPECT_EQ(button(5)->getTitleForState(engine::extension::Control::State::NORMAL), "药");
    EXPECT_FALSE(button(1)->isEnabled());
    EXPECT_TRUE(button(3)->isEnabled());

    // Scroll down, then press another category: rebuilt and back at the top.
    engine::extension::ScrollView* view = menu->getLayer()->getScrollView();
    // Moves 300 points away from the top, which is minContainerOffset(). Without this the later
    // check for being back at the top would hold even if the press did not scroll at all.
    view->setContentOffset(engine::Vec2(0.0f, view->minContainerOffset().y + 300.0f), false);
    tapNode(button(3));
    EXPECT_FALSE(button(3)->isEnabled());
    EXPECT_TRUE(button(1)->isEnabled());
    EXPECT_EQ(view->getContentOffset(), view->minContainerOffset());
    // Still 30: if the rebuild added new buttons without removing the old ones, there would be 60.
    EXPECT_EQ(buttons(menu).size(), 30u);
}

TEST_F(VillageMenuTest, ATownsPageStandsAboveTheHudsBottomBarAndBelowTheBannerStrip)
{
    CVillageMenu* menu = open();
    // The page is opened by a direct call, so this test of its place on screen does not depend on
    // how touches are handled.
    menu->openDetailWindow(buttons(menu)[0]->getVillage());
    wait(0.5f);
    auto* window = findNode<CVillageDetailWindow>(cockpit->getWindowNode());
    menutest::expectPageBetweenHudAndBanner(window, cockpit);
}

TEST_F(VillageMenuTest, ReleasingOnARevivedTownOpensItsPageAndClearsItsNewMark)
{
    CVillageMenu* menu = open();
    CVillageButton* button = buttons(menu)[0];
    // The checks below compare with the first town, the one the fixture marked new. If the order
    // of the buttons changed, the test should stop here.
    ASSERT_EQ(button->getVillage().id, first.id);
    const engine::Vec2 point = centreOf(button);
    touchDown(point);
    step(1);
    EXPECT_EQ(menu->getLayer()->getPressedButton(), button);
    // The cover that darkens a ruin also serves as the pressed look of a living town: it is hidden
    // at rest, visible while the finger is down, and hidden again on release.
    EXPECT_TRUE(button->getNode()->getCover()->isVisible());
    touchUp(point);
    step(1);
    EXPECT_FALSE(button->getNode()->getCover()->isVisible());
    EXPECT_FALSE(button->getNode()->getNewNode()->isVisible());

    auto* window = findNode<CVillageDetailWindow>(cockpit->getWindowNode());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getVillage().id, first.id);
    EXPECT_FALSE(CSavedataUtility::sharedSavedataVillage()->isNew(first.id)) << "showing the page clears NEW";
    wait(0.3f);
    EXPECT_TRUE(window->getLayer()->isReady());
}

TEST_F(VillageMenuTest, ARuinedTownAndAFingerThatMovedTenPointsOpenNothing)
{
    CVillageMenu* menu = open();
    const std::vector<CVillageButton*> list = buttons(menu);
    // A ruin (the third town) is never pressed.
    const engine::Vec2 ruin = centreOf(list[2]);
    touchDown(ruin);
    step(1);
    // The press is refused when the finger goes down, not merely on release, so a ruin never
    // becomes the pressed button.
    EXPECT_EQ(menu->getLayer()->getPressedButton(), nullptr);
    touchUp(ruin);
    step(1);
    EXPECT_EQ(findNode<CVillageDetailWindow>(cockpit->getWindowNode()), nullptr);

    // 9 points keep the press, 10 let go of it.
    const engine::Vec2 town = centreOf(list[0]);
    touchDown(town);
    step(1);
    // The limit is tried from both sides and along both axes: 9 points sideways keep the press and
    // the release opens the page, 10 points upwards drop it before the release.
    touchMove(town + engine::Vec2(9.0f, 0.0f));
    step(1);
    EXPECT_EQ(menu->getLayer()->getPressedButton(), list[0]);
    touchUp(town + engine::Vec2(9.0f, 0.0f));
    step(1);
    CVillageDetailWindow* opened = findNode<CVillageDetailWindow>(cockpit->getWindowNode());
    ASSERT_NE(opened, nullptr) << "released on the town";
    // The page is taken away at once. Left in place, it would be found by the last check of this
    // test, which expects that the second gesture opens nothing.
    opened->removeFromParent();

    touchDown(town, 2);
    step(1);
    EXPECT_EQ(menu->getLayer()->getPressedButton(), list[0]);
    touchMove(town + engine::Vec2(0.0f, 10.0f), 2);
    step(1);
    EXPECT_EQ(menu->getLayer()->getPressedButton(), nullptr);
    // The finger lifts only 10 points from where it went down, so it is the dropped press, and not
    // a release far away, that keeps the page from opening.
    touchUp(town + engine::Vec2(0.0f, 10.0f), 2);
    step(1);
    EXPECT_EQ(findNode<CVillageDetailWindow>(cockpit->getWindowNode()), nullptr);
}

// The page's close tab stands where the menu's category tabs are: they give way while the page stands.
TEST_F(VillageMenuTest, TheCategoryTabsGiveWayToATownsPageAndComeBackWhenItCloses)
{
    CVillageMenu* menu = open();
    engine::Node* screen = menu->getLayer()->getScreenLayer();
    tap(centreOf(buttons(menu)[0]));
    wait(0.3f);
    auto* page = findNode<CVillageDetailWindow>(cockpit->getWindowNode());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->getLayer()->getCloseButton()->isVisible());
    // The category tabs carry the tags 1 to 5. The same loop runs again after the page has closed,
    // and a failure prints the tag concerned.
    for (int tag = 1; tag <= 5; ++tag)
    {
        EXPECT_FALSE(screen->getChildByTag(tag)->isVisible()) << tag;
    }

    tapNode(page->getLayer()->getCloseButton());
    wait(0.3f);
    EXPECT_EQ(findNode<CVillageDetailWindow>(cockpit->getWindowNode()), nullptr);
    for (int tag = 1; tag <= 5; ++tag)
    {
        EXPECT_TRUE(screen->getChildByTag(tag)->isVisible()) << tag;
    }
}

// Tests the town page on its own. The save prepared by the base fixture still applies, so the
// first town is at level 2 without the menu ever being opened.
class VillageDetailTest : public VillageMenuTest
{
protected:
    // The page is given its town before it joins the window node and is shown, so it is complete
    // when it appears. Anything it reads from the save, such as answered requests, must be set
    // before this call.
    CVillageDetailWindow* openPage(const CVillageData& village)
    {
        CVillageDetailWindow* window = CVillageDetailWindow::create();
        // A non-fatal check, since the fatal ones contain a plain return and cannot be used in a
        // function that returns a value.
        EXPECT_NE(window, nullptr);
        window->setup(village);
        cockpit->getWindowNode()->addChild(window);
        window->show();
        wait(0.2f);
        return window;
    }
};

TEST_F(VillageDetailTest, ThePageShowsNumberLevelItemsByLevelAndOneResident)
{
    CVillageDetailWindow* window = openPage(first);
    CVillageDetailWindowLayer* layer = window->getLayer();
    char number[16];
    // The number is padded to two digits, so town 3 reads "No.03". Even a ten-digit number fits
    // the buffer: 3 + 10 + 1 = 14 of 16 bytes.
    std::snprintf(number, sizeof number, "No.%02u", first.no);
    EXPECT_EQ(layer->getNoLabel()->getString(), number);
    EXPECT_EQ(layer->getLevelLabel()->getString(), "Lv.2");
    EXPECT_EQ(layer->getQuestTitleLabel()->getString(), "【居民的嘟囔】");
    // Level 2: two items, the third slot a question mark.
    engine::Node* third = layer->getItemNode()->getChildByTag(2);
    ASSERT_NE(third, nullptr);
    // This 2 is the tag of the picture inside a slot and has nothing to do with the slot's own
    // tag. Slots are tagged from 0, so the first one is read below with tag 0 and then again tag
    // 2.
    auto* image = dynamic_cast<engine::Sprite*>(third->getChildByTag(2));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(menutest::showsFrame(image, "icon_question.png"));
    auto* firstImage =
        dynamic_cast<engine::Sprite*>(layer->getItemNode()->getChildByTag(0)->getChildByTag(2));
    EXPECT_FALSE(menutest::showsFrame(firstImage, "icon_question.png"));
    // The town's picture depends on its level, and the 2 passed here is the level the fixture gave
    // the first town.
    EXPECT_TRUE(menutest::showsFrame(layer->getIcon(), first.getImageFileName(2)));
    EXPECT_EQ(layer->getCharacterNode()->getChildrenCount(), 1u);
}

TEST_F(VillageDetailTest, OnlyAnsweredRequestsReopenAndTheyReadInBothModesWithoutClosing)
{
    const std::vector<CQuestData> quests = CDatabase::sharedDatabaseQuest()->getDataListByVillage(first.id);
    ASSERT_EQ(quests.size(), 3u);
    // The middle one of three requests is answered, so the test can tell the right slot from its
    // neighbours. It is marked before the page is built.
    CSavedataUtility::sharedSavedataQuest()->setCleared(quests[1].id, true);
    CVillageDetailWindow* page = openPage(first);

    // No condition is needed for the search: an answered request is a menu item while the others
    // are plain pictures, so the item found must be the second one. Its x of 110 is one slot to
    // the right of the first.
    auto* item = findNode<engine::MenuItemSprite>(page->getLayer()->getQuestNode());
    ASSERT_NE(item, nullptr) << "the answered request is tappable";
    EXPECT_EQ(item->getPosition(), engine::Vec2(110.0f, 0.0f));
    // The two others are grey pictures that nothing answers: a tap on the first does nothing.
    tap(page->getLayer()->getQuestNode()->convertToWorldSpace(engine::Vec2::ZERO));
    EXPECT_EQ(findNode<CQuestWindow>(cockpit->getWindowNode()), nullptr);

    // The item's position is measured in its parent, so the parent has to do the conversion; the
    // item itself would add its own position a second time.
    tap(item->getParent()->convertToWorldSpace(item->getPosition()));
    auto* quest = findNode<CQuestWindow>(cockpit->getWindowNode());
    ASSERT_NE(quest, nullptr);
    EXPECT_EQ(quest->getParent(), cockpit->getWindowNode()) << "above the page, not inside it";
    wait(0.2f);
    CQuestWindowLayer* layer = quest->getLayer();
    ASSERT_TRUE(layer->isReady());
    // Kind 3 goes with the request's text and kind 4 with its success text. The action button
    // moves between the two and back within the same window.
    EXPECT_EQ(layer->getKind(), 3u);
    EXPECT_EQ(layer->getMessageLabel()->getString(), quests[1].text);
    EXPECT_EQ(layer->getActionButton()->getTitleForState(engine::extension::Control::State::NORMAL),
              "切换信息");
    EXPECT_EQ(std::count(recorders.talks.begin(), recorders.talks.end(), 31u), 1);

    tapNode(layer->getActionButton());
    EXPECT_EQ(layer->getKind(), 4u);
    EXPECT_EQ(layer->getMessageLabel()->getString(), quests[1].successText);
    tapNode(layer->getActionButton());
    EXPECT_EQ(layer->getKind(), 3u);
    EXPECT_EQ(layer->getMessageLabel()->getString(), quests[1].text);
    wait(0.3f);
    // Compared with the pointer from before, so a window that closed and was replaced by a new one
    // would fail too.
    EXPECT_EQ(findNode<CQuestWindow>(cockpit->getWindowNode()), quest) << "the action never closes it";

    // A tap outside the frame closes the quest window; the page stays.
    tap(engine::Vec2(320.0f, 60.0f));
    wait(0.2f);
    EXPECT_EQ(findNode<CQuestWindow>(cockpit->getWindowNode()), nullptr);
    EXPECT_NE(findNode<CVillageDetailWindow>(cockpit->getWindowNode()), nullptr);
}

// Only the top window wears its close tab: the page's gives way to the quest window's and slides back to its
// place once the quest window has closed, and then closes the page.
TEST_F(VillageDetailTest, AQuestOverThePageLeavesOneCloseTabAndItsClosingBringsThePagesBack)
{
    const std::vector<CQuestData> quests = CDatabase::sharedDatabaseQuest()->getDataListByVillage(first.id);
    ASSERT_FALSE(quests.empty());
    CSavedataUtility::sharedSavedataQuest()->setCleared(quests[0].id, true);
    CVillageDetailWindow* page = openPage(first);
    wait(0.1f); // the tab's slide in
    engine::extension::ControlButton* pageTab = page->getLayer()->getCloseButton();
    ASSERT_TRUE(pageTab->isVisible());
    // Taken only once the tab has finished sliding in. A point noted halfway would not match the
    // place the tab returns to at the end.
    const engine::Vec2 place = pageTab->getPosition();

    auto* item = findNode<engine::MenuItemSprite>(page->getLayer()->getQuestNode());
    ASSERT_NE(item, nullptr);
    tap(item->getParent()->convertToWorldSpace(item->getPosition()));
    wait(0.2f);
    auto* quest = findNode<CQuestWindow>(cockpit->getWindowNode());
    ASSERT_NE(quest, nullptr);
    ASSERT_TRUE(quest->getLayer()->isReady());
    EXPECT_TRUE(quest->getLayer()->getCloseButton()->isVisible());
    EXPECT_FALSE(pageTab->isVisible());

    tapNode(quest->getLayer()->getCloseButton());
    wait(0.3f);
    EXPECT_EQ(findNode<CQuestWindow>(cockpit->getWindowNode()), nullptr);
    EXPECT_TRUE(pageTab->isVisible());
    EXPECT_EQ(pageTab->getPosition(), place);

    // Being visible is not enough: the tab must also work again after having been hidden, so it is
    // used to close the page.
    tapNode(pageTab);
    wait(0.3f);
    EXPECT_EQ(findNode<CVillageDetailWindow>(cockpit->getWindowNode()), nullptr);
}

// A message above the windows wears no close tab: when the quest window under it closes, the page below
// still gets its tab back.
TEST_F(VillageDetailTest, AMessageOnTopLeavesThePageItsTabWhenTheQuestWindowCloses)
{
    const std::vector<CQuestData> quests = CDatabase::sharedDatabaseQuest()->getDataListByVillage(first.id);
    ASSERT_FALSE(quests.empty());
    CSavedataUtility::sharedSavedataQuest()->setCleared(quests[0].id, true);
    CVillageDetailWindow* page = openPage(first);
    // The quest window is opened through the page itself and not by tapping the request, as this
    // test is about the order of the windows.
    page->openQuestWindow(quests[0]);
    wait(0.3f);
    auto* quest = findNode<CQuestWindow>(cockpit->getWindowNode());
    ASSERT_NE(quest, nullptr);
    // The message joins the window node last, giving three windows from bottom to top: page, quest
    // window, message.
    CMessageWindow* message = CMessageWindow::create();
    ASSERT_NE(message, nullptr);
    message->setMessage("村里的人都在等你呢。", "OK", nullptr);
    cockpit->getWindowNode()->addChild(message);
    message->show(false);
    wait(0.3f);

    // Closed by a call, so the quest window leaves from between the other two without any touch
    // meeting the message on top.
    quest->close();
    wait(0.3f);
    EXPECT_EQ(findNode<CQuestWindow>(cockpit->getWindowNode()), nullptr);
    // The message is still the topmost window here. Code that looked only at the last window to
    // decide who gets a close tab would find the message and leave the page without a way to close
    // it.
    EXPECT_TRUE(page->getLayer()->getCloseButton()->isVisible());
}

} // namespace
