// The access point itself: its instance and sections, the clock and the outside services, loading.
// The rules live beside it by job: CSavedataUtilityStaminaWings.cpp (experience, abilities, stamina,
// wings), CSavedataUtilityGreening.cpp (greening and the maps), CSavedataUtilityOrders.cpp (villager
// orders, item bonuses), CSavedataUtilityPopulation.cpp (population, recovery rates, festivals),
// CSavedataUtilityVillages.cpp (villages, quests), CSavedataUtilityTemple.cpp (temple, fever, visitors),
// CSavedataUtilityMissions.cpp (trials, the guide's missions), CSavedataUtilityNewGame.cpp (new game,
// replay), CSavedataUtilityTutorial.cpp (tutorial talks, local notifications).
//
// Sections (each marked below as "// --- name ---"): instance and sections, time and outside services,
// load and clock.

#include "game/savedata/CSavedataUtility.h"

#include "engine/core/Log.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseMap.h"
#include "game/savedata/CSavedataAchievement.h"
#include "game/savedata/CSavedataCombo.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataLog.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataMission.h"
#include "game/savedata/CSavedataPowerSpot.h"
#include "game/savedata/CSavedataQuest.h"
#include "game/savedata/CSavedataRummyMission.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataTemple.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/savedata/SavedataServices.h"
#include "game/savedata/SavedataUtilityShared.h"

#include <algorithm>

using savedatautility::services;

namespace
{

// Shared by the whole program, not held per instance: a source set by one test stays in force for
// every CSavedataUtility until it is replaced. The static is built on first use, so a call during
// start-up finds it ready.
std::function<uint32_t()>& timeSource()
{
    static std::function<uint32_t()> source;
    return source;
}

} // namespace

// --- instance and sections ---

CSavedataUtility::CSavedataUtility() = default;

CSavedataUtility::~CSavedataUtility() = default;

CSavedataUtility* CSavedataUtility::sharedInstance()
{
    return TSingleton<CSavedataUtility>::getInstance();
}

// This and the forwarders below go to the one shared instance. A rule running on a separately made
// object must use the member getters instead, or it would read and change another save.
CSavedataUser* CSavedataUtility::sharedSavedataUser()
{
    return sharedInstance()->getSavedataUser();
}

CSavedataTemple* CSavedataUtility::sharedSavedataTemple()
{
    return sharedInstance()->getSavedataTemple();
}

CSavedataVillage* CSavedataUtility::sharedSavedataVillage()
{
    return sharedInstance()->getSavedataVillage();
}

CSavedataPowerSpot* CSavedataUtility::sharedSavedataPowerSpot()
{
    return sharedInstance()->getSavedataPowerSpot();
}

CSavedataQuest* CSavedataUtility::sharedSavedataQuest()
{
    return sharedInstance()->getSavedataQuest();
}

CSavedataItem* CSavedataUtility::sharedSavedataItem()
{
    return sharedInstance()->getSavedataItem();
}

CSavedataOrder* CSavedataUtility::sharedSavedataOrder()
{
    return sharedInstance()->getSavedataOrder();
}

CSavedataMission* CSavedataUtility::sharedSavedataMission()
{
    return sharedInstance()->getSavedataMission();
}

CSavedataShrine* CSavedataUtility::sharedSavedataShrine()
{
    return sharedInstance()->getSavedataShrine();
}

CSavedataCombo* CSavedataUtility::sharedSavedataCombo()
{
    return sharedInstance()->getSavedataCombo();
}

CSavedataUpgrade* CSavedataUtility::sharedSavedataUpgrade()
{
    return sharedInstance()->getSavedataUpgrade();
}

CSavedataTime* CSavedataUtility::sharedSavedataTime()
{
    return sharedInstance()->getSavedataTime();
}

CSavedataLog* CSavedataUtility::sharedSavedataLog()
{
    return sharedInstance()->getSavedataLog();
}

CSavedataAchievement* CSavedataUtility::sharedSavedataAchievement()
{
    return sharedInstance()->getSavedataAchievement();
}

CSavedataRummyMission* CSavedataUtility::sharedSavedataRummyMission()
{
    return sharedInstance()->getSavedataRummyMission();
}

