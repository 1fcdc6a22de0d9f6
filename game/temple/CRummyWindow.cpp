/*
 * Runs the guide's window as two objects: CRummyWindow decides and talks to the temple scene,
 * while CRummyWindowLayer holds the laid-out nodes and forwards button pushes to it. Opening goes
 * from show() through the pop-in to onShown(), which slides in the close button and may start a
 * tutorial talk; closing goes from dismiss() through the shrink to the removal of the window. The
 * layer's mActive is set when the pop-in ends and cleared when the dismissal begins, so pushes
 * during either animation are dropped. Priority and fever state are read from the save data, which
 * both objects share.
 */
#include "game/temple/CRummyWindow.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/controls/ControlButton.h"
#include "engine/core/Utils.h"
#include "engine/platform/Touch.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/character/CCharacter.h"
#include "game/common/CreateUtility.h"
#include "game/common/NodeUtility.h"
#include "game/common/SoundEffect.h"
#include "game/common/Utility.h"
#include "game/hud/CCockpit.h"
#include "game/savedata/CSavedataTemple.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/TutorialTalks.h"
#include "game/services/CQuoraxSound.h"
#include "game/temple/CTempleScene.h"
#include "game/ui/CMessageWindow.h"
#include "game/ui/CProgressBar.h"
#include "game/ui/CValueIndicator.h"

#include <algorithm>
#include <cstdio>

// The feather shop is built with the HUD's menus; until it is part of the build "购入" only closes the
// window.
#include "game/menu/CShopMenu.h"

namespace
{
constexpr float kPopSeconds = 0.1f;
constexpr float kFlashSeconds = 0.3f;
// The pulse grows from 3.0 to 3.5 and shrinks back, 0.25 seconds each way, so one beat lasts half
// a second.
constexpr float kLabelScale = 3.0f;
constexpr float kLabelPulseScale = 3.5f;
constexpr float kPulseSeconds = 0.25f;
constexpr float kGaugeWidth = 400.0f;
constexpr float kRefreshInterval = 1.0f;

// Indexed by priority, so the order must match the priority numbers and the button tags. Raising
// kPriorityCount without adding a line would leave a null entry, which getPriorityMessage() must
// not turn into a std::string.
const char* const kPriorityMessages[CRummyWindowLayer::kPriorityCount] = {
    "就拜托居民了\n拉米！",           "收集能吃的东西\n拉米！", "收集自然的\n素材拉米！",
    "收集居民制作的\n工业制品拉米！", "收集有趣的东西\n拉米！", "收集药和\n不可思议的东西拉米！",
};

CSavedataTemple* templeSave()
{
    return CSavedataUtility::sharedSavedataTemple();
}
} // namespace

// --- CRummyWindowLayer ---

bool CRummyWindowLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    // Nothing is bound for another target, yet the answer is still true.
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpWindowLayer);
    QX_LB_MEMBER(name, node, mpCharacterNode);
    QX_LB_MEMBER(name, node, mpMessageLabel);
    QX_LB_MEMBER(name, node, mpButtonNode);
    QX_LB_MEMBER(name, node, mpCostNode);
    QX_LB_MEMBER(name, node, mpFeverGaugeNode);
    QX_LB_MEMBER(name, node, mpFeverChargeLabel);
    QX_LB_MEMBER(name, node, mpSelectedNode);
    QX_LB_MEMBER(name, node, mpChargeButtonNode);
    QX_LB_MEMBER(name, node, mpFeverButton);
    QX_LB_MEMBER(name, node, mpCloseButton);
    return true;
}

layoutreader::SEL_ControlHandler CRummyWindowLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                               const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CRummyWindowLayer::onPriorityButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CRummyWindowLayer::onChargeButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CRummyWindowLayer::onFeverButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CRummyWindowLayer::onCloseButtonPushed);
    return nullptr;
}

void CRummyWindowLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    // Touches on the frame stop here; the window behind closes on the others.
    addSwallowingTouchListener(
        this,
        [this](engine::Touch* touch, engine::Event*)
        {
            if (mpWindowLayer == nullptr)
            {
                return false;
            }
            // The test is made in the layer's own space, where the content size is unscaled, so it
            // still fits the visible frame while show() or dismiss() is scaling the layer.
            const engine::Vec2 local = mpWindowLayer->convertToNodeSpace(touch->getLocation());
            const engine::Size& size = mpWindowLayer->getContentSize();
            return engine::Rect(0.0f, 0.0f, size.width, size.height).containsPoint(local);
        });
    // This node only lends its position to the guide's figure, which is added to the window layer
    // instead. The close button stays hidden until showButton() runs after the pop-in.
    mpCharacterNode->setVisible(false);
    mpCloseButton->setVisible(false);

    mpRummyCharacter = CCharacter::createWithID(CSavedataUtility::sharedInstance()->getHelperCharacterId());
    if (mpRummyCharacter != nullptr)
    {
        mpRummyCharacter->setPosition(mpCharacterNode->getPosition());
        mpWindowLayer->addChild(mpRummyCharacter);
    }
    mpCostIndicator = CWingIndicator::create();
    if (mpCostIndicator != nullptr)
    {
        // Dark on the light frame, as the window's texts.
        mpCostIndicator->setValueColor(engine::Color3B(84, 56, 28));
        mpCostNode->addChild(mpCostIndicator);
    }
    mpFeverGauge = CProgressBar::create();
    if (mpFeverGauge != nullptr)
    {
        mpFeverGauge->setWidth(kGaugeWidth);
        mpFeverGauge->setBackColor(engine::Color3B(0, 0, 0));
        mpFeverGauge->setBarColor(engine::Color3B(255, 127, 0));
        // A starting value only: updateFever() at the end of this method replaces it.
        mpFeverGauge->setRatio(0.5f);
        mpFeverGauge->setTag(kGaugeTag);
        mpFeverGaugeNode->addChild(mpFeverGauge);
    }
    for (unsigned i = 0; i < kPriorityCount; ++i)
    {
        if (engine::extension::ControlButton* cover = getCover(i))
        {
            // The covers are disabled once, here; setupButtons() later only shows or hides them.
            cover->setEnabled(false);
            cover->setColor(engine::Color3B(127, 127, 127));
            // Light on the dimmed face: black did not read on it.
            cover->setTitleColorForState(engine::Color3B(255, 247, 228),
                                         engine::extension::Control::State::DISABLED);
        }
    }
    // These come last because they fill the cost indicator and the gauge created above; with those
    // still null, updateFever() would skip them.
    setupButtons();
    updateFever();
}

// The child tags are the priority numbers. The result is null when the button node is missing,
// when no child has the tag, or when that child is not a ControlButton, so callers must test it.
engine::extension::ControlButton* CRummyWindowLayer::getPriorityButton(unsigned priority) const
{
    return mpButtonNode != nullptr ? dynamic_cast<engine::extension::ControlButton*>(
                                         mpButtonNode->getChildByTag(static_cast<int>(priority)))
                                   : nullptr;
}

// The covers sit one level deeper, under a child of the button node tagged 100. That tag keeps
// clear of the priority tags 0 to 5, and the covers reuse those same numbers among themselves.
engine::extension::ControlButton* CRummyWindowLayer::getCover(unsigned priority) const
{
    engine::Node* covers = mpButtonNode != nullptr ? mpButtonNode->getChildByTag(kCoverNodeTag) : nullptr;
    return covers != nullptr ? dynamic_cast<engine::extension::ControlButton*>(
                                   covers->getChildByTag(static_cast<int>(priority)))
                             : nullptr;
}

