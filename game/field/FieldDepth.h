#pragma once

// The depths of the field's layers, bottom up: which of the map's things covers which. Layers of one depth
// are drawn in the order the field's parts add them.
namespace FieldDepth
{

// The field node on the tile map, over the map's own tile layers.
constexpr int kFieldNode = 8;

// The layers under the field node.
constexpr int kGrid = 3;
constexpr int kGreenHelpers = 3;
constexpr int kVillages = 4;
constexpr int kPowerSpots = 5;
constexpr int kShrines = 6;
constexpr int kGimmicks = 7;
// Cell effects, the charge markers, the refused tap's cross.
constexpr int kEffects = 8;
constexpr int kCharacters = 9;
constexpr int kTutorialHints = 10;
constexpr int kClouds = 11;
// The pops over objects (stamina cost, village, power spot) and the board pops.
constexpr int kPops = 12;
constexpr int kIconPops = 13;
// A map character's words stand over everything else on the field.
constexpr int kCharacterWords = 14;

} // namespace FieldDepth
