/*
 * Tests titles against the save and shows the newly earned ones as banners, one after another. A
 * title that passes is marked as earned before it is queued, so later checks skip it. The
 * manager's scheduled update takes the queue's front, builds a banner, attaches it on a later
 * frame and steps it through slide in, hold and slide out. It holds its own reference to the
 * current banner, and it leaves the scheduler once neither a banner nor a waiting title remains;
 * the next enqueue puts it back.
 */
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

// Middle of the 640-point-wide screen.
const float kRestX = 320.0f;
const float kTopMargin = 80.0f;

} // namespace

// --- CAchievementNotificationNode ---

bool CAchievementNotificationNode::onAssignLBMemberVariable(engine::Ref* target, const char* name,
                                                            engine::Node* node)
{
    // Nodes meant for another target are left unbound, yet the answer is still true.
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
    // A missing layout does not fail init: the banner is then blank and 0 wide, but it still runs
    // through its states, so the queue behind it moves on.
    mpLayout = CAchievementNotificationNode::createFromLB("CAchievementNotification");
    if (mpLayout != nullptr)
    {
        addChild(mpLayout);
    }
    return true;
}

void CAchievementNotification::setData(const CAchievementData& data)
{
    // Stored before the layout test, so getData gives the right title even when nothing can be
    // drawn.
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
    // The timer is replaced, not continued, so time run over in the previous state is not carried
    // into the new one.
    mState = state;
    mTimer = CTimer(seconds, false);
}

bool CAchievementNotification::step(float dt, float y)
{
    mTimer.update(dt);
    const float duration = mTimer.getDuration();
    // Progress through the state: 0 at its start, 1 or more when its time is up. A duration of 0
    // counts as no progress instead of dividing by zero; the states entered in this code all use
    // positive durations.
    const float p = duration > 0.0f ? mTimer.getElapsed() / duration : 0.0f;
    const float half = getBannerWidth() / 2.0f;
    switch (mState)
    {
    case kStateSlideIn:
        if (p < 1.0f)
        {
            // Cubic ease-out: fast at first, slowing towards the rest position. The cube is
            // negative while p is below 1, hence the fabs. For a 400-wide banner, p = 0.5 gives 1
            // - 0.125 = 0.875, so x = -200 + 520 * 0.875 = 255.
            const float eased = 1.0f - std::fabs((p - 1.0f) * (p - 1.0f) * (p - 1.0f));
            setPosition(-half + (kRestX + half) * eased, y);
        }
        else
        {
            // Set exactly, because the last frame rarely lands on p = 1. The hold relies on this
            // and never moves the banner itself.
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
            // Constant speed, ending half a banner width beyond the right edge: a 400-wide banner
            // goes from 320 to 840.
            setPosition(kRestX + (kRestX + half) * p, y);
            return false;
        }
        // The only true result. The manager drops the banner on it in the same frame, so no final
        // position is needed.
        return true;
    default:
        return false;
    }
}

// --- CAchievementNotificationManager ---

CAchievementNotificationManager::~CAchievementNotificationManager()
{
    // The scheduler must not keep calling an object that is gone, and the retained banner needs
    // its matching release.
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
    // Several titles can be earned in one frame; the flag keeps the manager from registering
    // twice.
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
        // True on the first frame after creation, and again if the banner has lost its parent, for
        // instance with a replaced scene. The manager's reference keeps it alive and its state and
        // timer are untouched, so it goes on where it stopped. With no running scene the return
        // comes before step, so no time passes.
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
        // Worked out once and reused: a window 1136 high with an ad banner of 100 gives 1136 - 80
        // - 100 = 956.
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
            // The title is dropped so that the next frame does not try the same one again; it
            // stays marked as earned.
            mQueue.pop_front();
            return;
        }
        banner->setData(mQueue.front());
        banner->setManager(this);
        banner->setState(CAchievementNotification::kStateSlideIn, CAchievementNotification::kSlideInSeconds);
        // The new banner is autoreleased and has no parent until the next update, so without this
        // reference it would be destroyed in between. letGo gives the reference back.
        banner->retain();
        mpCurrent = banner;
        mQueue.pop_front();
        return;
    }
    // Flag and scheduler entry change together; enqueue relies on the flag to know whether it must
    // register again.
    mScheduled = false;
    engine::Director::getInstance()->getScheduler()->unscheduleUpdate(this);
}

void CAchievementNotificationManager::letGo(CAchievementNotification* banner)
{
    // The release comes after the last use of the banner, since it may destroy it. Clearing
    // mpCurrent is what lets update start the next title.
    banner->setManager(nullptr);
    banner->removeFromParentAndCleanup(true);
    banner->release();
    mpCurrent = nullptr;
}

