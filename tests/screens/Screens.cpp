/*
 * Builds the catalogue of game screens: table() pairs a screen's name with the kind of save it
 * needs, a recipe that brings it up and a sentence on what it shows. A Stage makes the save
 * through prepare(); the recipe then adjusts save data, enters the temple, the map or another
 * scene, and works the menus by callbacks and taps, with settle() between the steps so that the
 * game catches up. Save data a scene must show from its start is changed before that scene is
 * entered. A recipe returns the node it reached; null means a step was missed, or is the ordinary
 * end of a recipe for a whole scene. Services and settings shared by the whole process are put
 * back in TearDown().
 */
#include "Screens.h"

#include "engine/actions/ActionManager.h"
#include "engine/controls/ControlButton.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/platform/UserDefault.h"
#include "engine/plugin/platform/PluginWindow.h"
#include "engine/scene/Menu.h"
#include "engine/text/Label.h"
#include "game/character/CCharacter.h"
#include "game/data/CDatabaseAchievement.h"
#include "game/data/CDatabaseCombo.h"
#include "game/data/CDatabaseItem.h"
#include "game/data/CDatabaseMap.h"
#include "game/data/CDatabaseQuest.h"
#include "game/data/CDatabaseUpgrade.h"
#include "game/data/CDatabaseVillage.h"
#include "game/field/CFieldMap.h"
#include "game/field/CIconPop.h"
#include "game/field/CInformationPops.h"
#include "game/field/CStaminaCostPop.h"
#include "game/hud/CCockpit.h"
#include "game/hud/CCockpitLayer.h"
#include "game/map/CComboWindow.h"
#include "game/map/CMapScene.h"
#include "game/map/COrderWindow.h"
#include "game/map/CShrineWindow.h"
#include "game/map/CStaminaHealWindow.h"
#include "game/menu/CAchievementMenu.h"
#include "game/menu/CConfigMenu.h"
#include "game/menu/CInformationMenu.h"
#include "game/menu/CItemDetailWindow.h"
#include "game/menu/CItemMenu.h"
#include "game/menu/CMainMenu.h"
#include "game/menu/CMissionWindow.h"
#include "game/menu/CQuestWindow.h"
#include "game/menu/CRummyMissionWindow.h"
#include "game/menu/CShopMenu.h"
#include "game/menu/CStatusMenu.h"
#include "game/menu/CUpgradeMenu.h"
#include "game/menu/CVillageDetailWindow.h"
#include "game/menu/CVillageMenu.h"
#include "game/menu/CWorldMapMenu.h"
#include "game/savedata/CSavedataAchievement.h"
#include "game/savedata/CSavedataCombo.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataMission.h"
#include "game/savedata/CSavedataOrder.h"
#include "game/savedata/CSavedataPowerSpot.h"
#include "game/savedata/CSavedataQuest.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/savedata/SavedataText.h"
#include "game/scene/CCongratsScene.h"
#include "game/scene/CReplayScene.h"
#include "game/scene/CTitleScene.h"
#include "game/services/AdBridge.h"
#include "game/services/CHomeAdView.h"
#include "game/services/CPurchaseManager.h"
#include "game/services/CVideoAdManager.h"
#include "game/story/CNameEntryScene.h"
#include "game/story/CNameEntryWindow.h"
#include "game/talk/CTalkWindow.h"
#include "game/temple/CKizunaButton.h"
#include "game/temple/CRummyWindow.h"
#include "game/temple/CTempleScene.h"
#include "game/ui/CAchievementNotification.h"
#include "game/ui/CInstantMessageWindow.h"
#include "game/ui/CLevelUpWindow.h"
#include "game/ui/CMessageWindow.h"
#include "game/ui/CWindowBase.h"
#include "shell/platform/CAdView.h"
#include "shell/platform/CStoreKitManager.h"
#include "support/FailingWrites.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>

namespace screens
{

// Runs the base fixture first and then puts the stage's own settings over it; TearDown() goes the
// other way round, with the base fixture last.
void Stage::SetUp()
{
    Playthrough::SetUp();
    // The purchase clock set below reads this field at the moment it is asked, so moving the
    // stage's clock moves the store's time-outs too. Recipes that need a time in the past count
    // back from kNow, as rewardedVideo() does.
    clock = kNow;
    // Every screen starts on the same frame: the splash reads its sheets a step a frame, where ahead it
    // would wait on the loader thread for as many frames as decoding takes.
    CSplashScene::setDecodeAhead(false);
    // No server answers, at once: one on the game's own ports (a developer's local game server) would give
    // feathers and interstitials on a frame of its own.
    engine::PlatformSettings::setValue("GameServerURL", "https://127.0.0.1:0");
    // Port 0 is no port a server can listen on, so a connection fails straight away and no answer
    // can change a screen halfway through.
    engine::PlatformSettings::setValue("ConfigHostURL", "http://127.0.0.1:0");
    // A store operation gives up on the game's clock, not after a minute of the run.
    CPurchaseManager::setClock([this] { return double(clock); });
    // The store as the shell installs it without a settings file: prices answered, payments refused.
    CStoreKitManager::sharedInstance()->reset();
    // Installed after the reset, so that nothing an earlier screen did in the store's single
    // shared instance is seen by this one.
    setStoreService(CStoreKitManager::sharedInstance());
}

// Undoes the recipes' changes as well as those of SetUp(), whichever screen ran. Resetting what a
// recipe never touched does no harm, so no recipe has to clean up its services itself.
void Stage::TearDown()
{
    // What a screen of the ad stand-ins put in place.
    engine::PlatformSettings::setInteractive(false);
    engine::plugin::PluginWindow::setPlaceholderDresser(nullptr);
    setAdService(nullptr);
    setStoreService(nullptr);
    CStoreKitManager::sharedInstance()->reset();
    // The clock function holds a pointer to this stage, so it has to go before the stage does;
    // left in place, the next question for the time would read a destroyed object.
    CPurchaseManager::setClock(nullptr);
    CSplashScene::setDecodeAhead(true);
    Playthrough::TearDown();
}

// Builds the save in layers: New is the base, Mid adds to it, and Late and Cleared add to Mid,
// with a return where the wanted layer is complete. Fresh stands apart and stops at the title with
// no play behind it. A change to an early layer therefore shows in the screens of the later ones.
void Stage::prepare(Save kind)
{
    if (kind == Save::Fresh)
    {
        launch();
        // A fatal assertion returns from this function alone; the caller goes on unless it asks
        // HasFatalFailure(), as is done below for the map tutorial.
        ASSERT_NE(reachReady<CTitleScene>(), nullptr);
        return;
    }
    asTheMapTutorialLeavesIt();
    // Without this check the rest would go on building on a save the tutorial never finished, and
    // the first failure would be buried under later ones.
    if (HasFatalFailure())
        return;
    CSavedataUser* user = save()->getSavedataUser();
    // Flags count from 1 up to and including kTutorialFlagCount. With all of them set the tutorial
    // talks count as seen; talk() and talkOnMap() clear a single flag again to bring its talk
    // back.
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
        // Looked up anew each round, because the ruin just revived must not be found again. A cell
        // with id 0 is the "nothing found" answer, here and in the other searches, and ends the
        // loop early when fewer than three ruins are in reach.
        const CMapData ruin = ruinInReach();
        if (ruin.id == 0)
            break;
        save()->reviveVillage(uint32_t(ruin.objectId));
    }
    // Greens one cell a round until level 6 is reached, no cell can be greened any more, or 400
    // cells are done. The last limit keeps a change in the level rules from turning this into an
    // endless loop.
    for (int i = 0; i < 400 && save()->getLevelInfo().level < 6; ++i)
    {
        // The search runs again each round, since greening a cell can bring further cells into
        // reach and takes that cell out of the candidates.
        const CMapData next =
            findCell([](const CMapData& c) { return c.isLand && !isGreen(c) && save()->canGreen(c); });
        if (next.id == 0)
            break;
        greenByTheRules(next);
    }
    CSavedataItem* items = CSavedataUtility::sharedSavedataItem();
    // The limit counts over all categories together, not for each one. If the first category alone
    // has six items or more, a Mid save gets its six items from there and none from the others;
    // 1000 amounts to no limit while the database holds fewer items.
    const unsigned found = kind == Save::Mid ? 6u : 1000u;
    unsigned n = 0;
    for (const CItemData::Category category : {CItemData::Food, CItemData::Nature, CItemData::Industry,
                                               CItemData::Entertainment, CItemData::Medicine})
    {
        for (const CItemData& item : CDatabase::sharedDatabaseItem()->getDataListByCategory(category))
        {
            // Leaves the inner loop only. The categories that follow still start, fail this test
            // on their first item and end at once, so nothing more is added.
            if (n++ >= found)
                break;
            items->addGet(item.id, 1);
            // Spreads the stock between 3 and 9 by id, so that the numbers on the screens differ:
            // id 7 gives 3 + 0 = 3, id 10 gives 3 + 3 = 6, id 13 gives 3 + 6 = 9.
            items->setStock(item.id, 3 + item.id % 7);
            // Takes off the mark of a fresh find; the item-book-new screen sets it on two goods of
            // its own choice and would not stand out otherwise.
            items->setNew(item.id, false);
        }
    }
    // The feathers decide whether abilities can be bought: few in a Mid save, plenty in Late and
    // Cleared, where the ability screens show their buttons enabled.
    user->addWing(kind == Save::Mid ? 40 : 4000);
    // Four steps of 3600 seconds rather than one long one; order() moves the orders on by the same
    // hour.
    for (int i = 0; i < 4; ++i)
        save()->updateOrders(3600);
    // Comes after the greening above, which uses stamina up. Screens that need it low, such as the
    // shortage and the heal button, lower it themselves.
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
    // Last in each layer, because titles are judged on the save as it stands: a value raised after
    // this call could meet a condition whose title would then still be announced.
    earnTitlesQuietly();
}

