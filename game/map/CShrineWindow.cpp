/*
 * Lets the player lay items in a shrine's slots, previews the festival they would bring and offers
 * them. The layer keeps the slots in mUnits and works out the combination, rate and duration from
 * them. The window drives the layer each frame in one of two modes: with no festival it repeats
 * held plus and minus buttons, and with one running it refreshes the remaining time once a second.
 * An accepted offering goes from the layer to the window, which announces a newly found
 * combination before starting the festival. Call setup before show, which reads the shrine's time.
 */
#include "game/map/CShrineWindow.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/Utils.h"
#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "game/common/NodeUtility.h"
#include "game/common/SoundEffect.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseCombo.h"
#include "game/data/CDatabaseItem.h"
#include "game/hud/CCockpit.h"
#include "game/map/CComboWindow.h"
#include "game/map/CMapScene.h"
#include "game/map/CNewComboWindow.h"
#include "game/menu/CItemMenu.h"
#include "game/savedata/CSavedataCombo.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/TutorialTalks.h"
#include "game/services/CQuoraxSound.h"
#include "game/ui/CBaseScene.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

namespace
{

constexpr float kBlinkSeconds = 0.75f;

const engine::Color3B kBlack(0, 0, 0);
const engine::Color3B kRed(255, 0, 0);
const engine::Color3B kOutOfStock(255, 127, 64);
const char* const kChooseItemTitle = "选择道具";

uint32_t stockOf(unsigned itemId)
{
    return CSavedataUtility::sharedSavedataItem()->getStock(itemId);
}

// Seconds left of the shrine's festival; the code below takes any value above zero as a festival
// in progress.
float shrineTime(unsigned shrineId)
{
    return CSavedataUtility::sharedSavedataShrine()->getTime(shrineId);
}

std::string formatRate(float rate)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(rate));
    return text;
}

std::string bracketed(const std::string& name)
{
    return "【" + name + "】";
}

const char* shrineName(unsigned shrineId)
{
    // Shrine ids count from 1, so entry 0 is empty; an id of 5 or more falls outside the table and
    // also gives an empty name.
    static const char* const names[] = {"", "朱雀神社", "白虎神社", "青龙神社", "玄武神社"};
    return shrineId < sizeof names / sizeof names[0] ? names[shrineId] : "";
}

// Keeps a node alive for as long as a callback holds the pointer.
std::shared_ptr<engine::Node> hold(engine::Node* node)
{
    // Taken before the shared_ptr exists, so that its deleter gives back exactly this one
    // reference. The node must not be null.
    node->retain();
    return std::shared_ptr<engine::Node>(node, [](engine::Node* held) { held->release(); });
}

} // namespace

// --- CShrineWindowLayer ---

CShrineWindowLayer::CShrineWindowLayer() : mUnits(kSlotCount) {}

bool CShrineWindowLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this || assignFrameMember(name, node))
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpNameLabel);
    QX_LB_MEMBER(name, node, mpComboNameLabel);
    QX_LB_MEMBER(name, node, mpBonusLabel);
    QX_LB_MEMBER(name, node, mpBonusTimeLabel);
    QX_LB_MEMBER(name, node, mpActiveLabel);
    QX_LB_MEMBER(name, node, mpItemNode);
    QX_LB_MEMBER(name, node, mpOKButton);
    return true;
}

layoutreader::SEL_ControlHandler CShrineWindowLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                                const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CShrineWindowLayer::onOKButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CShrineWindowLayer::onItemButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CShrineWindowLayer::onPlusButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CShrineWindowLayer::onMinusButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CShrineWindowLayer::onComboButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CShrineWindowLayer::onCloseButtonPushed);
    return nullptr;
}

void CShrineWindowLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    // The item menu hides the window for a while: touches then go past it.
    listenInsideFrame(true);
}

void CShrineWindowLayer::onShown()
{
    CSavedataUtility::sharedInstance()->showTutorialTalk(TutorialTalk::kShrine);
}

