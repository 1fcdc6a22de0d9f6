#pragma once

#include "engine/core/Value.h"
#include "engine/math/Geometry.h"
#include "engine/scene/Node.h"

#include <string>
#include <vector>

namespace engine
{

class TMXLayer;
class TMXLayerInfo;
class TMXMapInfo;
class TMXObjectGroup;
class TMXTilesetInfo;

// A tile map read from a ".tmx" file: its sizes, object groups and properties, with one TMXLayer child per
// visible layer (child z order and tag = the layer's place among the visible layers).
class TMXTiledMap : public Node
{
public:
    // Autoreleased, or null when the file cannot be read.
    static TMXTiledMap* create(const std::string& tmxFile);
    // A map held in memory; the files it names are resolved against resourcePath.
    static TMXTiledMap* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    ~TMXTiledMap() override;

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);

    // The first layer child of that name (compared byte for byte), or null.
    TMXLayer* getLayer(const std::string& layerName) const;
    // The first object group of that name in file order, or null.
    TMXObjectGroup* getObjectGroup(const std::string& groupName) const;
    // A copy of the tile's property map, or a null value. The GID must be given without its flip bits.
    Value getPropertiesForGID(int gid) const;
    // A null value for an unknown name.
    Value getProperty(const std::string& propertyName) const;

    const Size& getMapSize() const { return _mapSize; }
    const Size& getTileSize() const { return _tileSize; }
    int getMapOrientation() const { return _mapOrientation; }
    // Each group is retained by the map.
    const std::vector<TMXObjectGroup*>& getObjectGroups() const { return _objectGroups; }
    ValueMap& getProperties() { return _properties; }
    const ValueMap& getProperties() const { return _properties; }

    std::string getDescription() const override;

protected:
    TMXTiledMap() = default;

    void buildWithMapInfo(TMXMapInfo* mapInfo);
    TMXLayer* parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    TMXTilesetInfo* tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) const;

    Size _mapSize;
    Size _tileSize;
    int _mapOrientation = 0;
    std::vector<TMXObjectGroup*> _objectGroups;
    ValueMap _properties;
    ValueMapIntKey _tileProperties;
};

} // namespace engine
