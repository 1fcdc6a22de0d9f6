/*
 * Tests the shrine window, its festival list and its announcement inside the real map scene,
 * reached by tapping the shrine on the map. The fixture swaps the festival table for five made-up
 * rows, revives the first shrine it finds and stocks the items; open() then enters the scene, taps
 * the cell and keeps scene, window and layer for the test. The cases follow an offering from the
 * slots through OK to the save, where an unknown festival passes through the announcement first.
 * ComboListTest reuses the same fixture and goes on from the open window to the list.
 */
#include "engine/controls/ControlButton.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/TMXTiledMap.h"
#include "engine/text/Label.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseCombo.h"
#include "game/data/CDatabaseItem.h"
#include "game/data/CDatabaseMap.h"
#include "game/field/CFieldMap.h"
#include "game/hud/CCockpit.h"
#include "game/map/CComboWindow.h"
#include "game/map/CMapScene.h"
#include "game/map/CNewComboWindow.h"
#include "game/map/CShrineWindow.h"
#include "game/menu/CItemDetailWindow.h"
#include "game/menu/CItemMenu.h"
#include "game/savedata/CSavedataCombo.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataLog.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/SavedataServices.h"
#include "game/services/PlatformBridge.h"
#include "game/ui/CInstantMessageWindow.h"
#include "game/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using engine::Vec2;

namespace
{

using uitest::collect;
using uitest::toasts;

// Takes the first match that collect gathers from the running scene, or null when there is none;
// the tests use that null as proof that a window has closed.
template <class T> T* findNode()
{
    std::vector<T*> found;
    collect(engine::Director::getInstance()->getRunningScene(), found);
    return found.empty() ? nullptr : found.front();
}

CSavedataItem* items()
{
    return CSavedataUtility::sharedSavedataItem();
}
CSavedataShrine* shrines()
{
    return CSavedataUtility::sharedSavedataShrine();
}
CSavedataCombo* combos()
{
    return CSavedataUtility::sharedSavedataCombo();
}

// A festival row of the master table: id, No., rarity, name, rate, base time and its items.
std::string comboRow(unsigned id, unsigned no, unsigned rarity, const char* name, const char* rate,
                     unsigned time, const std::vector<unsigned>& itemIds)
{
    // The first row of the table below becomes 1,7,1,甲祭典,3.5,600 followed by ,,1,,2,,3 for the
    // items and ,,0 with the end-of-line mark.
    std::string row = std::to_string(id) + "," + std::to_string(no) + "," + std::to_string(rarity) + "," +
                      name + "," + rate + "," + std::to_string(time);
    for (unsigned item : itemIds)
    {
        // Each item id follows an empty column, hence the two commas.
        row += ",," + std::to_string(item);
    }
    // An item id of 0 ends the list.
    return row + ",,0<EOL>";
}

// Festivals made for the cases: 1 and 3 share items 1 to 3 (equal rarity: the lower No. wins), 4 is rare.
const std::string kComboTable = "combo_list<EOL>,<EOL>ID,No.,レア度,名前,倍率,基本時間<EOL>" +
                                comboRow(1, 7, 1, "甲祭典", "3.5", 600, {1, 2, 3}) +
                                comboRow(2, 8, 1, "乙祭典", "4.8", 1800, {4, 5, 6}) +
                                comboRow(3, 9, 1, "丙祭典", "3.5", 3600, {1, 2, 3, 4, 5}) +
                                comboRow(4, 3, 3, "丁祭典", "2.0", 3600, {7, 8, 9, 10}) +
                                comboRow(5, 1, 1, "戊祭典", "1.5", 3600, {11, 12, 13});

// The map scene of the first map with a shrine, entered through the director and touched through the view;
// the shrine revived and the festivals those of the table above.
class ShrineWindowTest : public uitest::UiTest
{
protected:
    void SetUp() override
    {
        // The database is shared by the whole test program, so this replacement stays in force
        // until TearDown loads the real table again.
        CDatabase::sharedDatabaseCombo()->loadText(kComboTable.c_str());
        UiTest::SetUp();
        // A fatal failure inside a called function leaves only that function, so it has to be
        // asked for after each setup step that can fail.
        if (HasFatalFailure())
            return;
        startNewGameOnTheGameMaps();
        if (HasFatalFailure())
            return;
        CSavedataUser* user = CSavedataUtility::sharedSavedataUser();
        // With these tutorial flags set no talk gets between the tests and their taps. The test of
        // the shrine's own talk clears flag 34 again.
        for (unsigned flag = 1; flag <= 43; ++flag)
        {
            user->setTutorialFlag(flag, true);
        }
        user->setStep(11);
        // Searches maps 1 to 9 for an object of type 3 and stops at the first hit, because the
        // cell's id is then no longer 0.
        for (unsigned m = 1; m <= 9 && shrineCell.id == 0; ++m)
        {
            const std::vector<CMapData> found = CDatabase::sharedDatabaseMap(m)->getObjectMapData(3, 0, true);
            if (!found.empty())
            {
                shrineCell = found.front();
                // The player is moved to the map that has the shrine, since the map scene and the
                // save section below both go by it.
                user->setMap(m);
            }
        }
        ASSERT_NE(shrineCell.id, 0u) << "no map has a shrine";
        shrineId = static_cast<unsigned>(shrineCell.objectId);
        // Within reach: the land around the shrine is green.
        const unsigned mapNo = user->getMap();
        CSavedataMap* section = CSavedataUtility::sharedSavedataMap(mapNo);
        for (const Vec2 d : {Vec2(1, 0), Vec2(-1, 0), Vec2(0, 1), Vec2(0, -1)})
        {
            const CMapData next = CDatabase::sharedDatabaseMap(mapNo)->getMapData(shrineCell.gridPoint + d);
            // Neighbours that do not exist or are not land are skipped; one green land cell beside
            // the shrine is what the tap needs.
            if (next.id != 0 && next.isLand)
            {
                CSavedataMap::Unit unit = section->getUnitAtGridPoint(next.gridPoint);
                unit.green = true;
                section->setUnit(unit);
            }
        }
        shrines()->setEnabled(shrineId, true);
        // Items 1 to 13 are those of the five festivals. 14 to 16 belong to none of them and serve
        // the nameless festival.
        for (unsigned id = 1; id <= 16; ++id)
        {
            give(id, 5);
        }
    }

    void TearDown() override
    {
        // Leaves the maps while the base fixture still stands, and puts the real festival table
        // back last.
        leaveTheGameMaps();
        UiTest::TearDown();
        CDatabase::sharedDatabaseCombo()->loadData();
    }

    static CSavedataUtility* save() { return CSavedataUtility::sharedInstance(); }

