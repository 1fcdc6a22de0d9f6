/*
 * Shows a list of text pages in a panel and ends with one or two buttons. The window keeps the
 * pages, the page index and the callbacks, while the layout layer does the animations and passes
 * taps and button presses back to it. Texts and callbacks are set first, then show() places the
 * buttons and opens the panel, and each showNextPage() moves the index on until the buttons
 * replace the arrow. Both buttons and a tap outside the panel end in close(), which runs one
 * callback and then lets the layer scale out and remove the window.
 */
#include "game/ui/CMessageWindow.h"
#include "game/common/CreateUtility.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/controls/ControlButton.h"
#include "engine/platform/Touch.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "game/common/NodeUtility.h"
#include "game/common/SoundEffect.h"
#include "game/services/CQuoraxSound.h"
#include "game/ui/CBaseScene.h"

namespace
{

const float kPopSeconds = 0.1f;
const float kArrowFrameSeconds = 0.3f;
const int kArrowActionTag = 1;

} // namespace

// --- CMessageWindowLayer ---

bool CMessageWindowLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpWindowLayer);
    QX_LB_MEMBER(name, node, mpTextLabel);
    QX_LB_MEMBER(name, node, mpButtonNode);
    QX_LB_MEMBER(name, node, mpCancelButton);
    QX_LB_MEMBER(name, node, mpAddedButton);
    QX_LB_MEMBER(name, node, mpArrow);
    return true;
}

layoutreader::SEL_ControlHandler CMessageWindowLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                                 const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CMessageWindowLayer::onCancelButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CMessageWindowLayer::onAddedButtonPushed);
    return nullptr;
}

void CMessageWindowLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    addSwallowingTouchListener(this, [this](engine::Touch* touch, engine::Event*)
                               { return onPanelTouchBegan(touch); });
    if (mpTextLabel != nullptr)
    {
        mpTextLabel->setString("");
    }
    if (mpButtonNode != nullptr)
    {
        mpButtonNode->setVisible(false);
    }
    if (mpArrow != nullptr)
    {
        mpArrow->setVisible(false);
    }
}

bool CMessageWindowLayer::onPanelTouchBegan(engine::Touch* touch)
{
    if (mpWindowLayer == nullptr || mpWindow == nullptr)
    {
        return false;
    }
    // The bounding box is in the layer's coordinates, so the window's position is added before it
    // is compared with the touch. The box follows the current scale: while the panel is growing,
    // only the part already drawn counts as inside.
    engine::Rect panel = mpWindowLayer->getBoundingBox();
    panel.origin += mpWindow->getPosition();
    if (!panel.containsPoint(touch->getLocation()))
    {
        return false;
    }
    // A tap on a panel that is still opening or already closing is claimed but turns no page.
    if (mActive)
    {
        mpWindow->onTouchNext();
    }
    return true;
}

void CMessageWindowLayer::setupArrow()
{
    if (mpArrow == nullptr)
    {
        return;
    }
    // Ends a loop left from an earlier call, so two blinks never run on the arrow together.
    mpArrow->stopAllActions();
    engine::Action* blink = createFrameLoop({"talk_arrow_1.png", "talk_arrow_2.png"}, kArrowFrameSeconds);
    blink->setTag(kArrowActionTag);
    mpArrow->runAction(blink);
}

void CMessageWindowLayer::show(bool animated)
{
    setVisible(true);
    // A layout without a panel node also comes here, as there is nothing to scale; the first page
    // still has to be shown.
    if (!animated || mpWindowLayer == nullptr)
    {
        mActive = true;
        mpWindow->showNextPage();
        return;
    }
    mpWindowLayer->setScale(0.0f);
    mpWindowLayer->runAction(engine::Sequence::create(engine::ScaleTo::create(kPopSeconds, 1.0f),
                                                      engine::CallFunc::create(
                                                          [this]
                                                          {
                                                              mActive = true;
                                                              mpWindow->showNextPage();
                                                          }),
                                                      nullptr));
}

void CMessageWindowLayer::dismiss(bool animated)
{
    mActive = false;
    // The closing action captures the window itself and so does not need this layer's members,
    // which may go away with the window.
    CMessageWindow* window = mpWindow;
    if (!animated || mpWindowLayer == nullptr)
    {
        // May destroy the window and this layer with it, so no member may be touched after this
        // call.
        window->removeFromParent();
        return;
    }
    mpWindowLayer->runAction(engine::Sequence::create(
        engine::ScaleTo::create(kPopSeconds, 0.0f),
        engine::CallFunc::create([window] { window->removeFromParent(); }), nullptr));
}

void CMessageWindowLayer::showButtons(bool animated)
{
    if (mpButtonNode == nullptr)
    {
        return;
    }
    mpButtonNode->setVisible(true);
    if (!animated)
    {
        return;
    }
    // The casts give the braced list a single element type. An added button that show() has hidden
    // is scaled too, but stays invisible.
    for (engine::Node* button :
         {static_cast<engine::Node*>(mpCancelButton), static_cast<engine::Node*>(mpAddedButton)})
    {
        if (button != nullptr)
        {
            button->setScale(0.0f);
            button->runAction(engine::ScaleTo::create(kPopSeconds, 1.0f));
        }
    }
}

void CMessageWindowLayer::onCancelButtonPushed(engine::Ref* /*sender*/,
                                               engine::extension::Control::EventType /*event*/)
{
    if (mpWindow != nullptr)
    {
        mpWindow->onCancel();
    }
}

