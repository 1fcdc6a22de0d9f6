// A save edited by the player (numbers far past anything the game gives, written into both copies a section
// keeps) and read as a new start would read it, then played through the temple and the map and the windows
// that show or count those numbers. The game must reach each scene, every number must come in within its
// field's range, and the next save must write it back so.
#include "PlaythroughPlayer.h"

#include "support/SaveFieldRanges.h"

#include "engine/core/Log.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/TMXTiledMap.h"
#include "game/character/CCharacter.h"
#include "game/data/CDatabaseCombo.h"
#include "game/data/CMapManager.h"
#include "game/field/CFieldMap.h"
#include "game/map/CMapScenePreloader.h"
#include "game/map/CShrineWindow.h"
#include "game/menu/CMissionWindow.h"
#include "game/menu/CStatusMenu.h"
#include "game/menu/CWorldMapMenu.h"
#include "game/savedata/CSavedataItem.h"
#include "game/savedata/CSavedataMission.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/SavedataText.h"
#include "game/temple/CRummyWindow.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

namespace
{

using savedatatext::DecodeResult;
using savedatatext::FieldMap;

constexpr uint32_t kShrineId = 1;
constexpr double kLargestFestivalRate = 5.0;
constexpr double kPopulationCap = 9999999999.0;

// The keys whose numbers are not finite or lie outside their range: how many, and the first few with their
// numbers.
std::string outOfRange(const std::string& file, const FieldMap& written)
{
    std::string shown;
    unsigned count = 0;
    for (const auto& [key, field] : written)
    {
        if (!field.is<double>())
            continue;
        const double number = field.get<double>();
        const savefieldranges::Range range = savefieldranges::rangeOf(file, key, written);
        if (std::isfinite(number) && savefieldranges::holds(range, number))
            continue;
        if (++count <= 4)
            shown += " " + key + "=" + field.serialize();
    }
    return count == 0 ? std::string() : std::to_string(count) + " out of range:" + shown;
}

class EditedSaveTest : public scenetest::Playthrough
{
protected:
    // After the map tutorial, by the rules: the map of shrine 1 open and the player there with the land
    // around the shrine green, the shrine revived with a festival running, a trial running at level 1,
    // every talk so far seen; saved. The title is running.
    void asAFestivalAndATrialLeaveIt()
    {
        asTheMapTutorialLeavesIt();
        if (HasFatalFailure())
            return;
        shrine = toTheMapOfAShrine(kShrineId, mapNo);
        ASSERT_NE(mapNo, 0u) << "no map holds shrine " << kShrineId;

        save()->getSavedataShrine()->setEnabled(kShrineId, true);
        const CComboData festival = CDatabase::sharedDatabaseCombo()->getDataAt(0);
        ASSERT_GE(festival.items.size(), 3u);
        std::array<CSavedataUtility::Offering, 3> offerings;
        for (unsigned slot = 0; slot < 3; ++slot)
        {
            offerings[slot] = {festival.items[slot], 1};
            save()->getSavedataItem()->addGet(festival.items[slot], 1);
            save()->getSavedataItem()->setStock(festival.items[slot], 3);
        }
        ASSERT_TRUE(save()->offerToShrine(kShrineId, offerings, festival.rate, float(festival.baseTime)));

        save()->prepareMission();
        CSavedataMission* trial = save()->getSavedataMission();
        trial->reset();
        trial->setLevel(1);
        ASSERT_TRUE(trial->isChallenging() && trial->isBelowNorm());
        ASSERT_TRUE(save()->save(true));
        savedAt = clock;
    }

    // What the player sees now, for a failure's message: the running scene, the HUD's menu and windows.
    static std::string whatShows()
    {
        engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        std::string shown = std::string("running ") + (scene != nullptr ? typeid(*scene).name() : "nothing");
        auto* base = dynamic_cast<CBaseScene*>(scene);
        CCockpitItem* menu =
            base != nullptr && base->getCockpit() != nullptr ? base->getCockpit()->getItem() : nullptr;
        if (menu != nullptr)
            shown += std::string(", menu ") + typeid(*menu).name();
        if (base != nullptr && base->getCockpit() != nullptr)
        {
            for (engine::Node* window : base->getCockpit()->getWindowNode()->getChildren())
                shown += std::string(", window ") + typeid(*window).name();
        }
        return shown;
    }

