// The access point's population rules: its rate per map, its growth while playing and while away, the
// festivals' offerings and times, the maps' recovery rates and the villages' growth.
//
// Sections (each marked below as "// --- name ---"): population, recovery rates.

#include "game/savedata/CSavedataUtility.h"

#include "engine/core/Log.h"
#include "engine/core/Utils.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseMap.h"
#include "game/data/CDatabaseVillage.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataMission.h"
#include "game/savedata/CSavedataPowerSpot.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/savedata/SavedataScalar.h"
#include "game/savedata/SavedataUtilityShared.h"

#include <algorithm>
#include <cmath>
#include <limits>

using savedatautility::villageTable;

namespace
{

// Population weight of a village by level (0 ruins to 4).
constexpr float kVillageWeight[] = {0.0f, 0.2f, 0.5f, 1.0f, 2.0f};

} // namespace

// --- population ---

float CSavedataUtility::getMapPopulationRate(unsigned mapNo) const
{
    // Adds up the weights of the map's villages and multiplies the sum by 1.06 for each revived
    // village in the whole table, so a revival on one map also raises the rate of the others. An
    // unknown map gives 0.
    const CDatabaseMap* data = CDatabase::sharedDatabaseMap(mapNo);
    if (!data)
    {
        return 0.0f;
    }
    const CSavedataVillage* villages = getSavedataVillage();
    float sum = 0.0f;
    for (const uint32_t id : data->mVillageIdList)
    {
        // The start village adds no weight here. The count of revived villages below makes no such
        // exception.
        if (id != kStartVillageId)
        {
            // The cut to 4 keeps the index inside the five weights: a level of 5 would count as
            // 2.0.
            sum += kVillageWeight[std::min<uint32_t>(villages->getLevel(id), 4)];
        }
    }
    unsigned revived = 0;
    for (const CVillageData& row : villageTable()->getRows())
    {
        revived += villages->isRevived(row.id) ? 1 : 0;
    }
    // Villages of level 3 and 2 give 1.0 + 0.5 = 1.5. With two villages revived in all, the rate
    // is 1.5 * 1.1236, about 1.69.
    return sum * static_cast<float>(std::pow(1.06, revived));
}

// Stores the total in mPopulationRate, which updatePopulation reads without working it out again.
// Call this after a change to a village's level, a festival or the clear state, or growth goes on
// at the old rate.
void CSavedataUtility::updatePopulationRate()
{
    const float festival = getSavedataShrine()->getTotalRate();
    const unsigned mapCount = CDatabase::getMapCount();
    float rate = 0.0f;
    for (unsigned m = 1; m <= mapCount; ++m)
    {
        rate += festival * getMapPopulationRate(m);
    }
    if (getSavedataUser()->isClear())
    {
        rate *= 2.0f;
    }
    mPopulationRate = rate;
}

// Turns the time played into whole people and keeps the unused part of the time in mPopulationTime
// for the next call. A running mission is credited with the same people and with the time.
void CSavedataUtility::updatePopulation(float seconds)
{
    // Written as a negated comparison so that NaN is refused along with negative values. Either
    // NaN or infinity would stay in mPopulationTime and spoil every later call.
    if (!(seconds >= 0.0f) || !std::isfinite(seconds))
    {
        return;
    }
    CSavedataMission* mission = getSavedataMission();
    if (mPopulationRate > 0.0f)
    {
        mPopulationTime += seconds;
        // Whole steps of 1 / rate in the time gathered; the small allowance keeps float rounding from
        // withholding a person that the time has earned (2 s at 0.5 per second is one person).
        const double count = std::floor(static_cast<double>(mPopulationTime) * mPopulationRate + 1e-5);
        if (count >= 1.0)
        {
            // Only the time that was turned into people is taken off: 5 s at 0.5 per second gives
            // 2 people for 4 s and leaves 1 s. The floor at 0 catches the tiny negative rest that
            // the allowance above can cause.
            mPopulationTime = std::max(0.0f, static_cast<float>(mPopulationTime - count / mPopulationRate));
            const uint64_t n = engine::saturatingCast<uint64_t>(count);
            getSavedataUser()->addPopulation(n);
            getSavedataUser()->addPopulationDaily(n);
            if (mission->isChallenging() && mission->isBelowNorm())
            {
                mission->addPopulationCurrent(n);
            }
        }
    }
    else
    {
        // Time with no one to grow does not pile up for a later burst.
        mPopulationTime = 0.0f;
    }
    // Asked again because the people just added may have brought the mission up to its norm, in
    // which case its time stops here. The time also runs while the population rate is 0.
    if (mission->isChallenging() && mission->isBelowNorm())
    {
        mission->addTimeCurrent(seconds);
    }
}

