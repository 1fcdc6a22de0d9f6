#include "game/savedata/CSavedataTime.h"

#include "game/common/Utility.h"

CSavedataTime::CSavedataTime() : mStart(getDayNumber()), mUpdate(getUnixTime()) {}

void CSavedataTime::describeFields(FieldIO& io)
{
    io.field("start", mStart);
    io.field("play", mPlay);
    io.field("update", mUpdate);
    io.field("heal", mHeal);
    io.field("twitter", mTwitter);
    io.field("twitterinvisible", mTwitterInvisible);
    io.field("bgitemstart", mBgItemStart);
    io.field("bgitemfinish", mBgItemFinish);
    io.field("bgpopulationstart", mBgPopulationStart);
    io.field("bgshrinefinish", mBgShrineFinish);
    io.field("video", mVideo);
}
