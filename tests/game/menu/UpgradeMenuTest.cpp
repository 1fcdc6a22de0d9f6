/*
 * Opens the upgrade menu in a test scene, taps it as a player would, and checks the nodes on
 * screen against the save. The fixture marks the offered abilities new and gives the player
 * exactly the GP that the first offer costs, so that offer can be bought down to zero. Tests find
 * a cell by ability id inside the table view, tap its button, and answer the question window that
 * then appears under the cockpit. Results are read from both sides: the layer's list, tabs and
 * labels, and the shared upgrade and user records. The save has to be prepared before the menu
 * opens.
 */
#include "MenuTestSupport.h"
#include "support/NodeBounds.h"

#include "engine/controls/ControlButton.h"
#include "engine/text/Label.h"
#include "game/menu/CUpgradeMenu.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/ui/CInstantMessageWindow.h"
#include "game/ui/CMessageWindow.h"
#include "game/ui/CValueIndicator.h"

#include <algorithm>

namespace
{

using menutest::findNode;

class UpgradeMenuTest : public menutest::MenuTest
{
protected:
    void prepareSave() override
    {
        offered = save()->getAvailableUpgrades();
        // The tests read offered.front() and offered[1], so a shorter list has to stop here. The
        // assert returns from this function before front() is called on what could be an empty
        // list.
        ASSERT_GE(offered.size(), 3u) << "the first rank offers a few abilities";
        for (const CUpgradeData& upgrade : offered)
        {
            // Each offer is marked new so that a badge seen in the menu, or a mark gone after it
            // closes, can be checked for whichever offer a test looks at.
            CSavedataUtility::sharedSavedataUpgrade()->setNew(upgrade.id, true);
        }
        // The GP held equals one price on purpose. If the first offer costs 5, offers costing 5 or
        // less can be bought, dearer ones cannot, and buying the first leaves 0.
        CSavedataUtility::sharedSavedataUser()->setGp(offered.front().cost);
    }

    CUpgradeMenu* open()
    {
        CUpgradeMenu* menu = CUpgradeMenu::create();
        openMenu(menu);
        return menu;
    }

    // Searches the nodes under the table view, so it returns null for an ability that has no cell
    // there at the moment. Loops over many abilities skip a null, while tests that need one
    // particular cell assert on it before using it.
    CUpgradeCell* cellOf(CUpgradeMenu* menu, unsigned id)
    {
        return findNode<CUpgradeCell>(menu->getLayer()->getTableView(),
                                      [id](CUpgradeCell* cell) { return cell->getUpgrade().id == id; });
    }

