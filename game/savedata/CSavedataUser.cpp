#include "game/savedata/CSavedataUser.h"

#include "game/data/CDatabase.h"

CSavedataUser::CSavedataUser() = default;

void CSavedataUser::describeFields(FieldIO& io)
{
    io.field("name", mName);
    io.field("exp", mExp, getExpCap());
    // Before stamina, whose cap it is.
    io.field("staminamax", mStaminaMax, getStaminaMaxCap());
    io.field("stamina", mStamina, getStaminaCap());
    io.field("gp", mGp, getGpCap());
    io.field("wing", mWing, getWingCap());
    io.field("goddess", mGoddess, getGoddessCap());
    io.field("rank", mRank, getRankCap());
    io.field("population", mPopulation, getPopulationCap());
    io.field("populationdaily", mPopulationDaily, getPopulationDailyCap());
    io.field("step", mStep, getStepCap());
    // One of the master data's maps; any number while there are none to check against.
    const uint32_t maps = io.isReading() ? CDatabase::getMapCount() : 0;
    io.field("map", mMap, maps > 0 ? maps : kUnlimited, maps > 0 ? 1u : 0u);
    io.field("supportid", mSupportId);
    io.field("supportmoney", mSupportMoney, getSupportMoneyCap());
    io.field("campaignmoney", mCampaignMoney, getCampaignMoneyCap());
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