// Runs down every festival that has time left and returns whether at least one of them ended.
bool CSavedataUtility::updateFestivalTimes(float seconds)
{
    CSavedataShrine* shrines = getSavedataShrine();
    bool ended = false;
    for (uint32_t id = 1; id <= CSavedataShrine::kShrineCount; ++id)
    {
        if (shrines->getTime(id) > 0.0f)
        {
            shrines->subTime(id, seconds);
            // The time is read back after the subtraction, so this sees the festival's end in the
            // call that causes it.
            if (!(shrines->getTime(id) > 0.0f))
            {
                shrines->clearFestival(id);
                ended = true;
            }
        }
    }
    if (ended)
    {
        // Done once after the loop, however many festivals ended, because mPopulationRate still
        // includes their rates.
        updatePopulationRate();
    }
    return ended;
}

// Either takes all three offerings and starts the festival, or changes nothing: every check is
// finished before the first item leaves the stock.
bool CSavedataUtility::offerToShrine(unsigned shrineId, const std::array<Offering, 3>& offerings, float rate,
                                     float seconds)
{
    CSavedataShrine* shrines = getSavedataShrine();
    CSavedataItem* items = getSavedataItem();
    // Shrine ids start at 1, and a shrine whose festival still has time left accepts no new
    // offering.
    bool ok =
        shrineId >= 1 && shrineId <= CSavedataShrine::kShrineCount && !(shrines->getTime(shrineId) > 0.0f);
    // Checked here, at the moment of offering: the stock shown in the window may be stale. An item offered
    // in two slots needs both counts.
    for (const Offering& offering : offerings)
    {
        uint64_t wanted = 0;
        for (const Offering& same : offerings)
        {
            // With 3 and 4 pieces of the same item in two slots, wanted is 7 for both. A stock of
            // 5 would cover either slot alone but is refused.
            wanted += same.itemId == offering.itemId ? same.count : 0u;
        }
        // An id or a count of 0 fails the whole offering, so all three slots have to be filled.
        ok = ok && offering.itemId != 0 && offering.count != 0 && items->getStock(offering.itemId) >= wanted;
    }
    if (!ok)
    {
        engine::log("Savedata: the offering to shrine %u cannot be made now", shrineId);
        return false;
    }
    for (unsigned i = 0; i < offerings.size(); ++i)
    {
        shrines->setItem(shrineId, i, offerings[i].itemId);
        items->subStock(offerings[i].itemId, offerings[i].count);
    }
    shrines->setRate(shrineId, rate);
    // A time above 0 is what marks the festival as running for the check above and for
    // updateFestivalTimes.
    shrines->setTime(shrineId, seconds);
    return true;
}

// Fractions of a second are dropped, and the result is 0 when no festival is running.
unsigned CSavedataUtility::getLongestShrineTime() const
{
    float longest = 0.0f;
    for (uint32_t id = 1; id <= CSavedataShrine::kShrineCount; ++id)
    {
        longest = std::max(longest, getSavedataShrine()->getTime(id));
    }
    return engine::saturatingCast<unsigned>(longest);
}

