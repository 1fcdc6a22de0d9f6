#include "game/talk/TutorialTalkTable.h"

namespace
{

struct TalkEntry
{
    unsigned id;
    unsigned firstStep;
    unsigned stepCount;
};

#include "game/talk/TutorialTalkTable.inc"

} // namespace

TutorialTalkSteps getTutorialTalkSteps(unsigned talkId)
{
    TutorialTalkSteps result;
    for (unsigned i = 0; i < kTalkCount; ++i)
    {
        if (kTalks[i].id == talkId)
        {
            if (kTalks[i].stepCount > 0)
            {
                result.steps = &kTalkSteps[kTalks[i].firstStep];
                result.count = kTalks[i].stepCount;
            }
            break;
        }
    }
    return result;
}

unsigned getTutorialTalkMaxId()
{
    return kTalkCount > 0 ? kTalks[kTalkCount - 1].id : 0;
}
