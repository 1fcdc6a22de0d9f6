#pragma once

#include <cstddef>

// The tutorial talks as written in assets/texts/tutorial_talks.talk, compiled into the program.
struct TalkStepText
{
    const char* speaker;
    const char* text; // UTF-8; may hold "\n" and "<username>"
    bool hop;         // the guide hops as the step starts (story scenes)
};

struct TutorialTalkSteps
{
    const TalkStepText* steps = nullptr;
    size_t count = 0;
};

// A talk's place in a compiled table (its kTalks rows).
struct TalkEntry
{
    unsigned id;
    unsigned firstStep;
    unsigned stepCount;
};

// The steps of `talkId` in a compiled table (kTalks, kTalkCount, kTalkSteps); none when it lacks the id.
TutorialTalkSteps findTalkSteps(const TalkEntry* talks, unsigned talkCount, const TalkStepText* steps,
                                unsigned talkId);

// The steps of a talk id in their order; none for an id the script does not have.
TutorialTalkSteps getTutorialTalkSteps(unsigned talkId);
// The highest talk id of the script.
unsigned getTutorialTalkMaxId();
