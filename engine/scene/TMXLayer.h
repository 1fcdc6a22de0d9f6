#pragma once

#include "engine/core/Value.h"
#include "engine/math/Geometry.h"
#include "engine/renderer/VisibleQuads.h"
#include "engine/scene/SpriteBatchNode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine
{

class Sprite;
class TMXLayerInfo;
class TMXMapInfo;
class TMXTilesetInfo;

// One tile layer of a map: every non-empty cell is one quad of the tileset texture, drawn in a single batch.
// A real sprite exists for a cell only once getTileAt asks for it.
//
// The batch hands the driver only the tiles that can show: not those beyond the clip volume, nor those a
// later layer of the same map paints over, pixel for pixel, with an opaque tile of the same place.
class TMXLayer : public SpriteBatchNode, private BatchCommand::QuadFilter
{
public:
    // Autoreleased, or null when the layer cannot be set up. Takes over the layer info's tile array.
    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    ~TMXLayer() override;

    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    // Puts a quad in the atlas for every non-empty cell. A layer without a tileset texture stays empty (its
    // GIDs can still be read).
    void setupTiles();

    // The GID without its flip bits; the flip bits go to *flags when given. 0 (logged) outside the layer.
    uint32_t getTileGIDAt(const Vec2& tileCoordinate, uint32_t* flags = nullptr) const;
    // The tile's sprite, created on first request; null for an empty cell, a cell that has no quad of this
    // layer's tileset, or a cell outside the layer.
    Sprite* getTileAt(const Vec2& tileCoordinate);
    // Bottom-left corner of a cell, in points.
    Vec2 getPositionAt(const Vec2& tileCoordinate) const;
    int getVertexZForPos(const Vec2& tileCoordinate) const;
    // A null value for an unknown name.
    Value getProperty(const std::string& propertyName) const;

    const std::string& getLayerName() const { return _layerName; }
    const Size& getLayerSize() const { return _layerSize; }
    const Size& getMapTileSize() const { return _mapTileSize; }
    uint32_t* getTiles() const { return _tiles; }
    TMXTilesetInfo* getTileSet() const { return _tileSet; }
    int getLayerOrientation() const { return _layerOrientation; }
    ValueMap& getProperties() { return _properties; }
    const ValueMap& getProperties() const { return _properties; }
    // Atlas index i holds the quad of this cell index (x + y * width), ascending.
    const std::vector<int>& getAtlasIndexArray() const { return _atlasIndexArray; }

    std::string getDescription() const override;
    // Tiles are placed by the layer itself, never added as ordinary children.
    using SpriteBatchNode::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    // Removing a tile sprite empties its cell.
    void removeChild(Node* child, bool cleanup) override;

    // On by default; off, every quad is handed to the driver (the same pixels, for comparison).
    void setTileCulling(bool on);
    bool isTileCulling() const { return _quadFilter != nullptr; }

protected:
    TMXLayer() = default;

    Vec2 calculateLayerOffset(const Vec2& offset) const;
    void parseInternalProperties();
    void appendTileForGID(uint32_t gid, const Vec2& position);
    Sprite* reusedTileWithRect(const Rect& rect);
    void setupTileSprite(Sprite* sprite, const Vec2& position, uint32_t gid);
    // The cell index of a tile coordinate, or -1 outside the layer.
    long cellIndex(const Vec2& tileCoordinate) const;
    // The atlas index of a cell index, or -1 when the cell has no quad.
    long atlasIndexForCell(int cell) const;

    void drawChosenQuads(TextureAtlas& atlas, const Mat4& modelView) override;
    // Marks the quads that later layers of the map paint over; found again only when one of those layers,
    // this layer's quads or the texture changed.
    void findCoveredTiles();
    // Whether this layer's tiles can be left to later layers at all, and whether this layer, drawn after
    // `below`, paints over its tiles wherever it has an opaque tile of the same place.
    bool canBeCovered() const;
    bool coversTilesOf(const TMXLayer& below) const;
    void markTilesCoveredBy(const TMXLayer& above, std::vector<uint8_t>& covered) const;

    std::string _layerName;
    unsigned char _opacity = 255;
    int _vertexZvalue = 0;
    bool _useAutomaticVertexZ = false;
    Sprite* _reusedTile = nullptr;
    std::vector<int> _atlasIndexArray;
    float _contentScaleFactor = 1.0f;
    Size _layerSize;
    Size _mapTileSize;
    uint32_t* _tiles = nullptr;
    TMXTilesetInfo* _tileSet = nullptr;
    int _layerOrientation = 0;
    ValueMap _properties;

    // A layer drawn over this one, and its quads, as the covered marks were found with them.
    struct Coverer
    {
        const TMXLayer* layer;
        uint32_t atlasVersion;
        bool operator==(const Coverer& other) const
        {
            return layer == other.layer && atlasVersion == other.atlasVersion;
        }
    };
    VisibleQuads _visibleQuads;
    std::vector<Coverer> _coverers;
    // This frame's, compared with the above: kept to spare an allocation per frame.
    std::vector<Coverer> _coverersNow;
    uint32_t _coveredAtlasVersion = 0;
    uint32_t _coveredTextureVersion = 0;
    bool _coveredKnown = false;
};

} // namespace engine
