#pragma once

#include <string>

// One of the guide's missions on a map.
class CRummyMissionData
{
public:
    virtual ~CRummyMissionData() = default;

    unsigned id = 0;
    unsigned map = 0;
    // Position in the map's list, from 1.
    unsigned no = 0;
    // Condition type, 1 to 13.
    unsigned type = 0;
    // Count or target of the condition.
    unsigned value = 0;
    unsigned reward = 0;
    // May hold "<villagename>", which the mission list replaces.
    std::string text = "invalid";
};
