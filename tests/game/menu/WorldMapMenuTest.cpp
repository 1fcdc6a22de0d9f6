#include "MenuTestSupport.h"

#include "engine/controls/ControlButton.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "game/character/CCharacter.h"
#include "game/menu/CWorldMapMenu.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/TutorialTalks.h"
#include "game/ui/CSceneLinks.h"

#include <algorithm>
#include <utility>

namespace
{

using menutest::findNode;

// The map scene as the world map reaches it: it notes the map the save names when it is made.
class MapSceneStandIn : public menutest::HudScene
{
public:
    // Allocates, then initialises, and returns null if either step fails. The save's map is read
    // at this moment, so a menu that made the scene before storing the new map would leave the old
    // number here. The scene is autoreleased: whoever receives it must retain or run it to keep
    // it.
    static MapSceneStandIn* create()
    {
        auto* scene = new (std::nothrow) MapSceneStandIn();
        if (scene == nullptr || !scene->init())
        {
            delete scene;
            return nullptr;
        }
        scene->mapNo = CSavedataUtility::sharedSavedataUser()->getMap();
        scene->autorelease();
        return scene;
    }
    unsigned mapNo = 0;
};

class WorldMapMenuTest : public menutest::MenuTest
{
protected:
    // Counts its own calls to know which map it is building, so it relies on the maps being built
    // in ascending order. Call 0 places shrine 1, call 1 places shrine 2, and later calls place
    // none.
    void buildMap(qxtest::MapBuilder& map) override
    {
        // A shrine on map 1 (shrine 1) and on map 2 (shrine 2); the other maps have none.
        if (built < 2)
        {
            map.placeObject(10, 10, 2, 2, 3, static_cast<int>(built + 1));
        }
        ++built;
    }

    // The links are shared by the whole process, and a replaced factory holds the address of a
    // test's local variable that is gone by now. They are restored after each test, whether or not
    // it changed them.
    void TearDown() override
    {
        AppDelegate::setUpLinks();
        MenuTest::TearDown();
    }

    CWorldMapMenu* open()
    {
        CWorldMapMenu* menu = CWorldMapMenu::create();
        openMenu(menu);
        return menu;
    }

    // Map scenes the menu makes are stand-ins, the last one made kept in *made.
    static void standInForMapScenes(MapSceneStandIn** made)
    {
        // Starts from a copy of the present links and changes a single one, so the others keep
        // working. The variable that made points to must live as long as the factory can be
        // called, since each call writes to it.
        CSceneLinks links = CSceneLinks::get();
        links.newMapScene = [made]() -> engine::Scene*
        {
            *made = MapSceneStandIn::create();
            return *made;
        };
        CSceneLinks::set(links);
    }

    // A missing tag or a node that is not a label gives "(none)", so a wrong layout shows up as a
    // readable mismatch instead of a null access.
    std::string rankLabel(CWorldMapMenu* menu, int tag)
    {
        auto* label = dynamic_cast<engine::Label*>(menu->getLayer()->getRankNode()->getChildByTag(tag));
        return label != nullptr ? label->getString() : std::string("(none)");
    }

