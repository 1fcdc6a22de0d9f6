#pragma once

// The game's sound effects by name: each is its file's place in the effect table of CQuoraxSound. A type of
// its own, so that neither a bare number nor a music track (Music) passes for an effect.
enum class SoundEffect : unsigned
{
    kClick = 0,
    kItem = 1,
    kPick = 2,
    kHit = 3,
    kText = 4,
    kUpgrade = 5,
    kHeal = 6,
    kCharge = 7,
    kChargeGoddess = 8,
    kGreen = 9,
    kCrash = 10,
    kMelt = 11,
    kTalk1 = 12,
    kTalk2 = 13,
    kFireworks = 14,
    kRecover = 15,
    kTreasure = 16,
    kCall = 17,
    kQuestFail = 18,
    kCount = 19,
};
