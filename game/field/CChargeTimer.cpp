/*
 * Counts the charges of a held touch with one timer that is replaced at each period's end. start
 * and stop bracket a hold and reset the count; update advances the timer, raises the count and
 * reports to the map scene, if one is set.
 */
#include "game/field/CChargeTimer.h"

#include "game/field/CMapSceneCallbacks.h"
#include "game/field/FieldNode.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"

#include <new>

namespace
{
// The greening ability, whose level is the number of ordinary charges.
constexpr float kGoddessPeriods = 3.0f;
} // namespace

CChargeTimer* CChargeTimer::create()
{
    return createFieldNode<CChargeTimer>();
}

void CChargeTimer::report(unsigned charges, bool goddess)
{
    if (mpMapScene)
    {
        mpMapScene->onChargeChanged(charges, goddess);
    }
}

void CChargeTimer::start()
{
    mChargeCount = 0;
    report(0, false);
    mChargeTimer = CTimer(kFirstPeriod, false);
    // A second start during a hold only resets the count and timer; the update is not scheduled
    // twice.
    if (!mIsUpdating)
    {
        scheduleUpdate();
    }
    mIsUpdating = true;
}

void CChargeTimer::stop()
{
    mChargeCount = 0;
    report(0, false);
    if (mIsUpdating)
    {
        unscheduleUpdate();
        mIsUpdating = false;
    }
}

void CChargeTimer::update(float dt)
{
    mChargeTimer.update(dt);
    const float duration = mChargeTimer.getDuration();
    if (duration > 0.0f && mChargeTimer.getElapsed() / duration >= 1.0f)
    {
        ++mChargeCount;
        const CSavedataUpgrade* upgrade = CSavedataUtility::sharedSavedataUpgrade();
        const unsigned levels = upgrade ? upgrade->getLevel(AbilityKind::kGreening) : 0;
        const CSavedataUser* user = CSavedataUtility::sharedSavedataUser();
        const float step = CSavedataUtility::getChargeStepTime();
        // With level 3 and goddess energy, counts 1 and 2 each start an ordinary period, count 3
        // starts the triple one, and count 4 ends the updates and is reported as the goddess
        // charge. Without the energy, updates end at count 3.
        if (mChargeCount < levels)
        {
            mChargeTimer = CTimer(step, false);
        }
        else if (user && user->getGoddess() > 0 && mChargeCount == levels)
        {
            mChargeTimer = CTimer(step * kGoddessPeriods, false);
        }
        else if (mIsUpdating)
        {
            // Full charge: the timer rests with its last period full.
            unscheduleUpdate();
            mIsUpdating = false;
        }
        report(mChargeCount, levels < mChargeCount);
    }
    if (mpMapScene)
    {
        // Read again, since the timer may just have been replaced and the ratio belongs to the new
        // period.
        const float current = mChargeTimer.getDuration();
        mpMapScene->setChargeRatio(current > 0.0f ? mChargeTimer.getElapsed() / current : 0.0f);
    }
}
