#include "game/savedata/CSavedataConfig.h"

CSavedataConfig::CSavedataConfig() = default;

void CSavedataConfig::writeFields(FieldMap& fields)
{
    setBool(fields, "bgm", mBgm);
    setBool(fields, "se", mSe);
    setBool(fields, "item", mItem);
    setBool(fields, "stamina", mStamina);
    setBool(fields, "shrine", mShrine);
    setFloat(fields, "bgmvolume", mBgmVolume);
    setFloat(fields, "sevolume", mSeVolume);
    setBool(fields, "ad", mAd);
    setBool(fields, "popenable", mPopEnable);
    setUInt(fields, "popfreq", mPopFreq);
}

void CSavedataConfig::readFields(const FieldMap& fields)
{
    getBool(fields, "bgm", mBgm);
    getBool(fields, "se", mSe);
    getBool(fields, "item", mItem);
    getBool(fields, "stamina", mStamina);
    getBool(fields, "shrine", mShrine);
    getFloat(fields, "bgmvolume", mBgmVolume);
    getFloat(fields, "sevolume", mSeVolume);
    getBool(fields, "ad", mAd);
    getBool(fields, "popenable", mPopEnable);
    getUInt(fields, "popfreq", mPopFreq);
}
