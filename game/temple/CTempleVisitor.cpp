/*
 * Moves a temple visitor through its visit as a chain of walks, in which the callback of one step
 * starts the next. The chain needs the scene set before enterTemple, which otherwise returns
 * without a walk, and setup before that, since the walks continue from the position it gives. The
 * manager in the second half holds the visitors and renews their draw order from their height.
 */
#include "game/temple/CTempleVisitor.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "game/common/CreateUtility.h"
#include "game/common/Utility.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/temple/TempleGeometry.h"

#include <new>

namespace
{
// Visitors wait and leave this far above the window's top edge.
constexpr float kOffscreenY = 20.0f;
} // namespace

CTempleVisitor* CTempleVisitor::createWithID(unsigned characterId)
{
    auto* visitor = new (std::nothrow) CTempleVisitor();
    if (visitor == nullptr)
    {
        return nullptr;
    }
    // A character whose frames are missing still walks (drawn as the stand-in figure).
    visitor->initWithID(characterId);
    visitor->autorelease();
    return visitor;
}

void CTempleVisitor::setup(const CVillageData& village, const CItemData& item)
{
    const unsigned lane = getRandomInt(0, temple::kLaneCount - 1);
    setPosition(engine::Vec2(temple::kLaneX[lane], getWindowHeight() + kOffscreenY));
    // Bottom centre, so the position marks the feet, and the table edge and the draw order both go
    // by them.
    setSpriteAnchorPoint(engine::Vec2(0.5f, 0.0f));
    mVillage = village;
    mItem = item;
}

void CTempleVisitor::enterTemple()
{
    if (mpScene == nullptr)
    {
        return;
    }
    const engine::Rect rect = mpScene->getTableRect();
    walkTo(engine::Vec2(getPositionX(), rect.getMaxY()), [this] { moveToThrowPosition(); });
}

void CTempleVisitor::moveToThrowPosition()
{
    if (mpScene == nullptr)
    {
        return;
    }
    const engine::Rect rect = mpScene->getTableRect();
    // Two statements fix which draw comes first; C++ leaves the order of evaluation of call
    // arguments open.
    const float r1 = getRandomFloat();
    const float r2 = getRandomFloat();
    mThrowTarget = temple::getThrowTarget(rect, r1, r2);
    // The visitor stands at the centre of the target's column, while the target keeps its own x.
    const float columnX = temple::getColumnCenterX(temple::getColumnOf(mThrowTarget.x));
    walkTo(engine::Vec2(columnX, getPositionY()),
           [this]
           {
               setDirection(kDown);
               throwItem();
           });
}

void CTempleVisitor::throwItem()
{
    // Checked on arrival, because slots can fill up during the walk.
    if (mpScene == nullptr || !CSavedataUtility::sharedInstance()->hasTempleFreeSlot())
    {
        // A full table: the visitor leaves with its gift.
        moveToExitPosition();
        return;
    }
    // The hop has no displacement, so the visitor lands where it stood. It turns to leave 1.2
    // seconds after the throw (0.7 + 0.2 + 0.3).
    runAction(engine::Sequence::create(
        engine::CallFunc::create([this] { mpScene->onVisitorThrowsItem(this, mThrowTarget); }),
        engine::DelayTime::create(0.7f), engine::JumpBy::create(0.2f, engine::Vec2::ZERO, 16.0f, 1),
        engine::DelayTime::create(0.3f), engine::CallFunc::create([this] { moveToExitPosition(); }),
        nullptr));
}

void CTempleVisitor::moveToExitPosition()
{
    walkTo(engine::Vec2(temple::getExitLaneX(getPositionX()), getPositionY()), [this] { exitTemple(); });
}

void CTempleVisitor::exitTemple()
{
    walkTo(engine::Vec2(getPositionX(), getWindowHeight() + kOffscreenY),
           [this]
           {
               if (mpScene != nullptr)
               {
                   mpScene->removeVisitor(this);
               }
           });
}

CTempleVisitorManager* CTempleVisitorManager::create()
{
    return createAutoreleased<CTempleVisitorManager>();
}

void CTempleVisitorManager::addVisitor(CTempleVisitor* visitor)
{
    if (visitor != nullptr && !mVisitors.contains(visitor))
    {
        mVisitors.pushBack(visitor);
    }
}

void CTempleVisitorManager::removeVisitor(CTempleVisitor* visitor)
{
    mVisitors.eraseObject(visitor);
}

void CTempleVisitorManager::update(float /*dt*/)
{
    for (CTempleVisitor* visitor : mVisitors)
    {
        if (engine::Node* parent = visitor->getParent())
        {
            // Negated, so a visitor at y 120 gets order -120 and is drawn over one at y 300 with
            // -300.
            parent->reorderChild(visitor, static_cast<int>(-visitor->getPositionY()));
        }
    }
}
