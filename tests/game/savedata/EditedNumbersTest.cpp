// A save is a text a player can edit. Every number it gives comes in within its field's range, the section
// says so once and writes itself back corrected, and the game's rules run on what was read without an
// integer conversion out of range (the sanitizers stop the test on one).
#include "RulesTestSupport.h"

#include "support/SaveFieldRanges.h"

#include "engine/core/Log.h"
#include "game/data/CDatabaseItem.h"
#include "game/data/CDatabaseMapCharacter.h"
#include "game/savedata/CSavedataAccount.h"
#include "game/savedata/CSavedataRummyMission.h"

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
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
                            -1.0, -0.0,  0.0};

// Why a number was not read as stored, as the section's log line names it; None when it was.
enum class Why
{
    None,
    Range,
    Unknown,
};

const char* clauseOf(Why why)
{
    return why == Why::Unknown ? "choices or ids the game does not have, read as the default or empty: "
                               : "numbers out of range, brought into range: ";
}

// The keys of a log line, each with the value the section used (as it writes it now): "key = value", a text
// without its value.
std::string withValuesUsed(const FieldMap& used, const std::string& keys)
{
    std::string named;
    std::istringstream list(keys);
    for (std::string key; std::getline(list, key, ',');)
    {
        if (!key.empty() && key.front() == ' ')
            key.erase(0, 1);
        named += (named.empty() ? "" : ", ") + key;
        const picojson::value& value = used.at(key);
        if (value.is<bool>())
            named += value.get<bool>() ? " = true" : " = false";
        else if (value.is<double>())
        {
            char text[40];
            const double number = value.get<double>();
            std::snprintf(text, sizeof text, number == std::trunc(number) ? " = %.0f" : " = %.9g", number);
            named += text;
        }
    }
    return named;
}

// What a stored number reads as in a field whose value before reading is fallback, and why.
double expectedRead(double number, const Range& range, double fallback, Why* why)
{
    *why = Why::None;
    if (range.kind == Kind::Float)
    {
        const float value = static_cast<float>(std::min(std::max(number, -double(FLT_MAX)), double(FLT_MAX)));
        float read = std::min(std::max(value, 0.0f), static_cast<float>(range.cap));
        if (read > 0.0f && read < range.lowestAboveZero)
            read = static_cast<float>(range.lowestAboveZero);
        if (read != value || std::fabs(number) > FLT_MAX)
            *why = Why::Range;
        return read;
    }
    const double whole = std::trunc(number);
    if (range.choice)
    {
        const bool listed = whole >= 0 && whole <= range.cap;
        *why = listed ? Why::None : Why::Unknown;
        return listed ? whole : fallback;
    }
    const double typeMax = range.kind == Kind::UInt32 ? kUInt32Max : kUInt64Max;
    const double typed = std::min(std::max(whole, 0.0), typeMax);
    if (typed > range.cap && range.zeroAboveCap)
    {
        *why = Why::Unknown;
        return 0;
    }
    if (range.table != savefieldranges::Table::None && typed != 0 &&
        !savefieldranges::isRow(range.table, static_cast<uint32_t>(typed)))
    {
        *why = Why::Unknown;
        return 0;
    }
    if (number < 0.0 || whole > range.cap || whole > typeMax || whole < range.lowest)
        *why = Why::Range;
    return std::min(std::max(whole, range.lowest), range.cap);
}

