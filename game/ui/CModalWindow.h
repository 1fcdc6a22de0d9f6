#pragma once

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/controls/ControlButton.h"
#include "engine/platform/Touch.h"
#include "engine/scene/Layer.h"
#include "game/common/CreateUtility.h"
#include "game/common/NodeUtility.h"
#include "game/common/SoundEffect.h"
#include "game/services/CQuoraxSound.h"
#include "game/ui/CLayoutLayer.h"
#include "game/ui/CWindowBase.h"

#include <algorithm>
#include <functional>
#include <vector>

// The layout layer of a modal window: the frame `mpWindowLayer` scales in and out over 0.1 s, the close
// button `mpCloseButton` slides in from the left once the frame stands and out again as it goes, and the
// window's buttons act only while the frame stands (`isReady`), so a tap during either scale does nothing and
// each button acts at most once. A touch inside the frame stops at the layer; one outside it reaches the
// window, which closes. The window removes itself at the end of the scale-out and stays alive to the end of
// that frame (the removing call runs inside the frame's own action).
//
// T binds the two members in its onAssignLBMemberVariable (assignFrameMember) and, when it overrides
// onNodeLoaded, calls this one first or listenInsideFrame itself.
template <class T, class Window> class CModalWindowLayer : public CLayoutLayer<T>
{
public:
    using WindowType = Window;

    static constexpr float kPopSeconds = 0.1f;

    virtual Window* getWindow() const { return mpWindow; }
    virtual void setWindow(Window* window) { mpWindow = window; }

    void onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/) override
    {
        listenInsideFrame();
    }

    bool isReady() const { return mReady; }
    engine::Layer* getWindowLayer() const { return mpWindowLayer; }
    engine::extension::ControlButton* getCloseButton() const { return mpCloseButton; }

    // Nothing while ready; else shown, the frame grows from nothing, then ready and the close button.
    void show()
    {
        if (mReady || mpWindowLayer == nullptr)
        {
            return;
        }
        this->setVisible(true);
        coverWindowsBelow();
        mpWindowLayer->setScale(0.0f);
        mpWindowLayer->runAction(engine::Sequence::create(engine::ScaleTo::create(kPopSeconds, 1.0f),
                                                          engine::CallFunc::create(
                                                              [this]
                                                              {
                                                                  mReady = true;
                                                                  showButton();
                                                                  onShown();
                                                              }),
                                                          nullptr));
    }

    // The close button slides in from the left edge to its place: a button inside the frame keeps the
    // layout's; a tab beside the frame stands on the frame's top edge at its left end, so every window wears
    // it alike wherever its frame lies.
    void showButton()
    {
        if (mpCloseButton == nullptr || mCovered)
        {
            return;
        }
        mpCloseButton->setVisible(true);
        if (!mButtonPositionKept)
        {
            mButtonPosition = mpCloseButton->getPosition();
            if (mpWindowLayer != nullptr && mpCloseButton->getParent() == mpWindowLayer->getParent())
            {
                mButtonPosition = tabPosition();
            }
            mButtonPositionKept = true;
        }
        mpCloseButton->setPositionX(-mpCloseButton->getContentSize().width);
        mpCloseButton->runAction(engine::MoveTo::create(kPopSeconds, mButtonPosition));
    }

    // A window over this one hides the close tab, so the two tabs never lie one over the other; once it has
    // gone, a standing frame's tab slides in again.
    void setCloseTabCovered(bool covered)
    {
        if (mCovered == covered)
        {
            return;
        }
        mCovered = covered;
        if (mpCloseButton == nullptr)
        {
            return;
        }
        if (covered)
        {
            mpCloseButton->stopAllActions();
            mpCloseButton->setVisible(false);
        }
        else if (mReady)
        {
            showButton();
        }
    }
    bool isCloseTabCovered() const { return mCovered; }

    // Only while ready: the frame shrinks to nothing and the window removes itself; the close button slides
    // out to the left meanwhile.
    void dismiss()
    {
        if (!mReady || mpWindowLayer == nullptr)
        {
            return;
        }
        mReady = false;
        mpWindowLayer->runAction(engine::Sequence::create(engine::ScaleTo::create(kPopSeconds, 0.0f),
                                                          engine::CallFunc::create(
                                                              [this]
                                                              {
                                                                  onDismissed();
                                                                  removeWindow();
                                                              }),
                                                          nullptr));
        if (mpCloseButton != nullptr)
        {
            mpCloseButton->stopAllActions();
            mpCloseButton->runAction(
                engine::MoveTo::create(kPopSeconds, engine::Vec2(-mpCloseButton->getContentSize().width,
                                                                 mpCloseButton->getPositionY())));
        }
    }

    // The layout's close button: the window's close, while the frame stands.
    void onCloseButtonPushed(engine::Ref* /*sender*/, engine::extension::Control::EventType /*event*/)
    {
        if (mReady && mpWindow != nullptr)
        {
            mpWindow->close();
        }
    }

