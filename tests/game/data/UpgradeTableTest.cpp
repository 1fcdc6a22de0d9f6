/*
 * Checks the upgrade table and the power spot table, which share AbilityKind as the key of their
 * lists. For upgrades it verifies the order of levels, the match between the enum and the kind
 * names in the data, and sample rows with their preconditions. For power spots it verifies which
 * abilities occur and which rows belong to them. Each test builds its own tables and only reads
 * them.
 */
#include "game/data/CDatabasePowerSpot.h"
#include "game/data/CDatabaseUpgrade.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace
{

TEST(UpgradeTable, KindsListTheirLevelsInOrder)
{
    CDatabaseUpgrade upgrades;
    ASSERT_EQ(upgrades.getCount(), 67u);
    const auto stamina = upgrades.getDataListByKind(AbilityKind::kStaminaMax);
    ASSERT_EQ(stamina.size(), 9u);
    for (unsigned i = 0; i < 9; ++i)
    {
        // Levels sit on consecutive ids and each requires the one before: i = 8 is id 32, level 9,
        // rank 8, precondition 31. The first level has no predecessor in its kind and requires
        // upgrade 8 instead.
        EXPECT_EQ(stamina[i].id, 24 + i);
        EXPECT_EQ(stamina[i].level, i + 1);
        EXPECT_EQ(stamina[i].openRank, i);
        EXPECT_EQ(stamina[i].precondition, i == 0 ? 8u : 23 + i);
    }
    EXPECT_EQ(stamina.back().cost, 15u);
    EXPECT_EQ(stamina.back().name, "提升体力 Lv.9");
    EXPECT_TRUE(upgrades.getDataListByKind(AbilityKind(23)).empty());
    EXPECT_TRUE(upgrades.getDataListByKind(AbilityKind::kNone).empty());
}

// Each named ability kind is the table's kind of that name, so code that names a kind reads the right rows.
TEST(UpgradeTable, EveryAbilityKindNamesTheTablesKind)
{
    using K = AbilityKind;
    const std::pair<AbilityKind, const char*> kinds[] = {
        {K::kGreening, "绿化"},
        {K::kReviveVillage, "村再生"},
        {K::kRevivePowerSpot, "遗迹再生"},
        {K::kReviveShrine, "神社再生"},
        {K::kBreakRock, "破坏岩石"},
        {K::kBreakBigRock, "大岩破坏"},
        {K::kBreakMagma, "破坏岩浆"},
        {K::kBreakBigMagma, "大岩浆破坏"},
        {K::kBreakIce, "破坏冰块"},
        {K::kBreakBigIce, "大冰破坏"},
        {K::kTableSize, "桌子的大小"},
        {K::kStaminaMax, "体力"},
        {K::kStaminaHeal, "恢复速度"},
        {K::kVisitors, "参拜速度"},
        {K::kRareVisitors, "稀有频率"},
        {K::kOrders, "助人为乐"},
        {K::kFever, "FEVER"},
        {K::kGreet, "打招呼"},
        {K::kTreasureFinder, "发现宝箱"},
        {K::kNoRecoil, "后退"},
        {K::kDance, "跳舞"},
        {K::kStrengthened, "再生强化"},
    };
    CDatabaseUpgrade upgrades;
    // Collects the kinds checked in the first loop, so the second loop can find table rows whose
    // kind the list above leaves out.
    std::set<AbilityKind> named;
    for (const auto& kind : kinds)
    {
        const std::vector<CUpgradeData> rows = upgrades.getDataListByKind(kind.first);
        // Without this a kind with no rows would pass, as the loop below would compare nothing.
        ASSERT_FALSE(rows.empty()) << kind.second;
        for (const CUpgradeData& row : rows)
            EXPECT_EQ(row.kindName, kind.second) << row.id;
        named.insert(kind.first);
    }
    // The opposite direction of the check: a kind added to the data but missing from the list
    // fails here with its number and row id.
    for (const CUpgradeData& row : upgrades.getDataList())
        EXPECT_TRUE(named.count(row.kind))
            << "kind " << unsigned(row.kind) << " of upgrade " << row.id << " has no name";
}

TEST(UpgradeTable, RowsReadEveryColumn)
{
    CDatabaseUpgrade upgrades;
    unsigned costTotal = 0;
    for (const CUpgradeData& row : upgrades.getDataList())
    {
        costTotal += row.cost;
        EXPECT_NE(row.text.find('\n'), std::string::npos) << row.id;
    }
    // The sum covers the cost of the rows not sampled below; a single changed cost breaks it.
    EXPECT_EQ(costTotal, 369u);

    const CUpgradeData shrine = upgrades.getData(10);
    EXPECT_EQ(shrine.name, "神社再生的力量");
    EXPECT_EQ(shrine.kindName, "神社再生");
    EXPECT_EQ(shrine.kind, AbilityKind::kReviveShrine);
    EXPECT_EQ(shrine.cost, 5u);
    EXPECT_EQ(shrine.precondition, 8u);
    EXPECT_EQ(shrine.openRank, 1u);

    // The second greeting level still reads level 1, so the greeting ability never passes 1.
    EXPECT_EQ(upgrades.getData(62).level, 1u);
    EXPECT_EQ(upgrades.getData(63).level, 1u);
    EXPECT_EQ(upgrades.getData(63).name, "亲和力 Lv.2");
    EXPECT_EQ(upgrades.getData(63).precondition, 62u);

    // The last level of each kind that a title asks for.
    for (unsigned id : {7u, 23u, 32u, 37u, 42u, 47u, 56u, 61u})
    {
        const CUpgradeData last = upgrades.getData(id);
        // The list of a kind ends with its highest level, so the given id has to be its last row:
        // 32 is stamina Lv.9, as the first test shows.
        EXPECT_EQ(upgrades.getDataListByKind(last.kind).back().id, id);
    }
    EXPECT_EQ(upgrades.getData(68).name, "invalid");
    EXPECT_EQ(upgrades.getData(68).kindName, "invalid");
    EXPECT_STREQ(upgrades.getFileName(), "upgrade_list.csv");
}

TEST(PowerSpotTable, RuinsByAbility)
{
    CDatabasePowerSpot spots;
    ASSERT_EQ(spots.getCount(), 14u);
    const auto recovery = spots.getDataListByAbility(AbilityKind::kStaminaHeal);
    ASSERT_EQ(recovery.size(), 5u);
    for (unsigned i = 0; i < 5; ++i)
    {
        // The five rows of one ability share a name and differ by id, 6 to 10.
        EXPECT_EQ(recovery[i].id, 6 + i);
        EXPECT_EQ(recovery[i].name, "恢复之遗迹");
    }
    EXPECT_FALSE(spots.hasAbility(AbilityKind::kGreening));
    EXPECT_TRUE(spots.hasAbility(AbilityKind::kStrengthened));
    // Two related kinds are told apart: the big rock has a power spot, the plain rock has none.
    EXPECT_TRUE(spots.hasAbility(AbilityKind::kBreakBigRock));
    EXPECT_FALSE(spots.hasAbility(AbilityKind::kBreakRock));
    EXPECT_TRUE(spots.getDataListByAbility(AbilityKind::kGreening).empty());

    const CPowerSpotData super = spots.getData(14);
    EXPECT_EQ(super.name, "超再生之遗迹");
    EXPECT_EQ(super.ability, AbilityKind::kStrengthened);
    EXPECT_EQ(super.cost, 10u);
    // Neither picture name carries the spot's id, unlike the item pictures.
    EXPECT_EQ(super.getImageFileName(), "spot.png");
    EXPECT_EQ(super.getRuinsImageFileName(), "spot_ruins.png");
    EXPECT_EQ(spots.getData(15).name, "invalid");
    EXPECT_STREQ(spots.getFileName(), "spot_list.csv");
}

} // namespace
