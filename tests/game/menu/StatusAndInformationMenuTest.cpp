/*
 * Checks the status card with its title and statistics page, and the information menu with its
 * links, toasts and rights window. The status tests prepare the player's savedata and compare the
 * labels with it. The information tests put a recording launcher in place of the real one, so that
 * pressing a link opens nothing and the test decides whether the opening succeeds. Windows opened
 * from either menu are looked up under the cockpit and must close without taking the menu beneath
 * with them.
 */
#include "MenuTestSupport.h"
#include "support/NodeBounds.h"

#include "engine/controls/ControlButton.h"
#include "engine/controls/ScrollView.h"
#include "engine/platform/UrlOpener.h"
#include "engine/scene/Menu.h"
#include "engine/text/Label.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/character/CCharacter.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseAchievement.h"
#include "game/menu/CInformationMenu.h"
#include "game/menu/CStatusMenu.h"
#include "game/savedata/CSavedataAchievement.h"
#include "game/savedata/CSavedataUser.h"
#include "game/services/Analytics.h"
#include "game/services/CHomeAdView.h"
#include "game/services/PlatformBridge.h"
#include "game/ui/CInstantMessageWindow.h"

#include <fstream>
#include <sstream>

namespace
{

using menutest::findNode;
using menutest::MenuTest;

// Returns the file's bytes unchanged. A file that cannot be opened gives an empty string and no
// error, so a log that does not exist yet simply holds no events.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class StatusMenuTest : public MenuTest
{
protected:
    // Supplies the values that the card test expects to read back. The population has seven digits
    // so that the grouping into 1,234,567 is tested as well.
    void prepareSave() override
    {
        CSavedataUser* user = CSavedataUtility::sharedSavedataUser();
        user->setName("阿青");
        user->setPopulation(1234567);
        user->setRank(3);
        user->setStaminaMax(42);
    }
};

TEST_F(StatusMenuTest, TheCardShowsThePlayersValues)
{
    CStatusMenu* menu = CStatusMenu::create();
    ASSERT_NE(menu, nullptr);
    openMenu(menu);
    CStatusMenuLayer* layer = menu->getLayer();
    EXPECT_EQ(layer->getNameLabel()->getString(), "阿青");
    EXPECT_EQ(layer->getLevelLabel()->getString(),
              "Lv." + std::to_string(CSavedataUtility::sharedInstance()->getLevelInfo().level));
    EXPECT_EQ(layer->getStaminaLabel()->getString(), "42");
    EXPECT_EQ(layer->getRankLabel()->getString(), "RANK3");
    EXPECT_EQ(layer->getPopulationLabel()->getString(), "1,234,567人");
    // The rate is a fraction, and the cast cuts it down instead of rounding: 0.125 gives 12.5 and
    // is shown as 12%.
    const auto percent =
        static_cast<unsigned>(CSavedataUtility::sharedInstance()->getTotalRecoveryRate().first * 100.0f);
    EXPECT_EQ(layer->getRecoverLabel()->getString(), std::to_string(percent) + "%");
    EXPECT_EQ(layer->getAchievementLabel()->getString(), "") << "no title earned";
}

TEST_F(StatusMenuTest, ThePlayersCharacterStandsOnTheCardClearOfEveryLabel)
{
    CStatusMenu* menu = CStatusMenu::create();
    openMenu(menu);
    CStatusMenuLayer* layer = menu->getLayer();
    auto* player = findNode<CCharacter>(layer);
    ASSERT_NE(player, nullptr);
    const engine::Rect figure = qxtest::worldBounds(player);
    // An empty figure would overlap nothing, and the label checks below would pass without proving
    // anything.
    ASSERT_GT(figure.size.width, 0.0f);
    auto* panel = findNode<engine::ui::Scale9Sprite>(layer);
    ASSERT_NE(panel, nullptr);
    // Only the middle of the figure has to lie on the panel, so its edges may reach beyond it.
    EXPECT_TRUE(qxtest::worldBounds(panel).containsPoint(engine::Vec2(figure.getMidX(), figure.getMidY())));
    // The search serves as a walk over the labels. The predicate returns false each time, so it
    // never stops at a match, and the result is not used.
    findNode<engine::Label>(layer,
                            [&](engine::Label* label)
                            {
                                EXPECT_FALSE(qxtest::overlap(figure, qxtest::worldBounds(label)))
                                    << label->getString();
                                return false;
                            });
}

// The page stands in the card's place, which it does not cover whole: the card gives way while the page
// stands, its heading never peeking out beside the page's close tab, and comes back when the page has gone.
TEST_F(StatusMenuTest, TheStatusCardGivesWayToTheStatisticsPageUntilItCloses)
{
    CStatusMenu* menu = CStatusMenu::create();
    openMenu(menu);
    // The pointer is kept through the whole test: the same heading must be shown, then give way,
    // then be shown again.
    auto* heading = findNode<engine::Label>(menu->getLayer(), [](engine::Label* label)
                                            { return label->getString() == "状态"; });
    ASSERT_NE(heading, nullptr);
    EXPECT_TRUE(menutest::isShown(heading));
    menu->onButtonPushed(CStatusMenu::kButtonStats);
    wait(0.5f);
    CStatsWindow* window = findNode<CStatsWindow>(cockpit);
    ASSERT_NE(window, nullptr);
    auto* panel = findNode<engine::ui::Scale9Sprite>(window);
    ASSERT_NE(panel, nullptr);
    const engine::Rect page = qxtest::worldBounds(panel);
    const engine::Rect words = qxtest::worldBounds(heading);
    // Checks the two upper corners of the heading. If both lie on the page, the heading cannot
    // peek out above it or at the sides of its top edge.
    const bool coveredWhole = page.containsPoint(engine::Vec2(words.getMinX(), words.getMaxY())) &&
                              page.containsPoint(engine::Vec2(words.getMaxX(), words.getMaxY()));
    // Either outcome is accepted: the page hides the heading by lying over it, or the card itself
    // is not shown.
    EXPECT_TRUE(coveredWhole || !menutest::isShown(heading))
        << "the heading spans " << words.getMinY() << ".." << words.getMaxY()
        << " beside the page, whose top is " << page.getMaxY();
    window->close();
    wait(0.5f);
    EXPECT_EQ(findNode<CStatsWindow>(cockpit), nullptr);
    EXPECT_TRUE(menutest::isShown(heading)) << "the card stays away after the page has gone";
}

TEST_F(StatusMenuTest, TheTitleIsTheLastEarnedInARowFromTheStart)
{
    const std::vector<CAchievementData> line =
        CDatabase::sharedDatabaseAchievement()->getDataListByType(AchievementCondition::kRank);
    // The test uses the entries up to index 4, so a shorter table has to stop it here.
    ASSERT_GE(line.size(), 5u);
    CSavedataAchievement* earned = CSavedataUtility::sharedSavedataAchievement();
    EXPECT_EQ(CStatusMenuLayer::currentTitle(), "");
    for (size_t i = 0; i < 3; ++i)
        earned->setCleared(line[i].id, true);
    earned->setCleared(line[4].id, true); // earned out of order: the gap at the fourth ends the row
    // Entries 0, 1, 2 and 4 are earned. The row from the start ends at the gap at index 3, so the
    // title is that of index 2 and not of the later one.
    EXPECT_EQ(CStatusMenuLayer::currentTitle(), line[2].name);
    // Taking away the first entry leaves 1, 2 and 4 earned, but the row now has length zero.
    earned->setCleared(line[0].id, false);
    EXPECT_EQ(CStatusMenuLayer::currentTitle(), "") << "without the first there is no title";
}

TEST_F(StatusMenuTest, TheStatisticsWindowOpensAboveTheHudAndClosesOnATapOutside)
{
    CStatusMenu* menu = CStatusMenu::create();
    openMenu(menu);
    const std::string name = CSavedataUtility::sharedSavedataUser()->getName();
    menu->onButtonPushed(0); // the name-change button: only the click
    EXPECT_EQ(CSavedataUtility::sharedSavedataUser()->getName(), name);
    EXPECT_EQ(findNode<CStatsWindow>(cockpit), nullptr);

    menu->onButtonPushed(CStatusMenu::kButtonStats);
    CStatsWindow* window = findNode<CStatsWindow>(cockpit);
    ASSERT_NE(window, nullptr);
    // The statistics window hangs directly on the cockpit and not in its window node, and this is
    // what places it above the HUD.
    EXPECT_EQ(window->getParent(), cockpit);
    // During the opening scale a tap does nothing.
    tap(engine::Vec2(320.0f, 60.0f));
    // Still the same window, so the early tap neither closed it nor opened another.
    EXPECT_EQ(findNode<CStatsWindow>(cockpit), window);
    wait(0.3f);
    // The same point as the ignored tap. After the wait the scale-in is over and the tap closes
    // the window.
    tap(engine::Vec2(320.0f, 60.0f));
    wait(0.3f);
    EXPECT_EQ(findNode<CStatsWindow>(cockpit), nullptr);
    EXPECT_EQ(cockpit->getItem(), menu) << "the status menu stays beneath";
}

class InformationMenuTest : public MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        // The launcher takes the place of the desktop's own, so no browser or mail program starts.
        // It captures this and must therefore not outlive the fixture.
        engine::UrlOpener::setLauncher(
            [this](const std::vector<std::string>& arguments)
            {
                // The link is the last of the arguments, and the tests look at nothing else of the
                // command.
                launches.push_back(arguments.back());
                // The log is copied at the moment of the launch. Reading it after the press could
                // not tell whether an event was written before or after the link was opened.
                analyticsAtLaunch.push_back(readFile(getAnalyticsLogPath()));
                // The return value is the launcher's report of success; setting the flag to false
                // plays a desktop that has nothing to open the link with.
                return desktopOpensLinks;
            });
    }
    void TearDown() override
    {
        // Taken out before the base class tears down, so that nothing can call into the fixture's
        // members while they go away.
        engine::UrlOpener::setLauncher(nullptr);
        MenuTest::TearDown();
    }

    std::vector<std::string> launches;
    std::vector<std::string> analyticsAtLaunch;
    bool desktopOpensLinks = true;
};