    static std::string pathOf(const std::string& file)
    {
        return engine::FileUtils::getInstance()->getWritablePath() + file;
    }

    // The same edit made to the section's file and to its copy in the user-defaults store.
    void editSection(const std::string& file, const std::function<void(FieldMap&)>& edit)
    {
        FieldMap fields;
        ASSERT_EQ(savedatatext::decode(readText(pathOf(file)), fields), DecodeResult::Ok) << file;
        edit(fields);
        std::ofstream(pathOf(file), std::ios::binary | std::ios::trunc) << savedatatext::encode(fields);
        engine::UserDefault* store = engine::UserDefault::getInstance();
        FieldMap copy;
        ASSERT_EQ(savedatatext::decode(store->getStringForKey(file.c_str()), copy), DecodeResult::Ok) << file;
        edit(copy);
        store->setStringForKey(file.c_str(), savedatatext::encode(copy));
        ASSERT_TRUE(store->flush());
    }
    void setNumber(const std::string& file, const std::string& key, double value)
    {
        editSection(file, [&](FieldMap& fields) { fields[key] = picojson::value(value); });
    }

    // Leaves whatever runs for an empty scene, so that nothing of the last run reads the save meanwhile.
    void leaveTheScene()
    {
        engine::Director::getInstance()->replaceScene(engine::Scene::create());
        app->stepFrames(2, kStep);
    }

    // A new start on the save as it stands: the store and the sections read afresh, as the splash reads
    // them, then the title.
    void startAnew()
    {
        engine::UserDefault::destroyInstance();
        save()->createParts();
        EXPECT_TRUE(save()->load());
        engine::Director::getInstance()->replaceScene(CTitleScene::create());
        ASSERT_NE(reachReady<CTitleScene>(), nullptr);
    }

    // Waits where only the game's timers matter: frames a quarter of a second apart, as few as the time
    // needs.
    void waitFor(double seconds) { app->stepFrames(int(std::ceil(seconds / 0.25)), 0.25); }
    // The scene running and taking taps, its entry played in frames a tenth of a second apart.
    template <class T> T* reachSoon()
    {
        const auto ready = [] { return running<T>() != nullptr && running<T>()->isTransitionAllowed(); };
        for (int i = 0; i < 100 && !ready(); ++i)
            app->stepFrames(1, 0.1);
        return ready() ? running<T>() : nullptr;
    }

    CTempleScene* fromTheTitleToTheTemple()
    {
        tapNode(running<CTitleScene>()->getLayout()->getStartButton());
        if (reachSoon<CTempleScene>() == nullptr || !readAll(30 * 30, 5))
            return nullptr;
        return running<CTempleScene>();
    }

    // The clock moves on while the temple shows (the background count began as it was entered), then the
    // HUD's right button leads to the map, which collects the count.
    CMapScene* onToTheMapAfter(uint32_t seconds)
    {
        clock += seconds;
        tapNode(running<CTempleScene>()->getCockpit()->getLayer()->mpRightButton);
        if (reachSoon<CMapScene>() == nullptr || !readAll(30 * 30, 5))
            return nullptr;
        return mapScene();
    }

    // The section as its file and its user-defaults copy hold it now.
    static FieldMap storedInFile(const std::string& file)
    {
        FieldMap fields;
        EXPECT_EQ(savedatatext::decode(readText(pathOf(file)), fields), DecodeResult::Ok) << file;
        return fields;
    }
    static FieldMap storedInDefaults(const std::string& file)
    {
        FieldMap fields;
        EXPECT_EQ(
            savedatatext::decode(engine::UserDefault::getInstance()->getStringForKey(file.c_str()), fields),
            DecodeResult::Ok)
            << file;
        return fields;
    }
    static double numberAt(const FieldMap& fields, const std::string& key)
    {
        const auto found = fields.find(key);
        return found != fields.end() && found->second.is<double>() ? found->second.get<double>() : NAN;
    }

