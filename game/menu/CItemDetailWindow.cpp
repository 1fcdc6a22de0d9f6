/*
 * Shows one item in full and lets the player give a quota of it for a higher maximum stamina. The
 * layer's setup() writes the fixed fields and remembers which buttons were asked for, then
 * update() reads stock and bonus state from the save data, and runs again when a give succeeds or
 * falls short. Button pushes go from the layer to CItemDetailWindow, which changes the save data
 * and runs the callbacks. The window keeps its own copy of the item, so setup() has to come before
 * show() and before any push.
 */
#include "game/menu/CItemDetailWindow.h"
#include "game/common/CreateUtility.h"

#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/common/NodeUtility.h"
#include "game/common/SoundEffect.h"
#include "game/hud/CCockpit.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/TutorialTalks.h"
#include "game/services/CQuoraxSound.h"
#include "game/ui/CAchievementNotification.h"
#include "game/ui/CBaseScene.h"
#include "game/ui/CMessageWindow.h"

#include <cstdio>

namespace
{

// The pattern must hold exactly one conversion for an unsigned value. "No.%02u" turns 7 into
// "No.07" and 123 into "No.123". Text beyond 63 characters is cut off by snprintf.
std::string formatUnsigned(const char* pattern, unsigned value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

} // namespace

// --- CItemDetailWindowLayer ---

bool CItemDetailWindowLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name,
                                                      engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    // mpWindowLayer, like mpCloseButton below, is not declared in this class but inherited from
    // the modal window base.
    QX_LB_MEMBER(name, node, mpWindowLayer);
    QX_LB_MEMBER(name, node, mpNoLabel);
    QX_LB_MEMBER(name, node, mpRarityLabel);
    QX_LB_MEMBER(name, node, mpFrame);
    QX_LB_MEMBER(name, node, mpIcon);
    QX_LB_MEMBER(name, node, mpNameLabel);
    QX_LB_MEMBER(name, node, mpBonusValueLabel);
    QX_LB_MEMBER(name, node, mpBonusGetLabel);
    QX_LB_MEMBER(name, node, mpStockLabel);
    QX_LB_MEMBER(name, node, mpTextLabel);
    QX_LB_MEMBER(name, node, mpBonusButtonNode);
    QX_LB_MEMBER(name, node, mpBonusButton);
    QX_LB_MEMBER(name, node, mpGiveButton);
    QX_LB_MEMBER(name, node, mpCloseButton);
    return true;
}

layoutreader::SEL_ControlHandler CItemDetailWindowLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                                    const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CItemDetailWindowLayer::onBonusButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CItemDetailWindowLayer::onGiveButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CItemDetailWindowLayer::onCloseButtonPushed);
    return nullptr;
}

void CItemDetailWindowLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    listenInsideFrame();
}

std::string CItemDetailWindowLayer::rarityText(unsigned rank)
{
    std::string text = "稀有度：";
    // Ranks 1, 2 and 3 give 1, 3 and 5 stars. The range check matters for rank 0 as well: 0 * 2 -
    // 1 would wrap around to a huge unsigned number and the loop would run on.
    const unsigned stars = rank >= 1 && rank <= 3 ? rank * 2 - 1 : 0;
    for (unsigned i = 0; i < stars; ++i)
    {
        text += "★";
    }
    return text;
}

void CItemDetailWindowLayer::setup(const CItemData& item, bool showDecide, bool showBonus)
{
    mpNoLabel->setString(formatUnsigned("No.%02u", item.no));
    setSpriteFrameByName(mpIcon, item.getImageFileName());
    mpNameLabel->setString(item.name);
    mpBonusValueLabel->setString(formatUnsigned("+%u", item.bonus));
    mpTextLabel->setString(item.text);
    // Both flags are stored before update() is called, because update() decides from them which
    // buttons to show.
    mShowDecide = showDecide;
    mShowBonus = showBonus;
    mpRarityLabel->setString(rarityText(item.rank));
    update(item);
}

