// Reads arbitrary stored section texts, both as stored (scrambled) and as plain JSON, through the decoder
// and every section's field reader: each input is either read or refused. A text that reads is then
// loaded into a whole save of a small world and run through what the game does with it: the clock, the
// population, the festivals, the trials and the numbers the screens show. A player can edit a save, so
// none of that may overflow or leave its range, and every section must read back as it was written.
#include "game/savedata/SavedataText.h"

#include "engine/core/Utils.h"
#include "engine/platform/PlatformPaths.h"
#include "game/common/TSingleton.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseGameParameter.h"
#include "game/data/CDatabaseMap.h"
#include "game/menu/CWorldMapMenu.h"
#include "game/savedata/CSavedataAccount.h"
#include "game/savedata/CSavedataAchievement.h"
#include "game/savedata/CSavedataBase.h"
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
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/savedata/SavedataServices.h"
#include "game/savedata/TutorialTalks.h"
#include "game/services/CQuoraxServerSystem.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Reads every field kind from whatever keys the input holds.
class FuzzSection : public CSavedataBase
{
public:
    void writeFields(FieldMap&) override {}
    void readFields(const FieldMap& fields) override
    {
        for (const auto& pair : fields)
        {
            uint32_t u32 = 0;
            uint64_t u64 = 0;
            float f = 0.0f;
            bool b = false;
            std::string s;
            getUInt(fields, pair.first, u32);
            getUInt64(fields, pair.first, u64);
            getFloat(fields, pair.first, f);
            getBool(fields, pair.first, b);
            getString(fields, pair.first, s);
        }
    }
    std::string getFileName() const override { return "fuzz.dat"; }

    void readAll(const FieldMap& fields) { readFields(fields); }
};

void decodeAndReencode(const std::string& stored)
{
    savedatatext::FieldMap fields;
    if (savedatatext::decode(stored, fields) != savedatatext::DecodeResult::Ok)
    {
        return;
    }
    FuzzSection* section = new FuzzSection();
    section->readAll(fields);
    section->release();
    // Whatever was read must write back as a text that reads again.
    const std::string again = savedatatext::encode(fields);
    savedatatext::FieldMap second;
    if (savedatatext::decode(again, second) != savedatatext::DecodeResult::Ok)
    {
        __builtin_trap();
    }
}

// ---- The world the save is loaded into ----------------------------------------------------------------

// 2026-12-14 12:00 UTC, where the rules tests start their clock too.
constexpr uint32_t kNoon = 1797249600u;
uint32_t gNow = kNoon;

// The outside services stay quiet: a log line per event would cost more than the rules.
class SilentServices : public ISavedataAnalytics,
                       public ITutorialTalkPresenter,
                       public ILocalNotificationScheduler,
                       public IAchievementChecker
{
public:
    void sendCommonEvent(const std::string&) override {}
    void showTutorialTalk(unsigned, unsigned, bool, std::function<void()>) override {}
    void scheduleLocalNotification(const std::string&, int, const std::string&, int, int) override {}
    void cancelLocalNotification(int) override {}
    void checkAchievements(AchievementCondition) override {}
};

// The resource root, writable and caches folders of the run: empty, so no real map is read and nothing of
// the user's is touched. In memory where the system offers it; emptied and removed when the run ends.
struct ScratchFolder
{
    std::string path;
    ScratchFolder()
    {
        std::string name =
            std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/qx-fuzz-savesection-XXXXXX";
        if (const char* made = mkdtemp(name.data()))
            path = std::string(made) + "/";
    }
    ~ScratchFolder()
    {
        if (path.empty())
            return;
        if (DIR* dir = opendir(path.c_str()))
        {
            while (dirent* entry = readdir(dir))
            {
                const std::string name = entry->d_name;
                if (name != "." && name != "..")
                    unlink((path + name).c_str());
            }
            closedir(dir);
        }
        rmdir(path.c_str());
    }
};

constexpr int kMapWidth = 12;
constexpr int kMapHeight = 8;
constexpr unsigned kVillageCount = 67;
constexpr unsigned kPowerSpotCount = 14;