// Numbers in and just past a field's range: its lowest and one below, its cap and half of it, a choice
// past its list, a row of its table and an id past every row.
std::vector<double> numbersAround(const Range& range)
{
    std::vector<double> numbers(std::begin(kExtremes), std::end(kExtremes));
    if (range.lowest >= 1)
    {
        numbers.push_back(range.lowest);
        numbers.push_back(range.lowest - 1);
    }
    if (range.lowestAboveZero > 0)
        numbers.push_back(range.lowestAboveZero / 2);
    if (range.table != savefieldranges::Table::None)
    {
        numbers.push_back(savefieldranges::firstRowOf(range.table));
        numbers.push_back(savefieldranges::pastEveryRowOf(range.table));
        return numbers;
    }
    numbers.push_back(range.cap);
    numbers.push_back(std::floor(range.cap / 2));
    if (range.choice || range.zeroAboveCap)
        numbers.push_back(range.cap + 1);
    return numbers;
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

// Every number of every section, one at a time, at each extreme and around its range: it reads as its range,
// its list or its table allows, a number the game gives reads as stored, and only a section that changed one
// says so and becomes dirty.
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
            for (const double number : numbersAround(range))
            {
                SCOPED_TRACE(file + " " + key + " = " + std::to_string(number));
                FieldMap edited = defaults;
                edited[key] = picojson::value(number);
                Section section(makeSection());
                mLog.clear();
                section->readFields(edited);
                Why why = Why::None;
                const double expected = expectedRead(number, range, defaults.at(key).get<double>(), &why);
                const FieldMap read = fieldsOf(*section);
                EXPECT_EQ(read.at(key).get<double>(), expected);
                std::string keys = why != Why::None ? key : "";
                // Stamina is kept within the maximum read with it.
                if (key == "staminamax" && read.at("stamina") != defaults.at("stamina"))
                    keys += keys.empty() ? "stamina" : ", stamina";
                // A real item in a slot without a client is no order: the client is what it lacks.
                uint32_t slot = 0;
                if (file == "order.dat" && baseKey(key, &slot) == "item" && why == Why::Unknown &&
                    number >= 1 && number <= kUInt32Max &&
                    savefieldranges::isRow(savefieldranges::Table::Item, uint32_t(std::trunc(number))))
                    keys = "chara_" + std::to_string(slot);
                EXPECT_EQ(section->isDirty(), !keys.empty());
                if (!keys.empty())
                {
                    ASSERT_EQ(mLog.size(), 1u);
                    EXPECT_EQ(mLog[0], "Savedata: " + file + " held " + clauseOf(why) +
                                           withValuesUsed(read, keys) + "\n");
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
              "Savedata: user.dat held numbers out of range, brought into range: wing = 9999, goddess = 0, "
              "rank = 99\n");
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

// An order slot reads as the game fills one: an order whose client, item or hint names no row reads as no
// order with its wait kept, so the rules fill the slot again; what an order asks and pays reads within what
// an order gives; an empty slot holds nothing but its wait.
TEST_F(EditedNumbersTest, AnOrderReadsAsTheGameMakesOneOrAsNoOrder)
{
    using savefieldranges::firstRowOf;
    using savefieldranges::pastEveryRowOf;
    using savefieldranges::Table;
    uint32_t client = 0;
    for (const CMapCharacterData& row : CDatabase::sharedDatabaseMapCharacter()->getRows())
    {
        if (row.kind == MapCharacterKind::kClient)
        {
            client = row.id;
            break;
        }
    }
    ASSERT_NE(client, 0u);
    const FieldMap base = [&]
    {
        CSavedataOrder orders;
        CSavedataOrder::Unit order = orders.getUnit(3);
        order.chara = client;
        order.item = firstRowOf(Table::Item);
        order.quantity = 10;
        order.exp = 100;
        order.timelimit = 3599;
        order.hint = firstRowOf(Table::Combo);
        order.activated = true;
        orders.setUnit(order);
        return fieldsOf(orders);
    }();
    const double noItem = pastEveryRowOf(Table::Item);
    const double noClient = pastEveryRowOf(Table::MapCharacter);
    const double noCombo = pastEveryRowOf(Table::Combo);

    struct Case
    {
        std::vector<std::pair<const char*, double>> edits;
        const char* noted; // "" when read as stored
        Why why;
        bool order;        // still the order it was
        uint32_t quantity; // as read, for an order
        uint32_t exp;
    };
    const Case cases[] = {
        {{}, "", Why::None, true, 10, 100},
        {{{"item", noItem}}, "item_3", Why::Unknown, false, 0, 0},
        {{{"chara", noClient}}, "chara_3", Why::Unknown, false, 0, 0},
        {{{"chara", 0}}, "chara_3", Why::Unknown, false, 0, 0},
        {{{"hint", noCombo}}, "hint_3", Why::Unknown, false, 0, 0},
        {{{"hint", 0}}, "", Why::None, true, 10, 100},
        {{{"quantity", 0}}, "quantity_3", Why::Range, true, CSavedataOrder::kFewestItems, 100},
        {{{"quantity", 1e38}}, "quantity_3", Why::Range, true, CSavedataOrder::kMostItems, 100},
        {{{"exp", 1}}, "exp_3", Why::Range, true, 10, CSavedataOrder::kLeastExp},
        {{{"exp", 4294967295.0}}, "exp_3", Why::Range, true, 10, CSavedataOrder::kMostExp},
        {{{"wing", 50}}, "wing_3", Why::Range, true, 10, 100},
        // A slot waiting for its next order, with the leftovers of one.
        {{{"item", 0}, {"timetoshow", 120}},
         "chara_3, quantity_3, exp_3, timelimit_3, hint_3, activated_3",
         Why::Unknown,
         false,
         0,
         0},
    };
    for (const Case& c : cases)
    {
        FieldMap edited = base;
        std::string trace;
        for (const auto& [name, number] : c.edits)
        {
            edited[std::string(name) + "_3"] = picojson::value(number);
            trace += std::string(name) + "=" + std::to_string(number) + " ";
        }
        SCOPED_TRACE(trace);
        CSavedataOrder orders;
        mLog.clear();
        orders.readFields(edited);
        const CSavedataOrder::Unit read = orders.getUnit(3);
        const double wait = edited.at("timetoshow_3").get<double>();
        EXPECT_EQ(read.timetoshow, wait);
        if (c.order)
        {
            EXPECT_EQ(read.chara, client);
            EXPECT_EQ(read.item, firstRowOf(Table::Item));
            EXPECT_EQ(read.quantity, c.quantity);
            EXPECT_EQ(read.exp, c.exp);
            EXPECT_EQ(read.wing, 0u);
            EXPECT_TRUE(read.activated);
        }
        else
        {
            EXPECT_TRUE(read.item == 0 && read.chara == 0 && read.quantity == 0 && read.exp == 0 &&
                        read.hint == 0 && read.timelimit == 0 && !read.activated);
        }
        EXPECT_EQ(orders.isDirty(), c.why != Why::None);
        if (c.why == Why::None)
        {
            EXPECT_TRUE(mLog.empty()) << mLog.front();
            continue;
        }
        ASSERT_EQ(mLog.size(), 1u);
        EXPECT_EQ(mLog[0], std::string("Savedata: order.dat held ") + clauseOf(c.why) +
                               withValuesUsed(fieldsOf(orders), c.noted) + "\n");
    }
}

// While a master table holds no row (it did not load), an id of it is kept as stored: a slot is never
// emptied because its table is missing.
TEST_F(EditedNumbersTest, IdsOfATableThatDidNotLoadAreKept)
{
    CSavedataTemple temple;
    FieldMap templeFields = fieldsOf(temple);
    templeFields["item_0"] = picojson::value(123456.0);
    CSavedataShrine shrine;
    FieldMap shrineFields = fieldsOf(shrine);
    shrineFields["item1_2"] = picojson::value(123456.0);

    CDatabaseItem* items = CDatabase::sharedDatabaseItem();
    items->clear(0);
    mLog.clear();
    temple.readFields(templeFields);
    shrine.readFields(shrineFields);
    items->loadData();
    ASSERT_FALSE(items->getRows().empty());

    EXPECT_EQ(temple.getItems(), std::vector<uint32_t>{123456});
    EXPECT_EQ(shrine.getItem(2, 0), 123456u);
    EXPECT_TRUE(mLog.empty()) << mLog.front();
    EXPECT_FALSE(temple.isDirty() || shrine.isDirty());
}

// A value of another type than its field's reads as absent: the field keeps its default. A number given to a
// flag reads as true unless it is 0. Either way the section names the field and writes itself back.
TEST_F(EditedNumbersTest, AValueOfTheWrongTypeReadsAsAbsentAndANumberAsAFlagAsNotZero)
{
    const std::pair<const char*, picojson::value> kOthers[] = {
        {"a string", picojson::value("abc")},
        {"null", picojson::value()},
        {"an array", picojson::value(picojson::array{picojson::value(5.0)})},
        {"an object", picojson::value(picojson::object{{"n", picojson::value(5.0)}})},
        {"a flag", picojson::value(true)},
        {"a number", picojson::value(7.0)},
        {"zero", picojson::value(0.0)},
    };
    for (const Make& makeSection : kSections)
    {
        Section fresh(makeSection());
        const std::string file = fresh->getFileName();
        const FieldMap defaults = fieldsOf(*fresh);
        for (const auto& [key, value] : defaults)
        {
            for (const auto& [kind, other] : kOthers)
            {
                // Only values of another kind than the field's.
                if (other.is<double>() == value.is<double>() && other.is<bool>() == value.is<bool>() &&
                    other.is<std::string>() == value.is<std::string>())
                    continue;
                SCOPED_TRACE(file + " " + key + " = " + kind);
                FieldMap edited = defaults;
                edited[key] = other;
                Section section(makeSection());
                // Its own default: the clock's stamps are taken when a section is made.
                picojson::value expected = fieldsOf(*section).at(key);
                mLog.clear();
                section->readFields(edited);
                std::string clause = "values of the wrong type: ";
                if (value.is<bool>() && other.is<double>())
                {
                    expected = picojson::value(other.get<double>() != 0.0);
                    // An empty order slot is never activated: no order's flag stays.
                    if (file == "order.dat" && expected.get<bool>())
                    {
                        expected = picojson::value(false);
                        clause = "choices or ids the game does not have, read as the default or empty: ";
                    }
                }
                EXPECT_EQ(fieldsOf(*section).at(key).serialize(), expected.serialize());
                EXPECT_TRUE(section->isDirty());
                ASSERT_EQ(mLog.size(), 1u);
                EXPECT_EQ(mLog[0], "Savedata: " + file + " held " + clause +
                                       withValuesUsed(fieldsOf(*section), key) + "\n");
            }
        }
    }
}

// A stored text without a key, one without any value and a fraction in a whole-number field read as they
// always did: the key keeps its default, a fraction gives its whole part. Either way the section names what
// it found in its one line, with the value used, and writes itself back.
TEST_F(EditedNumbersTest, AMissingKeyAnEmptiedSectionAndAFractionAreNamedWithTheValueUsed)
{
    // The line the section writes: a clause, then the key with the value it used, or the line itself.
    const auto readsAs = [&](const Make& makeSection, const FieldMap& edited, const FieldMap& expected,
                             const std::string& file, const std::string& clause, const std::string& key)
    {
        Section section(makeSection());
        mLog.clear();
        section->readFields(edited);
        const FieldMap read = fieldsOf(*section);
        for (const auto& [name, value] : expected)
            EXPECT_EQ(read.at(name).serialize(), value.serialize()) << name;
        EXPECT_TRUE(section->isDirty());
        ASSERT_EQ(mLog.size(), 1u);
        EXPECT_EQ(mLog[0], "Savedata: " + file + " held " + clause + withValuesUsed(read, key) + "\n");
    };
    for (const Make& makeSection : kSections)
    {
        Section fresh(makeSection());
        const std::string file = fresh->getFileName();
        const FieldMap defaults = fieldsOf(*fresh);
        // The clock's stamps are taken when a section is made: each has its own.
        FieldMap expected = defaults;
        if (file == "time.dat")
        {
            expected.erase("start");
            expected.erase("update");
        }
        {
            SCOPED_TRACE(file + " emptied");
            readsAs(makeSection, FieldMap(), expected, file, "no values; every field read as its default",
                    "");
        }
        for (const auto& [key, value] : defaults)
        {
            SCOPED_TRACE(file + " " + key);
            FieldMap edited = defaults;
            edited.erase(key);
            readsAs(makeSection, edited, expected, file, "keys missing, read as the default: ", key);
            if (!value.is<double>() || rangeOf(file, key, defaults).kind == Kind::Float)
                continue;
            edited = defaults;
            edited[key] = picojson::value(value.get<double>() + 0.5);
            readsAs(makeSection, edited, defaults, file,
                    "fractions in whole-number fields, read as their whole part: ", key);
        }
    }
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
                EXPECT_TRUE(savefieldranges::holds(rangeOf(file, key, fields), number))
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

// One section's numbers per run, so that each stays short on a slow machine.
class EditedSectionRulesTest : public EditedSaveRulesTest, public ::testing::WithParamInterface<size_t>
{
};

// Each numeric field of a section (every record of it at once) at each extreme and just outside its range,
// read by a new start and run through the rules that use it. The rules only read and change what is in
// memory: the stored game stays as the fixture saved it, but for the edited section, put back after each
// case.
TEST_P(EditedSectionRulesTest, EveryEditedNumberRunsThroughTheRulesThatUseIt)
{
    {
        const Make& makeSection = kSections[GetParam()];
        Section reference(makeSection());
        const std::string file = reference->getFileName();
        FieldMap stored;
        ASSERT_EQ(savedatatext::decode(userDefault(file), stored), savedatatext::DecodeResult::Ok) << file;
        std::vector<std::string> names;
        std::vector<std::vector<double>> numbers;
        for (const auto& [key, value] : stored)
        {
            uint32_t id = 0;
            const std::string name = baseKey(key, &id);
            if (value.is<double>() && std::find(names.begin(), names.end(), name) == names.end())
            {
                names.push_back(name);
                numbers.emplace_back(std::begin(kExtremes), std::end(kExtremes));
                numbers.back().push_back(savefieldranges::justPast(rangeOf(file, key, stored)));
            }
        }
        for (size_t n = 0; n < names.size(); ++n)
        {
            const std::string& name = names[n];
            for (const double number : numbers[n])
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

INSTANTIATE_TEST_SUITE_P(EachSection, EditedSectionRulesTest,
                         ::testing::Range(size_t(0), std::size(kSections)),
                         [](const ::testing::TestParamInfo<size_t>& info)
                         {
                             Section section(kSections[info.param]());
                             const std::string file = section->getFileName();
                             return file.substr(0, file.find('.'));
                         });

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
