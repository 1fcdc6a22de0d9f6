// A save is a text a player can edit. Every number it gives comes in within its field's range, the section
// says so once and writes itself back corrected, and the game's rules run on what was read without an
// integer conversion out of range (the sanitizers stop the test on one).
#include "RulesTestSupport.h"

#include "support/SaveFieldRanges.h"

#include "engine/core/Log.h"
#include "game/savedata/CSavedataAccount.h"
#include "game/savedata/CSavedataRummyMission.h"

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

using FieldMap = CSavedataBase::FieldMap;
using savedatatest::fieldsOf;
using savedatatest::RulesFixture;
using savedatatest::Section;
using savefieldranges::baseKey;
using savefieldranges::Kind;
using savefieldranges::kUInt32Max;
using savefieldranges::kUInt64Max;
using savefieldranges::Range;
using savefieldranges::rangeOf;

// Numbers a player could type into a save.
const double kExtremes[] = {1e38, -1e38, FLT_MAX, -FLT_MAX, 4294967295.0, 4294967296.0, 9007199254740992.0,
                            -1.0, -0.0};

// What a stored number reads as, and whether it lay outside the range.
double expectedRead(double number, const Range& range, bool* outside)
{
    if (range.kind == Kind::Float)
    {
        const float value = static_cast<float>(std::min(std::max(number, -double(FLT_MAX)), double(FLT_MAX)));
        *outside = value < 0.0f || value > static_cast<float>(range.cap) || std::fabs(number) > FLT_MAX;
        return std::min(std::max(value, 0.0f), static_cast<float>(range.cap));
    }
    const double typeMax = range.kind == Kind::UInt32 ? kUInt32Max : kUInt64Max;
    const double whole = std::trunc(number);
    *outside = number < 0.0 || whole > range.cap || whole > typeMax || whole < range.lowest;
    return std::min(std::max(whole, range.lowest), range.cap);
}

using Make = std::function<CSavedataBase*()>;
template <class T> Make make()
{
    return [] { return new T(); };
}

const Make kSections[] = {
    make<CSavedataUser>(),        make<CSavedataTime>(),         make<CSavedataConfig>(),
    make<CSavedataItem>(),        make<CSavedataLog>(),          make<CSavedataOrder>(),
    make<CSavedataTemple>(),      make<CSavedataVillage>(),      make<CSavedataMission>(),
    make<CSavedataShrine>(),      make<CSavedataCombo>(),        make<CSavedataAccount>(),
    make<CSavedataQuest>(),       make<CSavedataPowerSpot>(),    make<CSavedataUpgrade>(),
    make<CSavedataAchievement>(), make<CSavedataRummyMission>(),
};

class EditedNumbersTest : public RulesFixture
{
protected:
    void SetUp() override
    {
        RulesFixture::SetUp();
        engine::setLogForwarder([this](const std::string& line) { mLog.push_back(line); });
    }
    void TearDown() override
    {
        engine::setLogForwarder(nullptr);
        RulesFixture::TearDown();
    }

    std::vector<std::string> mLog;
};

