/*
 * Runs the HUD around one layer, at most one current menu, a mode and the kinds of the left and
 * right buttons. Presses arrive in onButtonPushed(), which opens or closes a menu or changes the
 * scene and then tells the scene. setMode() picks the buttons for the mode; a menu may override
 * them while it is open, and dismissItem() brings them back by running setMode() again. Counters
 * are copied from the save data when an update method is called, while the pop effects add to what
 * the layer already shows.
 */
#include "game/hud/CCockpit.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/controls/ControlButton.h"
#include "engine/core/Log.h"
#include "engine/core/Utils.h"
#include "engine/platform/FileUtils.h"
#include "game/common/NodeUtility.h"
#include "game/common/SoundEffect.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseRummyMission.h"
#include "game/hud/CCockpitItem.h"
#include "game/hud/CCockpitLayer.h"
#include "game/hud/CHudLinks.h"
#include "game/hud/CPopEffect.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataRummyMission.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/services/CQuoraxSound.h"
#include "game/services/GameSettings.h"
#include "game/services/PlatformBridge.h"
#include "game/ui/CBaseScene.h"
#include "game/ui/CInstantMessageWindow.h"
#include "game/ui/CProgressBar.h"
#include "game/ui/CSceneLinks.h"
#include "game/ui/CTutorialArrow.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

namespace
{

// What a bottom button opens: a menu (main menu, world map) or a scene (map, temple); null without a link.
CCockpitItem* createMenu(unsigned kind)
{
    const CHudLinks& links = CHudLinks::get();
    if (kind == CCockpit::kButtonMainMenu && links.newMainMenu)
    {
        return links.newMainMenu();
    }
    if (kind == CCockpit::kButtonWorldMap && links.newWorldMapMenu)
    {
        return links.newWorldMapMenu();
    }
    return nullptr;
}

engine::Scene* createScene(unsigned kind)
{
    const CSceneLinks& links = CSceneLinks::get();
    if (kind == CCockpit::kButtonMap && links.newMapScene)
    {
        return links.newMapScene();
    }
    if (kind == CCockpit::kButtonTemple && links.newTempleScene)
    {
        return links.newTempleScene();
    }
    return nullptr;
}

// The short link to the game's store page that ends a shared snapshot.
std::string getStorePageLink()
{
    return "https://itunes.apple.com/app/id" + gamesettings::get(gamesettings::kStoreAppId);
}

} // namespace

CCockpit::CCockpit() = default;
CCockpit::~CCockpit() = default;

CCockpit* CCockpit::create()
{
    auto* cockpit = new (std::nothrow) CCockpit();
    if (cockpit == nullptr)
    {
        return nullptr;
    }
    if (!cockpit->init())
    {
        delete cockpit;
        return nullptr;
    }
    // The caller gets an autoreleased cockpit and has to add it to a parent or retain it to keep
    // it.
    cockpit->autorelease();
    return cockpit;
}

bool CCockpit::init()
{
    if (!engine::Node::init())
    {
        return false;
    }
    mpLayer = CCockpitLayer::createFromLB("CCockpitLayer");
    // Without its layer the cockpit fails to init and create() deletes it, which is why the other
    // methods use mpLayer unchecked.
    if (mpLayer == nullptr)
    {
        return false;
    }
    mpLayer->setCockpit(this);
    addChild(mpLayer);
    return true;
}

// ---- Menus
// ----------------------------------------------------------------------------------------------------

void CCockpit::showItem(CCockpitItem* item, bool animated)
{
    if (item == nullptr)
    {
        return;
    }
    // Swapping menus reaches the scene as another opened call, with no closed call between the
    // two.
    if (mpItem != nullptr)
    {
        CCockpitItem* old = mpItem;
        // Cleared before dismiss(), so that when the old menu reports back through
        // onItemDismissed() it is no longer the current one and cannot clear the new menu's
        // pointer.
        mpItem = nullptr;
        old->dismiss(true);
    }
    if (mpScene != nullptr)
    {
        mpScene->onCockpitMenuOpened();
    }
    item->setCockpit(this);
    addChild(item, kItemZOrder);
    mpItem = item;
    item->show(animated);
    // A kind of 0 leaves that button as it is. In map mode, a menu giving kButtonClose on the left
    // and 0 on the right changes the left button and keeps the temple button. mMode stays
    // untouched, so closing the menu can restore both.
    if (item->getLeftButtonKind() != 0)
    {
        mLeftKind = item->getLeftButtonKind();
    }
    if (item->getRightButtonKind() != 0)
    {
        mRightKind = item->getRightButtonKind();
    }
    updateButtonImages();
    updateNewBadge();
}

