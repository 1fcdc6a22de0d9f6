/*
 * Shows one villager's order and passes the player's answer on to whoever opened the window. The
 * layer fills its widgets from the saved order and the data tables, and hands button taps to the
 * window, which runs the give or pass callback. For an order with a time limit the window reads
 * the saved limit again every second and leaves when it reaches zero. Closing starts on the layer,
 * whose onDismissed then comes back to run the window's stored callback.
 */
#include "game/map/COrderWindow.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/character/CCharacter.h"
#include "game/common/NodeUtility.h"
#include "game/common/SoundEffect.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseItem.h"
#include "game/data/CDatabaseMapCharacter.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataOrder.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/TutorialTalks.h"

#include <cstdio>

namespace
{
constexpr float kCountdownSeconds = 1.0f;
const engine::Color3B kStockShortColor(255, 0, 0);
const engine::Color3B kStockEnoughColor(0, 0, 0);
// The stamp's red, to stand out on the light frame.
const engine::Color3B kClearColor(232, 74, 74);

std::string formatUnsigned(const char* format, unsigned value)
{
    char text[32];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

// Looks the order up again on each call, so the countdown sees the time limit as it stands now
// rather than as it was in setup.
CSavedataOrder::Unit orderUnit(unsigned orderId)
{
    return CSavedataUtility::sharedSavedataOrder()->getUnit(orderId);
}
} // namespace

// ---- Layer ------------------------------------------------------------------------------------------------

bool COrderWindowLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    // mpWindowLayer and mpCloseButton are inherited; the other members bound here are the layer's
    // own.
    QX_LB_MEMBER(name, node, mpWindowLayer);
    QX_LB_MEMBER(name, node, mpCharacterNode);
    QX_LB_MEMBER(name, node, mpNameLabel);
    QX_LB_MEMBER(name, node, mpMessageLabel);
    QX_LB_MEMBER(name, node, mpItemFrame);
    QX_LB_MEMBER(name, node, mpItemIcon);
    QX_LB_MEMBER(name, node, mpItemNameLabel);
    QX_LB_MEMBER(name, node, mpItemCountLabel);
    QX_LB_MEMBER(name, node, mpItemStockLabel);
    QX_LB_MEMBER(name, node, mpExpLabel);
    QX_LB_MEMBER(name, node, mpSpecialOrderNode);
    QX_LB_MEMBER(name, node, mpSpecialBonusLabel);
    QX_LB_MEMBER(name, node, mpTimeLabel);
    QX_LB_MEMBER(name, node, mpGiveButton);
    QX_LB_MEMBER(name, node, mpPassButton);
    QX_LB_MEMBER(name, node, mpCloseButton);
    return true;
}

void COrderWindowLayer::onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader)
{
    CModalWindowLayer::onNodeLoaded(node, loader);
    if (mpCharacterNode != nullptr)
    {
        // The node only marks a place: setup copies its position to the real character, which
        // hangs on mpWindowLayer and so is not hidden with it.
        mpCharacterNode->setVisible(false);
    }
}

layoutreader::SEL_ControlHandler COrderWindowLayer::onResolveLBControlSelector(engine::Ref* target, const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, COrderWindowLayer::onGiveButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, COrderWindowLayer::onPassButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, COrderWindowLayer::onCloseButtonPushed);
    return nullptr;
}

