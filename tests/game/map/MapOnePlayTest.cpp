// One game on map 1 played as a player would, in chapters.

#include "MapSceneFixture.h"

#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/character/CCharacter.h"
#include "game/data/CDatabaseGameParameter.h"
#include "game/data/CDatabaseVillage.h"
#include "game/field/CChargeTimer.h"
#include "game/map/CNewComboWindow.h"
#include "game/map/COrderWindow.h"
#include "game/map/CShrineWindow.h"
#include "game/savedata/CSavedataCombo.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataLog.h"
#include "game/savedata/CSavedataOrder.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/savedata/SavedataServices.h"
#include "game/talk/CTalkWindow.h"
#include "game/talk/CTalkWindowLayer.h"
#include "game/talk/TutorialMessages.h"
#include "game/ui/CLevelUpEffect.h"
#include "game/ui/CLevelUpWindow.h"

#include <gtest/gtest.h>

using namespace maptest;

namespace
{

// A new game played on map 1 as a player would: the real talks, touches through the view only, the save's
// clock stepped by hand.
class MapOnePlayTest : public MapSceneTest
{
protected:
    void SetUp() override
    {
        CSavedataUtility::setTimeSource([this] { return now; });
        MapSceneTest::SetUp();
        if (HasFatalFailure())
            return;
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("fontAtlas.plist");
        CTutorialTalkPresenter::install();
    }
    void TearDown() override
    {
        CSavedataUtility::setTutorialTalkPresenter(nullptr);
        MapSceneTest::TearDown();
        CSavedataUtility::setTimeSource(nullptr);
    }

    // Reads on through whatever the game says: talk steps, message pages, level-up windows; returns once
    // nothing has been said for a while.
    void readOn()
    {
        int quiet = 0;
        for (int i = 0; i < 60 * 120 && quiet < 6; ++i)
        {
            frames(1);
            ++quiet;
            if (auto* talk = findNode<CTalkWindow>())
            {
                quiet = 0;
                // A tap while the text types shows it whole; the next one goes on.
                if (talk->getState() == CTalkWindow::State::Waiting ||
                    talk->getState() == CTalkWindow::State::Typing)
                {
                    tapNode(talk->getLayer()->mpNextButton);
                    frames(1);
                }
                continue;
            }
            if (auto* message = findNode<CMessageWindow>())
            {
                quiet = 0;
                wait(0.3f);
                tapNode(uitest::readersNextTap(message));
                continue;
            }
            if (findNode<CLevelUpEffect>() != nullptr)
            {
                quiet = 0;
                continue;
            }
            if (auto* levelUp = findNode<CLevelUpWindow>())
            {
                quiet = 0;
                if (levelUp->getLayout()->isShown())
                {
                    tapNode(levelUp->getLayout()->getCloseButton());
                    wait(0.3f);
                }
            }
        }
    }

    // One frame of a whole second: the scene's clock steps the save's clock.
    void secondFrame()
    {
        app->stepFrames(1, 1.0);
        frames(1);
    }

    // Lets the clock run until the stamina covers the cost.
    void restFor(unsigned stamina)
    {
        for (int i = 0; i < 5 && user()->getStamina() < stamina; ++i)
        {
            now += save()->getStaminaHealInterval() * (stamina - user()->getStamina());
            secondFrame();
        }
        ASSERT_GE(user()->getStamina(), stamina);
    }

    // Greens by taps, nearest first, until the object can be revived.
    void greenTowards(const CMapData& target)
    {
        greenTowards(target.gridPoint, [target] { return save()->canRecoverObject(target); });
        ASSERT_TRUE(save()->canRecoverObject(target));
    }
    void greenTowards(const Vec2& target, const std::function<bool()>& done)
    {
        for (int i = 0; i < 120 && !done(); ++i)
        {
            const CMapData best = nearestGreenable(target);
            ASSERT_NE(best.id, 0u);
            restFor(1);
            tapCell(best);
            frames(2);
            ASSERT_TRUE(isGreen(best.gridPoint)) << best.gridPoint.x << "," << best.gridPoint.y;
            readOn();
        }
    }

