#pragma once

#include "game/talk/TutorialTalkTable.h"

// The story scenes' talks as written in assets/texts/story_talks.talk, compiled into the program. Talk ids:
// the name entry's from 1, the opening's from 11, the rank-up stories' from 21 (one a rank), the ending's
// from 31.
namespace storytalk
{
constexpr unsigned kNameEntry = 0;
constexpr unsigned kOpening = 10;
constexpr unsigned kRankUp = 20;
constexpr unsigned kEnding = 30;
} // namespace storytalk

// The steps of a story talk in their order; none for an id the script does not have.
TutorialTalkSteps getStoryTalkSteps(unsigned talkId);
