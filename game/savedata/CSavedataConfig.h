/*
 * Keeps the settings as plain members, which the base class saves and loads through
 * describeFields. That method binds each one to a key, so a new setting needs a line there as well
 * as a member here.
 */
#pragma once

#include "game/savedata/CSavedataBase.h"
#include "game/savedata/SavedataScalar.h"

#include <cstdint>

// The player's settings and the two values the game server sets. Stored as "config.dat".
class CSavedataConfig : public CSavedataBase
{
public:
    CSavedataConfig();

    void describeFields(FieldIO& io) override;
    std::string getFileName() const override { return "config.dat"; }

    QX_SAVEDATA_FLAG(Bgm, mBgm)
    QX_SAVEDATA_FLAG(Se, mSe)
    QX_SAVEDATA_FLAG(Item, mItem)
    QX_SAVEDATA_FLAG(Stamina, mStamina)
    QX_SAVEDATA_FLAG(Shrine, mShrine)
    QX_SAVEDATA_SCALAR(BgmVolume, mBgmVolume, float, 1.0f)
    QX_SAVEDATA_SCALAR(SeVolume, mSeVolume, float, 1.0f)
    QX_SAVEDATA_FLAG(Ad, mAd)
    QX_SAVEDATA_FLAG(PopEnable, mPopEnable)
    QX_SAVEDATA_SCALAR(PopFreq, mPopFreq, uint32_t, 99999999u)

private:
    bool mBgm = true;
    bool mSe = true;
    bool mItem = true;
    bool mStamina = true;
    bool mShrine = true;
    // A save without this key keeps 0.2 at load, since an absent key leaves the member unchanged.
    float mBgmVolume = 0.2f;
    float mSeVolume = 0.4f;
    bool mAd = true;
    bool mPopEnable = false;
    uint32_t mPopFreq = 0;
};