// --- Checking titles ---

bool isAchievementConditionMet(const CAchievementData& title)
{
    // Counted kinds compare inclusively: a threshold of 10 holds from 10 on. Kinds that name one
    // ability, category or quest use the value as an id instead.
    const uint64_t value = title.value;
    CSavedataUser* user = CSavedataUtility::sharedSavedataUser();
    CSavedataLog* log = CSavedataUtility::sharedSavedataLog();
    CSavedataUpgrade* upgrades = CSavedataUtility::sharedSavedataUpgrade();
    CSavedataItem* items = CSavedataUtility::sharedSavedataItem();
    switch (title.type)
    {
    case AchievementCondition::kRank:
        return user->getRank() >= value;
    case AchievementCondition::kOfferings:
        return log->getShrine() >= value;
    case AchievementCondition::kCombos:
        return CSavedataUtility::sharedSavedataCombo()->getDiscoveredCount() >= value;
    case AchievementCondition::kFevers:
        return log->getFever() >= value;
    case AchievementCondition::kAbility:
        // The id is range-checked before it is narrowed; otherwise 4294967297 would wrap to 1 and
        // test the wrong ability.
        return value <= UINT32_MAX && upgrades->isVisible(static_cast<uint32_t>(value));
    case AchievementCondition::kAllAbilities:
        return upgrades->isAllVisible();
    case AchievementCondition::kItemCategory:
    {
        if (value > UINT32_MAX)
        {
            return false;
        }
        const auto category = static_cast<CItemData::Category>(static_cast<unsigned>(value));
        // One item with a count of 0 fails the whole category, and a category without items holds.
        for (const CItemData& item : CDatabase::sharedDatabaseItem()->getDataListByCategory(category))
        {
            if (items->getGet(item.id) == 0)
            {
                return false;
            }
        }
        return true;
    }
    case AchievementCondition::kItemBook:
        return items->getCompletionRate() >= value;
    case AchievementCondition::kOrders:
        return log->getOrder() >= value;
    case AchievementCondition::kEvents:
        return log->getEvent() >= value;
    case AchievementCondition::kQuest:
        return value <= UINT32_MAX &&
               CSavedataUtility::sharedSavedataQuest()->isCleared(static_cast<uint32_t>(value));
    case AchievementCondition::kRocks:
        return log->getRock() >= value;
    case AchievementCondition::kMagma:
        return log->getMagma() >= value;
    case AchievementCondition::kIce:
        return log->getIce() >= value;
    case AchievementCondition::kMissions:
        return log->getMission() >= value;
    case AchievementCondition::kTreasures:
        return log->getTreasure() >= value;
    case AchievementCondition::kGreetings:
        return log->getHello() >= value;
    case AchievementCondition::kAllBonuses:
        return items->getNonBonusUnits().empty();
    case AchievementCondition::kPopulation:
        return user->getPopulation() >= value;
    case AchievementCondition::kEarlyStrengthened:
        // Ignores the value and can hold only at rank 0, so it has to be checked before the first
        // rank-up.
        return user->getRank() == 0 && upgrades->getLevel(AbilityKind::kStrengthened) > 0;
    default:
        return false;
    }
}

void checkAchievement(const CAchievementData& title)
{
    CSavedataAchievement* earned = CSavedataUtility::sharedSavedataAchievement();
    // The cheap test for an already earned title comes first, which also makes repeated checks
    // harmless.
    if (earned->isCleared(title.id) || !isAchievementConditionMet(title))
    {
        return;
    }
    earned->setCleared(title.id, true);
    CAchievementNotificationManager::getInstance()->enqueue(title);
    sendAnalyticsEvent("称号", "获得", title.name,
                       static_cast<int>(CSavedataUtility::sharedSavedataTime()->getPlay()));
}

void checkAchievementsByKind(AchievementCondition condition)
{
    for (const CAchievementData& title : CDatabase::sharedDatabaseAchievement()->getDataListByType(condition))
    {
        checkAchievement(title);
    }
}

void checkAllAchievements()
{
    // Earned titles are walked too; checkAchievement passes over them.
    for (const CAchievementData& title : CDatabase::sharedDatabaseAchievement()->getDataList())
    {
        checkAchievement(title);
    }
}

void CAchievementChecker::checkAchievements(AchievementCondition condition)
{
    // Lets the save data trigger checks through the interface without knowing the banner code;
    // CBaseScene::init hands this object over.
    checkAchievementsByKind(condition);
}
