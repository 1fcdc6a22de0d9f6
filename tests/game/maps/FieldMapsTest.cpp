// The nine built field maps against the map rules, the master tables and the greening rules: every map is
// 40 x 30 with a desert tile under every land or object cell, every settlement, ruin, shrine, mission target
// and character position of the tables stands on its map, and a player starting from the start village
// reaches every cell, gimmick and object, and every rank threshold, by greening alone.
#include "engine/platform/FileUtils.h"
#include "engine/scene/TMXLayer.h"
#include "engine/scene/TMXTiledMap.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseGameParameter.h"
#include "game/data/CDatabaseMap.h"
#include "game/data/CDatabaseMapCharacter.h"
#include "game/data/CDatabasePowerSpot.h"
#include "game/data/CDatabaseRummyMission.h"
#include "game/data/CDatabaseVillage.h"
#include "game/data/CGimmickRow.h"
#include "game/field/CFieldMap.h"
#include "tests/support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace engine;

namespace
{

// Cells are stored row by row, so cell (x, y) has list index x + y * kWidth: (3, 2) is index 83
// and carries id 84. The tests index their own per-cell arrays with id - 1.
constexpr int kWidth = 40;
constexpr int kHeight = 30;
// Maps are numbered from 1 to kMaps, which is why the arrays hold kMaps + 1 entries and slot 0
// stays empty.
constexpr unsigned kMaps = 9;

// A type without a row counts as not big, so an unknown type gets its own failure in the map rules
// instead of a null dereference here.
bool isBig(uint32_t type)
{
    const CGimmickRow* row = gimmickrows::find(type);
    return row != nullptr && row->big;
}

// Loads the nine maps anew for each test, so no test sees what another one did to them.
class FieldMapsTest : public qxtest::HeadlessAppTest
{
protected:
    // A fatal failure in SetUp keeps gtest from running the test body, so the tests may use
    // maps[1] to maps[9] without null checks.
    void SetUp() override
    {
        qxtest::HeadlessAppTest::SetUp();
        // The maps are asked for by bare file name below, so the built assets have to be on the
        // search path first.
        FileUtils::getInstance()->setSearchPaths({QX_BUILT_ASSETS});
        for (unsigned m = 1; m <= kMaps; ++m)
        {
            TMXTiledMap* tiledMap = TMXTiledMap::create("map_" + std::to_string(m) + ".tmx");
            ASSERT_NE(tiledMap, nullptr) << "map " << m;
            maps[m] = std::make_unique<CDatabaseMap>();
            ASSERT_TRUE(maps[m]->loadFromTiledMap(m, tiledMap)) << "map " << m;
            TMXLayer* desert = tiledMap->getLayer("砂漠");
            ASSERT_NE(desert, nullptr) << "map " << m;
            // Filled in the order of mMapDataList, so the tile of a cell is found again at c.id -
            // 1.
            for (const CMapData& cell : maps[m]->mMapDataList)
                desertTile[m].push_back(desert->getTileGIDAt(cell.gridPoint));
        }
    }

    const CMapData& cell(unsigned m, int x, int y) const
    {
        return maps[m]->mMapDataList[static_cast<size_t>(x + y * kWidth)];
    }

