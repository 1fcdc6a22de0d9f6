#include "game/savedata/CSavedataUtility.h"

#include "engine/core/Log.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseItem.h"
#include "game/data/CDatabaseMap.h"
#include "game/data/CDatabaseMapCharacter.h"
#include "game/data/CDatabasePowerSpot.h"
#include "game/data/CDatabaseQuest.h"
#include "game/data/CDatabaseRummyMission.h"
#include "game/data/CDatabaseUpgrade.h"
#include "game/data/CDatabaseVillage.h"
#include "game/savedata/CLocalNotificationRecorder.h"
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

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// Every map of the game is this size; the border rules rely on it.
constexpr int kMapWidth = 40;
constexpr int kMapHeight = 30;

// The world's maps form a grid of three columns.
constexpr unsigned kWorldColumns = 3;

// Population weight of a village by level (0 ruins to 4).
constexpr float kVillageWeight[] = {0.0f, 0.2f, 0.5f, 1.0f, 2.0f};

// Ability kinds.
constexpr unsigned kAbilityRevive = 2;
constexpr unsigned kAbilityTempleTable = 11;
constexpr unsigned kAbilityStaminaMax = 12;
constexpr unsigned kAbilityStaminaHeal = 13;
constexpr unsigned kAbilityVisitor = 14;
constexpr unsigned kAbilityOrders = 16;
constexpr unsigned kAbilityFever = 17;
constexpr unsigned kAbilityGreet = 18;

constexpr unsigned kBasicTutorialFlag = 9;
constexpr unsigned kMissionTutorialFlag = 35;

std::function<uint32_t()>& timeSource()
{
    static std::function<uint32_t()> source;
    return source;
}

struct Services
{
    ISavedataAnalytics* analytics = nullptr;
    ITutorialTalkPresenter* talks = nullptr;
    ILocalNotificationScheduler* notifications = nullptr;
    IAchievementChecker* achievements = nullptr;
};

Services& services()
{
    static Services s;
    return s;
}

// The default notification scheduler: the recorder file of the platform stand-ins.
class RecorderScheduler : public ILocalNotificationScheduler
{
public:
    void scheduleLocalNotification(const std::string& message, int seconds, const std::string& sound,
                                   int badge, int tag) override
    {
        CLocalNotificationRecorder::Entry entry;
        entry.tag = tag;
        entry.fireTime = static_cast<uint64_t>(CSavedataUtility::getCurrentTime()) +
                         static_cast<uint64_t>(std::max(seconds, 0));
        entry.text = message;
        entry.sound = sound;
        entry.badge = badge;
        CLocalNotificationRecorder::schedule(entry);
    }

    void cancelLocalNotification(int tag) override { CLocalNotificationRecorder::cancel(tag); }
};

ILocalNotificationScheduler* notificationScheduler()
{
    static RecorderScheduler recorder;
    return services().notifications ? services().notifications : &recorder;
}

const CDatabaseVillage* villageTable()
{
    return CDatabase::sharedDatabaseVillage();
}

const CDatabaseGameParameter* parameters()
{
    return CDatabase::sharedDatabaseGameParameter();
}

uint32_t subFloored(uint32_t value, uint32_t amount)
{
    return value - std::min(value, amount);
}

// Whole grid point of a cell.
int cellX(const CMapData& cell)
{
    return static_cast<int>(cell.gridPoint.x);
}

int cellY(const CMapData& cell)
{
    return static_cast<int>(cell.gridPoint.y);
}

// Calls visit for the cell and its four orthogonal neighbours inside the map (the neighbourhood of
// radius 2) until it returns true; true when one did.
template <class Visit> bool anyAround(const CDatabaseMap& data, const CMapData& cell, const Visit& visit)
{
    const int x = cellX(cell);
    const int y = cellY(cell);
    const int points[5][2] = {{x, y}, {x, y - 1}, {x, y + 1}, {x - 1, y}, {x + 1, y}};
    for (const auto& p : points)
    {
        const CMapData* near = data.findMapData(p[0], p[1]);
        if (near && visit(*near))
        {
            return true;
        }
    }
    return false;
}

} // namespace

// ---- Instance and sections ----------------------------------------------------------------------------

CSavedataUtility::CSavedataUtility() = default;

CSavedataUtility::~CSavedataUtility() = default;

CSavedataUtility* CSavedataUtility::sharedInstance()
{
    return TSingleton<CSavedataUtility>::getInstance();
}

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
    return sharedSavedataMap(sharedSavedataUser()->getMap());
}

CDatabaseMap* CDatabase::sharedCurrentDatabaseMap()
{
    return sharedDatabaseMap(CSavedataUtility::sharedSavedataUser()->getMap());
}

// ---- Time and outside services ------------------------------------------------------------------------

uint32_t CSavedataUtility::getCurrentTime()
{
    const std::function<uint32_t()>& source = timeSource();
    return source ? source() : getUnixTime();
}

void CSavedataUtility::setTimeSource(std::function<uint32_t()> source)
{
    timeSource() = std::move(source);
}

unsigned CSavedataUtility::getDayNumberOf(uint32_t unixTime)
{
    return unixTime == 0 ? 0 : getDayNumberAt(static_cast<std::time_t>(unixTime));
}

void CSavedataUtility::seedRandomFromClock()
{
    seedRandom(getCurrentTime());
}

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

void CSavedataUtility::checkAchievements(unsigned kind) const
{
    if (services().achievements)
    {
        services().achievements->checkAchievements(kind);
    }
}

// ---- Load and clock -----------------------------------------------------------------------------------

bool CSavedataUtility::load()
{
    const bool loaded = CSavedata::load();
    if (!loaded)
    {
        engine::log("Savedata: some sections kept their defaults; the rates are computed on what was read");
    }
    mPopulationTime = 0.0f;
    updatePopulationRate();
    spreadGreenAcrossMapBorders();
    return loaded;
}