// Reads the choice from the save, so it has to run again after each change of priority. With 2
// chosen and 3 not yet available, button 2 is disabled and carries the marker, button 3 is
// disabled under its cover, and the available others can be pushed.
void CRummyWindowLayer::setupButtons()
{
    CSavedataUtility* save = CSavedataUtility::sharedInstance();
    const unsigned chosen = templeSave()->getPriority();
    for (unsigned i = 0; i < kPriorityCount; ++i)
    {
        // Priority 0 is available without asking the save, so there is a choice even when nothing
        // else is unlocked.
        const bool available = i == 0 || save->isPriorityAvailable(i);
        engine::extension::ControlButton* button = getPriorityButton(i);
        if (button != nullptr)
        {
            button->setEnabled(i != chosen && available);
            if (i == chosen)
            {
                // The button's position is relative to mpButtonNode, so that node's own position
                // is added. The sum is right only while the node has no scale or rotation.
                mpSelectedNode->setPosition(mpButtonNode->getPosition() + button->getPosition());
            }
        }
        if (engine::extension::ControlButton* cover = getCover(i))
        {
            cover->setVisible(!available);
        }
    }
}

// The number is kept even when no indicator could be created, so getCost() still answers.
void CRummyWindowLayer::setCost(unsigned cost)
{
    mCost = cost;
    if (mpCostIndicator != nullptr)
    {
        mpCostIndicator->setValue(static_cast<int>(cost));
    }
}

void CRummyWindowLayer::updateFever()
{
    CSavedataTemple* temple = templeSave();
    CSavedataUtility* save = CSavedataUtility::sharedInstance();
    // A running fever is tested first because the stored charge does not matter during it. Both
    // buttons are hidden then, so a fever can be neither charged nor started a second time from
    // here.
    if (temple->isFeverTime())
    {
        mpChargeButtonNode->setVisible(false);
        mpFeverButton->setVisible(false);
        mGaugeRatio = temple->getFeverTime() / save->getFeverTimeMax();
        mpFeverChargeLabel->setString("FEVER TIME!");
        setCost(0);
    }
    else
    {
        // The charge counts in the unit of the time shown, so the missing part doubles as the
        // remaining wait. With a maximum of 3600 and a charge of 2700, the ratio is 0.75 and the
        // label shows formatTime(900).
        const float charge = temple->getFeverCharge();
        mGaugeRatio = charge / CSavedataUtility::getFeverChargeMax();
        if (mGaugeRatio >= 1.0f)
        {
            mpChargeButtonNode->setVisible(false);
            mpFeverButton->setVisible(true);
            mpFeverChargeLabel->setString("MAX!");
            // This method runs every second, so without the flag the endless pulse would be
            // restarted again and again in mid-beat.
            if (!mMaxPulseStarted)
            {
                mMaxPulseStarted = true;
                mpFeverChargeLabel->stopAllActions();
                mpFeverChargeLabel->runAction(engine::RepeatForever::create(
                    engine::Sequence::create(engine::ScaleTo::create(kPulseSeconds, kLabelPulseScale),
                                             engine::ScaleTo::create(kPulseSeconds, kLabelScale), nullptr)));
            }
        }
        else
        {
            mpChargeButtonNode->setVisible(true);
            mpFeverButton->setVisible(false);
            const float left = CSavedataUtility::getFeverChargeMax() - charge;
            mpFeverChargeLabel->setString(formatTime(engine::saturatingCast<int>(left)));
            setCost(save->getFeverChargeWingCost());
        }
    }
    // The feather price belongs to the charge button: beside the fever button, or during a fever, a feather
    // with no number or a 0 reads as a price that is not there.
    if (mpCostIndicator != nullptr)
    {
        mpCostIndicator->setVisible(mpChargeButtonNode->isVisible());
    }
    // Keeps a time or charge outside its range from driving the bar below empty or past full.
    // getGaugeRatio() returns the limited value too.
    mGaugeRatio = std::max(0.0f, std::min(mGaugeRatio, 1.0f));
    if (mpFeverGauge != nullptr)
    {
        mpFeverGauge->setRatio(mGaugeRatio);
    }
}