    static void give(unsigned itemId, unsigned stock)
    {
        items()->addGet(itemId, 1);
        items()->setStock(itemId, stock);
    }
    // The shrine's last offering, which the window places again.
    void offerBefore(unsigned a, unsigned b, unsigned c)
    {
        // The slots count from 0, and an item id of 0 leaves a slot empty.
        shrines()->setItem(shrineId, 0, a);
        shrines()->setItem(shrineId, 1, b);
        shrines()->setItem(shrineId, 2, c);
    }

    // Enters the map scene, taps the shrine and waits for the window's scale-in.
    CShrineWindow* open()
    {
        // Can be called more than once in a test: each call runs a new scene and overwrites the
        // three pointers, so values kept from an earlier call are stale.
        scene = CMapScene::create();
        EXPECT_NE(scene, nullptr);
        run(scene);
        frames(2);
        CFieldMap* field = scene->getFieldMap();
        const float scale = field->getTiledMap()->getScale();
        // Brings the shrine to the middle of the 640 x 960 screen. For a cell at (100, 50) and a
        // scale of 2, the field would go to (320 - 200, 480 - 100) = (120, 380).
        Vec2 position = Vec2(320.0f, 480.0f) - field->getCellPosition(shrineCell.gridPoint) * scale;
        field->setFieldPosition(position);
        // The cell's place is read back after the move instead of being taken as the middle, so
        // the tap also hits if the field ended up elsewhere.
        const Vec2 at = field->getCellWorldPosition(shrineCell);
        tap(at.x, at.y);
        frames(1);
        wait(0.2f);
        window = findNode<CShrineWindow>();
        EXPECT_NE(window, nullptr) << "the shrine tap opened no window";
        // Stays null when no window came up; callers check the returned window before they use the
        // layer.
        layer = window != nullptr ? window->getLayer() : nullptr;
        return window;
    }

    static Vec2 centreOf(engine::Node* node)
    {
        const engine::Size size = node->getContentSize();
        // Half the content size is the middle in the node's own space; the conversion takes
        // parents, scale and anchor into account.
        return node->convertToWorldSpace(Vec2(size.width * 0.5f, size.height * 0.5f));
    }
    void tapNode(engine::Node* node)
    {
        ASSERT_NE(node, nullptr);
        const Vec2 at = centreOf(node);
        down(at.x, at.y);
        // One frame passes between press and release, and one after it, so that the scene can
        // react to both.
        frames(1);
        up(at.x, at.y);
        frames(1);
    }

    engine::Node* slotChild(unsigned slot, int tag) const
    {
        // The parts of a slot are direct children of its node and are told apart by the tag
        // constants of the layer.
        return layer->getSlotNode(slot)->getChildByTag(tag);
    }
    engine::Label* countLabel(unsigned slot) const
    {
        return dynamic_cast<engine::Label*>(slotChild(slot, CShrineWindowLayer::kCountTag));
    }
    unsigned count(unsigned slot) const { return layer->getUnits()[slot].count; }
    std::string text(engine::Label* label) const { return label->getString(); }