engine::Node* CShrineWindowLayer::getSlotNode(unsigned index) const
{
    // The layout tags each slot node with its index; slotOf goes the other way, from a pressed
    // button to its parent's tag.
    return mpItemNode->getChildByTag(static_cast<int>(index));
}

uint32_t CShrineWindowLayer::initialCount(const CItemData& item)
{
    return stockOf(item.id) != 0 ? 1u : 0u;
}

void CShrineWindowLayer::setup(unsigned shrineId)
{
    mpNameLabel->setString(shrineName(shrineId));
    const CSavedataShrine* shrine = CSavedataUtility::sharedSavedataShrine();
    for (unsigned i = 0; i < kSlotCount; ++i)
    {
        const unsigned itemId = shrine->getItem(shrineId, i);
        if (itemId != 0)
        {
            mUnits[i].item = CDatabase::sharedDatabaseItem()->getData(itemId);
            mUnits[i].count = initialCount(mUnits[i].item);
        }
    }
    updateCombo();
    // Set here because updateParameters returns before it reaches the name when a festival is
    // running.
    mpComboNameLabel->setString(bracketed(mCombo.name));
    // Has to come before updateParameters, which uses it to ask whether this shrine has a
    // festival.
    mShrineId = shrineId;
    updateParameters();
}

void CShrineWindowLayer::setItems(const std::vector<unsigned>& itemIds)
{
    for (unsigned i = 0; i < kSlotCount; ++i)
    {
        // Cleared first, so a list shorter than the slots leaves the rest empty; ids beyond
        // kSlotCount are ignored.
        resetUnit(i);
    }
    for (size_t k = 0; k < itemIds.size() && k < kSlotCount; ++k)
    {
        mUnits[k].item = CDatabase::sharedDatabaseItem()->getData(itemIds[k]);
        mUnits[k].count = initialCount(mUnits[k].item);
    }
    updateParameters();
}

void CShrineWindowLayer::resetUnit(unsigned index)
{
    if (index < kSlotCount)
    {
        // The whole unit is replaced, so a held button's state and timer go along with the item
        // and the count.
        mUnits[index] = tItemUnit();
    }
}

void CShrineWindowLayer::placeItem(unsigned index, const CItemData& item)
{
    if (index < kSlotCount)
    {
        mUnits[index].item = item;
        mUnits[index].count = initialCount(item);
    }
    updateParameters();
}

void CShrineWindowLayer::plusUnitItem(unsigned index)
{
    tItemUnit& unit = mUnits[index];
    // Also corrects a count the stock has fallen below: 3 chosen with 2 left becomes 2, not 4.
    unit.count = std::min(unit.count + 1, stockOf(unit.item.id));
}

void CShrineWindowLayer::minusUnitItem(unsigned index)
{
    // Stops at 1, since emptying a slot is not done here, and leaves 0 alone, so the unsigned
    // count can't wrap.
    if (mUnits[index].count >= 2)
    {
        --mUnits[index].count;
    }
}

void CShrineWindowLayer::updateItemCount(float dt)
{
    bool changed = false;
    for (unsigned i = 0; i < kSlotCount; ++i)
    {
        tItemUnit& unit = mUnits[i];
        if (unit.pushState == Push::kNone)
        {
            unit.pushTime = 0.0f;
            continue;
        }
        unit.pushTime += dt;
        // The press itself already moved the count once in pushCountButton; the delay separates a
        // tap from a hold.
        if (unit.pushTime < kRepeatDelay)
        {
            continue;
        }
        // Not reset: once armed, the count moves every frame until the button is let go.
        if (unit.pushState == Push::kPlus)
        {
            plusUnitItem(i);
        }
        else
        {
            minusUnitItem(i);
        }
        changed = true;
    }
    // One refresh for all slots together. The combination isn't looked up again, as the counts
    // change only the duration.
    if (changed)
    {
        updateItemButtons(false);
        updateBonusTimeLabel();
    }
}