void CSavedataUtility::spreadGreenAcrossMapBorders()
{
    const unsigned mapCount = CDatabase::getMapCount();
    const auto sized = [](const CDatabaseMap* data)
    {
        return data && static_cast<int>(data->mMapSize.width) == kMapWidth &&
               static_cast<int>(data->mMapSize.height) == kMapHeight &&
               data->mMapDataList.size() == static_cast<size_t>(kMapWidth * kMapHeight);
    };
    // Greens the touching cell (x, y) of map `to` when it is land and not yet green.
    const auto spread = [&](unsigned to, int x, int y)
    {
        CSavedataMap* save = getSavedataMap(to);
        const CDatabaseMap* data = CDatabase::sharedDatabaseMap(to);
        if (!save || !sized(data))
        {
            return;
        }
        const uint32_t id = static_cast<uint32_t>(x + y * kMapWidth + 1);
        CSavedataMap::Unit unit = save->getUnit(id);
        if (unit.id != 0 && data->mMapDataList[id - 1].isLand && !unit.green)
        {
            unit.green = true;
            save->setUnit(unit);
        }
    };
    for (unsigned m = 1; m <= mapCount; ++m)
    {
        CSavedataMap* save = getSavedataMap(m);
        if (!save || !sized(CDatabase::sharedDatabaseMap(m)))
        {
            continue;
        }
        const unsigned column = (m - 1) % kWorldColumns;
        for (int x = 0; x < kMapWidth; ++x)
        {
            for (int y = 0; y < kMapHeight; ++y)
            {
                if (!save->getUnit(static_cast<uint32_t>(x + y * kMapWidth + 1)).green)
                {
                    continue;
                }
                if (x == 0 && column != 0)
                {
                    spread(m - 1, kMapWidth - 1, y);
                }
                if (x == kMapWidth - 1 && column != kWorldColumns - 1)
                {
                    spread(m + 1, 0, y);
                }
                if (y == 0 && m + kWorldColumns <= mapCount)
                {
                    spread(m + kWorldColumns, x, kMapHeight - 1);
                }
                if (y == kMapHeight - 1 && m > kWorldColumns)
                {
                    spread(m - kWorldColumns, x, 0);
                }
            }
        }
    }
}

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
    const int64_t elapsed = static_cast<int64_t>(now) - static_cast<int64_t>(time->getUpdate());
    if (elapsed < 0)
    {
        if (elapsed <= -kClockSetBackLimit)
        {
            sendAnalytics("倒回时间");
            time->setTwitter(kTwitterCooldown);
        }
        time->setUpdate(now);
        return;
    }

    // A new calendar day, counted from the game's start day; no day change while the day cannot be
    // read or lies before the start (the clock was set back past it).
    const unsigned today = getDayNumberOf(now);
    const uint32_t start = time->getStart();
    if (today != 0 && today >= start)
    {
        const uint64_t days = static_cast<uint64_t>(today - start);
        const uint64_t play = time->getPlay();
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
    if (stamina < staminaMax)
    {
        const uint32_t interval = getStaminaHealInterval();
        uint32_t gained = 0;
        uint32_t rest = static_cast<uint32_t>(elapsed);
        uint32_t heal = time->getHeal();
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
            if (stamina + gained >= staminaMax)
            {
                break;
            }
        }
        time->setHeal(heal);
        user->addStamina(gained);
    }

    const uint32_t seconds = static_cast<uint32_t>(elapsed);
    updateOrders(seconds);
    updateVillages(seconds);
    updateTemple(seconds);
    time->subTwitter(seconds);
    time->subTwitterInvisible(seconds);
    time->setUpdate(now);
}

// ---- Experience, abilities, stamina and costs ---------------------------------------------------------

bool CSavedataUtility::addExp(unsigned n)
{
    CSavedataUser* user = getSavedataUser();
    const unsigned before = parameters()->getLevelFromExp(user->getExp()).level;
    user->addExp(n);
    const unsigned after = parameters()->getLevelFromExp(user->getExp()).level;
    if (after <= before)
    {
        return false;
    }
    for (unsigned level = before + 1; level <= after; ++level)
    {
        user->addGp(parameters()->getLevelUpGp(level));
    }
    user->setStamina(user->getStaminaMax());
    return true;
}

CLevelInfo CSavedataUtility::getLevelInfo() const
{
    return parameters()->getLevelFromExp(getSavedataUser()->getExp());
}

void CSavedataUtility::unlockUpgrade(unsigned upgradeId)
{
    const CUpgradeData* row = CDatabase::sharedDatabaseUpgrade()->findData(upgradeId);
    if (!row)
    {
        engine::log("Savedata: no upgrade %u to unlock", upgradeId);
        return;
    }
    CSavedataUser* user = getSavedataUser();
    user->subGp(row->cost);
    getSavedataUpgrade()->setVisible(upgradeId, true);
    getSavedataUpgrade()->setNew(upgradeId, false);
    if (row->kind == kAbilityStaminaMax)
    {
        const unsigned bonus = parameters()->getStaminaMaxBonus(row->level);
        user->addStaminaMax(bonus);
        user->addStamina(bonus);
    }
}

std::vector<CUpgradeData> CSavedataUtility::getAvailableUpgrades() const
{
    std::vector<CUpgradeData> result;
    const CSavedataUpgrade* upgrade = getSavedataUpgrade();
    const CDatabasePowerSpot* spots = CDatabase::sharedDatabasePowerSpot();
    const unsigned rank = getSavedataUser()->getRank();
    for (const CSavedataUpgrade::Unit& unit : upgrade->getLockedIds())
    {
        const CUpgradeData* row = CDatabase::sharedDatabaseUpgrade()->findData(unit.id);
        if (!row || rank < row->openRank)
        {
            continue;
        }
        if (row->precondition != 0 && !upgrade->isVisible(row->precondition))
        {
            continue;
        }
        if (spots->hasAbility(row->kind) &&
            getSavedataPowerSpot()->getEnabledCountByAbility(row->kind) < row->level)
        {
            continue;
        }
        result.push_back(*row);
    }
    return result;
}

bool CSavedataUtility::hasAvailableUpgrade(unsigned kind) const
{
    const std::vector<CUpgradeData> available = getAvailableUpgrades();
    return std::any_of(available.begin(), available.end(),
                       [kind](const CUpgradeData& row) { return row.kind == kind; });
}

bool CSavedataUtility::hasNewAvailableUpgrade() const
{
    const std::vector<CUpgradeData> available = getAvailableUpgrades();
    const CSavedataUpgrade* upgrade = getSavedataUpgrade();
    return std::any_of(available.begin(), available.end(),
                       [upgrade](const CUpgradeData& row) { return upgrade->isNew(row.id); });
}

std::vector<CUpgradeData> CSavedataUtility::getUnlockedUpgrades() const
{
    std::vector<CUpgradeData> result;
    for (const CSavedataUpgrade::Unit& unit : getSavedataUpgrade()->getUnlockedIds())
    {
        if (const CUpgradeData* row = CDatabase::sharedDatabaseUpgrade()->findData(unit.id))
        {
            result.push_back(*row);
        }
    }
    return result;
}

bool CSavedataUtility::canReviveVillage() const
{
    return getSavedataUpgrade()->getLevel(kAbilityRevive) > 0;
}

bool CSavedataUtility::canGreet() const
{
    return getSavedataUpgrade()->getLevel(kAbilityGreet) > 0;
}

unsigned CSavedataUtility::getStaminaHealInterval() const
{
    const int interval =
        60 - 5 * static_cast<int>(std::min(getSavedataUpgrade()->getLevel(kAbilityStaminaHeal), 12u));
    // A table with more levels than the game's must not stop the clock.
    return static_cast<unsigned>(std::max(interval, 1));
}

