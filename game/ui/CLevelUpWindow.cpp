/*
 * Runs the level-up window as two cooperating objects: a layout layer that holds the panel's
 * animations and the open/closed state, and a window that holds the close callback and makes the
 * ad calls. show() passes from the window to the layer, and the end of the scale-in calls back
 * onShown(), which brings in the close button and the ad. Closing goes the same way: close()
 * starts dismiss(), whose last action calls onClosed() to run the callback, ask for the tutorial
 * talk and remove the window. The window's methods use mpLayout unchecked, so init() must have
 * succeeded first.
 */
#include "game/ui/CLevelUpWindow.h"
#include "game/common/CreateUtility.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/controls/ControlButton.h"
#include "engine/platform/Touch.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/common/NodeUtility.h"
#include "game/common/SoundEffect.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseGameParameter.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/TutorialTalks.h"
#include "game/services/AdBridge.h"
#include "game/services/CQuoraxSound.h"
#include "game/ui/CValueIndicator.h"

#include <cstdio>
#include <new>

namespace
{

const float kPopSeconds = 0.1f;

// The rectangle's slot shows only where an ad view can fill it; elsewhere the panel fits its content.
bool adSlotShows()
{
    return CSavedataUtility::sharedSavedataConfig()->isAd() && getAdService() != nullptr;
}

} // namespace

// --- CLevelUpWindowLayer ---

bool CLevelUpWindowLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpWindowLayer);
    QX_LB_MEMBER(name, node, mpBackground);
    QX_LB_MEMBER(name, node, mpLevelUpLabel);
    QX_LB_MEMBER(name, node, mpTitleLabel);
    QX_LB_MEMBER(name, node, mpCMLabel);
    QX_LB_MEMBER(name, node, mpGpNode);
    QX_LB_MEMBER(name, node, mpAdNode);
    QX_LB_MEMBER(name, node, mpCloseButton);
    return true;
}

layoutreader::SEL_ControlHandler CLevelUpWindowLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                                 const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CLevelUpWindowLayer::onCloseButtonPushed);
    return nullptr;
}

void CLevelUpWindowLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    // Claims only touches on the panel, so a tap there does not close the window. A touch outside
    // is refused here and is left to the window's own listener, which calls close().
    addSwallowingTouchListener(
        this,
        [this](engine::Touch* touch, engine::Event*)
        {
            if (mpBackground == nullptr)
            {
                return false;
            }
            // In the background's own space its lower left corner is (0, 0), so the test stays
            // right wherever the panel stands and whatever preferred size it gets below.
            const engine::Vec2 local = mpBackground->convertToNodeSpace(touch->getLocation());
            const engine::Size& size = mpBackground->getContentSize();
            return engine::Rect(0.0f, 0.0f, size.width, size.height).containsPoint(local);
        });
    if (mpCloseButton != nullptr)
    {
        mpCloseButton->setVisible(false);
    }
    if (mpLevelUpLabel != nullptr)
    {
        mpLevelUpLabel->setAdditionalKerning(1.0f);
        hopLetters(mpLevelUpLabel);
    }
    // Everything after this point is for the compact panel, so further setup that both forms need
    // has to go above it.
    if (adSlotShows() || mpWindowLayer == nullptr)
    {
        return;
    }
    const engine::Size panel = mpWindowLayer->getContentSize();
    if (mpBackground != nullptr)
    {
        // Only the height shrinks: a panel 1000 high gets a background 420 high at the same width.
        mpBackground->setPreferredSize(engine::Size(panel.width, panel.height * kCompactHeightRatio));
    }
    if (mpCMLabel != nullptr)
    {
        mpCMLabel->setVisible(false);
    }
    mpWindowLayer->setPositionY(mpWindowLayer->getPositionY() - kCompactDrop);
}

void CLevelUpWindowLayer::show()
{
    // mShown turns true only when the scale-in ends, so mOpening covers the time before that.
    // Without it a second call would restart the scale and run onShown() twice.
    if (mShown || mOpening || mpWindowLayer == nullptr)
    {
        return;
    }
    mOpening = true;
    setVisible(true);
    mpWindowLayer->setScale(0.0f);
    mpWindowLayer->runAction(engine::Sequence::create(engine::ScaleTo::create(kPopSeconds, 1.0f),
                                                      engine::CallFunc::create(
                                                          [this]
                                                          {
                                                              mOpening = false;
                                                              mShown = true;
                                                              mpWindow->onShown();
                                                          }),
                                                      nullptr));
}

