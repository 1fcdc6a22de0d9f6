// The main menu and the item book with its item page, driven through the HUD with scripted touches.

#include "MenuTestSupport.h"
#include "support/NodeBounds.h"

#include "engine/controls/ControlButton.h"
#include "engine/controls/ScrollView.h"
#include "engine/platform/Application.h"
#include "engine/text/Label.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseItem.h"
#include "game/hud/CCockpitLayer.h"
#include "game/menu/CItemDetailWindow.h"
#include "game/menu/CItemMenu.h"
#include "game/menu/CMainMenu.h"
#include "game/menu/CShopMenu.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/services/CRankingManager.h"
#include "game/services/PlatformBridge.h"
#include "game/ui/CInstantMessageWindow.h"
#include "game/ui/CMessageWindow.h"

namespace
{

using menutest::findNode;

// Goes through the static save accessor, so it needs no HUD or scene. MenuTest::SetUp creates and
// loads the save parts just before it calls prepareSave, which makes this usable from that hook
// onward.
CSavedataItem* items()
{
    return CSavedataUtility::sharedSavedataItem();
}

// Searches depth first from root and joins every page of the first message window it meets. No
// window gives an empty string, so comparing the result with "" is how a test states that no
// message came up.
std::string messageText(engine::Node* root)
{
    CMessageWindow* window = findNode<CMessageWindow>(root);
    std::string text;
    // Both arms of the conditional yield a vector value, and the range-based for keeps that
    // temporary alive until the loop ends. A null window therefore simply means no passes.
    for (const std::string& page : window != nullptr ? window->getPages() : std::vector<std::string>())
    {
        text += page;
    }
    return text;
}

// The application object the platform question goes to; the headless app has none of its own.
class PhoneOrPadApplication : public engine::Application
{
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

class MainMenuTest : public menutest::MenuTest
{
protected:
    // Returns after openMenu has shown the menu in the HUD and run 0.3 seconds of frames. A fatal
    // assertion leaves just the function it stands in, so if create() gives null, openMenu records
    // the failure and the null still comes back to the caller.
    CMainMenu* openMainMenu()
    {
        CMainMenu* menu = CMainMenu::create();
        openMenu(menu);
        return menu;
    }
};

TEST_F(MainMenuTest, NewItemWinsOverReadyBonusOnTheItemButton)
{
    // Item 1: obtained, new, and enough stock for its bonus.
    items()->addGet(1, 1);
    items()->setStock(1, 50);
    items()->setNew(1, true);
    // Shows that the bonus really is ready. Without this the hidden progress mark at the end could
    // mean that there was nothing to show, rather than that the new mark took precedence.
    ASSERT_TRUE(save()->hasBonusReady());
    CMainMenu* menu = openMainMenu();
    ASSERT_NE(menu->getLayer(), nullptr);
    EXPECT_TRUE(menu->getLayer()->getItemNewNode()->isVisible());
    EXPECT_FALSE(menu->getLayer()->getItemProgressNode()->isVisible());
}

// White letters need their red badge: on the cream panel or an orange button alone they do not read as "NEW".
TEST_F(MainMenuTest, EveryNewMarkStandsOnItsBadge)
{
    // No item is made new here. findNode ignores visibility, so the badge under a mark is found
    // and checked even while that mark is hidden.
    CMainMenu* menu = openMainMenu();
    CMainMenuLayer* layer = menu->getLayer();
    ASSERT_NE(layer, nullptr);
    const struct
    {
        const char* name;
        engine::Node* node;
    } marks[] = {{"abilities", layer->getUpgradeNewNode()},
                 {"towns", layer->getVillageNewNode()},
                 {"items", layer->getItemNewNode()}};
    for (const auto& mark : marks)
    {
        auto* badge = findNode<engine::Sprite>(mark.node);
        // A mark that is null or has no sprite reaches showsFrame as a null pointer, which it
        // reports as a failure instead of dereferencing it.
        EXPECT_TRUE(menutest::showsFrame(badge, "badge_new.png")) << mark.name;
    }
}

TEST_F(MainMenuTest, ReadyBonusAloneShowsTheBonusMark)
{
    items()->addGet(1, 1);
    items()->setStock(1, 50);
    // Cleared explicitly, so the result does not hang on what addGet does to the new mark. With it
    // out of the way the ready bonus is the one thing left to show on the item button.
    items()->setNew(1, false);
    CMainMenu* menu = openMainMenu();
    EXPECT_FALSE(menu->getLayer()->getItemNewNode()->isVisible());
    EXPECT_TRUE(menu->getLayer()->getItemProgressNode()->isVisible());
}

TEST_F(MainMenuTest, RankingSignedOutOnAPhoneShowsTheSignInMessageAndStaysOpen)
{
    // Set before the menu is built and the button pushed. MenuTest::TearDown calls
    // PlatformSettings::reset, so the choice does not leak into the next test.
    engine::PlatformSettings::setIdiom(engine::PlatformSettings::Idiom::Phone);
    PhoneOrPadApplication application;
    CMainMenu* menu = openMainMenu();
    // Calls the button handler directly instead of tapping, so this test does not depend on where
    // the button lies. The two frames that follow let the message window enter the scene.
    menu->onButtonPushed(CMainMenu::kRanking);
    step(2);
    EXPECT_EQ(messageText(engine::Director::getInstance()->getRunningScene()), "登陆GameCnter，可参加排名！");
    EXPECT_EQ(cockpit->getItem(), menu);
}

// Counts the shares the platform reports as posted.
class ShareCounter : public CShareMessageDelegate
{
public:
    void onShareMessageSucceeded() override { ++posted; }
    int posted = 0;
};

TEST_F(MainMenuTest, TheShareButtonSharesTheScreenAndSaysWhereItWent)
{
    ShareCounter counter;
    // The service gets the address of a local object, so it has to be taken back before this
    // function returns.
    setShareMessageDelegate(&counter);
    CMainMenu* menu = openMainMenu();
    menu->onButtonPushed(CMainMenu::kTwitter);
    wait(0.3f);
    // Unregistered ahead of the checks: the ASSERT_NE below can leave the test early, and the
    // platform would then keep a pointer to a counter that no longer exists.
    setShareMessageDelegate(nullptr);
    EXPECT_EQ(counter.posted, 1);
    EXPECT_FALSE(getSharedImagePath().empty());
    auto* toast = findNode<CInstantMessageWindow>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(toast, nullptr) << "the share left the player without a word";
    EXPECT_EQ(toast->getLabel()->getString(), CCockpit::kNoShareMessage);
    EXPECT_EQ(cockpit->getItem(), menu);
}

TEST_F(MainMenuTest, RankingSignedOutOnATabletShowsNothing)
{
    engine::PlatformSettings::setIdiom(engine::PlatformSettings::Idiom::Tablet);
    PhoneOrPadApplication application;
    CMainMenu* menu = openMainMenu();
    menu->onButtonPushed(CMainMenu::kRanking);
    step(2);
    // Searches the whole running scene rather than the HUD alone, so a message window placed
    // anywhere in it would fail the test.
    EXPECT_EQ(findNode<CMessageWindow>(engine::Director::getInstance()->getRunningScene()), nullptr);
}

// A signed-in leaderboard that records what reaches it, in order.
class RecordingLeaderboard : public CLeaderboardService
{
public:
    void setup() override {}
    // Answering true sends the ranking button down the signed-in path, where the score is reported
    // and the leaderboard shown.
    bool isAvailable() override { return true; }
    void reportScore(const std::string& leaderboardId, uint64_t score) override
    {
        // Name, id and score go into one string, so a single comparison of the vector checks the
        // values, the order of the calls and that there were no extra ones.
        calls.push_back("report " + leaderboardId + " " + std::to_string(score));
    }
    void showLeaderboard() override { calls.push_back("show"); }