// Every number of every section, one at a time, at each extreme: it reads as its range allows, a number
// already in range reads as stored, and only a section that changed one says so and becomes dirty.
TEST_F(EditedNumbersTest, EveryStoredNumberReadsWithinItsFieldsRange)
{
    for (const Make& makeSection : kSections)
    {
        Section fresh(makeSection());
        const std::string file = fresh->getFileName();
        const FieldMap defaults = fieldsOf(*fresh);
        for (const auto& [key, value] : defaults)
        {
            if (!value.is<double>())
                continue;
            const Range range = rangeOf(file, key, defaults);
            std::vector<double> numbers(std::begin(kExtremes), std::end(kExtremes));
            // In range: read exactly as stored.
            numbers.push_back(range.cap);
            numbers.push_back(std::floor(range.cap / 2));
            for (const double number : numbers)
            {
                SCOPED_TRACE(file + " " + key + " = " + std::to_string(number));
                FieldMap edited = defaults;
                edited[key] = picojson::value(number);
                Section section(makeSection());
                mLog.clear();
                section->readFields(edited);
                bool outside = false;
                const double expected = expectedRead(number, range, &outside);
                const FieldMap read = fieldsOf(*section);
                EXPECT_EQ(read.at(key).get<double>(), expected);
                std::string keys = outside ? key : "";
                // Stamina is kept within the maximum read with it.
                if (key == "staminamax" && read.at("stamina") != defaults.at("stamina"))
                    keys += keys.empty() ? "stamina" : ", stamina";
                EXPECT_EQ(section->isDirty(), !keys.empty());
                if (!keys.empty())
                {
                    ASSERT_EQ(mLog.size(), 1u);
                    EXPECT_EQ(mLog[0], "Savedata: " + file +
                                           " held numbers out of range, brought into range: " + keys + "\n");
                }
                else
                {
                    EXPECT_TRUE(mLog.empty()) << mLog.front();
                }
            }
        }
    }
}

// The section names every field it corrected in its one line, and its next ordinary save writes the
// corrected values to the file and the user-defaults copy, which then read back with nothing to correct.
TEST_F(EditedNumbersTest, ACorrectedSectionSaysWhichFieldsAndIsWrittenBackCorrected)
{
    CSavedataUser edited;
    FieldMap fields = fieldsOf(edited);
    fields["wing"] = picojson::value(1e38);
    fields["exp"] = picojson::value(12345.0);
    fields["goddess"] = picojson::value(-3.0);
    fields["rank"] = picojson::value(4294967296.0);
    setUserDefault("user.dat", savedatatext::encode(fields));
    writeFile(path("user.dat"), savedatatext::encode(fields));

    Section user(new CSavedataUser());
    ASSERT_TRUE(user->load());
    ASSERT_EQ(mLog.size(), 1u);
    EXPECT_EQ(mLog[0],
              "Savedata: user.dat held numbers out of range, brought into range: wing, goddess, rank\n");
    EXPECT_TRUE(user->isDirty());
    ASSERT_TRUE(user->save(false));

    for (const std::string& text : {readFile(path("user.dat")), userDefault("user.dat")})
    {
        FieldMap back;
        ASSERT_EQ(savedatatext::decode(text, back), savedatatext::DecodeResult::Ok);
        EXPECT_EQ(back.at("wing").get<double>(), 9999.0);
        EXPECT_EQ(back.at("exp").get<double>(), 12345.0);
        EXPECT_EQ(back.at("goddess").get<double>(), 0.0);
        EXPECT_EQ(back.at("rank").get<double>(), 99.0);
    }
    mLog.clear();
    Section again(new CSavedataUser());
    ASSERT_TRUE(again->load());
    EXPECT_TRUE(mLog.empty());
    EXPECT_FALSE(again->isDirty());
}

// A village's level reads up to its own top level, and stamina up to the maximum read with it.
TEST_F(EditedNumbersTest, ALevelReadsUpToItsVillagesTopAndStaminaUpToTheMaximumReadWithIt)
{
    CSavedataVillage village;
    FieldMap fields = fieldsOf(village);
    for (auto& [key, value] : fields)
    {
        if (key.rfind("level_", 0) == 0)
            value = picojson::value(9.0);
    }
    village.readFields(fields);
    for (const CVillageData& row : CDatabase::sharedDatabaseVillage()->getRows())
    {
        EXPECT_EQ(village.getLevel(row.id), row.maxLevel) << row.id;
    }

    CSavedataUser user;
    FieldMap userFields = fieldsOf(user);
    userFields["staminamax"] = picojson::value(40.0);
    userFields["stamina"] = picojson::value(50.0);
    user.readFields(userFields);
    EXPECT_EQ(user.getStaminaMax(), 40u);
    EXPECT_EQ(user.getStamina(), 40u);
    userFields["stamina"] = picojson::value(40.0);
    CSavedataUser atTheTop;
    mLog.clear();
    atTheTop.readFields(userFields);
    EXPECT_EQ(atTheTop.getStamina(), 40u);
    EXPECT_TRUE(mLog.empty());
}

