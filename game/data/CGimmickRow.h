#pragma once

// The gimmick kinds, one row each. Whatever the game knows of a kind (the map reader, the greening rules, the
// field's drawing and effects, the map scene's counters, the missions) and the map builder's grid letter come
// from its row, so a new kind is one row here plus its art: the frames the row names, drawn in
// assets/art/objects/field.art and listed in assets/manifest.txt. Header-only: the map builder reads it too.

#include "game/common/MapEffectKind.h"
#include "game/common/SoundEffect.h"
#include "game/data/AbilityKind.h"
#include "game/data/CAchievementData.h"
#include "game/data/CRummyMissionData.h"

#include <cstdint>
#include <cstring>

// The kinds of a cell's gimmick (CMapData::gimmickType); 0 none. Each is its row's place in kGimmickRows,
// counted from 1.
namespace GimmickKind
{
constexpr uint32_t kRock = 1;
constexpr uint32_t kBigRock = 2;
constexpr uint32_t kIce = 3;
constexpr uint32_t kBigIce = 4;
constexpr uint32_t kMagma = 5;
constexpr uint32_t kBigMagma = 6;
constexpr uint32_t kTreasure = 7;
} // namespace GimmickKind

// The lifetime counter of the log section that a cleared gimmick raises.
enum class GimmickCounter : uint8_t
{
    kRock,
    kIce,
    kMagma,
    kTreasure,
};

// A row's effect field when the kind shows none.
constexpr MapEffectKinds::Kind kNoGimmickEffect = MapEffectKinds::kKindCount;

struct CGimmickRow
{
    // A GimmickKind.
    uint32_t kind;
    // The value of the tile property "gimmick_type" that puts it on a map.
    const char* name;
    // Its letter in the gimmick grid of a map source.
    char letter;
    // Covers the 2 x 2 block from its anchor (the top-left cell) instead of one cell.
    bool big;
    // The ability whose level must be above 0 to clear it; kNone when it needs none.
    AbilityKind breaker;
    unsigned staminaCost;
    // The title of its stamina-cost pop.
    const char* verb;
    GimmickCounter counter;
    // The title condition kind checked after the counter is raised.
    AchievementCondition achievementKind;
    // The guide's mission kind that counts it cleared; kNone for none.
    MissionKind missionType;
    // Its frame while it stands, and while a chest stands out of plain sight (null: the same).
    const char* image;
    const char* hiddenImage;
    // Shown over it while it stands, at the centre of what it covers.
    MapEffectKinds::Kind standingEffect;
    // Played when it is cleared, and for a chest out of plain sight (kNoGimmickEffect: the same); placed at
    // (breakX, breakY) tiles from the anchor cell's centre, with the sound.
    MapEffectKinds::Kind breakEffect;
    MapEffectKinds::Kind hiddenBreakEffect;
    float breakX;
    float breakY;
    SoundEffect breakSound;
};

