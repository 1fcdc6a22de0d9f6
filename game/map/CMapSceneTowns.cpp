// The map scene's towns and shrines: quests, villagers' orders, festivals and listening to villagers.
// One of the map scene's jobs; CMapScene.cpp lists the others.

#include "game/map/CMapSceneTowns.h"

#include "game/map/CMapScene.h"
#include "game/map/CMapSceneRankUp.h"
#include "game/map/CMapSceneStamina.h"

#include "game/map/CMapSceneShared.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/StringUtils.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/character/CCharacter.h"
#include "game/common/SoundEffect.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseCombo.h"
#include "game/data/CDatabaseMap.h"
#include "game/data/CDatabaseVillage.h"
#include "game/field/CFieldMap.h"
#include "game/hud/CCockpit.h"
#include "game/map/CListenWindow.h"
#include "game/map/COrderWindow.h"
#include "game/map/CShrineWindow.h"
#include "game/menu/CItemMenu.h"
#include "game/menu/CQuestWindow.h"
#include "game/savedata/CSavedataCombo.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataLog.h"
#include "game/savedata/CSavedataOrder.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/TutorialTalks.h"
#include "game/services/CQuoraxSound.h"
#include "game/talk/CTalkWindow.h"
#include "game/ui/CAchievementNotification.h"
#include "game/ui/CInstantMessageWindow.h"

#include <memory>
#include <vector>

using namespace mapscene;

// The field is a reference to the owner's pointer and may still be null when this runs, so the
// methods test it each time they use it.
CMapSceneTowns::CMapSceneTowns(CMapScene& scene, CFieldMap* const& fieldMap, CMapSceneStamina& stamina,
                               CMapSceneRankUp& rankUp)
    : mScene(scene), mpFieldMap(fieldMap), mStamina(stamina), mRankUp(rankUp)
{
}

// The quest runs through callbacks: this request window, then the item book in chooseQuestItem,
// the verdict in answerQuest and the redraw in onQuestAnswerClosed.
void CMapSceneTowns::onQuestSelected(unsigned villageId)
{
    playSE(SoundEffect::kClick);
    const CQuestData quest = save()->getCurrentQuest(villageId);
    CCockpit* cockpit = mScene.getCockpit();
    // Quest id 0 means the village has no current quest. Leaving here, before the menu is reported
    // open, keeps the opened and closed calls paired.
    if (quest.id == 0 || cockpit == nullptr)
    {
        return;
    }
    CQuestWindow* window = CQuestWindow::create();
    if (window == nullptr)
    {
        return;
    }
    mScene.onCockpitMenuOpened();
    window->setup(quest, CQuestWindow::kKindRequest);
    // The quest is captured by value, so the callback does not depend on this local. Closing the
    // window without choosing an item ends the flow and reports the menu closed.
    window->setActionCallback([this, window, quest] { chooseQuestItem(window, quest); });
    window->setCloseCallback([this] { mScene.onCockpitMenuClosed(0); });
    cockpit->getWindowNode()->addChild(window);
    window->show();
}

void CMapSceneTowns::chooseQuestItem(CQuestWindow* request, const CQuestData& quest)
{
    CCockpit* cockpit = mScene.getCockpit();
    CItemMenu* menu = CItemMenu::create();
    // Tested before the request is touched, so if the book cannot be shown the request stays open
    // with its close callback intact.
    if (cockpit == nullptr || menu == nullptr)
    {
        return;
    }
    // The HUD stays hidden: the item book takes over from the request.
    request->setCloseCallback(nullptr);
    request->dismiss();
    menu->setMode(CItemMenu::kModeRequest);
    // The book carries its own copy of the quest, so the item is judged against the quest that was
    // asked, even after the request window is gone.
    menu->setItemDecidedCallback([this, quest](const CItemData& item) { answerQuest(quest, item); });
    cockpit->showItem(menu, true);
}