// Draws the slots from mUnits. With locked set, for a running festival, a filled slot shows just
// its picture and no slot answers to a tap.
void CShrineWindowLayer::updateItemButtons(bool locked)
{
    char text[32];
    for (unsigned i = 0; i < kSlotCount; ++i)
    {
        engine::Node* slot = getSlotNode(i);
        if (slot == nullptr)
        {
            continue;
        }
        auto* itemButton =
            dynamic_cast<engine::extension::ControlButton*>(slot->getChildByTag(kItemButtonTag));
        engine::Node* plus = slot->getChildByTag(kPlusButtonTag);
        engine::Node* minus = slot->getChildByTag(kMinusButtonTag);
        auto* picture = dynamic_cast<engine::Sprite*>(slot->getChildByTag(kPictureTag));
        auto* count = dynamic_cast<engine::Label*>(slot->getChildByTag(kCountTag));
        engine::Node* plate = slot->getChildByTag(kCountPlateTag);
        const tItemUnit& unit = mUnits[i];
        // An empty slot asks for an item rather than showing a blank frame over an empty count plate.
        itemButton->setTitleForState(unit.item.id == 0 && !locked ? kChooseItemTitle : "",
                                     engine::extension::Control::State::NORMAL);
        if (unit.item.id == 0)
        {
            picture->setVisible(false);
            count->setVisible(false);
            plate->setVisible(false);
            plus->setVisible(false);
            minus->setVisible(false);
            // An empty slot stays tappable while unlocked, because that tap opens the item menu to
            // fill it.
            itemButton->setEnabled(!locked);
            continue;
        }
        picture->setVisible(true);
        setSpriteFrameByName(picture, unit.item.getImageFileName());
        if (locked)
        {
            count->setVisible(false);
            plate->setVisible(false);
            plus->setVisible(false);
            minus->setVisible(false);
            itemButton->setEnabled(false);
            continue;
        }
        const uint32_t stock = stockOf(unit.item.id);
        std::snprintf(text, sizeof text, "%u/%u", unit.count, stock);
        count->setString(text);
        count->setColor(stock != 0 ? engine::Color3B::WHITE : kOutOfStock);
        count->setVisible(true);
        plate->setVisible(true);
        // The buttons follow the limits of plusUnitItem and minusUnitItem: at 1 of 5 only plus
        // shows, at 5 of 5 only minus, at 1 of 1 or 0 of 0 neither.
        plus->setVisible(unit.count < stock);
        minus->setVisible(unit.count > 1);
        itemButton->setEnabled(true);
    }
}

bool CShrineWindowLayer::areAllUnitsFilled() const
{
    for (const tItemUnit& unit : mUnits)
    {
        if (!unit.isFilled())
        {
            return false;
        }
    }
    return true;
}

void CShrineWindowLayer::updateCombo()
{
    std::vector<unsigned> ids;
    ids.reserve(kSlotCount);
    for (const tItemUnit& unit : mUnits)
    {
        // Empty slots go in as 0, so the list has one entry per slot and keeps their order.
        ids.push_back(unit.item.id);
    }
    mCombo = CDatabase::sharedDatabaseCombo()->findComboData(ids);
}