    // The base save with the player's edit, read as a new start reads it; the title is running.
    void startOnTheBaseSaveEditedBy(const std::function<void()>& edit)
    {
        asAFestivalAndATrialLeaveIt();
        if (HasFatalFailure())
            return;
        leaveTheScene();
        edit();
        if (HasFatalFailure())
            return;
        startAnew();
    }

    unsigned mapNo = 0;
    CMapData shrine;
    uint32_t savedAt = 0;
};

// The temple's entry starts the background count and notes when the longest festival ends; a festival time
// past any festival's is read as the longest a festival lasts.
TEST_F(EditedSaveTest, AFestivalTimePastAnyIsReadAsTheLongestAndTheTempleAndTheMapCountOnIt)
{
    startOnTheBaseSaveEditedBy(
        [this]
        {
            setNumber("shrine.dat", "time_1", 1e38);
            setNumber("time.dat", "bgpopulationstart", 0);
        });
    if (HasFatalFailure())
        return;

    ASSERT_NE(fromTheTitleToTheTemple(), nullptr) << whatShows();
    EXPECT_EQ(save()->getSavedataShrine()->getTime(kShrineId), 86400.0f);
    const uint32_t countFrom = save()->getSavedataTime()->getBgPopulationStart();
    EXPECT_EQ(countFrom, clock) << "the temple's entry starts the background count";
    EXPECT_EQ(save()->getSavedataTime()->getBgShrineFinish(), countFrom + 86400u);
    ASSERT_TRUE(save()->save(false));
    EXPECT_EQ(numberAt(storedInFile("shrine.dat"), "time_1"), 86400.0);
    EXPECT_EQ(numberAt(storedInDefaults("shrine.dat"), "time_1"), 86400.0);

    const uint64_t before = save()->getSavedataUser()->getPopulation();
    ASSERT_NE(onToTheMapAfter(600), nullptr) << whatShows();
    const uint64_t after = save()->getSavedataUser()->getPopulation();
    EXPECT_GT(after, before) << "the revived village grew while the player was in the temple";
    EXPECT_LE(after, uint64_t(kPopulationCap));
    // The festival ran on through the time away and the map's first seconds.
    EXPECT_LE(save()->getSavedataShrine()->getTime(kShrineId), 86400.0f - 600.0f);
    EXPECT_GT(save()->getSavedataShrine()->getTime(kShrineId), 86400.0f - 700.0f);
}

// The background count multiplies the time away by each festival's rate; a rate past any festival's is read
// as the largest.
TEST_F(EditedSaveTest, AFestivalRatePastAnyIsReadAsTheLargestAndTheMapCountsTheTimeAwayAtIt)
{
    startOnTheBaseSaveEditedBy(
        [this]
        {
            editSection("shrine.dat",
                        [](FieldMap& fields)
                        {
                            fields["rate_1"] = picojson::value(3e38);
                            fields["time_1"] = picojson::value(100.0);
                        });
        });
    if (HasFatalFailure())
        return;

    ASSERT_NE(fromTheTitleToTheTemple(), nullptr) << whatShows();
    EXPECT_EQ(save()->getSavedataShrine()->getRate(kShrineId), float(kLargestFestivalRate));
    ASSERT_TRUE(save()->save(false));
    EXPECT_EQ(numberAt(storedInFile("shrine.dat"), "rate_1"), kLargestFestivalRate);
    EXPECT_EQ(numberAt(storedInDefaults("shrine.dat"), "rate_1"), kLargestFestivalRate);

    const uint64_t before = save()->getSavedataUser()->getPopulation();
    ASSERT_NE(onToTheMapAfter(60), nullptr) << whatShows();
    const uint64_t after = save()->getSavedataUser()->getPopulation();
    EXPECT_GT(after, before);
    EXPECT_LE(after, uint64_t(kPopulationCap));
    EXPECT_EQ(save()->getSavedataShrine()->getRate(kShrineId), float(kLargestFestivalRate))
        << "the festival still runs";
    app->stepFrames(60, kStep);
    EXPECT_LE(save()->getSavedataUser()->getPopulation(), uint64_t(kPopulationCap));
}

// A save the game itself wrote, past the tutorial and mid-festival, read by a new start and saved again, is
// the same byte for byte in its files and its user-defaults copies, and its load corrects nothing.
TEST_F(EditedSaveTest, APlayedSaveReadByANewStartIsWrittenBackByteForByte)
{
    asAFestivalAndATrialLeaveIt();
    if (HasFatalFailure())
        return;
    leaveTheScene();
    engine::UserDefault::destroyInstance();
    std::map<std::string, std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(app->writablePath()))
    {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.size() > 4 && name.substr(name.size() - 4) == ".dat")
            written[name] = readText(entry.path().string());
    }
    ASSERT_GT(written.size(), size_t(CSavedata::kSectionCount));

    std::vector<std::string> lines;
    engine::setLogForwarder([&lines](const std::string& line) { lines.push_back(line); });
    save()->createParts();
    const bool loaded = save()->load();
    const bool saved = save()->save(true);
    engine::setLogForwarder(nullptr);
    EXPECT_TRUE(loaded && saved);
    for (const std::string& line : lines)
        EXPECT_EQ(line.find(" held "), std::string::npos) << line;

    for (const auto& [name, text] : written)
    {
        EXPECT_EQ(readText(pathOf(name)), text) << name;
        EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey(name.c_str()), text) << name;
    }
}

