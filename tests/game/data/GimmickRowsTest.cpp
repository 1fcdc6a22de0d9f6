// The gimmick rows against the kinds' names, the master tables that refer to gimmicks, and the kinds without
// a row. Their art is checked against the built resource root in tests/game/assets, their letters through the
// map builder in tests/tools/mapbuild, and the kinds on the nine maps in tests/game/maps.
#include "game/data/CDatabaseGameParameter.h"
#include "game/data/CDatabaseRummyMission.h"
#include "game/data/CDatabaseUpgrade.h"
#include "game/data/CGimmickRow.h"
#include "game/data/CMapData.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{

TEST(GimmickRows, EveryNamedKindHasItsRow)
{
    const struct
    {
        uint32_t kind;
        const char* name;
        char letter;
        bool big;
    } kinds[] = {
        {GimmickKind::kRock, "rock", 'r', false},         {GimmickKind::kBigRock, "big_rock", 'R', true},
        {GimmickKind::kIce, "ice", 'i', false},           {GimmickKind::kBigIce, "big_ice", 'I', true},
        {GimmickKind::kMagma, "magma", 'm', false},       {GimmickKind::kBigMagma, "big_magma", 'M', true},
        {GimmickKind::kTreasure, "treasure", 't', false},
    };
    EXPECT_EQ(kGimmickKindCount, sizeof(kinds) / sizeof(kinds[0])) << "a row without a name in GimmickKind";
    for (const auto& k : kinds)
    {
        SCOPED_TRACE(k.name);
        const CGimmickRow* row = gimmickrows::find(k.kind);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->kind, k.kind);
        EXPECT_STREQ(row->name, k.name);
        EXPECT_EQ(row->letter, k.letter);
        EXPECT_EQ(row->big, k.big);
        EXPECT_EQ(gimmickrows::findByName(k.name), row);
        EXPECT_EQ(gimmickrows::findByLetter(k.letter), row);
    }
}

TEST(GimmickRows, NamesLettersAndMissionTypesAreOneRowEach)
{
    std::set<std::string> names;
    std::set<char> letters;
    std::set<MissionKind> missionTypes;
    for (const CGimmickRow& row : kGimmickRows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(names.insert(row.name).second) << "name used twice";
        // '.' is an empty cell, 's' and 'b' the water works of the map builder's grid.
        EXPECT_TRUE(std::string(".sb").find(row.letter) == std::string::npos) << "letter taken";
        EXPECT_TRUE(letters.insert(row.letter).second) << "letter used twice";
        if (row.missionType != MissionKind::kNone)
        {
            EXPECT_TRUE(missionTypes.insert(row.missionType).second) << "mission type used twice";
            EXPECT_EQ(gimmickrows::findByMissionType(row.missionType), &row);
        }
        EXPECT_STRNE(row.verb, "");
        EXPECT_STRNE(row.image, "");
        EXPECT_LT(unsigned(row.breakEffect), unsigned(MapEffectKinds::kKindCount));
    }
}

// The master tables name gimmick kinds by mission type and by the ability that clears them: each must lead
// to a row, and each row's ability must be one the player can unlock.
TEST(GimmickRows, MasterTablesReferToRowsAndRowsToAbilities)
{
    CDatabaseRummyMission missions;
    std::set<MissionKind> counted;
    for (const CRummyMissionData& mission : missions.getDataList())
    {
        // The kinds from rocks to big ice count cleared gimmicks of one kind.
        if (mission.type >= MissionKind::kRocks && mission.type <= MissionKind::kBigIce)
        {
            EXPECT_NE(gimmickrows::findByMissionType(mission.type), nullptr) << "mission " << mission.id;
            counted.insert(mission.type);
        }
    }
    EXPECT_EQ(counted.size(), 6u) << "the master data counts every kind but the chest";

    CDatabaseUpgrade upgrades;
    for (const CGimmickRow& row : kGimmickRows)
    {
        SCOPED_TRACE(row.name);
        if (row.kind == GimmickKind::kTreasure)
        {
            EXPECT_EQ(row.breaker, AbilityKind::kNone) << "a chest opens without an ability";
            continue;
        }
        EXPECT_NE(row.breaker, AbilityKind::kNone);
        EXPECT_FALSE(upgrades.getDataListByKind(row.breaker).empty()) << "no upgrade unlocks it";
    }
}

TEST(GimmickRows, AKindWithoutARowIsNoGimmick)
{
    CDatabaseGameParameter parameters;
    for (uint32_t kind : {0u, kGimmickKindCount + 1, 4000000000u})
    {
        SCOPED_TRACE(kind);
        EXPECT_EQ(gimmickrows::find(kind), nullptr);
        EXPECT_EQ(parameters.getGimmickStaminaCost(kind), 0u);
        CMapData cell;
        cell.gimmickType = kind;
        cell.isTreasureVisible = true;
        EXPECT_EQ(cell.getActiveGimmickImageName(), "");
    }
    EXPECT_EQ(gimmickrows::findByName("lava"), nullptr);
    EXPECT_EQ(gimmickrows::findByLetter('.'), nullptr);
    EXPECT_EQ(gimmickrows::findByMissionType(MissionKind::kNone), nullptr);
    EXPECT_EQ(gimmickrows::findByMissionType(MissionKind::kGreenCells), nullptr);
}

TEST(GimmickRows, AChestShowsItsHiddenFrameUntilSeen)
{
    CMapData chest;
    chest.gimmickType = GimmickKind::kTreasure;
    EXPECT_EQ(chest.getActiveGimmickImageName(), "gimmick_treasure_2.png");
    chest.isTreasureVisible = true;
    EXPECT_EQ(chest.getActiveGimmickImageName(), "gimmick_treasure_1.png");
    CMapData rock;
    rock.gimmickType = GimmickKind::kBigRock;
    EXPECT_EQ(rock.getActiveGimmickImageName(), "gimmick_rock_big.png");
}

} // namespace