void CShrineWindowLayer::updateParameters()
{
    CSavedataShrine* shrine = CSavedataUtility::sharedSavedataShrine();
    // The saved time decides between two views: above zero the slots are locked and the countdown
    // shows, otherwise the player can edit them and sees what they would bring.
    if (shrine->getTime(mShrineId) > 0.0f)
    {
        mpActiveLabel->setVisible(true);
        // Each call starts a new endless blink, so the earlier one must be stopped or they would
        // fight over the opacity.
        mpActiveLabel->stopAllActions();
        mpActiveLabel->setOpacity(0);
        mpActiveLabel->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::FadeTo::create(kBlinkSeconds, 255), engine::FadeTo::create(kBlinkSeconds, 0), nullptr)));
        updateTime();
        updateItemButtons(true);
        // A running festival shows the rate saved with it, not the one of the combination now in
        // the slots.
        mpBonusLabel->setString(formatRate(shrine->getRate(mShrineId)));
        mpOKButton->setVisible(false);
        return;
    }
    // Comes before the labels, as calculateComboTime works from mCombo.baseTime.
    updateCombo();
    mpActiveLabel->stopAllActions();
    mpActiveLabel->setVisible(false);
    mpOKButton->setVisible(true);
    updateItemButtons(false);
    updateBonusTimeLabel();
    if (!areAllUnitsFilled())
    {
        mpComboNameLabel->setString("【没有祭典】");
        mpComboNameLabel->setColor(kBlack);
        mpBonusLabel->setString("-");
        mpOKButton->setEnabled(false);
        return;
    }
    // A combination not yet held keeps its name secret in red, but its rate and duration are
    // shown. Id 0 is exempt and shows the name that came with it.
    if (mCombo.id != 0 && CSavedataUtility::sharedSavedataCombo()->getState(mCombo.id) != ComboState::kHeld)
    {
        mpComboNameLabel->setString("【？？？祭典】");
        mpComboNameLabel->setColor(kRed);
    }
    else
    {
        mpComboNameLabel->setString(bracketed(mCombo.name));
        mpComboNameLabel->setColor(kBlack);
    }
    mpBonusLabel->setString(formatRate(mCombo.rate));
    mpOKButton->setEnabled(true);
}

void CShrineWindowLayer::updateTime()
{
    mpBonusTimeLabel->setString(formatTime(engine::saturatingCast<int>(shrineTime(mShrineId))));
}

void CShrineWindowLayer::updateBonusTimeLabel()
{
    mpBonusTimeLabel->setString(
        areAllUnitsFilled() ? formatTime(engine::saturatingCast<int>(calculateComboTime())) : "-");
}

unsigned CShrineWindowLayer::calculateComboTime() const
{
    unsigned extra = 0;
    for (const tItemUnit& unit : mUnits)
    {
        // The first unit of a slot adds nothing and each further one adds 5 %: counts of 3 and 2
        // give 2 + 1 = 3 extras and a factor of 1.15. The test also keeps a count of 0 from
        // wrapping in the subtraction.
        if (unit.count >= 2)
        {
            extra += unit.count - 1;
        }
    }
    // Single precision on purpose: 1800 s with one extra unit gives 1889, as the festival has always lasted.
    const float factor = static_cast<float>(extra) * 0.05f + 1.0f;
    return engine::saturatingCast<unsigned>(static_cast<float>(mCombo.baseTime) * factor);
}

void CShrineWindowLayer::onOKButtonPushed(engine::Ref* /*sender*/,
                                          engine::extension::Control::EventType /*event*/)
{
    if (!mReady || mpWindow == nullptr)
    {
        return;
    }
    std::array<CSavedataUtility::Offering, kSlotCount> offerings;
    std::vector<unsigned> offered(kSlotCount, 0u);
    for (unsigned i = 0; i < kSlotCount; ++i)
    {
        offerings[i] = {mUnits[i].item.id, mUnits[i].count};
        offered[i] = mUnits[i].item.id;
    }
    // The save data has the last word: on a refusal the window isn't told, so no announcement or
    // festival follows.
    if (!CSavedataUtility::sharedInstance()->offerToShrine(mShrineId, offerings, mCombo.rate,
                                                           static_cast<float>(calculateComboTime())))
    {
        // The stock fell short since the slots were set: they show what there is now.
        for (tItemUnit& unit : mUnits)
        {
            unit.count = std::min(unit.count, stockOf(unit.item.id));
        }
        updateParameters();
        return;
    }
    mpWindow->onOKButtonPushed(mCombo, offered);
}

bool CShrineWindowLayer::slotOf(engine::Ref* sender, unsigned& index)
{
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (button == nullptr || button->getParent() == nullptr)
    {
        return false;
    }
    const int tag = button->getParent()->getTag();
    // A parent without a valid slot tag is refused, which keeps the index within mUnits; index is
    // written only on success.
    if (tag < 0 || tag >= static_cast<int>(kSlotCount))
    {
        return false;
    }
    index = static_cast<unsigned>(tag);
    return true;
}

