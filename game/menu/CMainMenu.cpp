/*
 * Turns a press on one of the main menu's buttons into the next HUD menu. The layout binds each
 * button to a handler of CMainMenuLayer, which passes a kind constant through push to
 * CMainMenu::onButtonPushed; that creates the matching menu and hands it to the cockpit. Sharing
 * and ranking leave this path early, as they open no HUD menu. The marks for new things are set
 * once while the layout loads, from the shared save data. Presses have an effect only after
 * CMainMenu::init has given the layer its menu.
 */
#include "game/menu/CMainMenu.h"
#include "game/common/CreateUtility.h"

#include "engine/platform/Application.h"
#include "engine/platform/Touch.h"
#include "game/common/NodeUtility.h"
#include "game/common/SoundEffect.h"
#include "game/hud/CCockpit.h"
#include "game/menu/CAchievementMenu.h"
#include "game/menu/CConfigMenu.h"
#include "game/menu/CInformationMenu.h"
#include "game/menu/CItemMenu.h"
#include "game/menu/CShopMenu.h"
#include "game/menu/CStatusMenu.h"
#include "game/menu/CUpgradeMenu.h"
#include "game/menu/CVillageMenu.h"
#include "game/menu/MenuTouch.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/services/CQuoraxSound.h"
#include "game/services/CRankingManager.h"
#include "game/ui/CAchievementNotification.h"
#include "game/ui/CMessageWindow.h"

// --- CMainMenuLayer ---

bool CMainMenuLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    // Names meant for another target are reported as handled and left alone.
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpWindow);
    QX_LB_MEMBER(name, node, mpUpgradeNewNode);
    QX_LB_MEMBER(name, node, mpVillageNewNode);
    QX_LB_MEMBER(name, node, mpItemNewNode);
    QX_LB_MEMBER(name, node, mpItemProgressNode);
    return true;
}

layoutreader::SEL_ControlHandler CMainMenuLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                            const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CMainMenuLayer::onUpgradeButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CMainMenuLayer::onShopButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CMainMenuLayer::onItemButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CMainMenuLayer::onVillageButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CMainMenuLayer::onAchievementButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CMainMenuLayer::onStatusButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CMainMenuLayer::onConfigButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CMainMenuLayer::onInformationButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CMainMenuLayer::onTwitterButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CMainMenuLayer::onRankingButtonPushed);
    return nullptr;
}

// Each mark is checked for null, so a layout without one of them still loads.
void CMainMenuLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    keepTouchesOnWindow(this, mpWindow);
    // The marks are read once: nothing they depend on changes while the menu is open.
    const CSavedataUtility* save = CSavedataUtility::sharedInstance();
    if (mpUpgradeNewNode != nullptr)
    {
        mpUpgradeNewNode->setVisible(save->hasNewAvailableUpgrade());
    }
    if (mpVillageNewNode != nullptr)
    {
        mpVillageNewNode->setVisible(CSavedataUtility::sharedSavedataVillage()->hasNewTown());
    }
    // Read once for both marks below, which must agree on it.
    const bool itemNew = CSavedataUtility::sharedSavedataItem()->hasNew();
    if (mpItemNewNode != nullptr)
    {
        mpItemNewNode->setVisible(itemNew);
    }
    if (mpItemProgressNode != nullptr)
    {
        // As in the cells of the item book, the new mark wins: with a new item and a ready bonus
        // only mpItemNewNode shows, and this one shows when nothing is new.
        mpItemProgressNode->setVisible(!itemNew && save->hasBonusReady());
    }
}

// The one way from the handlers to the menu. A press before setMainMenu is dropped without a
// sound, since the click is played in onButtonPushed.
void CMainMenuLayer::push(unsigned kind)
{
    if (mpMainMenu != nullptr)
    {
        mpMainMenu->onButtonPushed(kind);
    }
}

// This handler and the ones after it ignore the sender: the kind is fixed by which handler the
// layout names, not by the button's tag. A new button therefore needs a handler, a selector entry,
// a constant and a case in onButtonPushed.
void CMainMenuLayer::onUpgradeButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    push(CMainMenu::kUpgrade);
}