// A flag given as a number reads as true unless it is 0: a save that says it holds a game with init 1 goes
// on to the temple, not to the name entry of a new game.
TEST_F(EditedSaveTest, AFlagGivenAsANumberReadsAsNotZeroAndTheSavedGameGoesOn)
{
    startOnTheBaseSaveEditedBy([&] { setNumber("user.dat", "init", 1); });
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(save()->getSavedataUser()->isInit());
    ASSERT_NE(fromTheTitleToTheTemple(), nullptr) << whatShows();
    ASSERT_TRUE(save()->save(false));
    EXPECT_TRUE(storedInFile("user.dat").at("init").get<bool>());
}

struct ExtremeNumber
{
    const char* name;
    double value;
};

const ExtremeNumber kExtremes[] = {
    {"1e38", 1e38},
    {"-1e38", -1e38},
    {"FLT_MAX", double(FLT_MAX)},
    {"-FLT_MAX", -double(FLT_MAX)},
    {"2^32-1", 4294967295.0},
    {"2^32", 4294967296.0},
    {"2^53", 9007199254740992.0},
    {"-1", -1.0},
    {"-0", -0.0},
    {"0", 0.0},
};

// Each run sets every number of one section (all its records) to an extreme and plays on from a new start;
// the runs of a case share one process and one base save.
class EditedSectionTest : public EditedSaveTest,
                          public ::testing::WithParamInterface<std::tuple<const char*, unsigned>>
{
protected:
    // Every file of the writable folder as the base save left it: the sections and the user-defaults store.
    void keepTheSave()
    {
        engine::UserDefault::destroyInstance();
        for (const auto& entry : std::filesystem::directory_iterator(app->writablePath()))
        {
            if (entry.is_regular_file())
                baseFiles[entry.path().string()] = readText(entry.path().string());
        }
    }
    void restoreTheSave()
    {
        leaveTheScene();
        engine::UserDefault::destroyInstance();
        for (const auto& [path, text] : baseFiles)
            std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        clock = savedAt;
    }

    template <class T> bool closes(T* window)
    {
        tapNode(window->getLayer()->getCloseButton());
        for (int i = 0; i < 10 && shownInRunning<T>() != nullptr; ++i)
            waitFor(0.25);
        return shownInRunning<T>() == nullptr;
    }

    // A tap on the shrine brought to the middle of the screen. A map number past the maps plays map 1.
    void openTheShrineWindow(CMapScene* map)
    {
        // On the shrine's map a tap opens it; a save edited onto another map opens it as the map scene does.
        CFieldMap* field = map->getFieldMap();
        if (field != nullptr && CSavedataUtility::getCurrentMapNo() == mapNo)
        {
            engine::Vec2 centred = engine::Vec2(320.0f, 480.0f) - field->getCellPosition(shrine.gridPoint) *
                                                                      field->getTiledMap()->getScale();
            field->setFieldPosition(centred);
            app->stepFrames(1, kStep);
            const engine::Vec2 at = field->getCellWorldPosition(shrine);
            tap(at.x, at.y);
            return;
        }
        CShrineWindow* window = CShrineWindow::create();
        ASSERT_NE(window, nullptr);
        window->setMapScene(map);
        window->setup(kShrineId);
        map->getCockpit()->getWindowNode()->addChild(window);
        window->show();
    }

    // What the run plays through, each use of the numbers in the order a player meets them.
    void playThroughEverythingThatUsesThem()
    {
        CTempleScene* temple = fromTheTitleToTheTemple();
        ASSERT_NE(temple, nullptr) << "the temple was not reached: " << whatShows();
        // The guide's window refreshes its fever part once a second.
        temple->openRummyWindow();
        waitFor(1.5);
        ASSERT_TRUE(readAll(30 * 30, 5));
        CRummyWindow* guide = shownInRunning<CRummyWindow>();
        ASSERT_NE(guide, nullptr) << whatShows();
        ASSERT_TRUE(closes(guide));

        CMapScene* map = onToTheMapAfter(600);
        ASSERT_NE(map, nullptr) << "the map was not reached: " << whatShows();
        // The map's buttons come in after a second; the trial's countdown runs on its button.
        waitFor(2.0);
        ASSERT_TRUE(readAll(30 * 30, 5));
        CCockpit* cockpit = map->getCockpit();

        map->onMissionButtonPushed();
        waitFor(1.5);
        CMissionWindow* trial = shownInRunning<CMissionWindow>();
        ASSERT_NE(trial, nullptr) << whatShows();
        ASSERT_TRUE(closes(trial));

        tapNode(cockpit->getLayer()->mpLeftButton);
        waitFor(0.6);
        auto* world = dynamic_cast<CWorldMapMenu*>(cockpit->getItem());
        ASSERT_NE(world, nullptr) << whatShows();
        for (unsigned category : {CWorldMapMenuLayer::kCategoryRecovery, CWorldMapMenuLayer::kCategoryGrowth,
                                  CWorldMapMenuLayer::kCategoryShrine})
        {
            auto* tab = dynamic_cast<engine::extension::ControlButton*>(
                world->getLayer()->getScreenLayer()->getChildByTag(int(category)));
            ASSERT_NE(tab, nullptr);
            tapNode(tab);
            waitFor(0.25);
            EXPECT_FALSE(tab->isEnabled()) << "tab " << category << " was not chosen";
        }
        cockpit->dismissItem(false);
        waitFor(0.2);
        ASSERT_EQ(cockpit->getItem(), nullptr);

        cockpit->showItem(CStatusMenu::create(), true);
        waitFor(0.5);
        ASSERT_NE(dynamic_cast<CStatusMenu*>(cockpit->getItem()), nullptr) << whatShows();
        cockpit->dismissItem(false);
        waitFor(0.2);

        openTheShrineWindow(map);
        waitFor(0.5);
        ASSERT_TRUE(readAll(30 * 30, 5));
        CShrineWindow* offering = shownInRunning<CShrineWindow>();
        ASSERT_NE(offering, nullptr) << "the shrine tap opened no window: " << whatShows();
        // A running festival's time left is shown anew each second.
        waitFor(1.1);
        ASSERT_TRUE(closes(offering));

        // The share text carries the world's regeneration rate.
        cockpit->shareSnapshot();
        waitFor(0.3);
        ASSERT_TRUE(readAll(30 * 30, 5));
        EXPECT_NE(running<CMapScene>(), nullptr);
    }

    std::map<std::string, std::string> baseFiles;
};