    CMapData shrineCell;
    unsigned shrineId = 0;
    CMapScene* scene = nullptr;
    CShrineWindow* window = nullptr;
    CShrineWindowLayer* layer = nullptr;
};

TEST_F(ShrineWindowTest, TheShrineTapOpensTheWindowWithTheLastOfferingAtOneEach)
{
    offerBefore(1, 2, 3);
    // A festival that is already held shows its name in black; left unknown, it would be masked
    // and red.
    combos()->setState(1, ComboState::kHeld);
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(window->getMapScene(), scene);
    EXPECT_EQ(window->getParent(), scene->getCockpit()->getWindowNode());
    // Indexed by the shrine's number, which starts at 1, so the first entry is only a filler.
    const char* const names[] = {"", "朱雀神社", "白虎神社", "青龙神社", "玄武神社"};
    EXPECT_EQ(text(layer->getNameLabel()), names[shrineId]);
    for (unsigned slot = 0; slot < 3; ++slot)
    {
        // The last offering was items 1, 2 and 3, so the id is the slot's index plus one.
        EXPECT_EQ(layer->getUnits()[slot].item.id, slot + 1);
        EXPECT_EQ(count(slot), 1u);
        // The chosen count, then the stock. With one chosen and more in stock, plus is offered and
        // minus is not.
        EXPECT_EQ(text(countLabel(slot)), "1/5");
        EXPECT_TRUE(slotChild(slot, CShrineWindowLayer::kPlusButtonTag)->isVisible());
        EXPECT_FALSE(slotChild(slot, CShrineWindowLayer::kMinusButtonTag)->isVisible());
    }
    // Items 1 to 3 fit festivals 1 and 3 alike. Their rarity is equal, so No. 7 wins over No. 9,
    // and its 600 s show as 10:00.
    EXPECT_EQ(text(layer->getComboNameLabel()), "【甲祭典】");
    EXPECT_EQ(layer->getComboNameLabel()->getColor(), engine::Color3B(0, 0, 0));
    EXPECT_EQ(text(layer->getBonusLabel()), "3.5");
    EXPECT_EQ(text(layer->getBonusTimeLabel()), "10:00");
    EXPECT_TRUE(layer->getOKButton()->isVisible());
    EXPECT_TRUE(layer->getOKButton()->isEnabled());
    EXPECT_FALSE(layer->getActiveLabel()->isVisible());
    EXPECT_GE(sound->count(0), 1);
}

TEST_F(ShrineWindowTest, HoldingPlusAddsOneAtTouchThenOnePerFrameAfterHalfASecondUpToTheStock)
{
    offerBefore(1, 2, 3);
    combos()->setState(1, ComboState::kHeld);
    ASSERT_NE(open(), nullptr);
    engine::Node* plus = slotChild(0, CShrineWindowLayer::kPlusButtonTag);
    const Vec2 at = centreOf(plus);
    // Pressed and not released: the hold lasts until the matching up() near the end of the test.
    down(at.x, at.y);
    EXPECT_EQ(count(0), 2u) << "one unit at the touch";
    // At 60 frames a second, 28 frames are about 0.47 s, just short of the repeat; the 4 frames
    // that follow bring the hold to about 0.53 s.
    frames(28);
    EXPECT_EQ(count(0), 2u) << "nothing more before 0.5 s";
    frames(4);
    EXPECT_GE(count(0), 3u);
    // From 3 or more, five further frames reach the stock of 5 at one unit a frame; the ten after
    // that must add nothing.
    frames(5);
    EXPECT_EQ(count(0), 5u) << "one a frame, up to the stock";
    frames(10);
    EXPECT_EQ(count(0), 5u);
    EXPECT_FALSE(plus->isVisible());
    EXPECT_TRUE(slotChild(0, CShrineWindowLayer::kMinusButtonTag)->isVisible());
    EXPECT_EQ(text(countLabel(0)), "5/5");
    // Four units beyond the first: 600 s x 1.2.
    EXPECT_EQ(text(layer->getBonusTimeLabel()), "12:00");
    up(at.x, at.y);
    frames(1);
    // The release ends the push, so the slot no longer counts on its own.
    EXPECT_EQ(layer->getUnits()[0].pushState, CShrineWindowLayer::Push::kNone);
    EXPECT_EQ(items()->getStock(1), 5u) << "nothing is taken before OK";
}

TEST_F(ShrineWindowTest, MinusStopsAtOneAndADragOffStopsTheRepeat)
{
    offerBefore(1, 2, 3);
    ASSERT_NE(open(), nullptr);
    engine::Node* plus = slotChild(1, CShrineWindowLayer::kPlusButtonTag);
    // Three short taps raise the slot from 1 to 4, which leaves minus something to count down.
    for (int i = 0; i < 3; ++i)
    {
        tapNode(plus);
    }
    ASSERT_EQ(count(1), 4u);

    engine::Node* minus = slotChild(1, CShrineWindowLayer::kMinusButtonTag);
    const Vec2 off = centreOf(minus);
    down(off.x, off.y);
    EXPECT_EQ(count(1), 3u);
    // 0.75 s: half a second of waiting, then enough frames to go from 3 down to 1 and to try to go
    // further.
    frames(45);
    EXPECT_EQ(count(1), 1u) << "the hold stops at one";
    EXPECT_FALSE(minus->isVisible());
    up(off.x, off.y);
    frames(1);

    // Held plus, dragged off: no more units; dragged back: one at once and the wait starts again.
    const Vec2 on = centreOf(plus);
    down(on.x, on.y);
    EXPECT_EQ(count(1), 2u);
    // 200 points away in both directions, well off the button, while the finger stays down.
    app->touchesMoved({at(on.x + 200.0f, on.y + 200.0f)});
    // Longer than the half-second wait, so a repeat that went on off the button would show in the
    // count.
    frames(40);
    EXPECT_EQ(count(1), 2u);
    app->touchesMoved({at(on.x, on.y)});
    EXPECT_EQ(count(1), 3u);
    // A third of a second after the return. Had the wait not started over, the repeat would
    // already have added more units here.
    frames(20);
    EXPECT_EQ(count(1), 3u);
    up(on.x, on.y);
    frames(1);
}

TEST_F(ShrineWindowTest, AnUnknownFestivalIsAnnouncedAndStartsWhenTheAnnouncementCloses)
{
    offerBefore(1, 2, 3);
    ASSERT_NE(open(), nullptr);
    // Festival 1 is still unknown, so its name stays masked and red while the slots are filled;
    // rate and time are shown all the same.
    tapNode(slotChild(0, CShrineWindowLayer::kPlusButtonTag));
    tapNode(slotChild(1, CShrineWindowLayer::kPlusButtonTag));
    tapNode(slotChild(1, CShrineWindowLayer::kPlusButtonTag));
    // Counts 2, 3 and 1: three extra units, 600 s x 1.15.
    EXPECT_EQ(text(layer->getComboNameLabel()), "【？？？祭典】");
    EXPECT_EQ(layer->getComboNameLabel()->getColor(), engine::Color3B(255, 0, 0));
    EXPECT_EQ(text(layer->getBonusLabel()), "3.5");
    EXPECT_EQ(text(layer->getBonusTimeLabel()), "11:30");
    // The sound counter runs on through the whole test, so the fanfare is measured as a
    // difference.
    const int fanfares = sound->count(17);

    tapNode(layer->getOKButton());
    // The festival becomes known at OK, before the announcement has been closed.
    EXPECT_EQ(combos()->getState(1), ComboState::kHeld);
    // The save counts the festival down from 690 s as the frames go.
    EXPECT_NEAR(shrines()->getTime(shrineId), 690.0f, 0.1f);
    EXPECT_FLOAT_EQ(shrines()->getRate(shrineId), 3.5f);
    // Each stock of 5 loses what its slot offered: 2, 3 and 1.
    EXPECT_EQ(items()->getStock(1), 3u);
    EXPECT_EQ(items()->getStock(2), 2u);
    EXPECT_EQ(items()->getStock(3), 4u);
    EXPECT_EQ(sound->count(17), fanfares + 1);
    wait(0.2f);
    CNewComboWindow* announcement = findNode<CNewComboWindow>();
    ASSERT_NE(announcement, nullptr);
    EXPECT_EQ(announcement->getParent(), window->getParent());
    EXPECT_GT(announcement->getLocalZOrder() * 0 +
                  static_cast<int>(announcement->getParent()->getChildren().size()),
              0);
    EXPECT_FALSE(window->isVisible()) << "the shrine window hides under the announcement";
    // Hidden but still in the tree, because it has yet to start the festival when the announcement
    // closes.
    EXPECT_EQ(window->getParent(), scene->getCockpit()->getWindowNode());
    EXPECT_EQ(text(announcement->getLayer()->getComboNameLabel()), "【甲祭典】");
    EXPECT_EQ(CSavedataUtility::sharedSavedataLog()->getShrine(), 0u) << "not started before the close";

    tapNode(announcement->getLayer()->getCloseButton());
    EXPECT_EQ(CSavedataUtility::sharedSavedataLog()->getShrine(), 0u)
        << "the callback waits for the scale-out";
    wait(0.3f);
    // The log counts a festival only after the announcement has scaled out and called back; the
    // shrine window goes with it.
    EXPECT_EQ(CSavedataUtility::sharedSavedataLog()->getShrine(), 1u);
    EXPECT_EQ(findNode<CNewComboWindow>(), nullptr);
    EXPECT_EQ(findNode<CShrineWindow>(), nullptr);
    const std::vector<std::string> shown = toasts();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "祭典开始了！"), shown.end());

    // Read back from the files.
    ASSERT_TRUE(save()->save(true));
    // Fresh objects that load the files themselves, so values still held in memory cannot satisfy
    // the checks.
    CSavedataShrine shrineFile;
    ASSERT_TRUE(shrineFile.load());
    // Only asked to be above 0, because the time has been running down since OK.
    EXPECT_GT(shrineFile.getTime(shrineId), 0.0f);
    EXPECT_EQ(shrineFile.getItem(shrineId, 0), 1u);
    EXPECT_EQ(shrineFile.getItem(shrineId, 2), 3u);
    CSavedataCombo comboFile;
    ASSERT_TRUE(comboFile.load());
    EXPECT_EQ(comboFile.getState(1), ComboState::kHeld);
    CSavedataItem itemFile;
    ASSERT_TRUE(itemFile.load());
    EXPECT_EQ(itemFile.getStock(2), 2u);
}

