#pragma once

// The game's music tracks by name: each is its file's place in the music table of CQuoraxSound, which stands
// beside the effect table (SoundEffect). kNone is no music (the current track when none plays).
enum class Music : unsigned
{
    kNone = 0,
    // "bgm_story_1.mp3": the story scenes and the name entry.
    kStory1 = 1,
    // "bgm_story_2.mp3": the title and the ending's farewell.
    kStory2 = 2,
    kTemple = 3,
    kMap = 4,
    kFever = 5,
    kRankUpJingle = 6,
    kCount = 7,
};