TEST_F(InformationMenuTest, LabelsAndButtons)
{
    CInformationMenu* menu = CInformationMenu::create();
    ASSERT_NE(menu, nullptr);
    openMenu(menu);
    EXPECT_EQ(menu->getLayer()->getVersionLabel()->getString(), "v" + getAppVersion());
    EXPECT_EQ(menu->getLayer()->getSupportLabel()->getString(), "SupportID: -") << "no id assigned yet";

    menu->onButtonPushed(CInformationMenu::kButtonFaq);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_NE(launches[0].find("/entry/quorax_faq"), std::string::npos) << launches[0];

    menu->onButtonPushed(CInformationMenu::kButtonMail);
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[1].rfind("mailto:", 0), 0u);
    // %3A%20 is the percent-encoded form of a colon and a space, so the mail carries the same
    // "SupportID: -" that the label shows.
    EXPECT_NE(launches[1].find("SupportID%3A%20-"), std::string::npos) << launches[1];

    // The review event is logged before the store opens, every time.
    for (int press = 1; press <= 2; ++press)
    {
        menu->onButtonPushed(CInformationMenu::kButtonReview);
        // The log grows from press to press, so the copy taken at the latest launch must hold one
        // event after the first press and two after the second.
        const std::string& logged = analyticsAtLaunch.back();
        size_t count = 0;
        // Each search starts one byte after the last hit, so the loop counts the occurrences and
        // ends when none is left.
        for (size_t at = logged.find("情报界面的评论按键"); at != std::string::npos;
             at = logged.find("情报界面的评论按键", at + 1))
            ++count;
        EXPECT_EQ(count, static_cast<size_t>(press));
    }
    // One launch for the help page, one for the mail and two for the review presses.
    EXPECT_EQ(launches.size(), 4u);
}