void CCockpit::dismissItem(bool animated)
{
    if (mpItem == nullptr)
    {
        return;
    }
    if (mpScene != nullptr)
    {
        // The scene hears of the closing while the menu is still current and in the tree.
        mpScene->onCockpitMenuClosed(animated);
    }
    CCockpitItem* item = mpItem;
    // Must be null before setMode(), which takes a current menu out of the tree at once and would
    // cut an animated dismissal short.
    mpItem = nullptr;
    item->dismiss(animated);
    setMode(mMode);
}

// A touch beside the menu counts as a press of the close button: same click, same dismissal, and
// the scene is told kButtonClose afterwards.
void CCockpit::onItemBackgroundTouched()
{
    if (mpItem == nullptr)
    {
        return;
    }
    playSE(SoundEffect::kClick);
    dismissItem(mpItem->isDismissAnimated());
    if (mpScene != nullptr)
    {
        mpScene->onCockpitButtonPushed(kButtonClose);
    }
}

void CCockpit::onItemShown(CCockpitItem* /*item*/) {}

void CCockpit::onItemDismissed(CCockpitItem* item)
{
    if (item == nullptr)
    {
        return;
    }
    // A menu replaced by showItem() or closed by dismissItem() is no longer current here; it is
    // only taken out of the tree.
    if (item == mpItem)
    {
        mpItem = nullptr;
    }
    item->removeFromParent();
}

// ---- Counters
// ---------------------------------------------------------------------------------------------------

void CCockpit::updateExp(bool animated)
{
    // Sets the gauge to the saved total, replacing whatever popExpIcon() has added up on the
    // layer, and refreshes feathers and stamina along with it.
    mpLayer->setExp(CSavedataUtility::sharedSavedataUser()->getExp(), animated);
    updateWing();
    updateStamina();
}

void CCockpit::updateWing()
{
    mpLayer->setWingCount(CSavedataUtility::sharedSavedataUser()->getWing());
}

void CCockpit::updateStamina()
{
    const CSavedataUser* user = CSavedataUtility::sharedSavedataUser();
    mpLayer->setStamina(user->getStamina(), user->getStaminaMax());
    mpLayer->setStaminaTime(CSavedataUtility::sharedInstance()->getStaminaFullTime());
}

void CCockpit::updatePopulation()
{
    mpLayer->setPopulation(CSavedataUtility::sharedSavedataUser()->getPopulation());
}

void CCockpit::updateGoddessPoint(bool animated)
{
    mpLayer->setGoddessPoint(CSavedataUtility::sharedSavedataUser()->getGoddess(), animated);
}

void CCockpit::startGoddessChargeMotion()
{
    const unsigned count = CSavedataUtility::sharedSavedataUser()->getGoddess();
    // The layer is given the index of the last charge, so 3 charges address index 2. With none,
    // count - 1 would wrap around to a huge unsigned number.
    if (count >= 1)
    {
        mpLayer->startGoddessChargeMotion(count - 1);
    }
}

void CCockpit::stopGoddessChargeMotion()
{
    const unsigned count = CSavedataUtility::sharedSavedataUser()->getGoddess();
    // The index comes from the saved count at this moment, so stop the motion before the count
    // changes: started at 3 charges, a stop at 2 would address index 1, not 2.
    if (count >= 1)
    {
        mpLayer->stopGoddessChargeMotion(count - 1);
    }
}

void CCockpit::popExpIcon(unsigned amount, const engine::Vec2& position)
{
    CExpPopEffect* effect = CExpPopEffect::create();
    if (effect == nullptr)
    {
        return;
    }
    addChild(effect);
    effect->setup(amount, position);
    CCockpitLayer* layer = mpLayer;
    effect->show(
        [layer](unsigned value)
        {
            // Adds to the gauge's target and not to the save data, so values arriving one after
            // another add up: from a target of 100, two calls with 5 give 105 and then 110.
            layer->setExp(layer->getExpTarget() + value, true);
            if (layer->mpExpGauge != nullptr)
            {
                layer->mpExpGauge->flash();
            }
        });
}

void CCockpit::popWingIcon(unsigned count, const engine::Vec2& position)
{
    CWingPopEffect* effect = CWingPopEffect::create();
    if (effect == nullptr)
    {
        return;
    }
    addChild(effect);
    effect->setup(count, position);
    CCockpitLayer* layer = mpLayer;
    // With 10 shown, 3 arriving and 11 saved, the layer shows 11, not 13.
    effect->show(
        [layer](unsigned value)
        {
            // Feathers spent while the icons fly are never shown back.
            layer->setWingCount(
                std::min(layer->getWingCount() + value, CSavedataUtility::sharedSavedataUser()->getWing()));
        });
}