// clang-format off
inline constexpr CGimmickRow kGimmickRows[] = {
    // kind, name, letter, big, breaker, stamina, verb, counter, title kind, mission type,
    // image, hidden image, standing effect,
    // break effect, hidden break effect, break x, y, sound
    {GimmickKind::kRock, "rock", 'r', false, AbilityKind::kBreakRock, 3, "破坏",
     GimmickCounter::kRock, AchievementCondition::kRocks, MissionKind::kRocks,
     "gimmick_rock.png", nullptr, kNoGimmickEffect,
     MapEffectKinds::kStoneCrash, kNoGimmickEffect, 0.0f, 0.0f, SoundEffect::kCrash},
    {GimmickKind::kBigRock, "big_rock", 'R', true, AbilityKind::kBreakBigRock, 12, "破坏",
     GimmickCounter::kRock, AchievementCondition::kRocks, MissionKind::kBigRocks,
     "gimmick_rock_big.png", nullptr, kNoGimmickEffect,
     MapEffectKinds::kRockCrash, kNoGimmickEffect, 0.5f, -0.5f, SoundEffect::kCrash},
    {GimmickKind::kIce, "ice", 'i', false, AbilityKind::kBreakIce, 9, "融化",
     GimmickCounter::kIce, AchievementCondition::kIce, MissionKind::kIce,
     "gimmick_ice.png", nullptr, MapEffectKinds::kActiveIce,
     MapEffectKinds::kIceCrash, kNoGimmickEffect, 0.0f, -0.5f, SoundEffect::kMelt},
    {GimmickKind::kBigIce, "big_ice", 'I', true, AbilityKind::kBreakBigIce, 18, "融化",
     GimmickCounter::kIce, AchievementCondition::kIce, MissionKind::kBigIce,
     "gimmick_ice_big.png", nullptr, MapEffectKinds::kActiveBigIce,
     MapEffectKinds::kBigIceCrash, kNoGimmickEffect, 0.5f, -1.5f, SoundEffect::kMelt},
    {GimmickKind::kMagma, "magma", 'm', false, AbilityKind::kBreakMagma, 6, "冷冻",
     GimmickCounter::kMagma, AchievementCondition::kMagma, MissionKind::kMagma,
     "gimmick_magma.png", nullptr, MapEffectKinds::kActiveMagma,
     MapEffectKinds::kMagmaCrash, kNoGimmickEffect, 0.0f, 0.0f, SoundEffect::kMelt},
    {GimmickKind::kBigMagma, "big_magma", 'M', true, AbilityKind::kBreakBigMagma, 15, "冷冻",
     GimmickCounter::kMagma, AchievementCondition::kMagma, MissionKind::kBigMagma,
     "gimmick_magma_big.png", nullptr, MapEffectKinds::kActiveBigMagma,
     MapEffectKinds::kBigMagmaCrash, kNoGimmickEffect, 0.5f, -0.5f, SoundEffect::kMelt},
    {GimmickKind::kTreasure, "treasure", 't', false, AbilityKind::kNone, 0, "打开",
     GimmickCounter::kTreasure, AchievementCondition::kTreasures, MissionKind::kNone,
     "gimmick_treasure_1.png", "gimmick_treasure_2.png", kNoGimmickEffect,
     MapEffectKinds::kVisibleTreasure, MapEffectKinds::kInvisibleTreasure, 0.0f, -0.5f,
     SoundEffect::kTreasure},
};
// clang-format on

constexpr uint32_t kGimmickKindCount = sizeof(kGimmickRows) / sizeof(kGimmickRows[0]);

namespace gimmickrows
{

constexpr bool inKindOrder()
{
    for (uint32_t i = 0; i < kGimmickKindCount; ++i)
    {
        if (kGimmickRows[i].kind != i + 1)
        {
            return false;
        }
    }
    return true;
}
static_assert(inKindOrder(), "a gimmick kind is its row's place in kGimmickRows, from 1");

// The row of a kind; null for 0 and any kind without a row (such a kind costs nothing and cannot be cleared).
constexpr const CGimmickRow* find(uint32_t kind)
{
    return kind >= 1 && kind <= kGimmickKindCount ? &kGimmickRows[kind - 1] : nullptr;
}

// The row a map's "gimmick_type" names; null for a name outside the rows.
inline const CGimmickRow* findByName(const char* name)
{
    for (const CGimmickRow& row : kGimmickRows)
    {
        if (std::strcmp(row.name, name) == 0)
        {
            return &row;
        }
    }
    return nullptr;
}

// The row of a map source's grid letter; null for a letter outside the rows.
constexpr const CGimmickRow* findByLetter(char letter)
{
    for (const CGimmickRow& row : kGimmickRows)
    {
        if (row.letter == letter)
        {
            return &row;
        }
    }
    return nullptr;
}

// The row a mission kind counts; null for kNone and any kind that counts no gimmick.
constexpr const CGimmickRow* findByMissionType(MissionKind missionType)
{
    for (const CGimmickRow& row : kGimmickRows)
    {
        if (missionType != MissionKind::kNone && row.missionType == missionType)
        {
            return &row;
        }
    }
    return nullptr;
}

} // namespace gimmickrows
