#pragma once

#include "game/data/CDatabaseMap.h"

#include <functional>
#include <memory>

namespace qxtest
{

// Hand-made map data for the game's rules and grid queries: 40 x 30 cells (land everywhere unless asked
// otherwise) with objects, gimmicks, springs and flags placed by grid point. Anchors point into the map's
// own cell list, as the tile-map reader leaves them.
class MapBuilder
{
public:
    static constexpr int kWidth = 40;
    static constexpr int kHeight = 30;

    MapBuilder(unsigned mapNo, bool land);

    CMapData& cell(int x, int y);
    MapBuilder& setLand(int x, int y, bool land);
    // A w x h object (1 village, 2 power spot, 3 shrine) with its anchor at (x, y); a village's id joins the
    // map's village list.
    MapBuilder& placeObject(int x, int y, int w, int h, uint32_t type, int id);
    // A gimmick (1 to 7; 2, 4 and 6 cover 2 x 2 cells) of its own group.
    MapBuilder& placeGimmick(int x, int y, uint32_t type);
    // A one-cell spring (1) or bridge (2) of its own group.
    MapBuilder& placeSpringBridge(int x, int y, uint32_t kind);
    MapBuilder& placeFlag(int x, int y, int type, int no);
    MapBuilder& placeCharacterPosition(int x, int y, int no);

    std::shared_ptr<CDatabaseMap> build() { return mMap; }

private:
    std::shared_ptr<CDatabaseMap> mMap;
    uint32_t mGroups = 0;
};

// Replaces the master data's maps with maps 1 to count made by make (which gets a builder of all-land or
// all-desert cells); false when not all were taken.
bool installWorld(unsigned count, const std::function<void(MapBuilder&)>& make);
// Removes every map from the master data again.
void uninstallWorld();

} // namespace qxtest
