#pragma once

#include "game/data/CMapCharacterData.h"

#include <string>
#include <vector>

namespace engine
{
class Node;
} // namespace engine

class CCharacter;
class CFieldGrid;
class CFieldOverlays;
class CMapSceneCallbacks;

// The villagers on the field: placed on their cells as the map's table and the save say, each with its
// order bubble or its reaction texts, the event characters' speech and walk when their gimmick is cleared.
// It owns the character layer and the layer of their speech bubbles, which the overlays bring into sight as
// they do their own pops; touches on a villager with an open order go to the map scene.
class CFieldCharacters
{
public:
    struct tMapCharacterUnit
    {
        // The reaction text the next touch shows (0, 1, 2).
        unsigned mMessageIndex = 0;
        CCharacter* mpCharacter = nullptr;
        CMapCharacterData mData;
    };

    // Adds its layers to the field node.
    CFieldCharacters(const CFieldGrid& grid, CFieldOverlays& overlays, engine::Node* fieldNode);

    void setMapScene(CMapSceneCallbacks* scene) { mpMapScene = scene; }

    void createMapCharacters();
    // Rebuilds the order bubbles and the touch on each villager.
    void updateMapCharacters();
    void startMapCharacterEvent(unsigned gimmickNo);
    // Speech bubble over the character (its text also kept as the last message).
    void showMapCharacterMessage(tMapCharacterUnit& unit, bool eventStart);
    const std::string& getLastMapCharacterMessage() const { return mLastMapCharacterMessage; }
    // The reaction text a touch on the character shows now; for ordinary characters each call moves the
    // unit's turn on, so touches cycle texts 1, 2, 3, 1, ...
    std::string nextMapCharacterMessage(tMapCharacterUnit& unit, bool eventStart);
    bool isMapCharacterEventFinished(const CMapCharacterData& data) const;

    std::vector<tMapCharacterUnit>& getMapCharacters() { return mMapCharacters; }
    engine::Node* getCharacterLayer() const { return mpCharacterLayer; }
    engine::Node* getMessagePopLayer() const { return mpMessagePopLayer; }

    static constexpr int kOrderBubbleTag = 100;

private:
    const CFieldGrid& mGrid;
    CFieldOverlays& mOverlays;
    CMapSceneCallbacks* mpMapScene = nullptr;
    engine::Node* mpCharacterLayer = nullptr;
    engine::Node* mpMessagePopLayer = nullptr;
    std::vector<tMapCharacterUnit> mMapCharacters;
    std::string mLastMapCharacterMessage;
};
