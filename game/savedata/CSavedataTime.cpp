#include "game/savedata/CSavedataTime.h"

#include "game/common/Utility.h"

CSavedataTime::CSavedataTime() : mStart(getDayNumber()), mUpdate(getUnixTime()) {}

void CSavedataTime::writeFields(FieldMap& fields)
{
    setUInt(fields, "start", mStart);
    setUInt(fields, "play", mPlay);
    setUInt(fields, "update", mUpdate);
    setUInt(fields, "heal", mHeal);
    setUInt(fields, "twitter", mTwitter);
    setUInt(fields, "twitterinvisible", mTwitterInvisible);
    setUInt(fields, "bgitemstart", mBgItemStart);
    setUInt(fields, "bgitemfinish", mBgItemFinish);
    setUInt(fields, "bgpopulationstart", mBgPopulationStart);
    setUInt(fields, "bgshrinefinish", mBgShrineFinish);
    setUInt(fields, "video", mVideo);
}

void CSavedataTime::readFields(const FieldMap& fields)
{
    getUInt(fields, "start", mStart);
    getUInt(fields, "play", mPlay);
    getUInt(fields, "update", mUpdate);
    getUInt(fields, "heal", mHeal);
    getUInt(fields, "twitter", mTwitter);
    getUInt(fields, "twitterinvisible", mTwitterInvisible);
    getUInt(fields, "bgitemstart", mBgItemStart);
    getUInt(fields, "bgitemfinish", mBgItemFinish);
    getUInt(fields, "bgpopulationstart", mBgPopulationStart);
    getUInt(fields, "bgshrinefinish", mBgShrineFinish);
    getUInt(fields, "video", mVideo);
}