void COrderWindowLayer::setup(unsigned orderId)
{
    const CSavedataOrder::Unit order = orderUnit(orderId);
    const CMapCharacterData villager = CDatabase::sharedDatabaseMapCharacter()->getData(order.chara);
    if (mpWindowLayer != nullptr && mpCharacterNode != nullptr)
    {
        // A second setup would otherwise leave the former villager standing behind the new one.
        if (mpCharacter != nullptr)
        {
            mpCharacter->removeFromParent();
        }
        mpCharacter = CCharacter::createWithID(villager.charaId);
        if (mpCharacter != nullptr)
        {
            mpCharacter->setPosition(mpCharacterNode->getPosition());
            mpWindowLayer->addChild(mpCharacter);
        }
    }
    if (mpNameLabel != nullptr)
    {
        mpNameLabel->setString(villager.name);
    }
    if (mpMessageLabel != nullptr)
    {
        mpMessageLabel->setString(villager.orderText);
    }

    CItemData item = CDatabase::sharedDatabaseItem()->getData(order.item);
    const unsigned stock = CSavedataUtility::sharedSavedataItem()->getStock(order.item);
    if (mpItemFrame != nullptr)
    {
        setScale9SpriteFrameByName(mpItemFrame,
                                   item.getFrameFileName(CSavedataUtility::sharedSavedataItem()->isBonus(order.item)));
    }
    if (mpItemIcon != nullptr)
    {
        setSpriteFrameByName(mpItemIcon, item.getImageFileName());
    }
    if (mpItemNameLabel != nullptr)
    {
        mpItemNameLabel->setString(item.name);
    }
    if (mpItemCountLabel != nullptr)
    {
        mpItemCountLabel->setString(formatUnsigned("%u", order.quantity));
    }
    // Holding exactly the asked number is enough: 3 asked with 3 held enables the give button, 3
    // asked with 2 held turns the stock red and disables it.
    const bool short_ = order.quantity > stock;
    if (mpItemStockLabel != nullptr)
    {
        mpItemStockLabel->setString(formatUnsigned("%u", stock));
        mpItemStockLabel->setColor(short_ ? kStockShortColor : kStockEnoughColor);
    }
    if (mpGiveButton != nullptr)
    {
        mpGiveButton->setEnabled(!short_);
    }
    if (mpExpLabel != nullptr)
    {
        mpExpLabel->setString(formatUnsigned("%uEXP", order.exp));
    }
    if (mpSpecialOrderNode != nullptr)
    {
        // Here 0 stands for an order without a deadline; in COrderWindow::update, which is
        // scheduled only for limited orders, it means the time is up.
        mpSpecialOrderNode->setVisible(order.timelimit != 0);
    }
    if (order.timelimit != 0)
    {
        if (mpSpecialBonusLabel != nullptr)
        {
            mpSpecialBonusLabel->setString("祭典情报");
        }
        updateTimeLimit(order.timelimit);
    }
}

void COrderWindowLayer::updateTimeLimit(unsigned seconds)
{
    if (mpTimeLabel != nullptr)
    {
        mpTimeLabel->setString(formatTime(static_cast<int>(seconds)));
    }
}

void COrderWindowLayer::showClearEffect(std::function<void()> done)
{
    // The order is settled, so the buttons stop answering while the stamp plays; mCleared in the
    // window also blocks close.
    for (engine::extension::ControlButton* button : {mpGiveButton, mpPassButton, mpCloseButton})
    {
        if (button != nullptr)
        {
            button->setEnabled(false);
        }
    }
    if (mpMessageLabel != nullptr)
    {
        mpMessageLabel->setString("谢谢！");
    }
    if (mpWindowLayer == nullptr)
    {
        return;
    }
    mpClearLabel = createBitmapFontLabel("CLEAR!", false);
    if (mpClearLabel == nullptr)
    {
        return;
    }
    const engine::Size& size = mpWindowLayer->getContentSize();
    mpClearLabel->setColor(kClearColor);
    // Starting at 10 and shrinking to 8 within 0.05 s makes the label land like a stamp.
    mpClearLabel->setScale(10.0f);
    mpClearLabel->setRotation(6.0f);
    mpClearLabel->setPosition(size.width * 0.5f, size.height * 0.5f);
    mpWindowLayer->addChild(mpClearLabel);
    mpClearLabel->runAction(engine::Sequence::create(engine::ScaleTo::create(0.05f, 8.0f),
                                                     engine::DelayTime::create(2.0f),
                                                     engine::CallFunc::create(std::move(done)), nullptr));
}