    unsigned built = 0;
};

TEST_F(WorldMapMenuTest, AtRankZeroOnlyTheFirstAreaIsOpenAndItIsWhereThePlayerStands)
{
    CWorldMapMenu* menu = open();
    CWorldMapMenuLayer* layer = menu->getLayer();
    const std::vector<engine::MenuItem*>& items = layer->getAreaItems();
    ASSERT_EQ(items.size(), 9u);
    for (unsigned i = 0; i < 9; ++i)
    {
        SCOPED_TRACE(i);
        // Area 0 is disabled because the player already stands there, the other eight because rank
        // 0 has not opened them.
        EXPECT_FALSE(items[i]->isEnabled());
        EXPECT_EQ(items[i]->getPosition(), CWorldMapMenuLayer::getAreaPoint(i));
        auto* item = dynamic_cast<engine::MenuItemSprite*>(items[i]);
        ASSERT_NE(item, nullptr);
        auto* image = dynamic_cast<engine::Sprite*>(item->getNormalImage());
        ASSERT_NE(image, nullptr);
        char name[40];
        // Pictures are numbered from 1: area 0 uses worldmap_1_desert.png and area 4 uses
        // worldmap_5_hidden.png.
        std::snprintf(name, sizeof name, "worldmap_%u_%s.png", i + 1, i == 0 ? "desert" : "hidden");
        EXPECT_TRUE(menutest::showsFrame(image, name));
    }
    // The figure stands 16 above its area's point, so 330 becomes 346.
    EXPECT_EQ(layer->getPlayer()->getPosition(), engine::Vec2(160.0f, 346.0f));
    EXPECT_TRUE(layer->getPlayer()->isVisible());
    // The figure belongs to the current-area tab alone. The layer is set back to that tab before
    // the taps below.
    layer->setup(CWorldMapMenuLayer::kCategoryRecovery);
    EXPECT_FALSE(layer->getPlayer()->isVisible());
    layer->setup(CWorldMapMenuLayer::kCategoryCurrent);

    // Tapping the current area or a hidden one goes nowhere.
    tap(CWorldMapMenuLayer::getAreaPoint(0));
    tap(CWorldMapMenuLayer::getAreaPoint(4));
    EXPECT_EQ(CSavedataUtility::sharedSavedataUser()->getMap(), 1u);

    EXPECT_EQ(rankLabel(menu, 5), "再生南西地区吧！");
    EXPECT_EQ(rankLabel(menu, 6), "南西地区再生率");
    EXPECT_EQ(rankLabel(menu, 4), "40%");
}

// Map m in row (m - 1) / 3 from the south, column (m - 1) % 3 from the west, on the dotted grid's cells.
TEST_F(WorldMapMenuTest, TheNineAreasStandOnAThreeByThreeGridFromSouthWestToNorthEast)
{
    // Columns are 160 apart and rows 120. Index 5 is map 6: row 5 / 3 = 1 and column 5 % 3 = 2,
    // which gives x = 160 + 320 = 480 and y = 330 + 120 = 450.
    const engine::Vec2 points[9] = {{160.0f, 330.0f}, {320.0f, 330.0f}, {480.0f, 330.0f},
                                    {160.0f, 450.0f}, {320.0f, 450.0f}, {480.0f, 450.0f},
                                    {160.0f, 570.0f}, {320.0f, 570.0f}, {480.0f, 570.0f}};
    for (unsigned i = 0; i < 9; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(CWorldMapMenuLayer::getAreaPoint(i), points[i]);
    }
}

// "再生中" stands 32 above its area's centre on every tab, also where the player's figure stands 16 above
// it, and draws over the figure so that it reads on the area it names.
TEST_F(WorldMapMenuTest, TheRestoringWordStandsAboveItsAreaOnEveryTabAndDrawsOverTheFigure)
{
    CSavedataUser* user = CSavedataUtility::sharedSavedataUser();
    // The intro flags of maps 2 to 9 are set before any menu opens. The test of the last ranks
    // leaves them alone and finds "New!" on a freshly opened area, with this word hidden.
    for (unsigned mapNo = 2; mapNo <= 9; ++mapNo)
        user->setTutorialFlag(mapNo + TutorialTalk::kMapIntroBase, true);
    // One area from each row of the grid: indexes 0, 4 and 7, at heights 330, 450 and 570.
    for (const unsigned rank : {0u, 4u, 7u})
    {
        user->setRank(rank);
        // The figure stands on the area being restored.
        user->setMap(rank + 1);
        CWorldMapMenu* menu = open();
        CWorldMapMenuLayer* layer = menu->getLayer();
        engine::Label* word = layer->getRestoringLabel();
        CCharacter* figure = layer->getPlayer();
        const engine::Vec2 point = CWorldMapMenuLayer::getAreaPoint(rank);
        for (const unsigned category :
             {CWorldMapMenuLayer::kCategoryCurrent, CWorldMapMenuLayer::kCategoryRecovery,
              CWorldMapMenuLayer::kCategoryGrowth, CWorldMapMenuLayer::kCategoryShrine})
        {
            SCOPED_TRACE(testing::Message() << "rank " << rank << ", tab " << category);
            // The category values double as the tags of the tab buttons, which is what lets the
            // loop tap each tab by its category.
            tapNode(dynamic_cast<engine::Node*>(layer->getScreenLayer()->getChildByTag(int(category))));
            ASSERT_TRUE(menutest::isShown(word));
            EXPECT_EQ(word->getPosition(), point + engine::Vec2(0.0f, 32.0f));
            EXPECT_EQ(figure->getPosition(), point + engine::Vec2(0.0f, 16.0f));
            EXPECT_EQ(menutest::isShown(figure), category == CWorldMapMenuLayer::kCategoryCurrent);
        }
        // Draw order can be compared this way only between children of one parent. The pairs
        // compare the local z-order first and let the order of arrival settle a tie, so (1, 5)
        // draws over (1, 3).
        ASSERT_EQ(word->getParent(), figure->getParent());
        EXPECT_GT(std::make_pair(word->getLocalZOrder(), word->getOrderOfArrival()),
                  std::make_pair(figure->getLocalZOrder(), figure->getOrderOfArrival()))
            << "the word draws under the figure";
        cockpit->dismissItem(true);
        wait(0.3f);
    }
}

// White, from nothing to whole and back each two seconds.
TEST_F(WorldMapMenuTest, TheRestoringWordPulsesInAndOutWhite)
{
    engine::Label* word = open()->getLayer()->getRestoringLabel();
    EXPECT_EQ(word->getColor(), engine::Color3B(255, 255, 255));
    int lowest = 255;
    int highest = 0;
    for (int frame = 0; frame < 150; ++frame)
    {
        step(1);
        lowest = std::min(lowest, int(word->getOpacity()));
        highest = std::max(highest, int(word->getOpacity()));
    }
    // The limits stop a little short of 255 and 0, since a frame need not fall exactly on the
    // brightest or the faintest moment.
    EXPECT_GE(highest, 250);
    EXPECT_LE(lowest, 5);
}

TEST_F(WorldMapMenuTest, AShrineFestivalCountsDownEachSecondAndStopsAtZero)
{
    CSavedataShrine* shrines = CSavedataUtility::sharedSavedataShrine();
    shrines->setEnabled(1, true);
    // 3725 seconds are 1 * 3600 + 2 * 60 + 5, shown as "1:02:05". Below one hour the label drops
    // the hours, so 59 seconds read "00:59".
    shrines->setTime(1, 3725.0f);
    CWorldMapMenu* menu = open();
    tapNode(dynamic_cast<engine::Node*>(menu->getLayer()->getScreenLayer()->getChildByTag(4)));

    const std::vector<engine::Node*>& areas = menu->getLayer()->getAreaNodes();
    auto* first = findNode<CWorldMapShrineInfo>(areas[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getShrine(), 1u);
    EXPECT_EQ(first->getFace()->getTimeLabel()->getString(), "1:02:05");
    EXPECT_FALSE(menu->getLayer()->getPlayer()->isVisible());

    // The test changes the saved time itself and waits for the label to read it again. The extra
    // 0.05 seconds carry the first wait past the refresh, and the later waits of one second keep
    // that lead.
    shrines->setTime(1, 3724.0f);
    wait(1.05f);
    EXPECT_EQ(first->getFace()->getTimeLabel()->getString(), "1:02:04");
    shrines->setTime(1, 59.0f);
    wait(1.0f);
    EXPECT_EQ(first->getFace()->getTimeLabel()->getString(), "00:59");
    shrines->setTime(1, 0.0f);
    wait(1.0f);
    EXPECT_EQ(first->getFace()->getTimeLabel()->getString(), "00:00");
    // Time is put back after the end was reached. A label that was still refreshing would now show
    // "00:30".
    shrines->setTime(1, 30.0f);
    wait(1.0f);
    EXPECT_EQ(first->getFace()->getTimeLabel()->getString(), "00:00") << "the count stopped at the end";

    // Shrine 2 is still a ruin; map 3 has no shrine.
    auto* second = findNode<CWorldMapShrineInfo>(areas[1]);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->getFace()->getTimeLabel()->isVisible());
    EXPECT_TRUE(menutest::showsFrame(second->getFace()->getIcon(), "icon_question.png"));
    EXPECT_TRUE(menutest::showsFrame(first->getFace()->getIcon(), "shrine.png"));
    auto* none = findNode<CWorldMapShrineInfo>(areas[2]);
    ASSERT_NE(none, nullptr);
    // Every area still gets an info node on this tab; where the map has no shrine, its icon is
    // hidden.
    EXPECT_FALSE(none->getFace()->getIcon()->isVisible());

    // Switching tabs empties each area first.
    tapNode(dynamic_cast<engine::Node*>(menu->getLayer()->getScreenLayer()->getChildByTag(2)));
    tapNode(dynamic_cast<engine::Node*>(menu->getLayer()->getScreenLayer()->getChildByTag(2)));
    // The area held a shrine info before, and the tab was pressed twice. Had the old content
    // stayed, more than one child would be here.
    EXPECT_EQ(areas[0]->getChildrenCount(), 1u);
    EXPECT_NE(findNode<CWorldMapRecoverInfo>(areas[0]), nullptr);
}

TEST_F(WorldMapMenuTest, TappingAnOpenAreaMakesItTheCurrentMapAndShowsThatMap)
{
    // Rank 1 opens the areas at index 0 and 1, so map 2 can be entered while map 3 stays closed.
    CSavedataUtility::sharedSavedataUser()->setRank(1);
    MapSceneStandIn* made = nullptr;
    standInForMapScenes(&made);
    CWorldMapMenu* menu = open();
    ASSERT_TRUE(menu->getLayer()->getAreaItems()[1]->isEnabled());
    EXPECT_FALSE(menu->getLayer()->getAreaItems()[2]->isEnabled());

    tap(CWorldMapMenuLayer::getAreaPoint(1));
    EXPECT_EQ(CSavedataUtility::sharedSavedataUser()->getMap(), 2u);
    EXPECT_EQ(menu->getLayer()->getPlayer()->getPosition(), engine::Vec2(320.0f, 346.0f));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mapNo, 2u);
    wait(0.5f);
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene(), made);
    scene = made; // torn down as the test's scene
}