// The titles the save has earned, as if announced in earlier play: none waits to slide over a screen.
void Stage::earnTitlesQuietly()
{
    // Goes through all titles and sets the flag of those whose condition holds now, without
    // clearing any other. It can be called again after more changes, as mapEditedSave() does.
    for (const CAchievementData& title : CDatabase::sharedDatabaseAchievement()->getDataList())
    {
        if (isAchievementConditionMet(title))
            CSavedataUtility::sharedSavedataAchievement()->setCleared(title.id, true);
    }
}

// Starts a new temple scene and waits until it is ready, so whatever the save holds at the call is
// what the scene is built from. Pointers into the scene that ran before must not be used after
// this. Gives null when the temple was not reached; the settling runs either way.
CTempleScene* Stage::temple()
{
    engine::Director::getInstance()->replaceScene(CTempleScene::create());
    CTempleScene* scene = reachReady<CTempleScene>();
    if (scene != nullptr)
        readAll();
    settle(60);
    return scene;
}

// Does for the map what temple() does for the temple. The map shown follows the number kept in the
// user's save, which is why shrine() sets it before calling this.
CMapScene* Stage::map()
{
    engine::Director::getInstance()->replaceScene(CMapScene::create());
    CMapScene* scene = reachReady<CMapScene>();
    if (scene != nullptr)
        readAll();
    settle(60);
    return scene;
}

// The HUD belongs to the running scene, so it has to be asked for again after a change of scene.
// Null when the running scene is not a CBaseScene.
CCockpit* Stage::cockpit()
{
    auto* scene = dynamic_cast<CBaseScene*>(engine::Director::getInstance()->getRunningScene());
    return scene != nullptr ? scene->getCockpit() : nullptr;
}

// Opens the main menu and, from there, the menu behind one of its buttons. A negative number stops
// at the main menu itself, which is how the main-menu screen asks for it.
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
    // Asked for again, because the button replaces the main menu as the HUD's item. If nothing was
    // opened, this is still the main menu, and the callers' casts to the menu they expect then
    // give null.
    return hud->getItem();
}

