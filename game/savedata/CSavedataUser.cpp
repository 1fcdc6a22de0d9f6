#include "game/savedata/CSavedataUser.h"

CSavedataUser::CSavedataUser() = default;

void CSavedataUser::writeFields(FieldMap& fields)
{
    setString(fields, "name", mName);
    setUInt(fields, "exp", mExp);
    setUInt(fields, "stamina", mStamina);
    setUInt(fields, "staminamax", mStaminaMax);
    setUInt(fields, "gp", mGp);
    setUInt(fields, "wing", mWing);
    setUInt(fields, "goddess", mGoddess);
    setUInt(fields, "rank", mRank);
    setUInt64(fields, "population", mPopulation);
    setUInt64(fields, "populationdaily", mPopulationDaily);
    setUInt(fields, "step", mStep);
    setUInt(fields, "map", mMap);
    setString(fields, "supportid", mSupportId);
    setUInt(fields, "supportmoney", mSupportMoney);
    setUInt(fields, "campaignmoney", mCampaignMoney);
    setUInt(fields, "urawaza", mUrawaza);
    setBool(fields, "init", mInit);
    setBool(fields, "clear", mClear);
    setBool(fields, "notify", mNotify);
    setBool(fields, "review", mReview);
    for (unsigned i = 0; i < kTutorialFlagCount; ++i)
    {
        setBoolWithId(fields, "tutorial", i, mTutorial[i]);
    }
}

void CSavedataUser::readFields(const FieldMap& fields)
{
    getString(fields, "name", mName);
    getUInt(fields, "exp", mExp);
    getUInt(fields, "stamina", mStamina);
    getUInt(fields, "staminamax", mStaminaMax);
    getUInt(fields, "gp", mGp);
    getUInt(fields, "wing", mWing);
    getUInt(fields, "goddess", mGoddess);
    getUInt(fields, "rank", mRank);
    getUInt64(fields, "population", mPopulation);
    getUInt64(fields, "populationdaily", mPopulationDaily);
    getUInt(fields, "step", mStep);
    getUInt(fields, "map", mMap);
    getString(fields, "supportid", mSupportId);
    getUInt(fields, "supportmoney", mSupportMoney);
    getUInt(fields, "campaignmoney", mCampaignMoney);
    getUInt(fields, "urawaza", mUrawaza);
    getBool(fields, "init", mInit);
    getBool(fields, "clear", mClear);
    getBool(fields, "notify", mNotify);
    getBool(fields, "review", mReview);
    for (unsigned i = 0; i < kTutorialFlagCount; ++i)
    {
        bool flag = false;
        getBoolWithId(fields, "tutorial", i, flag);
        mTutorial[i] = flag;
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
