#pragma once

#include "game/data/AbilityKind.h"

#include <string>

// One level of an ability, bought with GP.
class CUpgradeData
{
public:
    virtual ~CUpgradeData() = default;

    unsigned id = 0;
    std::string name = "invalid";
    std::string kindName = "invalid";
    AbilityKind kind = AbilityKind::kNone;
    unsigned level = 0;
    // GP.
    unsigned cost = 0;
    // The upgrade to unlock first; 0 for none.
    unsigned precondition = 0;
    // The player's rank from which it can be bought.
    unsigned openRank = 0;
    std::string text = "invalid";
};
