/*
 * Binds each setting to its stored key for both saving and loading; after renaming a key, existing
 * saves would no longer supply that setting's value.
 */
#include "game/savedata/CSavedataConfig.h"

CSavedataConfig::CSavedataConfig() = default;

void CSavedataConfig::describeFields(FieldIO& io)
{
    io.field("bgm", mBgm);
    io.field("se", mSe);
    io.field("item", mItem);
    io.field("stamina", mStamina);
    io.field("shrine", mShrine);
    io.field("bgmvolume", mBgmVolume, getBgmVolumeCap());
    io.field("sevolume", mSeVolume, getSeVolumeCap());
    io.field("ad", mAd);
    io.field("popenable", mPopEnable);
    io.field("popfreq", mPopFreq, getPopFreqCap());
}
