/*
 * Runs a menu's life from show to dismiss. The backdrop fades in while the content layer slides
 * up. At the end of the fade onItemShown tells the HUD and turns the backdrop into a touch
 * catcher. Dismissing closes the windows opened from the menu, runs the subclass hook, reverses
 * the motion and then tells the HUD. The content layer is also hidden while windows passed to
 * giveWayTo stand, counted by mGivingWay.
 */
#include "game/hud/CCockpitItem.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/director/EventDispatcher.h"
#include "game/common/CreateUtility.h"
#include "game/common/Utility.h"
#include "game/hud/CCockpit.h"
#include "game/ui/CBaseLayer.h"
#include "game/ui/CWindowBase.h"

#include <algorithm>
#include <new>

namespace
{

// A window-sized black layer, transparent until its opacity is raised.
CBaseLayer* createClearLayer()
{
    auto* layer = new (std::nothrow) CBaseLayer();
    if (layer == nullptr)
    {
        return nullptr;
    }
    // Until autorelease the new layer belongs to this function alone, so a failed init has to
    // delete it here.
    if (!layer->initWithColor(engine::Color4B(0, 0, 0, 0)))
    {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

} // namespace

CCockpitItem::CCockpitItem() = default;
CCockpitItem::~CCockpitItem()
{
    // An item destroyed with windows still in the list gives up its references without closing
    // them.
    for (auto& kept : mKeptWindows)
    {
        kept.first->release();
    }
}

void CCockpitItem::keepWindow(engine::Node* window, std::function<void()> close)
{
    // Windows closed on their own go first, so the list stays as short as the windows open.
    auto gone = std::remove_if(mKeptWindows.begin(), mKeptWindows.end(),
                               [](const auto& kept) { return kept.first->getParent() == nullptr; });
    for (auto it = gone; it != mKeptWindows.end(); ++it)
    {
        it->first->release();
    }
    mKeptWindows.erase(gone, mKeptWindows.end());
    // The reference keeps the pointer valid after the window has left the tree, so getParent() can
    // still be asked later.
    window->retain();
    mKeptWindows.emplace_back(window, std::move(close));
}

void CCockpitItem::giveWayTo(CWindowBase* window)
{
    if (window == nullptr)
    {
        return;
    }
    // Several windows can stand at once: with two the count is 2, the first to go makes it 1 and
    // the content stays hidden, the second makes it 0 and the content returns. The backdrop is not
    // touched, so the scene stays dimmed.
    ++mGivingWay;
    mpContentLayer->setVisible(false);
    window->setGoneCallback(
        [item = retainedRef(this)]
        {
            if (--item->mGivingWay == 0)
            {
                item->mpContentLayer->setVisible(true);
            }
        });
}

void CCockpitItem::closeKeptWindows()
{
    // The list is emptied before the first close runs, so a close that reaches back into
    // mKeptWindows can't disturb this loop.
    auto kept = std::move(mKeptWindows);
    mKeptWindows.clear();
    for (auto& [window, close] : kept)
    {
        if (window->getParent() != nullptr)
        {
            close();
        }
        window->release();
    }
}

bool CCockpitItem::init()
{
    if (!engine::Node::init())
    {
        return false;
    }
    mpBackdrop = createClearLayer();
    mpContentLayer = createClearLayer();
    // If one layer was made and the other not, the autorelease pool frees it.
    if (mpBackdrop == nullptr || mpContentLayer == nullptr)
    {
        return false;
    }
    mpBackdrop->setColor(engine::Color3B(0, 0, 0));
    mpBackdrop->setOpacity(0);
    // Added before the content layer, so the content is drawn over the backdrop and its controls
    // get touches first.
    addChild(mpBackdrop);
    addChild(mpContentLayer);
    setVisible(false);
    return true;
}

void CCockpitItem::show(bool animated)
{
    // The hook runs while the item is still invisible, so a subclass can fill its layout before
    // the first frame.
    onShow(animated);
    setVisible(true);
    if (animated)
    {
        mpBackdrop->runAction(engine::Sequence::create(engine::FadeTo::create(kShowSeconds, kBackdropOpacity),
                                                       engine::CallFunc::create([this] { onItemShown(); }),
                                                       nullptr));
        mpContentLayer->setPosition(0.0f, -getWindowHeight());
        mpContentLayer->runAction(
            engine::EaseBackOut::create(engine::MoveTo::create(kShowSeconds, engine::Vec2(0.0f, 0.0f))));
    }
    else
    {
        onItemShown();
        mpContentLayer->setPosition(0.0f, 0.0f);
    }
}

void CCockpitItem::onItemShown()
{
    if (mpCockpit != nullptr)
    {
        mpCockpit->onItemShown(this);
    }
    // Call this once per show, since each call registers another listener. The backdrop's scene
    // graph priority puts it behind the controls of the content layer.
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // The HUD closes whatever menu it has open at that moment (maybe not this one, if it is leaving).
    CCockpit* cockpit = mpCockpit;
    listener->onTouchBegan = [cockpit](engine::Touch*, engine::Event*)
    {
        if (cockpit != nullptr)
        {
            cockpit->onItemBackgroundTouched();
        }
        // Claiming the touch, together with swallowing, keeps it from whatever lies below, even
        // without a HUD.
        return true;
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, mpBackdrop);
}

void CCockpitItem::dismiss(bool animated)
{
    closeKeptWindows();
    onDismiss(animated);
    if (animated)
    {
        mpBackdrop->runAction(engine::Sequence::create(engine::FadeTo::create(kShowSeconds, 0),
                                                       engine::CallFunc::create(
                                                           [this]
                                                           {
                                                               // Telling the HUD comes last: nothing here uses the
                                                               // item afterwards.
                                                               setVisible(false);
                                                               if (mpCockpit != nullptr)
                                                               {
                                                                   mpCockpit->onItemDismissed(this);
                                                               }
                                                           }),
                                                       nullptr));
        mpContentLayer->runAction(
            engine::MoveTo::create(kShowSeconds, engine::Vec2(0.0f, -getWindowHeight())));
    }
    else if (mpCockpit != nullptr)
    {
        mpCockpit->onItemDismissed(this);
    }
}
