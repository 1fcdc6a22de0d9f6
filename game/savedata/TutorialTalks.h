#pragma once

// The one-time tutorial talks by name (their texts: assets/texts/tutorial_talks.talk). Showing talk n sets
// the user's tutorial flag n (CSavedataUser), so each name is also the flag that says its talk was told.
namespace TutorialTalk
{
// The temple's welcome, on the first entry.
constexpr unsigned kWelcome = 1;
// The basic tutorial on the first map.
constexpr unsigned kFirstMap = 2;
constexpr unsigned kMarkedCellsHalfway = 3;
constexpr unsigned kFirstLevelUp = 4;
constexpr unsigned kReviving = 5;
constexpr unsigned kFirstVillage = 6;
constexpr unsigned kCharging = 7;
constexpr unsigned kGoddessRelease = 8;
// Its flag ends the basic tutorial: the HUD's buttons, the regular save and the timers run from then on.
constexpr unsigned kBasicTutorialDone = 9;
constexpr unsigned kFirstRank = 10;
constexpr unsigned kRankNine = 11;
// The introduction of map n (2 to 9) is talk n + kMapIntroBase.
constexpr unsigned kMapIntroBase = 10;
constexpr unsigned kWhereToGreen = 20;
// The temple's first visitors and their offerings; the temple's later talks and buttons wait for its flag.
constexpr unsigned kOfferings = 21;
// A pointer to the guide's power, and the power itself (which makes the pointer needless).
constexpr unsigned kGuideIntroduction = 22;
constexpr unsigned kGuidePower = 23;
constexpr unsigned kUpgrade = 24;
// A pointer to the item book, and the book itself (which makes the pointer needless).
constexpr unsigned kTempleBook = 25;
constexpr unsigned kItemBook = 26;
constexpr unsigned kGive = 27;
constexpr unsigned kAchievement = 28;
constexpr unsigned kFirstOrder = 29;
constexpr unsigned kOrder = 30;
constexpr unsigned kQuest = 31;
constexpr unsigned kQuestRight = 32;
constexpr unsigned kQuestWrong = 33;
constexpr unsigned kShrine = 34;
// The goddess's trial; its flag unlocks the guide's missions.
constexpr unsigned kTrial = 35;
constexpr unsigned kFirstTown = 36;
constexpr unsigned kFirstRuin = 37;
constexpr unsigned kFirstShrine = 38;
constexpr unsigned kOutOfStamina = 39;
constexpr unsigned kAfterFeathers = 40;
constexpr unsigned kMission = 41;
// The welcome of a player who has seen the ending.
constexpr unsigned kReplay = 42;
} // namespace TutorialTalk
