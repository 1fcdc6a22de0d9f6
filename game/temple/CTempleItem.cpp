/*
 * Takes an offering from the table to the player. The manager holds those lying on the table; a
 * touch moves the ones within reach to a send queue, and update hands them on one at a time to
 * their own delayed moveToPlayer. The flight ends by telling the scene the angle of arrival and
 * removing the node. Items and manager both reach the scene through a plain pointer, which addItem
 * passes from the manager to the item.
 */
#include "game/temple/CTempleItem.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/StringUtils.h"
#include "engine/scene/Sprite.h"
#include "game/common/CreateUtility.h"
#include "game/common/NodeUtility.h"
#include "game/common/SoundEffect.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseItem.h"
#include "game/services/CQuoraxSound.h"
#include "game/temple/CTempleScene.h"
#include "game/temple/TempleGeometry.h"

#include <cmath>

namespace
{
constexpr float kItemScale = 3.0f;
// Radians to degrees with the constant written as the flight has always used it.
constexpr float kPi = 3.141592f;
} // namespace

CTempleItem* CTempleItem::createWithID(unsigned itemId)
{
    return createAutoreleased<CTempleItem>([&](CTempleItem* item) { return item->initWithID(itemId); });
}

bool CTempleItem::initWithID(unsigned itemId)
{
    if (!engine::Node::init())
    {
        return false;
    }
    mItem = CDatabase::sharedDatabaseItem()->getData(itemId);
    mItem.id = itemId;
    mpSprite = engine::Sprite::createWithSpriteFrameName(engine::StringUtils::format("item_%u.png", itemId));
    if (mpSprite != nullptr)
    {
        mpSprite->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
        mpSprite->setScale(kItemScale);
        // The picture hangs from its bottom edge, so half its drawn height is taken off to centre
        // it: 16 high is drawn 48 high and starts at -24. Anchored there, the squash in bounce
        // keeps the foot still.
        mpSprite->setPosition(engine::Vec2(0.0f, -0.5f * mpSprite->getContentSize().height * kItemScale));
        addChild(mpSprite);
    }
    return true;
}

void CTempleItem::bounce()
{
    if (mpSprite == nullptr)
    {
        return;
    }
    const float s = mpSprite->getScaleX();
    // Squashes the height alone, from 3 to 2.4 and back; the width stays at s throughout.
    mpSprite->runAction(
        engine::Sequence::create(engine::EaseSineOut::create(engine::ScaleTo::create(0.1f, s, 0.8f * s)),
                                 engine::EaseSineIn::create(engine::ScaleTo::create(0.1f, s)), nullptr));
}

void CTempleItem::floatUp()
{
    if (engine::Node* parent = getParent())
    {
        // Table offerings above the origin carry a negative order (see addItem), so 0 brings the
        // rising one in front of them.
        parent->reorderChild(this, 0);
    }
    // One bob lasts a second and ends where it began, so the hundred repeats do not drift;
    // moveToPlayer cuts them short.
    auto* bob = engine::Repeat::create(
        engine::Sequence::create(
            engine::EaseSineInOut::create(engine::MoveBy::create(0.5f, engine::Vec2(0.0f, -16.0f))),
            engine::EaseSineInOut::create(engine::MoveBy::create(0.5f, engine::Vec2(0.0f, 16.0f))), nullptr),
        100);
    runAction(engine::Sequence::create(
        engine::EaseSineOut::create(engine::MoveBy::create(0.3f, engine::Vec2(0.0f, 80.0f))), bob, nullptr));
}