// A small map: a row of sea, then land with the master data's villages, power spots and shrines spread
// over the world (each id on one map), and the positions the villagers who give orders stand on.
std::shared_ptr<CDatabaseMap> makeMap(unsigned mapNo)
{
    auto map = std::make_shared<CDatabaseMap>();
    map->mMapNo = mapNo;
    map->mMapSize = engine::Size(static_cast<float>(kMapWidth), static_cast<float>(kMapHeight));
    map->mTileSize = engine::Size(32.0f, 32.0f);
    // Reserved whole: anchors point into the list.
    map->mMapDataList.reserve(kMapWidth * kMapHeight);
    for (int y = 0; y < kMapHeight; ++y)
    {
        for (int x = 0; x < kMapWidth; ++x)
        {
            CMapData cell;
            cell.id = static_cast<uint32_t>(x + y * kMapWidth + 1);
            cell.gridPoint = engine::Vec2(static_cast<float>(x), static_cast<float>(y));
            cell.isLand = y != 0;
            map->mMapDataList.push_back(cell);
        }
    }
    int next = 0;
    const auto place = [&](uint32_t type, uint32_t id)
    {
        // Every other cell of rows 2, 4 and 6.
        CMapData& cell =
            map->mMapDataList.at(static_cast<size_t>(2 * kMapWidth * (1 + next / 6) + 2 * (next % 6)));
        ++next;
        cell.objectType = type;
        cell.objectId = static_cast<int32_t>(id);
        cell.isAnchor = true;
        cell.anchor = &cell;
        if (type == ObjectKind::kVillage)
            map->mVillageIdList.push_back(id);
    };
    const unsigned maps = CSavedataUtility::kWorldMapCount;
    for (uint32_t id = mapNo; id <= kVillageCount; id += maps)
        place(ObjectKind::kVillage, id);
    for (uint32_t id = mapNo; id <= kPowerSpotCount; id += maps)
        place(ObjectKind::kPowerSpot, id);
    if (mapNo <= CSavedataShrine::kShrineCount)
        place(ObjectKind::kShrine, mapNo);
    for (int no = 1; no <= 5; ++no)
        map->mMapDataList.at(static_cast<size_t>(7 * kMapWidth + no)).characterPositionNo = no;
    return map;
}

bool setUpOnce()
{
    static ScratchFolder folder;
    if (folder.path.empty() || !engine::PlatformPaths::setResourceRoot(folder.path) ||
        !engine::PlatformPaths::setWritablePath(folder.path) ||
        !engine::PlatformPaths::setCachesPath(folder.path))
    {
        return false;
    }
    constexpr unsigned maps = CSavedataUtility::kWorldMapCount;
    if (CDatabase::sharedInstance()->loadMaps([](unsigned mapNo) { return mapNo <= maps; }, makeMap) != maps)
    {
        return false;
    }
    CSavedataUtility::setTimeSource([] { return gNow; });
    static SilentServices silent;
    CSavedataUtility::setAnalytics(&silent);
    CSavedataUtility::setTutorialTalkPresenter(&silent);
    CSavedataUtility::setNotificationScheduler(&silent);
    CSavedataUtility::setAchievementChecker(&silent);
    return true;
}

// ---- One input through the game ----------------------------------------------------------------------

// How the clock moves, from the input's last four bytes: the decoder ignores what follows the JSON object,
// so a fuzzer changes the times there without changing the fields.
struct Steps
{
    uint32_t clock = 0; // between loading and the first clock step, up to about 136 years
    bool back = false;  // the clock was set back instead
    uint32_t away = 0;  // in the background, below and past the 8 hours that count
    float frame = 0.0f; // one frame's time for the population and the festivals
};

Steps stepsOf(const uint8_t* data, size_t size)
{
    uint8_t t[4] = {};
    for (size_t i = 0; i < 4 && i < size; ++i)
        t[i] = data[size - 1 - i];
    Steps steps;
    steps.clock = static_cast<uint32_t>((t[1] << 8) | t[0]) << (t[2] % 17);
    steps.back = (t[3] & 0x80) != 0;
    steps.away = static_cast<uint32_t>(((t[3] & 0x7f) << 8) | t[2]) * 2;
    steps.frame = static_cast<float>(steps.clock) / 4.0f;
    return steps;
}

void advanceClock(uint32_t seconds)
{
    gNow = seconds > std::numeric_limits<uint32_t>::max() - gNow ? std::numeric_limits<uint32_t>::max()
                                                                 : gNow + seconds;
}

[[noreturn]] void fail(const char* what, double value)
{
    std::fprintf(stderr, "savesection: %s (%g)\n", what, value);
    __builtin_trap();
}

// Every section a save has, in the same order for any two saves of the world.
std::vector<CSavedataBase*> sectionsOf(const CSavedata& save)
{
    std::vector<CSavedataBase*> sections = {
        save.getSavedataUser(),      save.getSavedataTemple(),      save.getSavedataVillage(),
        save.getSavedataPowerSpot(), save.getSavedataQuest(),       save.getSavedataItem(),
        save.getSavedataOrder(),     save.getSavedataMission(),     save.getSavedataShrine(),
        save.getSavedataCombo(),     save.getSavedataUpgrade(),     save.getSavedataTime(),
        save.getSavedataLog(),       save.getSavedataAchievement(), save.getSavedataRummyMission(),
        save.getSavedataConfig(),    save.getSavedataAccount(),
    };
    for (unsigned mapNo = 1; mapNo <= CDatabase::getMapCount(); ++mapNo)
        sections.push_back(save.getSavedataMap(mapNo));
    return sections;
}