void CMapSceneTowns::answerQuest(const CQuestData& quest, const CItemData& item)
{
    CCockpit* cockpit = mScene.getCockpit();
    if (cockpit == nullptr)
    {
        return;
    }
    // The book is closed before the quest is checked, so it goes away even when the answer no
    // longer counts.
    cockpit->dismissItem(true);
    // The request may have been answered meanwhile (a second decide during the close): it is answered once.
    if (save()->getCurrentQuest(quest.villageId).id != quest.id)
    {
        return;
    }
    // Opened again for the verdict. Each way on from here ends in onQuestAnswerClosed, which makes
    // the matching closed call.
    mScene.onCockpitMenuOpened();
    const bool right = item.id == quest.answerId;
    // The result is recorded before the verdict window is created, so it does not depend on that
    // window being built or closed.
    if (right)
    {
        save()->completeQuest(quest.id);
    }
    else
    {
        save()->failQuest(quest.id);
    }
    CQuestWindow* window = CQuestWindow::create();
    if (window == nullptr)
    {
        // Without a window nobody would call back, so the closing step is run directly; otherwise
        // the menu would stay reported as open.
        onQuestAnswerClosed(quest.villageId, right);
        return;
    }
    window->setup(quest, right ? CQuestWindow::kKindCorrect : CQuestWindow::kKindWrong);
    window->setCloseCallback([this, villageId = quest.villageId, right]
                             { onQuestAnswerClosed(villageId, right); });
    cockpit->getWindowNode()->addChild(window);
    window->show();
    playSE(right ? SoundEffect::kUpgrade : SoundEffect::kQuestFail);
}

// Runs after the verdict, right or wrong. The village is redrawn both times, but the effect, the
// toast and the rank check belong to a right answer only.
void CMapSceneTowns::onQuestAnswerClosed(unsigned villageId, bool right)
{
    const CDatabaseMap* data = currentMap();
    const std::vector<CMapData> anchors =
        data != nullptr ? data->getObjectMapData(ObjectKind::kVillage, villageId, true) : std::vector<CMapData>();
    if (mpFieldMap != nullptr)
    {
        mpFieldMap->updateObjects(anchors);
    }
    if (right)
    {
        // Without a current map the list is empty, and front() on an empty vector is undefined,
        // hence the test.
        if (mpFieldMap != nullptr && !anchors.empty())
        {
            mpFieldMap->playObjectRecoverEffect(anchors.front());
        }
        const std::string name = CDatabase::sharedDatabaseVillage()->getData(villageId).name;
        CInstantMessageWindow::show(engine::StringUtils::format("发展%s！", name.c_str()), 0.0f, 2.0f);
        save()->showTutorialTalk(TutorialTalk::kQuestRight);
        mRankUp.requestRankCheck(false, false);
    }
    else
    {
        save()->showTutorialTalk(TutorialTalk::kQuestWrong);
    }
    // Comes last and closes what answerQuest opened, so the redraw and the talk are requested
    // while the menu still counts as open.
    mScene.onCockpitMenuClosed(0);
}

void CMapSceneTowns::receiveVillageFeather(const CMapData& cell)
{
    user()->addWing(1);
    // The feather is already credited, so a missing HUD or field costs only the animation, which
    // needs the cell's position from the field.
    if (CCockpit* cockpit = mScene.getCockpit(); cockpit != nullptr && mpFieldMap != nullptr)
    {
        cockpit->popWingIcon(1, mpFieldMap->getCellWorldPosition(cell));
    }
    // A tap on a town gives a feather only when its event time is not above 0, so the time is
    // restarted along with the reward. The village is redrawn afterwards, so that it can pick up
    // the new time.
    save()->restartVillageEventTime(static_cast<unsigned>(cell.objectId));
    if (mpFieldMap != nullptr && currentMap() != nullptr)
    {
        mpFieldMap->updateObjects(
            currentMap()->getObjectMapData(ObjectKind::kVillage, static_cast<unsigned>(cell.objectId), true));
        mpFieldMap->hidePops();
    }
    // Placed 280 below the window height: at a height of 1136 the toast gets 856.
    CInstantMessageWindow::show(engine::StringUtils::format("得到了 %u枚 天使之羽！", 1u),
                                getWindowHeight() - 80.0f - 200.0f, 2.0f);
    CSavedataUtility::sharedSavedataLog()->addHello(1);
    checkAchievementsByKind(AchievementCondition::kGreetings);
    playSE(SoundEffect::kUpgrade);
}