// A stored map the install lacks is played as map 1: the player stands there, and only a tap changes the map.
TEST_F(WorldMapMenuTest, AStoredMapTheInstallLacksStandsThePlayerOnTheFirstAreaUntilATapMovesThem)
{
    CSavedataUser* user = CSavedataUtility::sharedSavedataUser();
    user->setRank(1);
    // The numbers just outside the valid range of 1 to 9, one on each side.
    for (const uint32_t stored : {0u, 10u})
    {
        SCOPED_TRACE(stored);
        user->setMap(stored);
        CWorldMapMenu* menu = open();
        const std::vector<engine::MenuItem*>& items = menu->getLayer()->getAreaItems();
        EXPECT_FALSE(items[0]->isEnabled());
        EXPECT_TRUE(items[1]->isEnabled());
        EXPECT_EQ(menu->getLayer()->getPlayer()->getPosition(), engine::Vec2(160.0f, 346.0f));
        // Opening the menu treats the map as 1 for display only; the stored number must stay as it
        // was.
        EXPECT_EQ(user->getMap(), stored);
        cockpit->dismissItem(true);
        wait(0.3f);
    }

    MapSceneStandIn* made = nullptr;
    standInForMapScenes(&made);
    open();
    tap(CWorldMapMenuLayer::getAreaPoint(1));
    // The save still held 10 from the loop, so the tap also shows that a map can be left when its
    // number has no area.
    EXPECT_EQ(user->getMap(), 2u);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mapNo, 2u);
    wait(0.5f);
    scene = made; // torn down as the test's scene
}