// A run's edit: what every number of the section becomes, given its key and the section as stored.
struct SectionEdit
{
    std::string name;
    std::function<double(const std::string& file, const std::string& key, const FieldMap& base)> number;
};

// The nine extremes, 0, and every number just outside its own range (below its lowest, past its list or its
// cap, an id naming no row).
std::vector<SectionEdit> sectionEdits()
{
    std::vector<SectionEdit> edits;
    for (const ExtremeNumber& extreme : kExtremes)
    {
        const double value = extreme.value;
        edits.push_back({extreme.name,
                         [value](const std::string&, const std::string&, const FieldMap&) { return value; }});
    }
    edits.push_back({"just outside its range",
                     [](const std::string& file, const std::string& key, const FieldMap& base)
                     { return savefieldranges::justPast(savefieldranges::rangeOf(file, key, base)); }});
    return edits;
}

TEST_P(EditedSectionTest, EveryNumberAtAnExtremeComesInWithinItsRangeThroughTheTempleAndTheMap)
{
    const std::string file = std::get<0>(GetParam());
    const unsigned half = std::get<1>(GetParam());
    asAFestivalAndATrialLeaveIt();
    if (HasFatalFailure())
        return;
    leaveTheScene();
    keepTheSave();
    {
        FieldMap base;
        ASSERT_EQ(savedatatext::decode(baseFiles.at(pathOf(file)), base), DecodeResult::Ok);
        ASSERT_TRUE(std::any_of(base.begin(), base.end(),
                                [](const FieldMap::value_type& field) { return field.second.is<double>(); }))
            << file << " holds no number";
    }

    const std::vector<SectionEdit> edits = sectionEdits();
    const size_t middle = edits.size() / 2;
    for (size_t e = half == 0 ? 0 : middle; e < (half == 0 ? middle : edits.size()); ++e)
    {
        const SectionEdit& edit = edits[e];
        SCOPED_TRACE(file + " with every number " + edit.name);
        restoreTheSave();
        editSection(file,
                    [&](FieldMap& fields)
                    {
                        const FieldMap base = fields;
                        for (auto& [key, value] : fields)
                        {
                            if (value.is<double>())
                                value = picojson::value(edit.number(file, key, base));
                        }
                    });
        if (HasFatalFailure())
            return;
        startAnew();
        if (HasFatalFailure())
            return;
        playThroughEverythingThatUsesThem();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(save()->save(false));
        EXPECT_EQ(outOfRange(file, storedInFile(file)), "");
        EXPECT_EQ(outOfRange(file, storedInDefaults(file)), "");
    }
}