void CRummyWindowLayer::show()
{
    if (mActive)
    {
        return;
    }
    setVisible(true);
    mpWindowLayer->setScale(0.0f);
    mpWindowLayer->runAction(engine::Sequence::create(engine::ScaleTo::create(kPopSeconds, 1.0f),
                                                      engine::CallFunc::create(
                                                          [this]
                                                          {
                                                              // Set at the end of the pop-in rather than in show()
                                                              // itself, so buttons and outside touches do nothing
                                                              // until the window has its full size.
                                                              mActive = true;
                                                              if (mpWindow != nullptr)
                                                              {
                                                                  mpWindow->onShown();
                                                              }
                                                          }),
                                                      nullptr));
}

void CRummyWindowLayer::showButton()
{
    mpCloseButton->setVisible(true);
    // The current position is taken as the goal before the button is moved out, so it must be at
    // rest in its layout place when this is called. A button 120 wide starts at x = -120 and
    // slides to that place.
    const engine::Vec2 home = mpCloseButton->getPosition();
    mpCloseButton->setPosition(engine::Vec2(-mpCloseButton->getContentSize().width, home.y));
    mpCloseButton->runAction(engine::MoveTo::create(kPopSeconds, home));
}

// Does nothing unless the window is fully open, so a second call during the shrink does not queue
// a second removal. The window is removed by the action 0.1 seconds later, not inside this call,
// which lets callers go on using the window's members afterwards.
void CRummyWindowLayer::dismiss()
{
    if (!mActive)
    {
        return;
    }
    mActive = false;
    CRummyWindow* window = mpWindow;
    mpWindowLayer->runAction(engine::Sequence::create(engine::ScaleTo::create(kPopSeconds, 0.0f),
                                                      engine::CallFunc::create(
                                                          [window]
                                                          {
                                                              if (window != nullptr)
                                                              {
                                                                  window->removeFromParent();
                                                              }
                                                          }),
                                                      nullptr));
    // A slide-in may still be running if the window is closed right after opening; left alone, it
    // would pull the button against the slide-out.
    mpCloseButton->stopAllActions();
    mpCloseButton->runAction(engine::MoveTo::create(
        kPopSeconds, engine::Vec2(-mpCloseButton->getContentSize().width, mpCloseButton->getPositionY())));
}

void CRummyWindowLayer::changeRummy(unsigned characterId)
{
    if (mpRummyCharacter == nullptr)
    {
        return;
    }
    // The pointer is reassigned straight after the removal, so it does not keep naming the old
    // figure. If the new one cannot be created it stays null, and later calls return at the top.
    mpRummyCharacter->removeFromParent();
    mpRummyCharacter = CCharacter::createWithID(characterId);
    if (mpRummyCharacter == nullptr)
    {
        return;
    }
    mpRummyCharacter->setPosition(mpCharacterNode->getPosition());
    mpWindowLayer->addChild(mpRummyCharacter);

    // The new figure is already in place here. The flash is decoration, so any missing piece from
    // here on just ends the method without it.
    engine::Sprite* figure = mpRummyCharacter->getSprite();
    if (figure == nullptr)
    {
        return;
    }
    // A white flash in the figure's shape.
    auto* stencil = engine::Sprite::createWithSpriteFrame(figure->getSpriteFrame());
    auto* flash = engine::ui::Scale9Sprite::createWithSpriteFrameName("fade_chip.png");
    if (stencil == nullptr || flash == nullptr)
    {
        return;
    }
    // The stencil copies the figure's anchor, scale and position so that the mask lies exactly
    // over it.
    stencil->setAnchorPoint(figure->getAnchorPoint());
    stencil->setScale(figure->getScale());
    stencil->setPosition(figure->getPosition());
    flash->setAnchorPoint(figure->getAnchorPoint());
    flash->setPosition(figure->getPosition());
    // The patch is sized to the figure as displayed instead of being scaled: content of 200 by 300
    // at scale 0.5 gives 100 by 150.
    flash->setPreferredSize(engine::Size(figure->getContentSize().width * figure->getScaleX(),
                                         figure->getContentSize().height * figure->getScaleY()));
    engine::ClippingNode* clip = engine::ClippingNode::create(stencil);
    if (clip == nullptr)
    {
        return;
    }
    // Stencil pixels that are almost fully transparent do not count, so the flash follows the
    // figure's outline and not the sprite's rectangle.
    clip->setAlphaThreshold(0.01f);
    clip->addChild(flash);
    // The fade below runs on the clipper, while the visible patch is its child. Without cascading,
    // the patch would stay at full strength until it is removed.
    clip->setCascadeOpacityEnabled(true);
    mpRummyCharacter->addChild(clip);
    // Gone once faded: a clipper left at no opacity still draws its shape into the stencil every frame.
    clip->runAction(
        engine::Sequence::create(engine::FadeTo::create(kFlashSeconds, 0), engine::RemoveSelf::create(), nullptr));
}