unsigned CSavedataUtility::getStaminaFullTime() const
{
    const CSavedataUser* user = getSavedataUser();
    if (user->getStamina() >= user->getStaminaMax())
    {
        return 0;
    }
    const uint64_t missing = user->getStaminaMax() - user->getStamina();
    const uint64_t seconds =
        getSavedataTime()->getHeal() + static_cast<uint64_t>(getStaminaHealInterval()) * (missing - 1);
    return static_cast<unsigned>(std::min<uint64_t>(seconds, std::numeric_limits<unsigned>::max()));
}

unsigned CSavedataUtility::getStaminaHealAmount() const
{
    const CSavedataUser* user = getSavedataUser();
    if (user->getStamina() >= user->getStaminaMax())
    {
        return 0;
    }
    const unsigned missing = user->getStaminaMax() - user->getStamina();
    return missing == 1 ? 1 : missing / 2;
}

float CSavedataUtility::getAdBannerHeight() const
{
    return getSavedataConfig()->isAd() ? 100.0f : 0.0f;
}

bool CSavedataUtility::spendWing(unsigned amount)
{
    CSavedataUser* user = getSavedataUser();
    if (user->getWing() < amount)
    {
        return false;
    }
    user->subWing(amount);
    return true;
}

bool CSavedataUtility::spendStamina(unsigned amount)
{
    CSavedataUser* user = getSavedataUser();
    if (user->getStamina() < amount)
    {
        return false;
    }
    user->subStamina(amount);
    return true;
}

bool CSavedataUtility::healStamina()
{
    const unsigned price = getStaminaHealAmount();
    if (price == 0 || !spendWing(price))
    {
        return false;
    }
    getSavedataUser()->setStamina(getSavedataUser()->getStaminaMax());
    return true;
}

bool CSavedataUtility::listenToVillagersForWings()
{
    if (!canListenOrders() || !spendWing(getListenWingCost()))
    {
        return false;
    }
    listenToVillagers();
    return true;
}

unsigned CSavedataUtility::clampOutsideAmount(double amount)
{
    if (!(amount > 0.0))
    {
        return 0;
    }
    return amount >= kMaxOutsideAmount ? kMaxOutsideAmount : static_cast<unsigned>(amount);
}

bool CSavedataUtility::addWing(unsigned amount)
{
    CSavedataUser* user = getSavedataUser();
    if (static_cast<uint64_t>(user->getWing()) + amount > 9999u)
    {
        engine::log("Savedata: %u feathers refused: they would pass the cap", amount);
        return false;
    }
    user->addWing(amount);
    return true;
}

bool CSavedataUtility::addOutsideWing(double amount)
{
    return addWing(clampOutsideAmount(amount));
}

// ---- Greening and reachability ------------------------------------------------------------------------

bool CSavedataUtility::mapPair(unsigned mapNo, const CDatabaseMap*& data, CSavedataMap*& save) const
{
    data = CDatabase::sharedDatabaseMap(mapNo);
    save = getSavedataMap(mapNo);
    return data && save;
}

bool CSavedataUtility::isCellGreen(const CSavedataMap& save, const CMapData& cell) const
{
    return save.getUnit(cell.id).green;
}

bool CSavedataUtility::hasFoothold(const CDatabaseMap& data, const CSavedataMap& save,
                                   const CMapData& cell) const
{
    return anyAround(data, cell,
                     [&](const CMapData& near)
                     {
                         if (near.isLand && isCellGreen(save, near))
                         {
                             return true;
                         }
                         const uint32_t id = static_cast<uint32_t>(near.objectId);
                         switch (near.objectType)
                         {
                         case 1:
                             return getSavedataVillage()->isRevived(id);
                         case 2:
                             return getSavedataPowerSpot()->isEnabled(id);
                         case 3:
                             return getSavedataShrine()->isEnabled(id);
                         default:
                             return false;
                         }
                     });
}

bool CSavedataUtility::canGreenOnMap(unsigned mapNo, const CMapData& cell) const
{
    const CDatabaseMap* data = nullptr;
    CSavedataMap* save = nullptr;
    if (!mapPair(mapNo, data, save) || cell.id == 0 || isCellGreen(*save, cell))
    {
        return false;
    }
    return hasFoothold(*data, *save, cell);
}

bool CSavedataUtility::canRecoverGimmickOnMap(unsigned mapNo, const CMapData& cell) const
{
    const CDatabaseMap* data = nullptr;
    CSavedataMap* save = nullptr;
    if (!mapPair(mapNo, data, save) || cell.groupNo == 0)
    {
        return false;
    }
    for (const CMapData& part : data->mMapDataList)
    {
        if (part.gimmickType != 0 && part.groupNo == cell.groupNo && hasFoothold(*data, *save, part))
        {
            return true;
        }
    }
    return false;
}

bool CSavedataUtility::canRecoverObjectOnMap(unsigned mapNo, const CMapData& cell) const
{
    const CDatabaseMap* data = nullptr;
    CSavedataMap* save = nullptr;
    if (!mapPair(mapNo, data, save) || cell.objectType == 0)
    {
        return false;
    }
    for (const CMapData& part : data->mMapDataList)
    {
        if (part.objectType == cell.objectType && part.objectId == cell.objectId &&
            anyAround(*data, part, [&](const CMapData& near) { return isCellGreen(*save, near); }))
        {
            return true;
        }
    }
    return false;
}

bool CSavedataUtility::isGimmickActiveOnMap(unsigned mapNo, const CMapData& cell) const
{
    const CSavedataMap* save = getSavedataMap(mapNo);
    if (cell.gimmickType == 0 || !save)
    {
        return false;
    }
    const uint32_t anchor = cell.anchor ? cell.anchor->id : cell.id;
    return !save->getUnit(anchor).gimmick;
}

bool CSavedataUtility::isInactiveSpringOrBridgeOnMap(unsigned mapNo, const CMapData& cell) const
{
    const CSavedataMap* save = getSavedataMap(mapNo);
    if (cell.springBridgeType == 0 || !save)
    {
        return false;
    }
    const uint32_t anchor = cell.anchor ? cell.anchor->id : cell.id;
    return !save->getUnit(anchor).gimmick;
}

bool CSavedataUtility::canGreen(const CMapData& cell) const
{
    return canGreenOnMap(getSavedataUser()->getMap(), cell);
}

bool CSavedataUtility::canRecoverGimmick(const CMapData& cell) const
{
    return canRecoverGimmickOnMap(getSavedataUser()->getMap(), cell);
}

bool CSavedataUtility::canRecoverObject(const CMapData& cell) const
{
    return canRecoverObjectOnMap(getSavedataUser()->getMap(), cell);
}

bool CSavedataUtility::isGimmickActive(const CMapData& cell) const
{
    return isGimmickActiveOnMap(getSavedataUser()->getMap(), cell);
}

bool CSavedataUtility::isInactiveSpringOrBridge(const CMapData& cell) const
{
    return isInactiveSpringOrBridgeOnMap(getSavedataUser()->getMap(), cell);
}

