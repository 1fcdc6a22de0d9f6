// Inputs that change nothing, or open something that is closed again, leave the screen as they found it:
// once what they showed has gone, the running scene holds as many nodes as before and a whole frame draws
// as much (draws, pixels) as before, however many times they come. Played on the game's own headless app
// through the view, as a player would, from a save the rules made.
#include "PlaythroughPlayer.h"

#include "engine/renderer/WorkCounter.h"
#include "engine/scene/ProtectedNode.h"
#include "game/field/CMapButtons.h"
#include "game/hud/CCockpitItem.h"
#include "game/menu/CItemMenu.h"
#include "game/menu/CMainMenu.h"
#include "game/menu/CShopMenu.h"
#include "game/menu/CUpgradeMenu.h"
#include "game/menu/CWorldMapMenu.h"
#include "game/temple/CTempleItem.h"
#include "game/temple/CTemplePlayer.h"
#include "game/temple/CTempleVisitor.h"
#include "game/temple/CTempleVisitorSelector.h"

#include <functional>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>

namespace
{

// What a screen costs at rest: its nodes, and the most a whole frame draws over a second (the longest cycle
// of what blinks or bobs there).
struct Footprint
{
    size_t nodes = 0;
    int64_t draws = 0;
    int64_t pixels = 0;
    int64_t window = 0;

    // The same nodes and draws, and pixels within a hundredth of the window: figures that walk or change
    // frames on their own cycles move the count a little; what an input leaves behind (a set of hints, a
    // backdrop) costs more.
    bool operator==(const Footprint& other) const
    {
        const int64_t apart = pixels > other.pixels ? pixels - other.pixels : other.pixels - pixels;
        return nodes == other.nodes && draws == other.draws && apart <= std::max(window, other.window) / 100;
    }
    // Nothing more than `before`: what went on its own meanwhile (a figure leaving) is not held against it.
    bool noMoreThan(const Footprint& before) const
    {
        return nodes <= before.nodes && draws <= before.draws &&
               pixels <= before.pixels + std::max(window, before.window) / 100;
    }
};

std::ostream& operator<<(std::ostream& out, const Footprint& footprint)
{
    return out << footprint.nodes << " nodes, " << footprint.draws << " draws, " << footprint.pixels
               << " pixels";
}

size_t countNodes(const engine::Node* node)
{
    size_t count = 1;
    for (const engine::Node* child : node->getChildren())
        count += countNodes(child);
    if (const auto* holder = dynamic_cast<const engine::ProtectedNode*>(node))
    {
        for (const engine::Node* child : holder->getProtectedChildren())
            count += countNodes(child);
    }
    return count;
}

class NothingLeftBehindTest : public scenetest::Playthrough
{
protected:
    void SetUp() override
    {
        Playthrough::SetUp();
        // Whole frames: a frame drawn in part counts only what changed.
        engine::Director::getInstance()->setFramesDrawnInPart(false);
        engine::WorkCounter::setCounting(true);
    }
    void TearDown() override
    {
        engine::WorkCounter::setCounting(false);
        engine::Director::getInstance()->setFramesDrawnInPart(true);
        Playthrough::TearDown();
    }

    // One second of frames: the nodes at its end, the most draws and pixels of its frames.
    Footprint footprint()
    {
        Footprint most;
        for (int frame = 0; frame < 60; ++frame)
        {
            app->stepFrames(1, kStep);
            const engine::FrameWork& work = engine::WorkCounter::getFrame();
            most.draws = std::max(most.draws, work.draws);
            most.pixels = std::max(most.pixels, work.pixels);
            most.window = int64_t{work.targetWidth} * work.targetHeight;
        }
        most.nodes = countNodes(engine::Director::getInstance()->getRunningScene());
        return most;
    }

    // The screen at rest: the same footprint two seconds running.
    Footprint settled()
    {
        Footprint last = footprint();
        for (int i = 0; i < 30; ++i)
        {
            const Footprint next = footprint();
            if (next == last)
                return next;
            last = next;
        }
        ADD_FAILURE() << "the screen never came to rest: " << last;
        return last;
    }

    // The input `times` times over; afterwards the screen comes back to the footprint it had before.
    void leavesNothingBehind(const char* name, int times, const std::function<void()>& input)
    {
        SCOPED_TRACE(name);
        const Footprint before = settled();
        for (int i = 0; i < times && !HasFatalFailure(); ++i)
            input();
        if (HasFatalFailure())
            return;
        Footprint after = footprint();
        for (int i = 0; i < 30 && !after.noMoreThan(before); ++i)
            after = footprint();
        EXPECT_TRUE(after.noMoreThan(before)) << "after " << times << " times: " << after << "; before: " << before;
    }

    // Frames until `shown` holds; a failure when it never does.
    void waitFor(const char* what, const std::function<bool()>& shown)
    {
        ASSERT_TRUE(stepUntil(shown, 60 * 20)) << what << " never came";
    }

