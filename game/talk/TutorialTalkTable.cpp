/*
 * Finds a talk by scanning the compiled rows for its id and returns a pointer into the shared step
 * array with a count, so no text is copied.
 */
#include "game/talk/TutorialTalkTable.h"

namespace
{

#include "game/talk/TutorialTalkTable.inc"

} // namespace

TutorialTalkSteps findTalkSteps(const TalkEntry* talks, unsigned talkCount, const TalkStepText* steps,
                                unsigned talkId)
{
    TutorialTalkSteps result;
    for (unsigned i = 0; i < talkCount; ++i)
    {
        if (talks[i].id == talkId)
        {
            if (talks[i].stepCount > 0)
            {
                result.steps = &steps[talks[i].firstStep];
                result.count = talks[i].stepCount;
            }
            break;
        }
    }
    return result;
}

TutorialTalkSteps getTutorialTalkSteps(unsigned talkId)
{
    return findTalkSteps(kTalks, kTalkCount, kTalkSteps, talkId);
}

// Reads the last row, which therefore must hold the largest id.
unsigned getTutorialTalkMaxId()
{
    return kTalkCount > 0 ? kTalks[kTalkCount - 1].id : 0;
}
