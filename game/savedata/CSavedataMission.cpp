/*
 * Keeps the targets of trial levels 1 and 2 and the progress of the running trial, with level 0
 * meaning that none runs. Both time limits must be set before canStart allows a trial. While one
 * runs, the queries compare its time and population with the record that runningUnit finds for the
 * level. reset ends the trial and keeps the targets, while clear drops the targets too; neither
 * touches the finish count.
 */
#include "game/savedata/CSavedataMission.h"

CSavedataMission::CSavedataMission()
{
    mUnits[1].id = 1;
    mUnits[2].id = 2;
}

void CSavedataMission::describeFields(FieldIO& io)
{
    for (auto& [id, unit] : mUnits)
    {
        io.field("timelimit", id, unit.timelimit, kLongestTimeLimit);
        // No norm above the most a trial can count.
        io.field("populationnorm", id, unit.populationnorm, getPopulationCurrentCap());
    }
    // No trial, or one of the two levels.
    io.choice("level", mLevel, 3);
    io.field("timecurrent", mTimeCurrent, getTimeCurrentCap());
    io.field("populationcurrent", mPopulationCurrent, getPopulationCurrentCap());
    io.field("finish", mFinish, getFinishCap());
}

// Writing through the returned pointer does not mark the data dirty, unlike setUnit.
CSavedataMission::Unit* CSavedataMission::findUnit(uint32_t id)
{
    const auto found = mUnits.find(id);
    return found != mUnits.end() ? &found->second : nullptr;
}

CSavedataMission::Unit CSavedataMission::getUnit(uint32_t id) const
{
    const auto found = mUnits.find(id);
    return found != mUnits.end() ? found->second : Unit();
}

void CSavedataMission::setUnit(const Unit& unit)
{
    if (Unit* stored = findUnit(unit.id))
    {
        *stored = unit;
    }
    markDirty();
}

bool CSavedataMission::isPrepared() const
{
    for (const auto& pair : mUnits)
    {
        // Written as a negated test so that a NaN limit also counts as not set.
        if (!(pair.second.timelimit > 0.0f))
        {
            return false;
        }
    }
    return true;
}

bool CSavedataMission::canStart() const
{
    return isPrepared() && mLevel == 0;
}

const CSavedataMission::Unit* CSavedataMission::runningUnit() const
{
    if (mLevel == 0)
    {
        return nullptr;
    }
    const auto found = mUnits.find(mLevel);
    return found != mUnits.end() ? &found->second : nullptr;
}

bool CSavedataMission::isAchieved() const
{
    const Unit* unit = runningUnit();
    // Reaching the norm exactly is enough: 500 of 500 is achieved.
    return unit && mPopulationCurrent >= unit->populationnorm;
}

bool CSavedataMission::isTimeUp() const
{
    const Unit* unit = runningUnit();
    // Agrees with getRemainingTime: at 100 s of a 100 s limit the time is up and 0 s remain.
    return unit && mTimeCurrent >= unit->timelimit;
}

bool CSavedataMission::isBelowNorm() const
{
    const Unit* unit = runningUnit();
    // Not simply the opposite of isAchieved, since both are false while no trial runs.
    return unit && mPopulationCurrent < unit->populationnorm;
}

float CSavedataMission::getRemainingTime() const
{
    const Unit* unit = runningUnit();
    // Past the limit the result stays at 0: 130 s into a 100 s trial gives 0, not -30.
    if (!unit || mTimeCurrent > unit->timelimit)
    {
        return 0.0f;
    }
    return unit->timelimit - mTimeCurrent;
}

void CSavedataMission::reset()
{
    mLevel = 0;
    mTimeCurrent = 0.0f;
    mPopulationCurrent = 0;
    markDirty();
}

void CSavedataMission::clear()
{
    for (auto& pair : mUnits)
    {
        // A limit of 0 makes isPrepared false, so no trial can start until new targets are stored.
        pair.second.timelimit = 0.0f;
        pair.second.populationnorm = 0;
    }
    // Also marks the data dirty, which covers the targets cleared above.
    reset();
}