namespace
{

// The first window of type T the running scene shows.
template <class T> engine::Node* window(Stage&)
{
    return Stage::shown<T>();
}

// Enters a new temple each time, so a recipe can change the save first and the menu shows the
// change. The result is the HUD's item, which callers cast to the menu type they need.
engine::Node* menu(Stage& stage, int button)
{
    if (stage.temple() == nullptr)
        return nullptr;
    return stage.hudMenu(button);
}

// Opens the page of the first food by calling the book's own selection callback, so no cell has to
// be found and tapped. The food category must not be empty, since its first item is taken without
// a check.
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
    // Looks for the lowest village id that is revived and stops there. Which village that is
    // depends on the ruins prepare() revived; if there is none, no page opens and the lookup at
    // the end gives null.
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

// Takes the button as a parameter but looks for the statistics window alone, so a button that
// opens a different window would give null here.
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

// The ad stand-ins as a run with a desktop shows them (the rectangle, the video's panel).
void withAdStandIns()
{
    // These three settings belong to the process, not to the scene. They are made before the scene
    // or window that shows the ads is built, and TearDown() takes them back.
    engine::PlatformSettings::setInteractive(true);
    setAdService(CAdView::sharedInstance());
    CAdView::installVideoAdDress();
}

// A tap on the last of the maker's other games where no browser can open its store page.
engine::Node* otherGameNotOpened(Stage& stage)
{
    auto* information = dynamic_cast<CInformationMenu*>(menu(stage, CMainMenu::kInformation));
    if (information == nullptr)
        return nullptr;
    // A std::function and not a plain lambda, because the search calls itself by name. It goes
    // depth first and returns the first strip it meets, whatever its depth in the menu.
    std::function<CHomeAdView*(engine::Node*)> find = [&](engine::Node* node) -> CHomeAdView*
    {
        if (auto* strip = dynamic_cast<CHomeAdView*>(node))
            return strip;
        for (engine::Node* child : node->getChildren())
        {
            if (CHomeAdView* found = find(child))
                return found;
        }
        return nullptr;
    };
    CHomeAdView* strip = find(information);
    // The icons sit two levels down, in the first child of the strip. Both levels are checked
    // before at(0) and back() are used, since neither may be called on an empty list.
    if (strip == nullptr || strip->getChildrenCount() == 0 ||
        strip->getChildren().at(0)->getChildrenCount() == 0)
        return nullptr;
    stage.tapNode(strip->getChildren().at(0)->getChildren().back());
    stage.settle(20);
    // Hands back the menu and not the toast, so the screen is judged by the page the tap was made
    // on.
    return information;
}

// The temple's question about notifications, on its second page, as a save that was never asked meets it.
engine::Node* notificationQuestion(Stage& stage)
{
    // Set before the temple is created, so that the new scene meets a save with notifications off.
    CSavedataUtility::sharedSavedataUser()->setNotify(false);
    // Does not go through temple(), whose readAll() and settling would run before the question is
    // looked for.
    engine::Director::getInstance()->replaceScene(CTempleScene::create());
    if (stage.reachReady<CTempleScene>() == nullptr)
        return nullptr;
    CMessageWindow* question = nullptr;
    // Steps one at a time, up to 300, so that the question is caught as soon as it is up rather
    // than at a fixed moment.
    for (int i = 0; i < 300 && question == nullptr; ++i)
    {
        stage.settle(1);
        question = Stage::shown<CMessageWindow>();
    }
    if (question == nullptr)
        return nullptr;
    // Gives the window time to finish opening before the tap that turns it to its second page. The
    // same window stays up, so the pointer is good for the result.
    stage.settle(30);
    stage.tapNode(question->getLayout()->getWindowLayer());
    stage.settle(30);
    return question;
}

// The question before an ability is unlocked, for the ability that breaks rocks.
engine::Node* unlockQuestion(Stage& stage)
{
    auto* abilities = dynamic_cast<CUpgradeMenu*>(menu(stage, CMainMenu::kUpgrade));
    if (abilities == nullptr)
        return nullptr;
    for (const CUpgradeData& upgrade : CDatabase::sharedDatabaseUpgrade()->getDataList())
    {
        // Found by its name as the database spells it, character for character. If that text
        // changes, no ability matches and the recipe ends in null.
        if (upgrade.name == "粉碎岩石的力量")
        {
            abilities->onGetButtonPushed(upgrade);
            stage.settle(40);
            return Stage::shown<CMessageWindow>();
        }
    }
    return nullptr;
}

// A tap on desert out of reach, and the cross that answers it a moment later.
engine::Node* refusedTap(Stage& stage)
{
    if (stage.map() == nullptr)
        return nullptr;
    // Wants land that is neither green nor within reach, and leaves out cells with an active
    // gimmick, so that the tap meets plain desert and is answered with the refusal.
    const CMapData far = Stage::findCell(
        [](const CMapData& c)
        {
            return c.isLand && !Stage::isGreen(c) && !CSavedataUtility::sharedInstance()->canGreen(c) &&
                   !CSavedataUtility::sharedInstance()->isGimmickActive(c);
        });
    if (far.id == 0)
        return nullptr;
    stage.tapCell(far);
    // Few steps, because the cross is a passing effect: it is looked up by its tag in the effect
    // layer, and the lookup gives null if no cross stands there at this moment.
    stage.settle(12);
    CFieldMap* field = Stage::shown<CFieldMap>();
    return field != nullptr ? field->getEffectLayer()->getChildByTag(CFieldMap::kRefusedTag) : nullptr;
}

// The rewarded video's stand-in a moment after the player chose to watch it in the temple.
engine::Node* rewardedVideo(Stage& stage)
{
    withAdStandIns();
    CSavedataUser* user = CSavedataUtility::sharedSavedataUser();
    // The conditions for a video are put into the save before canShow() is asked: stamina three
    // below its maximum and a video time 4000 before kNow, the time at which the stage's clock
    // started.
    user->setStamina(user->getStaminaMax() - 3);
    CSavedataUtility::sharedSavedataTime()->setVideo(kNow - 4000);
    CVideoAdManager* videos = TSingleton<CVideoAdManager>::getInstance();
    // Waits for the manager to have a video ready, up to 600 steps. The test is repeated after the
    // temple is entered, since more steps have passed by then.
    for (int i = 0; i < 600 && !videos->canShow(); ++i)
        stage.settle(1);
    if (stage.temple() == nullptr || !videos->canShow())
        return nullptr;
    videos->show();
    stage.settle(20);
    // Null is the ordinary end here too, as for the other screens that show a whole scene.
    return nullptr;
}

// Builds the window by hand, with the level the save already has, so no experience has to be
// earned. What decides about its advertisement is set by the caller beforehand: withAdStandIns()
// in one screen, setAd(false) in the other.
engine::Node* levelUp(Stage& stage)
{
    CTempleScene* scene = stage.temple();
    if (scene == nullptr)
        return nullptr;
    CLevelUpWindow* window = CLevelUpWindow::create();
    // The level is given before the window is added and shown, so that it opens with its final
    // text.
    window->setLevel(CSavedataUtility::sharedInstance()->getLevelInfo().level);
    scene->getWindowParent()->addChild(window);
    window->show();
    stage.settle(60);
    return window;
}

// The notice of a save that cannot be written: the store's write failing (a folder in its way) while the
// temple saves.
engine::Node* saveFailed(Stage& stage)
{
    if (stage.temple() == nullptr)
        return nullptr;
    {
        // Lives for this block alone: writes to the store's file fail with EISDIR until the
        // closing brace, and work again after it.
        qxtest::FailingWrites failing;
        failing.fail(engine::UserDefault::getStoreFilePath(), EISDIR);
        // Changes the save, so there is progress that the failing write really loses.
        CSavedataUtility::sharedSavedataUser()->addWing(1);
        CSavedataUtility::sharedInstance()->save(false);
        stage.settle(30);
    }
    // With writes working again the same progress is stored after all, and the failure does not
    // reach past this screen. The notice is looked up after this second save, so it has to outlast
    // it.
    CSavedataUtility::sharedInstance()->save(false);
    return Stage::shown<CInstantMessageWindow>();
}

// Shared by the map's buttons: takes the CMapScene method a button calls, runs it on a new map and
// returns whichever window came up. It asks for the common base class, so it does not tell one
// window from another.
engine::Node* mapWindow(Stage& stage, void (CMapScene::*open)())
{
    CMapScene* scene = stage.map();
    if (scene == nullptr)
        return nullptr;
    (scene->*open)();
    stage.settle(40);
    return Stage::shown<CWindowBase>();
}

// Brings one talk back in a save where prepare() marked them all as seen. The flag is cleared
// after the temple has been entered and read through, so the talk opens in a settled scene and is
// still up at the end.
engine::Node* talk(Stage& stage, unsigned talkId)
{
    if (stage.temple() == nullptr)
        return nullptr;
    CSavedataUtility::sharedSavedataUser()->setTutorialFlag(talkId, false);
    CSavedataUtility::sharedInstance()->showTutorialTalk(talkId);
    stage.settle(150); // the window slides in and its first line is typed out
    return Stage::shown<CTalkWindow>();
}

// The same steps as talk() over the map, with the same wait for the first line.
engine::Node* talkOnMap(Stage& stage, unsigned talkId)
{
    if (stage.map() == nullptr)
        return nullptr;
    CSavedataUtility::sharedSavedataUser()->setTutorialFlag(talkId, false);
    CSavedataUtility::sharedInstance()->showTutorialTalk(talkId);
    stage.settle(150);
    return Stage::shown<CTalkWindow>();
}

// The first open order of the day, its goods in stock to give or short of the quantity asked.
engine::Node* order(Stage& stage, bool deliverable)
{
    // The ability that brings villagers' orders, bought at its first level; then the hours until one comes.
    for (const CUpgradeData& upgrade : CDatabase::sharedDatabaseUpgrade()->getDataList())
    {
        // Stops at the first upgrade of this kind, which unlocks its first level and no later one.
        if (upgrade.kind == AbilityKind::kOrders)
        {
            CSavedataUtility::sharedInstance()->unlockUpgrade(upgrade.id);
            break;
        }
    }
    // Villagers come to order where their meadow is green.
    for (int i = 0; i < 400 && CSavedataUtility::sharedInstance()->getOrderCharacters().empty(); ++i)
    {
        const auto greenable = [](const CMapData& c)
        { return c.isLand && !Stage::isGreen(c) && CSavedataUtility::sharedInstance()->canGreen(c); };
        // Prefers a cell where a character stands, since greening that one can bring a villager.
        // When none is in reach, any cell that can be greened is taken, which moves the border on
        // towards one.
        CMapData next =
            Stage::findCell([&](const CMapData& c) { return greenable(c) && c.characterPositionNo != 0; });
        if (next.id == 0)
            next = Stage::findCell(greenable);
        if (next.id == 0)
            break;
        stage.greenByTheRules(next);
    }
    // and ask for goods of kinds the player has found.
    for (const CItemData::Category category : {CItemData::Food, CItemData::Nature, CItemData::Industry,
                                               CItemData::Entertainment, CItemData::Medicine})
    {
        // One good of each category is enough for an order of that kind to be possible. Each
        // category has to hold at least one item, because front() is called without a check.
        const CItemData first = CDatabase::sharedDatabaseItem()->getDataListByCategory(category).front();
        CSavedataUtility::sharedSavedataItem()->addGet(first.id, 1);
        CSavedataUtility::sharedSavedataItem()->setNew(first.id, false);
    }
    // Rested after the greening.
    CSavedataUser* user = CSavedataUtility::sharedSavedataUser();
    user->setStamina(user->getStaminaMax());
    CSavedataOrder* orders = CSavedataUtility::sharedSavedataOrder();
    // Slots count from 1, so 0 can stand for "no order yet"; both loops test it and end together
    // on the first open slot.
    uint32_t id = 0;
    for (int hour = 0; hour < 24 && id == 0; ++hour)
    {
        // Moves the orders on by an hour, then looks through the slots, for up to a day. Stopping
        // at the first open order keeps it from being moved on again before the window shows it.
        CSavedataUtility::sharedInstance()->updateOrders(3600);
        for (uint32_t slot = 1; slot <= CSavedataOrder::kSlotCount && id == 0; ++slot)
        {
            if (orders->getUnit(slot).getState() == OrderState::kOpen)
                id = slot;
        }
    }
    if (id == 0)
        return nullptr;
    const CSavedataOrder::Unit unit = orders->getUnit(id);
    CSavedataItem* items = CSavedataUtility::sharedSavedataItem();
    items->addGet(unit.item, 1);
    // Chooses the stock on one side of the order or the other: for 6 asked it is 8 or 3, for 5 it
    // is 7 or 2, for 1 it is 3 or 0. Half is always below a quantity of 1 or more, so the short
    // case stays short.
    items->setStock(unit.item, deliverable ? unit.quantity + 2 : unit.quantity / 2);
    // The map is entered after the stock is set, so the order window opens on the final numbers.
    CMapScene* scene = stage.map();
    if (scene == nullptr)
        return nullptr;
    scene->onOrderSelected(id, nullptr);
    stage.settle(40);
    return Stage::shown<COrderWindow>();
}

// The first town of map 1, revived and rested, its first request open; the answer and another good in stock.
CMapData townWithRequest()
{
    // Searches the map's cells for a village (object type 1) by its anchor cell, the one that
    // stands for an object covering several cells. The order of the tests matters: the village
    // database is asked only once the cell is known to hold a village. Callers must check for id
    // 0.
    const CMapData town = Stage::findCell(
        [](const CMapData& c)
        {
            return c.objectType == 1 && c.isAnchor &&
                   CDatabase::sharedDatabaseVillage()->getData(unsigned(c.objectId)).isTown();
        });
    if (town.id == 0)
        return town;
    const unsigned village = unsigned(town.objectId);
    CSavedataUtility* save = CSavedataUtility::sharedInstance();
    // A town that is already revived is left alone, so the function can run on any save past the
    // tutorial.
    if (!CSavedataUtility::sharedSavedataVillage()->isRevived(village))
        save->reviveVillage(village);
    // Clears the town's waiting time, so that its request can be open at once.
    CSavedataUtility::sharedSavedataVillage()->setEventTime(village, 0);
    const CQuestData request = save->getCurrentQuest(village);
    CSavedataItem* items = CSavedataUtility::sharedSavedataItem();
    // Stocks the right answer and one wrong good. The wrong one is item 1, or item 2 when 1 is the
    // answer: answer 5 gives 5 and 1, answer 1 gives 1 and 2. quest() works out its wrong good by
    // the same rule, and the two have to stay alike.
    for (const unsigned item : {request.answerId, request.answerId == 1 ? 2u : 1u})
    {
        items->addGet(item, 1);
        // Raises an empty stock to 1 and leaves a larger one as it is, so giving the good is
        // possible without taking anything from the save.
        items->setStock(item, std::max(1u, items->getStock(item)));
    }
    return town;
}

// A town's answered request read again over its page: a revived town's first request, answered.
engine::Node* villageQuest(Stage& stage)
{
    const CMapData town = townWithRequest();
    const std::vector<CQuestData> quests =
        CDatabase::sharedDatabaseQuest()->getDataListByVillage(unsigned(town.objectId));
    // Covers both ways of having nothing to show, no town on the map or a town without requests,
    // before front() is used below.
    if (town.id == 0 || quests.empty())
        return nullptr;
    // Marked as answered before the menu is built, because the town's page offers a request for
    // reading again once it has been cleared.
    CSavedataUtility::sharedSavedataQuest()->setCleared(quests.front().id, true);
    auto* villages = dynamic_cast<CVillageMenu*>(menu(stage, CMainMenu::kVillage));
    if (villages == nullptr)
        return nullptr;
    villages->openDetailWindow(CDatabase::sharedDatabaseVillage()->getData(unsigned(town.objectId)));
    stage.settle(40);
    auto* page = Stage::shown<CVillageDetailWindow>();
    if (page == nullptr)
        return nullptr;
    page->openQuestWindow(quests.front());
    stage.settle(40);
    return Stage::shown<CQuestWindow>();
}

// How far quest() goes: None stops with the request on the screen, the other two go on to give the
// good that is the answer or the one that is not.
enum class Answer
{
    None,
    Right,
    Wrong,
};

// The town's request as a tap on the town opens it; then, when answered, the item given from the book.
engine::Node* quest(Stage& stage, Answer answer)
{
    // A map without a town and a town without a request are both caught by the request's id being
    // 0.
    const CMapData town = townWithRequest();
    const CQuestData request = CSavedataUtility::sharedInstance()->getCurrentQuest(unsigned(town.objectId));
    if (request.id == 0)
        return nullptr;
    CMapScene* scene = stage.map();
    if (scene == nullptr)
        return nullptr;
    // The map is moved to the town first, so that the window opens over the town it speaks for.
    stage.bringIntoView(town);
    scene->onQuestSelected(unsigned(town.objectId));
    stage.settle(40);
    auto* window = Stage::shown<CQuestWindow>();
    if (window == nullptr || answer == Answer::None)
        return window;
    // The button closes nothing for good: it sends the player to the item book, which is then the
    // HUD's item, and the request waits for what is picked there.
    stage.tapNode(window->getLayer()->getActionButton());
    stage.settle(40);
    auto* book = dynamic_cast<CItemMenu*>(stage.cockpit()->getItem());
    if (book == nullptr)
        return nullptr;
    // Has to name a good that townWithRequest() stocked, or the give button would have nothing to
    // give. With answer 5 the wrong good is 1; with answer 1 it is 2.
    const unsigned given = answer == Answer::Right ? request.answerId : request.answerId == 1 ? 2u : 1u;
    book->onItemSelected(CDatabase::sharedDatabaseItem()->getData(given));
    stage.settle(40);
    auto* detail = Stage::shown<CItemDetailWindow>();
    if (detail == nullptr)
        return nullptr;
    stage.tapNode(detail->getLayer()->getGiveButton());
    stage.settle(60);
    // Looked up again rather than reusing the first pointer, since the book and the item's page
    // have been on the screen in between.
    return Stage::shown<CQuestWindow>();
}

// The first shrine of the maps, revived; its last offering a known festival in stock, or nothing offered yet.
engine::Node* shrine(Stage& stage, bool offered)
{
    CMapData cell;
    unsigned mapNo = 0;
    // Goes through the maps from 1 and ends with the first that holds a shrine (object type 3);
    // the map's number is kept beside the cell, because cell and map have to match below.
    for (unsigned m = 1; m <= CDatabase::getMapCount() && cell.id == 0; ++m)
    {
        const std::vector<CMapData> found = CDatabase::sharedDatabaseMap(m)->getObjectMapData(3, 0, true);
        if (!found.empty())
        {
            cell = found.front();
            mapNo = m;
        }
    }
    if (cell.id == 0)
        return nullptr;
    const unsigned id = unsigned(cell.objectId);
    // Has to come before stage.map(), which opens the map the save names; otherwise the shrine's
    // cell would be shown on a map it does not belong to.
    CSavedataUtility::sharedSavedataUser()->setMap(mapNo);
    CSavedataShrine* shrines = CSavedataUtility::sharedSavedataShrine();
    shrines->setEnabled(id, true);
    if (offered)
    {
        for (const CComboData& festival : CDatabase::sharedDatabaseCombo()->getDataList())
        {
            // Takes the first festival with exactly three goods, since the loop below fills slots
            // 0, 1 and 2 from it. Others are skipped, and the break after the first match keeps a
            // second from overwriting the slots.
            if (festival.items.size() != 3)
                continue;
            for (unsigned slot = 0; slot < 3; ++slot)
            {
                const unsigned item = festival.items[slot];
                CSavedataUtility::sharedSavedataItem()->addGet(item, 1);
                // The goods are stocked as well as offered, so the festival can be started from
                // the window.
                CSavedataUtility::sharedSavedataItem()->setStock(item, 4);
                shrines->setItem(id, slot, item);
            }
            // Makes the festival a known one, which the shrine names and which the list in
            // festivals() has to show.
            CSavedataUtility::sharedSavedataCombo()->setState(festival.id, ComboState::kHeld);
            break;
        }
    }
    CMapScene* scene = stage.map();
    if (scene == nullptr)
        return nullptr;
    scene->showShrineWindow(cell);
    stage.settle(40);
    return Stage::shown<CShrineWindow>();
}

engine::Node* festivals(Stage& stage)
{
    // Starts from the shrine with an offering, so that at least one festival is known when the
    // list opens.
    auto* window = dynamic_cast<CShrineWindow*>(shrine(stage, true));
    if (window == nullptr)
        return nullptr;
    // The list's button: the frame's one control button besides OK.
    for (engine::Node* child : window->getLayer()->getWindowLayer()->getChildren())
    {
        auto* button = dynamic_cast<engine::extension::ControlButton*>(child);
        if (button != nullptr && button != window->getLayer()->getOKButton())
        {
            // Returns right after the tap and does not go on with the loop: opening the list may
            // change the children being walked through.
            stage.tapNode(button);
            stage.settle(40);
            return Stage::shown<CComboWindow>();
        }
    }
    return nullptr;
}

// A tap on an object of map 1 as the player makes it, and the pop it brings up over the field.
engine::Node* tapForPop(Stage& stage, const CMapData& cell, engine::Node* (*pop)(CFieldMap*))
{
    // The cell is looked up by the caller before the map is entered, from the save and the
    // database alone. The pop is fetched through a plain function pointer, so the lambdas passed
    // in cannot capture anything.
    if (cell.id == 0)
        return nullptr;
    CMapScene* scene = stage.map();
    if (scene == nullptr)
        return nullptr;
    stage.tapCell(cell);
    stage.settle(40);
    return pop(scene->getFieldMap());
}

// Leaves towns out, because a tap on a town can open its request instead of the bubble. Needs a
// save with a revived village, which prepare() provides from New upwards or Mid by its ruins.
engine::Node* villageBubble(Stage& stage)
{
    const CMapData village = Stage::findCell(
        [](const CMapData& c)
        {
            return c.objectType == 1 && c.isAnchor &&
                   CSavedataUtility::sharedSavedataVillage()->isRevived(uint32_t(c.objectId)) &&
                   !CDatabase::sharedDatabaseVillage()->getData(unsigned(c.objectId)).isTown();
        });
    return tapForPop(stage, village,
                     [](CFieldMap* field) -> engine::Node* { return field->getVillagePop(); });
}

// Drags the map until the point `where` reads stands at `at`, as near as the map's edges let it; where it
// stands then.
engine::Vec2 dragUntil(Stage& stage, const std::function<engine::Vec2()>& where, engine::Vec2 at)
{
    // Moves in drags of at most 150 on each axis, up to 12 of them, and stops once the point is
    // within 16 of the goal. From x 600 to x 40 at the same height, on a map that follows fully,
    // that is three drags of 150 and one of 110.
    engine::Vec2 point = where();
    for (int i = 0; i < 12 && point.distance(at) > 16.0f; ++i)
    {
        stage.drag(std::clamp(at.x - point.x, -150.0f, 150.0f), std::clamp(at.y - point.y, -150.0f, 150.0f));
        // Read again after each drag instead of being added up, because an edge of the map can
        // stop it short. The caller gets the place really reached, which may differ from `at`.
        point = where();
    }
    return point;
}

// 饭团村 tapped where it stands: as the map opens after the tutorial, by the screen's right edge, or with the
// map first dragged until the village's top-left cell stands at `at`.
engine::Node* riceBallVillageBubble(Stage& stage, std::optional<engine::Vec2> at)
{
    constexpr unsigned kRiceBallVillage = 31;
    if (!CSavedataUtility::sharedSavedataVillage()->isRevived(kRiceBallVillage))
        CSavedataUtility::sharedInstance()->reviveVillage(kRiceBallVillage);
    CMapScene* scene = stage.map();
    if (scene == nullptr)
        return nullptr;
    // The first cell found is the village's anchor on map 1; front() relies on the village being
    // there.
    const CMapData village =
        CDatabase::sharedDatabaseMap(1)->getObjectMapData(1, kRiceBallVillage, true).front();
    CFieldMap* field = scene->getFieldMap();
    const auto cellAt = [field, &village] { return field->getCellWorldPosition(village); };
    // Without a position the village is tapped where the map opened. With one, the tap goes to the
    // point reached by dragging, so it meets the cell even when the map's edge kept it from `at`.
    const engine::Vec2 cell = at ? dragUntil(stage, cellAt, *at) : cellAt();
    stage.tap(cell.x, cell.y);
    // The map slides the bubble in, and the buttons it sent aside come back.
    stage.settle(90);
    return field->getVillagePop();
}

// Stamina spent below its maximum: "回复" stands out beside the map.
void spendStamina()
{
    // Called before the map is entered, so that the map opens with the heal button already
    // standing out.
    CSavedataUser* user = CSavedataUtility::sharedSavedataUser();
    user->setStamina(user->getStaminaMax() / 2);
}

// The mouse trapped by 饭团村's rocks, tapped with its feet at `at` on the screen: its words over it.
engine::Node* trappedMouseWords(Stage& stage, engine::Vec2 at)
{
    constexpr unsigned kTrappedMouse = 202;
    CMapScene* scene = stage.map();
    if (scene == nullptr)
        return nullptr;
    CFieldMap* field = scene->getFieldMap();
    CCharacter* mouse = nullptr;
    // Characters on the map are kept with their data, and the id picks the mouse out. The sprite
    // is checked as well, since it is what gets tapped below.
    for (const CFieldMap::tMapCharacterUnit& unit : field->getMapCharacters())
    {
        if (unit.mData.id == kTrappedMouse)
            mouse = unit.mpCharacter;
    }
    if (mouse == nullptr || mouse->getSprite() == nullptr)
        return nullptr;
    // Reads the mouse's position anew at each call and turns it from its parent's coordinates into
    // the screen's, so dragUntil() sees how far the last drag really moved it.
    const auto feet = [mouse] { return mouse->getParent()->convertToWorldSpace(mouse->getPosition()); };
    dragUntil(stage, feet, at);
    stage.tapNode(mouse->getSprite());
    // The buttons the tap sent aside come back (a second and their slide), and the words last two seconds,
    // the screen's own settling included.
    stage.settle(60);
    // The words carry the character's id as their tag. Null when they have already gone, which is
    // why the wait before this must stay shorter than they last.
    return field->getMessagePopLayer()->getChildByTag(int(kTrappedMouse));
}

engine::Node* powerSpotBubble(Stage& stage)
{
    const CMapData spot = Stage::findCell([](const CMapData& c) { return c.objectType == 2 && c.isAnchor; });
    // Enabled before the map is entered by tapForPop(). Without a spot the save is left alone, and
    // tapForPop() gives null for the empty cell.
    if (spot.id != 0)
        CSavedataUtility::sharedSavedataPowerSpot()->setEnabled(uint32_t(spot.objectId), true);
    return tapForPop(stage, spot, [](CFieldMap* field) -> engine::Node* { return field->getPowerSpotPop(); });
}

// Needs a ruin still in reach after those prepare() has revived; with none left the cell is empty
// and the result is null.
engine::Node* staminaCost(Stage& stage)
{
    return tapForPop(stage, Stage::ruinInReach(),
                     [](CFieldMap* field) -> engine::Node* { return field->getStaminaCostPop(); });
}

// The quest icon over a rested town with a request.
engine::Node* questIcon(Stage& stage)
{
    const CMapData town = townWithRequest();
    if (town.id == 0 || stage.map() == nullptr)
        return nullptr;
    stage.bringIntoView(town);
    stage.settle(20);
    CFieldMap* field = Stage::shown<CFieldMap>();
    if (field == nullptr)
        return nullptr;
    // Icons are tagged with the id of the object they float over, so this finds the icon of this
    // town and not another's.
    return dynamic_cast<CIconPop*>(field->getIconPopLayer()->getChildByTag(int(town.objectId)));
}

engine::Node* staminaShortage(Stage& stage)
{
    CMapScene* scene = stage.map();
    if (scene == nullptr)
        return nullptr;
    CSavedataUser* user = CSavedataUtility::sharedSavedataUser();
    // Leaves 2, less than the 5 passed on the next line, and calls the scene's own shortage
    // callback, so no action has to be tried on the field.
    user->setStamina(2);
    scene->onStaminaShortage(5);
    stage.settle(40);
    return Stage::shown<CStaminaHealWindow>();
}

// "再生中" pulses from nothing to whole and back: held whole, as a player reads it at the peak.
CWorldMapMenu* holdRestoringWordWhole(CWorldMapMenu* menu)
{
    if (menu == nullptr)
        return nullptr;
    engine::Label* word = menu->getLayer()->getRestoringLabel();
    // Paused before the opacity is set; an action still running would write its own value over it
    // on the next step, and the picture would depend on the moment it was taken. A null menu is
    // passed through, so callers need no check of their own.
    word->getActionManager()->pauseTarget(word);
    word->setOpacity(255);
    return menu;
}

// Opens the world map from the temple's HUD. Category 0 keeps the view it opens with; any other
// value is the tag of the tab to tap.
engine::Node* worldMap(Stage& stage, int category)
{
    stage.temple();
    stage.cockpit()->onButtonPushed(CCockpit::kButtonWorldMap);
    stage.settle(60);
    auto* menu = dynamic_cast<CWorldMapMenu*>(stage.cockpit()->getItem());
    if (menu == nullptr || category == 0)
        return holdRestoringWordWhole(menu);
    std::function<engine::Node*(engine::Node*)> find = [&](engine::Node* node) -> engine::Node*
    {
        // Asks for a control button as well as the tag, because tags are plain numbers and another
        // kind of node in the layer may carry the same one.
        if (dynamic_cast<engine::extension::ControlButton*>(node) != nullptr && node->getTag() == category)
            return node;
        for (engine::Node* child : node->getChildren())
        {
            if (engine::Node* found = find(child))
                return found;
        }
        return nullptr;
    };
    engine::Node* tab = find(menu->getLayer());
    if (tab == nullptr)
        return nullptr;
    stage.tapNode(tab);
    stage.settle(30);
    return holdRestoringWordWhole(menu);
}

engine::Node* restartQuestion(Stage& stage)
{
    engine::Director::getInstance()->replaceScene(CTitleScene::create());
    CTitleScene* title = nullptr;
    for (int i = 0; i < 300 && title == nullptr; ++i)
    {
        // The new scene takes over in a later step, so the running scene is asked for again after
        // each one until it is the title.
        stage.settle(1);
        title = dynamic_cast<CTitleScene*>(engine::Director::getInstance()->getRunningScene());
    }
    if (title == nullptr)
        return nullptr;
    // Lets the title finish its entrance, so that the restart button is in place when it is
    // tapped.
    stage.settle(120);
    stage.tapNode(title->getLayout()->getRestartButton());
    stage.settle(30);
    stage.tap(320.0f, 480.0f); // the second page, with the buttons
    stage.settle(40);
    return Stage::shown<CMessageWindow>();
}

// Feathers bought in the temple while it builds the map ahead, then the HUD's map button: the map without
// the ads.
engine::Node* mapAfterPurchase(Stage& stage)
{
    // The order of the two tests matters: the purchase is granted only with the temple up, since
    // the change has to reach a map the temple is already preparing.
    if (stage.temple() == nullptr || !CPurchaseManager::grantPurchase(CPurchaseManager::getProductId(1)))
        return nullptr;
    // Uses the HUD's button and not Stage::map(), which would create a map scene of its own and
    // pass by the one under test. The reading and settling below are those Stage::map() does.
    stage.cockpit()->onButtonPushed(CCockpit::kButtonMap);
    if (stage.reachReady<CMapScene>() == nullptr)
        return nullptr;
    stage.readAll();
    stage.settle(60);
    return nullptr;
}

// A save edited by hand past anything the game gives (feathers, people, hearts, stamina, experience, a
// festival of 1e38 seconds at rate 3e38), read by a new start: the temple, then the map, every number at
// its cap.
engine::Node* mapEditedSave(Stage& stage)
{
    CSavedataUtility* save = CSavedataUtility::sharedInstance();
    // Writes the untouched save out first, so that the edits below go over a complete one; without
    // it there is nothing to start a new game from, and the recipe ends.
    if (!save->save(true))
        return nullptr;
    // Takes a section's present fields, replaces the given numbers and keeps the rest, then
    // encodes the text as the game does. Keys not yet in the section are added.
    const auto edit = [](CSavedataBase* section, const std::map<std::string, double>& numbers)
    {
        savedatatext::FieldMap fields;
        section->writeFields(fields);
        for (const auto& [key, number] : numbers)
            fields[key] = picojson::value(number);
        const std::string text = savedatatext::encode(fields);
        // The edited text goes to the key-value store and to the section's file, so the load below
        // finds the same numbers in both and neither can bring the old ones back.
        engine::UserDefault::getInstance()->setStringForKey(section->getFileName().c_str(), text);
        engine::FileUtils::writeFileAtomically(section->getFilePath(), text.data(), text.size());
    };
    edit(save->getSavedataUser(), {{"wing", 1e38},
                                   {"population", 1e38},
                                   {"goddess", 1e38},
                                   {"staminamax", 1e38},
                                   {"stamina", 1e38},
                                   {"exp", 1e38}});
    edit(save->getSavedataShrine(), {{"time_1", 1e38}, {"rate_1", 3e38}});
    engine::UserDefault::getInstance()->flush();
    // Makes the sections anew before loading, as a start of the game does, so no value held in
    // memory survives beside the edited ones. Section pointers taken before this are not to be
    // used after it.
    save->createParts();
    save->load();
    // The titles that many people earn were earned in earlier play: none slides over the bar.
    stage.earnTitlesQuietly();
    if (stage.temple() == nullptr)
        return nullptr;
    stage.map();
    return nullptr;
}

// For scenes without a readiness check: replaces the running scene with the one the caller has
// created and lets it run 120 steps. Always returns null, so a table entry can end with this call.
engine::Node* scene(Stage& stage, engine::Scene* next)
{
    engine::Director::getInstance()->replaceScene(next);
    stage.settle(120);
    return nullptr;
}

// The name entry once the guide's first talk has been read through (a tap a step) and the name box is up.
CNameEntryWindow* nameEntry(Stage& stage)
{
    scene(stage, CNameEntryScene::create());
    stage.settle(120);
    // Looks for the box before each tap, so no tap is made once it is up, and gives up after 20 if
    // the talk never ends.
    for (int tap = 0; tap < 20 && Stage::shown<CNameEntryWindow>() == nullptr; ++tap)
    {
        stage.tap(320.0f, 160.0f);
        stage.settle(40);
    }
    stage.settle(30);
    return Stage::shown<CNameEntryWindow>();
}

} // namespace