    // Two taps on a village; it comes back to life.
    void revive(unsigned villageId)
    {
        const CMapData village = villageCell(villageId);
        ASSERT_NE(village.id, 0u);
        greenTowards(village);
        restFor(CDatabase::sharedDatabaseVillage()->getData(villageId).cost);
        tapCell(village);
        tapCell(village);
        ASSERT_TRUE(CSavedataUtility::sharedSavedataVillage()->isRevived(villageId)) << villageId;
        readOn();
    }

    // Holds a finger on a desert cell until the charge reaches the count (or the goddess charge), then lifts.
    void chargeAndRelease(bool goddess)
    {
        const CMapData cell = find(
            [](const CMapData& c) {
                return c.isLand && !isGreen(c.gridPoint) && save()->canGreen(c) &&
                       !save()->isGimmickActive(c);
            });
        ASSERT_NE(cell.id, 0u);
        restFor(user()->getStaminaMax());
        const Vec2 at = show(cell);
        down(at.x, at.y);
        const unsigned levels = CSavedataUtility::sharedSavedataUpgrade()->getLevel(AbilityKind::kGreening);
        const unsigned wanted = goddess ? levels + 1 : levels;
        for (int i = 0; i < 600 && scene->getChargeTimer()->getChargeCount() < wanted; ++i)
            frames(1);
        ASSERT_EQ(scene->getChargeTimer()->getChargeCount(), wanted);
        up(at.x, at.y);
        wait(0.6f);
        readOn();
    }

    // ---- Saves as the chapters leave them, made by the rules' own calls instead of the touches (the chapter
    // that plays them checks those).

    // The nearest cell to the target that greening reaches now.
    static CMapData nearestGreenable(const Vec2& target)
    {
        CMapData best;
        float distance = 1e9f;
        for (const CMapData& c : data()->getAllMapData())
        {
            if (!c.isLand || isGreen(c.gridPoint) || !save()->canGreen(c) || save()->isGimmickActive(c))
                continue;
            const float d = c.gridPoint.distance(target);
            if (d < distance)
            {
                distance = d;
                best = c;
            }
        }
        return best;
    }
    // A cell greened as a tap greens it (its experience), without the scene.
    static void greenByTheRules(const CMapData& cell)
    {
        green(1, cell.gridPoint);
        save()->addExp(CDatabase::sharedDatabaseGameParameter()->getGreenExp());
    }
    static void greenByTheRulesTowards(const Vec2& target, const std::function<bool()>& done)
    {
        for (int i = 0; i < 400 && !done(); ++i)
        {
            const CMapData next = nearestGreenable(target);
            ASSERT_NE(next.id, 0u);
            greenByTheRules(next);
        }
        ASSERT_TRUE(done());
    }
    static void reviveByTheRules(unsigned villageId)
    {
        const CMapData village = villageCell(villageId);
        ASSERT_NE(village.id, 0u);
        greenByTheRulesTowards(village.gridPoint, [village] { return save()->canRecoverObject(village); });
        save()->reviveVillage(villageId);
        save()->addExp(CDatabase::sharedDatabaseGameParameter()->getRecoverExp(
            CDatabase::sharedDatabaseVillage()->getData(villageId).cost));
    }

    // As the guide's marked cells leave the game: the eleven cells green, their talks seen.
    static void asTheMarkedCellsLeaveIt()
    {
        for (int n = 1; n <= 11; ++n)
        {
            const CMapData marked = markedCell(n);
            ASSERT_NE(marked.id, 0u) << n;
            greenByTheRules(marked);
            user()->addStep(1);
        }
        for (unsigned flag = 1; flag <= 5; ++flag)
            user()->setTutorialFlag(flag, true);
        user()->setStamina(user()->getStaminaMax());
    }

