/*
 * Passes the lifetime tallies to the save format under fixed keys and routes a cleared gimmick's
 * count to one of four of them.
 */
#include "game/savedata/CSavedataLog.h"

CSavedataLog::CSavedataLog() = default;

// The keys name the values in the save, so a key must keep its spelling, "sequencial" included, to
// find what was stored under it.
void CSavedataLog::describeFields(FieldIO& io)
{
    io.field("shrine", mShrine, kCap);
    io.field("fever", mFever, kCap);
    io.field("order", mOrder, kCap);
    io.field("event", mEvent, kCap);
    io.field("rock", mRock, kCap);
    io.field("magma", mMagma, kCap);
    io.field("ice", mIce, kCap);
    io.field("mission", mMission, kCap);
    io.field("treasure", mTreasure, kCap);
    io.field("hello", mHello, kCap);
    io.field("login", mLogin, kCap);
    io.field("sequencial", mSequencial, kCap);
    io.field("popup", mPopup, kCap);
    io.field("video", mVideo, kCap);
}

void CSavedataLog::addGimmick(GimmickCounter counter, uint32_t n)
{
    // There is no default branch, so a counter outside these four changes nothing.
    switch (counter)
    {
    case GimmickCounter::kRock:
        addRock(n);
        break;
    case GimmickCounter::kIce:
        addIce(n);
        break;
    case GimmickCounter::kMagma:
        addMagma(n);
        break;
    case GimmickCounter::kTreasure:
        addTreasure(n);
        break;
    }
}