    CDatabase database;
    std::array<std::unique_ptr<CDatabaseMap>, kMaps + 1> maps;
    // Tile ids of the desert layer, one per cell. In a TMX layer, 0 means that the cell has no
    // tile.
    std::array<std::vector<uint32_t>, kMaps + 1> desertTile;
};

// Checks the fields of each cell against one another. The cell checks are not fatal, so a single
// run reports all broken cells, each with its map and position from the trace.
TEST_F(FieldMapsTest, EveryMapKeepsTheMapRules)
{
    for (unsigned m = 1; m <= kMaps; ++m)
    {
        const CDatabaseMap& map = *maps[m];
        // Fatal, because the fixed 40 x 30 arithmetic of the later checks means nothing on a map
        // of another size.
        ASSERT_EQ(map.mMapSize.width, kWidth);
        ASSERT_EQ(map.mMapSize.height, kHeight);
        EXPECT_EQ(map.mTileSize.width, 16.0f);
        for (const CMapData& c : map.mMapDataList)
        {
            const int x = static_cast<int>(c.gridPoint.x), y = static_cast<int>(c.gridPoint.y);
            SCOPED_TRACE("map " + std::to_string(m) + " cell (" + std::to_string(x) + ", " +
                         std::to_string(y) + ")");
            // The rule holds in both directions: a cell that is neither land nor object must not
            // have a desert tile.
            if (c.isLand || c.objectType != 0)
            {
                EXPECT_NE(desertTile[m][c.id - 1], 0u) << "no desert tile";
            }
            else
            {
                EXPECT_EQ(desertTile[m][c.id - 1], 0u) << "desert tile off the land";
            }
            // A big gimmick reaches one column to the right of its anchor and one row below it, so
            // the last allowed anchor is (38, 28). Its other cells may lie on column 39 or row 29,
            // hence the test for the anchor.
            if (c.isAnchor && isBig(c.gimmickType))
            {
                EXPECT_TRUE(x < kWidth - 1 && y < kHeight - 1) << "big gimmick on the last column or row";
            }
            // World greens each cell a gimmick covers without asking whether it is land, so the
            // playthrough further down relies on this rule.
            if (c.gimmickType != 0 || c.springBridgeType != 0)
            {
                EXPECT_TRUE(c.isLand) << "gimmick off the land";
            }
            if (c.gimmickType != 0)
            {
                EXPECT_NE(gimmickrows::find(c.gimmickType), nullptr) << "gimmick kind without a row";
            }
            // Object cells are not land, so they stay out of the land total of the recovery rate,
            // and World has to handle them apart from land.
            if (c.objectType != 0)
            {
                EXPECT_TRUE(c.gimmickType == 0 && c.springBridgeType == 0 && !c.isLand)
                    << "an object shares its cell with land or a gimmick";
            }
            // A cell without a flag has flagType 0 and ends in the default case, where any other
            // unlisted number fails.
            switch (c.flagType)
            {
            // The flag belongs on the anchor; on one of the other cells of a big gimmick it fails.
            case 1:
                EXPECT_TRUE(c.isAnchor && c.gimmickType != 0) << "event flag off a gimmick's anchor";
                break;
            case 2:
                EXPECT_EQ(c.gimmickType, 7u) << "treasure flag off a chest";
                break;
            case 3:
                EXPECT_TRUE(c.isLand && !c.boardName.empty() && !c.boardText.empty()) << "board";
                break;
            case 4:
                EXPECT_TRUE(c.isLand) << "mission area off the land";
                break;
            case 5:
                EXPECT_EQ(m, 1u) << "tutorial flag off the first map";
                break;
            default:
                EXPECT_EQ(c.flagType, 0) << "unknown flag";
                break;
            }
            // The reverse of case 2: together the two checks make chests and treasure flags imply
            // each other, cell by cell.
            if (c.gimmickType == 7)
            {
                EXPECT_EQ(c.flagType, 2) << "chest without contents";
            }
            if (c.flagType == 2)
            {
                EXPECT_GT(c.treasureValue, 0);
            }
        }
        EXPECT_EQ(map.mMissingDesertTiles, 0u) << "map " << m;
        EXPECT_GE(map.getFlagMapData(3, 0).size(), 2u) << "map " << m << " has too few boards";
        EXPECT_GE(map.getFlagMapData(2, 0).size(), 1u) << "map " << m << " has no treasure";
    }
}

// Collects the object anchors of all maps into one index and compares it with the tables both
// ways: each row must be in the index, and the index must hold nothing more.
TEST_F(FieldMapsTest, EveryPlaceOfTheTablesStandsOnOneMap)
{
    std::map<std::pair<uint32_t, int>, unsigned> placedOn; // (object type, id) -> map
    // Type 0 and id 0 set no filter, and true asks for anchors, so an object of several cells is
    // entered once.
    for (unsigned m = 1; m <= kMaps; ++m)
        for (const CMapData& anchor : maps[m]->getObjectMapData(0, 0, true))
        {
            // emplace leaves an existing entry alone and reports false, so a second copy fails
            // here and the index keeps the first map.
            EXPECT_TRUE(placedOn.emplace(std::make_pair(anchor.objectType, anchor.objectId), m).second)
                << "object " << anchor.objectType << "/" << anchor.objectId << " placed twice";
        }

    for (const CVillageData& village : database.getDatabaseVillage()->getDataList())
    {
        // count() looks without inserting. operator[] would add a missing key and so distort the
        // size comparison further down.
        EXPECT_TRUE(placedOn.count(std::make_pair(ObjectKind::kVillage, static_cast<int>(village.id))))
            << "village " << village.id;
    }
    for (const CPowerSpotData& spot : database.getDatabasePowerSpot()->getDataList())
    {
        EXPECT_TRUE(placedOn.count(std::make_pair(ObjectKind::kPowerSpot, static_cast<int>(spot.id))))
            << "ruin " << spot.id;
    }
    for (int shrine = 1; shrine <= 4; ++shrine)
    {
        EXPECT_TRUE(placedOn.count(std::make_pair(ObjectKind::kShrine, shrine))) << "shrine " << shrine;
    }
    // With each row found and the keys unique, an equal size proves that there is no extra object;
    // a fifth shrine would make the index one larger. This has to run before the operator[]
    // lookups below, because they insert a missing key.
    EXPECT_EQ(placedOn.size(), database.getDatabaseVillage()->getDataList().size() +
                                   database.getDatabasePowerSpot()->getDataList().size() + 4)
        << "objects the tables do not know";
    // A missing key reads as map 0, which is no real map number, so an absent village fails just
    // like one on the wrong map.
    EXPECT_EQ(placedOn[std::make_pair(1u, 67)], 1u) << "the start village belongs on map 1";

    // The tutorial's eleven marked cells, once each, on map 1.
    for (unsigned step = 1; step <= 11; ++step)
    {
        EXPECT_EQ(maps[1]->getFlagMapData(5, step).size(), 1u) << "tutorial cell " << step;
    }

    // Every mission's target is on its own map, and there is enough of what it counts.
    for (unsigned m = 1; m <= kMaps; ++m)
    {
        const CDatabaseMap& map = *maps[m];
        // Counts anchors per gimmick type, so a big gimmick counts once however many cells it
        // covers. A type the map lacks reads as 0 through operator[].
        std::map<uint32_t, size_t> gimmicks;
        for (const CMapData& anchor : map.getGimmickMapData(0, true))
            ++gimmicks[anchor.gimmickType];
        const size_t land = map.getLandMapData().size();
        for (const CRummyMissionData& mission : database.getDatabaseRummyMission()->getDataListByMap(m))
        {
            SCOPED_TRACE("mission " + std::to_string(mission.id));
            // The same field is an amount for the missions that count something and an id or flag
            // number for those with a target; id is the signed form that the object keys need.
            const int id = static_cast<int>(mission.value);
            switch (mission.type)
            {
            case MissionKind::kGreenCells:
                EXPECT_GE(land, mission.value);
                break;
            case MissionKind::kRocks:
                EXPECT_GE(gimmicks[1], mission.value);
                break;
            case MissionKind::kBigRocks:
                EXPECT_GE(gimmicks[2], mission.value);
                break;
            case MissionKind::kMagma:
                EXPECT_GE(gimmicks[5], mission.value);
                break;
            case MissionKind::kBigMagma:
                EXPECT_GE(gimmicks[6], mission.value);
                break;
            case MissionKind::kIce:
                EXPECT_GE(gimmicks[3], mission.value);
                break;
            case MissionKind::kBigIce:
                EXPECT_GE(gimmicks[4], mission.value);
                break;
            case MissionKind::kVillage:
                EXPECT_EQ(placedOn[std::make_pair(ObjectKind::kVillage, id)], m);
                break;
            case MissionKind::kShrine:
                EXPECT_EQ(placedOn[std::make_pair(ObjectKind::kShrine, id)], m);
                break;
            case MissionKind::kPowerSpot:
                EXPECT_EQ(placedOn[std::make_pair(ObjectKind::kPowerSpot, id)], m);
                break;
            case MissionKind::kArea:
                EXPECT_FALSE(map.getFlagMapData(FlagKind::kMissionArea, mission.value).empty());
                break;
            case MissionKind::kEventGimmick:
                EXPECT_FALSE(map.getFlagMapData(FlagKind::kEventGimmick, mission.value).empty());
                break;
            // No target to look up: the greening test shows that the land, gimmicks and objects of
            // each map can be reached.
            case MissionKind::kWholeMap:
                break;
            // A mission type added to the table fails here until it gets a case of its own.
            default:
                ADD_FAILURE() << "unknown mission type " << unsigned(mission.type);
            }
        }
    }

    // Every map character has somewhere to stand, and every event character its gimmick.
    for (const CMapCharacterData& row : database.getDatabaseMapCharacter()->getDataList())
    {
        SCOPED_TRACE("map character " + std::to_string(row.id));
        // Fatal, since row.map indexes the array: 0 would reach the empty slot and 10 would run
        // past the end.
        ASSERT_GE(row.map, 1u);
        ASSERT_LE(row.map, kMaps);
        EXPECT_FALSE(maps[row.map]->getCharacterPositionMapData(row.point, nullptr).empty());
        for (const CMapData& position : maps[row.map]->getCharacterPositionMapData(row.point, nullptr))
        {
            EXPECT_TRUE(position.isLand) << "position off the land";
        }
        // Flag type 1 is the event flag, and row.gimmick is the number it must carry on the
        // character's own map.
        if (row.kind == MapCharacterKind::kEvent)
        {
            EXPECT_FALSE(maps[row.map]->getFlagMapData(1, row.gimmick).empty());
        }
    }
}

// The greening rules played out over the whole world: a land cell turns green next to a foothold (green
// land or a revived object), a gimmick clears once one of its cells touches a foothold, an object revives
// once one of its cells touches a green cell, and a green cell on a map edge greens the neighbour map's
// land cell across it. Areas open rank by rank.
class World
{
public:
    // Keeps a reference to the maps and copies nothing, so they must outlive this object.
    explicit World(const std::array<std::unique_ptr<CDatabaseMap>, kMaps + 1>& maps) : _maps(maps)
    {
        for (unsigned m = 1; m <= kMaps; ++m)
        {
            _green[m].assign(static_cast<size_t>(kWidth * kHeight), false);
            _cleared[m].assign(static_cast<size_t>(kWidth * kHeight), false);
        }
        // The opening revives the start village.
        _revived.insert({1u, 1u, 67});
    }

