#pragma once

#include "game/savedata/CSavedataBase.h"
#include "game/savedata/SavedataScalar.h"

#include <cstdint>
#include <map>

// The goddess's trial: the targets of its two levels, the running trial and the trials finished today.
// Stored as "mission.dat".
class CSavedataMission : public CSavedataBase
{
public:
    struct Unit
    {
        uint32_t id = 0;
        float timelimit = 0.0f;
        uint64_t populationnorm = 0;
    };

    // The longest time limit a trial is given: the first level's 21600 s at the largest factor, 1.2.
    static constexpr float kLongestTimeLimit = 25920.0f;

    CSavedataMission();

    void describeFields(FieldIO& io) override;
    std::string getFileName() const override { return "mission.dat"; }

    QX_SAVEDATA_GETSET(Level, mLevel, uint32_t, std::numeric_limits<uint32_t>::max())
    QX_SAVEDATA_SCALAR(TimeCurrent, mTimeCurrent, float, 100000000.0f)
    QX_SAVEDATA_SCALAR(PopulationCurrent, mPopulationCurrent, uint64_t, 9999999999ull)
    QX_SAVEDATA_SCALAR(Finish, mFinish, uint32_t, 3u)

    Unit* findUnit(uint32_t id);
    Unit getUnit(uint32_t id) const;
    void setUnit(const Unit& unit);
    bool isEnabled() const { return true; }
    bool isPrepared() const;
    bool canStart() const;
    bool isChallenging() const { return mLevel != 0; }
    // The level-based queries treat a level without a record (a damaged save) as no running trial.
    bool isAchieved() const;
    bool isTimeUp() const;
    bool isBelowNorm() const;
    float getRemainingTime() const;
    void reset();
    void clear();

private:
    // The record of the running level, or null when none runs.
    const Unit* runningUnit() const;

    std::map<uint32_t, Unit> mUnits;
    uint32_t mLevel = 0;
    float mTimeCurrent = 0.0f;
    uint64_t mPopulationCurrent = 0;
    uint32_t mFinish = 0;
};
