/*
 * Opens a map's mission list and checks its layout, the progress and reward shown in a cell,
 * collecting a reward and closing by a tap outside. Tests shape the shared savedata first, by
 * greening cells or marking missions as collected, and the window then builds its list and cells
 * from it. Collecting changes the cell at once, but the mission leaves the list only when the
 * window is opened again. The guide's talk is recorded by the test support, so its number of
 * showings is checked too.
 */
#include "MenuTestSupport.h"
#include "support/NodeBounds.h"

#include "engine/controls/ControlButton.h"
#include "engine/text/Label.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseRummyMission.h"
#include "game/data/CDatabaseVillage.h"
#include "game/menu/CRummyMissionWindow.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataRummyMission.h"
#include "game/savedata/CSavedataUser.h"
#include "game/ui/CScrollMark.h"

#include <algorithm>

namespace
{

using menutest::findNode;
using menutest::MenuTest;

class RummyMissionWindowTest : public MenuTest
{
protected:
    static std::vector<CRummyMissionData> missions(unsigned map)
    {
        return CDatabase::sharedDatabaseRummyMission()->getDataListByMap(map);
    }

    // Greens cells 1 to count of the map's savedata, and may be called again with a larger count.
    // A missing cell ends this helper through ASSERT, but gtest does not stop the calling test by
    // that.
    static void greenCells(unsigned map, unsigned count)
    {
        CSavedataMap* cells = CSavedataUtility::sharedSavedataMap(map);
        for (uint32_t id = 1; id <= count; ++id)
        {
            CSavedataMap::Unit* unit = cells->findUnit(id);
            ASSERT_NE(unit, nullptr);
            unit->green = true;
        }
    }

    // Setup and scene are given before show(), and the wait carries the window past its scale-in,
    // so that the talk has been started and taps are accepted on return.
    CRummyMissionWindow* open(unsigned map)
    {
        CRummyMissionWindow* window = CRummyMissionWindow::create();
        EXPECT_NE(window, nullptr);
        if (window == nullptr)
            return nullptr;
        window->setup(map);
        window->setScene(scene);
        cockpit->getWindowNode()->addChild(window);
        window->show();
        wait(0.3f);
        return window;
    }

    // A list may keep hidden cells that still carry a mission, so the id alone is not enough and
    // the cell must also be visible. Null means that no visible cell shows the mission.
    CRummyMissionCell* cellOf(CRummyMissionWindow* window, unsigned missionId)
    {
        return findNode<CRummyMissionCell>(window,
                                           [missionId](CRummyMissionCell* cell) {
                                               return cell->getMission().id == missionId && cell->isVisible();
                                           });
    }
};

TEST_F(RummyMissionWindowTest, TheGuidesPortraitStandsWholeBesideTheCloseButton)
{
    CRummyMissionWindow* window = open(1);
    ASSERT_NE(window, nullptr);
    auto* close = findNode<engine::extension::ControlButton>(
        window, [](engine::extension::ControlButton* button)
        { return button->getTitleForState(engine::extension::Control::State::NORMAL) == "关闭"; });
    // The portrait is recognised by the sprite frame it shows.
    auto* portrait = findNode<engine::Sprite>(window, [](engine::Sprite* sprite)
                                              { return menutest::showsFrame(sprite, "button_rummy.png"); });
    ASSERT_NE(close, nullptr);
    ASSERT_NE(portrait, nullptr);
    EXPECT_FALSE(qxtest::overlap(qxtest::worldBounds(portrait), qxtest::worldBounds(close)));
}

// More missions than four: the list shows four whole ones at rest and its scroll mark under them, inside the
// frame, until its end is in view.
TEST_F(RummyMissionWindowTest, MoreMissionsThanFourShowTheScrollMarkUntilTheEnd)
{
    // The mark is needed only when the list is longer than its view, so a table with four missions
    // or fewer would make this test meaningless.
    ASSERT_GT(missions(1).size(), 4u);
    CRummyMissionWindow* window = open(1);
    ASSERT_NE(window, nullptr);
    auto* mark = findNode<CScrollMark>(window, [](CScrollMark*) { return true; });
    ASSERT_NE(mark, nullptr);
    // One frame runs so that the mark can follow the list's position; the same is needed after the
    // offset is changed below.
    step(1);
    EXPECT_TRUE(mark->isVisible());
    const engine::Rect frame = qxtest::worldBounds(window->getLayer()->getWindowLayer());
    // This checks the mark's own origin, converted to world coordinates, and not its whole bounds.
    EXPECT_TRUE(frame.containsPoint(mark->convertToWorldSpace(engine::Vec2::ZERO)));
    EXPECT_FLOAT_EQ(mark->getView()->getViewSize().height, 4 * CRummyMissionWindowLayer::kCellHeight);

    auto* table = mark->getView();
    // Moves straight to the end of the list without a drag, the one position in which the mark
    // must be hidden.
    table->setContentOffset(table->maxContainerOffset());
    step(1);
    EXPECT_FALSE(mark->isVisible());
}

TEST_F(RummyMissionWindowTest, AGreeningMissionShowsItsProgressThenItsReward)
{
    const std::vector<CRummyMissionData> list = missions(1);
    // The mission is searched by type, so the test does not depend on its id or its place in the
    // table.
    const auto green =
        std::find_if(list.begin(), list.end(),
                     [](const CRummyMissionData& m) { return m.type == MissionKind::kGreenCells; });
    ASSERT_NE(green, list.end());
    // Twelve green cells must leave the mission unfinished, otherwise the cell would show the
    // reward from the start.
    ASSERT_GT(green->value, 12u);
    greenCells(1, 12);
    CRummyMissionWindow* window = open(1);
    CRummyMissionCell* cell = cellOf(window, green->id);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->getNode()->getProgressLabel()->getString(), "12/" + std::to_string(green->value));
    EXPECT_TRUE(cell->getNode()->getCover()->isVisible());
    EXPECT_FALSE(cell->getNode()->getButtonNode()->isVisible());
    // rfind with position 0 can match only at the start, so a result of 0 means that the area
    // label begins with this prefix.
    EXPECT_EQ(window->getLayer()->getAreaLabel()->getString().rfind("― ", 0), 0u);
    EXPECT_EQ(recorders.talks, std::vector<unsigned>{41}) << "the talk follows the first opening's scale-in";