    // Then the first small village revived and the goddess's gift of her energy.
    static void asTheFirstVillageLeavesIt()
    {
        asTheMarkedCellsLeaveIt();
        reviveByTheRules(31);
        for (unsigned flag = 6; flag <= 7; ++flag)
            user()->setTutorialFlag(flag, true);
        user()->setGoddess(5);
        user()->setStamina(user()->getStaminaMax());
        save()->updatePopulationRate();
    }

    // Then level 3 reached by greening around the start: every talk of the basic tutorial seen.
    static void asTheTutorialLeavesIt()
    {
        asTheFirstVillageLeavesIt();
        const CMapData start = markedCell(1);
        greenByTheRulesTowards(start.gridPoint, [] { return save()->getLevelInfo().level >= 3; });
        for (unsigned flag = 1; flag <= 9; ++flag)
            user()->setTutorialFlag(flag, true);
        user()->setStamina(user()->getStaminaMax());
        save()->updatePopulationRate();
    }

    // Then the other two small villages revived.
    static void asTheTwoVillagesLeaveIt()
    {
        asTheTutorialLeavesIt();
        reviveByTheRules(32);
        reviveByTheRules(33);
        user()->setStamina(user()->getStaminaMax());
        save()->updatePopulationRate();
    }

    // Then the meadow south of the start green, where the villagers walk; the villages' goods brought in at
    // the temple.
    static void asTheVillagesLeaveIt()
    {
        asTheTwoVillagesLeaveIt();
        greenByTheRulesTowards(Vec2(16, 22),
                               [] { return !data()->getCharacterPositionMapData(2, map1()).empty(); });
        for (unsigned item : {1u, 2u, 19u})
        {
            for (int i = 0; i < 12; ++i)
                save()->takeTempleItem(item);
        }
        user()->setStamina(user()->getStaminaMax());
        save()->updatePopulationRate();
    }

    // Plays on from the save as `leftBy` (one of the saves above; none for a new game) leaves it: enters the
    // map and reads through what the game says first. False when the save could not be made.
    bool playFrom(void (*leftBy)())
    {
        if (leftBy != nullptr)
            leftBy();
        if (HasFatalFailure())
            return false;
        enter();
        readOn();
        return true;
    }

