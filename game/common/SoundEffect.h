#pragma once

// The game's sound effects by name: the index into the effect table of CQuoraxSound (its files in this order).
namespace SoundEffect
{
constexpr int kClick = 0;
constexpr int kItem = 1;
constexpr int kPick = 2;
constexpr int kHit = 3;
constexpr int kText = 4;
constexpr int kUpgrade = 5;
constexpr int kHeal = 6;
constexpr int kCharge = 7;
constexpr int kChargeGoddess = 8;
constexpr int kGreen = 9;
constexpr int kCrash = 10;
constexpr int kMelt = 11;
constexpr int kTalk1 = 12;
constexpr int kTalk2 = 13;
constexpr int kFireworks = 14;
constexpr int kRecover = 15;
constexpr int kTreasure = 16;
constexpr int kCall = 17;
constexpr int kQuestFail = 18;
constexpr int kCount = 19;
} // namespace SoundEffect