// Builds the list on the first call and keeps it for the whole run. Entries give the name, the
// group, the save, the recipe and the sentence; the step that leaves the screen and the last flag
// are written only where they differ from the defaults. Names must stay unique and use letters,
// digits and hyphens, because testNameOf() turns them into test names and replaces hyphens alone.
const std::vector<Screen>& table()
{
    static const std::vector<Screen> screens = {
        // ---- scenes
        {"title-first-start", "scenes", Save::Fresh,
         [](Stage& s)
         {
             // prepare() has already reached the title for a Fresh save, so the recipe just lets
             // its entrance finish.
             s.settle(180);
             return nullptr;
         },
         "the title with its logo and the start button", nullptr, false},
        {"title-after-ending", "scenes", Save::Cleared,
         [](Stage& s) { return scene(s, CTitleScene::create()); },
         "the title with the restart button beside the start", nullptr, false},
        {"name-entry", "scenes", Save::Fresh, [](Stage& s) { return nameEntry(s); },
         "the guide under the name box, its field and its button"},
        {"name-entry-typing", "scenes", Save::Fresh,
         [](Stage& s) -> engine::Node*
         {
             auto* names = nameEntry(s);
             if (names == nullptr)
                 return nullptr;
             s.tapNode(names->getLayout()->getEditBox());
             s.settle(40); // the still falls where the caret shows, between its blinks
             return names;
         },
         "the name box while the keyboard is up: the caret after the name"},
        {"name-entry-confirm", "windows", Save::Fresh,
         [](Stage& s) -> engine::Node*
         {
             auto* names = nameEntry(s);
             if (names == nullptr)
                 return nullptr;
             s.tapNode(names->getLayout()->getCloseButton());
             s.settle(40);
             return Stage::shown<CMessageWindow>();
         },
         "the name's confirmation alone: the name box gives way to it while it stands"},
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
        {"map-trial", "scenes", Save::Mid,
         [](Stage& s)
         {
             // The trial is put into the save before the map is entered: prepared, then reset,
             // then given its level, so the reset cannot wipe the level out.
             CSavedataUtility::sharedInstance()->prepareMission();
             CSavedataMission* trial = CSavedataUtility::sharedSavedataMission();
             trial->reset();
             trial->setLevel(1);
             // All five hearts, the row at its longest beside the banner.
             CSavedataUtility::sharedSavedataUser()->setGoddess(5);
             s.map();
             return nullptr;
         },
         "map 1 while the goddess's trial runs: its countdown on the banner, five hearts beside it", nullptr,
         false},
        {"map-after-purchase", "scenes", Save::Mid, mapAfterPurchase,
         "map 1 entered from the temple after feathers were bought there: no banner, the HUD's top bar at "
         "the very top",
         nullptr, false},
        {"map-edited-save", "scenes", Save::Mid, mapEditedSave,
         "map 1 on a save edited past every cap: 9999 feathers, 9,999,999,999 people, five hearts, full "
         "stamina",
         nullptr, false},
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
        {"item-book-new", "menus", Save::Mid,
         [](Stage& s)
         {
             // Goods just found, of two kinds: their tabs and buttons wear NEW.
             CSavedataItem* items = CSavedataUtility::sharedSavedataItem();
             for (const CItemData::Category category : {CItemData::Food, CItemData::Industry})
             {
                 // Takes the last good of each category, since prepare() hands out goods from the
                 // front and a Mid save stops after six.
                 const CItemData last =
                     CDatabase::sharedDatabaseItem()->getDataListByCategory(category).back();
                 items->addGet(last.id, 1);
                 items->setNew(last.id, true);
             }
             return menu(s, CMainMenu::kItem);
         },
         "the item book with goods just found: NEW on their tabs and on their buttons"},
        {"item-detail", "menus", Save::Late, itemDetail, "one item's page over the item book", closeHud},
        {"villages", "menus", Save::Mid, [](Stage& s) { return menu(s, CMainMenu::kVillage); },
         "the revived villages"},
        {"village-detail", "menus", Save::Mid, villageDetail, "one village's page over the list", closeHud},
        {"village-quest", "menus", Save::Mid, villageQuest,
         "a town's answered request read again over its page"},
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
        {"information-no-browser", "menus", Save::Mid, otherGameNotOpened,
         "the information after a tap on another game's icon that no browser could open: the toast says why"},
        {"ability-unlock-question", "menus", Save::Late, unlockQuestion,
         "the question before the rock-breaking ability is unlocked, its closing mark on the line it closes"},
        {"world-map-new-game", "menus", Save::New, [](Stage& s) { return worldMap(s, 0); },
         "the world map with the first area open"},
        {"world-map-late-game", "menus", Save::Late, [](Stage& s) { return worldMap(s, 0); },
         "the world map with areas open and their shares"},
        {"world-map-recovery", "menus", Save::Late,
         [](Stage& s) { return worldMap(s, CWorldMapMenuLayer::kCategoryRecovery); },
         "each open area's green share, 0% where nothing is green yet"},

        // ---- windows
        {"level-up", "windows", Save::Mid,
         [](Stage& s)
         {
             // Before levelUp(), so that the ad service is in place when the window is built.
             withAdStandIns();
             return levelUp(s);
         },
         "the level reached and what it brings, the sponsor's rectangle under its caption"},
        {"level-up-no-ads", "windows", Save::Mid,
         [](Stage& s)
         {
             // Also before levelUp(); the window then has no advertisement to make room for.
             CSavedataUtility::sharedSavedataConfig()->setAd(false);
             return levelUp(s);
         },
         "the level-up window after ads were bought away"},
        {"notification-question", "windows", Save::Mid, notificationQuestion,
         "the temple's question about notifications, second page: whole words on lines that fit the box"},
        {"rewarded-video", "scenes", Save::Mid, rewardedVideo,
         "the rewarded video's stand-in: a titled panel counting its seconds down", nullptr, false},
        {"title-restart-question", "windows", Save::Cleared, restartQuestion,
         "the restart question's second page with its two buttons"},
        {"save-failed", "windows", Save::Mid, saveFailed,
         "the notice that progress cannot be saved and why, over the temple", nullptr, false},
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
        {"stamina-shortage", "map", Save::Mid, staminaShortage,
         "stamina too low for the action, and the offer to restore it"},
        {"order-deliverable", "map", Save::Mid, [](Stage& s) { return order(s, true); },
         "a villager's order with the goods in stock, its give button enabled"},
        {"order-short", "map", Save::Mid, [](Stage& s) { return order(s, false); },
         "a villager's order with too few goods in stock, its give button greyed"},
        {"quest-request", "map", Save::Mid, [](Stage& s) { return quest(s, Answer::None); },
         "a town's request and the button to choose a good"},
        {"quest-right", "map", Save::Mid, [](Stage& s) { return quest(s, Answer::Right); },
         "the town's thanks for the right good"},
        {"quest-wrong", "map", Save::Mid, [](Stage& s) { return quest(s, Answer::Wrong); },
         "the town's disappointment at the wrong good"},
        {"shrine-offering", "map", Save::Late, [](Stage& s) { return shrine(s, true); },
         "the shrine with a known festival's goods offered and in stock"},
        {"shrine-empty", "map", Save::Late, [](Stage& s) { return shrine(s, false); },
         "the shrine with nothing offered yet, no festival to start"},
        {"festivals", "map", Save::Late, festivals, "the festival list opened from the shrine"},
        {"village-bubble", "map", Save::Mid, villageBubble,
         "a revived village's name and its goods over the field", nullptr, false},
        {"village-bubble-right", "map", Save::New,
         [](Stage& s) { return riceBallVillageBubble(s, std::nullopt); },
         "饭团村's bubble as the map opens after the tutorial, the village by the right edge: the map slides "
         "it in",
         nullptr, false},
        {"village-bubble-left", "map", Save::New,
         [](Stage& s) { return riceBallVillageBubble(s, engine::Vec2(40.0f, 420.0f)); },
         "饭团村's bubble with the village dragged to the left edge: the map slides it in", nullptr, false},
        {"village-bubble-bottom", "map", Save::New,
         [](Stage& s) { return riceBallVillageBubble(s, engine::Vec2(200.0f, 250.0f)); },
         "饭团村's bubble with the village just over the HUD's bottom bar", nullptr, false},
        {"power-spot-bubble", "map", Save::Mid, powerSpotBubble,
         "a revived power spot's bubble over the field", nullptr, false},
        {"village-bubble-right-heal", "map", Save::New,
         [](Stage& s)
         {
             // Has to come first, because the next call enters the map and the heal button must be
             // there when the bubble looks for room.
             spendStamina();
             return riceBallVillageBubble(s, std::nullopt);
         },
         "饭团村's bubble by the right edge with stamina spent: the bubble keeps clear of \"回复\"", nullptr,
         false},
        {"mouse-words-heal", "map", Save::New,
         [](Stage& s)
         {
             spendStamina();
             return trappedMouseWords(s, engine::Vec2(480.0f, 500.0f));
         },
         "the trapped mouse's words with stamina spent, the mouse just under \"回复\": "
         "the words keep clear of it",
         nullptr, false},
        {"stamina-cost", "map", Save::Mid, staminaCost, "the cost of reviving a ruin, over the ruin", nullptr,
         false},
        {"quest-icon", "map", Save::Mid, questIcon, "the request's icon over a rested town", nullptr, false},
        {"refused-tap", "map", Save::Mid, refusedTap, "the red cross on desert out of reach that was tapped",
         nullptr, false},
        {"talk-map-guide", "windows", Save::Mid, [](Stage& s) { return talkOnMap(s, 29); },
         "the guide's talk on the map, her portrait beside her name", nullptr, false},
        {"talk-map-goddess", "windows", Save::Mid, [](Stage& s) { return talkOnMap(s, 6); },
         "the goddess's talk on the map, her portrait beside her name", nullptr, false},
    };
    return screens;
}

// Gives pointers into the list that table() keeps. They stay valid for the whole run, since that
// list is never changed after it is built.
std::vector<const Screen*> allScreens()
{
    std::vector<const Screen*> out;
    // By reference: a copy made for each round would leave pointers to objects that are gone when
    // the round ends.
    for (const Screen& screen : table())
        out.push_back(&screen);
    return out;
}

// GoogleTest allows letters, digits and underscores in test names, so "map-mid-game" becomes
// "map_mid_game". Two names that differ only in a hyphen and an underscore would become the same.
std::string testNameOf(const Screen* screen)
{
    std::string name = screen->name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

} // namespace screens