void CItemDetailWindowLayer::update(const CItemData& item)
{
    const CSavedataItem* save = CSavedataUtility::sharedSavedataItem();
    const CSavedataItem::Unit unit = save->getUnit(item.id);
    setScale9SpriteFrameByName(mpFrame, item.getFrameFileName(unit.isBonus()));
    mpGiveButton->setVisible(mShowDecide);
    if (mShowDecide)
    {
        mpGiveButton->setEnabled(unit.stock != 0);
    }
    // The flag is cleared for good once the bonus is taken, so later updates keep the button
    // hidden until setup() sets it again.
    mShowBonus = mShowBonus && !unit.isBonus();
    mpBonusButtonNode->setVisible(mShowBonus);
    if (mShowBonus)
    {
        // With a quota of 5, a stock of 4 leaves the button disabled and a stock of 5 enables it.
        mpBonusButton->setEnabled(unit.stock >= item.norma);
        const std::string title = formatUnsigned("给拉米%u个", item.norma);
        // The title is set for both states so that the quota can also be read while the stock is
        // too small.
        mpBonusButton->setTitleForState(title, engine::extension::Control::State::NORMAL);
        mpBonusButton->setTitleForState(title, engine::extension::Control::State::DISABLED);
    }
    mpBonusGetLabel->setString(unit.isBonus() ? "GET" : "");
    mpStockLabel->setString(formatUnsigned("%u个", unit.stock));
}

// mpWindow is the owning CItemDetailWindow here, not a layout node as in the other menus' layers.
void CItemDetailWindowLayer::onShown()
{
    if (mpWindow != nullptr)
    {
        mpWindow->onShown();
    }
}

void CItemDetailWindowLayer::onBonusButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    if (isReady() && mpWindow != nullptr)
    {
        mpWindow->giveToGuide();
    }
}

// This is the decide button, in spite of its name: it leads to onDecide(). Giving the quota to the
// guide goes through onBonusButtonPushed().
void CItemDetailWindowLayer::onGiveButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    if (isReady() && mpWindow != nullptr)
    {
        mpWindow->onDecide();
    }
}

// --- CItemDetailWindow ---

CItemDetailWindow* CItemDetailWindow::create()
{
    return createAutoreleased<CItemDetailWindow>();
}

bool CItemDetailWindow::init()
{
    return initWithLayout("CItemDetailWindow");
}

void CItemDetailWindow::setup(const CItemData& item, bool showDecide, bool showBonus)
{
    mpLayer->setup(item, showDecide, showBonus);
    mItem = item;
}

void CItemDetailWindow::setDecideButtonTitle(const std::string& text)
{
    mpLayer->getGiveButton()->setTitleForState(text, engine::extension::Control::State::NORMAL);
}

void CItemDetailWindow::show()
{
    CModalWindow::show();
    // An id of 0 is treated as no item, so there is no "new" mark to clear.
    if (mItem.id != 0)
    {
        CSavedataUtility::sharedSavedataItem()->setNew(mItem.id, false);
    }
}

void CItemDetailWindow::onShown()
{
    // The tutorial talk depends on the give callback, so setGiveCallback() has to be called before
    // the window has finished appearing.
    if (mGiveCallback)
    {
        CSavedataUtility::sharedInstance()->showTutorialTalk(TutorialTalk::kGive);
    }
}

void CItemDetailWindow::onDecide()
{
    if (!mpLayer->isReady())
    {
        return;
    }
    playSE(SoundEffect::kClick);
    // The callback runs before dismiss(), so it can still read the item from this window. Without
    // a callback the button just closes the window.
    if (mDecideCallback)
    {
        mDecideCallback();
    }
    dismiss();
}

void CItemDetailWindow::giveToGuide()
{
    // An item whose bonus is already taken returns silently, which keeps a repeated push from
    // giving twice.
    if (!mpLayer->isReady() || CSavedataUtility::sharedSavedataItem()->isBonus(mItem.id))
    {
        return;
    }
    playSE(SoundEffect::kClick);
    if (!CSavedataUtility::sharedInstance()->giveItemToGuide(mItem.id))
    {
        // The stock fell short since the window was laid out: it shows what there is now.
        mpLayer->update(mItem);
        return;
    }
    // The maximum stamina has just risen, so the HUD is refreshed if there is a running scene with
    // a cockpit.
    if (CBaseScene* scene = CBaseScene::getRunningScene())
    {
        if (CCockpit* cockpit = scene->getCockpit())
        {
            cockpit->updateStamina();
        }
    }
    char text[256];
    // snprintf keeps the message within the buffer, so a very long item name would cut the text
    // short.
    std::snprintf(text, sizeof text, "得到\n「%s」的拉米！\n体力最大值+%u！", mItem.name.c_str(),
                  mItem.bonus);
    CMessageWindow::showMessage(text);
    playSE(SoundEffect::kUpgrade);
    // Read again after the give, so the stock is current, "GET" appears and the bonus button goes
    // away. The callback follows, when both the save data and this page are up to date.
    mpLayer->update(mItem);
    if (mGiveCallback)
    {
        mGiveCallback();
    }
    checkAchievementsByKind(AchievementCondition::kAllBonuses);
}