// ---- Visibility and the rest
// ------------------------------------------------------------------------------------

void CCockpit::showTopNode()
{
    mpLayer->mpTopNode->setVisible(true);
}

void CCockpit::hideTopNode()
{
    mpLayer->mpTopNode->setVisible(false);
}

void CCockpit::showSnapButton()
{
    mpLayer->mpSnapNode->setVisible(true);
}

void CCockpit::hideSnapButton()
{
    mpLayer->mpSnapNode->setVisible(false);
}

void CCockpit::showRummyButton()
{
    mpLayer->mpRummyNode->setVisible(true);
}

void CCockpit::hideRummyButton()
{
    mpLayer->mpRummyNode->setVisible(false);
}

void CCockpit::showGoddessNode()
{
    mpLayer->mpGoddessNode->setVisible(true);
}

void CCockpit::hideGoddessNode()
{
    mpLayer->mpGoddessNode->setVisible(false);
}

void CCockpit::setupTopNodePosition()
{
    mpLayer->setupTopNodePosition();
}

void CCockpit::setButtonsEnabled(bool enabled)
{
    // Covers the two bottom buttons only; the snapshot and rummy buttons keep their state.
    mpLayer->mpLeftButton->setEnabled(enabled);
    mpLayer->mpRightButton->setEnabled(enabled);
}

engine::Node* CCockpit::getWindowNode() const
{
    return mpLayer->mpWindowNode;
}

void CCockpit::showTutorialArrow(const engine::Vec2& position)
{
    // The old arrow goes first, so a second call moves the hint and does not leave two on screen.
    if (mpTutorialArrow != nullptr)
    {
        mpTutorialArrow->removeFromParent();
        mpTutorialArrow = nullptr;
    }
    mpTutorialArrow = CTutorialArrow::create();
    if (mpTutorialArrow != nullptr)
    {
        addChild(mpTutorialArrow);
        // The fingertip on the given point, so the hint points at the control there.
        mpTutorialArrow->show(position - CTutorialArrow::tipOffset());
    }
}

const char* CCockpit::getButtonImageName(unsigned kind)
{
    // The order must follow the button kinds, which count from 1: kind 4 reads entry 3,
    // "button_worldmap". Kind 0 and anything above 5 give null.
    static const char* const NAMES[] = {"button_menu", "button_map", "button_temple", "button_worldmap",
                                        "button_close"};
    return kind >= 1 && kind <= 5 ? NAMES[kind - 1] : nullptr;
}

void CCockpit::updateButtonImages()
{
    mpLayer->setLeftButtonImage(getButtonImageName(mLeftKind));
    mpLayer->setRightButtonImage(getButtonImageName(mRightKind));
}

// Decides the badge from mpItem and mMode, so both must be up to date before the call. It stays
// hidden while a menu is open, before the basic tutorial is done and in any mode other than map or
// temple.
void CCockpit::updateNewBadge()
{
    CSavedataUtility* save = CSavedataUtility::sharedInstance();
    bool visible = false;
    if (mpItem == nullptr && save->isBasicTutorialDone())
    {
        if (mMode == kModeMap)
        {
            const unsigned current = save->getPlayedMapNo();
            // Maps count from 1, and the walk ends at the first hit. With 3 maps, the player on 2
            // and map 3 newly opened, 1 fails, 2 is skipped as the current map and 3 turns the
            // badge on.
            for (unsigned map = 1; map <= CDatabase::getMapCount() && !visible; ++map)
            {
                visible = map != current && save->isMapNewlyOpened(map);
            }
        }
        else if (mMode == kModeTemple)
        {
            visible = save->getSavedataItem()->hasNew() || save->hasBonusReady() ||
                      save->getSavedataVillage()->hasNewTown() || save->hasNewAvailableUpgrade();
        }
    }
    mpLayer->mpNewNode->setVisible(visible);
}

