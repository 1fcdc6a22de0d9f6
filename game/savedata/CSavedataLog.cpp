#include "game/savedata/CSavedataLog.h"

CSavedataLog::CSavedataLog() = default;

void CSavedataLog::describeFields(FieldIO& io)
{
    io.field("shrine", mShrine);
    io.field("fever", mFever);
    io.field("order", mOrder);
    io.field("event", mEvent);
    io.field("rock", mRock);
    io.field("magma", mMagma);
    io.field("ice", mIce);
    io.field("mission", mMission);
    io.field("treasure", mTreasure);
    io.field("hello", mHello);
    io.field("login", mLogin);
    io.field("sequencial", mSequencial);
    io.field("popup", mPopup);
    io.field("video", mVideo);
}

void CSavedataLog::addGimmick(GimmickCounter counter, uint32_t n)
{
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