    // A HUD menu opened by `open` and closed by the HUD's close button, each time waiting for it to stand
    // and to be gone.
    template <class Menu> void openAndClose(CBaseScene* scene, const std::function<void()>& open)
    {
        CCockpit* cockpit = scene->getCockpit();
        open();
        waitFor("the menu", [cockpit] { return dynamic_cast<Menu*>(cockpit->getItem()) != nullptr; });
        if (HasFatalFailure())
            return;
        CCockpitItem* item = cockpit->getItem();
        item->retain();
        app->stepFrames(30, kStep);
        tapNode(cockpit->getLayer()->mpLeftButton);
        waitFor("the menu's close", [item] { return item->getParent() == nullptr; });
        item->release();
    }
};

TEST_F(NothingLeftBehindTest, TapsOnWaterAndOnGreenLandLeaveTheMapAsTheyFoundIt)
{
    asTheMapTutorialLeavesIt();
    if (HasFatalFailure())
        return;
    // One feather of stamina short: the heal button is due, and its coming back tells the second after a
    // tap is over (the hints on greenable land come back with it).
    save()->getSavedataUser()->subStamina(1);
    fromTheTitleToTheMap();
    if (HasFatalFailure())
        return;
    CMapScene* map = mapScene();
    CMapButtonBase* heal = map->getStaminaHealButton();
    ASSERT_NE(heal, nullptr);
    CFieldMap* field = map->getFieldMap();

    // A water cell and a green one, well inside the screen as the map opens, clear of the HUD.
    auto inView = [field](const CMapData& c)
    {
        const engine::Vec2 at = field->getCellWorldPosition(c);
        return at.x > 100.0f && at.x < 540.0f && at.y > 200.0f && at.y < 760.0f;
    };
    const CMapData sea = findCell([&](const CMapData& c) { return !c.isLand && c.objectType == 0 && inView(c); });
    const CMapData green = findCell(
        [&](const CMapData& c)
        {
            return c.isLand && isGreen(c) && c.objectType == 0 && c.flagType == 0 &&
                   !save()->isGimmickActive(c) && inView(c);
        });
    ASSERT_NE(sea.id, 0u);
    ASSERT_NE(green.id, 0u);
    waitFor("the map buttons", [heal] { return heal->isVisible(); });
    ASSERT_FALSE(field->getHelperLayer()->getChildren().empty()) << "no hint on greenable land to watch";

    auto tapAndWait = [&](const CMapData& cell)
    {
        const engine::Vec2 at = field->getCellWorldPosition(cell);
        tap(at.x, at.y);
        // The tap hides the map buttons; a second later they and the hints come back.
        EXPECT_FALSE(heal->isVisible());
        waitFor("the map buttons after a tap", [heal] { return heal->isVisible(); });
    };
    leavesNothingBehind("a tap on water", 30, [&] { tapAndWait(sea); });
    leavesNothingBehind("a tap on green land", 30, [&] { tapAndWait(green); });
    // The hints stand where greening is possible, one on each such cell.
    EXPECT_EQ(field->getHelperLayer()->getChildren().size(),
              mapData()->getRecoverableLandMapData(CSavedataUtility::sharedCurrentSavedataMap()).size());

    const struct
    {
        const char* name;
        int times;
        std::function<void()> input;
    } cases[] = {
        {"the world map opened and closed", 10,
         [&] { openAndClose<CWorldMapMenu>(map, [&] { tapNode(map->getCockpit()->getLayer()->mpLeftButton); }); }},
    };
    for (const auto& c : cases)
        leavesNothingBehind(c.name, c.times, c.input);
}

TEST_F(NothingLeftBehindTest, MenusOpenedAndClosedAndTheFigureTappedLeaveTheTempleAsTheyFoundIt)
{
    asTheMapTutorialLeavesIt();
    if (HasFatalFailure())
        return;
    // Every talk seen: what a menu says at its first opening is not what is counted here.
    for (unsigned flag = 10; flag <= 43; ++flag)
        save()->getSavedataUser()->setTutorialFlag(flag, true);
    tap(320.0f, 220.0f);
    ASSERT_TRUE(playUntil<CTempleScene>("", 600));
    ASSERT_TRUE(readAll());
    CTempleScene* temple = running<CTempleScene>();
    // The temple's comings and goings held still (visitors, falling offerings), so that only what the inputs
    // leave could change the count.
    temple->getVisitorManager()->unscheduleUpdate();
    temple->getVisitorSelector()->unscheduleUpdate();
    temple->getItemManager()->unscheduleUpdate();
    CCockpit* cockpit = temple->getCockpit();
    engine::Node* menuButton = cockpit->getLayer()->mpLeftButton;

    // From the main menu, one of its buttons (what the button calls).
    auto fromTheMainMenu = [&](unsigned kind)
    {
        return [this, cockpit, menuButton, kind]
        {
            tapNode(menuButton);
            waitFor("the main menu", [cockpit] { return dynamic_cast<CMainMenu*>(cockpit->getItem()) != nullptr; });
            app->stepFrames(30, kStep);
            static_cast<CMainMenu*>(cockpit->getItem())->onButtonPushed(kind);
        };
    };
    CTemplePlayer* figure = temple->getPlayer();
    const struct
    {
        const char* name;
        int times;
        std::function<void()> input;
    } cases[] = {
        {"the main menu", 10, [&] { openAndClose<CMainMenu>(temple, [&] { tapNode(menuButton); }); }},
        {"the shop", 5, [&] { openAndClose<CShopMenu>(temple, fromTheMainMenu(CMainMenu::kShop)); }},
        {"the item book", 5, [&] { openAndClose<CItemMenu>(temple, fromTheMainMenu(CMainMenu::kItem)); }},
        {"the figure tapped", 10,
         [&]
         {
             openAndClose<CUpgradeMenu>(temple,
                                        [&]
                                        {
                                            const engine::Vec2 at =
                                                figure->getParent()->convertToWorldSpace(figure->getBodyCenter());
                                            tap(at.x, at.y);
                                        });
         }},
    };
    for (const auto& c : cases)
        leavesNothingBehind(c.name, c.times, c.input);
}

} // namespace