void CRummyWindowLayer::setMessage(const std::string& text)
{
    mpMessageLabel->setString(text);
}

void CRummyWindowLayer::onPriorityButtonPushed(engine::Ref* sender,
                                               engine::extension::Control::EventType /*event*/)
{
    auto* node = dynamic_cast<engine::Node*>(sender);
    // The sender's tag is the priority. A negative tag, as on an untagged node, is refused because
    // the cast to unsigned would turn it into a huge number.
    if (mActive && mpWindow != nullptr && node != nullptr && node->getTag() >= 0)
    {
        mpWindow->onPriorityButtonPushed(static_cast<unsigned>(node->getTag()));
    }
}

void CRummyWindowLayer::onChargeButtonPushed(engine::Ref* /*sender*/,
                                             engine::extension::Control::EventType /*event*/)
{
    if (mActive && mpWindow != nullptr)
    {
        mpWindow->onChargeButtonPushed();
    }
}

void CRummyWindowLayer::onFeverButtonPushed(engine::Ref* /*sender*/,
                                            engine::extension::Control::EventType /*event*/)
{
    if (mActive && mpWindow != nullptr)
    {
        mpWindow->onFeverButtonPushed();
    }
}

void CRummyWindowLayer::onCloseButtonPushed(engine::Ref* /*sender*/,
                                            engine::extension::Control::EventType /*event*/)
{
    if (mActive && mpWindow != nullptr)
    {
        mpWindow->onCloseButtonPushed();
    }
}

// --- CRummyWindow ---

CRummyWindow* CRummyWindow::create()
{
    return createAutoreleased<CRummyWindow>();
}

bool CRummyWindow::init()
{
    if (!CWindowBase::init())
    {
        return false;
    }
    // Touches inside the frame are swallowed by the layer's own listener, so those arriving here
    // lie outside it. They are claimed even while the layer is inactive and the close call is
    // ignored.
    listenToTouches(
        [this](engine::Touch*, engine::Event*)
        {
            onCloseButtonPushed();
            return true;
        });
    // Without the layout the whole init fails, which is why the other methods use mpLayer without
    // testing it.
    mpLayer = loadLayout<CRummyWindowLayer>(this, "CRummyWindow");
    if (mpLayer == nullptr)
    {
        return false;
    }
    schedule(schedule_selector(CRummyWindow::update), kRefreshInterval);
    return true;
}

void CRummyWindow::update(float /*dt*/)
{
    mpLayer->updateFever();
}

void CRummyWindow::show()
{
    mpLayer->show();
}

void CRummyWindow::onShown()
{
    mpLayer->showButton();
    // Asked for only now, so that the talk appears over the open window. The introduction flag is
    // set here only if the call returns true.
    if (CSavedataUtility::sharedInstance()->showTutorialTalk(TutorialTalk::kGuidePower))
    {
        CSavedataUtility::sharedSavedataUser()->setTutorialFlag(TutorialTalk::kGuideIntroduction, true);
    }
}

std::string CRummyWindow::getPriorityMessage(unsigned priority)
{
    return priority < CRummyWindowLayer::kPriorityCount ? kPriorityMessages[priority] : std::string();
}

