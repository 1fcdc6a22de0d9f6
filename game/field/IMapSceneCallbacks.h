#pragma once

struct CMapData;
class CCharacter;

// What a stamina-cost pop offers: reviving a village, power spot or shrine, or clearing a gimmick; kNone
// before it is set up.
enum class CostPopKind : unsigned
{
    kNone = 0,
    kVillage = 1,
    kPowerSpot = 2,
    kShrine = 3,
    kGimmick = 4,
};

// What a town's icon pop offers: its quest or a greeting feather.
enum class IconPopKind : unsigned
{
    kQuest = 0,
    kWing = 1,
};

// What the map's pops call back on the map scene. The map scene implements it (beside its scene base, whose
// HUD the share-bonus pop reaches); a pop keeps it (not owned) from setMapScene on and calls nothing before.
class IMapSceneCallbacks
{
public:
    virtual ~IMapSceneCallbacks() = default;

    // The stamina-cost pop was tapped.
    virtual void onStaminaCostPopPushed(CostPopKind kind) = 0;
    // A town's icon pop was pressed, with the town's cell.
    virtual void onIconPopPushed(IconPopKind kind, const CMapData& cell) = 0;
    // A villager's order bubble was tapped.
    virtual void onOrderPopPushed(unsigned orderId, CCharacter* character) = 0;
    // Rebuilds the villagers' order pops (one of them saw its order leave the open state).
    virtual void updateMapCharacters() = 0;
};