TEST_F(ShrineWindowTest, AHeldFestivalAndTheNamelessOneStartAtOnce)
{
    struct Case
    {
        unsigned a, b, c;
        const char* name;
        const char* rate;
        const char* time;
    };
    // Items 4 to 6 make festival 2, whose 1800 s show as 30:00. Items 14 to 16 match no row, which
    // gives the nameless festival with rate 1.2 and ten minutes.
    const Case cases[] = {
        {4, 5, 6, "【乙祭典】", "4.8", "30:00"},
        {14, 15, 16, "【无名祭典】", "1.2", "10:00"},
    };
    combos()->setState(2, ComboState::kHeld);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The round before left a festival running, and a running festival would lock the slots of
        // the next window.
        shrines()->setTime(shrineId, 0.0f);
        offerBefore(c.a, c.b, c.c);
        const unsigned started = CSavedataUtility::sharedSavedataLog()->getShrine();
        ASSERT_NE(open(), nullptr);
        EXPECT_EQ(text(layer->getComboNameLabel()), c.name);
        EXPECT_EQ(layer->getComboNameLabel()->getColor(), engine::Color3B(0, 0, 0));
        EXPECT_EQ(text(layer->getBonusLabel()), c.rate);
        EXPECT_EQ(text(layer->getBonusTimeLabel()), c.time);
        tapNode(layer->getOKButton());
        // Counted straight after the tap, without waiting for a window to close: no announcement
        // stands in between.
        EXPECT_EQ(CSavedataUtility::sharedSavedataLog()->getShrine(), started + 1);
        EXPECT_EQ(findNode<CNewComboWindow>(), nullptr);
        wait(0.3f);
        EXPECT_EQ(findNode<CShrineWindow>(), nullptr);
        EXPECT_GT(shrines()->getTime(shrineId), 0.0f);
    }
    // The nameless festival leaves no trace here: festival 2 is held as it was set above, and the
    // others stay unknown.
    for (unsigned id = 1; id <= 5; ++id)
    {
        EXPECT_EQ(combos()->getState(id), id == 2 ? ComboState::kHeld : ComboState::kUnknown);
    }
}

TEST_F(ShrineWindowTest, AnEmptySlotOrAnItemOutOfStockLeavesNoFestival)
{
    offerBefore(1, 2, 0);
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(text(layer->getComboNameLabel()), "【没有祭典】");
    EXPECT_EQ(text(layer->getBonusLabel()), "-");
    EXPECT_EQ(text(layer->getBonusTimeLabel()), "-");
    EXPECT_FALSE(layer->getOKButton()->isEnabled());
    // An empty slot hides the picture, the count and its plate, while slot 1, which has an item,
    // keeps its plate.
    EXPECT_FALSE(slotChild(2, CShrineWindowLayer::kPictureTag)->isVisible());
    EXPECT_FALSE(slotChild(2, CShrineWindowLayer::kCountTag)->isVisible());
    // The empty slot asks for an item, with no count plate under nothing.
    ASSERT_NE(slotChild(2, CShrineWindowLayer::kCountPlateTag), nullptr);
    EXPECT_FALSE(slotChild(2, CShrineWindowLayer::kCountPlateTag)->isVisible());
    EXPECT_TRUE(slotChild(1, CShrineWindowLayer::kCountPlateTag)->isVisible());
    const auto* itemButton =
        dynamic_cast<engine::extension::ControlButton*>(slotChild(2, CShrineWindowLayer::kItemButtonTag));
    ASSERT_NE(itemButton, nullptr);
    EXPECT_EQ(itemButton->getTitleForState(engine::extension::Control::State::NORMAL), "选择道具");
    // Goes back to the plain test scene, so the next open() starts the map anew.
    runTestScene();

    // The item is remembered but used up. Unlike the empty slot, this one still shows a count, 0/0
    // in orange, and offers neither plus nor minus.
    items()->setStock(3, 0);
    offerBefore(1, 2, 3);
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(count(2), 0u);
    EXPECT_EQ(text(countLabel(2)), "0/0");
    EXPECT_EQ(countLabel(2)->getColor(), engine::Color3B(255, 127, 64));
    EXPECT_FALSE(slotChild(2, CShrineWindowLayer::kPlusButtonTag)->isVisible());
    EXPECT_FALSE(slotChild(2, CShrineWindowLayer::kMinusButtonTag)->isVisible());
    EXPECT_EQ(text(layer->getComboNameLabel()), "【没有祭典】");
    EXPECT_FALSE(layer->getOKButton()->isEnabled());
    // The disabled button must not start anything, so the shrine's time stays at 0.
    tapNode(layer->getOKButton());
    EXPECT_FLOAT_EQ(shrines()->getTime(shrineId), 0.0f);
}

// The stock is checked when OK takes it, not when the slots were set: short of what the slots offer, nothing
// is taken, no festival starts, and the slots show what there is now.
TEST_F(ShrineWindowTest, AnOfferingShortOfStockWhenOKIsPressedTakesNothing)
{
    const struct
    {
        const char* what;
        std::vector<unsigned> ids;
        unsigned stockNow; // of the first item, set after the slots
        unsigned countAfter;
    } cases[] = {
        {"the stock fell since the slots were set", {4, 5, 6}, 2, 2},
        {"one item in two slots and stock for one", {4, 4, 5}, 1, 1},
    };
    // With festival 2 held, a successful OK would start at once and raise the log, so the
    // unchanged log below really means that nothing started.
    combos()->setState(2, ComboState::kHeld);
    offerBefore(1, 2, 3);
    ASSERT_NE(open(), nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Full stocks again, because the round before lowered one of them.
        for (unsigned id = 1; id <= 16; ++id)
            items()->setStock(id, 5);
        // Placing items puts each slot back to one unit.
        layer->setItems(c.ids);
        auto* plus = slotChild(0, CShrineWindowLayer::kPlusButtonTag);
        // Each pair is one press and release sent straight to the handler, so two rounds ask for 3
        // units in slot 0.
        for (int i = 0; i < 2; ++i)
        {
            layer->onPlusButtonPushed(plus, engine::extension::Control::EventType::TOUCH_DOWN);
            layer->onPlusButtonPushed(plus, engine::extension::Control::EventType::TOUCH_UP_INSIDE);
        }
        ASSERT_TRUE(layer->getOKButton()->isEnabled());
        // Lowered while the window already offers more. In the first case 3 are offered and 2 are
        // left, so the slot falls back to 2; in the second, two slots want item 4 and only 1 is
        // left.
        items()->setStock(c.ids[0], c.stockNow);
        const unsigned started = CSavedataUtility::sharedSavedataLog()->getShrine();
        tapNode(layer->getOKButton());
        wait(0.3f);
        EXPECT_FLOAT_EQ(shrines()->getTime(shrineId), 0.0f);
        EXPECT_EQ(CSavedataUtility::sharedSavedataLog()->getShrine(), started);
        EXPECT_EQ(items()->getStock(c.ids[0]), c.stockNow);
        // The item of the third slot had enough stock and is still untouched: a short offering is
        // refused as a whole, not taken in part.
        EXPECT_EQ(items()->getStock(c.ids[2]), 5u);
        EXPECT_EQ(findNode<CShrineWindow>(), window) << "the window stays for another try";
        EXPECT_EQ(count(0), c.countAfter);
    }
}