// What the map, world map, status, temple, mission and shrine screens and the server login make of the
// save, with the conversions they apply. Every rate a screen shows as a percentage stays within 0 to 1,
// and every time it shows within what the game can give.
void showLikeTheScreens(const CSavedataUtility& save)
{
    const unsigned maps = CDatabase::getMapCount();
    for (unsigned mapNo = 0; mapNo <= maps + 1; ++mapNo)
    {
        const float recovery = save.getMapRecoveryRate(mapNo);
        if (!(recovery >= 0.0f && recovery <= 1.0f))
            fail("a map's recovery rate is outside 0 to 1", recovery);
        const unsigned growth = save.getVillageGrowthRate(mapNo);
        if (growth > 100)
            fail("a map's village growth is past 100 %", growth);
        const float population = save.getMapPopulationRate(mapNo);
        if (!(population >= 0.0f) || !std::isfinite(population))
            fail("a map's population rate is not a finite number", population);
        formatPercent(CWorldMapRecoverInfoNode::getRate(mapNo));
        formatPercent(CWorldMapGrowthInfoNode::getRate(mapNo));
    }
    const float total = save.getTotalRecoveryRate().first;
    if (!(total >= 0.0f && total <= 1.0f))
        fail("the mean recovery rate is outside 0 to 1", total);
    std::snprintf(nullptr, 0, "%u%%", engine::saturatingCast<unsigned>(total * 100.0f));
    if (!std::isfinite(save.getPopulationRate()))
        fail("the population rate is not finite", save.getPopulationRate());

    const CSavedataUser* user = save.getSavedataUser();
    const CDatabaseGameParameter* parameters = CDatabase::sharedDatabaseGameParameter();
    const unsigned rank = user->getRank();
    if (maps >= rank + 1)
        parameters->getAreaName(rank + 1);
    formatWithCommas(parameters->getRankUpPopulation(rank));
    const float rankRate = save.getRankRecoveryRate().first;
    if (!(rankRate >= 0.0f && rankRate <= 1.0f))
        fail("the rank's recovery rate is outside 0 to 1", rankRate);
    formatPercent(engine::saturatingCast<unsigned>(rankRate * 100.0f));
    formatPercent(engine::saturatingCast<unsigned>(parameters->getRankUpRecoveryRate(rank) * 100.0f));
    formatWithCommas(user->getPopulation());
    save.getLevelInfo();
    save.getStaminaFullTime();
    CQuoraxServerSystem::buildLoginInfo();

    const CSavedataShrine* shrines = save.getSavedataShrine();
    for (uint32_t id = 1; id <= CSavedataShrine::kShrineCount; ++id)
    {
        formatTime(engine::saturatingCast<int>(shrines->getTime(id)));
        std::snprintf(nullptr, 0, "%.1f", static_cast<double>(shrines->getRate(id)));
    }
    const unsigned longest = save.getLongestShrineTime();
    if (longest > CSavedataShrine::kMaxTime)
        fail("a festival lasts longer than any can", longest);

    const float charge = save.getSavedataTemple()->getFeverCharge();
    formatTime(engine::saturatingCast<int>(CSavedataUtility::getFeverChargeMax() - charge));
    save.getFeverChargeWingCost();

    const CSavedataMission* mission = save.getSavedataMission();
    mission->isPrepared();
    mission->canStart();
    mission->isAchieved();
    mission->isTimeUp();
    const float remaining = mission->getRemainingTime();
    if (!(remaining >= 0.0f && remaining <= CSavedataMission::kLongestTimeLimit))
        fail("a trial's remaining time is outside its limit", remaining);
    if (mission->isChallenging() && mission->isBelowNorm())
        formatTime(engine::saturatingCast<int>(remaining));
    for (uint32_t level = 1; level <= 2; ++level)
    {
        const CSavedataMission::Unit unit = mission->getUnit(level);
        formatTime(engine::saturatingCast<int>(unit.timelimit));
        formatWithCommas(unit.populationnorm);
    }
    formatWithCommas(mission->getPopulationCurrent());
}