void CMessageWindowLayer::onAddedButtonPushed(engine::Ref* /*sender*/,
                                              engine::extension::Control::EventType /*event*/)
{
    if (mpWindow != nullptr)
    {
        mpWindow->onAdded();
    }
}

// --- CMessageWindow ---

CMessageWindow* CMessageWindow::create()
{
    return createAutoreleased<CMessageWindow>();
}

bool CMessageWindow::init()
{
    if (!CWindowBase::init())
    {
        return false;
    }
    listenToTouches(
        [this](engine::Touch*, engine::Event*)
        {
            // Before the last page an outside tap is swallowed without effect, so the player
            // cannot skip unread text. With no pages at all the condition is true from the start.
            if (allPagesShown())
            {
                onCancel();
            }
            return true;
        });
    mpLayout = loadLayout<CMessageWindowLayer>(this, "CMessageWindow");
    return mpLayout != nullptr;
}

void CMessageWindow::setMessages(const std::vector<std::string>& pages, const std::string& cancelLabel,
                                 std::function<void()> onCancel)
{
    mPages = pages;
    mOnCancel = std::move(onCancel);
    if (engine::extension::ControlButton* button = mpLayout->getCancelButton())
    {
        button->setTitleForState(cancelLabel, engine::extension::Control::State::NORMAL);
    }
}

void CMessageWindow::setMessage(const std::string& text, const std::string& cancelLabel,
                                std::function<void()> onCancel)
{
    setMessages(std::vector<std::string>{text}, cancelLabel, std::move(onCancel));
}

void CMessageWindow::setAddedButton(const std::string& label, std::function<void()> onAdded)
{
    // show() decides between one and two buttons by whether this callback is set, so call this
    // before show(). An empty function leaves the window with the cancel button alone.
    mOnAdded = std::move(onAdded);
    if (engine::extension::ControlButton* button = mpLayout->getAddedButton())
    {
        button->setTitleForState(label, engine::extension::Control::State::NORMAL);
    }
}

void CMessageWindow::show(bool animated)
{
    engine::extension::ControlButton* cancel = mpLayout->getCancelButton();
    engine::extension::ControlButton* added = mpLayout->getAddedButton();
    // With two buttons they stand at x = -110 and 110 in the row; a lone cancel button goes to the
    // middle.
    if (hasAddedButton())
    {
        if (cancel != nullptr)
        {
            cancel->setPositionX(-kButtonOffset);
        }
        if (added != nullptr)
        {
            added->setPositionX(kButtonOffset);
            added->setVisible(true);
        }
    }
    else
    {
        if (cancel != nullptr)
        {
            cancel->setPositionX(0.0f);
        }
        if (added != nullptr)
        {
            added->setVisible(false);
        }
    }
    // Only starts the blink; showNextPage() decides when the arrow is visible.
    if (mPages.size() >= 2)
    {
        mpLayout->setupArrow();
    }
    mpLayout->show(animated);
}

CMessageWindow* CMessageWindow::createOnRunningScene()
{
    return CBaseScene::addToRunningHudOrScene(create());
}

CMessageWindow* CMessageWindow::showMessage(const std::string& text)
{
    CMessageWindow* window = createOnRunningScene();
    if (window != nullptr)
    {
        // The null callback leaves mOnCancel empty, which close() skips.
        window->setMessage(text, "OK", nullptr);
        window->show(true);
    }
    return window;
}

void CMessageWindow::showNextPage()
{
    // Taken before the index moves, as it guards both the text lookup and the step. Past the last
    // page the label is cleared and the index stays put.
    const bool hasPage = mPageIndex < mPages.size();
    if (engine::Label* label = mpLayout->getTextLabel())
    {
        label->setString(hasPage ? mPages[mPageIndex] : std::string());
    }
    if (hasPage)
    {
        ++mPageIndex;
    }
    engine::Sprite* arrow = mpLayout->getArrow();
    // After the step the index counts the pages shown so far. With two pages the first call makes
    // it 1 and shows the arrow; the second makes it 2, hides the arrow and shows the buttons.
    if (!allPagesShown())
    {
        if (arrow != nullptr)
        {
            arrow->setVisible(true);
        }
        return;
    }
    if (arrow != nullptr)
    {
        arrow->setVisible(false);
    }
    // The buttons pop in only after paging; for a single page they simply appear once the panel
    // has opened.
    mpLayout->showButtons(mPages.size() > 1);
}

void CMessageWindow::onTouchNext()
{
    // On the last page a tap inside the panel does nothing, so only a button or a tap outside
    // closes the window.
    if (allPagesShown())
    {
        return;
    }
    playSE(SoundEffect::kClick);
    showNextPage();
}

void CMessageWindow::onCancel()
{
    close(mOnCancel);
}

void CMessageWindow::onAdded()
{
    close(mOnAdded);
}

void CMessageWindow::close(const std::function<void()>& callback)
{
    // Stays set for good, so a second press during the callback or the scale-out can neither run
    // another callback nor start a second removal.
    if (mClosing)
    {
        return;
    }
    mClosing = true;
    // Keeps the window while its callback runs: the callback may open another window or change the scene.
    retain();
    playSE(SoundEffect::kClick);
    // Runs before the scale-out, so the window is still in place when the callback starts. The
    // function is a member of this window, which is another reason for the retain.
    if (callback)
    {
        callback();
    }
    mpLayout->dismiss(true);
    release();
}
