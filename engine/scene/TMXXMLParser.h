#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Value.h"
#include "engine/math/Geometry.h"
#include "engine/platform/SAXParser.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine
{

class TMXObjectGroup;

enum
{
    TMXLayerAttribNone = 1 << 0,
    TMXLayerAttribBase64 = 1 << 1,
    TMXLayerAttribGzip = 1 << 2,
    TMXLayerAttribZlib = 1 << 3,
};

enum
{
    TMXPropertyNone,
    TMXPropertyMap,
    TMXPropertyLayer,
    TMXPropertyObjectGroup,
    TMXPropertyObject,
    TMXPropertyTile
};

enum
{
    TMXOrientationOrthogonal = 0,
    TMXOrientationHexagonal = 1,
    TMXOrientationIsometric = 2,
    TMXOrientationStaggered = 3,
};

// Bits of a GID (global tile number, 32-bit little-endian in tile data).
enum TMXTileFlags : uint32_t
{
    TMXTileHorizontalFlag = 0x80000000u,
    TMXTileVerticalFlag = 0x40000000u,
    TMXTileDiagonalFlag = 0x20000000u,
    TMXFlippedAllFlags = 0xE0000000u,
    TMXFlippedMask = 0x1FFFFFFFu,
};

// One tileset: the image its tiles are cut from and how they lie in it.
class TMXTilesetInfo : public Ref
{
public:
    TMXTilesetInfo();
    ~TMXTilesetInfo() override;

    // The tile's rectangle in the image, in pixels; a zero rectangle when the GID precedes this tileset or
    // the image holds no whole column of tiles.
    Rect getRectForGID(uint32_t gid) const;

    std::string name;
    uint32_t firstGid = 0;
    Size tileSize;
    int spacing = 0;
    int margin = 0;
    std::string sourceImage;
    // Zero until the texture is loaded.
    Size imageSize;
};

// One layer: its size in tiles and width x height GIDs, row-major, row 0 at the top.
class TMXLayerInfo : public Ref
{
public:
    TMXLayerInfo();
    ~TMXLayerInfo() override;

    ValueMap& getProperties() { return properties; }
    void setProperties(const ValueMap& p) { properties = p; }

    // Range-checked cell read: false (and *gid untouched) outside the layer or without tile data.
    bool getGIDAt(int column, int row, uint32_t* gid) const;

    ValueMap properties;
    std::string name;
    Size layerSize;
    // malloc'ed; freed here while ownTiles is true.
    uint32_t* tiles = nullptr;
    bool visible = true;
    unsigned char opacity = 255;
    bool ownTiles = true;
    // In tiles.
    Vec2 offset;
};

// Reads a ".tmx" map (and the tileset files it names) into plain records. A map that does not parse as XML,
// whose layer data is missing, malformed or of the wrong size, or whose tilesets cannot be cut into tiles,
// is refused as a whole.
class TMXMapInfo : public Ref, public SAXDelegator
{
public:
    // Autoreleased, or null (with a log line) when the file cannot be read or is refused.
    static TMXMapInfo* create(const std::string& tmxFile);

    TMXMapInfo();
    ~TMXMapInfo() override;

    // A map held in memory; tileset files and images it names are resolved against resourcePath.
    static TMXMapInfo* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);
    bool parseXMLFile(const std::string& xmlFilename);
    bool parseXMLString(const std::string& xmlString);

    // Event handlers.
    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    void characters(void* ctx, const char* s, int len) override;
    void textHandler(void* ctx, const char* s, int len) { characters(ctx, s, len); }

    int getOrientation() const { return _orientation; }
    void setOrientation(int orientation) { _orientation = orientation; }
    const Size& getMapSize() const { return _mapSize; }
    void setMapSize(const Size& size) { _mapSize = size; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& size) { _tileSize = size; }

    // The map holds one reference to each record.
    const std::vector<TMXLayerInfo*>& getLayers() const { return _layers; }
    const std::vector<TMXTilesetInfo*>& getTilesets() const { return _tilesets; }
    const std::vector<TMXObjectGroup*>& getObjectGroups() const { return _objectGroups; }

    int getParentElement() const { return _parentElement; }
    void setParentElement(int element) { _parentElement = element; }
    int getParentGID() const { return _parentGID; }
    int getLayerAttribs() const { return _layerAttribs; }
    bool isStoringCharacters() const { return _storingCharacters; }

    ValueMap& getProperties() { return _properties; }
    const ValueMapIntKey& getTileProperties() const { return _tileProperties; }
    ValueMapIntKey& getTileProperties() { return _tileProperties; }

    const std::string& getCurrentString() const { return _currentString; }
    const std::string& getTMXFileName() const { return _TMXFileName; }
    const std::string& getResources() const { return _resources; }

private:
    void internalInit(const std::string& tmxFileName, const std::string& resourcePath);
    // Marks the map refused; the first reason is logged.
    void fail(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // fileName's folder (or the resource folder) joined with a name taken from the file.
    std::string resolveAgainstMap(const std::string& source) const;
    // One handler per element name; each reads only its own attributes.
    void startMap(const ValueMap& attributes);
    void startTileset(const ValueMap& attributes);
    void startTile(const ValueMap& attributes);
    void startLayer(const ValueMap& attributes);
    void startObjectGroup(const ValueMap& attributes);
    void startImage(const ValueMap& attributes);
    void startData(const ValueMap& attributes);
    void startObject(const ValueMap& attributes);
    void startProperty(const ValueMap& attributes);
    void startPolygon(const ValueMap& attributes);
    void startPolyline(const ValueMap& attributes);
    void startPoints(const ValueMap& attributes, const char* key);
    void endData();
    bool validate();

    int _orientation = TMXOrientationOrthogonal;
    Size _mapSize;
    Size _tileSize;
    std::vector<TMXLayerInfo*> _layers;
    std::vector<TMXTilesetInfo*> _tilesets;
    std::vector<TMXObjectGroup*> _objectGroups;
    int _parentElement = TMXPropertyNone;
    int _parentGID = 0;
    int _layerAttribs = TMXLayerAttribNone;
    bool _storingCharacters = false;
    ValueMap _properties;
    int _xmlTileIndex = 0;
    std::string _TMXFileName;
    std::string _resources;
    std::string _currentString;
    ValueMapIntKey _tileProperties;
    int _currentFirstGID = -1;
    bool _recordFirstGID = true;

    // The layer the open data element fills, null outside one.
    TMXLayerInfo* _dataLayer = nullptr;
    // Nesting of external tileset files being read.
    int _tilesetFileDepth = 0;
    bool _failed = false;
};

} // namespace engine
