// The current map is the player's: a stored number this install has no map for is played as map 1 for the
// run and kept as stored, until the player travels.
#include "RulesTestSupport.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

using savedatatest::RulesFixture;
using FieldMap = CSavedataBase::FieldMap;

// A world of two maps, all land; the lines the game logs.
class CurrentMapTest : public RulesFixture
{
protected:
    void SetUp() override
    {
        RulesFixture::SetUp();
        engine::setLogForwarder([this](const std::string& line) { mLog.push_back(line); });
        makeWorld(2);
    }
    void TearDown() override
    {
        engine::setLogForwarder(nullptr);
        RulesFixture::TearDown();
    }

    long countLog(const std::string& part) const
    {
        return std::count_if(mLog.begin(), mLog.end(),
                             [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }

    // "map" of user.dat as its file and its user-defaults copy hold it (NaN when unreadable).
    double storedMapInFile() { return mapOf(readFile(path("user.dat"))); }
    double storedMapInDefaults() { return mapOf(userDefault("user.dat")); }
    static double mapOf(const std::string& text)
    {
        FieldMap fields;
        if (savedatatext::decode(text, fields) != savedatatext::DecodeResult::Ok)
            return NAN;
        const auto found = fields.find("map");
        return found != fields.end() && found->second.is<double>() ? found->second.get<double>() : NAN;
    }

    std::vector<std::string> mLog;
};

TEST_F(CurrentMapTest, AStoredMapOfThisInstallIsPlayedAndAnyOtherPlaysMapOneWithoutChangingTheSave)
{
    const struct
    {
        uint32_t stored;
        unsigned played;
    } cases[] = {
        {1, 1}, {2, 2}, {0, 1}, {3, 1}, {7, 1}, {std::numeric_limits<uint32_t>::max(), 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        user()->setMap(c.stored);
        ASSERT_TRUE(data().save(false));
        EXPECT_EQ(data().getPlayedMapNo(), c.played);
        EXPECT_EQ(user()->getMap(), c.stored);
        EXPECT_FALSE(user()->isDirty());
    }
}

// The rules of the current map act on the map played.
TEST_F(CurrentMapTest, TheRulesOfTheCurrentMapActOnMapOneWhileTheStoredMapCannotBePlayed)
{
    user()->setMap(7);
    setGreen(1, 2, 3);
    EXPECT_TRUE(data().canGreen(cellOf(1, 2, 2)));
    const CSavedataUtility::GreenedCells greened = data().greenCell(cellOf(1, 2, 2));
    ASSERT_EQ(greened.count, 1u);
    EXPECT_EQ(greened.cells[0].mapNo, 1u);
    EXPECT_TRUE(isGreen(1, 2, 2));
    EXPECT_EQ(user()->getMap(), 7u);
}

TEST_F(CurrentMapTest, AStoredMapSevenIsReadAndWrittenBackAsSevenUntilThePlayerTravels)
{
    user()->setMap(7);
    ASSERT_TRUE(data().save(true));
    mLog.clear();

    newSave();
    EXPECT_EQ(user()->getMap(), 7u);
    EXPECT_FALSE(user()->isDirty()) << "the load corrected nothing";
    EXPECT_EQ(countLog("brought into range"), 0);
    EXPECT_TRUE(mReports.empty());
    EXPECT_EQ(data().getPlayedMapNo(), 1u);

    // Playing on marks the user section dirty; the save writes the stored map as it was read.
    user()->addExp(1);
    ASSERT_TRUE(data().save(false));
    EXPECT_EQ(storedMapInFile(), 7.0);
    EXPECT_EQ(storedMapInDefaults(), 7.0);

    // Travel is the one change of the stored map.
    user()->setMap(2);
    EXPECT_TRUE(user()->isDirty());
    EXPECT_EQ(data().getPlayedMapNo(), 2u);
    ASSERT_TRUE(data().save(false));
    EXPECT_EQ(storedMapInFile(), 2.0);
    EXPECT_EQ(storedMapInDefaults(), 2.0);
}

// Frame after frame asks for the current map: a stored number that cannot be played is told once.
TEST_F(CurrentMapTest, AMapThatCannotBePlayedIsLoggedOncePerStoredNumber)
{
    const std::string seven = "map 7 is not in this install; playing map 1";
    const std::string zero = "map 0 is not in this install; playing map 1";
    user()->setMap(7);
    for (int frame = 0; frame < 100; ++frame)
        data().getPlayedMapNo();
    EXPECT_EQ(countLog(seven), 1);

    user()->setMap(0);
    for (int frame = 0; frame < 100; ++frame)
        data().getPlayedMapNo();
    EXPECT_EQ(countLog(zero), 1);

    user()->setMap(2);
    for (int frame = 0; frame < 100; ++frame)
        data().getPlayedMapNo();
    EXPECT_EQ(countLog("is not in this install"), 2);
}

} // namespace
