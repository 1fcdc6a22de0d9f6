#include "game/savedata/CSavedataUser.h"

CSavedataUser::CSavedataUser() = default;

void CSavedataUser::describeFields(FieldIO& io)
{
    io.field("name", mName);
    io.field("exp", mExp);
    io.field("stamina", mStamina);
    io.field("staminamax", mStaminaMax);
    io.field("gp", mGp);
    io.field("wing", mWing);
    io.field("goddess", mGoddess);
    io.field("rank", mRank);
    io.field("population", mPopulation);
    io.field("populationdaily", mPopulationDaily);
    io.field("step", mStep);
    io.field("map", mMap);
    io.field("supportid", mSupportId);
    io.field("supportmoney", mSupportMoney);
    io.field("campaignmoney", mCampaignMoney);
    io.field("urawaza", mUrawaza);
    io.field("init", mInit);
    io.field("clear", mClear);
    io.field("notify", mNotify);
    io.field("review", mReview);
    for (unsigned i = 0; i < kTutorialFlagCount; ++i)
    {
        // A stored text without a flag reads it as not yet seen.
        if (io.isReading())
        {
            mTutorial[i] = false;
        }
        io.field("tutorial", i, mTutorial[i]);
    }
}

bool CSavedataUser::isTutorialFlag(unsigned n) const
{
    return n >= 1 && n <= kTutorialFlagCount && mTutorial[n - 1];
}

void CSavedataUser::setTutorialFlag(unsigned n, bool value)
{
    if (n >= 1 && n <= kTutorialFlagCount)
    {
        mTutorial[n - 1] = value;
    }
    markDirty();
}
