#pragma once

#include "game/common/TSingleton.h"
#include "game/data/CAchievementData.h"
#include "game/data/CDatabaseGameParameter.h"
#include "game/data/CItemData.h"
#include "game/data/CMapCharacterData.h"
#include "game/data/CQuestData.h"
#include "game/data/CRummyMissionData.h"
#include "game/data/CUpgradeData.h"
#include "game/savedata/CSavedata.h"
#include "game/savedata/CSavedataOrder.h"

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class CDatabaseMap;
struct CMapData;
class IAchievementChecker;
class ILocalNotificationScheduler;
class ISavedataAnalytics;
class ITutorialTalkPresenter;

// The game's single access point to its progress: the one save container, reached from every scene,
// window and service, with the game's rules over its sections (clock, stamina, experience, greening,
// orders, population, villages, temple, trials, new game and replay, tutorial talks, notifications).
//
// The rules act on the object they are called on; the static getters act on the one instance. Tests
// make their own instances. Main thread only.
//
// Written by job: CSavedataUtility.cpp (instance, clock, services, load) lists the CSavedataUtility*.cpp
// files beside it, one per group of rules below.
class CSavedataUtility : public CSavedata, public TSingleton<CSavedataUtility>
{
public:
    // Amounts from outside the save (server gifts, video rewards) are limited to this before use.
    static constexpr unsigned kMaxOutsideAmount = 9999;
    // The clock going back by this much or more counts as tampering.
    static constexpr int64_t kClockSetBackLimit = 600;
    // Share cooldown set when the clock was set back.
    static constexpr uint32_t kTwitterCooldown = 172800;
    // The longest time away that still grows the population.
    static constexpr uint32_t kMaxBackgroundSeconds = 28800;
    static constexpr uint32_t kStartVillageId = 67;
    static constexpr uint32_t kOrderWaitAfterClear = CSavedataOrder::kWaitAfterClear;
    static constexpr uint32_t kOrderRetryWait = 5;
    static_assert(kOrderRetryWait <= CSavedataOrder::kWaitAfterClear,
                  "a stored wait is kept within the longest");
    static constexpr uint32_t kHintTimeLimit = CSavedataOrder::kHintTimeLimit;
    // The world's maps, three to a row.
    static constexpr unsigned kWorldMapCount = 9;

    // A cell on a map's edge touches one cell of the map beside it (two at a corner): green on one
    // side is copied to the other.
    struct BorderCell
    {
        unsigned mapNo;
        int x;
        int y;
    };
    struct BorderCells
    {
        std::array<BorderCell, 2> cells;
        unsigned count = 0;
    };
    // What one greening turned green: the cell itself first, then the cells of the neighbouring maps that
    // green with it.
    struct GreenedCells
    {
        std::array<BorderCell, 3> cells;
        unsigned count = 0;
    };

    CSavedataUtility();
    ~CSavedataUtility() override;

    // ---- Instance and sections ---------------------------------------------------------------------
    static CSavedataUtility* sharedInstance();
    static CSavedataUser* sharedSavedataUser();
    static CSavedataTemple* sharedSavedataTemple();
    static CSavedataVillage* sharedSavedataVillage();
    static CSavedataPowerSpot* sharedSavedataPowerSpot();
    static CSavedataQuest* sharedSavedataQuest();
    static CSavedataItem* sharedSavedataItem();
    static CSavedataOrder* sharedSavedataOrder();
    static CSavedataMission* sharedSavedataMission();
    static CSavedataShrine* sharedSavedataShrine();
    static CSavedataCombo* sharedSavedataCombo();
    static CSavedataUpgrade* sharedSavedataUpgrade();
    static CSavedataTime* sharedSavedataTime();
    static CSavedataLog* sharedSavedataLog();
    static CSavedataAchievement* sharedSavedataAchievement();
    static CSavedataRummyMission* sharedSavedataRummyMission();
    static CSavedataConfig* sharedSavedataConfig();
    // Null for a number without a map section.
    static CSavedataMap* sharedSavedataMap(unsigned mapNo);
    // The map section of the map played (getCurrentMapNo).
    static CSavedataMap* sharedCurrentSavedataMap();
    // The map played: the user's stored "map" when this install has that map (its map data and its map
    // section), else map 1 for this run. The stored number stays as the player left it; only travel
    // changes it. An unplayable number is logged once, not at each call.
    static unsigned getCurrentMapNo();

