/*
 * Creates an arrow beside a scroll view, as a child of the same parent, and polls the view's
 * offset every frame while the arrow is in the scene. The mark does not own the view, so the view
 * has to stay alive while the mark is being updated.
 */
#include "game/ui/CScrollMark.h"

#include "engine/actions/ActionInterval.h"
#include "engine/controls/ScrollView.h"

#include <new>

namespace
{

const float kArtScale = 3.0f;
const float kBob = 4.0f;
const float kBobSeconds = 0.4f;

} // namespace

CScrollMark* CScrollMark::createUnder(engine::extension::ScrollView* view, float room)
{
    if (view == nullptr || view->getParent() == nullptr)
    {
        return nullptr;
    }
    auto* mark = new (std::nothrow) CScrollMark();
    if (mark == nullptr || !mark->initWithSpriteFrameName("scroll_arrow.png"))
    {
        // Not yet autoreleased, so a direct delete is right here; it does nothing when the
        // allocation gave null.
        delete mark;
        return nullptr;
    }
    mark->autorelease();
    mark->mpView = view;
    mark->setScale(kArtScale);
    // Centred under the view's bottom edge, in the view's parent; at its lowest the mark keeps inside the
    // room.
    const engine::Vec2 edge = view->getParent()->convertToNodeSpace(
        view->convertToWorldSpace(engine::Vec2(view->getViewSize().width * 0.5f, 0.0f)));
    // Starts at the top of the bob. With a room of 30 that is 13 below the edge, and the move of 4
    // takes it to 17, so it swings evenly about the middle at 15.
    mark->setPosition(edge.x, edge.y - room * 0.5f + kBob * 0.5f);
    auto* bob = engine::RepeatForever::create(
        engine::Sequence::create(engine::MoveBy::create(kBobSeconds, engine::Vec2(0.0f, -kBob)),
                                 engine::MoveBy::create(kBobSeconds, engine::Vec2(0.0f, kBob)), nullptr));
    mark->runAction(bob);
    view->getParent()->addChild(mark, view->getLocalZOrder());
    // Sets the right visibility at once instead of waiting for the first update.
    mark->follow();
    return mark;
}

void CScrollMark::follow()
{
    if (mpView != nullptr)
    {
        // The offset rises to its maximum as the list nears its end. The 1-point margin hides the
        // arrow when the list stops a fraction short: with a maximum of 0, -40 shows it and -0.5
        // does not.
        setVisible(mpView->getContentOffset().y < mpView->maxContainerOffset().y - 1.0f);
    }
}

void CScrollMark::update(float /*dt*/)
{
    follow();
}

void CScrollMark::onEnter()
{
    engine::Sprite::onEnter();
    scheduleUpdate();
}

void CScrollMark::onExit()
{
    unscheduleUpdate();
    engine::Sprite::onExit();
}
