/*
 * Looks up a talk's steps by id in the compiled script table.
 */
#include "game/story/StoryTalkTable.h"

namespace
{

#include "game/story/StoryTalkTable.inc"

} // namespace

TutorialTalkSteps getStoryTalkSteps(unsigned talkId)
{
    return findTalkSteps(kTalks, kTalkCount, kTalkSteps, talkId);
}