engine::Vec2 COrderWindowLayer::getWindowCenterPoint() const
{
    if (mpWindowLayer == nullptr)
    {
        return engine::Vec2::ZERO;
    }
    const engine::Size& size = mpWindowLayer->getContentSize();
    // The offset is in the frame's own units and is added before the conversion, so it scales with
    // the window: a 600 by 800 frame gives the local point (300, 450).
    return mpWindowLayer->convertToWorldSpace(engine::Vec2(size.width * 0.5f, size.height * 0.5f + 50.0f));
}

void COrderWindowLayer::onGiveButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    // The window tests readiness again, because its onGive and onPass are public and can be called
    // without a button.
    if (mReady && mpWindow != nullptr)
    {
        mpWindow->onGive();
    }
}

void COrderWindowLayer::onPassButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    if (mReady && mpWindow != nullptr)
    {
        mpWindow->onPass();
    }
}

void COrderWindowLayer::onShown()
{
    CSavedataUtility::sharedInstance()->showTutorialTalk(TutorialTalk::kOrder);
}

void COrderWindowLayer::onDismissed()
{
    if (mpWindow != nullptr)
    {
        mpWindow->runDismissedCallback();
    }
}

// ---- Window -----------------------------------------------------------------------------------------------

COrderWindow* COrderWindow::create()
{
    return make();
}

bool COrderWindow::init()
{
    return initWithLayout("COrderWindow");
}

void COrderWindow::setup(unsigned orderId)
{
    mpLayer->setup(orderId);
    // The id must be stored before the timer can fire, because update looks the order up by it.
    mOrderId = orderId;
    if (orderUnit(orderId).timelimit != 0)
    {
        // A timer with an interval instead of a per-frame update: the label shows whole seconds,
        // so more frequent reads would change nothing.
        schedule(static_cast<engine::SEL_SCHEDULE>(&COrderWindow::update), kCountdownSeconds);
    }
}

void COrderWindow::update(float)
{
    const unsigned left = orderUnit(mOrderId).timelimit;
    if (left != 0)
    {
        mpLayer->updateTimeLimit(left);
        return;
    }
    // The time is up: the window goes by itself, with nothing to run after.
    mDismissedCallback = nullptr;
    mpLayer->dismiss();
}

void COrderWindow::onGive()
{
    if (!mpLayer->isReady())
    {
        return;
    }
    playSE(SoundEffect::kClick);
    // Stopped before the callback, so a limit that runs out during the giving or the clear effect
    // can't close the window from the timer.
    unscheduleAllCallbacks();
    if (mGiveCallback)
    {
        mGiveCallback();
    }
}

void COrderWindow::onPass()
{
    if (!mpLayer->isReady())
    {
        return;
    }
    playSE(SoundEffect::kClick);
    if (mPassCallback)
    {
        mPassCallback();
    }
}

void COrderWindow::close()
{
    // Only this way out is blocked; dismiss does not look at mCleared, so the opener can still
    // take the window away after the effect.
    if (!mCleared)
    {
        CModalWindow::close();
    }
}

void COrderWindow::dismiss(std::function<void()> done)
{
    mpLayer->dismiss();
    // Stored after the closing starts, so this relies on the layer reporting its dismissal later,
    // once the window has scaled out; a report made inside dismiss would find the earlier
    // callback.
    mDismissedCallback = std::move(done);
}

void COrderWindow::showClearEffect(std::function<void()> done)
{
    mpLayer->showClearEffect(std::move(done));
    mCleared = true;
}

engine::Vec2 COrderWindow::getWindowCenterPoint() const
{
    return mpLayer->getWindowCenterPoint();
}

void COrderWindow::runDismissedCallback()
{
    // Taken out first: the callback may reach this window again.
    std::function<void()> done = std::move(mDismissedCallback);
    // A moved-from std::function is left in an unspecified state, so it is emptied by hand to keep
    // a second call from running it again.
    mDismissedCallback = nullptr;
    // Empty after a plain dismiss or a run-out limit; calling an empty std::function would throw.
    if (done)
    {
        done();
    }
}
