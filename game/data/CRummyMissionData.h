#pragma once

#include <string>

// The guide's mission conditions of the mission table ("条件"); a row's number is converted where it is read.
// The row's value is the count or target the condition names.
enum class MissionKind : unsigned
{
    kNone = 0,
    kGreenCells = 1, // cells greened on the map
    // kRocks to kBigIce: gimmicks of that kind cleared on the map.
    kRocks = 2,
    kBigRocks = 3,
    kMagma = 4,
    kBigMagma = 5,
    kIce = 6,
    kBigIce = 7,
    kVillage = 8,       // the village of that id revived
    kShrine = 9,        // the shrine of that id revived
    kPowerSpot = 10,    // the power spot of that id revived
    kArea = 11,         // every cell of that mission area green
    kEventGimmick = 12, // the event gimmick of that number cleared
    kWholeMap = 13,     // the whole map restored
};

// One of the guide's missions on a map.
class CRummyMissionData
{
public:
    virtual ~CRummyMissionData() = default;

    unsigned id = 0;
    unsigned map = 0;
    // Position in the map's list, from 1.
    unsigned no = 0;
    MissionKind type = MissionKind::kNone;
    // Count or target of the condition.
    unsigned value = 0;
    unsigned reward = 0;
    // May hold "<villagename>", which the mission list replaces.
    std::string text = "invalid";
};