    // ---- Time and outside services -----------------------------------------------------------------
    // UNIX seconds from the time source (the system clock unless one is set); 0 when unreadable.
    static uint32_t getCurrentTime();
    // Replaces the time source (tests); an empty function restores the system clock.
    static void setTimeSource(std::function<uint32_t()> source);
    // The local calendar day number of a time (0 when it cannot be had).
    static unsigned getDayNumberOf(uint32_t unixTime);
    // Seeds the game's random numbers from the game's time source, so a run on a set clock replays.
    static void seedRandomFromClock();

    // The outside services (not owned; null restores the default: a log line for analytics, talks
    // and titles, the notification recorder file for notifications).
    static void setAnalytics(ISavedataAnalytics* analytics);
    static void setTutorialTalkPresenter(ITutorialTalkPresenter* presenter);
    static void setNotificationScheduler(ILocalNotificationScheduler* scheduler);
    static void setAchievementChecker(IAchievementChecker* checker);

    // ---- Load and clock ----------------------------------------------------------------------------
    // The container's load, then the population rate and green across the map borders (computed
    // whatever the sections' load gave: a section that kept its defaults still has a world to show).
    bool load() override;
    // One step of the game clock: daily reset, stamina recovery and every timer.
    void updateTime();
    // Greens, from every green cell, what greenCell would green with it across the map borders (the load
    // does it once).
    void spreadGreenAcrossMapBorders();

    // ---- Experience, abilities, stamina and costs ----------------------------------------------------
    // True when a level was gained; each level gained grants its GP, stamina refills once.
    bool addExp(unsigned n);
    CLevelInfo getLevelInfo() const;
    void unlockUpgrade(unsigned upgradeId);
    std::vector<CUpgradeData> getAvailableUpgrades() const;
    bool hasAvailableUpgrade(AbilityKind kind) const;
    bool hasNewAvailableUpgrade() const;
    std::vector<CUpgradeData> getUnlockedUpgrades() const;
    bool canReviveVillage() const;
    bool canGreet() const;
    // Seconds until stamina is full; 0 when it is.
    unsigned getStaminaFullTime() const;
    // Feathers to refill stamina.
    unsigned getStaminaHealAmount() const;
    static unsigned getListenWingCost() { return 10; }
    static float getChargeStepTime() { return 0.3f; }
    float getAdBannerHeight() const;
    // Seconds per stamina point (60 - 5 x level of ability kind 13).
    unsigned getStaminaHealInterval() const;

    // Charges checked at the moment they are taken. Each is refused (false, nothing changed) when the
    // balance or the stamina does not allow it.
    bool spendWing(unsigned amount);
    // Whether spendWing would take amount feathers now: a window offering a price asks this.
    bool canSpendWing(unsigned amount) const;
    bool spendStamina(unsigned amount);
    // Whether spendStamina(amount) would be accepted now.
    bool canSpendStamina(unsigned amount) const;
    // Refills stamina for getStaminaHealAmount feathers; false when full or short of feathers.
    bool healStamina();
    // Pays getListenWingCost feathers and listens; false when short or when there is nothing to listen to.
    bool listenToVillagersForWings();

    // Outside amounts: a double from a server or an ad network as a whole number in 0..9999 (NaN 0).
    static unsigned clampOutsideAmount(double amount);
    // Adds feathers unless the result would pass the cap; refused (false, nothing added) then.
    bool addWing(unsigned amount);
    // clampOutsideAmount, then addWing.
    bool addOutsideWing(double amount);