bool CSavedataUtility::canBreakGimmick(const CMapData& cell) const
{
    // Ability kind that breaks each gimmick kind from rock to big magma.
    constexpr unsigned kBreaker[] = {0, 5, 6, 9, 10, 7, 8};
    if (cell.gimmickType == GimmickKind::kTreasure)
    {
        return true;
    }
    if (cell.gimmickType == 0 || cell.gimmickType > GimmickKind::kBigMagma)
    {
        return false;
    }
    return getSavedataUpgrade()->getLevel(kBreaker[cell.gimmickType]) > 0;
}

bool CSavedataUtility::isMapNewlyOpened(unsigned mapNo) const
{
    if (mapNo <= 1)
    {
        return false;
    }
    const CSavedataUser* user = getSavedataUser();
    if (user->getRank() < parameters()->getMapOpenRank(mapNo, user->isClear()))
    {
        return false;
    }
    return !user->isTutorialFlag(mapNo + 10);
}

bool CSavedataUtility::isMissionUnlocked() const
{
    return getSavedataUser()->isTutorialFlag(kMissionTutorialFlag) &&
           getSavedataVillage()->hasRevivedVillage();
}

bool CSavedataUtility::canShowShareBonus() const
{
    return isMissionUnlocked() && getSavedataUser()->getGoddess() == 0 &&
           getSavedataTime()->getTwitter() == 0 && getSavedataTime()->getPlay() > 1;
}

void CSavedataUtility::saveIfBasicTutorialDone()
{
    if (isBasicTutorialDone())
    {
        save(false);
    }
}

// ---- Villager orders and item bonuses -----------------------------------------------------------------

unsigned CSavedataUtility::getOrderSlotCount() const
{
    return std::min(getSavedataUpgrade()->getLevel(kAbilityOrders), CSavedataOrder::kSlotCount);
}

void CSavedataUtility::updateOrders(unsigned elapsed)
{
    CSavedataOrder* orders = getSavedataOrder();
    const unsigned count = getOrderSlotCount();
    for (uint32_t id = 1; id <= count; ++id)
    {
        CSavedataOrder::Unit slot = orders->getUnit(id);
        const unsigned state = slot.getState();
        if (state == 0)
        {
            slot.timetoshow = subFloored(slot.timetoshow, elapsed);
        }
        else if (state == 2 && slot.activated && slot.hint != 0)
        {
            slot.timelimit = subFloored(slot.timelimit, elapsed);
        }
        switch (slot.getState())
        {
        case 1:
            pickOrderCandidate(slot);
            break;
        case 3:
            clearOrder(id);
            break;
        default:
            orders->setUnit(slot);
            break;
        }
    }
}

std::vector<CMapCharacterData> CSavedataUtility::getOrderCharacters() const
{
    std::vector<CMapCharacterData> result;
    const CSavedataUser* user = getSavedataUser();
    const CSavedataOrder* orders = getSavedataOrder();
    for (const CMapCharacterData& row : CDatabase::sharedDatabaseMapCharacter()->getRows())
    {
        if (row.kind != 1 || orders->findOpenOrderByChara(row.id) != 0 ||
            user->getRank() < parameters()->getMapOpenRank(row.map, user->isClear()))
        {
            continue;
        }
        const CDatabaseMap* data = CDatabase::sharedDatabaseMap(row.map);
        const CSavedataMap* save = getSavedataMap(row.map);
        if (!data || !save || data->getCharacterPositionMapData(row.point, save).empty())
        {
            continue;
        }
        result.push_back(row);
    }
    return result;
}

std::vector<CItemData> CSavedataUtility::getObtainedItems(unsigned group) const
{
    std::vector<CItemData> result;
    for (const CSavedataItem::Unit& unit : getSavedataItem()->getObtainedUnits())
    {
        const CItemData* row = CDatabase::sharedDatabaseItem()->findData(unit.id);
        if (row && (group == 0 || row->group == group))
        {
            result.push_back(*row);
        }
    }
    return result;
}

void CSavedataUtility::pickOrderCandidate(CSavedataOrder::Unit& slot)
{
    CSavedataOrder* orders = getSavedataOrder();
    const std::vector<CMapCharacterData> characters = getOrderCharacters();
    if (characters.empty())
    {
        slot.timetoshow = kOrderRetryWait;
        orders->setUnit(slot);
        return;
    }
    const CMapCharacterData& chara =
        characters[getRandomInt(0, static_cast<unsigned>(characters.size() - 1))];
    std::vector<CItemData> items = getObtainedItems(chara.requestCategory);
    if (items.empty())
    {
        slot.timetoshow = kOrderRetryWait;
        orders->setUnit(slot);
        return;
    }
    const CSavedataItem* stock = getSavedataItem();
    std::sort(items.begin(), items.end(),
              [stock](const CItemData& a, const CItemData& b)
              {
                  const uint32_t sa = stock->getStock(a.id);
                  const uint32_t sb = stock->getStock(b.id);
                  return sa > sb || (sa == sb && a.id < b.id);
              });
    const float r = getRandomFloat();
    size_t position = r < 0.1f ? 2 : (r < 0.3f ? 1 : 0);
    position = std::min(position, items.size() - 1);
    const CItemData& item = items[position];

    const double rank = getSavedataUser()->getRank();
    double quantity = std::trunc((rank * 10.0 + 5.0) * (0.9 + 0.2 * getRandomFloat()));
    double exp = std::max(std::trunc(rank * 10.0 * (0.9 + 0.2 * getRandomFloat())), 15.0);
    if (item.rank >= 2)
    {
        quantity = std::trunc(quantity * 0.5);
        exp = std::trunc(exp * 2.0);
    }
    else if (item.rank == 1)
    {
        quantity = std::trunc(quantity * 0.75);
        exp = std::trunc(exp * 1.5);
    }
    slot.chara = chara.id;
    slot.item = item.id;
    slot.quantity = static_cast<uint32_t>(quantity);
    slot.exp = static_cast<uint32_t>(exp);

    if (item.rank != 0 && getSavedataShrine()->hasEnabledShrine() && getRandomFloat() <= 0.5f)
    {
        const std::vector<CSavedataCombo::Unit> unknown = getSavedataCombo()->getUnknownComboIds(3);
        if (!unknown.empty())
        {
            slot.exp *= 2;
            slot.hint = unknown[getRandomInt(0, static_cast<unsigned>(unknown.size() - 1))].id;
            slot.timelimit = kHintTimeLimit;
        }
    }
    orders->setUnit(slot);
}

