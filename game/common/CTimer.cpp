#include "game/common/CTimer.h"

#include <algorithm>
#include <cmath>
#include <limits>

void CTimer::update(float dt)
{
    if (mElapsed >= mDuration || !std::isfinite(dt))
    {
        return;
    }
    mElapsed += dt;
    if (mElapsed < mDuration)
    {
        return;
    }
    if (!mLoop)
    {
        mElapsed = mDuration;
        return;
    }
    // Usually one lap; a long stall may cover several. Counted by division so that a huge step
    // cannot spin on a subtraction that no longer changes the float.
    const double laps = std::floor(static_cast<double>(mElapsed) / mDuration);
    const double rest = static_cast<double>(mElapsed) - laps * mDuration;
    const double maxInt = static_cast<double>(std::numeric_limits<int>::max());
    mRepeatCount = static_cast<int>(std::min(maxInt, mRepeatCount + laps));
    mElapsed = (rest >= 0.0 && rest < mDuration) ? static_cast<float>(rest) : 0.0f;
}
