#pragma once

#include "game/app/CQuoraxSound.h"
#include "game/ui/CWindowBase.h"

#include <new>

// A map window W (the modal-window pattern) with its layout layer L: the window claims every touch that reaches
// it (a tap outside the frame closes it), so nothing under an open window gets a touch.
template <class W, class L> class CMapWindow : public CWindowBase
{
public:
    // The click and the layer's dismissal, only while the layer is ready.
    virtual void close();

    L* getLayer() const { return mpLayer; }

protected:
    // Allocates, runs init and autoreleases; null when init fails.
    static W* make()
    {
        auto* window = new (std::nothrow) W();
        if (window == nullptr)
        {
            return nullptr;
        }
        if (!window->init())
        {
            delete window;
            return nullptr;
        }
        window->autorelease();
        return window;
    }
    // The window part of the pattern with the layout file of that name.
    bool initWithLayout(const char* layoutName);
    // The click every button and outside tap plays.
    static void playClick();

    L* mpLayer = nullptr;
};

template <class W, class L> bool CMapWindow<W, L>::initWithLayout(const char* layoutName)
{
    if (!CWindowBase::init())
    {
        return false;
    }
    listenToTouches([this](engine::Touch*, engine::Event*) {
        close();
        return true;
    });
    mpLayer = L::createFromLB(layoutName);
    if (mpLayer == nullptr)
    {
        return false;
    }
    mpLayer->setWindow(static_cast<W*>(this));
    addChild(mpLayer);
    return true;
}

template <class W, class L> void CMapWindow<W, L>::close()
{
    if (mpLayer != nullptr && mpLayer->isReady())
    {
        playClick();
        mpLayer->dismiss();
    }
}

template <class W, class L> void CMapWindow<W, L>::playClick()
{
    playSE(0);
}