TEST_F(InformationMenuTest, AButtonOrIconWhoseLinkNothingCanOpenSaysWhyInAToast)
{
    CInformationMenu* menu = CInformationMenu::create();
    openMenu(menu);
    CHomeAdView* strip = findNode<CHomeAdView>(menu);
    ASSERT_NE(strip, nullptr);
    // The strip's first child is taken to be the menu that holds the icons. The cast and the check
    // after it stop the test if that changes.
    auto* icons = dynamic_cast<engine::Menu*>(strip->getChildren().at(0));
    ASSERT_NE(icons, nullptr);
    ASSERT_FALSE(icons->getChildren().empty());
    // The inner function copies the menu pointer and the button number, because it is called long
    // after push() has returned.
    const auto push = [menu](unsigned button) { return [menu, button] { menu->onButtonPushed(button); }; };
    // A tap on the last of the maker's other games, as the player's finger gives it.
    engine::Node* icon = icons->getChildren().back();
    // Stored as a std::function so that a tap on an icon fits the same table column as the button
    // presses.
    const std::function<void()> tapIcon = [this, icon] { tapNode(icon); };
    const struct
    {
        const char* what;
        std::function<void()> press;
        const char* toast;
        const char* opens;
    } cases[] = {
        {"help", push(CInformationMenu::kButtonFaq), "没有能打开网页的浏览器。", "/entry/quorax_faq"},
        {"mail", push(CInformationMenu::kButtonMail), "没有能发送邮件的程序。", "mailto:"},
        {"review", push(CInformationMenu::kButtonReview), "没有能打开商店页的浏览器。", "itunes"},
        {"other game", tapIcon, "没有能打开商店页的浏览器。", "id900000005"}};
    // The toast is searched from the running scene, not from the menu. An empty string stands for
    // no toast, so both cases can be compared as text.
    auto toast = []
    {
        auto* shown = findNode<CInstantMessageWindow>(engine::Director::getInstance()->getRunningScene());
        return shown != nullptr ? shown->getLabel()->getString() : std::string();
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case first runs with a working launcher and then with a failing one, so the toast
        // in the second half can come only from the failure. The flag must be set again because
        // the previous case left it false.
        desktopOpensLinks = true;
        launches.clear();
        c.press();
        step(1);
        // Checked before the failing press, which records a launch as well: the launcher notes the
        // link before it reports failure.
        ASSERT_EQ(launches.size(), 1u);
        EXPECT_NE(launches[0].find(c.opens), std::string::npos) << launches[0];
        EXPECT_EQ(toast(), "") << "a link that opened needs no word";
        desktopOpensLinks = false;
        c.press();
        step(1);
        EXPECT_EQ(toast(), c.toast);
        // The toast must be gone before the next case, whose first check expects none.
        wait(3.0f); // the toast goes by itself
        EXPECT_EQ(toast(), "");
    }
    // Neither the opened links nor the failures may have replaced the information menu.
    EXPECT_EQ(cockpit->getItem(), menu);
}

