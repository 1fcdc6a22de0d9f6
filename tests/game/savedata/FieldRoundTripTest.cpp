/*
 * Checks that every section of the save data reads back exactly the fields it writes. Each entry
 * of kSections is built, its default fields are taken, and each is moved to another value the
 * section will accept. The changed fields are read in, saved, and loaded into new sections, once
 * from the file alone and once from the user-defaults copy alone. The range helpers say whether a
 * number is an id, a choice or a plain number, and for plain numbers the section itself is asked
 * how much it keeps.
 */
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseMap.h"
#include "game/savedata/CSavedataAccount.h"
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
#include "game/savedata/CSavedataRummyMission.h"
#include "game/savedata/CSavedataShrine.h"
#include "game/savedata/CSavedataTemple.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataVillage.h"

#include "SavedataTestSupport.h"
#include "support/SaveFieldRanges.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace
{

using savedatatest::fieldsOf;
using savedatatest::SavedataFixture;
using savedatatest::Section;
using FieldMap = CSavedataBase::FieldMap;

struct SectionCase
{
    const char* name;
    // Builds a new section at each call, so the test can hold several of one kind side by side
    // without shared state.
    std::function<CSavedataBase*()> make;
};

// Only works for sections with a default constructor; the map section takes a map number and so
// has its own lambda in kSections.
template <class T> SectionCase sectionCase(const char* name)
{
    return {name, [] { return new T(); }};
}

// Every slot holding an order, so that each of its fields has values to move to.
CSavedataBase* ordersInEverySlot()
{
    auto* orders = new CSavedataOrder();
    // Slot ids run from 1 to kSlotCount inclusive, not from 0.
    for (uint32_t id = 1; id <= CSavedataOrder::kSlotCount; ++id)
    {
        CSavedataOrder::Unit order = orders->getUnit(id);
        // The character and item tables must be loaded and hold at least one row, as front() on an
        // empty table is undefined.
        order.chara = CDatabase::sharedDatabaseMapCharacter()->getRows().front().id;
        order.item = CDatabase::sharedDatabaseItem()->getRows().front().id;
        // changedFields moves plain numbers upwards, so starting at the low end leaves them room
        // to move.
        order.quantity = CSavedataOrder::kFewestItems;
        order.exp = CSavedataOrder::kLeastExp;
        orders->setUnit(order);
    }
    return orders;
}

// Holds functions rather than finished sections, because this array is set up at static
// initialisation, before the fixture has run, while the order and map entries need database rows.
const SectionCase kSections[] = {
    sectionCase<CSavedataAccount>("account"),
    sectionCase<CSavedataAchievement>("achievement"),
    sectionCase<CSavedataCombo>("combo"),
    sectionCase<CSavedataConfig>("config"),
    sectionCase<CSavedataItem>("item"),
    sectionCase<CSavedataLog>("log"),
    {"map", [] { return new CSavedataMap(1); }},
    sectionCase<CSavedataMission>("mission"),
    {"order", ordersInEverySlot},
    sectionCase<CSavedataPowerSpot>("powerspot"),
    sectionCase<CSavedataQuest>("quest"),
    sectionCase<CSavedataRummyMission>("rummymission"),
    sectionCase<CSavedataShrine>("shrine"),
    sectionCase<CSavedataTemple>("temple"),
    sectionCase<CSavedataTime>("time"),
    sectionCase<CSavedataUpgrade>("upgrade"),
    sectionCase<CSavedataUser>("user"),
    sectionCase<CSavedataVillage>("village"),
};

// The largest number the section keeps in each field: what huge stored numbers read as. Ids and choices keep
// their defaults, so that the records they make stay whole.
FieldMap topsOf(const SectionCase& c, const FieldMap& defaults)
{
    // Needed only for its file name, by which rangeOf finds the range of a field.
    Section reference(c.make());
    const std::string file = reference->getFileName();
    FieldMap probe = defaults;
    for (auto& [key, value] : probe)
    {
        if (!value.is<double>())
            continue;
        // Only plain numbers are pushed to 1e300, far beyond what any integer type or a float can
        // hold, so what comes back is the section's own limit. A huge id or choice would name no
        // row or entry.
        const savefieldranges::Range range = savefieldranges::rangeOf(file, key, defaults);
        if (range.table == savefieldranges::Table::None && !range.choice)
            value = picojson::value(1e300);
    }
    Section section(c.make());
    section->readFields(probe);
    return fieldsOf(*section);
}

// Another row's id than the field's: the n-th row on from the table's start, round again.
double anotherRow(savefieldranges::Table table, double id, unsigned n)
{
    const std::vector<uint32_t> ids = savefieldranges::rowIdsOf(table);
    // With ids 3, 5, 8 and n = 4 the pick is index 1, id 5; if the field already holds 5, index 2
    // gives 8. The table needs at least one row for the modulo, and two for the id to change.
    const uint32_t picked = ids[n % ids.size()];
    return picked != id ? picked : ids[(n + 1) % ids.size()];
}

// Every field moved off its default, each number to its own small whole value (exact in a float too) within
// the field's range, a choice to another of its list and an id to another row.
FieldMap changedFields(const SectionCase& c, const FieldMap& defaults, const std::string& file)
{
    // Caps the move of plain numbers. A default of 0 in the field numbered 100 becomes 0 + 1 + 100
    // % 97 = 4, or 2 if the section keeps no more than 2.
    const FieldMap tops = topsOf(c, defaults);
    FieldMap changed;
    unsigned n = 0;
    for (const auto& [key, value] : defaults)
    {
        // Numbering from 1 gives neighbouring fields different steps, so two fields mixed up in
        // reading or writing tend to show as a mismatch.
        ++n;
        const savefieldranges::Range range =
            value.is<double>() ? savefieldranges::rangeOf(file, key, defaults) : savefieldranges::Range{};
        if (value.is<bool>())
            changed[key] = picojson::value(!value.get<bool>());
        else if (value.is<double>() && range.table != savefieldranges::Table::None)
            changed[key] = picojson::value(anotherRow(range.table, value.get<double>(), n));
        else if (value.is<double>() && range.choice)
        {
            // Choices run from 0 to cap inclusive, hence cap + 1 of them. With cap 3 and value 1,
            // n = 5 gives 7 mod 4 = 3. With n = 3 the sum 5 wraps back to 1, so the fallback takes
            // the next choice, 2.
            const double count = range.cap + 1;
            const double other = std::fmod(value.get<double>() + 1.0 + (n % 97), count);
            changed[key] = picojson::value(
                other != value.get<double>() ? other : std::fmod(value.get<double>() + 1.0, count));
        }
        else if (value.is<double>())
            changed[key] = picojson::value(
                std::min(std::floor(value.get<double>()) + 1.0 + (n % 97), tops.at(key).get<double>()));
        else if (value.is<std::string>())
            changed[key] = picojson::value(value.get<std::string>() + "守护者" + std::to_string(n));
        else
            ADD_FAILURE() << key << " holds a kind no section stores";
    }
    return changed;
}

// A small map of land and sea so the map section has cells to store.
class FieldRoundTripTest : public SavedataFixture
{
protected:
    void SetUp() override
    {
        SavedataFixture::SetUp();
        // The first function selects the map numbers to load and the second builds each selected
        // map.
        const unsigned loaded = CDatabase::sharedInstance()->loadMaps(
            [](unsigned mapNo) { return mapNo == 1; },
            [](unsigned mapNo)
            {
                auto map = std::make_shared<CDatabaseMap>();
                map->mMapNo = mapNo;
                map->mMapSize = engine::Size(3.0f, 2.0f);
                for (uint32_t id = 1; id <= 6; ++id)
                {
                    CMapData cell;
                    cell.id = id;
                    // Ids count from 1 row by row over three columns: id 5 lands at (4 % 3, 4 / 3)
                    // = (1, 1). Odd ids are land, so both kinds of cell occur.
                    cell.gridPoint =
                        engine::Vec2(static_cast<float>((id - 1) % 3), static_cast<float>((id - 1) / 3));
                    cell.isLand = id % 2 == 1;
                    map->mMapDataList.push_back(cell);
                }
                return map;
            });
        ASSERT_EQ(loaded, 1u);
    }

    void TearDown() override
    {
        // The database is shared beyond this test. The filter selects no map, so there is nothing
        // to build and the builder can be null.
        CDatabase::sharedInstance()->loadMaps([](unsigned) { return false; }, nullptr);
        SavedataFixture::TearDown();
    }
};

TEST_F(FieldRoundTripTest, EveryFieldOfEverySectionSurvivesASaveAndALoad)
{
    for (const SectionCase& c : kSections)
    {
        SCOPED_TRACE(c.name);
        Section section(c.make());
        const FieldMap defaults = fieldsOf(*section);
        // With no fields, the loops and comparisons below would pass without checking anything.
        ASSERT_FALSE(defaults.empty());
        const FieldMap changed = changedFields(c, defaults, section->getFileName());
        const FieldMap tops = topsOf(c, defaults);
        for (const auto& [key, value] : changed)
        {
            // A field whose range holds only its default (the map, with one map in the world) stays.
            if (tops.at(key) != defaults.at(key))
                EXPECT_NE(value, defaults.at(key)) << key;
        }

        // Compared before saving, so a failure here points at the mapping of fields and not at the
        // storage.
        section->readFields(changed);
        EXPECT_EQ(fieldsOf(*section), changed) << "a field is read into something it is not written from";
        ASSERT_TRUE(section->save(true));

        // Read back from the file alone, then from the user-defaults copy alone.
        const std::string file = section->getFileName();
        // Must be fetched before the entry is overwritten, since the second load needs it back.
        const std::string copy = userDefault(file);
        setUserDefault(file, "");
        Section fromFile(c.make());
        ASSERT_TRUE(fromFile->load());
        EXPECT_EQ(fieldsOf(*fromFile), changed);

        // The copy returns before the file goes, which leaves it as the only source for the next
        // load.
        setUserDefault(file, copy);
        std::remove(path(file).c_str());
        Section fromCopy(c.make());
        ASSERT_TRUE(fromCopy->load());
        EXPECT_EQ(fieldsOf(*fromCopy), changed);
        EXPECT_EQ(fromCopy->makeStoredText(), section->makeStoredText());
    }
}

} // namespace