    // Greens what the maps open at that rank allow, until nothing more changes.
    void play(unsigned openMaps)
    {
        // Repeats whole sweeps until one changes nothing. This ends because marks are set and
        // never taken back. A later call with more maps goes on from the state reached so far.
        for (bool changed = true; changed;)
        {
            changed = false;
            // step() stands left of the || so that it runs for each cell; the other way round, the
            // first change would skip the rest of the sweep.
            for (unsigned m = 1; m <= openMaps; ++m)
                for (const CMapData& c : _maps[m]->mMapDataList)
                    changed = step(m, c) || changed;
        }
    }

    bool isGreen(unsigned m, const CMapData& c) const { return _green[m][c.id - 1]; }
    // A gimmick has a single mark in its anchor's slot, shared by the cells it covers. Ask this
    // for gimmick cells, since it reads c.anchor.
    bool isCleared(unsigned m, const CMapData& c) const { return _cleared[m][c.anchor->id - 1]; }
    // The key names the object and not the cell, so each part of an object gives the same answer.
    bool isRevived(unsigned m, const CMapData& c) const
    {
        return _revived.count({m, c.objectType, c.objectId}) != 0;
    }

    // The map's recovery rate with every revived town grown to its top level.
    float recoveryRate(unsigned m, const CDatabaseVillage& villages) const
    {
        const CDatabaseMap& map = *_maps[m];
        size_t land = 0, green = 0;
        for (const CMapData& c : map.getLandMapData())
        {
            ++land;
            green += isGreen(m, c) ? 1 : 0;
        }
        unsigned levels = 0, maxLevels = 0, count = 0, enabled = 0;
        // Settlements (type 1) weigh in by their top level, the other objects by their number.
        for (const CMapData& anchor : map.getObjectMapData(0, 0, true))
        {
            if (anchor.objectType == 1)
            {
                const unsigned maxLevel = villages.getData(static_cast<unsigned>(anchor.objectId)).maxLevel;
                maxLevels += maxLevel;
                // With top levels 3 and 5 and just the second town revived, the share becomes 5 /
                // 8.
                levels += isRevived(m, anchor) ? maxLevel : 0;
            }
            else
            {
                ++count;
                enabled += isRevived(m, anchor) ? 1 : 0;
            }
        }
        // The integer division cuts down to whole percent before the value becomes a float: 2
        // green of 3 land cells give 200 / 3 = 66, so 0.66. A map without land gives 0 instead of
        // dividing by zero.
        const float greenRate = land ? float(green * 100 / land) / 100.0f : 0.0f;
        const float villageRate = maxLevels ? float(levels) / float(maxLevels) : 0.0f;
        // On a map with settlements alone, the tenth for the other objects goes to them. With
        // green 0.66, settlements 1.0 and one of two other objects revived, the rate is 0.462 +
        // 0.2 + 0.05 = 0.712.
        return count == 0 ? 0.7f * greenRate + 0.3f * villageRate
                          : 0.7f * greenRate + 0.2f * villageRate + 0.1f * float(enabled) / float(count);
    }

private:
    bool isFoothold(unsigned m, const CMapData& c) const
    {
        return (c.isLand && isGreen(m, c)) || (c.objectType != 0 && isRevived(m, c));
    }