    // ---- Greening and reachability (cells of the current map) -----------------------------------------
    // getCurrentMapNo for this save: the current map the rules below act on.
    unsigned getPlayedMapNo() const;
    // The cells of the neighbouring maps that the cell (x, y) of mapNo touches, in a world of mapCount maps.
    static BorderCells getBorderNeighbours(unsigned mapNo, int x, int y, unsigned mapCount = kWorldMapCount);
    // Greens a cell of the current map, and with it each touching cell of a neighbouring map (both maps of
    // the world's size) that is land and not yet green, for `stamina` points taken now (0: free). Nothing
    // changes and nothing is reported when the cell has no record there, is green already or the stamina
    // falls short.
    GreenedCells greenCell(const CMapData& cell, unsigned stamina = 0);
    bool canGreen(const CMapData& cell) const;
    bool canRecoverGimmick(const CMapData& cell) const;
    bool canRecoverObject(const CMapData& cell) const;
    bool isGimmickActive(const CMapData& cell) const;
    bool isInactiveSpringOrBridge(const CMapData& cell) const;
    // The gimmick's ability is unlocked, or it needs none (a chest); false for a kind without a row.
    bool canBreakGimmick(const CMapData& cell) const;
    // The ability that breaks a gimmick kind (its row's); kNone for one that needs none or has no row.
    static AbilityKind getGimmickBreaker(unsigned gimmickType);
    // The same rules on a given map.
    bool canGreenOnMap(unsigned mapNo, const CMapData& cell) const;
    bool canRecoverGimmickOnMap(unsigned mapNo, const CMapData& cell) const;
    bool canRecoverObjectOnMap(unsigned mapNo, const CMapData& cell) const;
    bool isGimmickActiveOnMap(unsigned mapNo, const CMapData& cell) const;
    bool isInactiveSpringOrBridgeOnMap(unsigned mapNo, const CMapData& cell) const;
    bool isMapNewlyOpened(unsigned mapNo) const;
    bool isMissionUnlocked() const;
    bool canShowShareBonus() const;
    void saveIfBasicTutorialDone();

    // ---- Villager orders and item bonuses ----------------------------------------------------------
    // Slots in use: min(level of ability kind 16, 9).
    unsigned getOrderSlotCount() const;
    void updateOrders(unsigned elapsed);
    void pickOrderCandidate(CSavedataOrder::Unit& slot);
    std::vector<CMapCharacterData> getOrderCharacters() const;
    // Items ever obtained of an item group (every group for 0), in ascending id.
    std::vector<CItemData> getObtainedItems(unsigned group) const;
    // Settles a delivered order; true when a level was gained. *delivered (when given) says whether the
    // order was settled: an order that is not open or whose stock falls short is refused, nothing changes.
    bool completeOrder(unsigned slotId, bool* delivered = nullptr);
    bool giveOrder(unsigned slotId, bool* delivered = nullptr) { return completeOrder(slotId, delivered); }
    void clearOrder(unsigned slotId);
    void passOrder(unsigned slotId) { clearOrder(slotId); }
    void listenToVillagers();
    bool canListenOrders() const;
    bool isBonusReady(unsigned itemId) const;
    bool hasBonusReady() const;
    // Hands the item's quota to the guide for its bonus: the quota leaves the stock, the bonus is marked
    // taken, and the maximum stamina and the stamina rise by the item's bonus value. Checked when it is
    // taken: refused (false, nothing changed) when the bonus was taken before or the stock is short.
    bool giveItemToGuide(unsigned itemId);

    // ---- Population, recovery rates, festivals and trials --------------------------------------------
    float getMapPopulationRate(unsigned mapNo) const;
    void updatePopulationRate();
    void refreshPopulationRate() { updatePopulationRate(); }
    float getPopulationRate() const { return mPopulationRate; }
    float getPopulationTime() const { return mPopulationTime; }
    void updatePopulation(float seconds);
    // True when some festival ended.
    bool updateFestivalTimes(float seconds);
    // One slot of a shrine offering: an item and how many of it are offered.
    struct Offering
    {
        unsigned itemId = 0;
        unsigned count = 0;
    };
    // Starts a festival at the shrine: the offered items leave the stock, and the shrine keeps them with
    // the festival's rate and time (seconds). Checked when it is taken: refused (false, nothing changed)
    // when a festival runs there already, a slot is empty or the stock of an item is short of what all
    // slots offer of it.
    bool offerToShrine(unsigned shrineId, const std::array<Offering, 3>& offerings, float rate,
                       float seconds);
    unsigned getLongestShrineTime() const;
    void startBackgroundPopulation();
    unsigned collectBackgroundPopulation();
    float getMapRecoveryRate(unsigned mapNo) const;
    // (mean, sum) over the maps.
    std::pair<float, float> getTotalRecoveryRate() const;
    // (rate the next rank-up looks at, 0).
    std::pair<float, float> getRankRecoveryRate() const;
    unsigned getVillageGrowthRate(unsigned mapNo) const;
    unsigned getMapGrowthRate(unsigned mapNo) const { return getVillageGrowthRate(mapNo); }
    void prepareMission();
    void prepareMissionLevels() { prepareMission(); }
    // Goddess points granted; 0 when no trial ran.
    unsigned completeMission();
    void giveUpMission();
    void failMission();

