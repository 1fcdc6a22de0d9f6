#pragma once

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/controls/ControlButton.h"
#include "engine/platform/Touch.h"
#include "engine/scene/Layer.h"
#include "game/app/CQuoraxSound.h"
#include "game/common/NodeUtility.h"
#include "game/ui/CLayoutLayer.h"
#include "game/ui/CWindowBase.h"

// The layout layer of a menu's modal window: the frame `mpWindowLayer` scales in and out over 0.1 s, the
// close button `mpCloseButton` slides in from the left once the frame stands and out again as it goes, and
// the window's buttons act only while the frame stands (`isReady`). A touch inside the frame stops at the
// layer; one outside it reaches the window, which closes. The window removes itself at the end of the
// scale-out.
//
// T binds the two members in its onAssignLBMemberVariable and calls listenInsideFrame from onNodeLoaded.
template <class T, class Window> class CModalWindowLayer : public CLayoutLayer<T>
{
public:
    using WindowType = Window;

    static constexpr float kPopSeconds = 0.1f;

    virtual Window* getWindow() const { return mpWindow; }
    virtual void setWindow(Window* window) { mpWindow = window; }

    bool isReady() const { return mReady; }
    engine::Layer* getWindowLayer() const { return mpWindowLayer; }
    engine::extension::ControlButton* getCloseButton() const { return mpCloseButton; }

    void show()
    {
        if (mReady)
        {
            return;
        }
        this->setVisible(true);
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

    void showButton()
    {
        mpCloseButton->setVisible(true);
        mButtonPosition = mpCloseButton->getPosition();
        mpCloseButton->setPositionX(-mpCloseButton->getContentSize().width);
        mpCloseButton->runAction(engine::MoveTo::create(kPopSeconds, mButtonPosition));
    }

    // The layout's close button: the window's close, while the frame stands.
    void onCloseButtonPushed(engine::Ref* /*sender*/, engine::extension::Control::EventType /*event*/)
    {
        if (mReady && mpWindow != nullptr)
        {
            mpWindow->close();
        }
    }

    void dismiss()
    {
        if (!mReady)
        {
            return;
        }
        mReady = false;
        Window* window = mpWindow;
        mpWindowLayer->runAction(engine::Sequence::create(
            engine::ScaleTo::create(kPopSeconds, 0.0f),
            engine::CallFunc::create([window] { window->removeFromParent(); }), nullptr));
        mpCloseButton->stopAllActions();
        mpCloseButton->runAction(
            engine::MoveTo::create(kPopSeconds, engine::Vec2(-mpCloseButton->getContentSize().width,
                                                             mpCloseButton->getPositionY())));
    }

protected:
    // Runs when the scale-in has ended, after the close button started sliding in.
    virtual void onShown() {}

    // Touches inside the frame stop at the layer; the close button stays hidden until the frame stands. With
    // `onlyWhileWindowShows`, a hidden window lets every touch through.
    void listenInsideFrame(bool onlyWhileWindowShows = false)
    {
        addSwallowingTouchListener(
            this,
            [this, onlyWhileWindowShows](engine::Touch* touch, engine::Event*)
            {
                if (onlyWhileWindowShows && (this->getParent() == nullptr || !this->getParent()->isVisible()))
                {
                    return false;
                }
                const engine::Vec2 point = mpWindowLayer->convertTouchToNodeSpace(touch);
                const engine::Size size = mpWindowLayer->getContentSize();
                return engine::Rect(0.0f, 0.0f, size.width, size.height).containsPoint(point);
            });
        mpCloseButton->setVisible(false);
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
    engine::Vec2 mButtonPosition;
};

// The window of such a layout: a tap outside the frame closes it, and so does the layout's close button.
template <class Layer> class CModalWindow : public CWindowBase
{
public:
    void show() { mpLayer->show(); }
    // While the frame stands: the click and the scale-out.
    virtual void close()
    {
        if (mpLayer->isReady())
        {
            playSE(0);
            mpLayer->dismiss();
        }
    }

    Layer* getLayer() const { return mpLayer; }

protected:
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
        mpLayer = loadLayout<Layer>(static_cast<typename Layer::WindowType*>(this), layoutName);
        return mpLayer != nullptr;
    }

    Layer* mpLayer = nullptr;
};