    uint32_t now = 1797249600u; // 2026-12-14 12:00 UTC
};

// One game on map 1 in chapters, each from a save as the one before leaves it.

TEST_F(MapOnePlayTest, TheGuideLeadsAcrossTheStartAreaThroughTheMarkedCells)
{
    // A new game arrives on map 1: the guide speaks, then the marked cells lead across the start area.
    playFrom(nullptr);
    EXPECT_TRUE(user()->isTutorialFlag(2));
    for (unsigned n = 1; n <= 11; ++n)
    {
        const CMapData marked = markedCell(int(n));
        ASSERT_NE(marked.id, 0u) << n;
        restFor(1);
        tapCell(marked);
        frames(2);
        ASSERT_TRUE(isGreen(marked.gridPoint)) << n;
        readOn();
    }
    EXPECT_EQ(user()->getStep(), 11u);
    EXPECT_TRUE(user()->isTutorialFlag(5));
}

TEST_F(MapOnePlayTest, TheFirstVillageComesBackAndTheGoddessGivesHerEnergy)
{
    if (!playFrom(&asTheMarkedCellsLeaveIt))
        return;

    // The first small village by a double tap; three seconds later the guide gives goddess energy.
    revive(31);
    wait(3.2f);
    readOn();
    EXPECT_TRUE(user()->isTutorialFlag(6));
    EXPECT_TRUE(user()->isTutorialFlag(7));
    EXPECT_GE(user()->getGoddess(), 5u);
}

TEST_F(MapOnePlayTest, ChargedGreeningLeadsToLevelThreeAndTheTutorialsEnd)
{
    if (!playFrom(&asTheFirstVillageLeavesIt))
        return;

    // Charged greening: the goddess release first, then normal charges up to level 3.
    chargeAndRelease(true);
    for (int i = 0; i < 20 && !user()->isTutorialFlag(9); ++i)
    {
        chargeAndRelease(user()->getGoddess() > 0);
        if (HasFatalFailure())
            return;
    }
    ASSERT_TRUE(user()->isTutorialFlag(9)) << "the basic tutorial ends at level 3";
}

TEST_F(MapOnePlayTest, TheOtherTwoVillagesComeBackAlongGreenPaths)
{
    if (!playFrom(&asTheTutorialLeavesIt))
        return;

    // The other two small villages, reached by greening paths to them.
    revive(32);
    revive(33);
    for (unsigned v : {31u, 32u, 33u})
        EXPECT_TRUE(CSavedataUtility::sharedSavedataVillage()->isRevived(v)) << v;
}

TEST_F(MapOnePlayTest, VillagersWalkTheMeadowOnceItIsGreen)
{
    if (!playFrom(&asTheTwoVillagesLeaveIt))
        return;

    // The villagers walk where the land is green: the meadow south of the start.
    greenTowards(Vec2(16, 22), [] { return !data()->getCharacterPositionMapData(2, map1()).empty(); });
    ASSERT_FALSE(data()->getCharacterPositionMapData(2, map1()).empty());
}

TEST_F(MapOnePlayTest, AnOrderWalksTheFieldAndTheVillagerIsGivenItsGoods)
{
    if (!playFrom(&asTheVillagesLeaveIt))
        return;

    // The villages' goods wait at the temple; on the map an order walks the field.
    CSavedataOrder* orders = CSavedataUtility::sharedSavedataOrder();
    unsigned slot = 0;
    for (int i = 0; i < 10 && slot == 0; ++i)
    {
        now += 300;
        secondFrame();
        for (unsigned id = 1; id <= save()->getOrderSlotCount(); ++id)
        {
            if (orders->getUnit(id).getState() == OrderState::kOpen)
                slot = id;
        }
    }
    ASSERT_NE(slot, 0u) << "no order opened: " << save()->getOrderSlotCount() << " slots, slot 1 state "
                        << unsigned(orders->getUnit(1).getState()) << " shows in "
                        << orders->getUnit(1).timetoshow;
    const CSavedataOrder::Unit order = orders->getUnit(slot);
    runTestScene();
    enter();
    readOn();
    CCharacter* villager = nullptr;
    for (CFieldMap::tMapCharacterUnit& unit : scene->getFieldMap()->getMapCharacters())
    {
        if (unit.mData.id == order.chara)
            villager = unit.mpCharacter;
    }
    ASSERT_NE(villager, nullptr) << "the ordering villager walks the field";
    // Brought to the middle of the screen and touched.
    CFieldMap* field = scene->getFieldMap();
    const float scale = field->getTiledMap()->getScale();
    Vec2 position = Vec2(320.0f, 480.0f) - villager->getPosition() * scale;
    field->setFieldPosition(position);
    frames(1);
    tapNode(villager->getSprite());
    COrderWindow* window = findNode<COrderWindow>();
    ASSERT_NE(window, nullptr);
    wait(0.3f);
    readOn(); // the guide explains orders the first time
    const unsigned exp = user()->getExp();
    const unsigned stock = CSavedataUtility::sharedSavedataItem()->getStock(order.item);
    tapNode(window->getLayer()->getGiveButton());
    wait(2.0f);
    readOn();
    EXPECT_EQ(CSavedataUtility::sharedSavedataItem()->getStock(order.item), stock - order.quantity);
    EXPECT_EQ(user()->getExp(), exp + order.exp);
    EXPECT_NE(orders->getUnit(slot).getState(), OrderState::kOpen);

    // Leaving the map writes the game; a new load reads the delivery back.
    runTestScene();
    scene = nullptr;
    save()->createParts();
    save()->load();
    EXPECT_EQ(CSavedataUtility::sharedSavedataLog()->getOrder(), 1u);
    EXPECT_EQ(CSavedataUtility::sharedSavedataItem()->getStock(order.item), stock - order.quantity);
}

TEST_F(MapOnePlayTest, OnMapTwoStockedGoodsOfferedAtTheShrineStartAFestivalThatTheSaveKeeps)
{
    asTheVillagesLeaveIt();
    if (HasFatalFailure())
        return;
    // Later in the game (map 1 holds no shrine): on map 2, its shrine revived, three of the stocked goods are
    // offered through the item book and the festival starts.
    for (int i = 0; i < 12; ++i)
        save()->takeTempleItem(3);
    runTestScene();
    user()->setMap(2);
    const CMapData shrine = find([](const CMapData& c) { return c.objectType == 3 && c.isAnchor; }, 2);
    ASSERT_NE(shrine.id, 0u);
    CSavedataUtility::sharedSavedataShrine()->setEnabled(unsigned(shrine.objectId), true);
    makeReachable(shrine, 2);
    enter();
    readOn();
    tapCell(shrine);
    wait(0.2f);
    readOn();
    CShrineWindow* shrineWindow = findNode<CShrineWindow>();
    ASSERT_NE(shrineWindow, nullptr);
    const unsigned offered[] = {1, 2, 3};
    for (unsigned slotNo = 0; slotNo < 3; ++slotNo)
    {
        tapNode(
            shrineWindow->getLayer()->getSlotNode(slotNo)->getChildByTag(CShrineWindowLayer::kItemButtonTag));
        wait(0.4f);
        auto* book = dynamic_cast<CItemMenu*>(scene->getCockpit()->getItem());
        ASSERT_NE(book, nullptr) << slotNo;
        readOn(); // the guide explains the book the first time
        choose(book, offered[slotNo]);
        readOn();
        EXPECT_EQ(shrineWindow->getLayer()->getUnits()[slotNo].item.id, offered[slotNo]);
    }
    const unsigned comboId = shrineWindow->getLayer()->getCombo().id;
    tapNode(shrineWindow->getLayer()->getOKButton());
    wait(0.3f);
    if (CNewComboWindow* announcement = findNode<CNewComboWindow>())
    {
        tapNode(announcement->getLayer()->getCloseButton());
        wait(0.3f);
    }
    readOn();
    EXPECT_EQ(CSavedataUtility::sharedSavedataLog()->getShrine(), 1u);
    const float festival = CSavedataUtility::sharedSavedataShrine()->getTime(unsigned(shrine.objectId));
    EXPECT_GT(festival, 0.0f);

    // Leaving the map (for the temple) writes the game; a new load reads all of it back.
    runTestScene();
    scene = nullptr;
    save()->createParts();
    save()->load();
    for (unsigned n = 1; n <= 11; ++n)
    {
        const CMapData marked = markedCell(int(n));
        EXPECT_TRUE(isGreen(marked.gridPoint)) << n;
    }
    for (unsigned v : {31u, 32u, 33u})
        EXPECT_TRUE(CSavedataUtility::sharedSavedataVillage()->isRevived(v)) << v;
    EXPECT_TRUE(user()->isTutorialFlag(9));
    EXPECT_GT(CSavedataUtility::sharedSavedataShrine()->getTime(unsigned(shrine.objectId)), 0.0f);
    EXPECT_EQ(CSavedataUtility::sharedSavedataShrine()->getItem(unsigned(shrine.objectId), 0), 1u);
    EXPECT_EQ(CSavedataUtility::sharedSavedataLog()->getShrine(), 1u);
    if (comboId != 0)
    {
        EXPECT_EQ(CSavedataUtility::sharedSavedataCombo()->getState(comboId), ComboState::kHeld);
    }
}

} // namespace
