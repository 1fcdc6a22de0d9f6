#pragma once

#include "engine/controls/ControlButton.h"
#include "engine/scene/Layer.h"
#include "game/ui/CLayoutLayer.h"

#include <functional>

namespace engine
{
class Touch;
}

// The layout layer of a map window (the modal-window pattern): the frame mpWindowLayer, which scales in and out
// and takes the taps that land on it, and the close button mpCloseButton, which slides in from the left edge
// once the frame is up. The layer keeps a back pointer to its window W and the ready flag: buttons and the
// window's close act only while ready, so a tap during the scale-in or scale-out does nothing and each button
// acts at most once.
template <class T, class W> class CMapWindowLayer : public CLayoutLayer<T>
{
public:
    static constexpr float kScaleSeconds = 0.1f;
    static constexpr float kSlideSeconds = 0.1f;

    virtual W* getWindow() const { return mpWindow; }
    virtual void setWindow(W* window) { mpWindow = window; }

    // The frame's listener (taps on the frame stop here, so only taps outside it reach the window) and the
    // close button hidden until it slides in. Derived layers that override call this first.
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;

    // Nothing when ready; else shown, the frame grows from nothing in 0.1 s, then ready and the close button.
    void show();
    // The close button slides in from the left edge to its place in the layout.
    void showButton();
    // Only when ready: not ready, the frame shrinks to nothing in 0.1 s and the window removes itself; the close
    // button slides out to the left meanwhile.
    void dismiss();

    bool isReady() const { return mReady; }
    engine::Layer* getWindowLayer() const { return mpWindowLayer; }
    engine::extension::ControlButton* getCloseButton() const { return mpCloseButton; }

protected:
    // Runs when the frame is up, after the close button started to slide in.
    virtual void onShown() {}
    // Runs when the frame has shrunk, just before the window removes itself.
    virtual void onDismissed() {}

    W* mpWindow = nullptr;
    engine::Layer* mpWindowLayer = nullptr;
    engine::extension::ControlButton* mpCloseButton = nullptr;
    bool mReady = false;

private:
    engine::Vec2 mCloseButtonPosition;
    bool mCloseButtonPositionKept = false;
};

// The shared steps, free of the template.
namespace mapwindow
{
// Registers the frame's swallowing listener on the layer: it claims a touch inside the frame's rectangle.
void listenOnFrame(engine::Node* layer, engine::Node* frame);
// Scales the frame to `scale` in `seconds`, then runs `done`.
void scaleFrame(engine::Node* frame, float scale, float seconds, std::function<void()> done);
// Removes the window (with its layer, timers and callbacks) at the end of its own closing action.
void removeWindow(engine::Node* window);
// Moves the button to (x, its y) in `seconds`, linearly.
void slideButton(engine::Node* button, const engine::Vec2& to, float seconds);
} // namespace mapwindow

template <class T, class W> void CMapWindowLayer<T, W>::onNodeLoaded(engine::Node*, layoutreader::NodeLoader*)
{
    if (mpWindowLayer != nullptr)
    {
        mapwindow::listenOnFrame(this, mpWindowLayer);
    }
    if (mpCloseButton != nullptr)
    {
        mpCloseButton->setVisible(false);
    }
}

template <class T, class W> void CMapWindowLayer<T, W>::show()
{
    if (mReady || mpWindowLayer == nullptr)
    {
        return;
    }
    this->setVisible(true);
    mpWindowLayer->setScale(0.0f);
    mapwindow::scaleFrame(mpWindowLayer, 1.0f, kScaleSeconds, [this] {
        mReady = true;
        showButton();
        onShown();
    });
}

template <class T, class W> void CMapWindowLayer<T, W>::showButton()
{
    if (mpCloseButton == nullptr)
    {
        return;
    }
    mpCloseButton->setVisible(true);
    if (!mCloseButtonPositionKept)
    {
        mCloseButtonPosition = mpCloseButton->getPosition();
        mCloseButtonPositionKept = true;
    }
    mpCloseButton->setPositionX(-mpCloseButton->getContentSize().width);
    mapwindow::slideButton(mpCloseButton, mCloseButtonPosition, kSlideSeconds);
}

template <class T, class W> void CMapWindowLayer<T, W>::dismiss()
{
    if (!mReady || mpWindowLayer == nullptr)
    {
        return;
    }
    mReady = false;
    mapwindow::scaleFrame(mpWindowLayer, 0.0f, kScaleSeconds, [this] {
        onDismissed();
        if (mpWindow != nullptr)
        {
            mapwindow::removeWindow(mpWindow);
        }
    });
    if (mpCloseButton != nullptr)
    {
        mapwindow::slideButton(
            mpCloseButton, engine::Vec2(-mpCloseButton->getContentSize().width, mpCloseButton->getPositionY()),
            kSlideSeconds);
    }
}