void CMainMenuLayer::onShopButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    push(CMainMenu::kShop);
}

void CMainMenuLayer::onItemButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    push(CMainMenu::kItem);
}

void CMainMenuLayer::onVillageButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    push(CMainMenu::kVillage);
}

void CMainMenuLayer::onAchievementButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    push(CMainMenu::kAchievement);
}

void CMainMenuLayer::onStatusButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    push(CMainMenu::kStatus);
}

void CMainMenuLayer::onConfigButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    push(CMainMenu::kConfig);
}

void CMainMenuLayer::onInformationButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    push(CMainMenu::kInformation);
}

void CMainMenuLayer::onTwitterButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    push(CMainMenu::kTwitter);
}

void CMainMenuLayer::onRankingButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    push(CMainMenu::kRanking);
}

// --- CMainMenu ---

CMainMenu* CMainMenu::create()
{
    return createAutoreleased<CMainMenu>();
}

bool CMainMenu::init()
{
    if (!CCockpitItem::init())
    {
        return false;
    }
    // If the layout cannot be loaded, init fails and no menu without a layer is handed out.
    mpLayer = CMainMenuLayer::createFromLB("CMainMenuLayer");
    if (mpLayer == nullptr)
    {
        return false;
    }
    // The back pointer is set before the layer joins the scene, so that no press finds it null.
    mpLayer->setMainMenu(this);
    getContentLayer()->addChild(mpLayer);
    return true;
}

// Plays the click for whatever kind arrives, then picks the next menu. Cases that open one leave
// it in next and break; the others return before the hand-over at the end.
void CMainMenu::onButtonPushed(unsigned kind)
{
    playSE(SoundEffect::kClick);
    CCockpitItem* next = nullptr;
    switch (kind)
    {
    case kUpgrade:
        next = CUpgradeMenu::create();
        break;
    case kShop:
        next = CShopMenu::create();
        break;
    case kItem:
        if (CItemMenu* items = CItemMenu::create())
        {
            // The mode can follow create because CItemMenu reads it only when an item is pressed.
            // Left at kModeNone, the page would get no give callback and the book could not
            // refresh after a give.
            items->setMode(CItemMenu::kModeBook);
            next = items;
        }
        break;
    case kVillage:
        next = CVillageMenu::create();
        break;
    case kAchievement:
        // Achievements earned since the last check are awarded before the list is built.
        checkAllAchievements();
        next = CAchievementMenu::create();
        break;
    case kStatus:
        next = CStatusMenu::create();
        break;
    case kConfig:
        next = CConfigMenu::create();
        break;
    case kInformation:
        next = CInformationMenu::create();
        break;
    case kTwitter:
        // The same share as the HUD's snapshot button: a button that says "share" should share.
        if (getCockpit() != nullptr)
        {
            getCockpit()->shareSnapshot();
        }
        // Sharing opens no menu, so this one stays.
        return;
    case kRanking:
        showRanking();
        return;
    default:
        // An unknown kind has made its click but changes nothing.
        return;
    }
    // If the next menu could not be created, or this one has no cockpit, the main menu simply
    // stays open.
    if (next != nullptr && getCockpit() != nullptr)
    {
        // The HUD dismisses this menu before it shows the next.
        getCockpit()->showItem(next, true);
    }
}

// Opens the leaderboard if the ranking service is available. Otherwise iPhone players get a
// message, and on other platforms the press ends with its click.
void CMainMenu::showRanking()
{
    CRankingManager* ranking = TSingleton<CRankingManager>::getInstance();
    if (ranking->isAvailable())
    {
        // The current population is reported before the leaderboard opens, so the request to
        // submit it goes out ahead of the one to show the board.
        ranking->reportScore(CRankingManager::kLeaderboardId,
                             CSavedataUtility::sharedSavedataUser()->getPopulation());
        ranking->showLeaderboard();
        return;
    }
    engine::Application* application = engine::Application::getInstance();
    if (application != nullptr && application->getTargetPlatform() == engine::Application::OS_IPHONE)
    {
        // Asks the player to log in to take part in the ranking.
        giveWayTo(CMessageWindow::showMessage("登陆GameCnter，可参加排名！"));
    }
}
