#include "game/ui/CAchievementNotification.h"
#include "game/common/CreateUtility.h"

#include "engine/core/Scheduler.h"
#include "engine/director/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/text/Label.h"
#include "game/common/NodeUtility.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseAchievement.h"
#include "game/data/CDatabaseItem.h"
#include "game/savedata/CSavedataAchievement.h"
#include "game/savedata/CSavedataCombo.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataLog.h"
#include "game/savedata/CSavedataQuest.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/services/AdBridge.h"
#include "game/services/Analytics.h"

#include <cmath>
#include <new>

namespace
{

const float kRestX = 320.0f;
const float kTopMargin = 80.0f;

} // namespace

// --- CAchievementNotificationNode ---

bool CAchievementNotificationNode::onAssignLBMemberVariable(engine::Ref* target, const char* name,
                                                            engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpLayer);
    QX_LB_MEMBER(name, node, mpNameLabel);
    QX_LB_MEMBER(name, node, mpTextLabel);
    return true;
}

// --- CAchievementNotification ---

CAchievementNotification* CAchievementNotification::create()
{
    return createAutoreleased<CAchievementNotification>();
}

bool CAchievementNotification::init()
{
    if (!engine::Node::init())
    {
        return false;
    }
    mpLayout = CAchievementNotificationNode::createFromLB("CAchievementNotification");
    if (mpLayout != nullptr)
    {
        addChild(mpLayout);
    }
    return true;
}

void CAchievementNotification::setData(const CAchievementData& data)
{
    mData = data;
    if (mpLayout == nullptr)
    {
        return;
    }
    if (mpLayout->mpNameLabel != nullptr)
    {
        mpLayout->mpNameLabel->setString(data.name);
    }
    if (mpLayout->mpTextLabel != nullptr)
    {
        mpLayout->mpTextLabel->setString(data.text);
    }
}

float CAchievementNotification::getBannerWidth() const
{
    if (mpLayout == nullptr || mpLayout->mpLayer == nullptr)
    {
        return 0.0f;
    }
    return mpLayout->mpLayer->getContentSize().width;
}

void CAchievementNotification::setState(State state, float seconds)
{
    mState = state;
    mTimer = CTimer(seconds, false);
}

bool CAchievementNotification::step(float dt, float y)
{
    mTimer.update(dt);
    const float duration = mTimer.getDuration();
    const float p = duration > 0.0f ? mTimer.getElapsed() / duration : 0.0f;
    const float half = getBannerWidth() / 2.0f;
    switch (mState)
    {
    case kStateSlideIn:
        if (p < 1.0f)
        {
            const float eased = 1.0f - std::fabs((p - 1.0f) * (p - 1.0f) * (p - 1.0f));
            setPosition(-half + (kRestX + half) * eased, y);
        }
        else
        {
            setPosition(kRestX, y);
            setState(kStateHold, kHoldSeconds);
        }
        return false;
    case kStateHold:
        if (p >= 1.0f)
        {
            setState(kStateSlideOut, kSlideOutSeconds);
        }
        return false;
    case kStateSlideOut:
        if (p < 1.0f)
        {
            setPosition(kRestX + (kRestX + half) * p, y);
            return false;
        }
        return true;
    default:
        return false;
    }
}

// --- CAchievementNotificationManager ---

CAchievementNotificationManager::~CAchievementNotificationManager()
{
    if (mScheduled)
    {
        engine::Director::getInstance()->getScheduler()->unscheduleUpdate(this);
    }
    if (mpCurrent != nullptr)
    {
        letGo(mpCurrent);
    }
}

void CAchievementNotificationManager::enqueue(const CAchievementData& data)
{
    mQueue.push_back(data);
    if (!mScheduled)
    {
        mScheduled = true;
        engine::Director::getInstance()->getScheduler()->scheduleUpdate(this, 0, false);
    }
}