TEST_F(InformationMenuTest, TheRightsWindowShowsTheTopOfTheNoticesAndClosesAlone)
{
    CInformationMenu* menu = CInformationMenu::create();
    openMenu(menu);
    menu->onButtonPushed(CInformationMenu::kButtonRights);
    CRightsWindow* window = findNode<CRightsWindow>(cockpit);
    ASSERT_NE(window, nullptr);
    wait(0.3f);
    engine::extension::ScrollView* scroll = window->getLayer()->getScroll();
    engine::Node* container = scroll->getContainer();
    ASSERT_NE(container, nullptr);
    auto* text = findNode<engine::Label>(container);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->getString().find("GNU Unifont"), std::string::npos);
    EXPECT_NE(text->getString().find("OpenAL Soft"), std::string::npos);
    // The text has to be longer than the view, otherwise the question of which part is shown first
    // would not arise.
    EXPECT_GT(text->getContentSize().height, scroll->getViewSize().height)
        << "the notices are longer than the view";
    // The text's top edge lies on the view's top edge.
    const engine::Vec2 top = text->convertToWorldSpace(engine::Vec2(0.0f, text->getContentSize().height));
    // The y axis points upwards, so a node's top edge lies at its full height. Both edges are
    // converted to world coordinates because the text sits in the scrolled container and the view
    // does not.
    const engine::Vec2 viewTop =
        scroll->convertToWorldSpace(engine::Vec2(0.0f, scroll->getViewSize().height));
    // Half a unit of tolerance absorbs rounding in the conversions. A view that opened at the end
    // of the notices would be off by the whole hidden length.
    EXPECT_NEAR(top.y, viewTop.y, 0.5f);

    tap(engine::Vec2(320.0f, 40.0f));
    wait(0.3f);
    EXPECT_EQ(findNode<CRightsWindow>(cockpit), nullptr);
    EXPECT_EQ(cockpit->getItem(), menu) << "the information menu stays open beneath";
}

} // namespace
