#pragma once

// How a player reads the game's talks and windows: what shows, and what such a player taps next. Shared by the
// playthroughs (tests/game/scene/PlaythroughPlayer.h) and the screens benchmark (bench/screens.cpp), which
// drive the game each with their own host.
#include "engine/director/Director.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "game/map/CNewComboWindow.h"
#include "game/talk/CTalkWindow.h"
#include "game/talk/CTalkWindowLayer.h"
#include "game/ui/CBaseScene.h"
#include "game/ui/CLevelUpWindow.h"
#include "game/ui/CMessageWindow.h"

#include <functional>

namespace qxtest
{

// The first T anywhere in the running scene that shows (it and every parent visible).
template <class T> T* shownInRunning()
{
    T* found = nullptr;
    std::function<void(engine::Node*)> visit = [&](engine::Node* node)
    {
        if (found != nullptr || !node->isVisible())
            return;
        if (auto* hit = dynamic_cast<T*>(node))
        {
            found = hit;
            return;
        }
        for (engine::Node* child : node->getChildren())
            visit(child);
    };
    if (engine::Scene* scene = engine::Director::getInstance()->getRunningScene())
        visit(scene);
    return found;
}

// Where a finger taps a node: its middle, in design points from the bottom left.
inline engine::Vec2 tapPointOf(engine::Node* node)
{
    const engine::Size size = node->getContentSize();
    return node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
}

// Where a player reading a message window taps next: its page until every page has shown, then the added
// button when there is one, else the only one.
inline engine::Node* readersNextTap(CMessageWindow* window)
{
    CMessageWindowLayer* layout = window->getLayout();
    if (!window->allPagesShown())
        return layout->getWindowLayer();
    if (window->hasAddedButton())
        return layout->getAddedButton();
    return layout->getCancelButton();
}

// What a reader does next with the running scene: a talk goes on with its next button once its line is typed
// out (after a glance); a message window, a festival announcement or a level-up window is looked at for a
// moment, then tapped on or closed.
struct ReadersTap
{
    // Null when nothing is to be tapped now.
    engine::Node* node = nullptr;
    // Frames the reader looks before tapping.
    int look = 10;
    // A talk shows: nothing else is looked at until it has ended.
    bool talking = false;
};

inline ReadersTap readersNextTap()
{
    ReadersTap next;
    if (CTalkWindow* talk = shownInRunning<CTalkWindow>())
    {
        next.talking = true;
        next.look = 2;
        if (talk->getState() == CTalkWindow::State::Waiting)
            next.node = talk->getLayer()->mpNextButton;
    }
    else if (CMessageWindow* message = shownInRunning<CMessageWindow>())
        next.node = readersNextTap(message);
    else if (CNewComboWindow* announcement = shownInRunning<CNewComboWindow>())
        next.node = announcement->getLayer()->getCloseButton();
    else if (CLevelUpWindow* levelUp = shownInRunning<CLevelUpWindow>())
        next.node = levelUp->getLayout()->getCloseButton();
    return next;
}

// Whether the running scene still asks for the reader: none yet, a celebration going on, or a talk, message,
// level-up window or festival announcement showing.
inline bool readerIsAsked()
{
    auto* scene = dynamic_cast<CBaseScene*>(engine::Director::getInstance()->getRunningScene());
    return scene == nullptr || scene->isCelebrationBusy() || shownInRunning<CTalkWindow>() != nullptr ||
           shownInRunning<CMessageWindow>() != nullptr || shownInRunning<CLevelUpWindow>() != nullptr ||
           shownInRunning<CNewComboWindow>() != nullptr;
}

} // namespace qxtest
