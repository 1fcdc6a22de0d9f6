#pragma once

struct CMapData;
class CCharacter;

// What the map's pops call back on the map scene. The map scene implements it (beside its scene base, whose
// HUD the share-bonus pop reaches); a pop keeps it (not owned) from setMapScene on and calls nothing before.
class IMapSceneCallbacks
{
public:
    virtual ~IMapSceneCallbacks() = default;

    // The stamina-cost pop was tapped (1 village, 2 power spot, 3 shrine, 4 gimmick).
    virtual void onStaminaCostPopPushed(unsigned kind) = 0;
    // A town's icon pop was pressed (0 quest, 1 greeting feather) with the town's cell.
    virtual void onIconPopPushed(unsigned kind, const CMapData& cell) = 0;
    // A villager's order bubble was tapped.
    virtual void onOrderPopPushed(unsigned orderId, CCharacter* character) = 0;
    // Rebuilds the villagers' order pops (one of them saw its order leave the open state).
    virtual void updateMapCharacters() = 0;
};