void CMapSceneTowns::onOrderSelected(unsigned orderId, CCharacter* character)
{
    CSavedataOrder* orders = CSavedataUtility::sharedSavedataOrder();
    CCockpit* cockpit = mScene.getCockpit();
    // Only an open order leads to a window, and without a HUD the tap is dropped before the click
    // sound.
    if (orders->getUnit(orderId).getState() != OrderState::kOpen || cockpit == nullptr)
    {
        return;
    }
    playSE(SoundEffect::kClick);
    COrderWindow* window = COrderWindow::create();
    if (window == nullptr)
    {
        return;
    }
    window->setup(orderId);
    // The villager may leave the field while the window is open: hold it until the window goes.
    if (character != nullptr)
    {
        character->retain();
    }
    // Takes over the retain above. However often the callback is copied, the last copy to go
    // releases the villager exactly once. The deleter also runs for a null pointer, so it has to
    // test for it.
    std::shared_ptr<CCharacter> villager(character,
                                         [](CCharacter* held)
                                         {
                                             if (held != nullptr)
                                             {
                                                 held->release();
                                             }
                                         });
    window->setGiveCallback([this, window, orderId, villager]
                            { giveOrder(window, orderId, villager.get()); });
    window->setPassCallback(
        [this, window, orderId]
        {
            // The state is read again at the press, because the order may have been given or have
            // expired since the window opened.
            if (CSavedataUtility::sharedSavedataOrder()->getUnit(orderId).getState() != OrderState::kOpen)
            {
                return;
            }
            save()->clearOrder(orderId);
            window->dismiss(nullptr);
            mScene.updateMapCharacters();
        });
    cockpit->getWindowNode()->addChild(window);
    window->show();
    orders->setActivated(orderId, true);
}

void CMapSceneTowns::giveOrder(COrderWindow* window, unsigned orderId, CCharacter* villager)
{
    // Checked again when taken: a slot that expired or was given meanwhile gives nothing.
    const CSavedataOrder::Unit slot = CSavedataUtility::sharedSavedataOrder()->getUnit(orderId);
    if (slot.getState() != OrderState::kOpen)
    {
        return;
    }
    // Two separate answers: whether the items were handed over, and whether the reward raised the
    // level. Without a delivery the window stays open and nothing is paid or shown.
    bool delivered = false;
    const bool levelUp = save()->completeOrder(orderId, &delivered);
    if (!delivered)
    {
        return;
    }
    // The slot is a copy made before the order was completed, so its hint and experience are still
    // those of this order, whatever completing it did to the stored one.
    const unsigned hint = slot.hint;
    if (CCockpit* cockpit = mScene.getCockpit())
    {
        cockpit->popExpIcon(slot.exp, window->getWindowCenterPoint());
    }
    // The steps are chained so that they follow one another: the clear effect, then the window's
    // dismissal, then the level-up if there was one, and the rumour at the end. The hint travels
    // by value, since this method has long returned by then.
    window->showClearEffect(
        [this, window, levelUp, hint]
        {
            window->dismiss(
                [this, levelUp, hint]
                {
                    if (levelUp)
                    {
                        mScene.onLevelUpped([this, hint] { tellFestivalRumour(hint); });
                    }
                    else
                    {
                        tellFestivalRumour(hint);
                    }
                });
        });
    // Hidden at once, without waiting for the chained effects to finish.
    if (villager != nullptr)
    {
        villager->setVisible(false);
    }
    mScene.updateMapCharacters();
    checkAchievementsByKind(AchievementCondition::kOrders);
    // The reward, the order and the items in one save: a kill never keeps the reward with the order open.
    save()->saveTogether({CSavedataUtility::sharedSavedataUser(), CSavedataUtility::sharedSavedataOrder(),
                          CSavedataUtility::sharedSavedataItem(), CSavedataUtility::sharedSavedataLog()});
    playSE(SoundEffect::kCall);
}

void CMapSceneTowns::tellFestivalRumour(unsigned comboId)
{
    CSavedataCombo* combos = CSavedataUtility::sharedSavedataCombo();
    // A combo id of 0 means the order carried no rumour. Only an unknown festival moves on, so one
    // already hinted at or further along is neither told again nor set back.
    if (comboId == 0 || combos->getState(comboId) != ComboState::kUnknown)
    {
        return;
    }
    // Marked before the talk window is created, so the hint is kept even if the talk cannot be
    // shown.
    combos->setState(comboId, ComboState::kHinted);
    CTalkWindow* talk = CTalkWindow::createOnRunningScene();
    if (talk == nullptr)
    {
        return;
    }
    const std::string name = CDatabase::sharedDatabaseCombo()->getData(comboId).name;
    talk->setup(kGuideCharacter,
                {CTalkWindow::CMessageUnit("拉米", "<username>大人！\n根据惑星居民的传闻，", nullptr),
                 CTalkWindow::CMessageUnit("拉米", "「" + name + "」\n有这样一个祭典拉米！", nullptr)},
                nullptr);
    talk->show(true);
}