    // With footholdOnly set, green land or a revived object will do. Without it green land alone
    // counts, so a revived object cannot directly revive the one beside it.
    bool touches(unsigned m, const CMapData& c, bool footholdOnly) const
    {
        for (const CMapData& near : _maps[m]->getDataAroundGridPoint(c.gridPoint, 2))
            if (footholdOnly ? isFoothold(m, near) : isGreen(m, near))
                return true;
        return false;
    }

    // The maps form a 3 x 3 grid with 1 to 3 at the bottom and 7 to 9 at the top; row 0 is the top
    // row of a map. A corner cell can green two neighbours. The neighbour may still be closed: its
    // green cell then waits until play() includes that map.
    void green(unsigned m, const CMapData& c)
    {
        _green[m][c.id - 1] = true;
        const int x = static_cast<int>(c.gridPoint.x), y = static_cast<int>(c.gridPoint.y);
        // Sets the mark directly instead of calling green(), so the spread stops at the
        // neighbour's edge cell and goes on from there in the neighbour's own sweep.
        auto copy = [&](unsigned n, int nx, int ny)
        {
            const CMapData& across = _maps[n]->mMapDataList[static_cast<size_t>(nx + ny * kWidth)];
            if (across.isLand)
                _green[n][across.id - 1] = true;
        };
        // Maps 1, 4 and 7 have nothing to their left. Cell (0, 12) of map 5 greens (39, 12) of map
        // 4.
        if (x == 0 && m % 3 != 1)
            copy(m - 1, kWidth - 1, y);
        if (x == kWidth - 1 && m % 3 != 0)
            copy(m + 1, 0, y);
        // One map up is m + 3: cell (10, 0) of map 2 greens (10, 29) of map 5. Maps 7 to 9 have
        // nothing above them.
        if (y == 0 && m <= 6)
            copy(m + 3, x, kHeight - 1);
        if (y == kHeight - 1 && m >= 4)
            copy(m - 3, x, 0);
    }

