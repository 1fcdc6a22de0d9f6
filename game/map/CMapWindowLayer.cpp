#include "game/map/CMapWindowLayer.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "game/common/NodeUtility.h"
#include "game/map/CMapPop.h"

namespace mapwindow
{

void listenOnFrame(engine::Node* layer, engine::Node* frame)
{
    addSwallowingTouchListener(layer,
                               [frame](engine::Touch* touch, engine::Event*) { return isTouchInFrame(frame, touch); });
}

void scaleFrame(engine::Node* frame, float scale, float seconds, std::function<void()> done)
{
    frame->runAction(engine::Sequence::create(engine::ScaleTo::create(seconds, scale),
                                              engine::CallFunc::create(std::move(done)), nullptr));
}

void removeWindow(engine::Node* window)
{
    // The closing call runs inside the frame's own action: the window goes at the end of the frame.
    keepUntilFrameEnd(window);
    window->removeFromParent();
}

void slideButton(engine::Node* button, const engine::Vec2& to, float seconds)
{
    button->runAction(engine::MoveTo::create(seconds, to));
}

} // namespace mapwindow