void CLevelUpWindowLayer::showButton()
{
    if (mpCloseButton == nullptr)
    {
        return;
    }
    mpCloseButton->setVisible(true);
    // The layout's position is read before the button is moved out, because it is the target of
    // the slide. A button 80 wide starts at x = -80 and keeps its y.
    const engine::Vec2 place = mpCloseButton->getPosition();
    mpCloseButton->setPositionX(-mpCloseButton->getContentSize().width);
    mpCloseButton->runAction(engine::MoveTo::create(kPopSeconds, place));
}

void CLevelUpWindowLayer::dismiss()
{
    // Cleared before the scale-out starts, so a second call during the animation does nothing and
    // onClosed() runs once for each opening.
    if (!mShown)
    {
        return;
    }
    mShown = false;
    mpWindowLayer->runAction(
        engine::Sequence::create(engine::ScaleTo::create(kPopSeconds, 0.0f),
                                 engine::CallFunc::create([this] { mpWindow->onClosed(); }), nullptr));
    if (mpCloseButton != nullptr)
    {
        mpCloseButton->runAction(
            engine::MoveTo::create(kPopSeconds, engine::Vec2(-mpCloseButton->getContentSize().width,
                                                             mpCloseButton->getPositionY())));
    }
}

engine::Vec2 CLevelUpWindowLayer::getAdPoint() const
{
    return mpAdNode != nullptr ? mpAdNode->convertToWorldSpaceAR(engine::Vec2::ZERO) : engine::Vec2::ZERO;
}

void CLevelUpWindowLayer::onCloseButtonPushed(engine::Ref* /*sender*/,
                                              engine::extension::Control::EventType /*event*/)
{
    if (mShown && mpWindow != nullptr)
    {
        mpWindow->close();
    }
}

// --- CLevelUpWindow ---

CLevelUpWindow* CLevelUpWindow::create()
{
    return createAutoreleased<CLevelUpWindow>();
}

bool CLevelUpWindow::init()
{
    if (!CWindowBase::init())
    {
        return false;
    }
    // Claims every touch it gets, even while the panel is still scaling and close() ignores the
    // tap.
    listenToTouches(
        [this](engine::Touch*, engine::Event*)
        {
            close();
            return true;
        });
    mpLayout = loadLayout<CLevelUpWindowLayer>(this, "CLevelUpWindow");
    return mpLayout != nullptr;
}

std::string CLevelUpWindow::titleOf(unsigned level)
{
    // The text takes at most 38 bytes in UTF-8: 27 for the fixed characters, 10 for the largest
    // 32-bit level and the terminator.
    char text[96];
    std::snprintf(text, sizeof(text), "神明等级提升到了%u！", level);
    return text;
}

void CLevelUpWindow::setLevel(unsigned level)
{
    if (engine::Label* title = mpLayout->getTitleLabel())
    {
        title->setString(titleOf(level));
    }
    engine::Node* holder = mpLayout->getGpNode();
    if (holder == nullptr)
    {
        return;
    }
    // Drops the indicator of an earlier call, so setting the level again does not stack two
    // numbers.
    holder->removeAllChildren();
    const int gp = static_cast<int>(CDatabase::sharedDatabaseGameParameter()->getLevelUpGp(level));
    if (CGodPointIndicator* indicator = CGodPointIndicator::create())
    {
        indicator->setValue(gp);
        // On the cream panel the indicator's white would not read.
        indicator->setValueColor(engine::Color3B(43, 27, 46));
        holder->addChild(indicator);
    }
}

void CLevelUpWindow::show()
{
    mpLayout->show();
}

void CLevelUpWindow::onShown()
{
    mpLayout->showButton();
    if (adSlotShows())
    {
        const engine::Vec2 point = mpLayout->getAdPoint();
        // The node's y counts up from the bottom edge while the ad call gets the distance from the
        // top: with a height of 1000, y = 300 becomes 700.
        showRectangleAd(point.x, getWindowHeight() - point.y);
    }
}

void CLevelUpWindow::close()
{
    // False during both scales, so the click sound and the dismissal happen once, however often
    // the player taps.
    if (!mpLayout->isShown())
    {
        return;
    }
    playSE(SoundEffect::kClick);
    mpLayout->dismiss();
    dismissRectangleAd();
}

void CLevelUpWindow::onClosed()
{
    // The callback may change the scene or open windows: keep this window until its own removal.
    retain();
    if (mCloseCallback)
    {
        mCloseCallback();
    }
    CSavedataUtility::sharedInstance()->showTutorialTalk(TutorialTalk::kFirstLevelUp);
    // Comes last because it gives up the parent's reference; the retain above keeps the members
    // valid until release().
    removeFromParent();
    release();
}