    // Copies of the offers as they stood before the test body ran. An unlock does not change them,
    // so what is still for sale afterwards has to be read from the layer's getList().
    std::vector<CUpgradeData> offered;
};

TEST_F(UpgradeMenuTest, CellsShowPricesEnabledByTheGpHeldAndTheTalkStarts)
{
    CUpgradeMenu* menu = open();
    // Counting, rather than just looking for talk 24, also fails the test if opening the menu
    // starts the talk twice.
    EXPECT_EQ(std::count(recorders.talks.begin(), recorders.talks.end(), 24u), 1);
    EXPECT_EQ(menu->getLayer()->getList().size(), offered.size());
    // The tab being shown is the disabled one, so this pair of checks says that the menu opens on
    // the untaken abilities.
    EXPECT_FALSE(menu->getLayer()->getUntakenButton()->isEnabled());
    EXPECT_TRUE(menu->getLayer()->getTakenButton()->isEnabled());
    for (const CUpgradeData& upgrade : offered)
    {
        CUpgradeCell* cell = cellOf(menu, upgrade.id);
        if (cell == nullptr)
        {
            continue; // scrolled out of the view
        }
        SCOPED_TRACE(upgrade.id);
        CUpgradeNode* face = cell->getNode();
        EXPECT_TRUE(face->getButton()->isVisible());
        // The fixture set the GP to the first offer's cost, so that cost stands here for the
        // balance. The comparison includes equality: a price that matches the balance exactly can
        // be paid.
        EXPECT_EQ(face->getButton()->isEnabled(), upgrade.cost <= offered.front().cost);
        EXPECT_EQ(face->getStatusLabel()->getString(), "");
        EXPECT_TRUE(face->getNewNode()->isVisible());
        // Counts the button's children that carry the price tag. Exactly one must be there: 0
        // means the price is missing, 2 that one was added on top of another.
        int prices = 0;
        for (engine::Node* child : face->getButton()->getChildren())
        {
            prices += child->getTag() == CUpgradeNode::kPriceTag ? 1 : 0;
        }
        EXPECT_EQ(prices, 1);
    }
}

TEST_F(UpgradeMenuTest, ThePointBalanceStandsClearOfTheTabsAndTheHeading)
{
    CSavedataUtility::sharedSavedataUser()->setGp(9999);
    CUpgradeMenu* menu = open();
    CUpgradeMenuLayer* layer = menu->getLayer();
    layer->getGpIndicator()->setValue(9999); // the widest balance
    const engine::Rect balance = qxtest::worldBounds(layer->getGpIndicator());
    // A rectangle without width could pass the overlap checks below while proving nothing, so the
    // balance must have a real size first.
    ASSERT_GT(balance.size.width, 0.0f);
    // The heading is picked out by its exact text. If that text changes, the search gives null and
    // the assert stops the test before the bounds are taken.
    auto* heading =
        findNode<engine::Label>(layer, [](engine::Label* label) { return label->getString() == "能力"; });
    ASSERT_NE(heading, nullptr);
    const struct
    {
        const char* name;
        engine::Node* node;
    } neighbours[] = {{"untaken tab", layer->getUntakenButton()},
                      {"taken tab", layer->getTakenButton()},
                      {"heading", heading}};
    for (const auto& neighbour : neighbours)
    {
        EXPECT_FALSE(qxtest::overlap(balance, qxtest::worldBounds(neighbour.node))) << neighbour.name;
    }
}

TEST_F(UpgradeMenuTest, AnAbilitysNewMarkStandsOnItsBadge)
{
    CUpgradeMenu* menu = open();
    CUpgradeCell* cell = cellOf(menu, offered.front().id);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(
        menutest::showsFrame(findNode<engine::Sprite>(cell->getNode()->getNewNode()), "badge_new.png"));
}

TEST_F(UpgradeMenuTest, UnlockingWhatThePointsExactlyPayLeavesZeroAndRebuildsTheListInPlace)
{
    CUpgradeMenu* menu = open();
    engine::extension::TableView* table = menu->getLayer()->getTableView();
    // Scroll a little so that the kept position shows.
    table->setContentOffset(engine::Vec2(0.0f, table->minContainerOffset().y + 100.0f), false);
    // Height of the list's top edge above the bottom of the view. A list 1000 high at offset -600
    // has its top at 400; after losing a row of 100 it is 900 high and needs offset -500 to keep
    // the same 400. Comparing offsets alone would fail although the rows had not moved on screen.
    const float topDistance = table->getContentSize().height + table->getContentOffset().y;

    const CUpgradeData bought = offered.front();
    CUpgradeCell* cell = cellOf(menu, bought.id);
    ASSERT_NE(cell, nullptr);
    tapNode(cell->getNode()->getButton());
    auto* confirm = findNode<CMessageWindow>(cockpit);
    ASSERT_NE(confirm, nullptr);
    wait(0.4f);
    engine::extension::ControlButton* unlock = confirm->getLayout()->getAddedButton();
    ASSERT_TRUE(unlock->isVisible());
    EXPECT_EQ(unlock->getTitleForState(engine::extension::Control::State::NORMAL), "解放");
    tapNode(unlock);

    EXPECT_EQ(CSavedataUtility::sharedSavedataUser()->getGp(), 0u);
    // isVisible() here is a saved state, not whether a node is drawn: it is true after an unlock,
    // and the next test finds it still false after a refusal.
    EXPECT_TRUE(CSavedataUtility::sharedSavedataUpgrade()->isVisible(bought.id));
    EXPECT_FALSE(CSavedataUtility::sharedSavedataUpgrade()->isNew(bought.id));
    const std::vector<CUpgradeData>& list = menu->getLayer()->getList();
    EXPECT_EQ(
        std::count_if(list.begin(), list.end(), [&](const CUpgradeData& u) { return u.id == bought.id; }), 0);
    EXPECT_EQ(table->getContentSize().height + table->getContentOffset().y, topDistance)
        << "the rows keep their distance from the top";
    EXPECT_FALSE(menu->getLayer()->getUntakenButton()->isEnabled());

    auto* toast = findNode<CInstantMessageWindow>(scene);
    ASSERT_NE(toast, nullptr);
    EXPECT_NE(findNode<engine::Label>(toast, [](engine::Label* label)
                                      { return label->getString() == "解放了能力！"; }),
              nullptr);
    // Every other offer now costs more than the 0 GP left.
    for (const CUpgradeData& upgrade : list)
    {
        if (CUpgradeCell* other = cellOf(menu, upgrade.id))
        {
            // With nothing left to spend, a button may stay enabled only for an offer that costs
            // 0. This shows that the cells were refreshed with the new balance and not merely
            // moved up.
            EXPECT_EQ(other->getNode()->getButton()->isEnabled(), upgrade.cost == 0) << upgrade.id;
        }
    }
}

// The question stands over the list, which it does not cover whole: the list's heading, tabs and price
// buttons left beside it would read as its own. The list gives way while the question stands and comes back
// as it was after 放弃, updated after 解放.
TEST_F(UpgradeMenuTest, TheListGivesWayToTheQuestionAndComesBackAfterEitherAnswer)
{
    CUpgradeMenu* menu = open();
    CUpgradeMenuLayer* layer = menu->getLayer();
    engine::extension::TableView* table = layer->getTableView();
    table->setContentOffset(engine::Vec2(0.0f, table->minContainerOffset().y + 100.0f), false);
    // A lambda, because the list's height and offset are read afresh after each answer: an unlock
    // shortens the list, so a stored height would give a wrong distance.
    const auto topDistance = [table] { return table->getContentSize().height + table->getContentOffset().y; };
    const float distance = topDistance();
    auto* heading =
        findNode<engine::Label>(layer, [](engine::Label* label) { return label->getString() == "能力"; });
    ASSERT_NE(heading, nullptr);
    const CUpgradeData bought = offered.front();
    // The order matters. Refusing first leaves the ability on offer for the second pass; were it
    // unlocked first, its cell would be gone and the assert on the cell would end the test.
    const struct
    {
        const char* answer;
        bool unlocks;
    } answers[] = {{"放弃", false}, {"解放", true}};
    for (const auto& answer : answers)
    {
        SCOPED_TRACE(answer.answer);
        const size_t listed = layer->getList().size();
        CUpgradeCell* cell = cellOf(menu, bought.id);
        ASSERT_NE(cell, nullptr);
        tapNode(cell->getNode()->getButton());
        auto* question = findNode<CMessageWindow>(cockpit);
        ASSERT_NE(question, nullptr);
        wait(0.4f);
        EXPECT_TRUE(menutest::isShown(question->getLayout()->getTextLabel()));
        EXPECT_NE(question->getLayout()->getTextLabel()->getString().find(bought.name), std::string::npos)
            << "the question names the ability";
        // The casts give the elements of the braced list one common type, without which the loop
        // could not deduce what it runs over.
        for (engine::Node* part : {static_cast<engine::Node*>(heading), static_cast<engine::Node*>(table),
                                   static_cast<engine::Node*>(layer->getUntakenButton()),
                                   static_cast<engine::Node*>(layer->getTakenButton())})
        {
            EXPECT_FALSE(menutest::isShown(part)) << "part of the list stands beside the question";
        }
        engine::extension::ControlButton* button = answer.unlocks ? question->getLayout()->getAddedButton()
                                                                  : question->getLayout()->getCancelButton();
        // The title is checked before the tap, so if the two buttons trade places the test stops
        // here and not later with a puzzling save state.
        ASSERT_EQ(button->getTitleForState(engine::extension::Control::State::NORMAL), answer.answer);
        tapNode(button);
        wait(0.4f);
        EXPECT_EQ(findNode<CMessageWindow>(cockpit), nullptr);
        for (engine::Node* part : {static_cast<engine::Node*>(heading), static_cast<engine::Node*>(table)})
        {
            EXPECT_TRUE(menutest::isShown(part)) << "the list stays away after the question has gone";
        }
        EXPECT_FALSE(layer->getUntakenButton()->isEnabled()) << "the list comes back on its own tab";
        EXPECT_EQ(topDistance(), distance) << "the list comes back where it was scrolled";
        const std::vector<CUpgradeData>& list = layer->getList();
        // The expectation flips with the answer: after the refusal the ability must still be
        // listed, after the unlock it must be gone.
        EXPECT_EQ(
            std::any_of(list.begin(), list.end(), [&](const CUpgradeData& u) { return u.id == bought.id; }),
            !answer.unlocks);
        if (!answer.unlocks)
        {
            EXPECT_EQ(list.size(), listed);
        }
        EXPECT_EQ(CSavedataUtility::sharedSavedataUpgrade()->isVisible(bought.id), answer.unlocks);
    }
}

// While the HUD is the temple's, its scene is told to lay out again what an ability changed: the table for
// the table's size, the player for sturdiness; the stamina's counter is the HUD's own.
TEST_F(UpgradeMenuTest, UnlockingTellsTheTempleScenesWhatToLayOutAgain)
{
    // The told column is the full sequence of values the scene should receive. {true} and {false}
    // mean one call with that value, {} means no call at all. Kind 11 appears twice so that the
    // mode alone makes the difference between one call and none.
    const struct
    {
        unsigned kind;
        unsigned mode;
        std::vector<bool> told;
    } cases[] = {
        {11, CCockpit::kModeTemple, {true}},  // table size
        {20, CCockpit::kModeTemple, {false}}, // sturdiness
        {12, CCockpit::kModeTemple, {}},      // stamina
        {11, CCockpit::kModeMap, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", mode " << c.mode);
        // The scene is shared by the cases and its record grows with each call, so it is emptied
        // before the next one.
        scene->upgradesUnlocked.clear();
        cockpit->setMode(c.mode);
        CUpgradeMenu* menu = open();
        // A changed copy of a real offer: only its kind is replaced, and unlock() is called
        // directly, without the question window. The cast takes its type from the field, so it
        // still fits if that type changes.
        CUpgradeData upgrade = offered.front();
        upgrade.kind = static_cast<decltype(upgrade.kind)>(c.kind);
        menu->unlock(upgrade);
        EXPECT_EQ(scene->upgradesUnlocked, c.told);
        cockpit->dismissItem(false);
        wait(0.3f);
    }
}

TEST_F(UpgradeMenuTest, TheTakenTabListsUnlockedAbilitiesAndClosingClearsTheNewMarks)
{
    // The save is changed before the menu is opened, without a purchase, so the ability is already
    // unlocked when the menu first reads it.
    save()->unlockUpgrade(offered[1].id);
    CUpgradeMenu* menu = open();
    tapNode(menu->getLayer()->getTakenButton());
    const std::vector<CUpgradeData>& taken = menu->getLayer()->getList();
    EXPECT_NE(std::find_if(taken.begin(), taken.end(),
                           [&](const CUpgradeData& u) { return u.id == offered[1].id; }),
              taken.end());
    CUpgradeCell* cell = cellOf(menu, offered[1].id);
    ASSERT_NE(cell, nullptr);
    // A taken ability's cell is the reverse of an offered one: the status label has text and the
    // price button is hidden.
    EXPECT_EQ(cell->getNode()->getStatusLabel()->getString(), "已解放");
    EXPECT_FALSE(cell->getNode()->getButton()->isVisible());

    // Set-up marked the offers new, including those whose cells may never have come into view, so
    // finding the marks gone shows that closing the menu clears more than the rows that were seen.
    cockpit->dismissItem(true);
    for (const CUpgradeData& upgrade : save()->getAvailableUpgrades())
    {
        EXPECT_FALSE(CSavedataUtility::sharedSavedataUpgrade()->isNew(upgrade.id)) << upgrade.id;
    }
}

} // namespace