TEST_F(WorldMapMenuTest, TheLastRanksUseTheWholeWorldAsTheirAreaAndNewAreasSayNew)
{
    struct Case
    {
        unsigned rank;
        const char* goal;
        const char* rate;
    };
    // Ranks 9 and 10 lie past the last area, index 8. Both name the whole world in the rate's
    // title, and only at 10 does the goal say that the work is done.
    const Case cases[] = {
        {1, "再生南地区吧！", "南地区再生率"},
        {9, "再生再生吧！", "再生再生率"},
        {10, "再生结束！", "再生再生率"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rank);
        CSavedataUtility::sharedSavedataUser()->setRank(c.rank);
        // The menu is created but not opened, so the labels must already be filled in by then.
        CWorldMapMenu* menu = CWorldMapMenu::create();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(rankLabel(menu, 5), c.goal);
        EXPECT_EQ(rankLabel(menu, 6), c.rate);
        if (c.rank == 1)
        {
            // Map 2 has just opened: "New!" on it, and no "再生中" over the area being restored (map 2).
            engine::MenuItem* area = menu->getLayer()->getAreaItems()[1];
            EXPECT_NE(findNode<engine::Label>(area, [](engine::Label* label)
                                              { return label->getString() == "New!"; }),
                      nullptr);
            EXPECT_FALSE(menu->getLayer()->getRestoringLabel()->isVisible());
        }
    }
}

TEST_F(WorldMapMenuTest, ThePopulationRefreshesEverySecondWhileShown)
{
    CWorldMapMenu* menu = open();
    CSavedataUtility::sharedSavedataUser()->setPopulation(1234567);
    // The save changed after the menu was opened, so the old figure must still stand. This proves
    // that the later match comes from the refresh and not from the opening.
    EXPECT_NE(rankLabel(menu, 1), "1,234,567");
    wait(1.1f);
    EXPECT_EQ(rankLabel(menu, 1), "1,234,567");
}

} // namespace
