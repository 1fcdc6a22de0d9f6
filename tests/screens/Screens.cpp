#include "Screens.h"

#include "game/app/CPurchaseManager.h"
#include "game/data/CDatabaseAchievement.h"
#include "game/data/CDatabaseItem.h"
#include "game/data/CDatabaseVillage.h"
#include "game/hud/CCockpit.h"
#include "game/hud/CCockpitLayer.h"
#include "game/map/CMapScene.h"
#include "game/menu/CAchievementMenu.h"
#include "game/menu/CConfigMenu.h"
#include "game/menu/CInformationMenu.h"
#include "game/menu/CItemDetailWindow.h"
#include "game/menu/CItemMenu.h"
#include "game/menu/CMainMenu.h"
#include "game/menu/CMissionWindow.h"
#include "game/menu/CRummyMissionWindow.h"
#include "game/menu/CShopMenu.h"
#include "game/menu/CStatusMenu.h"
#include "game/menu/CUpgradeMenu.h"
#include "game/menu/CVillageDetailWindow.h"
#include "game/menu/CVillageMenu.h"
#include "game/menu/CWorldMapMenu.h"
#include "game/savedata/CSavedataAchievement.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataOrder.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/scene/CCongratsScene.h"
#include "game/scene/CReplayScene.h"
#include "game/scene/CTitleScene.h"
#include "game/story/CNameEntryScene.h"
#include "game/story/CNameEntryWindow.h"
#include "game/talk/CTalkWindow.h"
#include "game/temple/CRummyWindow.h"
#include "game/temple/CTempleScene.h"
#include "game/ui/CAchievementNotification.h"
#include "game/ui/CLevelUpWindow.h"
#include "game/ui/CMessageWindow.h"
#include "game/ui/CWindowBase.h"
#include "shell/platform/CStoreKitManager.h"

