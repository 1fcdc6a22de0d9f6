/*
 * Holds the tallies that are saved as one record, along with their accessors. The accessor macro
 * and describeFields are given the same cap, so values set in play and values read from a save
 * share one upper limit. A cleared gimmick goes through addGimmick, which picks the tally by the
 * counter it is given.
 */
#pragma once

#include "game/data/CGimmickRow.h"
#include "game/savedata/CSavedataBase.h"
#include "game/savedata/SavedataScalar.h"

#include <cstdint>

// The game's lifetime tallies (compared by the titles) and four running counts. Stored as "log.dat".
class CSavedataLog : public CSavedataBase
{
public:
    // Far enough below the uint32_t maximum that two capped values can be added without wrapping:
    // 99999999 + 99999999 = 199999998.
    static constexpr uint32_t kCap = 99999999u;

    CSavedataLog();

    void describeFields(FieldIO& io) override;
    std::string getFileName() const override { return "log.dat"; }

    // The first argument forms the accessor names: addGimmick calls addRock, addIce, addMagma and
    // addTreasure, which come from these lines.
    QX_SAVEDATA_SCALAR(Shrine, mShrine, uint32_t, kCap)
    QX_SAVEDATA_SCALAR(Fever, mFever, uint32_t, kCap)
    QX_SAVEDATA_SCALAR(Order, mOrder, uint32_t, kCap)
    QX_SAVEDATA_SCALAR(Event, mEvent, uint32_t, kCap)
    QX_SAVEDATA_SCALAR(Rock, mRock, uint32_t, kCap)
    QX_SAVEDATA_SCALAR(Magma, mMagma, uint32_t, kCap)
    QX_SAVEDATA_SCALAR(Ice, mIce, uint32_t, kCap)
    QX_SAVEDATA_SCALAR(Mission, mMission, uint32_t, kCap)
    QX_SAVEDATA_SCALAR(Treasure, mTreasure, uint32_t, kCap)
    QX_SAVEDATA_SCALAR(Hello, mHello, uint32_t, kCap)
    QX_SAVEDATA_SCALAR(Login, mLogin, uint32_t, kCap)
    QX_SAVEDATA_SCALAR(Sequencial, mSequencial, uint32_t, kCap)
    QX_SAVEDATA_SCALAR(Popup, mPopup, uint32_t, kCap)
    QX_SAVEDATA_SCALAR(Video, mVideo, uint32_t, kCap)

    // Adds to the tally a cleared gimmick raises (its row's counter).
    void addGimmick(GimmickCounter counter, uint32_t n);

private:
    uint32_t mShrine = 0;
    uint32_t mFever = 0;
    uint32_t mOrder = 0;
    uint32_t mEvent = 0;
    uint32_t mRock = 0;
    uint32_t mMagma = 0;
    uint32_t mIce = 0;
    uint32_t mMission = 0;
    uint32_t mTreasure = 0;
    uint32_t mHello = 0;
    uint32_t mLogin = 0;
    uint32_t mSequencial = 0;
    uint32_t mPopup = 0;
    uint32_t mVideo = 0;
};
