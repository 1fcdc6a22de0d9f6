/*
 * Checks the achievement menu: its progress counter, its three tabs and the texts of a single
 * cell. The titles come from the achievement table and the earned state from the save data, so a
 * test changes the save first and then opens the menu or calls setup() to see the effect. Special
 * titles stay out of both the counter and the lists until they are earned. The checks of cells and
 * counts work on the classes directly, without an open menu.
 */
#include "MenuTestSupport.h"

#include "engine/text/Label.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseAchievement.h"
#include "game/menu/CAchievementMenu.h"
#include "game/savedata/CSavedataAchievement.h"
#include "game/savedata/CSavedataCombo.h"
#include "game/savedata/CSavedataLog.h"

#include <algorithm>

namespace
{

using menutest::MenuTest;

class AchievementMenuTest : public MenuTest
{
protected:
    // Tests that want a title earned when the menu opens set it before this call.
    void open()
    {
        menu = CAchievementMenu::create();
        ASSERT_NE(menu, nullptr);
        openMenu(menu);
    }

    // Searches the list that the last setup() built, whether or not the title's cell is scrolled
    // into view.
    static bool listed(const CAchievementMenuLayer* layer, unsigned id)
    {
        const auto& list = layer->getList();
        return std::any_of(list.begin(), list.end(), [id](const CAchievementData& a) { return a.id == id; });
    }

    static std::vector<CAchievementData> specials()
    {
        return CDatabase::sharedDatabaseAchievement()->getSpecialDataList();
    }