    // Applies the one rule that fits c and reports whether anything changed, which tells play()
    // when to stop. Objects come first, because their cells are not land and would drop out at the
    // land test.
    bool step(unsigned m, const CMapData& c)
    {
        if (c.objectType != 0)
        {
            if (isRevived(m, c))
                return false;
            // Looks around all cells of the object and not just c, so a green cell beside any part
            // revives the whole.
            for (const CMapData& part : _maps[m]->getObjectMapData(c.objectType, c.objectId, false))
                if (touches(m, part, false))
                {
                    _revived.insert({m, c.objectType, c.objectId});
                    return true;
                }
            return false;
        }
        if (!c.isLand || isGreen(m, c))
            return false;
        if (c.gimmickType != 0 && !isCleared(m, c))
        {
            // The gimmick is tested as a group too, but here a revived object is enough, as it is
            // for plain land.
            for (const CMapData& part : _maps[m]->getGimmickMapData(c.groupNo, false))
                if (touches(m, part, true))
                {
                    _cleared[m][c.anchor->id - 1] = true;
                    // Goes through green(), so a gimmick on the map's edge also carries the green
                    // across to the neighbour.
                    for (const CMapData& covered : _maps[m]->getGimmickMapData(c.groupNo, false))
                        green(m, covered);
                    return true;
                }
            return false;
        }
        if (!touches(m, c, true))
            return false;
        green(m, c);
        return true;
    }