void CShrineWindowLayer::onItemButtonPushed(engine::Ref* sender,
                                            engine::extension::Control::EventType /*event*/)
{
    unsigned index = 0;
    if (!mReady || mpWindow == nullptr || !slotOf(sender, index))
    {
        return;
    }
    playSE(SoundEffect::kClick);
    mpWindow->chooseItem(index);
}

void CShrineWindowLayer::onPlusButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event)
{
    pushCountButton(sender, event, Push::kPlus);
}

void CShrineWindowLayer::onMinusButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event)
{
    pushCountButton(sender, event, Push::kMinus);
}

void CShrineWindowLayer::pushCountButton(engine::Ref* sender, engine::extension::Control::EventType event,
                                         Push state)
{
    using Event = engine::extension::Control::EventType;
    unsigned index = 0;
    if (!mReady || !slotOf(sender, index))
    {
        return;
    }
    tItemUnit& unit = mUnits[index];
    switch (event)
    {
    // Sliding back onto the button counts as a new press: one step at once, then the repeat in
    // updateItemCount after the delay.
    case Event::TOUCH_DOWN:
    case Event::DRAG_ENTER:
        unit.pushState = state;
        playSE(SoundEffect::kClick);
        if (state == Push::kPlus)
        {
            plusUnitItem(index);
        }
        else
        {
            minusUnitItem(index);
        }
        break;
    // Leaving or releasing the button, or a cancelled touch, ends the repeat; otherwise
    // updateItemCount would go on changing the count with no finger on it.
    case Event::DRAG_EXIT:
    case Event::TOUCH_UP_INSIDE:
    case Event::TOUCH_UP_OUTSIDE:
    case Event::TOUCH_CANCEL:
        unit.pushState = Push::kNone;
        unit.pushTime = 0.0f;
        break;
    default:
        break;
    }
    updateItemButtons(false);
    updateBonusTimeLabel();
}

void CShrineWindowLayer::onComboButtonPushed(engine::Ref* /*sender*/,
                                             engine::extension::Control::EventType /*event*/)
{
    if (mReady && mpWindow != nullptr)
    {
        mpWindow->onComboButtonPushed();
    }
}

// --- CShrineWindow ---

CShrineWindow* CShrineWindow::create()
{
    return make();
}

bool CShrineWindow::init()
{
    // The item menu hides the window for a while: taps then go past it.
    return initWithLayout("CShrineWindow", true);
}

void CShrineWindow::setup(unsigned shrineId)
{
    mpLayer->setup(shrineId);
    mShrineId = shrineId;
}

void CShrineWindow::show()
{
    mpLayer->show();
    scheduleUpdate();
    // Picks the starting mode, so a window opened during a festival counts down from the first
    // frame and needs no switch in update.
    mFestivalRunning = shrineTime(mShrineId) > 0.0f;
}

void CShrineWindow::update(float dt)
{
    if (!mFestivalRunning)
    {
        mpLayer->updateItemCount(dt);
        // The start is noticed from the saved time, so it does not matter which path started the
        // festival.
        if (shrineTime(mShrineId) > 0.0f)
        {
            mFestivalRunning = true;
        }
        return;
    }
    mSecondTimer += dt;
    if (mSecondTimer < 1.0f)
    {
        return;
    }
    // Taking off 1 instead of clearing keeps the remainder: 1.02 s leaves 0.02 s for the next
    // second, and the ticks don't drift.
    mSecondTimer -= 1.0f;
    mpLayer->updateTime();
    if (shrineTime(mShrineId) <= 0.0f)
    {
        for (unsigned i = 0; i < CShrineWindowLayer::kSlotCount; ++i)
        {
            // The slots are emptied before the refresh, which then shows them unlocked and ready
            // for the next offering.
            mpLayer->resetUnit(i);
        }
        mpLayer->updateParameters();
        mFestivalRunning = false;
    }
}

void CShrineWindow::dismiss()
{
    mpLayer->dismiss();
    unscheduleUpdate();
}

