/*
 * Gives the rule tests a save that runs on a world built in memory, with a clock they move by hand
 * and recorders in place of the outside services. SetUp() hooks the clock and the recorders into
 * CSavedataUtility, after which a test calls makeWorld() to install the maps and load a save on
 * them. The rules read the time through mNow and report into mRecorders, whose lists the test then
 * inspects. TearDown() unhooks everything, because the hooks are static and would otherwise point
 * into a destroyed fixture.
 */
#pragma once

#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseUpgrade.h"
#include "game/savedata/CSavedataAchievement.h"
#include "game/savedata/CSavedataCombo.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataLog.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataMission.h"
#include "game/savedata/CSavedataOrder.h"
#include "game/savedata/CSavedataPowerSpot.h"
#include "game/savedata/CSavedataQuest.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataTemple.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/savedata/SavedataServices.h"

#include "SavedataTestSupport.h"
#include "support/GameWorldBuilder.h"

#include <memory>
#include <string>
#include <vector>

namespace savedatatest
{

// Recorders fills this by position, so the order of the fields must stay that of the arguments of
// scheduleLocalNotification().
struct RecordedNotification
{
    std::string message;
    int seconds;
    std::string sound;
    int badge;
    int tag;
};

// Filled by position as well. onClosed is kept for the test to call, which stands for the player
// closing the talk.
struct RecordedTalk
{
    unsigned id;
    unsigned character;
    bool fade;
    std::function<void()> onClosed;
};

// Records what the rules send outside the save data.
class Recorders : public ISavedataAnalytics,
                  public ITutorialTalkPresenter,
                  public ILocalNotificationScheduler,
                  public IAchievementChecker
{
public:
    void sendCommonEvent(const std::string& action) override { events.push_back(action); }
    void showTutorialTalk(unsigned talkId, unsigned characterId, bool fadeVisible,
                          std::function<void()> onClosed) override
    {
        // The callback is stored and not run, so whatever the rules do after the talk waits until
        // the test calls it.
        talks.push_back({talkId, characterId, fadeVisible, std::move(onClosed)});
    }
    void scheduleLocalNotification(const std::string& message, int seconds, const std::string& sound,
                                   int badge, int tag) override
    {
        scheduled.push_back({message, seconds, sound, badge, tag});
    }
    void cancelLocalNotification(int tag) override { cancelled.push_back(tag); }
    void checkAchievements(AchievementCondition condition) override { achievementKinds.push_back(condition); }

    std::vector<std::string> events;
    std::vector<RecordedTalk> talks;
    std::vector<RecordedNotification> scheduled;
    std::vector<int> cancelled;
    std::vector<AchievementCondition> achievementKinds;
};

// A world of maps in the master data, a save of its own (loaded, so it may be saved), a clock the test
// sets, a fixed random seed and recorders for the outside services.
class RulesFixture : public SavedataFixture
{
protected:
    // 2026-12-14 12:00 UTC; the tests move from here.
    static constexpr uint32_t kNoon = 1797249600u;

    void SetUp() override
    {
        SavedataFixture::SetUp();
        // The lambda reads mNow at each call, so a test moves the clock just by changing the
        // member.
        CSavedataUtility::setTimeSource([this] { return mNow; });
        CSavedataUtility::setAnalytics(&mRecorders);
        CSavedataUtility::setTutorialTalkPresenter(&mRecorders);
        CSavedataUtility::setNotificationScheduler(&mRecorders);
        CSavedataUtility::setAchievementChecker(&mRecorders);
        // A fixed seed makes each test draw the same random values on every run.
        seedRandom(1234u);
    }

    void TearDown() override
    {
        // The save goes first, while the clock, the recorders and the world it works with are
        // still installed. The base's TearDown comes last, mirroring SetUp.
        mData.reset();
        CSavedataUtility::setTimeSource(nullptr);
        CSavedataUtility::setAnalytics(nullptr);
        CSavedataUtility::setTutorialTalkPresenter(nullptr);
        CSavedataUtility::setNotificationScheduler(nullptr);
        CSavedataUtility::setAchievementChecker(nullptr);
        qxtest::uninstallWorld();
        SavedataFixture::TearDown();
    }

    // Installs the world and makes a fresh save on it, loaded from the (empty) writable folder.
    void makeWorld(unsigned maps, const std::function<void(qxtest::MapBuilder&)>& make = nullptr)
    {
        // The world must stand before the save is made, as the save is loaded against its maps. If
        // installing fails, the assertion returns early and mData stays null.
        ASSERT_TRUE(qxtest::installWorld(maps, make));
        newSave();
    }

    // Can be called again for another save on the same world. The world must already be installed.
    void newSave()
    {
        mData = std::make_unique<CSavedataUtility>();
        mData->load();
        // The new game's clock, as its time section starts.
        time()->setStart(CSavedataUtility::getDayNumberOf(mNow));
        time()->setUpdate(mNow);
    }

    // This and the accessors below dereference mData, so makeWorld() or newSave() must have run
    // first.
    CSavedataUtility& data() { return *mData; }
    CSavedataUser* user() { return mData->getSavedataUser(); }
    CSavedataTime* time() { return mData->getSavedataTime(); }
    CSavedataMap* map(unsigned mapNo) { return mData->getSavedataMap(mapNo); }

    // Units are numbered from 1, row by row on a map 40 cells wide: (3, 4) is 3 + 4 x 40 + 1 =
    // 164. x must stay within 0 to 39, since (40, 0) would name the same unit as (0, 1). The unit
    // is a copy, so it takes effect only through setUnit().
    void setGreen(unsigned mapNo, int x, int y, bool green = true)
    {
        CSavedataMap::Unit unit = map(mapNo)->getUnit(static_cast<uint32_t>(x + y * 40 + 1));
        unit.green = green;
        map(mapNo)->setUnit(unit);
    }

    bool isGreen(unsigned mapNo, int x, int y)
    {
        return map(mapNo)->getUnit(static_cast<uint32_t>(x + y * 40 + 1)).green;
    }

    void setGimmickCleared(unsigned mapNo, int x, int y)
    {
        CSavedataMap::Unit unit = map(mapNo)->getUnit(static_cast<uint32_t>(x + y * 40 + 1));
        unit.gimmick = true;
        map(mapNo)->setUnit(unit);
    }

    // The master data list counts from 0, so (3, 4) is index 163 here, one less than its unit
    // number in the save. at() throws for an index past the list.
    static const CMapData& cellOf(unsigned mapNo, int x, int y)
    {
        return CDatabase::sharedDatabaseMap(mapNo)->mMapDataList.at(static_cast<size_t>(x + y * 40));
    }

    // Unlocks the upgrades of a kind up to a level (GP is not needed).
    void unlockKind(AbilityKind kind, unsigned level)
    {
        for (const CUpgradeData& row : CDatabase::sharedDatabaseUpgrade()->getDataListByKind(kind))
        {
            // Lower levels are unlocked along with the requested one: level 2 shows the rows of
            // levels 1 and 2 and leaves higher ones as they were.
            if (row.level <= level)
            {
                mData->getSavedataUpgrade()->setVisible(row.id, true);
            }
        }
    }

    // The clock moves before updateTime(), so the update sees the whole step. Changing mNow
    // directly moves the clock without running an update, as time spent away does.
    void step(uint32_t seconds)
    {
        mNow += seconds;
        mData->updateTime();
    }

    uint32_t mNow = kNoon;
    Recorders mRecorders;
    // Declared after the clock and the recorders so that it is destroyed before them.
    std::unique_ptr<CSavedataUtility> mData;
};

} // namespace savedatatest