bool CSavedataUtility::completeOrder(unsigned slotId, bool* delivered)
{
    if (delivered)
    {
        *delivered = false;
    }
    CSavedataOrder* orders = getSavedataOrder();
    CSavedataOrder::Unit slot = orders->getUnit(slotId);
    CSavedataItem* items = getSavedataItem();
    // Checked here, at the moment of giving: a window's earlier check may be stale.
    if (slot.id == 0 || slot.getState() != 2 || items->getStock(slot.item) < slot.quantity)
    {
        engine::log("Savedata: order %u cannot be delivered now", slotId);
        return false;
    }
    const bool gained = addExp(slot.exp);
    getSavedataUser()->addWing(slot.wing);
    items->subStock(slot.item, slot.quantity);
    items->addSell(slot.item, slot.quantity);
    getSavedataLog()->addOrder(1);
    slot.clear();
    slot.timetoshow = kOrderWaitAfterClear;
    orders->setUnit(slot);
    if (delivered)
    {
        *delivered = true;
    }
    return gained;
}

void CSavedataUtility::clearOrder(unsigned slotId)
{
    CSavedataOrder::Unit slot = getSavedataOrder()->getUnit(slotId);
    if (slot.id == 0)
    {
        return;
    }
    slot.clear();
    slot.timetoshow = kOrderWaitAfterClear;
    getSavedataOrder()->setUnit(slot);
}

void CSavedataUtility::listenToVillagers()
{
    CSavedataOrder* orders = getSavedataOrder();
    const unsigned count = getOrderSlotCount();
    for (uint32_t id = 1; id <= count; ++id)
    {
        CSavedataOrder::Unit slot = orders->getUnit(id);
        if (slot.getState() == 0)
        {
            slot.timetoshow = 0;
        }
        orders->setUnit(slot);
    }
    updateOrders(0);
    CSavedataVillage* villages = getSavedataVillage();
    for (const CVillageData& row : villageTable()->getRows())
    {
        const uint32_t level = villages->getLevel(row.id);
        if (row.type == 2 && level > 0 && level < row.maxLevel)
        {
            villages->setEventTime(row.id, 0);
        }
    }
}

bool CSavedataUtility::canListenOrders() const
{
    const CSavedataVillage* villages = getSavedataVillage();
    if (!villages->hasRevivedTown())
    {
        return false;
    }
    const CSavedataOrder* orders = getSavedataOrder();
    const unsigned count = getOrderSlotCount();
    for (uint32_t id = 1; id <= count; ++id)
    {
        if (orders->getUnit(id).getState() == 0)
        {
            return true;
        }
    }
    for (const CVillageData& row : villageTable()->getRows())
    {
        const uint32_t level = villages->getLevel(row.id);
        if (row.type == 2 && level > 0 && level < row.maxLevel && villages->getEventTime(row.id) > 0)
        {
            return true;
        }
    }
    return false;
}

bool CSavedataUtility::isBonusReady(unsigned itemId) const
{
    const CSavedataItem::Unit unit = getSavedataItem()->getUnit(itemId);
    const CItemData* row = CDatabase::sharedDatabaseItem()->findData(itemId);
    return row && unit.isGet() && !unit.isBonus() && unit.stock >= row->norma;
}

bool CSavedataUtility::hasBonusReady() const
{
    for (const CItemData& row : CDatabase::sharedDatabaseItem()->getRows())
    {
        if (isBonusReady(row.id))
        {
            return true;
        }
    }
    return false;
}

// ---- Population, recovery rates, festivals and trials -------------------------------------------------

float CSavedataUtility::getMapPopulationRate(unsigned mapNo) const
{
    const CDatabaseMap* data = CDatabase::sharedDatabaseMap(mapNo);
    if (!data)
    {
        return 0.0f;
    }
    const CSavedataVillage* villages = getSavedataVillage();
    float sum = 0.0f;
    for (const uint32_t id : data->mVillageIdList)
    {
        if (id != kStartVillageId)
        {
            sum += kVillageWeight[std::min<uint32_t>(villages->getLevel(id), 4)];
        }
    }
    unsigned revived = 0;
    for (const CVillageData& row : villageTable()->getRows())
    {
        revived += villages->isRevived(row.id) ? 1 : 0;
    }
    return sum * static_cast<float>(std::pow(1.06, revived));
}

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

void CSavedataUtility::updatePopulation(float seconds)
{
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
            mPopulationTime = std::max(0.0f, static_cast<float>(mPopulationTime - count / mPopulationRate));
            const uint64_t n = static_cast<uint64_t>(count);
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
    if (mission->isChallenging() && mission->isBelowNorm())
    {
        mission->addTimeCurrent(seconds);
    }
}

bool CSavedataUtility::updateFestivalTimes(float seconds)
{
    CSavedataShrine* shrines = getSavedataShrine();
    bool ended = false;
    for (uint32_t id = 1; id <= CSavedataShrine::kShrineCount; ++id)
    {
        if (shrines->getTime(id) > 0.0f)
        {
            shrines->subTime(id, seconds);
            if (!(shrines->getTime(id) > 0.0f))
            {
                shrines->clearFestival(id);
                ended = true;
            }
        }
    }
    if (ended)
    {
        updatePopulationRate();
    }
    return ended;
}

unsigned CSavedataUtility::getLongestShrineTime() const
{
    float longest = 0.0f;
    for (uint32_t id = 1; id <= CSavedataShrine::kShrineCount; ++id)
    {
        longest = std::max(longest, getSavedataShrine()->getTime(id));
    }
    return static_cast<unsigned>(longest);
}

void CSavedataUtility::startBackgroundPopulation()
{
    if (!isBasicTutorialDone())
    {
        return;
    }
    CSavedataTime* time = getSavedataTime();
    if (time->getBgPopulationStart() == 0)
    {
        const uint32_t now = getCurrentTime();
        time->setBgPopulationStart(now);
        time->setBgShrineFinish(now == 0 ? 0 : now + getLongestShrineTime());
    }
}

unsigned CSavedataUtility::collectBackgroundPopulation()
{
    if (!isBasicTutorialDone())
    {
        return 0;
    }
    CSavedataTime* time = getSavedataTime();
    const uint32_t start = time->getBgPopulationStart();
    time->setBgPopulationStart(0);
    time->setBgShrineFinish(0);
    const uint32_t now = getCurrentTime();
    if (start == 0 || now <= start)
    {
        return 0;
    }
    const float away = static_cast<float>(std::min(now - start, kMaxBackgroundSeconds));
    CSavedataMission* mission = getSavedataMission();
    const bool trial = mission->isChallenging() && mission->isBelowNorm();
    const float trialTime = trial ? std::min(mission->getRemainingTime(), away) : 0.0f;

    const unsigned mapCount = CDatabase::getMapCount();
    // People of a span of time at a factor, each map's share truncated.
    const auto people = [&](float span, float factor)
    {
        double sum = 0.0;
        for (unsigned m = 1; m <= mapCount; ++m)
        {
            sum += std::trunc(static_cast<double>(span) * getMapPopulationRate(m));
        }
        return static_cast<uint64_t>(std::trunc(static_cast<double>(factor) * sum));
    };
    uint64_t gained = people(away, 1.0f);
    uint64_t trialGained = people(trialTime, 1.0f);
    const CSavedataShrine* shrines = getSavedataShrine();
    for (uint32_t id = 1; id <= CSavedataShrine::kShrineCount; ++id)
    {
        const float shrineTime = shrines->getTime(id);
        const float rate = shrines->getRate(id);
        gained += people(std::min(away, shrineTime), rate);
        trialGained += people(std::min(trialTime, shrineTime), rate);
    }
    updateFestivalTimes(away);
    const uint64_t factor = getSavedataUser()->isClear() ? 2 : 1;
    if (trial)
    {
        mission->addPopulationCurrent(trialGained * factor);
        mission->addTimeCurrent(trialTime);
    }
    return static_cast<unsigned>(std::min<uint64_t>(gained * factor, std::numeric_limits<unsigned>::max()));
}

