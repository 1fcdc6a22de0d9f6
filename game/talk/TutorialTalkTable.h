#pragma once

#include <cstddef>

// The tutorial talks as written in assets/texts/tutorial_talks.talk, compiled into the program.
struct TalkStepText
{
    const char* speaker;
    const char* text; // UTF-8; may hold "\n" and "<username>"
};

struct TutorialTalkSteps
{
    const TalkStepText* steps = nullptr;
    size_t count = 0;
};

// The steps of a talk id in their order; none for an id the script does not have.
TutorialTalkSteps getTutorialTalkSteps(unsigned talkId);
// The highest talk id of the script.
unsigned getTutorialTalkMaxId();