// Each section's runs in two halves, so that each case stays short on a slow machine.
INSTANTIATE_TEST_SUITE_P(EachSection, EditedSectionTest,
                         ::testing::Combine(::testing::Values("user.dat", "temple.dat", "village.dat",
                                                              "item.dat", "order.dat", "mission.dat",
                                                              "shrine.dat", "time.dat", "log.dat",
                                                              "config.dat", "account.dat", "combo.dat"),
                                            ::testing::Values(0u, 1u)),
                         [](const ::testing::TestParamInfo<std::tuple<const char*, unsigned>>& info)
                         {
                             const std::string file = std::get<0>(info.param);
                             return file.substr(0, file.find('.')) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// The current map is the player's: an install whose maps end at 2 (as when the third cannot be read) plays a
// stored map it lacks as map 1 and writes the stored number back as it was, until the player travels.
class EditedMapTest : public EditedSaveTest, public ::testing::WithParamInterface<uint32_t>
{
protected:
    void TearDown() override
    {
        engine::setLogForwarder(nullptr);
        // Nothing built on the two maps may outlive them.
        if (app)
        {
            engine::Director::getInstance()->startAnimation();
            leaveTheScene();
        }
        CMapScenePreloader::instance().cancel();
        CDatabase::sharedInstance()->loadGameMaps();
        EditedSaveTest::TearDown();
    }

    static void endTheMapsAt(unsigned last)
    {
        CMapScenePreloader::instance().cancel();
        CDatabase::sharedInstance()->loadMaps([last](unsigned mapNo) { return mapNo <= last; },
                                              [](unsigned mapNo)
                                              {
                                                  auto map = std::make_shared<CDatabaseMap>();
                                                  return map->load(mapNo) ? map : nullptr;
                                              });
    }

    long countLog(const std::string& part) const
    {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }

    // The map the field draws and the rules act on.
    static void expectPlayed(CMapScene* map, unsigned mapNo)
    {
        ASSERT_NE(map->getFieldMap(), nullptr) << "no field";
        EXPECT_EQ(map->getFieldMap()->getTiledMap(), TSingleton<CMapManager>::getInstance()->getTMX(mapNo));
        EXPECT_EQ(CDatabase::sharedCurrentDatabaseMap(), CDatabase::sharedDatabaseMap(mapNo));
        EXPECT_EQ(CSavedataUtility::sharedCurrentSavedataMap(), CSavedataUtility::sharedSavedataMap(mapNo));
    }

    std::vector<std::string> lines;
};

TEST_P(EditedMapTest, AStoredMapTheInstallLacksIsPlayedAsMapOneAndKeptUntilThePlayerTravels)
{
    const uint32_t stored = GetParam();
    asTheMapTutorialLeavesIt();
    if (HasFatalFailure())
        return;
    // Rank 1 opens the second area.
    save()->getSavedataUser()->setRank(1);
    ASSERT_TRUE(save()->save(true));
    leaveTheScene();
    endTheMapsAt(2);
    ASSERT_EQ(CDatabase::getMapCount(), 2u);
    setNumber("user.dat", "map", stored);
    if (HasFatalFailure())
        return;
    engine::setLogForwarder([this](const std::string& line) { lines.push_back(line); });
    startAnew();
    if (HasFatalFailure())
        return;

    ASSERT_NE(fromTheTitleToTheTemple(), nullptr) << whatShows();
    CMapScene* map = onToTheMapAfter(60);
    ASSERT_NE(map, nullptr) << "the map was not reached: " << whatShows();
    expectPlayed(map, 1);
    if (HasFatalFailure())
        return;
    const CMapData desert = nearestDesert();
    ASSERT_NE(desert.id, 0u) << "no cell of map 1 can be greened";
    tapCell(desert);
    app->stepFrames(6, kStep);
    ASSERT_TRUE(readAll(30 * 30, 5));
    EXPECT_TRUE(isGreen(desert)) << "the tap greened nothing on map 1";

    // The map's buttons and the badges ask for the current map at every step; it is told once.
    waitFor(2.0);
    EXPECT_EQ(countLog("map " + std::to_string(stored) + " is not in this install; playing map 1"), 1);
    EXPECT_EQ(countLog("user.dat held numbers out of range"), 0);
    EXPECT_EQ(save()->getSavedataUser()->getMap(), stored);
    ASSERT_TRUE(save()->save(false));
    EXPECT_EQ(numberAt(storedInFile("user.dat"), "map"), double(stored));
    EXPECT_EQ(numberAt(storedInDefaults("user.dat"), "map"), double(stored));

    // The world map stands the player on the area played; the second area takes them there.
    CCockpit* cockpit = map->getCockpit();
    tapNode(cockpit->getLayer()->mpLeftButton);
    waitFor(0.6);
    auto* world = dynamic_cast<CWorldMapMenu*>(cockpit->getItem());
    ASSERT_NE(world, nullptr) << whatShows();
    const std::vector<engine::MenuItem*>& areas = world->getLayer()->getAreaItems();
    ASSERT_GE(areas.size(), 2u);
    EXPECT_FALSE(areas[0]->isEnabled());
    EXPECT_EQ(world->getLayer()->getPlayer()->getPosition(),
              CWorldMapMenuLayer::getAreaPoint(0) + engine::Vec2(0.0f, 16.0f));
    ASSERT_TRUE(areas[1]->isEnabled());
    tapNode(areas[1]);
    ASSERT_TRUE(playOn([map] { return mapScene() != nullptr && mapScene() != map; }, "", 600)) << whatShows();
    ASSERT_TRUE(readAll(30 * 30, 5));
    EXPECT_EQ(save()->getSavedataUser()->getMap(), 2u);
    expectPlayed(mapScene(), 2);
    ASSERT_TRUE(save()->save(false));
    EXPECT_EQ(numberAt(storedInFile("user.dat"), "map"), 2.0);
    EXPECT_EQ(numberAt(storedInDefaults("user.dat"), "map"), 2.0);
}

INSTANTIATE_TEST_SUITE_P(StoredMaps, EditedMapTest, ::testing::Values(7u, 0u),
                         [](const ::testing::TestParamInfo<uint32_t>& info)
                         { return "Map" + std::to_string(info.param); });

} // namespace