float CSavedataUtility::getMapRecoveryRate(unsigned mapNo) const
{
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
        if (cell.objectType == 0 || !cell.isAnchor)
        {
            continue;
        }
        const uint32_t id = static_cast<uint32_t>(cell.objectId);
        if (cell.objectType == 1)
        {
            levels += getSavedataVillage()->getLevel(id);
            const CVillageData* row = villageTable()->findData(id);
            maxLevels += row ? row->maxLevel : 0;
        }
        else
        {
            ++count;
            const bool revived = cell.objectType == 2 ? getSavedataPowerSpot()->isEnabled(id)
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
    return static_cast<float>(rate);
}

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
    const uint64_t next = static_cast<uint64_t>(getSavedataUser()->getRank()) + 1;
    if (next <= CDatabase::getMapCount())
    {
        return {getMapRecoveryRate(static_cast<unsigned>(next)), 0.0f};
    }
    return {getTotalRecoveryRate().first, 0.0f};
}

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
        if (cell.objectType == 1 && cell.isAnchor)
        {
            const uint32_t id = static_cast<uint32_t>(cell.objectId);
            levels += getSavedataVillage()->getLevel(id);
            const CVillageData* row = villageTable()->findData(id);
            maxLevels += row ? row->maxLevel : 0;
        }
    }
    return maxLevels > 0 ? static_cast<unsigned>(levels * 100 / maxLevels) : 0;
}

void CSavedataUtility::prepareMission()
{
    const unsigned mapCount = CDatabase::getMapCount();
    double base = 0.0;
    for (unsigned m = 1; m <= mapCount; ++m)
    {
        base += getMapPopulationRate(m);
    }
    CSavedataMission* mission = getSavedataMission();
    for (uint32_t level = 1; level <= 2; ++level)
    {
        const double f = 0.8 + 0.4 * getRandomFloat();
        const double limit = f * (level == 1 ? 21600.0 : 10800.0);
        const double target = base * limit * (level == 1 ? 1.0 : 5.0);
        CSavedataMission::Unit unit;
        unit.id = level;
        unit.timelimit = static_cast<float>(std::floor(limit / 600.0) * 600.0);
        unit.populationnorm = static_cast<uint64_t>(std::floor(target / 100.0) * 100.0);
        mission->setUnit(unit);
    }
}

unsigned CSavedataUtility::completeMission()
{
    CSavedataMission* mission = getSavedataMission();
    const uint32_t level = mission->getLevel();
    if (level == 0)
    {
        return 0;
    }
    const unsigned points = level == 1 ? 1 : (level == 2 ? 3 : 0);
    getSavedataUser()->addGoddess(points);
    mission->clear();
    mission->addFinish(1);
    return points;
}

void CSavedataUtility::giveUpMission()
{
    getSavedataMission()->clear();
    getSavedataMission()->addFinish(1);
}

void CSavedataUtility::failMission()
{
    giveUpMission();
}

// ---- Villages, quests, temple and the guide's missions ------------------------------------------------

void CSavedataUtility::reviveVillage(unsigned villageId)
{
    getSavedataVillage()->setLevel(villageId, 1);
    getSavedataVillage()->setNew(villageId, true);
    updatePopulationRate();
}

unsigned CSavedataUtility::getVillageEventInterval(unsigned villageId) const
{
    if (getSavedataVillage()->getLevel(villageId) < 4)
    {
        return 1800;
    }
    return getSavedataUpgrade()->getLevel(kAbilityGreet) > 1 ? 57600 : 28800;
}

void CSavedataUtility::restartVillageEventTime(unsigned villageId)
{
    getSavedataVillage()->setEventTime(villageId, getVillageEventInterval(villageId));
}

void CSavedataUtility::updateVillages(unsigned elapsed)
{
    CSavedataVillage* villages = getSavedataVillage();
    for (const CVillageData& row : villageTable()->getRows())
    {
        if (villages->isRevived(row.id))
        {
            villages->subEventTime(row.id, elapsed);
            villages->subItemTime(row.id, elapsed);
        }
    }
}

CQuestData CSavedataUtility::getCurrentQuest(unsigned villageId) const
{
    const CVillageData* row = villageTable()->findData(villageId);
    const uint32_t level = getSavedataVillage()->getLevel(villageId);
    if (!row || !row->isTown() || level < 1 || level >= row->maxLevel)
    {
        return CQuestData();
    }
    const std::vector<CQuestData> quests = CDatabase::sharedDatabaseQuest()->getDataListByVillage(villageId);
    return level - 1 < quests.size() ? quests[level - 1] : CQuestData();
}

bool CSavedataUtility::hasQuest(unsigned villageId) const
{
    return getCurrentQuest(villageId).id != 0;
}

void CSavedataUtility::completeQuest(unsigned questId)
{
    const CQuestData* quest = CDatabase::sharedDatabaseQuest()->findData(questId);
    if (!quest)
    {
        engine::log("Savedata: no quest %u to complete", questId);
        return;
    }
    getSavedataQuest()->setCleared(questId, true);
    getSavedataVillage()->addLevel(quest->villageId, 1);
    updatePopulationRate();
    restartVillageEventTime(quest->villageId);
    checkAchievements(11);
}

void CSavedataUtility::failQuest(unsigned questId)
{
    const CQuestData* quest = CDatabase::sharedDatabaseQuest()->findData(questId);
    if (!quest)
    {
        engine::log("Savedata: no quest %u to fail", questId);
        return;
    }
    getSavedataQuest()->setCleared(questId, false);
    restartVillageEventTime(quest->villageId);
}

unsigned CSavedataUtility::getVillageItemCount(unsigned villageId) const
{
    const CVillageData* row = villageTable()->findData(villageId);
    const uint32_t level = getSavedataVillage()->getLevel(villageId);
    if (!row || villageId == kStartVillageId || level == 0)
    {
        return 0;
    }
    if (!row->isTown())
    {
        return 1;
    }
    return std::min<uint32_t>(level, 3);
}