// A game whose every rule has something to count: past the basic tutorial, a trial running, a festival at a
// revived shrine, revived villages and a running fever charge.
class EditedSaveRulesTest : public EditedNumbersTest
{
protected:
    void SetUp() override
    {
        EditedNumbersTest::SetUp();
        if (HasFatalFailure())
            return;
        makeWorld(2,
                  [](qxtest::MapBuilder& map)
                  {
                      map.placeObject(4, 4, 2, 2, 1, 1);
                      map.placeObject(10, 4, 2, 2, 3, 1);
                      map.placeObject(16, 4, 2, 2, 2, 1);
                  });
        if (HasFatalFailure())
            return;
        for (unsigned flag = 1; flag <= CSavedataUser::kTutorialFlagCount; ++flag)
            user()->setTutorialFlag(flag, true);
        data().reviveVillage(1);
        data().getSavedataShrine()->setEnabled(1, true);
        data().getSavedataShrine()->setRate(1, 2.0f);
        data().getSavedataShrine()->setTime(1, 600.0f);
        data().prepareMission();
        data().getSavedataMission()->setLevel(1);
        data().getSavedataTemple()->setFeverCharge(100.0f);
        data().updatePopulationRate();
        ASSERT_TRUE(data().save(true));
    }

    // The player's edit: the key (every record's, for a record field) set to the number in both places.
    void edit(const std::string& file, const std::string& name, double number)
    {
        FieldMap fields;
        ASSERT_EQ(savedatatext::decode(userDefault(file), fields), savedatatext::DecodeResult::Ok) << file;
        for (auto& [key, value] : fields)
        {
            uint32_t id = 0;
            if (value.is<double>() && baseKey(key, &id) == name)
                value = picojson::value(number);
        }
        const std::string text = savedatatext::encode(fields);
        setUserDefault(file, text);
        writeFile(path(file), text);
    }

    // A new start on the save as it is stored.
    void restart()
    {
        mData = std::make_unique<CSavedataUtility>();
        mData->load();
    }

    // What the game computes from the save while it runs, and every section still in range afterwards.
    void play()
    {
        CSavedataUtility& save = data();
        save.updatePopulationRate();
        step(90);
        save.updatePopulation(1.0f / 60.0f);
        save.updatePopulation(30.0f);
        EXPECT_LE(save.getLongestShrineTime(), 86400u);
        save.startBackgroundPopulation();
        mNow += 5000;
        EXPECT_LE(save.collectBackgroundPopulation(), std::numeric_limits<unsigned>::max());
        save.startBackgroundItemCollection();
        mNow += 3000;
        save.collectBackgroundItems();
        save.updateFestivalTimes(10.0f);
        EXPECT_LE(save.getFeverChargeWingCost(), 10u);
        const CSavedataMission* mission = save.getSavedataMission();
        EXPECT_GE(mission->getRemainingTime(), 0.0f);
        EXPECT_LE(mission->getRemainingTime(), CSavedataMission::kLongestTimeLimit);
        const auto total = save.getTotalRecoveryRate();
        EXPECT_TRUE(total.first >= 0.0f && total.first <= 1.0f) << total.first;
        EXPECT_TRUE(save.getRankRecoveryRate().first >= 0.0f && save.getRankRecoveryRate().first <= 1.0f);
        for (unsigned m = 1; m <= CDatabase::getMapCount(); ++m)
        {
            EXPECT_LE(save.getVillageGrowthRate(m), 100u);
            const float rate = save.getMapRecoveryRate(m);
            EXPECT_TRUE(rate >= 0.0f && rate <= 1.0f) << rate;
        }
        save.getStaminaFullTime();
        save.getLevelInfo();
        save.prepareMission();
        for (uint32_t level = 1; level <= 2; ++level)
            EXPECT_LE(mission->getUnit(level).timelimit, CSavedataMission::kLongestTimeLimit);
        step(86400 * 3);
        expectEverySectionInRange();
    }