void CRummyWindow::onPriorityButtonPushed(unsigned priority)
{
    if (!mpLayer->isActive())
    {
        return;
    }
    playSE(SoundEffect::kClick);
    // Stored first, because setupButtons() reads the chosen priority back from the save; called
    // earlier, it would mark the old choice.
    templeSave()->setPriority(priority);
    mpLayer->setupButtons();
    mpLayer->changeRummy(CSavedataUtility::sharedInstance()->getHelperCharacterId());
    if (mpScene != nullptr)
    {
        mpScene->onPriorityChanged();
    }
    // A number past the last priority leaves the guide's previous line standing.
    if (priority < CRummyWindowLayer::kPriorityCount)
    {
        mpLayer->setMessage(getPriorityMessage(priority));
    }
}

// Only asks a question: it offers the shop when feathers are too few, or a refill when there are
// enough. Nothing is charged before the added button is pushed, and declining has no callback, so
// this window stays open.
void CRummyWindow::onChargeButtonPushed()
{
    if (!mpLayer->isActive())
    {
        return;
    }
    playSE(SoundEffect::kClick);
    CSavedataUtility* save = CSavedataUtility::sharedInstance();
    const unsigned cost = save->getFeverChargeWingCost();
    CMessageWindow* message = CMessageWindow::createOnRunningScene();
    if (message == nullptr)
    {
        return;
    }
    // The answers run later, after this method has returned, so they take copies of these
    // pointers. The scene and the layer must still exist when the player answers.
    CTempleScene* scene = mpScene;
    CRummyWindowLayer* layer = mpLayer;
    if (!save->canSpendWing(cost))
    {
        message->setMessage("天使之羽不足。是否购入？", "放弃", nullptr);
        message->setAddedButton("购入",
                                [scene, layer]
                                {
                                    // The window closes even without a scene, while the shop opens
                                    // only if the scene has a cockpit to show it in.
                                    layer->dismiss();
                                    if (scene != nullptr)
                                    {
                                        scene->showSnapButton();
                                        if (CCockpit* cockpit = scene->getCockpit())
                                        {
                                            cockpit->showItem(CShopMenu::create(), true);
                                        }
                                    }
                                });
    }
    else
    {
        // In UTF-8 the 18 Chinese characters and marks take 54 bytes, the two line breaks 2 and a
        // 32-bit number at most 10, so 66 bytes and the terminator fit. snprintf would cut a
        // longer text short instead of writing past the end.
        char text[128];
        std::snprintf(text, sizeof text, "是否使用\n%u枚天使之羽，\n马上回满力量值？", cost);
        message->setMessage(text, "放弃", nullptr);
        message->setAddedButton("回满",
                                [scene, layer]
                                {
                                    // The fever starts at once, but only if chargeFever() reports
                                    // success; the window closes in both cases.
                                    if (scene != nullptr && scene->chargeFever())
                                    {
                                        scene->startFever();
                                    }
                                    layer->dismiss();
                                    if (scene != nullptr)
                                    {
                                        scene->showSnapButton();
                                    }
                                });
    }
    message->show(true);
}

// Starts the fever without a question, as this button is shown only at full charge and costs no
// feathers here.
void CRummyWindow::onFeverButtonPushed()
{
    if (!mpLayer->isActive())
    {
        return;
    }
    playSE(SoundEffect::kClick);
    if (mpScene != nullptr)
    {
        mpScene->startFever();
    }
    mpLayer->dismiss();
    if (mpScene != nullptr)
    {
        mpScene->showSnapButton();
    }
}

// Serves the close button and touches outside the frame alike. The active test makes a quick
// second tap harmless: during the shrink it plays no sound and does not call the scene again.
void CRummyWindow::onCloseButtonPushed()
{
    if (!mpLayer->isActive())
    {
        return;
    }
    playSE(SoundEffect::kClick);
    mpLayer->dismiss();
    if (mpScene != nullptr)
    {
        mpScene->showSnapButton();
    }
}