bool CSavedataUtility::hasRevivedVillageOfCategory(unsigned category) const
{
    if (category == 0)
    {
        return true;
    }
    for (const CVillageData& row : villageTable()->getRows())
    {
        if (row.category == category && getSavedataVillage()->isRevived(row.id))
        {
            return true;
        }
    }
    return false;
}

void CSavedataUtility::updateTemple(unsigned elapsed)
{
    CSavedataTemple* temple = getSavedataTemple();
    if (temple->isFeverTime())
    {
        return;
    }
    const float charge = temple->getFeverCharge() + static_cast<float>(elapsed);
    temple->setFeverCharge(std::min(charge, getFeverChargeMax()));
}

float CSavedataUtility::getFeverTimeMax() const
{
    return 15.0f + 3.0f * static_cast<float>(getSavedataUpgrade()->getLevel(kAbilityFever));
}

void CSavedataUtility::startFever()
{
    CSavedataTemple* temple = getSavedataTemple();
    temple->setFeverTime(getFeverTimeMax());
    temple->setFeverCharge(0.0f);
    getSavedataLog()->addFever(1);
}

unsigned CSavedataUtility::getFeverChargeWingCost() const
{
    const float charge = getSavedataTemple()->getFeverCharge();
    if (charge >= getFeverChargeMax())
    {
        return 0;
    }
    const float cost = (1.0f - charge / getFeverChargeMax()) * 10.0f + 1.0f;
    return std::min(static_cast<unsigned>(std::max(cost, 0.0f)), 10u);
}

bool CSavedataUtility::chargeFeverWithWings()
{
    if (!spendWing(getFeverChargeWingCost()))
    {
        return false;
    }
    getSavedataTemple()->setFeverCharge(getFeverChargeMax());
    return true;
}

void CSavedataUtility::takeTempleItem(unsigned itemId)
{
    CSavedataItem* items = getSavedataItem();
    if (!items->isGet(itemId))
    {
        items->setNew(itemId, true);
    }
    items->addStock(itemId, 1);
    items->addGet(itemId, 1);
    getSavedataTemple()->removeItem(itemId);
}

unsigned CSavedataUtility::getTempleFreeSlotCount() const
{
    const unsigned capacity =
        parameters()->getTempleItemCapacity(getSavedataUpgrade()->getLevel(kAbilityTempleTable));
    const unsigned used = getSavedataTemple()->getItemCount();
    return capacity > used ? capacity - used : 0;
}

bool CSavedataUtility::hasTempleFreeSlot() const
{
    return getSavedataTemple()->hasFreeSlot(getSavedataUpgrade()->getLevel(kAbilityTempleTable));
}

std::pair<float, float> CSavedataUtility::getVisitorIntervalRange() const
{
    const float longest = 8.0f - 0.4f * static_cast<float>(getSavedataUpgrade()->getLevel(kAbilityVisitor));
    const float shortest =
        longest - parameters()->getVisitorIntervalReduction(getSavedataUser()->getPopulation());
    return {shortest, longest};
}

unsigned CSavedataUtility::getHelperCharacterId() const
{
    return getSavedataTemple()->getPriority() + 303;
}

void CSavedataUtility::startBackgroundItemCollection()
{
    if (!isBasicTutorialDone())
    {
        return;
    }
    CSavedataTime* time = getSavedataTime();
    if (time->getBgItemStart() != 0)
    {
        return;
    }
    const float interval = getVisitorIntervalRange().first * 1.5f;
    const float span = static_cast<float>(getTempleFreeSlotCount()) * interval;
    const uint32_t now = getCurrentTime();
    if (span >= 1.0f && now != 0)
    {
        time->setBgItemStart(now);
        time->setBgItemFinish(now + static_cast<uint32_t>(std::min(span, 1.0e9f)));
    }
}

unsigned CSavedataUtility::collectBackgroundItems()
{
    if (!isBasicTutorialDone())
    {
        return 0;
    }
    CSavedataTime* time = getSavedataTime();
    const uint32_t start = time->getBgItemStart();
    const uint32_t finish = time->getBgItemFinish();
    time->setBgItemStart(0);
    time->setBgItemFinish(0);
    const uint32_t now = getCurrentTime();
    if (start == 0 || finish == 0 || now < start)
    {
        return 0;
    }
    const unsigned free = getTempleFreeSlotCount();
    const float interval = getVisitorIntervalRange().first * 1.5f;
    if (!(interval > 0.0f))
    {
        // No time between visitors: every free slot is filled.
        return free;
    }
    const float visitors = std::floor(static_cast<float>(now - start) / interval);
    return visitors >= static_cast<float>(free) ? free : static_cast<unsigned>(visitors);
}

unsigned CSavedataUtility::getClearedGimmickCount(unsigned mapNo, unsigned gimmickType) const
{
    const CDatabaseMap* data = nullptr;
    CSavedataMap* save = nullptr;
    if (!mapPair(mapNo, data, save))
    {
        return 0;
    }
    unsigned count = 0;
    for (const CMapData& cell : data->mMapDataList)
    {
        if (cell.isAnchor && cell.gimmickType != 0 && cell.gimmickType == gimmickType &&
            save->getUnit(cell.id).gimmick)
        {
            ++count;
        }
    }
    return count;
}

bool CSavedataUtility::isMissionAreaGreen(unsigned mapNo, unsigned areaNo) const
{
    const CDatabaseMap* data = nullptr;
    CSavedataMap* save = nullptr;
    if (!mapPair(mapNo, data, save))
    {
        return true;
    }
    for (const CMapData& cell : data->mMapDataList)
    {
        if (cell.flagType == FlagKind::kMissionArea && static_cast<unsigned>(cell.flagNo) == areaNo &&
            !isCellGreen(*save, cell))
        {
            return false;
        }
    }
    return true;
}

bool CSavedataUtility::isRummyMissionCleared(unsigned missionId) const
{
    const CRummyMissionData* mission = CDatabase::sharedDatabaseRummyMission()->findData(missionId);
    if (!mission)
    {
        return false;
    }
    const unsigned map = mission->map;
    const unsigned value = mission->value;
    const CDatabaseMap* data = nullptr;
    CSavedataMap* save = nullptr;
    const bool hasMap = mapPair(map, data, save);
    // Gimmick kind counted by the condition types 2 to 7.
    constexpr unsigned kGimmickOfType[] = {0,
                                           0,
                                           GimmickKind::kRock,
                                           GimmickKind::kBigRock,
                                           GimmickKind::kMagma,
                                           GimmickKind::kBigMagma,
                                           GimmickKind::kIce,
                                           GimmickKind::kBigIce};
    switch (mission->type)
    {
    case 1:
        return hasMap && save->getGreenCount() >= value;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
        return getClearedGimmickCount(map, kGimmickOfType[mission->type]) >= value;
    case 8:
        return getSavedataVillage()->isRevived(value);
    case 9:
        return getSavedataShrine()->isEnabled(value);
    case 10:
        return getSavedataPowerSpot()->isEnabled(value);
    case 11:
        return hasMap && isMissionAreaGreen(map, value);
    case 12:
        if (hasMap)
        {
            for (const CMapData& cell : data->mMapDataList)
            {
                if (cell.flagType == FlagKind::kEventGimmick && static_cast<unsigned>(cell.flagNo) == value)
                {
                    return save->getUnit(cell.id).gimmick;
                }
            }
        }
        return false;
    case 13:
        return getMapRecoveryRate(map) >= 1.0f;
    default:
        return false;
    }
}