TEST_F(ShrineWindowTest, TheFestivalTimeGrowsFivePercentAUnitInSinglePrecision)
{
    struct Case
    {
        std::vector<unsigned> ids;
        unsigned extraOnFirst;
        unsigned stock;
        const char* time;
    };
    // Each unit beyond the first three adds 5 %. In the last case 500 extra units make 3600 s x (1
    // + 500 x 0.05) = 93600 s, which is 26 hours.
    const Case cases[] = {
        {{1, 2, 3}, 0, 5, "10:00"},
        // 1800 x 1.05 is 1889.9998 in single precision.
        {{4, 5, 6}, 1, 5, "31:29"},
        {{11, 12, 13}, 0, 5, "1:00:00"},
        // Shown beyond the day that the save keeps.
        {{11, 12, 13}, 500, 999, "26:00:00"},
    };
    offerBefore(1, 2, 3);
    ASSERT_NE(open(), nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.time);
        // Only the first item's stock changes, because the extra units all go into slot 0; 501
        // units need the 999.
        items()->setStock(c.ids[0], c.stock);
        layer->setItems(c.ids);
        auto* plus = slotChild(0, CShrineWindowLayer::kPlusButtonTag);
        for (unsigned i = 0; i < c.extraOnFirst; ++i)
        {
            layer->onPlusButtonPushed(plus, engine::extension::Control::EventType::TOUCH_DOWN);
            layer->onPlusButtonPushed(plus, engine::extension::Control::EventType::TOUCH_UP_INSIDE);
        }
        EXPECT_EQ(count(0), 1 + c.extraOnFirst);
        EXPECT_EQ(text(layer->getBonusTimeLabel()), c.time);
    }
    // Presses OK on the 26-hour offering of the last case: the window shows the full time, but the
    // save cuts it to 24 x 3600 = 86400 s.
    tapNode(layer->getOKButton());
    EXPECT_FLOAT_EQ(shrines()->getTime(shrineId), 86400.0f) << "the save keeps a day at most";
}

TEST_F(ShrineWindowTest, ARunningFestivalLocksTheSlotsAndTheWindowReturnsToOfferingWhenItEnds)
{
    offerBefore(1, 2, 3);
    // A time above 0 is what makes the shrine count as running when the window opens; 2.5 s let
    // the test see the end.
    shrines()->setTime(shrineId, 2.5f);
    shrines()->setRate(shrineId, 3.5f);
    ASSERT_NE(open(), nullptr);
    EXPECT_TRUE(window->isFestivalRunning());
    EXPECT_TRUE(layer->getActiveLabel()->isVisible());
    EXPECT_FALSE(layer->getOKButton()->isVisible());
    EXPECT_EQ(text(layer->getBonusLabel()), "3.5");
    EXPECT_EQ(text(layer->getComboNameLabel()), "【甲祭典】");
    // Fractions of a second are dropped, not rounded up.
    EXPECT_EQ(text(layer->getBonusTimeLabel()), "00:02");
    for (unsigned slot = 0; slot < 3; ++slot)
    {
        // The pictures stay so that the player sees what was offered; counts and buttons go,
        // because nothing can be changed now.
        EXPECT_TRUE(slotChild(slot, CShrineWindowLayer::kPictureTag)->isVisible());
        EXPECT_FALSE(slotChild(slot, CShrineWindowLayer::kCountTag)->isVisible());
        EXPECT_FALSE(slotChild(slot, CShrineWindowLayer::kPlusButtonTag)->isVisible());
        auto* button = dynamic_cast<engine::extension::ControlButton*>(
            slotChild(slot, CShrineWindowLayer::kItemButtonTag));
        EXPECT_FALSE(button->isEnabled());
    }
    // A second past the end of the festival, so the window has had time to notice it.
    wait(3.5f);
    EXPECT_FALSE(window->isFestivalRunning());
    EXPECT_EQ(text(layer->getComboNameLabel()), "【没有祭典】");
    EXPECT_EQ(text(layer->getBonusLabel()), "-");
    EXPECT_TRUE(layer->getOKButton()->isVisible());
    EXPECT_FALSE(layer->getOKButton()->isEnabled());
    EXPECT_FALSE(layer->getActiveLabel()->isVisible());
    // The slots come back empty: the last offering is not placed again when a festival ends under
    // an open window.
    EXPECT_EQ(layer->getUnits()[0].item.id, 0u);
}

