#include "game/savedata/CSavedataTime.h"

#include "game/common/Utility.h"

CSavedataTime::CSavedataTime() : mStart(getDayNumber()), mUpdate(getUnixTime()) {}

void CSavedataTime::describeFields(FieldIO& io)
{
    io.field("start", mStart, getStartCap());
    io.field("play", mPlay, getPlayCap());
    io.field("update", mUpdate);
    // The clock counts a point's seconds down to 1 at least: at 0 it gives the point and starts anew.
    io.field("heal", mHeal, getHealCap(), 1);
    io.field("twitter", mTwitter, getTwitterCap());
    io.field("twitterinvisible", mTwitterInvisible, getTwitterInvisibleCap());
    io.field("bgitemstart", mBgItemStart);
    io.field("bgitemfinish", mBgItemFinish);
    io.field("bgpopulationstart", mBgPopulationStart);
    io.field("bgshrinefinish", mBgShrineFinish);
    io.field("video", mVideo);
}