// ---- New game and replay ------------------------------------------------------------------------------

void CSavedataUtility::grantStartingAbilities()
{
    for (const unsigned kind : {1u, 2u, 3u, 16u})
    {
        const std::vector<CUpgradeData> rows = CDatabase::sharedDatabaseUpgrade()->getDataListByKind(kind);
        if (!rows.empty())
        {
            unlockUpgrade(rows.front().id);
        }
    }
    getSavedataVillage()->addLevel(kStartVillageId, 1);
    getSavedataTemple()->addFeverCharge(3600.0f);
    updatePopulationRate();
    getSavedataUser()->setInit(true);
}

void CSavedataUtility::resetForReplay()
{
    // The player's own sections survive as field copies; everything of the world starts over.
    CSavedataUser* oldUser = getSavedataUser();
    oldUser->retain();
    CSavedataBase::FieldMap items;
    CSavedataBase::FieldMap combo;
    CSavedataBase::FieldMap achievement;
    CSavedataBase::FieldMap log;
    CSavedataBase::FieldMap config;
    getSavedataItem()->writeFields(items);
    getSavedataCombo()->writeFields(combo);
    getSavedataAchievement()->writeFields(achievement);
    getSavedataLog()->writeFields(log);
    getSavedataConfig()->writeFields(config);

    createParts();
    mPopulationTime = 0.0f;
    const uint32_t now = getCurrentTime();
    if (now != 0)
    {
        getSavedataTime()->setStart(getDayNumberOf(now));
        getSavedataTime()->setUpdate(now);
    }

    CSavedataUser* user = getSavedataUser();
    user->setWing(oldUser->getWing());
    user->setName(oldUser->getName());
    user->setSupportId(oldUser->getSupportId());
    user->setUrawaza(oldUser->getUrawaza());
    user->setNotify(oldUser->isNotify());
    user->setReview(oldUser->isReview());
    user->setStep(oldUser->getStep());
    for (unsigned flag = 1; flag <= CSavedataUser::kTutorialFlagCount; ++flag)
    {
        user->setTutorialFlag(flag, oldUser->isTutorialFlag(flag));
    }
    oldUser->release();

    CSavedataItem* itemSection = getSavedataItem();
    itemSection->readFields(items);
    for (const CItemData& row : CDatabase::sharedDatabaseItem()->getRows())
    {
        if (itemSection->isBonus(row.id))
        {
            user->addStaminaMax(row.bonus);
        }
        itemSection->setStock(row.id, 0);
    }
    getSavedataCombo()->readFields(combo);
    getSavedataAchievement()->readFields(achievement);
    getSavedataLog()->readFields(log);
    getSavedataConfig()->readFields(config);

    user->setClear(true);
    grantStartingAbilities();
    save(true);
}

// ---- Tutorial talks and local notifications -----------------------------------------------------------

bool CSavedataUtility::isBasicTutorialDone() const
{
    return getSavedataUser()->isTutorialFlag(kBasicTutorialFlag);
}

bool CSavedataUtility::showTutorialTalk(unsigned talkId, std::function<void()> onClosed)
{
    CSavedataUser* user = getSavedataUser();
    if (talkId < 1 || talkId > CSavedataUser::kTutorialFlagCount)
    {
        // No flag could remember it: it would show every time.
        engine::log("Savedata: no tutorial talk %u", talkId);
        return false;
    }
    if (user->isTutorialFlag(talkId))
    {
        return false;
    }
    user->setTutorialFlag(talkId, true);
    const bool quiet =
        talkId == 1 || talkId == 21 || talkId == 22 || talkId == 23 || talkId == 25 || talkId == 42;
    const unsigned character = quiet ? 0 : ((talkId == 6 || talkId == 35) ? 302 : 303);
    if (ITutorialTalkPresenter* talks = services().talks)
    {
        talks->showTutorialTalk(talkId, character, !quiet, std::move(onClosed));
    }
    else
    {
        // Without a talk window the talk is over at once, so whatever waits for its end goes on.
        engine::log("Savedata: tutorial talk %u (no talk window installed)", talkId);
        if (onClosed)
        {
            onClosed();
        }
    }
    return true;
}

bool CSavedataUtility::showTutorialTalk(unsigned talkId)
{
    return showTutorialTalk(talkId, std::function<void()>());
}

void CSavedataUtility::scheduleLocalNotifications()
{
    ILocalNotificationScheduler* scheduler = notificationScheduler();
    const uint32_t now = getCurrentTime();
    const CSavedataConfig* config = getSavedataConfig();
    const CSavedataTime* time = getSavedataTime();
    const CSavedataUser* user = getSavedataUser();
    const auto seconds = [](uint64_t value)
    { return static_cast<int>(std::min<uint64_t>(value, std::numeric_limits<int>::max())); };

    // Without a clock reading the delays of the stamped ends are unknown: those two are left out.
    if (config->isItem() && now != 0 && time->getBgItemStart() != 0 && now < time->getBgItemFinish())
    {
        scheduler->scheduleLocalNotification("收集了很多贡品拉米！", seconds(time->getBgItemFinish() - now),
                                             "", 1, 1);
    }
    const unsigned fullTime = getStaminaFullTime();
    if (config->isStamina() && fullTime != 0)
    {
        scheduler->scheduleLocalNotification("体力完全回复了拉米！", seconds(fullTime), "", 1, 2);
    }
    if (config->isShrine() && now != 0 && time->getBgShrineFinish() != 0 && now < time->getBgShrineFinish())
    {
        scheduler->scheduleLocalNotification("所有祭典都结束了拉米！",
                                             seconds(time->getBgShrineFinish() - now), "", 1, 3);
    }
    if (config->isItem() && !user->isClear() && user->getRank() <= 9)
    {
        // The name is the player's own text: joined, never used as a format.
        const std::string name = user->getName();
        scheduler->scheduleLocalNotification(name + "大人，惑星的居民在等您拉米！", 86400, "", 1, 4);
        scheduler->scheduleLocalNotification(name + "大人，惑星要干涸了拉米！", 259200, "", 1, 5);
    }
}

void CSavedataUtility::cancelLocalNotifications()
{
    ILocalNotificationScheduler* scheduler = notificationScheduler();
    for (int tag = 1; tag <= 5; ++tag)
    {
        scheduler->cancelLocalNotification(tag);
    }
}