    const std::array<std::unique_ptr<CDatabaseMap>, kMaps + 1>& _maps;
    std::array<std::vector<bool>, kMaps + 1> _green;
    std::array<std::vector<bool>, kMaps + 1> _cleared;
    std::set<std::tuple<unsigned, uint32_t, int>> _revived;
};

// One world is kept through all ranks, so each rank starts from what the ranks before it made
// green.
TEST_F(FieldMapsTest, GreeningFromTheStartVillageReachesEveryPlaceAndEveryRank)
{
    const CDatabaseGameParameter& parameters = *database.getDatabaseGameParameter();
    const CDatabaseVillage& villages = *database.getDatabaseVillage();
    World world(maps);
    // Rank r opens every map whose open rank is at most r; leaving the rank needs the recovery rate of
    // map r + 1 (the mean of all maps from rank 9 on).
    for (unsigned rank = 0; rank <= kMaps; ++rank)
    {
        // Counts up from map 1 and stops at the first map that is still closed, so a later map
        // cannot open ahead of an earlier one.
        unsigned open = 0;
        while (open < kMaps && parameters.getMapOpenRank(open + 1, false) <= rank)
            ++open;
        // Map rank + 1 must be open, or its recovery rate could not be earned. At rank 9 the
        // minimum caps the demand at the nine maps there are.
        ASSERT_GE(open, std::min(rank + 1, kMaps));
        world.play(open);
        float rate = 0.0f;
        if (rank + 1 <= kMaps)
            rate = world.recoveryRate(rank + 1, villages);
        else
        {
            for (unsigned m = 1; m <= kMaps; ++m)
                rate += world.recoveryRate(m, villages) / float(kMaps);
        }
        // The small allowance absorbs float rounding, for example when nine ninths add up to
        // slightly less than 1.
        EXPECT_GE(rate + 1e-4f, parameters.getRankUpRecoveryRate(rank))
            << "rank " << rank << " is a dead end";
    }
    // Nine maps are open from rank 8 on, so whatever is still unmarked here cannot be reached by
    // greening at all.
    for (unsigned m = 1; m <= kMaps; ++m)
        for (const CMapData& c : maps[m]->mMapDataList)
        {
            SCOPED_TRACE("map " + std::to_string(m) + " cell (" + std::to_string(int(c.gridPoint.x)) + ", " +
                         std::to_string(int(c.gridPoint.y)) + ")");
            if (c.isLand)
            {
                EXPECT_TRUE(world.isGreen(m, c)) << "land out of reach";
            }
            if (c.gimmickType != 0)
            {
                EXPECT_TRUE(world.isCleared(m, c)) << "gimmick out of reach";
            }
            if (c.objectType != 0)
            {
                EXPECT_TRUE(world.isRevived(m, c)) << "object out of reach";
            }
        }
}

// The tutorial leads from the start village through its eleven marked cells one by one, each greenable
// when its turn comes, and ends beside the small village the guide asks to revive next.
TEST_F(FieldMapsTest, TheTutorialPathIsGreenableStepByStep)
{
    // Keeps its own set of green cells instead of a World, because World greens everything in
    // reach and would hide a marked cell that comes too early.
    const CDatabaseMap& map = *maps[1];
    std::set<uint32_t> green;
    std::set<int> revived{67};
    // Captures by reference, so it sees the cells that earlier steps added.
    auto foothold = [&](const CMapData& c)
    { return (c.isLand && green.count(c.id)) || (c.objectType == 1 && revived.count(c.objectId)); };
    for (unsigned step = 1; step <= 11; ++step)
    {
        const std::vector<CMapData> marked = map.getFlagMapData(5, step);
        ASSERT_EQ(marked.size(), 1u);
        const CMapData& cell = marked.front();
        // A cell under a gimmick would have to be cleared first, which is more than plain
        // greening.
        EXPECT_TRUE(cell.isLand && cell.gimmickType == 0) << "step " << step;
        bool reachable = false;
        for (const CMapData& near : map.getDataAroundGridPoint(cell.gridPoint, 2))
            reachable = reachable || foothold(near);
        EXPECT_TRUE(reachable) << "marked cell " << step << " cannot be greened in its turn";
        // Added even if the check failed, so one unreachable cell does not make the steps after it
        // fail too.
        green.insert(cell.id);
    }
    bool villageNext = false;
    // Id 0 lists the cells of each settlement on the map. The start village is skipped below,
    // since it is already revived.
    for (const CMapData& part : map.getObjectMapData(1, 0, false))
    {
        if (part.objectId == 67 ||
            database.getDatabaseVillage()->getData(unsigned(part.objectId)).type != VillageKind::kVillage)
            continue;
        // Reviving asks for a green cell nearby and not for any foothold, as in World.
        for (const CMapData& near : map.getDataAroundGridPoint(part.gridPoint, 2))
            villageNext = villageNext || green.count(near.id);
    }
    EXPECT_TRUE(villageNext) << "no small village can be revived after the marked cells";
}

// The map opens at its start position (its bottom-left corner at the screen's left edge, 120 points up, at
// the starting zoom) while the guide asks for the desert around the start village: the village and every
// marked cell stand wholly on screen there, below the HUD's top row (136 points) with the banner above it,
// so the first tap needs no scrolling.
TEST_F(FieldMapsTest, TheStartVillageAndEveryMarkedCellAreInViewWhereTheMapOpens)
{
    const CDatabaseMap& map = *maps[1];
    constexpr float kHudTopRow = 136.0f;
    const float side = map.mTileSize.width * CFieldMap::kStartScale;
    const float top = getWindowHeight() - kHudTopRow - 100.0f;
    // Puts the map's left edge at x 0 and its bottom at kBottomLimit. Grid rows count from the top
    // while screen heights count from the bottom, so y is flipped: row 29 starts at the limit
    // itself and row 0 lies 29 sides above it.
    auto inView = [&](const CMapData& c)
    {
        const float left = c.gridPoint.x * side;
        const float bottom = CFieldMap::kBottomLimit + (float(kHeight) - 1.0f - c.gridPoint.y) * side;
        return left >= 0.0f && left + side <= getDesignWidth() && bottom >= CFieldMap::kBottomLimit &&
               bottom + side <= top;
    };
    const std::vector<CMapData> village = map.getObjectMapData(1, 67, false);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(village.empty());
    for (const CMapData& part : village)
    {
        EXPECT_TRUE(inView(part)) << "start village cell (" << part.gridPoint.x << ", " << part.gridPoint.y
                                  << ")";
    }
    for (unsigned step = 1; step <= 11; ++step)
    {
        // A step without a marked cell passes here; the test of the tables demands exactly one for
        // each step.
        for (const CMapData& marked : map.getFlagMapData(5, step))
        {
            EXPECT_TRUE(inView(marked)) << "marked cell " << step << " at (" << marked.gridPoint.x << ", "
                                        << marked.gridPoint.y << ")";
        }
    }
}

} // namespace
