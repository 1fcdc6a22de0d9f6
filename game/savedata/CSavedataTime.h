#pragma once

#include "game/savedata/CSavedataBase.h"
#include "game/savedata/SavedataScalar.h"

#include <cstdint>

// The game clock: start day, last day played, time of the last clock step, stamina countdown, share
// cooldowns and the stamps of time spent in the background. Stored as "time.dat".
class CSavedataTime : public CSavedataBase
{
public:
    static constexpr uint32_t kUnlimited = std::numeric_limits<uint32_t>::max();
    // The last day number (days since 1900-01-01) the 32-bit clock can name, 2106-02-08 where the day
    // starts earliest: no start day nor count of days played goes past it.
    static constexpr uint32_t kLastDay = 75278;

    // Start day and update time are taken from the clock now.
    CSavedataTime();

    void describeFields(FieldIO& io) override;
    std::string getFileName() const override { return "time.dat"; }

    QX_SAVEDATA_GETSET(Start, mStart, uint32_t, kLastDay)
    QX_SAVEDATA_GETSET(Play, mPlay, uint32_t, kLastDay)
    QX_SAVEDATA_GETSET(Update, mUpdate, uint32_t, kUnlimited)
    QX_SAVEDATA_SCALAR(Heal, mHeal, uint32_t, 3600u)
    QX_SAVEDATA_SCALAR(Twitter, mTwitter, uint32_t, 172800u)
    QX_SAVEDATA_SCALAR(TwitterInvisible, mTwitterInvisible, uint32_t, 172800u)
    QX_SAVEDATA_GETSET(BgItemStart, mBgItemStart, uint32_t, kUnlimited)
    QX_SAVEDATA_GETSET(BgItemFinish, mBgItemFinish, uint32_t, kUnlimited)
    QX_SAVEDATA_GETSET(BgPopulationStart, mBgPopulationStart, uint32_t, kUnlimited)
    QX_SAVEDATA_GETSET(BgShrineFinish, mBgShrineFinish, uint32_t, kUnlimited)
    QX_SAVEDATA_GETSET(Video, mVideo, uint32_t, kUnlimited)

private:
    uint32_t mStart = 0;
    uint32_t mPlay = 0;
    uint32_t mUpdate = 0;
    uint32_t mHeal = 60;
    uint32_t mTwitter = 0;
    uint32_t mTwitterInvisible = 0;
    uint32_t mBgItemStart = 0;
    uint32_t mBgItemFinish = 0;
    uint32_t mBgPopulationStart = 0;
    uint32_t mBgShrineFinish = 0;
    uint32_t mVideo = 0;
};