CSavedataConfig* CSavedataUtility::sharedSavedataConfig()
{
    return sharedInstance()->getSavedataConfig();
}

CSavedataMap* CSavedataUtility::sharedSavedataMap(unsigned mapNo)
{
    return sharedInstance()->getSavedataMap(mapNo);
}

CSavedataMap* CSavedataUtility::sharedCurrentSavedataMap()
{
    return sharedSavedataMap(getCurrentMapNo());
}

unsigned CSavedataUtility::getCurrentMapNo()
{
    return sharedInstance()->getPlayedMapNo();
}

// Both the map data and the map section must exist for the stored number to be used. Without a
// user section the number is taken as 1. The fallback is returned unchecked, so callers that look
// map 1 up can still get null.
unsigned CSavedataUtility::getPlayedMapNo() const
{
    const CSavedataUser* user = getSavedataUser();
    const uint32_t stored = user != nullptr ? user->getMap() : 1u;
    if (CDatabase::sharedDatabaseMap(stored) != nullptr && getSavedataMap(stored) != nullptr)
    {
        return stored;
    }
    // Maps are read from 1 without gaps, so map 1 is the first the game has. The stored number is left
    // alone: once the install is repaired, that map is played again.
    if (!mUnplayableMapLogged || mUnplayableMap != stored)
    {
        // Remembers the last number reported: calls with 7, 7 and 8 stored log twice, while going
        // back to 7 logs again. The fields are mutable because this is a const query.
        mUnplayableMapLogged = true;
        mUnplayableMap = stored;
        engine::log("Savedata: map %u is not in this install; playing map 1", static_cast<unsigned>(stored));
    }
    return 1u;
}

// A member of the database defined beside the save code, because the answer depends on the
// player's stored map and not on the tables alone.
CDatabaseMap* CDatabase::sharedCurrentDatabaseMap()
{
    return sharedDatabaseMap(CSavedataUtility::getCurrentMapNo());
}

// --- time and outside services ---

uint32_t CSavedataUtility::getCurrentTime()
{
    const std::function<uint32_t()>& source = timeSource();
    return source ? source() : getUnixTime();
}

void CSavedataUtility::setTimeSource(std::function<uint32_t()> source)
{
    timeSource() = std::move(source);
}

// Time 0 means the clock could not be read, so it must not be turned into the real calendar day of
// the epoch. updateTime takes day 0 as no day at all.
unsigned CSavedataUtility::getDayNumberOf(uint32_t unixTime)
{
    return unixTime == 0 ? 0 : getDayNumberAt(static_cast<std::time_t>(unixTime));
}

void CSavedataUtility::seedRandomFromClock()
{
    seedRandom(getCurrentTime());
}

// Only the pointer is kept, and later calls go through it: the service must stay alive until
// another one or null is set. The same holds for the three setters below.
void CSavedataUtility::setAnalytics(ISavedataAnalytics* analytics)
{
    services().analytics = analytics;
}

void CSavedataUtility::setTutorialTalkPresenter(ITutorialTalkPresenter* presenter)
{
    services().talks = presenter;
}

void CSavedataUtility::setNotificationScheduler(ILocalNotificationScheduler* scheduler)
{
    services().notifications = scheduler;
}

void CSavedataUtility::setAchievementChecker(IAchievementChecker* checker)
{
    services().achievements = checker;
}

void CSavedataUtility::sendAnalytics(const std::string& action) const
{
    if (services().analytics)
    {
        services().analytics->sendCommonEvent(action);
    }
    else
    {
        engine::log("Savedata: analytics event '%s' (no analytics installed)", action.c_str());
    }
}

void CSavedataUtility::checkAchievements(AchievementCondition condition) const
{
    if (services().achievements)
    {
        services().achievements->checkAchievements(condition);
    }
}

// --- load and clock ---

bool CSavedataUtility::load()
{
    // Calls the container's version by its qualified name, since a plain call would come back to
    // this override. Its result is returned unchanged, and the steps below run even when it is
    // false.
    const bool loaded = CSavedata::load();
    // Lets an unplayable map be reported again for the newly loaded save.
    mUnplayableMapLogged = false;
    if (didSectionKeepDefaults())
    {
        engine::log("Savedata: some sections kept their defaults; the rates are computed on what was read");
    }
    // Drops the time gathered before the load, so it does not count towards the loaded save.
    mPopulationTime = 0.0f;
    updatePopulationRate();
    spreadGreenAcrossMapBorders();
    return loaded;
}

