#pragma once

#include "game/data/AbilityKind.h"

#include <string>

// One ruin on the maps and the ability kind that sleeps in it.
class CPowerSpotData
{
public:
    virtual ~CPowerSpotData() = default;

    // The revived look, the same for every ruin.
    std::string getImageFileName() const { return "spot.png"; }
    // The ruined look.
    std::string getRuinsImageFileName() const { return "spot_ruins.png"; }

    unsigned id = 0;
    std::string name = "invalid";
    AbilityKind ability = AbilityKind::kNone;
    // Stamina to revive it.
    unsigned cost = 0;
};