void CAchievementNotificationManager::update(float dt)
{
    if (mpCurrent != nullptr)
    {
        if (mpCurrent->getParent() == nullptr)
        {
            engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
            if (scene == nullptr)
            {
                return;
            }
            scene->addChild(mpCurrent, kBannerZOrder);
            dismissIconAd();
        }
        if (!mBannerYKnown)
        {
            mBannerYKnown = true;
            mBannerY =
                getWindowHeight() - kTopMargin - CSavedataUtility::sharedInstance()->getAdBannerHeight();
        }
        if (mpCurrent->step(dt, mBannerY))
        {
            letGo(mpCurrent);
        }
        return;
    }
    if (!mQueue.empty())
    {
        CAchievementNotification* banner = CAchievementNotification::create();
        if (banner == nullptr)
        {
            mQueue.pop_front();
            return;
        }
        banner->setData(mQueue.front());
        banner->setManager(this);
        banner->setState(CAchievementNotification::kStateSlideIn, CAchievementNotification::kSlideInSeconds);
        banner->retain();
        mpCurrent = banner;
        mQueue.pop_front();
        return;
    }
    mScheduled = false;
    engine::Director::getInstance()->getScheduler()->unscheduleUpdate(this);
}

void CAchievementNotificationManager::letGo(CAchievementNotification* banner)
{
    banner->setManager(nullptr);
    banner->removeFromParentAndCleanup(true);
    banner->release();
    mpCurrent = nullptr;
}

// --- Checking titles ---

bool isAchievementConditionMet(const CAchievementData& title)
{
    const uint64_t value = title.value;
    CSavedataUser* user = CSavedataUtility::sharedSavedataUser();
    CSavedataLog* log = CSavedataUtility::sharedSavedataLog();
    CSavedataUpgrade* upgrades = CSavedataUtility::sharedSavedataUpgrade();
    CSavedataItem* items = CSavedataUtility::sharedSavedataItem();
    switch (title.type)
    {
    case 1:
        return user->getRank() >= value;
    case 2:
        return log->getShrine() >= value;
    case 3:
        return CSavedataUtility::sharedSavedataCombo()->getDiscoveredCount() >= value;
    case 4:
        return log->getFever() >= value;
    case 5:
        return value <= UINT32_MAX && upgrades->isVisible(static_cast<uint32_t>(value));
    case 6:
        return upgrades->isAllVisible();
    case 7:
    {
        if (value > UINT32_MAX)
        {
            return false;
        }
        const auto category = static_cast<CItemData::Category>(static_cast<unsigned>(value));
        for (const CItemData& item : CDatabase::sharedDatabaseItem()->getDataListByCategory(category))
        {
            if (items->getGet(item.id) == 0)
            {
                return false;
            }
        }
        return true;
    }
    case 8:
        return items->getCompletionRate() >= value;
    case 9:
        return log->getOrder() >= value;
    case 10:
        return log->getEvent() >= value;
    case 11:
        return value <= UINT32_MAX &&
               CSavedataUtility::sharedSavedataQuest()->isCleared(static_cast<uint32_t>(value));
    case 12:
        return log->getRock() >= value;
    case 13:
        return log->getMagma() >= value;
    case 14:
        return log->getIce() >= value;
    case 15:
        return log->getMission() >= value;
    case 16:
        return log->getTreasure() >= value;
    case 17:
        return log->getHello() >= value;
    case 18:
        return items->getNonBonusUnits().empty();
    case 19:
        return user->getPopulation() >= value;
    case 20:
        return user->getRank() == 0 && upgrades->getLevel(AbilityKind::kStrengthened) > 0;
    default:
        return false;
    }
}

void checkAchievement(const CAchievementData& title)
{
    CSavedataAchievement* earned = CSavedataUtility::sharedSavedataAchievement();
    if (earned->isCleared(title.id) || !isAchievementConditionMet(title))
    {
        return;
    }
    earned->setCleared(title.id, true);
    CAchievementNotificationManager::getInstance()->enqueue(title);
    sendAnalyticsEvent("称号", "获得", title.name,
                       static_cast<int>(CSavedataUtility::sharedSavedataTime()->getPlay()));
}

void checkAchievementsByKind(int kind)
{
    if (kind < 0)
    {
        return;
    }
    for (const CAchievementData& title :
         CDatabase::sharedDatabaseAchievement()->getDataListByType(static_cast<unsigned>(kind)))
    {
        checkAchievement(title);
    }
}

void checkAllAchievements()
{
    for (const CAchievementData& title : CDatabase::sharedDatabaseAchievement()->getDataList())
    {
        checkAchievement(title);
    }
}

void CAchievementChecker::checkAchievements(unsigned conditionKind)
{
    checkAchievementsByKind(static_cast<int>(conditionKind));
}