void CMapSceneTowns::showShrineWindow(const CMapData& cell)
{
    CCockpit* cockpit = mScene.getCockpit();
    CShrineWindow* window = CShrineWindow::create();
    if (cockpit == nullptr || window == nullptr)
    {
        return;
    }
    // The window gets the scene and then the shrine's id before it is added and shown.
    window->setMapScene(&mScene);
    window->setup(static_cast<unsigned>(cell.objectId));
    cockpit->getWindowNode()->addChild(window);
    window->show();
    playSE(SoundEffect::kClick);
}

void CMapSceneTowns::startFestival(const std::vector<unsigned>& itemIds)
{
    const CDatabaseMap* map = currentMap();
    if (map == nullptr)
    {
        return;
    }
    const std::vector<CMapData> shrines = map->getObjectMapData(ObjectKind::kShrine, 0, true);
    // With no shrine on the map nothing is played, logged or announced.
    if (shrines.empty())
    {
        return;
    }
    if (mpFieldMap != nullptr)
    {
        // The first shrine found takes the offering and is the one redrawn.
        mpFieldMap->playOfferingEffect(shrines.front(), itemIds);
        mpFieldMap->updateShrine(shrines.front());
    }
    CSavedataUtility::sharedSavedataLog()->addShrine(1);
    // Both checks follow the log entry, so they can see this offering counted.
    checkAchievementsByKind(AchievementCondition::kOfferings);
    checkAchievementsByKind(AchievementCondition::kCombos);
    playSE(SoundEffect::kCall);
    CInstantMessageWindow::show("祭典开始了！", 0.0f, 2.0f);
}

void CMapSceneTowns::showListenWindow()
{
    CCockpit* cockpit = mScene.getCockpit();
    CListenWindow* window = CListenWindow::create();
    if (cockpit == nullptr || window == nullptr)
    {
        return;
    }
    cockpit->getWindowNode()->addChild(window);
    window->updateParameters();
    window->setListenCallback([this] { listenOrders(); });
    // Buying is passed on to the stamina job, which owns the way into the shop.
    window->setBuyCallback([this] { mStamina.openShop(); });
    window->show();
}

void CMapSceneTowns::listenOrders()
{
    // Taken only while still affordable and possible: a second press during the close finds nothing to pay
    // for.
    if (!save()->listenToVillagersForWings())
    {
        return;
    }
    if (CCockpit* cockpit = mScene.getCockpit())
    {
        cockpit->updateWing();
    }
    // The villagers and towns change behind a white flash.
    auto refresh = [this]
    {
        // The field is tested when this runs, not when it is scheduled: with the flash, 0.3
        // seconds lie between the two.
        if (mpFieldMap != nullptr)
        {
            mpFieldMap->createMapCharacters();
            if (currentMap() != nullptr)
            {
                mpFieldMap->updateObjects(currentMap()->getObjectMapData(ObjectKind::kVillage, 0, true));
            }
        }
    };
    engine::ui::Scale9Sprite* flash = engine::ui::Scale9Sprite::createWithSpriteFrameName("fade_chip.png");
    if (flash == nullptr)
    {
        // The feathers are already spent, so without the sprite the change is made at once rather
        // than lost.
        refresh();
    }
    else
    {
        flash->setPreferredSize(engine::Size(getDesignWidth(), getWindowHeight()));
        // Anchored and placed at the origin, so that its size covers the full width and height,
        // and transparent until the fade begins.
        flash->setAnchorPoint(engine::Vec2::ZERO);
        flash->setPosition(engine::Vec2::ZERO);
        flash->setOpacity(0);
        mScene.addChild(flash);
        // Fades to full white in 0.3 seconds, swaps the villagers while nothing behind it can be
        // seen, holds for 0.2 and fades out in 0.3, so it removes itself after 0.8 seconds. The
        // final nullptr ends the argument list and must stay last.
        flash->runAction(engine::Sequence::create(
            engine::FadeTo::create(kListenFlashIn, 255), engine::CallFunc::create(refresh),
            engine::DelayTime::create(kListenFlashHold), engine::FadeTo::create(kListenFlashOut, 0),
            engine::RemoveSelf::create(), nullptr));
    }
    mScene.hideMapButtons();
}