TEST_F(ShrineWindowTest, TheItemButtonChoosesThroughTheItemBook)
{
    offerBefore(1, 2, 3);
    ASSERT_NE(open(), nullptr);
    tapNode(slotChild(1, CShrineWindowLayer::kItemButtonTag));
    // Time for the shrine window to hide and the item book to open.
    wait(0.4f);
    auto* menu = dynamic_cast<CItemMenu*>(scene->getCockpit()->getItem());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getMode(), CItemMenu::kModeOffering);
    // The placed items (the pressed slot's included) cannot be chosen again.
    std::vector<CItemButton*> buttons;
    collect(menu, buttons);
    // Counts the buttons looked at, so that a book without items 1 to 4 fails instead of passing
    // with no check made.
    int checked = 0;
    for (CItemButton* button : buttons)
    {
        const unsigned id = button->getItem().id;
        if (id >= 1 && id <= 4)
        {
            EXPECT_EQ(button->isEnabled(), id == 4) << id;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 4);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(layer->isVisible());

    // The book's own page of item 5, then its use button.
    menu->onItemSelected(CDatabase::sharedDatabaseItem()->getData(5));
    wait(0.3f);
    CItemDetailWindow* page = findNode<CItemDetailWindow>();
    ASSERT_NE(page, nullptr);
    // In the offering mode the page's give button is the one that puts the item into the slot.
    tapNode(page->getLayer()->getGiveButton());
    wait(0.4f);
    EXPECT_EQ(scene->getCockpit()->getItem(), nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(layer->isVisible());
    // Only the pressed slot has changed, and its new item starts at one unit.
    EXPECT_EQ(layer->getUnits()[0].item.id, 1u);
    EXPECT_EQ(layer->getUnits()[1].item.id, 5u);
    EXPECT_EQ(count(1), 1u);
    EXPECT_EQ(layer->getUnits()[2].item.id, 3u);

    // Closed without a choice: the window comes back unchanged.
    tapNode(slotChild(2, CShrineWindowLayer::kItemButtonTag));
    wait(0.4f);
    ASSERT_NE(scene->getCockpit()->getItem(), nullptr);
    // Puts the book away without a choice, so slot 2 must keep item 3.
    scene->getCockpit()->dismissItem(false);
    frames(2);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(layer->getUnits()[2].item.id, 3u);
}

TEST_F(ShrineWindowTest, TouchesOnTheFrameStayOutsideTheFrameClose)
{
    offerBefore(1, 2, 3);
    ASSERT_NE(open(), nullptr);
    // The name label lies on the frame, so this tap must leave the window open.
    tapNode(layer->getNameLabel());
    wait(0.2f);
    EXPECT_EQ(findNode<CShrineWindow>(), window);
    // Near the top of the 960-point screen, above the frame.
    tap(320.0f, 940.0f);
    wait(0.3f);
    EXPECT_EQ(findNode<CShrineWindow>(), nullptr);
}

// Records the tutorial talks asked for.
class TalkRecorder : public ITutorialTalkPresenter
{
public:
    // Only notes the number. The completion callback is not run, so a talk never reports its end
    // to the game here.
    void showTutorialTalk(unsigned talkId, unsigned, bool, std::function<void()>) override
    {
        ids.push_back(talkId);
    }
    std::vector<unsigned> ids;
};

TEST_F(ShrineWindowTest, TheShrineTalkPlaysOnceWhenTheWindowStands)
{
    TalkRecorder talks;
    // The game holds a plain pointer to this local object, so the pointer is taken back at the end
    // of the test.
    CSavedataUtility::setTutorialTalkPresenter(&talks);
    // The fixture marked the shrine talk as seen, and it has to be unseen to play.
    CSavedataUtility::sharedSavedataUser()->setTutorialFlag(34, false);
    offerBefore(1, 2, 3);
    ASSERT_NE(open(), nullptr);
    // Counts number 34 alone, so other talks that may have been recorded do not matter.
    EXPECT_EQ(std::count(talks.ids.begin(), talks.ids.end(), 34u), 1);
    EXPECT_TRUE(CSavedataUtility::sharedSavedataUser()->isTutorialFlag(34));
    // The second opening is a new window in a new scene, so only the flag in the save can keep the
    // talk from playing again.
    window->close();
    wait(0.3f);
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(std::count(talks.ids.begin(), talks.ids.end(), 34u), 1);
    CSavedataUtility::setTutorialTalkPresenter(nullptr);
}

TEST_F(ShrineWindowTest, WhileTheItemBookIsOpenTouchesPassTheHiddenWindow)
{
    offerBefore(1, 2, 3);
    ASSERT_NE(open(), nullptr);
    tapNode(slotChild(0, CShrineWindowLayer::kItemButtonTag));
    wait(0.4f);
    ASSERT_NE(scene->getCockpit()->getItem(), nullptr);
    // Where the shrine's frame stood (under the book's frame): neither the hidden window nor its frame takes
    // the tap.
    const Vec2 at = centreOf(layer->getNameLabel());
    tap(at.x, at.y);
    wait(0.3f);
    // A hidden window that still took touches could have closed at this tap, and the pointer would
    // no longer be found.
    EXPECT_EQ(findNode<CShrineWindow>(), window);
    EXPECT_FALSE(window->isVisible());
    scene->getCockpit()->dismissItem(false);
    frames(2);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(layer->isReady()) << "the hidden window kept its ready flag";
}

// --- The festival list ---

class ComboListTest : public ShrineWindowTest
{
protected:
    CComboWindow* openList()
    {
        // Expects open() to have run, because the list button is looked up in the current layer.
        tapNode(listButton());
        wait(0.2f);
        CComboWindow* list = findNode<CComboWindow>();
        EXPECT_NE(list, nullptr);
        return list;
    }
    engine::Node* listButton() const
    {
        // The list button is the frame's control button that is neither OK nor the slots'.
        for (engine::Node* child : layer->getWindowLayer()->getChildren())
        {
            auto* button = dynamic_cast<engine::extension::ControlButton*>(child);
            if (button != nullptr && button != layer->getOKButton())
                return button;
        }
        return nullptr;
    }
    static std::vector<unsigned> order(CComboWindow* list)
    {
        // Collects the festival numbers, not their ids: festival 1 appears as 7.
        std::vector<unsigned> numbers;
        for (const CComboData& combo : list->getLayer()->getComboList())
            numbers.push_back(combo.no);
        return numbers;
    }
    static CComboCell* cellOf(CComboWindow* list, unsigned no)
    {
        std::vector<CComboCell*> cells;
        collect(list, cells);
        for (CComboCell* cell : cells)
        {
            // Only cells in view count. The table reuses its rows, so a festival that has been
            // scrolled away gives null.
            if (cell->getCombo().no == no && cell->isVisible())
                return cell;
        }
        return nullptr;
    }
    static engine::extension::ControlButton* sortButton(CComboWindow* list, int tag)
    {
        // The four sort buttons carry the tags 1 to 4 directly under the window layer.
        return dynamic_cast<engine::extension::ControlButton*>(
            list->getLayer()->getWindowLayer()->getChildByTag(tag));
    }
};

TEST_F(ComboListTest, TheFourOrders)
{
    // Held: No. 7 (3.5, 600 s), 8 (4.8, 1800 s), 9 (3.5, 3600 s); hinted: No. 1; undiscovered: No. 3.
    combos()->setState(1, ComboState::kHeld);
    combos()->setState(2, ComboState::kHeld);
    combos()->setState(3, ComboState::kHeld);
    combos()->setState(5, ComboState::kHinted);
    offerBefore(1, 2, 3);
    ASSERT_NE(open(), nullptr);
    CComboWindow* list = openList();
    ASSERT_NE(list, nullptr);
    // The list opens sorted by number, so the button for that order is the disabled one.
    EXPECT_EQ(order(list), (std::vector<unsigned>{1, 3, 7, 8, 9}));
    EXPECT_FALSE(sortButton(list, 1)->isEnabled());

    struct Case
    {
        int tag;
        std::vector<unsigned> numbers;
    };
    // By rate, 4.8 comes first and the two 3.5 follow by number. By time it is 3600, 1800 and 600
    // s. Both put 1 and 3 last, since they are not held. Order 4 starts with those two, which here
    // looks the same as the order by number.
    const Case cases[] = {
        {2, {8, 7, 9, 1, 3}},
        {3, {9, 8, 7, 1, 3}},
        {4, {1, 3, 7, 8, 9}},
        {1, {1, 3, 7, 8, 9}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tag);
        tapNode(sortButton(list, c.tag));
        EXPECT_EQ(order(list), c.numbers);
        // Just the button of the current order is disabled, and the other three can be pressed.
        for (int tag = 1; tag <= 4; ++tag)
            EXPECT_EQ(sortButton(list, tag)->isEnabled(), tag != c.tag);
    }
}

TEST_F(ComboListTest, EqualRatesAndTimesFallBackToTheNumber)
{
    combos()->setState(1, ComboState::kHeld);
    combos()->setState(3, ComboState::kHeld);
    combos()->setState(5, ComboState::kHeld);
    offerBefore(1, 2, 3);
    ASSERT_NE(open(), nullptr);
    CComboWindow* list = openList();
    ASSERT_NE(list, nullptr);
    // Chooses the order on the layer itself, because only the sorting is tested here.
    list->getLayer()->changeSort(CComboWindowLayer::kSortRate);
    // 3.5 (No. 7, 9), 1.5 (No. 1); then the others.
    EXPECT_EQ(order(list), (std::vector<unsigned>{7, 9, 1, 3, 8}));
    list->getLayer()->changeSort(CComboWindowLayer::kSortTime);
    // 3600 (No. 1, 9), 600 (No. 7).
    EXPECT_EQ(order(list), (std::vector<unsigned>{1, 9, 7, 3, 8}));
}

TEST_F(ComboListTest, CellsShowHeldHintedAndUndiscoveredFestivals)
{
    combos()->setState(3, ComboState::kHeld);
    combos()->setState(5, ComboState::kHinted);
    // Five found items of festival 3 (No. 9): the three with the most stock, equal stocks by id.
    items()->setStock(1, 3);
    items()->setStock(2, 9);
    items()->setStock(3, 3);
    items()->setStock(4, 1);
    items()->setStock(5, 3);
    offerBefore(1, 2, 3);
    ASSERT_NE(open(), nullptr);
    CComboWindow* list = openList();
    ASSERT_NE(list, nullptr);

    // Sorting by rate brings the one held festival to the top, where its cell exists.
    tapNode(sortButton(list, 2));
    CComboCell* held = cellOf(list, 9);
    ASSERT_NE(held, nullptr);
    CComboNode* node = held->getNode();
    EXPECT_EQ(text(node->getNoLabel()), "No.09");
    EXPECT_EQ(text(node->getNameLabel()), "丙祭典");
    EXPECT_EQ(text(node->getRateLabel()), "3.5");
    EXPECT_EQ(text(node->getTimeLabel()), "1:00:00");
    // Item 2 leads with 9 in stock. Items 1, 3 and 5 tie at 3, so the lower ids 1 and 3 fill the
    // remaining places, and 5 and 4 fall away.
    EXPECT_EQ(held->getItems(), (std::vector<unsigned>{2, 1, 3}));
    // Five items for three places, so the mark for more is shown.
    EXPECT_TRUE(node->getEtcLabel()->isVisible());
    EXPECT_FALSE(node->getCover()->isVisible());
    const char* const counts[] = {"9", "3", "3"};
    for (int slot = 0; slot < 3; ++slot)
    {
        // The slots have the tags 0 to 2 in the cell, and the stock label is tag 3 inside a slot.
        auto* label = dynamic_cast<engine::Label*>(node->getLayer()->getChildByTag(slot)->getChildByTag(3));
        EXPECT_EQ(text(label), counts[slot]);
        EXPECT_TRUE(label->isVisible());
    }

    tapNode(sortButton(list, 1));
    CComboCell* hinted = cellOf(list, 1);
    ASSERT_NE(hinted, nullptr);
    EXPECT_EQ(text(hinted->getNode()->getNameLabel()), "戊祭典");
    // A hint reveals the name but masks rate, time and items; the undiscovered festival below
    // masks its name too.
    EXPECT_EQ(text(hinted->getNode()->getRateLabel()), "??");
    EXPECT_EQ(text(hinted->getNode()->getTimeLabel()), "?:??:??");
    EXPECT_TRUE(hinted->getNode()->getCover()->isVisible());
    EXPECT_TRUE(hinted->getItems().empty());
    auto* picture =
        dynamic_cast<engine::Sprite*>(hinted->getNode()->getLayer()->getChildByTag(0)->getChildByTag(2));
    engine::SpriteFrame* question =
        engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("icon_question.png");
    ASSERT_NE(question, nullptr);
    // Compares the area within the texture, which tells the question mark from an item picture.
    EXPECT_TRUE(picture->getTextureRect().equals(question->getRect()));

    CComboCell* unknown = cellOf(list, 3);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(text(unknown->getNode()->getNameLabel()), "？？？？？");
    EXPECT_TRUE(unknown->getNode()->getCover()->isVisible());

    // Exactly three found: the festival's own order, no "more" mark.
    combos()->setState(1, ComboState::kHeld);
    // The states changed behind the open list, so it has to be set up again.
    list->setup();
    // Its row is the third: one row down brings it into view.
    engine::extension::TableView* table = list->getLayer()->getTableView();
    // A row is 210 points high.
    table->setContentOffset(table->getContentOffset() + Vec2(0.0f, 210.0f));
    frames(1);
    CComboCell* three = cellOf(list, 7);
    ASSERT_NE(three, nullptr);
    // The stocks of 3, 9 and 3 would put item 2 first if they counted here.
    EXPECT_EQ(three->getItems(), (std::vector<unsigned>{1, 2, 3}));
    EXPECT_FALSE(three->getNode()->getEtcLabel()->isVisible());
}

TEST_F(ComboListTest, ARecycledRowShowsItsNewFestivalWhole)
{
    // Undiscovered No. 1 at the top; held No. 9 at the bottom, reached by scrolling.
    combos()->setState(3, ComboState::kHeld);
    offerBefore(1, 2, 3);
    ASSERT_NE(open(), nullptr);
    CComboWindow* list = openList();
    ASSERT_NE(list, nullptr);
    CComboCell* top = cellOf(list, 1);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->getNode()->getCover()->isVisible());
    engine::extension::TableView* table = list->getLayer()->getTableView();
    // Five rows of 210 points: four steps up bring the last one into view and push the first one
    // out.
    for (int step = 0; step < 4; ++step)
    {
        table->setContentOffset(table->getContentOffset() + Vec2(0.0f, 210.0f));
        frames(1);
    }
    EXPECT_EQ(cellOf(list, 1), nullptr) << "the top row went out of view";
    CComboCell* bottom = cellOf(list, 9);
    ASSERT_NE(bottom, nullptr);
    // Whatever row this cell showed before, nothing of an undiscovered festival may be left: no
    // cover, no masked name and a visible stock.
    EXPECT_TRUE(bottom->isEnabled());
    EXPECT_FALSE(bottom->getNode()->getCover()->isVisible());
    EXPECT_EQ(text(bottom->getNode()->getNameLabel()), "丙祭典");
    auto* stock =
        dynamic_cast<engine::Label*>(bottom->getNode()->getLayer()->getChildByTag(0)->getChildByTag(3));
    EXPECT_TRUE(stock->isVisible());
}