void CTempleItem::moveToPlayer(float /*dt*/)
{
    // The bob also moves the node and would fight the curve over its position.
    stopAllActions();
    if (mpScene == nullptr)
    {
        return;
    }
    const engine::Vec2 target = mpScene->getCatchPosition();
    const engine::Vec2 start = getPosition();
    // An item right above the catch point swings out to the left.
    const float side = start.x > target.x ? 150.0f : -150.0f;
    // Puts the control points a third and two thirds of the way down: from y 500 to 200 the step
    // is -100, giving heights 400 and 300 before the random scatter.
    const float third = (target.y - start.y) / 3.0f;
    engine::BezierConfig curve;
    curve.controlPoint_1 = getRandomPointAround(engine::Vec2(target.x + side, start.y + third), 30.0f);
    curve.controlPoint_2 = getRandomPointAround(engine::Vec2(target.x + side, start.y + 2.0f * third), 30.0f);
    curve.endPosition = target;
    // The direction of the last stretch, from the second control point to the target. With that
    // point 150 right of and 100 above the target the angle is about -146 degrees, down to the
    // left.
    const float angle =
        std::atan2(target.y - curve.controlPoint_2.y, target.x - curve.controlPoint_2.x) * 180.0f / kPi;
    // The shrink waits 0.4 seconds and takes 0.1, so it ends together with the half-second curve.
    // The scene is told before RemoveSelf, while the item is still in place.
    runAction(engine::Sequence::create(
        engine::Spawn::create(engine::EaseSineIn::create(engine::BezierTo::create(0.5f, curve)),
                              engine::Sequence::create(
                                  engine::DelayTime::create(0.4f),
                                  engine::EaseSineIn::create(engine::ScaleTo::create(0.1f, 0.1f)), nullptr),
                              nullptr),
        engine::CallFunc::create(
            [this, angle]
            {
                if (mpScene != nullptr)
                {
                    mpScene->onGetItem(this, angle);
                }
            }),
        engine::RemoveSelf::create(), nullptr));
}

CTempleItemManager* CTempleItemManager::create()
{
    return createAutoreleased<CTempleItemManager>();
}

void CTempleItemManager::addItem(CTempleItem* item)
{
    if (item == nullptr || mTableItems.contains(item))
    {
        return;
    }
    if (engine::Node* parent = item->getParent())
    {
        // Order is the negated height: an item at y 200 gets -200 and covers one at y 300 with
        // -300. The item must already have its parent here, or it keeps its old order.
        parent->reorderChild(item, static_cast<int>(-item->getPositionY()));
    }
    item->setScene(mpScene);
    mTableItems.pushBack(item);
}

void CTempleItemManager::collectItemsAt(const engine::Vec2& point)
{
    for (CTempleItem* item : mTableItems)
    {
        // The item's own position is compared with a world point, which holds as long as the nodes
        // above it are neither moved nor scaled.
        if (item->getPosition().distance(point) > temple::kCollectRadius)
        {
            continue;
        }
        if (mSendQueue.empty())
        {
            // Fires at the next update, and at every one after while items wait.
            mSendTimer = CTimer(kSendPeriod, false);
            mSendTimer.update(kSendPeriod);
        }
        if (mpScene != nullptr)
        {
            mpScene->onItemCollected(item);
        }
        item->floatUp();
        mSendQueue.pushBack(item);
        mCollectedNow.pushBack(item);
    }
    if (!mCollectedNow.empty())
    {
        playSE(SoundEffect::kPick);
    }
    // Taken off the table after the search, since erasing inside the loop would upset the
    // iteration over mTableItems.
    for (CTempleItem* item : mCollectedNow)
    {
        mTableItems.eraseObject(item);
    }
    mCollectedNow.clear();
}

void CTempleItemManager::clear()
{
    mTableItems.clear();
    mSendQueue.clear();
    mSendTimer = CTimer();
}

void CTempleItemManager::shiftItems()
{
    for (CTempleItem* item : mTableItems)
    {
        // Moves what lies on the table; offerings already waiting to fly are no longer in this
        // list.
        item->setPosition(item->getPosition() + engine::Vec2(0.0f, kBannerShift));
    }
}

void CTempleItemManager::update(float dt)
{
    mSendTimer.update(dt);
    // The duration is tested first, so an idle timer is not divided by zero.
    if (mSendTimer.getDuration() > 0.0f && mSendTimer.getElapsed() / mSendTimer.getDuration() >= 1.0f)
    {
        // Starts again from zero without carrying the excess over, so a long frame still sends one
        // item, not several.
        mSendTimer.setElapsed(0.0f);
        if (!mSendQueue.empty())
        {
            CTempleItem* item = mSendQueue.front();
            item->scheduleOnce(schedule_selector(CTempleItem::moveToPlayer), kFlightDelay);
            mSendQueue.erase(0);
        }
        else
        {
            // The queue has run dry; collectItemsAt sets the timer up again with the next
            // offering.
            mSendTimer = CTimer();
        }
    }
}