    CAchievementMenu* menu = nullptr;
};

TEST_F(AchievementMenuTest, TheCounterLeavesOutSpecialTitlesUntilEarned)
{
    const std::vector<CAchievementData> special = specials();
    ASSERT_FALSE(special.empty());
    CSavedataAchievement* earned = CSavedataUtility::sharedSavedataAchievement();
    const unsigned total = earned->getCount();
    // With 100 titles, 5 of them special, the counter starts at "0/95". Earning a special one
    // raises both numbers and gives "1/96".
    const unsigned shown = total - static_cast<unsigned>(special.size());
    EXPECT_EQ(CAchievementMenuLayer::progressText(), "0/" + std::to_string(shown));
    earned->setCleared(special[0].id, true);
    EXPECT_EQ(CAchievementMenuLayer::progressText(), "1/" + std::to_string(shown + 1));

    open();
    EXPECT_EQ(menu->getLayer()->getProgressLabel()->getString(), "1/" + std::to_string(shown + 1));
    // By this point exactly one talk, number 28, may have been recorded.
    EXPECT_EQ(recorders.talks, std::vector<unsigned>{28});
}

TEST_F(AchievementMenuTest, ASpecialTitleIsListedOnlyOnceEarnedAndNeverAsNotEarned)
{
    // at(0) throws if the table has no special title, so the test fails instead of reading past
    // the end.
    const CAchievementData special = specials().at(0);
    open();
    CAchievementMenuLayer* layer = menu->getLayer();
    // The not-yet-earned tab matters most here, as listing the title there would give it away.
    for (unsigned kind : {1u, 2u, 3u})
    {
        layer->setup(kind);
        EXPECT_FALSE(listed(layer, special.id)) << "tab " << kind;
    }
    CSavedataUtility::sharedSavedataAchievement()->setCleared(special.id, true);
    // setup() has to follow the change in the save, because the check reads the list it builds.
    layer->setup(CAchievementMenuLayer::kKindAll);
    EXPECT_TRUE(listed(layer, special.id));
    layer->setup(CAchievementMenuLayer::kKindCleared);
    EXPECT_TRUE(listed(layer, special.id));
    // Nothing else has been earned in this test, so the special title is the whole list.
    EXPECT_EQ(layer->getList().size(), 1u);
    layer->setup(CAchievementMenuLayer::kKindUncleared);
    EXPECT_FALSE(listed(layer, special.id));
    layer->setup(99);
    EXPECT_TRUE(layer->getList().empty()) << "an unknown tab lists nothing";
}

TEST_F(AchievementMenuTest, TabsDisableThePressedOneThroughTheRealTouchPath)
{
    open();
    CAchievementMenuLayer* layer = menu->getLayer();
    // The menu opens on tab 1. The button of the current tab is the disabled one, so it cannot be
    // pressed again.
    EXPECT_FALSE(layer->getKindButton(1)->isEnabled());
    EXPECT_TRUE(layer->getKindButton(2)->isEnabled());
    EXPECT_TRUE(layer->getKindButton(3)->isEnabled());
    // Taken before the tap, as the list is replaced when the tab changes.
    const size_t all = layer->getList().size();
    tapNode(layer->getKindButton(3));
    EXPECT_TRUE(layer->getKindButton(1)->isEnabled());
    EXPECT_TRUE(layer->getKindButton(2)->isEnabled());
    EXPECT_FALSE(layer->getKindButton(3)->isEnabled());
    EXPECT_EQ(layer->getList().size(), all) << "nothing earned: every visible title is not yet earned";
    // Compares two yes-or-no answers: the table view holds nodes exactly when the list has
    // entries.
    EXPECT_EQ(layer->getTableView()->getContainer()->getChildrenCount() > 0, all > 0);
    EXPECT_EQ(cockpit->getItem(), menu);
}

TEST_F(AchievementMenuTest, ACellShowsNameTextAndProgressByDisplayClass)
{
    // Kept as a local vector, since the two iterators found below point into it.
    const std::vector<CAchievementData> titles = CDatabase::sharedDatabaseAchievement()->getDataList();
    const auto hiddenOne =
        std::find_if(titles.begin(), titles.end(), [](const CAchievementData& a) { return a.display == 1; });
    const auto orders = std::find_if(titles.begin(), titles.end(),
                                     [](const CAchievementData& a)
                                     { return a.display == 2 && a.type == AchievementCondition::kOrders; });
    // Fatal, because the end iterator must not be dereferenced further down.
    ASSERT_NE(hiddenOne, titles.end());
    ASSERT_NE(orders, titles.end());
    // Becomes the first number of the progress text, "7/" and then the title's target value.
    CSavedataUtility::sharedSavedataLog()->setOrder(7);

    CAchievementCell* cell = CAchievementCell::create();
    ASSERT_NE(cell, nullptr);
    CAchievementNode* node = cell->getNode();
    // Display class 1 hides name, text and progress alike.
    cell->setup(*hiddenOne);
    EXPECT_EQ(node->getNameLabel()->getString(), "???");
    EXPECT_EQ(node->getTextLabel()->getString(), "?????");
    EXPECT_EQ(node->getProgressLabel()->getString(), "");
    EXPECT_TRUE(node->getCover()->isVisible());

    // The same cell is filled again on purpose: anything left over from the title before would
    // show up here. Display class 2 hides the name but gives the condition and the progress.
    cell->setup(*orders);
    EXPECT_EQ(node->getNameLabel()->getString(), "???");
    EXPECT_EQ(node->getTextLabel()->getString(), orders->text);
    EXPECT_EQ(node->getProgressLabel()->getString(), "7/" + std::to_string(orders->value));

    // Once earned, the title shows its real name and drops both the progress and the cover.
    CSavedataUtility::sharedSavedataAchievement()->setCleared(orders->id, true);
    cell->setup(*orders);
    EXPECT_EQ(node->getNameLabel()->getString(), orders->name);
    EXPECT_EQ(node->getProgressLabel()->getString(), "");
    EXPECT_FALSE(node->getCover()->isVisible());
}

TEST_F(AchievementMenuTest, DiscoveredFestivalsCountOnlyUpToThirty)
{
    CAchievementData festivals;
    festivals.type = AchievementCondition::kCombos;
    festivals.display = 2;
    // A start value that the call has to overwrite, so the comparison below shows that the count
    // was really written.
    unsigned count = 99;
    festivals.value = 30;
    EXPECT_TRUE(CAchievementNode::currentCount(festivals, count));
    EXPECT_EQ(count, CSavedataUtility::sharedSavedataCombo()->getDiscoveredCount());
    // One above the limit: the return value turns false, which means that no count is shown.
    festivals.value = 31;
    EXPECT_FALSE(CAchievementNode::currentCount(festivals, count));
    festivals.type = AchievementCondition::kRank; // no count shown
    EXPECT_FALSE(CAchievementNode::currentCount(festivals, count));
}

} // namespace