    std::vector<std::string> calls;
};

TEST_F(MainMenuTest, RankingSignedInReportsThePopulationBeforeTheLeaderboardOpens)
{
    RecordingLeaderboard leaderboard;
    setLeaderboardService(&leaderboard);
    save()->sharedSavedataUser()->setPopulation(12345);
    CMainMenu* menu = openMainMenu();
    menu->onButtonPushed(CMainMenu::kRanking);
    // Taken back as soon as the press has been handled, because the service is a local. The calls
    // are compared afterwards from the recorder itself.
    setLeaderboardService(nullptr);
    EXPECT_EQ(leaderboard.calls, (std::vector<std::string>{"report tarvilopeng.quorax.lb.01 12345", "show"}));
    EXPECT_EQ(cockpit->getItem(), menu);
}

TEST_F(MainMenuTest, ButtonsReplaceTheMainMenuByTheirMenu)
{
    openMainMenu();
    CMainMenuLayer* layer = findNode<CMainMenuLayer>(cockpit);
    ASSERT_NE(layer, nullptr);
    // The item button: its caption finds it among the window's buttons.
    auto* itemButton = findNode<engine::extension::ControlButton>(
        layer->getWindow(), [](engine::extension::ControlButton* button)
        { return button->getTitleForState(engine::extension::Control::State::NORMAL) == "道具图鉴"; });
    // This first button goes through the real touch path, unlike the shop below, which is reached
    // through the handler. tapNode also fails cleanly if no button with that caption was found.
    tapNode(itemButton);
    wait(0.5f);
    // dynamic_cast of a null item gives null, so an empty HUD and a wrong kind of menu both end at
    // the assertion below.
    auto* itemMenu = dynamic_cast<CItemMenu*>(cockpit->getItem());
    ASSERT_NE(itemMenu, nullptr);
    EXPECT_EQ(itemMenu->getMode(), CItemMenu::kModeBook);
    // The search covers the whole HUD, so it catches a main menu that was replaced as the current
    // item but left behind as a node.
    EXPECT_EQ(findNode<CMainMenuLayer>(cockpit), nullptr) << "the main menu was not dismissed";

    openMainMenu();
    cockpit->getItem();
    dynamic_cast<CMainMenu*>(cockpit->getItem())->onButtonPushed(CMainMenu::kShop);
    wait(0.5f);
    EXPECT_NE(dynamic_cast<CShopMenu*>(cockpit->getItem()), nullptr);
}

TEST_F(MainMenuTest, TouchOutsideTheWindowClosesTheMenuInsideDoesNot)
{
    CMainMenu* menu = openMainMenu();
    // Both taps are given in the window's own coordinates and converted, so they follow the window
    // wherever it is laid out. The second has y = -60, which is 60 points below the window's
    // origin and so outside it.
    engine::Node* window = menu->getLayer()->getWindow();
    // Inside the window but between the title and the first row of buttons.
    tap(window->convertToWorldSpace(engine::Vec2(20.0f, 20.0f)));
    wait(0.5f);
    EXPECT_EQ(cockpit->getItem(), menu);
    tap(window->convertToWorldSpace(engine::Vec2(20.0f, -60.0f)));
    wait(0.5f);
    EXPECT_EQ(cockpit->getItem(), nullptr);
}

// The item book against a small table: category 1 holds four items, category 2 one.
class ItemMenuTest : public menutest::MenuTest
{
protected:
    // The table has to be in place before the base SetUp, because that runs prepareSave and builds
    // the scene on top of it.
    void SetUp() override
    {
        // Item 1 carries the numbers the page tests rely on: No. 7 reads "No.07", rank 2 gives
        // three stars, the quota of 10 appears on the give button and the bonus value of 3 is what
        // maximum stamina gains. Changing a row here changes those expectations. The real table is
        // loaded again in TearDown.
        CDatabase::sharedDatabaseItem()->loadText(
            "item_list,,,,,,,,,,,,,,<EOL>,,,,,,,,,,,,,,<EOL>"
            "ID,No.,名前,種類,,区分,,ノルマ,ボーナス値,テキスト,ランク,街No,,ボーナス合計,<EOL>"
            "1,7,饭团,食物,1,主食,1,10,3,饭团。,2,1,,,<EOL>"
            "2,2,面包,食物,1,主食,1,10,1,面包。,0,1,,,<EOL>"
            "3,3,点心,食物,1,主食,1,10,1,点心。,3,1,,,<EOL>"
            "4,123,鸟肉,食物,1,肉,2,10,1,鸟肉。,1,3,,,<EOL>"
            "5,5,三叶草,自然,2,草系,10,10,1,三叶草。,1,2,,,<EOL>");
        MenuTest::SetUp();
    }
    void TearDown() override
    {
        // The base class removes the scene's children first, so no menu is still standing on the
        // small table when the real one is loaded.
        MenuTest::TearDown();
        CDatabase::sharedDatabaseItem()->loadData();
    }
    void prepareSave() override
    {
        // Item 3 is left out on purpose: it is the one that must appear disabled under question
        // marks.
        for (unsigned id : {1u, 2u, 4u, 5u})
        {
            items()->addGet(id, 1);
        }
        // With a quota of 10, a stock of 12 allows one give and leaves 2. The other items get no
        // stock, which the tests use for the "0" label and the disabled decide button.
        items()->setStock(1, 12);
        save()->sharedSavedataUser()->setStaminaMax(40);
        // Kept below the maximum of 40, so a give can be seen to raise both values: 40 to 43 and
        // 20 to 23.
        save()->sharedSavedataUser()->setStamina(20);
    }