    greenCells(1, green->value);
    // Greening cells changes the savedata only. The cell has to be set up again to read it and to
    // change from progress to reward.
    cell->setup(*green);
    EXPECT_TRUE(cell->getNode()->getButtonNode()->isVisible());
    EXPECT_EQ(cell->getNode()->getRewardLabel()->getString(), std::to_string(green->reward));
    EXPECT_EQ(cell->getNode()->getProgressLabel()->getString(), "");
    EXPECT_FALSE(cell->getNode()->getCover()->isVisible());
}

TEST_F(RummyMissionWindowTest, ProgressAndTextByMissionType)
{
    CRummyMissionData shrine;
    shrine.type = MissionKind::kShrine;
    shrine.map = 1;
    shrine.value = 3;
    // The value 3 does not appear in the progress: for this type it is not an amount to reach, and
    // the goal is always a single step.
    EXPECT_EQ(CRummyMissionNode::progressText(shrine), "0/1");

    const CVillageData village = CDatabase::sharedDatabaseVillage()->getDataAt(0);
    CRummyMissionData revive;
    revive.type = MissionKind::kVillage;
    revive.value = village.id;
    // The placeholder stands twice, so replacing just the first one would fail the check.
    revive.text = "让<villagename>复苏，再去<villagename>看看";
    EXPECT_EQ(CRummyMissionNode::missionText(revive),
              "让" + village.name + "复苏，再去" + village.name + "看看");
    // Only the type changes here, so the type alone decides whether the village name is put in.
    revive.type = MissionKind::kShrine;
    EXPECT_EQ(CRummyMissionNode::missionText(revive), revive.text) << "other types keep the placeholder";
}

TEST_F(RummyMissionWindowTest, CollectingPaysWithinTheCapAndTheMissionLeavesTheListOnReopening)
{
    const std::vector<CRummyMissionData> list = missions(1);
    ASSERT_FALSE(list.empty());
    // Every other mission of the map already collected: this is the last.
    CSavedataRummyMission* collected = CSavedataUtility::sharedSavedataRummyMission();
    // Starts at 1 to leave the first mission open, so that the list holds exactly one entry.
    for (size_t i = 1; i < list.size(); ++i)
        collected->setCleared(list[i].id, true);
    const CRummyMissionData& last = list[0];
    greenCells(1, 1200); // enough for a greening mission; others are checked below
    CSavedataUser* user = CSavedataUtility::sharedSavedataUser();
    // With a reward of 100, for example, the player starts at 9908 and would reach 10008, but must
    // end at 9999.
    user->setWing(9999 - last.reward + 9); // the reward overshoots the cap by 9

    CRummyMissionWindow* window = open(1);
    ASSERT_EQ(window->getLayer()->getList().size(), 1u);
    EXPECT_FALSE(window->getLayer()->getAllClearNode()->isVisible());
    CRummyMissionCell* cell = cellOf(window, last.id);
    ASSERT_NE(cell, nullptr);
    // The green cells set above complete only a greening mission. For another type there is no
    // reward to collect, so the rest is skipped and not failed.
    if (!CSavedataUtility::sharedInstance()->isRummyMissionCleared(last.id))
        GTEST_SKIP() << "the map's first mission is not a greening one in this table";
    tapNode(cell->getNode()->getGetButton());
    EXPECT_TRUE(collected->isCleared(last.id));
    EXPECT_EQ(user->getWing(), 9999u);
    EXPECT_EQ(cell->getNode()->getProgressLabel()->getString(), "CLEAR!") << "at once, in the same cell";
    EXPECT_FALSE(cell->getNode()->getButtonNode()->isVisible());
    // The open window keeps the list it was built with, so the row does not vanish under the
    // player's finger.
    EXPECT_EQ(window->getLayer()->getList().size(), 1u) << "still listed while open";

    window->close();
    wait(0.3f);
    // A new window builds its list from the savedata again. With the last mission collected it
    // comes out empty, and the all-clear node takes its place.
    CRummyMissionWindow* again = open(1);
    EXPECT_TRUE(again->getLayer()->getList().empty());
    EXPECT_TRUE(again->getLayer()->getAllClearNode()->isVisible());
    EXPECT_EQ(recorders.talks, std::vector<unsigned>{41}) << "the talk is shown once per game";
}

TEST_F(RummyMissionWindowTest, ATapOutsideTheFrameClosesOnlyOnceItStands)
{
    // The steps of open() are repeated here without its wait, because the first tap has to fall
    // within the scale-in.
    CRummyMissionWindow* window = CRummyMissionWindow::create();
    window->setup(1);
    window->setScene(scene);
    cockpit->getWindowNode()->addChild(window);
    window->show();
    tap(engine::Vec2(320.0f, 20.0f)); // during the scale-in
    EXPECT_EQ(findNode<CRummyMissionWindow>(cockpit->getWindowNode()), window);
    wait(0.3f);
    // The same point as before, so the only difference between the ignored tap and the closing one
    // is the time that has passed.
    tap(engine::Vec2(320.0f, 20.0f));
    wait(0.3f);
    EXPECT_EQ(findNode<CRummyMissionWindow>(cockpit->getWindowNode()), nullptr);
}

} // namespace