namespace screens
{

void Stage::SetUp()
{
    Playthrough::SetUp();
    clock = kNow;
    // The store as the shell installs it without a settings file: prices answered, payments refused.
    CStoreKitManager::sharedInstance()->reset();
    setStoreService(CStoreKitManager::sharedInstance());
}

void Stage::TearDown()
{
    setStoreService(nullptr);
    CStoreKitManager::sharedInstance()->reset();
    Playthrough::TearDown();
}

void Stage::prepare(Save kind)
{
    if (kind == Save::Fresh)
    {
        launch();
        ASSERT_NE(reachReady<CTitleScene>(), nullptr);
        return;
    }
    asTheMapTutorialLeavesIt();
    if (HasFatalFailure())
        return;
    CSavedataUser* user = save()->getSavedataUser();
    for (unsigned flag = 1; flag <= CSavedataUser::kTutorialFlagCount; ++flag)
        user->setTutorialFlag(flag, true);
    user->setInit(true);
    if (kind == Save::New)
    {
        earnTitlesQuietly();
        return;
    }

    // Mid game: every ruin in reach revived, more land green, a day of orders, the first items in stock.
    for (int i = 0; i < 3; ++i)
    {
        const CMapData ruin = ruinInReach();
        if (ruin.id == 0)
            break;
        save()->reviveVillage(uint32_t(ruin.objectId));
    }
    for (int i = 0; i < 400 && save()->getLevelInfo().level < 6; ++i)
    {
        const CMapData next =
            findCell([](const CMapData& c) { return c.isLand && !isGreen(c) && save()->canGreen(c); });
        if (next.id == 0)
            break;
        greenByTheRules(next);
    }
    CSavedataItem* items = CSavedataUtility::sharedSavedataItem();
    const unsigned found = kind == Save::Mid ? 6u : 1000u;
    unsigned n = 0;
    for (const CItemData::Category category : {CItemData::Food, CItemData::Nature, CItemData::Industry,
                                               CItemData::Entertainment, CItemData::Medicine})
    {
        for (const CItemData& item : CDatabase::sharedDatabaseItem()->getDataListByCategory(category))
        {
            if (n++ >= found)
                break;
            items->addGet(item.id, 1);
            items->setStock(item.id, 3 + item.id % 7);
            items->setNew(item.id, false);
        }
    }
    user->addWing(kind == Save::Mid ? 40 : 4000);
    for (int i = 0; i < 4; ++i)
        save()->updateOrders(3600);
    user->setStamina(user->getStaminaMax());
    if (kind == Save::Mid)
    {
        earnTitlesQuietly();
        return;
    }

    // Late game and after the ending: the ranks of the story reached.
    while (user->getRank() < (kind == Save::Cleared ? 10u : 6u))
        user->addRank(1);
    user->setGp(300);
    if (kind == Save::Cleared)
        user->setClear(true);
    save()->updatePopulationRate();
    earnTitlesQuietly();
}

// The titles the save has earned, as if announced in earlier play: none waits to slide over a screen.
void Stage::earnTitlesQuietly()
{
    for (const CAchievementData& title : CDatabase::sharedDatabaseAchievement()->getDataList())
    {
        if (isAchievementConditionMet(title))
            CSavedataUtility::sharedSavedataAchievement()->setCleared(title.id, true);
    }
}

CTempleScene* Stage::temple()
{
    engine::Director::getInstance()->replaceScene(CTempleScene::create());
    CTempleScene* scene = reachReady<CTempleScene>();
    if (scene != nullptr)
        readAll();
    settle(60);
    return scene;
}

CMapScene* Stage::map()
{
    engine::Director::getInstance()->replaceScene(CMapScene::create());
    CMapScene* scene = reachReady<CMapScene>();
    if (scene != nullptr)
        readAll();
    settle(60);
    return scene;
}

CCockpit* Stage::cockpit()
{
    auto* scene = dynamic_cast<CBaseScene*>(engine::Director::getInstance()->getRunningScene());
    return scene != nullptr ? scene->getCockpit() : nullptr;
}

CCockpitItem* Stage::hudMenu(int mainMenuButton)
{
    CCockpit* hud = cockpit();
    if (hud == nullptr)
        return nullptr;
    hud->onButtonPushed(CCockpit::kButtonMainMenu);
    settle(40);
    auto* main = dynamic_cast<CMainMenu*>(hud->getItem());
    if (main == nullptr || mainMenuButton < 0)
        return main;
    main->onButtonPushed(unsigned(mainMenuButton));
    settle(60);
    return hud->getItem();
}

namespace
{

// The first window of type T the running scene shows.
template <class T> engine::Node* window(Stage&)
{
    return Stage::shown<T>();
}

engine::Node* menu(Stage& stage, int button)
{
    if (stage.temple() == nullptr)
        return nullptr;
    return stage.hudMenu(button);
}

engine::Node* itemDetail(Stage& stage)
{
    auto* items = dynamic_cast<CItemMenu*>(menu(stage, CMainMenu::kItem));
    if (items == nullptr)
        return nullptr;
    const std::vector<CItemData> food =
        CDatabase::sharedDatabaseItem()->getDataListByCategory(CItemData::Category::Food);
    items->onItemSelected(food.front());
    stage.settle(40);
    return Stage::shown<CItemDetailWindow>();
}

engine::Node* villageDetail(Stage& stage)
{
    auto* villages = dynamic_cast<CVillageMenu*>(menu(stage, CMainMenu::kVillage));
    if (villages == nullptr)
        return nullptr;
    for (uint32_t id = 1; id < 1000; ++id)
    {
        if (CSavedataUtility::sharedSavedataVillage()->isRevived(id))
        {
            villages->openDetailWindow(CDatabase::sharedDatabaseVillage()->getData(id));
            break;
        }
    }
    stage.settle(40);
    return Stage::shown<CVillageDetailWindow>();
}

// The HUD's close button, as the player leaves a menu.
void closeHud(Stage& stage)
{
    stage.cockpit()->onButtonPushed(CCockpit::kButtonClose);
    stage.settle(40);
}

engine::Node* statusChild(Stage& stage, unsigned button)
{
    auto* status = dynamic_cast<CStatusMenu*>(menu(stage, CMainMenu::kStatus));
    if (status == nullptr)
        return nullptr;
    status->onButtonPushed(button);
    stage.settle(40);
    return Stage::shown<CStatsWindow>();
}

engine::Node* rights(Stage& stage)
{
    auto* information = dynamic_cast<CInformationMenu*>(menu(stage, CMainMenu::kInformation));
    if (information == nullptr)
        return nullptr;
    information->onButtonPushed(CInformationMenu::kButtonRights);
    stage.settle(40);
    return Stage::shown<CRightsWindow>();
}

engine::Node* levelUp(Stage& stage)
{
    CTempleScene* scene = stage.temple();
    if (scene == nullptr)
        return nullptr;
    CLevelUpWindow* window = CLevelUpWindow::create();
    window->setLevel(CSavedataUtility::sharedInstance()->getLevelInfo().level);
    scene->getWindowParent()->addChild(window);
    window->show();
    stage.settle(60);
    return window;
}

engine::Node* mapWindow(Stage& stage, void (CMapScene::*open)())
{
    CMapScene* scene = stage.map();
    if (scene == nullptr)
        return nullptr;
    (scene->*open)();
    stage.settle(40);
    return Stage::shown<CWindowBase>();
}

engine::Node* talk(Stage& stage, unsigned talkId)
{
    if (stage.temple() == nullptr)
        return nullptr;
    CSavedataUtility::sharedSavedataUser()->setTutorialFlag(talkId, false);
    CSavedataUtility::sharedInstance()->showTutorialTalk(talkId);
    stage.settle(150); // the window slides in and its first line is typed out
    return Stage::shown<CTalkWindow>();
}

engine::Node* restartQuestion(Stage& stage)
{
    engine::Director::getInstance()->replaceScene(CTitleScene::create());
    CTitleScene* title = nullptr;
    for (int i = 0; i < 300 && title == nullptr; ++i)
    {
        stage.settle(1);
        title = dynamic_cast<CTitleScene*>(engine::Director::getInstance()->getRunningScene());
    }
    if (title == nullptr)
        return nullptr;
    stage.settle(120);
    stage.tapNode(title->getLayout()->getRestartButton());
    stage.settle(30);
    stage.tap(320.0f, 480.0f); // the second page, with the buttons
    stage.settle(40);
    return Stage::shown<CMessageWindow>();
}

engine::Node* scene(Stage& stage, engine::Scene* next)
{
    engine::Director::getInstance()->replaceScene(next);
    stage.settle(120);
    return nullptr;
}

} // namespace

const std::vector<Screen>& table()
{
    static const std::vector<Screen> screens = {
        // ---- scenes
        {"title-first-start", "scenes", Save::Fresh,
         [](Stage& s)
         {
             s.settle(180);
             return nullptr;
         },
         "the title with its logo and the start button", nullptr, false},
        {"title-after-ending", "scenes", Save::Cleared,
         [](Stage& s) { return scene(s, CTitleScene::create()); },
         "the title with the restart button beside the start", nullptr, false},
        {"name-entry", "scenes", Save::Fresh,
         [](Stage& s)
         {
             scene(s, CNameEntryScene::create());
             s.settle(240);
             return window<CNameEntryWindow>(s);
         },
         "the guide asking the new god's name, the name box and its button", nullptr, false},
        {"temple-new-game", "scenes", Save::New,
         [](Stage& s)
         {
             s.temple();
             return nullptr;
         },
         "the temple at level 1 with the HUD's bars", nullptr, false},
        {"temple-mid-game", "scenes", Save::Mid,
         [](Stage& s)
         {
             s.temple();
             return nullptr;
         },
         "the temple with visitors, the HUD's bars at level 5 and more", nullptr, false},
        {"map-new-game", "scenes", Save::New,
         [](Stage& s)
         {
             s.map();
             return nullptr;
         },
         "map 1 around the start, its buttons and the HUD", nullptr, false},
        {"map-mid-game", "scenes", Save::Mid,
         [](Stage& s)
         {
             s.map();
             return nullptr;
         },
         "map 1 greener, revived villages, order pop-ups", nullptr, false},
        {"congratulation", "scenes", Save::Cleared,
         [](Stage& s) { return scene(s, CCongratsScene::create()); },
         "the congratulation's panel beside the player's figure", nullptr, false},
        {"replay", "scenes", Save::Cleared, [](Stage& s) { return scene(s, CReplayScene::create()); },
         "the replay's offer and its button back to the title", nullptr, false},

        // ---- the HUD's menus, over the temple
        {"main-menu", "menus", Save::Mid, [](Stage& s) { return menu(s, -1); },
         "the menu's ten buttons on one panel"},
        {"abilities-new-game", "menus", Save::New, [](Stage& s) { return menu(s, CMainMenu::kUpgrade); },
         "abilities with prices out of reach (disabled)"},
        {"abilities-late-game", "menus", Save::Late, [](Stage& s) { return menu(s, CMainMenu::kUpgrade); },
         "abilities with feathers to spend (enabled)"},
        {"shop", "menus", Save::Mid, [](Stage& s) { return menu(s, CMainMenu::kShop); },
         "the feather shop's offers"},
        {"item-book-empty", "menus", Save::New, [](Stage& s) { return menu(s, CMainMenu::kItem); },
         "the item book with nothing found yet"},
        {"item-book-full", "menus", Save::Late, [](Stage& s) { return menu(s, CMainMenu::kItem); },
         "the item book with every item found"},
        {"item-detail", "menus", Save::Late, itemDetail, "one item's page over the item book", closeHud},
        {"villages", "menus", Save::Mid, [](Stage& s) { return menu(s, CMainMenu::kVillage); },
         "the revived villages"},
        {"village-detail", "menus", Save::Mid, villageDetail, "one village's page over the list", closeHud},
        {"achievements-new-game", "menus", Save::New,
         [](Stage& s) { return menu(s, CMainMenu::kAchievement); }, "achievements, the first few earned"},
        {"achievements-late-game", "menus", Save::Late,
         [](Stage& s) { return menu(s, CMainMenu::kAchievement); }, "achievements, many earned"},
        {"status", "menus", Save::Mid, [](Stage& s) { return menu(s, CMainMenu::kStatus); },
         "the player's name, rank and figures"},
        {"statistics", "menus", Save::Mid, [](Stage& s) { return statusChild(s, CStatusMenu::kButtonStats); },
         "the play's statistics over the status", closeHud},
        {"settings", "menus", Save::Mid, [](Stage& s) { return menu(s, CMainMenu::kConfig); },
         "music, effects and notification settings"},
        {"information", "menus", Save::Mid, [](Stage& s) { return menu(s, CMainMenu::kInformation); },
         "help, mail, rights and review links"},
        {"rights", "menus", Save::Mid, rights, "the rights notices over the information", closeHud},
        {"world-map-new-game", "menus", Save::New,
         [](Stage& s)
         {
             s.temple();
             s.cockpit()->onButtonPushed(CCockpit::kButtonWorldMap);
             s.settle(60);
             return s.cockpit()->getItem();
         },
         "the world map with the first area open"},
        {"world-map-late-game", "menus", Save::Late,
         [](Stage& s)
         {
             s.temple();
             s.cockpit()->onButtonPushed(CCockpit::kButtonWorldMap);
             s.settle(60);
             return s.cockpit()->getItem();
         },
         "the world map with areas open and their shares"},

        // ---- windows
        {"level-up", "windows", Save::Mid, levelUp, "the level reached and what it brings"},
        {"level-up-no-ads", "windows", Save::Mid,
         [](Stage& s)
         {
             CSavedataUtility::sharedSavedataConfig()->setAd(false);
             return levelUp(s);
         },
         "the level-up window after ads were bought away"},
        {"title-restart-question", "windows", Save::Cleared, restartQuestion,
         "the restart question's second page with its two buttons"},
        {"talk-guide", "windows", Save::New, [](Stage& s) { return talk(s, 2); },
         "the guide's talk over the temple, her portrait beside her name", nullptr, false},
        {"rummy-missions", "windows", Save::Mid,
         [](Stage& s)
         {
             s.temple();
             s.cockpit()->onRummyButtonPushed();
             s.settle(40);
             return Stage::shown<CRummyMissionWindow>();
         },
         "the map's missions with their progress"},
        {"rummy", "windows", Save::Mid,
         [](Stage& s)
         {
             CTempleScene* temple = s.temple();
             temple->openRummyWindow();
             s.settle(40);
             return Stage::shown<CRummyWindow>();
         },
         "the temple's card game"},
        {"mission", "map", Save::Mid,
         [](Stage& s) { return mapWindow(s, &CMapScene::onMissionButtonPushed); },
         "today's mission and its progress"},
        {"stamina-heal", "map", Save::Mid,
         [](Stage& s) { return mapWindow(s, &CMapScene::onStaminaHealButtonPushed); },
         "the offer to restore stamina for feathers"},
        {"listen", "map", Save::Mid, [](Stage& s) { return mapWindow(s, &CMapScene::onListenButtonPushed); },
         "the offer to listen to the villagers"},
    };
    return screens;
}

} // namespace screens