    CItemMenu* openItemMenu(unsigned mode)
    {
        CItemMenu* menu = CItemMenu::create();
        // The mode is set before the HUD shows the menu. A null menu skips this and goes on to
        // openMenu, whose assertion reports it.
        if (menu != nullptr)
        {
            menu->setMode(mode);
        }
        openMenu(menu);
        return menu;
    }
    // Collects the item buttons among the scroll container's children, in child order, which the
    // tests read as grid order: index 0 is item 1 in the first category. Tests call it again after
    // a change of category instead of keeping an old list.
    std::vector<CItemButton*> buttons(CItemMenu* menu)
    {
        std::vector<CItemButton*> found;
        for (engine::Node* child : menu->getLayer()->getScrollView()->getContainer()->getChildren())
        {
            if (auto* button = dynamic_cast<CItemButton*>(child))
            {
                found.push_back(button);
            }
        }
        return found;
    }
    // Converts the button's local origin, not half its size as tapNode does, so the origin is
    // taken to be the point to press.
    engine::Vec2 centreOf(CItemButton* button) { return button->convertToWorldSpace(engine::Vec2::ZERO); }
    // Looks under the HUD's window node, where an open item page hangs. Null means that no page is
    // open, and many tests use it in just that sense.
    CItemDetailWindow* detailWindow() { return findNode<CItemDetailWindow>(cockpit->getWindowNode()); }
};

TEST_F(ItemMenuTest, FourItemsMakeTwoRowsAtTheComputedPlaces)
{
    CItemMenu* menu = openItemMenu(CItemMenu::kModeBook);
    ASSERT_NE(menu, nullptr);
    engine::extension::ScrollView* view = menu->getLayer()->getScrollView();
    const float width = view->getViewSize().width;
    EXPECT_FLOAT_EQ(view->getContainer()->getContentSize().height, 400.0f);
    const std::vector<CItemButton*> grid = buttons(menu);
    ASSERT_EQ(grid.size(), 4u);
    // Three columns stand 166 apart, so the outer two are 332 apart and the group is centred in
    // the view. With a width of 600, x0 would be 134 and the columns 134, 300 and 466.
    const float x0 = (width - 332.0f) * 0.5f;
    // In a container 400 high, the first row lies 80 below the top and the second 180 lower, at
    // 140. The fourth item wraps back to the first column.
    const engine::Vec2 expected[] = {
        {x0, 320.0f}, {x0 + 166.0f, 320.0f}, {x0 + 332.0f, 320.0f}, {x0, 140.0f}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(grid[i]->getPositionX(), expected[i].x) << i;
        EXPECT_FLOAT_EQ(grid[i]->getPositionY(), expected[i].y) << i;
    }
    // Item 3 was never obtained; item 2 has no stock and shows 0 in colour but can be opened.
    EXPECT_TRUE(grid[0]->isEnabled());
    EXPECT_TRUE(grid[1]->isEnabled());
    EXPECT_FALSE(grid[2]->isEnabled());
    EXPECT_EQ(grid[2]->getNode()->getNameLabel()->getString(), "？？？？？");
    EXPECT_EQ(grid[1]->getNode()->getStockLabel()->getString(), "0");
    EXPECT_EQ(grid[1]->getNode()->getStockLabel()->getColor(), engine::Color3B(168, 44, 58));
    // The current tab cannot be pressed again.
    auto* tab1 =
        dynamic_cast<engine::extension::ControlButton*>(menu->getLayer()->getScreenLayer()->getChildByTag(1));
    // A tab's tag is its category number, so tag 2 is the nature tab.
    auto* tab2 =
        dynamic_cast<engine::extension::ControlButton*>(menu->getLayer()->getScreenLayer()->getChildByTag(2));
    ASSERT_NE(tab1, nullptr);
    ASSERT_NE(tab2, nullptr);
    EXPECT_FALSE(tab1->isEnabled());
    EXPECT_TRUE(tab2->isEnabled());
    tapNode(tab2);
    EXPECT_EQ(menu->getLayer()->getCategory(), CItemData::Nature);
    // Item 5 is the one row of category 2 in the table. The buttons are fetched again, since the
    // tab press has changed what the grid holds.
    EXPECT_EQ(buttons(menu).size(), 1u);
}

TEST_F(ItemMenuTest, ADragOfTenPointsCancelsThePressNineStillOpens)
{
    CItemMenu* menu = openItemMenu(CItemMenu::kModeBook);
    const engine::Vec2 start = centreOf(buttons(menu)[0]);
    touchDown(start);
    step(1);
    EXPECT_NE(menu->getLayer()->getPressedButton(), nullptr);
    // Nine points from the start is still within the limit, so the button stays pressed.
    touchMove(start + engine::Vec2(9.0f, 0.0f));
    step(1);
    EXPECT_NE(menu->getLayer()->getPressedButton(), nullptr);
    // This move adds a single point to the last one, yet it cancels the press. The limit therefore
    // applies to the drag as a whole and not to each move.
    touchMove(start + engine::Vec2(10.0f, 0.0f));
    step(1);
    EXPECT_EQ(menu->getLayer()->getPressedButton(), nullptr);
    // The finger is lifted after the press was cancelled, and that must not open a page.
    touchUp(start + engine::Vec2(10.0f, 0.0f));
    step(2);
    EXPECT_EQ(detailWindow(), nullptr);

    const engine::Vec2 second = centreOf(buttons(menu)[1]);
    touchDown(second);
    step(1);
    // The same total of nine points in two moves, 5 and then 4 more, keeps the press, and lifting
    // the finger opens the page of item 2.
    touchMove(second + engine::Vec2(5.0f, 0.0f));
    step(1);
    touchMove(second + engine::Vec2(9.0f, 0.0f));
    step(1);
    EXPECT_NE(menu->getLayer()->getPressedButton(), nullptr);
    touchUp(second + engine::Vec2(9.0f, 0.0f));
    step(2);
    CItemDetailWindow* window = detailWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getItem().id, 2u);
}

TEST_F(ItemMenuTest, GivingToTheGuideTakesTheQuotaAndRaisesTheMaximumStaminaOnce)
{
    items()->setNew(1, true);
    CItemMenu* menu = openItemMenu(CItemMenu::kModeBook);
    tap(centreOf(buttons(menu)[0]));
    wait(0.3f);
    CItemDetailWindow* window = detailWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(items()->isNew(1)) << "opening the page clears the new mark";
    CItemDetailWindowLayer* layer = window->getLayer();
    EXPECT_EQ(layer->getNoLabel()->getString(), "No.07");
    EXPECT_EQ(layer->getRarityLabel()->getString(), "稀有度：★★★");
    EXPECT_EQ(layer->getStockLabel()->getString(), "12个");
    // In book mode the page offers the bonus button, and the give button stays hidden. Offering
    // mode is the reverse.
    EXPECT_FALSE(layer->getGiveButton()->isVisible());
    ASSERT_TRUE(layer->getBonusButtonNode()->isVisible());
    EXPECT_TRUE(layer->getBonusButton()->isEnabled());
    EXPECT_EQ(layer->getBonusButton()->getTitleForState(engine::extension::Control::State::NORMAL),
              "给拉米10个");

    tapNode(layer->getBonusButton());
    step(2);
    // 12 in stock less the quota of 10 leaves 2. The bonus value of 3 then goes to both the
    // maximum and the current stamina.
    EXPECT_EQ(items()->getStock(1), 2u);
    EXPECT_TRUE(items()->isBonus(1));
    EXPECT_EQ(save()->sharedSavedataUser()->getStaminaMax(), 43u);
    EXPECT_EQ(save()->sharedSavedataUser()->getStamina(), 23u);
    EXPECT_EQ(messageText(engine::Director::getInstance()->getRunningScene()),
              "得到\n「饭团」的拉米！\n体力最大值+3！");
    EXPECT_FALSE(layer->getBonusButtonNode()->isVisible());
    EXPECT_EQ(layer->getBonusGetLabel()->getString(), "GET");
    EXPECT_EQ(layer->getStockLabel()->getString(), "2个");
    // The grid shows the new stock at once.
    EXPECT_EQ(buttons(menu)[0]->getNode()->getStockLabel()->getString(), "2");

    // A second give changes nothing.
    window->giveToGuide();
    // The bonus button is hidden by now, so the second give called the window's method directly
    // instead of tapping.
    EXPECT_EQ(items()->getStock(1), 2u);
    EXPECT_EQ(save()->sharedSavedataUser()->getStaminaMax(), 43u);
}

// The stock fell below the quota after the page was laid out (goods delivered meanwhile, say): the press
// gives nothing and takes nothing, and the page shows the stock there is now.
TEST_F(ItemMenuTest, AStockThatFellShortSinceThePageWasLaidOutGivesNothing)
{
    CItemMenu* menu = openItemMenu(CItemMenu::kModeBook);
    tap(centreOf(buttons(menu)[0]));
    wait(0.3f);
    CItemDetailWindow* window = detailWindow();
    ASSERT_NE(window, nullptr);
    CItemDetailWindowLayer* layer = window->getLayer();
    ASSERT_TRUE(layer->getBonusButton()->isEnabled());
    // Changed behind the open page, which was laid out with 12 in stock. Its button is still
    // enabled, so the tap gets through and the check has to happen at the press.
    items()->setStock(1, 4);
    tapNode(layer->getBonusButton());
    step(2);
    EXPECT_EQ(items()->getStock(1), 4u);
    EXPECT_FALSE(items()->isBonus(1));
    EXPECT_EQ(save()->sharedSavedataUser()->getStaminaMax(), 40u);
    EXPECT_EQ(save()->sharedSavedataUser()->getStamina(), 20u);
    // An empty text here means that no message announced a bonus.
    EXPECT_EQ(messageText(engine::Director::getInstance()->getRunningScene()), "");
    // The refused press also refreshes the page: 4 is below the quota of 10, so the button is now
    // disabled and the label shows the present stock.
    EXPECT_FALSE(layer->getBonusButton()->isEnabled());
    EXPECT_EQ(layer->getStockLabel()->getString(), "4个");
}

TEST_F(ItemMenuTest, TheItemPageStandsAboveTheHudsBottomBarAndBelowTheBannerStrip)
{
    CItemMenu* menu = openItemMenu(CItemMenu::kModeBook);
    tap(centreOf(buttons(menu)[0]));
    // Longer than the 0.3 seconds used elsewhere, so the page has its final size before its bounds
    // are measured.
    wait(0.5f);
    CItemDetailWindow* window = detailWindow();
    menutest::expectPageBetweenHudAndBanner(window, cockpit);
}

TEST_F(ItemMenuTest, MaximumStaminaStopsAt999)
{
    // Replaces the 40 from prepareSave. Item 1 would add 3 and reach 1001, so the result shows the
    // cap rather than a plain sum.
    save()->sharedSavedataUser()->setStaminaMax(998);
    CItemMenu* menu = openItemMenu(CItemMenu::kModeBook);
    tap(centreOf(buttons(menu)[0]));
    wait(0.3f);
    ASSERT_NE(detailWindow(), nullptr);
    detailWindow()->giveToGuide();
    EXPECT_EQ(save()->sharedSavedataUser()->getStaminaMax(), 999u);
}

TEST_F(ItemMenuTest, RarityTextByRank)
{
    // Ranks 1 to 3 give 1, 3 and 5 stars. 0 and 4 lie on either side of that range and must give
    // the bare caption. The function is static, so no menu is opened.
    const struct
    {
        unsigned rank;
        const char* text;
    } cases[] = {
        {0, "稀有度："}, {1, "稀有度：★"}, {2, "稀有度：★★★"}, {3, "稀有度：★★★★★"}, {4, "稀有度："}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(CItemDetailWindowLayer::rarityText(c.rank), c.text) << c.rank;
    }
}

TEST_F(ItemMenuTest, TheItemPageTakesTheHudsTouchesAndClosesWithTheBook)
{
    CItemMenu* menu = openItemMenu(CItemMenu::kModeBook);
    tap(centreOf(buttons(menu)[0]));
    wait(0.3f);
    ASSERT_NE(detailWindow(), nullptr);
    // The HUD's close button lies under the open page: the tap closes the page, the book stays.
    tapNode(cockpit->getLayer()->mpLeftButton);
    wait(0.3f);
    EXPECT_EQ(detailWindow(), nullptr);
    // Fatal, because the next taps use the buttons of this same menu.
    ASSERT_EQ(cockpit->getItem(), menu);

    tap(centreOf(buttons(menu)[0]));
    wait(0.3f);
    ASSERT_NE(detailWindow(), nullptr);
    // Closes the book from the HUD while its page is open. The page has to go with it, though
    // nothing here closes the page itself.
    cockpit->dismissItem(true);
    wait(0.3f);
    EXPECT_EQ(detailWindow(), nullptr) << "the page outlived its book";

    // Opened again, the book answers its first tap.
    menu = openItemMenu(CItemMenu::kModeBook);
    // Taps item 2 this time, so a page left over from the earlier taps on item 1 could not pass
    // for the new one.
    tap(centreOf(buttons(menu)[1]));
    wait(0.3f);
    ASSERT_NE(detailWindow(), nullptr);
    EXPECT_EQ(detailWindow()->getItem().id, 2u);
}

// The page's close tab stands where the book's category tabs are: they give way while the page stands and
// come back, badges and all, once the page's own tab has closed it.
TEST_F(ItemMenuTest, TheCategoryTabsGiveWayToThePageAndComeBackWhenItCloses)
{
    items()->setNew(2, true);
    CItemMenu* menu = openItemMenu(CItemMenu::kModeBook);
    engine::Node* screen = menu->getLayer()->getScreenLayer();
    // Counts the visible tabs among tags 1 to 5, so a partial change, such as four tabs hidden and
    // one left, shows up as a number other than 0 or 5.
    const auto tabsShown = [screen]
    {
        int shown = 0;
        for (int tag = 1; tag <= 5; ++tag)
        {
            shown += screen->getChildByTag(tag)->isVisible() ? 1 : 0;
        }
        return shown;
    };
    ASSERT_EQ(tabsShown(), 5);
    // A badge's tag is 100 plus its category. Item 2 belongs to category 1, so its new mark lights
    // 101.
    ASSERT_TRUE(screen->getChildByTag(101)->isVisible());

    tap(centreOf(buttons(menu)[0]));
    wait(0.3f);
    CItemDetailWindow* window = detailWindow();
    ASSERT_NE(window, nullptr);
    engine::extension::ControlButton* close = window->getLayer()->getCloseButton();
    EXPECT_TRUE(close->isVisible());
    EXPECT_EQ(tabsShown(), 0);
    EXPECT_FALSE(screen->getChildByTag(101)->isVisible());

    tapNode(close);
    wait(0.3f);
    EXPECT_EQ(detailWindow(), nullptr);
    EXPECT_EQ(tabsShown(), 5);
    EXPECT_TRUE(screen->getChildByTag(101)->isVisible()) << "item 2 is still new";
    // No item of category 2 is new. Closing the page must bring the badges back as they were, not
    // switch them all on.
    EXPECT_FALSE(screen->getChildByTag(102)->isVisible());
}

// A tab's badge reads "NEW" as the menu's and the ability list's do: the letters inside the red plate's
// outline, the plate on the tab's top-right corner, clear of the tab's caption and of the next tab.
TEST_F(ItemMenuTest, EachCategoryTabsBadgeReadsNewOnItsPlate)
{
    items()->setNew(2, true); // food
    items()->setNew(5, true); // nature
    CItemMenu* menu = openItemMenu(CItemMenu::kModeBook);
    engine::Node* screen = menu->getLayer()->getScreenLayer();
    for (int category = 1; category <= 5; ++category)
    {
        SCOPED_TRACE(category);
        // Every category has its badge node even when nothing in it is new. Such a badge is just
        // hidden, so its layout can be measured for all five tabs.
        engine::Node* badge = screen->getChildByTag(100 + category);
        ASSERT_NE(badge, nullptr);
        // The new items are 2 and 5, of categories 1 and 2, so the badges of tabs 3 to 5 stay
        // hidden.
        EXPECT_EQ(badge->isVisible(), category <= 2);
        auto* plate = findNode<engine::Sprite>(badge);
        auto* letters = findNode<engine::Label>(badge);
        ASSERT_TRUE(menutest::showsFrame(plate, "badge_new.png"));
        ASSERT_NE(letters, nullptr) << "a blank red block";
        EXPECT_EQ(letters->getString(), "NEW");
        const engine::Rect box = qxtest::worldBounds(plate);
        const engine::Rect text = qxtest::worldBounds(letters);
        // One unit of the plate's own space in world size, used as the width of the outline. If
        // plate and parent were scaled by 0.5 and 1.5, the letters would have to keep 0.75 away
        // from each edge.
        const float rim = plate->getScaleX() * plate->getParent()->getScaleX();
        EXPECT_GE(text.getMinX(), box.getMinX() + rim);
        EXPECT_LE(text.getMaxX(), box.getMaxX() - rim);
        EXPECT_GE(text.getMinY(), box.getMinY() + rim);
        EXPECT_LE(text.getMaxY(), box.getMaxY() - rim);
        auto* tab = dynamic_cast<engine::extension::ControlButton*>(screen->getChildByTag(category));
        ASSERT_NE(tab, nullptr);
        const engine::Rect face = qxtest::worldBounds(tab);
        // The middle of the plate's lower edge must lie on the tab. Together with the next two
        // checks, right of the tab's middle and rising above its top, this pins the plate to the
        // top-right corner.
        EXPECT_TRUE(face.containsPoint(engine::Vec2(box.getMidX(), box.getMinY())))
            << "the plate hangs apart from its tab's top-right corner";
        EXPECT_GT(box.getMidX(), face.getMidX());
        EXPECT_GT(box.getMaxY(), face.getMaxY());
        // Where no child carries the next tag there is no neighbour to cover, and the check is
        // skipped.
        if (auto* next = screen->getChildByTag(category + 1))
            EXPECT_LT(box.getMaxX(), qxtest::worldBounds(next).getMinX())
                << "the plate lies over the next tab";
        if (tab->getTitleLabel() != nullptr)
        {
            const engine::Rect caption = qxtest::worldBounds(tab->getTitleLabel());
            EXPECT_FALSE(qxtest::overlap(box, caption)) << "the plate covers the tab's caption";
        }
    }
}

TEST_F(ItemMenuTest, ABookClosedWhileItsPageIsStillGrowingTakesThePageAtOnce)
{
    CItemMenu* menu = openItemMenu(CItemMenu::kModeBook);
    tap(centreOf(buttons(menu)[0]));
    ASSERT_NE(detailWindow(), nullptr);
    // A tap runs two frames and no wait follows, so the page is caught before it is ready. If it
    // were ready already, the test would no longer cover the growing state.
    ASSERT_FALSE(detailWindow()->getLayer()->isReady());
    cockpit->dismissItem(false);
    step(1);
    EXPECT_EQ(detailWindow(), nullptr);
}

TEST_F(ItemMenuTest, OfferingModeDisablesPlacedItemsAndHandsTheChoiceBack)
{
    // Built by hand instead of through openItemMenu, because the callbacks and the placed items
    // have to be set before the HUD shows the menu.
    CItemMenu* menu = CItemMenu::create();
    ASSERT_NE(menu, nullptr);
    menu->setMode(CItemMenu::kModeOffering);
    std::vector<unsigned> decided;
    int closed = 0;
    // The callback takes the book down itself once the choice has arrived. Both callbacks capture
    // locals by reference, so they must not run after the test body has ended.
    menu->setItemDecidedCallback(
        [&](const CItemData& item)
        {
            decided.push_back(item.id);
            cockpit->dismissItem(false);
        });
    menu->setCloseCallback([&] { ++closed; });
    CItemData placed;
    // The id is all that is filled in, and it is enough for the button of item 4, at index 3, to
    // come up disabled.
    placed.id = 4;
    menu->setSelectedItems({placed});
    openMenu(menu);
    EXPECT_FALSE(buttons(menu)[3]->isEnabled());
    tap(centreOf(buttons(menu)[1]));
    wait(0.3f);
    CItemDetailWindow* window = detailWindow();
    ASSERT_NE(window, nullptr);
    // Item 2 has no stock: the decide button is there but disabled.
    EXPECT_TRUE(window->getLayer()->getGiveButton()->isVisible());
    EXPECT_FALSE(window->getLayer()->getGiveButton()->isEnabled());
    EXPECT_FALSE(window->getLayer()->getBonusButtonNode()->isVisible());
    // The first page is closed and given time to leave, so that the next tap reaches the grid and
    // detailWindow finds the new page.
    window->close();
    wait(0.3f);

    tap(centreOf(buttons(menu)[0]));
    wait(0.3f);
    window = detailWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(
        window->getLayer()->getGiveButton()->getTitleForState(engine::extension::Control::State::NORMAL),
        "使用这个道具");
    // Item 1 has 12 in stock, so the button works. The press hands id 1 to the decided callback,
    // which dismisses the book. The close callback then has to have run exactly once, and the HUD
    // has no current item left.
    tapNode(window->getLayer()->getGiveButton());
    wait(0.3f);
    EXPECT_EQ(decided, std::vector<unsigned>{1u});
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(cockpit->getItem(), nullptr);
}

} // namespace