void CSavedataUtility::startBackgroundPopulation()
{
    if (!isBasicTutorialDone())
    {
        return;
    }
    CSavedataTime* time = getSavedataTime();
    // A start that is already set is kept, so calling this again does not shorten the time away.
    // collectBackgroundPopulation resets it to 0.
    if (time->getBgPopulationStart() == 0)
    {
        const uint32_t now = getCurrentTime();
        time->setBgPopulationStart(now);
        // A clock reading of 0 leaves both marks at 0, which collectBackgroundPopulation takes as
        // nothing started.
        time->setBgShrineFinish(now == 0 ? 0 : now + getLongestShrineTime());
    }
}

// Works out the people gained since startBackgroundPopulation and returns their number. The user's
// population is not changed here, so adding them is up to the caller; only a running mission is
// credited directly.
unsigned CSavedataUtility::collectBackgroundPopulation()
{
    if (!isBasicTutorialDone())
    {
        return 0;
    }
    CSavedataTime* time = getSavedataTime();
    const uint32_t start = time->getBgPopulationStart();
    // Cleared before the checks below, so the same time away cannot be counted twice, even when
    // this call returns 0.
    time->setBgPopulationStart(0);
    time->setBgShrineFinish(0);
    const uint32_t now = getCurrentTime();
    // A clock that was set back gives now <= start. Without this test the unsigned difference
    // would wrap to a huge time.
    if (start == 0 || now <= start)
    {
        return 0;
    }
    const float away = static_cast<float>(std::min(now - start, kMaxBackgroundSeconds));
    CSavedataMission* mission = getSavedataMission();
    const bool trial = mission->isChallenging() && mission->isBelowNorm();
    // The mission takes no more of the time away than it has left, so its people are counted
    // separately over this shorter span.
    const float trialTime = trial ? std::min(mission->getRemainingTime(), away) : 0.0f;

    const unsigned mapCount = CDatabase::getMapCount();
    // People of a span of time at a factor, each map's share truncated.
    const auto people = [&](float span, float factor)
    {
        double sum = 0.0;
        for (unsigned m = 1; m <= mapCount; ++m)
        {
            // For 10 s at map rates of 0.25 and 0.5 the shares are 2 and 5, and a factor of 1.5
            // makes 10 of the 7.
            sum += std::trunc(static_cast<double>(span) * getMapPopulationRate(m));
        }
        return engine::saturatingCast<uint64_t>(static_cast<double>(factor) * sum);
    };
    uint64_t gained = people(away, 1.0f);
    uint64_t trialGained = people(trialTime, 1.0f);
    const CSavedataShrine* shrines = getSavedataShrine();
    for (uint32_t id = 1; id <= CSavedataShrine::kShrineCount; ++id)
    {
        const float shrineTime = shrines->getTime(id);
        const float rate = shrines->getRate(id);
        // Each festival adds to the base, for the part of the time away that it lasted. For one
        // map at 0.5, 100 s away with a 40 s festival at rate 1.5 give 50 + 20 * 1.5 = 80 people.
        gained = savedatascalar::addSaturated(gained, people(std::min(away, shrineTime), rate));
        trialGained =
            savedatascalar::addSaturated(trialGained, people(std::min(trialTime, shrineTime), rate));
    }
    // Has to follow the loop above, which still needs the festivals' times and rates from before
    // the time away is taken off.
    updateFestivalTimes(away);
    // Twice as many once the game is cleared.
    const auto scaled = [this](uint64_t n)
    { return getSavedataUser()->isClear() ? savedatascalar::addSaturated(n, n) : n; };
    if (trial)
    {
        mission->addPopulationCurrent(scaled(trialGained));
        mission->addTimeCurrent(trialTime);
    }
    return engine::saturatingCast<unsigned>(static_cast<double>(scaled(gained)));
}

// --- recovery rates ---