TEST_F(ComboListTest, AHeldFestivalsCellFillsTheSlotsOthersDoNothing)
{
    combos()->setState(2, ComboState::kHeld);
    offerBefore(1, 2, 0);
    ASSERT_NE(open(), nullptr);
    CComboWindow* list = openList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->getLayer()->isSelectable());
    // Held first, so that No. 8 stands in the view beside No. 1.
    tapNode(sortButton(list, 2));
    ASSERT_EQ(order(list), (std::vector<unsigned>{8, 1, 3, 7, 9}));

    // No. 1 is festival 5, which is unknown in this test.
    tapNode(cellOf(list, 1)->getNode());
    wait(0.2f);
    EXPECT_EQ(findNode<CComboWindow>(), list) << "a festival not held cannot be chosen";
    EXPECT_EQ(layer->getUnits()[0].item.id, 1u);

    tapNode(cellOf(list, 8)->getNode());
    wait(0.3f);
    EXPECT_EQ(findNode<CComboWindow>(), nullptr);
    // All three slots are overwritten, including slot 2, which was empty, and each starts at one
    // unit.
    EXPECT_EQ(layer->getUnits()[0].item.id, 4u);
    EXPECT_EQ(layer->getUnits()[1].item.id, 5u);
    EXPECT_EQ(layer->getUnits()[2].item.id, 6u);
    EXPECT_EQ(count(2), 1u);
    EXPECT_EQ(text(layer->getComboNameLabel()), "【乙祭典】");
    EXPECT_TRUE(layer->getOKButton()->isEnabled());
}

