#pragma once

#include "game/data/CMapData.h"

#include <vector>

namespace engine
{
class DrawNode;
class Node;
} // namespace engine

class CFieldGrid;
class CMapSceneCallbacks;

// What stands on the field's cells as the save data says: the desert tiles over ungreened land, the villages
// (with the icon pops over towns), ruins, shrines and gimmicks, and the dotted grid under them. It owns their
// layers under the field node and redraws the cells it is given; the icon pops report to the map scene.
class CFieldCells
{
public:
    // Adds its layers to the field node.
    CFieldCells(const CFieldGrid& grid, engine::Node* fieldNode);

    void setMapScene(CMapSceneCallbacks* scene) { mpMapScene = scene; }

    void updateDesertTiles(const std::vector<CMapData>& cells);
    void updateObjects(const std::vector<CMapData>& cells);
    void updateGimmicks(const std::vector<CMapData>& cells);
    void updateShrine(const CMapData& cell);

    engine::Node* getVillageLayer() const { return mpVillageLayer; }
    engine::Node* getPowerSpotLayer() const { return mpPowerSpotLayer; }
    engine::Node* getShrineLayer() const { return mpShrineLayer; }
    engine::Node* getIconPopLayer() const { return mpIconPopLayer; }

private:
    // A cell and whether its object is revived (villages above level 0, enabled ruins and shrines).
    bool isObjectRevived(const CMapData& cell) const;
    void updateVillage(const CMapData& anchor);
    void updatePowerSpot(const CMapData& anchor);
    void drawGrid();

    const CFieldGrid& mGrid;
    CMapSceneCallbacks* mpMapScene = nullptr;
    engine::Node* mpVillageLayer = nullptr;
    engine::Node* mpPowerSpotLayer = nullptr;
    engine::Node* mpShrineLayer = nullptr;
    engine::Node* mpGimmickLayer = nullptr;
    engine::DrawNode* mpGridNode = nullptr;
    engine::Node* mpIconPopLayer = nullptr;
};