    // ---- Villages, quests, temple and the guide's missions ---------------------------------------------
    void reviveVillage(unsigned villageId);
    unsigned getVillageEventInterval(unsigned villageId) const;
    void restartVillageEventTime(unsigned villageId);
    void updateVillages(unsigned elapsed);
    CQuestData getCurrentQuest(unsigned villageId) const;
    bool hasQuest(unsigned villageId) const;
    void completeQuest(unsigned questId);
    void failQuest(unsigned questId);
    unsigned getVillageItemCount(unsigned villageId) const;
    bool hasRevivedVillageOfCategory(unsigned category) const;
    bool isPriorityAvailable(unsigned priority) const { return hasRevivedVillageOfCategory(priority); }

    void updateTemple(unsigned elapsed);
    static float getFeverChargeMax() { return 3600.0f; }
    float getFeverTimeMax() const;
    void startFever();
    unsigned getFeverChargeWingCost() const;
    // Pays getFeverChargeWingCost feathers and fills the charge; false (nothing changed) when short. The
    // price is taken now, not when the offer was shown: feathers may have been spent since.
    bool chargeFeverWithWings();
    void takeTempleItem(unsigned itemId);
    void receiveTempleItem(unsigned itemId) { takeTempleItem(itemId); }
    unsigned getTempleFreeSlotCount() const;
    bool hasTempleFreeSlot() const;
    // (shortest, longest) seconds between temple visitors.
    std::pair<float, float> getVisitorIntervalRange() const;
    unsigned getHelperCharacterId() const;
    void startBackgroundItemCollection();
    unsigned collectBackgroundItems();

    bool isRummyMissionCleared(unsigned missionId) const;
    unsigned getClearedGimmickCount(unsigned mapNo, unsigned gimmickType) const;
    // The gimmick kind a mission type counts (the row that names the type); 0 for any other type.
    static unsigned getMissionGimmickKind(MissionKind missionType);
    bool isMissionAreaGreen(unsigned mapNo, unsigned areaNo) const;

    // ---- New game and replay -------------------------------------------------------------------------
    void grantStartingAbilities();
    void grantStartingState() { grantStartingAbilities(); }
    void resetForReplay();

    // ---- Tutorial talks and local notifications ------------------------------------------------------
    bool isBasicTutorialDone() const;
    // Shows the talk once per save; false (nothing shown, callback not run) when it was shown before.
    bool showTutorialTalk(unsigned talkId, std::function<void()> onClosed);
    bool showTutorialTalk(unsigned talkId);
    void scheduleLocalNotifications();
    void cancelLocalNotifications();

private:
    // The map data and section of a map number, both or neither.
    bool mapPair(unsigned mapNo, const CDatabaseMap*& data, CSavedataMap*& save) const;
    // The border part of greenCell, for the cell (x, y) of mapNo.
    void greenAcrossBorders(unsigned mapNo, int x, int y, GreenedCells& greened);
    bool hasFoothold(const CDatabaseMap& data, const CSavedataMap& save, const CMapData& cell) const;
    bool isCellGreen(const CSavedataMap& save, const CMapData& cell) const;
    void sendAnalytics(const std::string& action) const;
    void checkAchievements(AchievementCondition condition) const;

    float mPopulationRate = 0.0f;
    float mPopulationTime = 0.0f;
    // The last stored map reported as unplayable since the load, so a per-frame caller logs it once.
    mutable bool mUnplayableMapLogged = false;
    mutable uint32_t mUnplayableMap = 0;
};