CCockpit* CShrineWindow::getCockpit() const
{
    // The map scene set on the window goes first; otherwise the running scene is asked, and a
    // scene of another type gives null.
    if (mpMapScene != nullptr)
    {
        return mpMapScene->getCockpit();
    }
    auto* scene = dynamic_cast<CBaseScene*>(engine::Director::getInstance()->getRunningScene());
    return scene != nullptr ? scene->getCockpit() : nullptr;
}

void CShrineWindow::chooseItem(unsigned index)
{
    CCockpit* cockpit = getCockpit();
    CItemMenu* menu = CItemMenu::create();
    // Tested before anything is hidden, so a failure leaves the window as it was.
    if (cockpit == nullptr || menu == nullptr || index >= CShrineWindowLayer::kSlotCount)
    {
        return;
    }
    menu->setMode(CItemMenu::kModeOffering);
    CShrineWindowLayer* layer = mpLayer;
    menu->setItemDecidedCallback(
        [this, layer, index](const CItemData& item)
        {
            layer->placeItem(index, item);
            if (CCockpit* hud = getCockpit())
            {
                hud->dismissItem(false);
            }
        });
    // Undoes the hiding at the end of chooseItem; without it the window would stay invisible after
    // the menu closes.
    menu->setCloseCallback(
        [this, layer]
        {
            layer->setVisible(true);
            setVisible(true);
        });
    menu->setDismissAnimated(false);
    std::vector<CItemData> placed;
    for (const CShrineWindowLayer::tItemUnit& unit : layer->getUnits())
    {
        if (unit.item.id != 0)
        {
            placed.push_back(unit.item);
        }
    }
    menu->setSelectedItems(placed);
    cockpit->showItem(menu, true);
    // Hidden rather than dismissed, so the slots and their counts are still there when the window
    // returns.
    layer->setVisible(false);
    setVisible(false);
}

void CShrineWindow::onComboButtonPushed()
{
    playSE(SoundEffect::kClick);
    CComboWindow* list = CComboWindow::create();
    if (list == nullptr || getParent() == nullptr)
    {
        return;
    }
    list->setup();
    // With a festival running the list gets no callback, so choosing from it can't change the
    // locked slots.
    if (shrineTime(mShrineId) <= 0.0f)
    {
        CShrineWindowLayer* layer = mpLayer;
        list->setCallback(
            [layer, list](std::vector<unsigned> itemIds)
            {
                playSE(SoundEffect::kClick);
                layer->setItems(itemIds);
                list->dismiss();
            });
    }
    getParent()->addChild(list);
    list->show();
}

void CShrineWindow::onOKButtonPushed(const CComboData& combo, const std::vector<unsigned>& items)
{
    if (!mpLayer->isReady())
    {
        return;
    }
    playSE(SoundEffect::kClick);
    CSavedataUtility::sharedInstance()->updatePopulationRate();
    CSavedataCombo* combos = CSavedataUtility::sharedSavedataCombo();
    if (combo.id == 0 || combos->getState(combo.id) == ComboState::kHeld)
    {
        startFestival(items);
        return;
    }
    // Recorded before the announcement is created, so the find counts even when it can't be
    // announced.
    combos->setState(combo.id, ComboState::kHeld);
    CNewComboWindow* announcement = CNewComboWindow::create();
    if (announcement == nullptr || getParent() == nullptr)
    {
        // Nothing to announce with: the festival starts all the same.
        startFestival(items);
        return;
    }
    announcement->setup(combo, items);
    // The festival starts when the announcement closes. hold keeps this window alive until the
    // callback is dropped, because startFestival is called through a plain this; items is copied,
    // as the reference may be gone by then.
    announcement->setCloseCallback([shrine = hold(this), this, items] { startFestival(items); });
    getParent()->addChild(announcement);
    announcement->show();
    // It stays ready underneath, so that its dismissal works once the announcement closes.
    setVisible(false);
    playSE(SoundEffect::kCall);
}

void CShrineWindow::startFestival(const std::vector<unsigned>& items)
{
    // Without a map scene only the window closes; the offering itself was made earlier, in the
    // layer's onOKButtonPushed.
    if (mpMapScene != nullptr)
    {
        mpMapScene->startFestival(items);
    }
    dismiss();
}