// The section's stored text reads into a new section of its kind: nothing the game keeps is out of the
// range its own loader allows, and the text written again is the same.
void checkReadsBack(CSavedataBase& written, const std::string& text, CSavedataBase& reader)
{
    savedatatext::FieldMap fields;
    if (savedatatext::decode(text, fields) != savedatatext::DecodeResult::Ok)
    {
        std::fprintf(stderr, "savesection: %s\n", written.getFileName().c_str());
        fail("a section's stored text does not read", static_cast<double>(text.size()));
    }
    const bool dirtyBefore = reader.isDirty();
    reader.readFields(fields);
    if (!dirtyBefore && reader.isDirty())
    {
        std::fprintf(stderr, "savesection: %s\n", written.getFileName().c_str());
        fail("the game kept a number its loader brings into range", static_cast<double>(text.size()));
    }
    if (reader.makeStoredText() != text)
    {
        std::fprintf(stderr, "savesection: %s\n", written.getFileName().c_str());
        fail("a section reads back different from its stored text", static_cast<double>(text.size()));
    }
}

// The stored texts of a new save, each checked to read back once. A section an input left as new needs
// no second check, which keeps a run fast: most inputs touch few sections.
const std::vector<std::string>& newSaveTexts()
{
    static const std::vector<std::string> texts = []
    {
        CSavedata written;
        CSavedata reader;
        const std::vector<CSavedataBase*> sections = sectionsOf(written);
        const std::vector<CSavedataBase*> readers = sectionsOf(reader);
        std::vector<std::string> made;
        for (size_t i = 0; i < sections.size(); ++i)
        {
            made.push_back(sections[i]->makeStoredText());
            checkReadsBack(*sections[i], made.back(), *readers[i]);
        }
        return made;
    }();
    return texts;
}

void checkStoredTexts(const CSavedataUtility& save)
{
    const std::vector<std::string>& unchanged = newSaveTexts();
    std::unique_ptr<CSavedata> fresh;
    std::vector<CSavedataBase*> readers;
    const std::vector<CSavedataBase*> played = sectionsOf(save);
    for (size_t i = 0; i < played.size(); ++i)
    {
        const std::string text = played[i]->makeStoredText();
        if (text == unchanged.at(i))
            continue;
        if (!fresh)
        {
            fresh = std::make_unique<CSavedata>();
            readers = sectionsOf(*fresh);
        }
        checkReadsBack(*played[i], text, *readers[i]);
    }
}

void playSave(const savedatatext::FieldMap& fields, const Steps& steps)
{
    gNow = kNoon;
    seedRandom(1234u);
    // A new save per input, installed where the screens' functions look for it.
    CSavedataUtility save;
    TSingleton<CSavedataUtility>::mpInstance = &save;
    // The new game's clock, as its time section starts; the input may replace it.
    save.getSavedataTime()->setStart(CSavedataUtility::getDayNumberOf(gNow));
    save.getSavedataTime()->setUpdate(gNow);
    // One object feeds them all, as each section reads only the keys it has (a few, such as timelimit_1,
    // two sections share).
    for (CSavedataBase* section : sectionsOf(save))
        section->readFields(fields);
    // The background and the timers run only after the basic tutorial.
    save.getSavedataUser()->setTutorialFlag(TutorialTalk::kBasicTutorialDone, true);
    save.updatePopulationRate();
    showLikeTheScreens(save);

    if (steps.back)
        gNow = steps.clock < gNow ? gNow - steps.clock : 1;
    else
        advanceClock(steps.clock);
    save.updateTime();
    save.updatePopulation(steps.frame);
    save.updatePopulation(1.0f / 60.0f);
    save.updateFestivalTimes(steps.frame);
    save.startBackgroundPopulation();
    save.startBackgroundItemCollection();
    advanceClock(steps.away);
    save.collectBackgroundPopulation();
    save.collectBackgroundItems();
    save.updatePopulationRate();
    save.updateTime();
    save.updatePopulation(1.0f / 60.0f);
    showLikeTheScreens(save);

    save.prepareMission();
    showLikeTheScreens(save);
    checkStoredTexts(save);
    TSingleton<CSavedataUtility>::mpInstance = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = setUpOnce();
    const std::string input(reinterpret_cast<const char*>(data), size);
    decodeAndReencode(input);
    std::string scrambled = input;
    savedatatext::scramble(scrambled);
    decodeAndReencode(scrambled);
    if (!ready)
    {
        return 0;
    }
    // Plain JSON first (the scramble undoes the decoder's), else the text as stored.
    savedatatext::FieldMap fields;
    if (savedatatext::decode(scrambled, fields) == savedatatext::DecodeResult::Ok ||
        savedatatext::decode(input, fields) == savedatatext::DecodeResult::Ok)
    {
        playSave(fields, stepsOf(data, size));
    }
    return 0;
}