    void expectEverySectionInRange()
    {
        for (const Make& makeSection : kSections)
        {
            Section reference(makeSection());
            const std::string file = reference->getFileName();
            FieldMap fields;
            ASSERT_EQ(savedatatext::decode(sectionText(file), fields), savedatatext::DecodeResult::Ok)
                << file;
            for (const auto& [key, value] : fields)
            {
                if (!value.is<double>())
                    continue;
                const double number = value.get<double>();
                const Range range = rangeOf(file, key, fields);
                EXPECT_TRUE(number >= range.lowest && number <= range.cap)
                    << file << " " << key << " = " << number;
            }
        }
    }

    // The section's text as the running game would write it now.
    std::string sectionText(const std::string& file)
    {
        CSavedataUtility& save = data();
        for (CSavedataBase* section : std::initializer_list<CSavedataBase*>{
                 save.getSavedataUser(), save.getSavedataTime(), save.getSavedataConfig(),
                 save.getSavedataItem(), save.getSavedataLog(), save.getSavedataOrder(),
                 save.getSavedataTemple(), save.getSavedataVillage(), save.getSavedataMission(),
                 save.getSavedataShrine(), save.getSavedataCombo(), save.getSavedataAccount(),
                 save.getSavedataQuest(), save.getSavedataPowerSpot(), save.getSavedataUpgrade(),
                 save.getSavedataAchievement(), save.getSavedataRummyMission()})
        {
            if (section->getFileName() == file)
                return section->makeStoredText();
        }
        return std::string();
    }
};

// Each numeric field of each section (every record of it at once) at each extreme, read by a new start and
// run through the rules that use it. The rules only read and change what is in memory: the stored game stays
// as the fixture saved it, but for the edited section, put back after each case.
TEST_F(EditedSaveRulesTest, EveryEditedNumberRunsThroughTheRulesThatUseIt)
{
    for (const Make& makeSection : kSections)
    {
        Section reference(makeSection());
        const std::string file = reference->getFileName();
        std::vector<std::string> names;
        for (const auto& [key, value] : fieldsOf(*reference))
        {
            uint32_t id = 0;
            const std::string name = baseKey(key, &id);
            if (value.is<double>() && std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
        for (const std::string& name : names)
        {
            for (const double number : kExtremes)
            {
                SCOPED_TRACE(file + " " + name + " = " + std::to_string(number));
                const uint32_t now = mNow;
                const std::string original = userDefault(file);
                edit(file, name, number);
                restart();
                play();
                if (HasFatalFailure())
                    return;
                // Back to the unedited game for the next case.
                mNow = now;
                setUserDefault(file, original);
                writeFile(path(file), original);
                restart();
            }
        }
    }
}

// The two edits found by playing: a festival of 1e38 seconds when the background count starts, and a
// festival rate of 3e38 when it is collected.
TEST_F(EditedSaveRulesTest, AHugeFestivalTimeOrRateIsReadAsTheLongestAndTheHighest)
{
    edit("shrine.dat", "time", 1e38);
    edit("time.dat", "bgpopulationstart", 0);
    restart();
    EXPECT_EQ(data().getSavedataShrine()->getTime(1), 86400.0f);
    data().startBackgroundPopulation();
    EXPECT_EQ(time()->getBgShrineFinish(), mNow + 86400u);

    edit("shrine.dat", "time", 100);
    edit("shrine.dat", "rate", 3e38);
    restart();
    EXPECT_EQ(data().getSavedataShrine()->getRate(1), CSavedataShrine::getLargestRate());
    data().startBackgroundPopulation();
    mNow += 600;
    const unsigned gained = data().collectBackgroundPopulation();
    EXPECT_GT(gained, 0u);
    EXPECT_LT(gained, 1000000u);
}

} // namespace
