#include "game/savedata/CSavedataLog.h"

CSavedataLog::CSavedataLog() = default;

void CSavedataLog::writeFields(FieldMap& fields)
{
    setUInt(fields, "shrine", mShrine);
    setUInt(fields, "fever", mFever);
    setUInt(fields, "order", mOrder);
    setUInt(fields, "event", mEvent);
    setUInt(fields, "rock", mRock);
    setUInt(fields, "magma", mMagma);
    setUInt(fields, "ice", mIce);
    setUInt(fields, "mission", mMission);
    setUInt(fields, "treasure", mTreasure);
    setUInt(fields, "hello", mHello);
    setUInt(fields, "login", mLogin);
    setUInt(fields, "sequencial", mSequencial);
    setUInt(fields, "popup", mPopup);
    setUInt(fields, "video", mVideo);
}

void CSavedataLog::readFields(const FieldMap& fields)
{
    getUInt(fields, "shrine", mShrine);
    getUInt(fields, "fever", mFever);
    getUInt(fields, "order", mOrder);
    getUInt(fields, "event", mEvent);
    getUInt(fields, "rock", mRock);
    getUInt(fields, "magma", mMagma);
    getUInt(fields, "ice", mIce);
    getUInt(fields, "mission", mMission);
    getUInt(fields, "treasure", mTreasure);
    getUInt(fields, "hello", mHello);
    getUInt(fields, "login", mLogin);
    getUInt(fields, "sequencial", mSequencial);
    getUInt(fields, "popup", mPopup);
    getUInt(fields, "video", mVideo);
}