// Measures the seconds since the last stamp and hands the same amount to every timer, then moves
// the stamp to now. A step skipped for an unreadable clock leaves the stamp alone, so the next
// good reading covers that time too.
void CSavedataUtility::updateTime()
{
    const uint32_t now = getCurrentTime();
    if (now == 0)
    {
        // An unreadable clock says nothing about the time: keep every stamp for the next good reading.
        engine::log("Savedata: the clock cannot be read; clock step skipped");
        return;
    }
    CSavedataTime* time = getSavedataTime();
    CSavedataUser* user = getSavedataUser();
    CSavedataLog* log = getSavedataLog();
    // Signed 64-bit, because the difference of two unsigned stamps would wrap to a huge value when
    // the clock has gone back.
    const int64_t elapsed = static_cast<int64_t>(now) - static_cast<int64_t>(time->getUpdate());
    if (elapsed < 0)
    {
        // Going back 599 seconds only moves the stamp; 600 or more is also reported and starts the
        // share cooldown.
        if (elapsed <= -kClockSetBackLimit)
        {
            sendAnalytics("倒回时间");
            time->setTwitter(kTwitterCooldown);
        }
        // Without the new stamp, each later step would see the clock as set back until it passed
        // the old time. No timer advances in this step.
        time->setUpdate(now);
        return;
    }

    // A new calendar day, counted from the game's start day; no day change while the day cannot be
    // read or lies before the start (the clock was set back past it).
    const unsigned today = getDayNumberOf(now);
    const uint32_t start = time->getStart();
    // The second test also keeps the subtraction below from wrapping: day 100 with start day 103
    // would otherwise give billions of days.
    if (today != 0 && today >= start)
    {
        const uint64_t days = static_cast<uint64_t>(today - start);
        const uint64_t play = time->getPlay();
        // The play value is the number of the last day played, counting the start day as 1. With
        // start 100 and today 103, days is 3: a play value of 3 means yesterday was played and the
        // streak grows, 2 means a day was missed and the streak restarts at 1. Play then becomes
        // 4, so further steps today skip this block and the daily values are reset once.
        if (days + 1 > play)
        {
            log->addLogin(1);
            if (play == days)
            {
                log->addSequencial(1);
            }
            else
            {
                log->setSequencial(1);
            }
            time->setPlay(static_cast<uint32_t>(std::min<uint64_t>(days + 1, CSavedataTime::kUnlimited)));
            getSavedataMission()->setFinish(0);
            user->setPopulationDaily(0);
            log->setVideo(0);
        }
    }

    const uint32_t stamina = user->getStamina();
    const uint32_t staminaMax = user->getStaminaMax();
    // At or above the maximum the countdown is left untouched; it runs only while a point is
    // missing.
    if (stamina < staminaMax)
    {
        const uint32_t interval = getStaminaHealInterval();
        uint32_t gained = 0;
        uint32_t rest = static_cast<uint32_t>(elapsed);
        uint32_t heal = time->getHeal();
        // Spends the elapsed seconds on one point after another. With 20 seconds left on the
        // countdown, an interval of 60 and 100 elapsed, the first point takes 20 and the second
        // 60; the remaining 20 bring the next countdown to 40.
        for (;;)
        {
            if (rest < heal)
            {
                heal -= rest;
                break;
            }
            ++gained;
            rest -= heal;
            heal = interval;
            // Once full, the leftover seconds are dropped and the countdown stays at a whole
            // interval, so time spent at full stamina is not saved up for later.
            if (stamina + gained >= staminaMax)
            {
                break;
            }
        }
        time->setHeal(heal);
        user->addStamina(gained);
    }

    // The cast loses nothing: elapsed is not negative here and is the difference of two 32-bit
    // times.
    const uint32_t seconds = static_cast<uint32_t>(elapsed);
    updateOrders(seconds);
    updateVillages(seconds);
    updateTemple(seconds);
    time->subTwitter(seconds);
    time->subTwitterInvisible(seconds);
    // Without this stamp the next step would count the same seconds again.
    time->setUpdate(now);
}
