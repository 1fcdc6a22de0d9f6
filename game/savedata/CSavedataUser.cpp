#include "game/savedata/CSavedataUser.h"

CSavedataUser::CSavedataUser() = default;

void CSavedataUser::describeFields(FieldIO& io)
{
    io.field("name", mName);
    io.field("exp", mExp, getExpCap());
    // Before stamina, whose cap it is.
    io.field("staminamax", mStaminaMax, getStaminaMaxCap(), kStartStaminaMax);
    io.field("stamina", mStamina, getStaminaCap());
    io.field("gp", mGp, getGpCap());
    io.field("wing", mWing, getWingCap());
    io.field("goddess", mGoddess, getGoddessCap());
    io.field("rank", mRank, getRankCap());
    io.field("population", mPopulation, getPopulationCap(), kStartPopulation);
    io.field("populationdaily", mPopulationDaily, getPopulationDailyCap());
    io.field("step", mStep, getStepCap());
    // The player's own choice, kept as stored even when this install has no such map: the map played is
    // resolved apart (CSavedataUtility::getCurrentMapNo).
    io.field("map", mMap);
    io.field("supportid", mSupportId);
    io.field("supportmoney", mSupportMoney, getSupportMoneyCap());
    io.field("campaignmoney", mCampaignMoney, getCampaignMoneyCap());
    io.choice("urawaza", mUrawaza, kUrawazaChoices);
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