void CCockpit::updateRummyMissionBadge()
{
    CSavedataUtility* save = CSavedataUtility::sharedInstance();
    bool visible = false;
    if (save->isBasicTutorialDone())
    {
        const unsigned map = save->getPlayedMapNo();
        // Walked in place: the map scene refreshes the badge at every clock step.
        for (const CRummyMissionData& mission : CDatabase::sharedDatabaseRummyMission()->getRows())
        {
            if (mission.map != map)
            {
                continue;
            }
            // A mission counts when its condition is reported met but its saved record does not
            // have it as cleared yet. The record is asked first, so recorded missions skip the
            // second check, and one match is enough.
            if (!save->getSavedataRummyMission()->isCleared(mission.id) &&
                save->isRummyMissionCleared(mission.id))
            {
                visible = true;
                break;
            }
        }
    }
    mpLayer->mpRummyMissionNewNode->setVisible(visible);
}

// The press is carried out first and the scene told afterwards, even when no menu or scene could
// be made. An unknown kind only clicks and is passed on.
void CCockpit::onButtonPushed(unsigned kind)
{
    playSE(SoundEffect::kClick);
    switch (kind)
    {
    case kButtonMainMenu:
    case kButtonWorldMap:
        openMenu(kind);
        break;
    case kButtonMap:
    case kButtonTemple:
        changeScene(kind);
        break;
    case kButtonClose:
        if (mpItem != nullptr)
        {
            dismissItem(mpItem->isDismissAnimated());
        }
        break;
    default:
        break;
    }
    if (mpScene != nullptr)
    {
        mpScene->onCockpitButtonPushed(kind);
    }
}

void CCockpit::openMenu(unsigned kind)
{
    CCockpitItem* item = createMenu(kind);
    // Checked before showItem(), so a kind without a menu leaves the open one standing.
    if (item == nullptr)
    {
        engine::log("Cockpit: no menu for button kind %u", kind);
        return;
    }
    showItem(item, true);
}

void CCockpit::changeScene(unsigned kind)
{
    engine::Scene* next = createScene(kind);
    if (next == nullptr)
    {
        engine::log("Cockpit: no scene for button kind %u", kind);
        return;
    }
    if (mpScene != nullptr)
    {
        mpScene->changeScene(next);
    }
}

void CCockpit::onSnapButtonPushed()
{
    // The scene is told before the capture is requested, so what it changes on screen in
    // onSnapshot() can still get into the picture.
    if (mpScene != nullptr)
    {
        mpScene->onSnapshot();
    }
    playSE(SoundEffect::kClick);
    shareSnapshot();
}

void CCockpit::shareSnapshot()
{
    captureScreenshot();
    // The capture is written when the frame's commands run: share a moment later.
    runAction(engine::Sequence::create(
        engine::DelayTime::create(0.1f),
        engine::CallFunc::create(
            []
            {
                const float rate = CSavedataUtility::sharedInstance()->getTotalRecoveryRate().first;
                // The rate is a fraction of one: 0.5 is shared as 50%.
                const auto percent = engine::saturatingCast<unsigned>(rate * 100.0f);
                char text[160];
                // The buffer holds only the message, cut to 159 bytes and a terminator if it ever
                // grew longer; the store link is joined on afterwards as a string and cannot be
                // cut by it.
                std::snprintf(text, sizeof text,
                              "再生了都是沙漠的惑星%u%%！\n【Zembrilla】for iPhone/Android\n", percent);
                // The path has to name the file captureScreenshot() writes. When sharing reports
                // failure, the player gets a short message instead.
                if (!shareOnTwitter(text + getStorePageLink(),
                                    engine::FileUtils::getInstance()->getWritablePath() + "screenshot.jpg"))
                {
                    CInstantMessageWindow::show(kNoShareMessage, 0.0f, 2.0f);
                }
            }),
        nullptr));
}

void CCockpit::onRummyButtonPushed()
{
    playSE(SoundEffect::kClick);
    // If no one has set this link, the press makes the click and nothing more.
    if (const auto& open = CHudLinks::get().openRummyMissions)
    {
        open(CSavedataUtility::getCurrentMapNo(), mpScene, getWindowNode());
    }
}

void CCockpit::setMode(unsigned mode)
{
    // A menu still open is dropped at once, without its dismissal and without telling the scene;
    // dismissItem() is the way to close one with both.
    if (mpItem != nullptr)
    {
        mpItem->removeFromParent();
        mpItem = nullptr;
    }
    // Any other mode leaves the button kinds as they are.
    if (mode == kModeTemple)
    {
        mLeftKind = kButtonMainMenu;
        mRightKind = kButtonMap;
    }
    else if (mode == kModeMap)
    {
        mLeftKind = kButtonWorldMap;
        mRightKind = kButtonTemple;
    }
    // Stored before the refreshes below, because updateNewBadge() reads it.
    mMode = mode;
    updateButtonImages();
    updateNewBadge();
    updateRummyMissionBadge();
    setupTopNodePosition();
}
