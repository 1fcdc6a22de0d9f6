// The readable field-map source: a ground legend, a ground grid, a gimmick grid, and lists of objects,
// character positions and special flags. `qxmapbuild` turns each source into the tile map "map_N.tmx" that
// the game's map reader loads.
//
//   ; comment                                  include FILE            (a legend shared by several maps)
//   map N                                      the map's number (the N of map_N.tmx)
//   ground C GID land|other [desert GID]       legend entry: grid letter C is drawn with tile GID of
//                                              mapchip.png; land can be greened; the desert tile covers land
//                                              and objects
//   ground ... end                             one row of letters per map row (all rows the same width)
//   gimmicks ... end                           the same size: . none, s spring, b bridge, or a gimmick
//                                              kind's letter (its row in game/data/CGimmickRow.h: r rock,
//                                              i ice, m magma, t treasure; R I M big rock/ice/magma fill
//                                              their 2 x 2 block, the top-left cell being the anchor)
//   village|spot|shrine ID at X Y [size W H]   an object (size 2 x 2 unless given); cells are (column, row)
//                                              from the top-left, from 0
//   position NO at X Y [size W H]              a map characters' position
//   event NO at X Y                            an event gimmick flag (on a gimmick's anchor)
//   mission NO at X Y [size W H]               a mission area: every cell of the block is flagged
//   tutorial NO at X Y                         a tutorial target
//   treasure visible|hidden VALUE at X Y       the contents of the treasure chest on that cell
//   board at X Y "NAME" "TEXT"                 a signboard
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tools
{

struct MapGround
{
    uint32_t gid = 0;
    bool land = false;
    uint32_t desert = 0;
};

struct MapBlock
{
    int x = 0;
    int y = 0;
    int width = 1;
    int height = 1;
};

struct MapObject
{
    // "village", "power_spot" or "shrine": the reader's object types.
    std::string type;
    unsigned id = 0;
    MapBlock block;
    int line = 0;
};

struct MapPosition
{
    unsigned no = 0;
    MapBlock block;
    int line = 0;
};

struct MapFlag
{
    // "event_gimmick", "treasure", "board", "mission_area" or "tutorial": the reader's flag types.
    std::string type;
    unsigned no = 0;
    int x = 0;
    int y = 0;
    bool visible = false;
    unsigned value = 0;
    std::string name;
    std::string text;
    int line = 0;
};

struct MapDocument
{
    unsigned number = 0;
    std::map<char, MapGround> legend;
    std::vector<std::string> ground;
    std::vector<std::string> gimmicks;
    std::vector<MapObject> objects;
    std::vector<MapPosition> positions;
    std::vector<MapFlag> flags;

    int width() const { return ground.empty() ? 0 : static_cast<int>(ground.front().size()); }
    int height() const { return static_cast<int>(ground.size()); }
};

// The reader's gimmick names by grid letter ("" for '.'); null for a letter that is neither a gimmick kind's
// nor a water work's.
const char* gimmickTypeForLetter(char letter);
bool isBigGimmickLetter(char letter);

// Reads an included file's text; false when it cannot be read.
using MapIncludeReader = std::function<bool(const std::string& name, std::string& text)>;

// Parses one source. On failure returns false with "file:line: reason" in error.
bool parseMapSource(const std::string& text, const std::string& fileName, const MapIncludeReader& include,
                    MapDocument& out, std::string& error);
// Parses a source file; includes are read from the source's folder (regular files only).
bool loadMapSourceFile(const std::string& path, MapDocument& out, std::string& error,
                       std::vector<std::string>* filesRead = nullptr);

// The rules every map must meet before it is written: grids of one size with known letters, gimmicks on
// land, complete big gimmicks that keep off the last column and row, a desert tile under every land or
// object cell, objects inside the map that overlap neither each other nor a gimmick, treasure flags
// exactly on the treasure chests, flags and positions inside the map. False with "file:line: reason".
bool validateMap(const MapDocument& map, const std::string& fileName, std::string& error);

// The tile map text: tilesets, the layers "地面", "砂漠", "土地フラグ", "ギミックフラグ" and the object
// groups "オブジェクト", "キャラクター位置", "特殊フラグ". The map must have passed validateMap.
std::string writeTmx(const MapDocument& map);

} // namespace tools