protected:
    // Runs when the scale-in has ended, after the close button started sliding in.
    virtual void onShown() {}
    // Runs when the frame has shrunk, just before the window removes itself.
    virtual void onDismissed() {}

    // Touches inside the frame stop at the layer; the close button stays hidden until the frame stands. With
    // `onlyWhileWindowShows`, a hidden window lets every touch through.
    void listenInsideFrame(bool onlyWhileWindowShows = false)
    {
        if (mpWindowLayer != nullptr)
        {
            addSwallowingTouchListener(this,
                                       [this, onlyWhileWindowShows](engine::Touch* touch, engine::Event*)
                                       {
                                           if (onlyWhileWindowShows && (this->getParent() == nullptr ||
                                                                        !this->getParent()->isVisible()))
                                           {
                                               return false;
                                           }
                                           return isTouchInFrame(mpWindowLayer, touch);
                                       });
        }
        if (mpCloseButton != nullptr)
        {
            mpCloseButton->setVisible(false);
        }
    }

    // Binds the frame and the close button; false for another member's name.
    bool assignFrameMember(const char* name, engine::Node* node)
    {
        QX_LB_MEMBER(name, node, mpWindowLayer);
        QX_LB_MEMBER(name, node, mpCloseButton);
        return false;
    }

    Window* mpWindow = nullptr;
    engine::Layer* mpWindowLayer = nullptr;
    engine::extension::ControlButton* mpCloseButton = nullptr;
    bool mReady = false;

private:
    // The tab's position with its bottom on the standing frame's top edge and its left on the frame's left.
    engine::Vec2 tabPosition() const
    {
        const engine::Size frame = mpWindowLayer->getContentSize();
        const engine::Vec2 frameAnchor = mpWindowLayer->isIgnoreAnchorPointForPosition()
                                             ? engine::Vec2::ZERO
                                             : mpWindowLayer->getAnchorPoint();
        const engine::Vec2 frameCorner =
            mpWindowLayer->getPosition() +
            engine::Vec2(-frameAnchor.x * frame.width, (1.0f - frameAnchor.y) * frame.height);
        const engine::Size tab = mpCloseButton->getContentSize();
        const engine::Vec2 tabAnchor = mpCloseButton->isIgnoreAnchorPointForPosition()
                                           ? engine::Vec2::ZERO
                                           : mpCloseButton->getAnchorPoint();
        return frameCorner + engine::Vec2(tabAnchor.x * tab.width, tabAnchor.y * tab.height);
    }

    void coverWindowsBelow()
    {
        engine::Node* parent = mpWindow != nullptr ? mpWindow->getParent() : nullptr;
        if (parent == nullptr)
        {
            return;
        }
        for (engine::Node* sibling : parent->getChildren())
        {
            if (sibling == mpWindow)
            {
                break;
            }
            if (auto* below = dynamic_cast<CWindowBase*>(sibling))
            {
                below->setCovered(true);
            }
        }
    }

    void removeWindow()
    {
        if (mpWindow != nullptr)
        {
            keepUntilFrameEnd(mpWindow);
            mpWindow->removeFromParent();
        }
    }

    engine::Vec2 mButtonPosition;
    bool mButtonPositionKept = false;
    bool mCovered = false;
};

// The window of such a layout: it claims every touch that reaches it, so nothing under an open window gets
// one; a tap outside the frame closes it, and so does the layout's close button.
template <class Layer> class CModalWindow : public CWindowBase
{
public:
    void show()
    {
        if (mpLayer != nullptr)
        {
            mpLayer->show();
        }
    }
    // While the frame stands: the click and dismiss.
    virtual void close()
    {
        if (mpLayer != nullptr && mpLayer->isReady())
        {
            playSE(SoundEffect::kClick);
            dismiss();
        }
    }
    // The scale-out, after which the window goes.
    virtual void dismiss() { mpLayer->dismiss(); }

    Layer* getLayer() const { return mpLayer; }

    bool setCovered(bool covered) override
    {
        if (mpLayer == nullptr || mpLayer->getCloseButton() == nullptr)
        {
            return false;
        }
        mpLayer->setCloseTabCovered(covered);
        return true;
    }

protected:
    // Leaving, the window hands the close tab back to the window now on top.
    void onLeft(engine::Node* parent) override
    {
        // The highest window that wears a tab gets it back (a message above it wears none).
        std::vector<CWindowBase*> windows;
        for (engine::Node* sibling : parent->getChildren())
        {
            auto* window = dynamic_cast<CWindowBase*>(sibling);
            if (window != nullptr && window != this)
            {
                windows.push_back(window);
            }
        }
        std::stable_sort(windows.begin(), windows.end(),
                         [](CWindowBase* a, CWindowBase* b)
                         { return a->getLocalZOrder() < b->getLocalZOrder(); });
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        {
            if ((*it)->setCovered(false))
            {
                break;
            }
        }
    }

    using WindowType = typename Layer::WindowType;

    // Allocates, runs the window's init and autoreleases; null when init fails.
    static WindowType* make() { return createAutoreleased<WindowType>(); }

    // The init of such a window, with its layout file; with `onlyWhileShown` a hidden window lets taps
    // through.
    bool initWithLayout(const char* layoutName, bool onlyWhileShown = false)
    {
        if (!CWindowBase::init())
        {
            return false;
        }
        listenToTouches(
            [this, onlyWhileShown](engine::Touch*, engine::Event*)
            {
                if (onlyWhileShown && !isVisible())
                {
                    return false;
                }
                close();
                return true;
            });
        // The layout knows its window by its own class, which derives from this one.
        mpLayer = loadLayout<Layer>(static_cast<WindowType*>(this), layoutName);
        return mpLayer != nullptr;
    }

    Layer* mpLayer = nullptr;
};