float CSavedataUtility::getMapRecoveryRate(unsigned mapNo) const
{
    // Combines the map's green share, its villages' levels and its power spots and shrines into a
    // rate where 1 means fully restored. A map that mapPair cannot provide gives 0.
    const CDatabaseMap* data = nullptr;
    CSavedataMap* save = nullptr;
    if (!mapPair(mapNo, data, save))
    {
        return 0.0f;
    }
    const double green = save->getRecoveryRate() / 100.0;
    uint64_t levels = 0;
    uint64_t maxLevels = 0;
    unsigned count = 0;
    unsigned enabled = 0;
    for (const CMapData& cell : data->mMapDataList)
    {
        // Only an object's anchor cell is counted, so one that takes up several cells is not
        // counted several times.
        if (cell.objectType == 0 || !cell.isAnchor)
        {
            continue;
        }
        const uint32_t id = static_cast<uint32_t>(cell.objectId);
        if (cell.objectType == ObjectKind::kVillage)
        {
            levels += getSavedataVillage()->getLevel(id);
            const CVillageData* row = villageTable()->findData(id);
            maxLevels += row ? row->maxLevel : 0;
        }
        else
        {
            ++count;
            // Every object that is neither a village nor a power spot is looked up as a shrine.
            const bool revived = cell.objectType == ObjectKind::kPowerSpot
                                     ? getSavedataPowerSpot()->isEnabled(id)
                                     : getSavedataShrine()->isEnabled(id);
            enabled += revived ? 1 : 0;
        }
    }
    // A map without villages has nothing left to revive there: its village share is complete.
    const double villages =
        maxLevels > 0 ? static_cast<double>(levels) / static_cast<double>(maxLevels) : 1.0;
    // Weights in tenths, so a fully restored map comes out as exactly 1.
    const double rate = count == 0
                            ? (7.0 * green + 3.0 * villages) / 10.0
                            : (7.0 * green + 2.0 * villages + static_cast<double>(enabled) / count) / 10.0;
    // With green at 0.5, villages at 4 of 8 levels and 1 of 2 spots enabled, the rate is (3.5 + 1
    // + 0.5) / 10 = 0.5. On a map without spots or shrines their tenth goes to the villages.
    return static_cast<float>(rate);
}

// Returns the average over all maps first and the plain sum second. With no maps both are 0.
std::pair<float, float> CSavedataUtility::getTotalRecoveryRate() const
{
    const unsigned mapCount = CDatabase::getMapCount();
    float sum = 0.0f;
    for (unsigned m = 1; m <= mapCount; ++m)
    {
        sum += getMapRecoveryRate(m);
    }
    return {mapCount > 0 ? sum / static_cast<float>(mapCount) : 0.0f, sum};
}

std::pair<float, float> CSavedataUtility::getRankRecoveryRate() const
{
    // The map after the current rank is the one being restored. Once the rank has reached the last
    // map, the average over all maps takes its place. The sum is made in 64 bits so that the
    // largest rank cannot wrap to 0.
    const uint64_t next = static_cast<uint64_t>(getSavedataUser()->getRank()) + 1;
    if (next <= CDatabase::getMapCount())
    {
        return {getMapRecoveryRate(static_cast<unsigned>(next)), 0.0f};
    }
    return {getTotalRecoveryRate().first, 0.0f};
}

// Gives the villages' levels as a whole percentage of their highest levels. A map without villages
// gives 0 here, whereas getMapRecoveryRate counts its village share as complete.
unsigned CSavedataUtility::getVillageGrowthRate(unsigned mapNo) const
{
    const CDatabaseMap* data = CDatabase::sharedDatabaseMap(mapNo);
    if (!data)
    {
        return 0;
    }
    uint64_t levels = 0;
    uint64_t maxLevels = 0;
    for (const CMapData& cell : data->mMapDataList)
    {
        if (cell.objectType == ObjectKind::kVillage && cell.isAnchor)
        {
            const uint32_t id = static_cast<uint32_t>(cell.objectId);
            levels += getSavedataVillage()->getLevel(id);
            const CVillageData* row = villageTable()->findData(id);
            maxLevels += row ? row->maxLevel : 0;
        }
    }
    // Multiplying before the integer division keeps the percentage: 3 of 8 levels give 300 / 8 =
    // 37, while dividing first would give 0.
    return maxLevels > 0 ? engine::saturatingCast<unsigned>(static_cast<double>(levels * 100 / maxLevels))
                         : 0;
}