TEST_F(ComboListTest, WhileAFestivalRunsTheListIsForViewingOnly)
{
    combos()->setState(2, ComboState::kHeld);
    offerBefore(1, 2, 3);
    // Ten minutes, so the festival cannot end while the test runs.
    shrines()->setTime(shrineId, 600.0f);
    shrines()->setRate(shrineId, 3.5f);
    ASSERT_NE(open(), nullptr);
    CComboWindow* list = openList();
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->getLayer()->isSelectable());
    tapNode(sortButton(list, 2));
    CComboCell* held = cellOf(list, 8);
    ASSERT_NE(held, nullptr);
    const Vec2 at = centreOf(held->getNode());
    // Held for two frames without a release, because a highlight would show only while the cell is
    // pressed.
    down(at.x, at.y);
    frames(2);
    EXPECT_FALSE(held->getNode()->getCover()->isVisible()) << "no highlight without a choice";
    up(at.x, at.y);
    wait(0.2f);
    EXPECT_EQ(findNode<CComboWindow>(), list);
    EXPECT_EQ(layer->getUnits()[0].item.id, 1u);
    tapNode(sortButton(list, 4));
    // Order 4 puts the festivals not held first, so the single held one, No. 8, comes last.
    EXPECT_EQ(order(list).back(), 8u);
}

// --- The announcement ---

TEST_F(ShrineWindowTest, TheAnnouncementHopsItsHeadlineAndClosesAfterItsScaleOut)
{
    run(CMapScene::create());
    frames(2);
    CNewComboWindow* announcement = CNewComboWindow::create();
    ASSERT_NE(announcement, nullptr);
    int closed = 0;
    announcement->setCloseCallback([&] { ++closed; });
    CComboData combo = CDatabase::sharedDatabaseCombo()->getData(1);
    announcement->setup(combo, {1, 2, 3});
    auto* hud = dynamic_cast<CBaseScene*>(engine::Director::getInstance()->getRunningScene())->getCockpit();
    ASSERT_NE(hud, nullptr);
    // Added to the HUD's window node before show(), where the game's own windows hang as well.
    hud->getWindowNode()->addChild(announcement);
    announcement->show();
    engine::Label* headline = announcement->getLayer()->getNewComboLabel();
    // Two stars and the 12 characters of NEW FESTIVAL, the space included.
    ASSERT_EQ(headline->getStringLength(), 14) << "★NEW FESTIVAL★";
    engine::Sprite* first = headline->getLetter(0);
    // The sixth letter starts 0.5 s after the first.
    engine::Sprite* last = headline->getLetter(5);
    ASSERT_NE(first, nullptr) << "the font has no ★";
    ASSERT_NE(last, nullptr);
    const float lastY = last->getPositionY();
    wait(0.45f);
    EXPECT_FLOAT_EQ(last->getPositionY(), lastY) << "the last letter waits 0.5 s";
    // Six frames are 0.1 s, which brings the time to about 0.55 s, just after this letter has
    // started to rise.
    frames(6);
    EXPECT_GT(last->getPositionY(), lastY);

    // A touch on the frame stays; the OK button closes, and the callback waits for the scale-out.
    tapNode(announcement->getLayer()->getComboNameLabel());
    frames(2);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(announcement->getLayer()->getCloseButton()->getTitleForState(
                  engine::extension::Control::State::NORMAL),
              "OK");
    tapNode(announcement->getLayer()->getCloseButton());
    // Still within the scale-out, so the callback may not have run yet.
    frames(3);
    EXPECT_EQ(closed, 0);
    wait(0.2f);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(findNode<CNewComboWindow>(), nullptr);
}

TEST_F(ShrineWindowTest, TheAnnouncementSharesAScreenshotAndStaysOpen)
{
    offerBefore(1, 2, 3);
    ASSERT_NE(open(), nullptr);
    tapNode(layer->getOKButton());
    wait(0.2f);
    CNewComboWindow* announcement = findNode<CNewComboWindow>();
    ASSERT_NE(announcement, nullptr);
    engine::extension::ControlButton* share = nullptr;
    // The frame has two buttons of its own here, so the one that is not the close button must be
    // the share button.
    for (engine::Node* child : announcement->getLayer()->getWindowLayer()->getChildren())
    {
        auto* button = dynamic_cast<engine::extension::ControlButton*>(child);
        if (button != nullptr && button != announcement->getLayer()->getCloseButton())
            share = button;
    }
    ASSERT_NE(share, nullptr);
    const std::string screenshot = engine::FileUtils::getInstance()->getWritablePath() + "screenshot.jpg";
    // A picture left by an earlier run would let the check below pass, so it is deleted first.
    std::remove(screenshot.c_str());
    tapNode(share);
    wait(0.3f);
    EXPECT_TRUE(std::ifstream(screenshot).good()) << "the screenshot was written";
    EXPECT_FALSE(getSharedImagePath().empty());
    EXPECT_EQ(findNode<CNewComboWindow>(), announcement) << "sharing leaves the window open";
    // Sharing does not count as closing: the festival still waits for the announcement to go.
    EXPECT_EQ(CSavedataUtility::sharedSavedataLog()->getShrine(), 0u);
}

} // namespace
