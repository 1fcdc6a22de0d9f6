/*
 * Turns a parsed map description into a node tree. Both create functions lead through an init
 * method to buildWithMapInfo, which copies sizes and properties, retains the object groups, and
 * adds one child for each visible layer that can be set up. For each of these, parseLayer picks a
 * tileset, creates the layer, takes the tile array away from the layer info and then fills in the
 * quads. The map info is not kept, so whatever must outlive it is copied, retained or handed over
 * during the build.
 */
#include "engine/scene/TMXTiledMap.h"

#include "engine/scene/TMXLayer.h"
#include "engine/scene/TMXObjectGroup.h"
#include "engine/scene/TMXXMLParser.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace engine
{

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile)
{
    auto* map = new (std::nothrow) TMXTiledMap();
    if (map && map->initWithTMXFile(tmxFile))
    {
        // Autoreleased after init has succeeded; a map that failed is still held by nobody else
        // and is deleted directly.
        map->autorelease();
        return map;
    }
    delete map;
    return nullptr;
}

TMXTiledMap* TMXTiledMap::createWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    auto* map = new (std::nothrow) TMXTiledMap();
    if (map && map->initWithXML(tmxString, resourcePath))
    {
        map->autorelease();
        return map;
    }
    delete map;
    return nullptr;
}

TMXTiledMap::~TMXTiledMap()
{
    for (TMXObjectGroup* group : _objectGroups)
    {
        group->release();
    }
}

bool TMXTiledMap::initWithTMXFile(const std::string& tmxFile)
{
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::create(tmxFile);
    if (!mapInfo)
    {
        return false;
    }
    buildWithMapInfo(mapInfo);
    return true;
}

bool TMXTiledMap::initWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::createWithXML(tmxString, resourcePath);
    if (!mapInfo)
    {
        return false;
    }
    buildWithMapInfo(mapInfo);
    return true;
}

void TMXTiledMap::buildWithMapInfo(TMXMapInfo* mapInfo)
{
    _mapSize = mapInfo->getMapSize();
    _tileSize = mapInfo->getTileSize();
    _mapOrientation = mapInfo->getOrientation();
    // Groups of an earlier build are released before the list is overwritten, since their pointers
    // would otherwise be lost with a reference still held.
    for (TMXObjectGroup* group : _objectGroups)
    {
        group->release();
    }
    _objectGroups = mapInfo->getObjectGroups();
    for (TMXObjectGroup* group : _objectGroups)
    {
        // The map info releases its groups in its own destructor, so the map needs a reference of
        // its own, given back in ~TMXTiledMap.
        group->retain();
    }
    _properties = mapInfo->getProperties();
    _tileProperties = mapInfo->getTileProperties();

    int idx = 0;
    for (TMXLayerInfo* layerInfo : mapInfo->getLayers())
    {
        if (!layerInfo->visible)
        {
            continue;
        }
        TMXLayer* layer = parseLayer(layerInfo, mapInfo);
        if (!layer)
        {
            continue;
        }
        Node::addChild(layer, idx, idx);
        const Size& layerSize = layer->getContentSize();
        const Size& current = getContentSize();
        // Grows the map to the largest width and the largest height seen, each taken separately:
        // layers of 320x100 and 200x240 give 320x240.
        setContentSize(
            Size(std::max(current.width, layerSize.width), std::max(current.height, layerSize.height)));
        // Counted for added layers alone, so a hidden or failed layer leaves no gap in the z
        // orders and tags.
        ++idx;
    }
}

TMXLayer* TMXTiledMap::parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    TMXTilesetInfo* tileset = tilesetForLayer(layerInfo, mapInfo);
    TMXLayer* layer = TMXLayer::create(tileset, layerInfo, mapInfo);
    if (!layer)
    {
        return nullptr;
    }
    // Done once create has succeeded, because the layer now holds the array and the info's
    // destructor would free it too. When create fails the flag stays set and the info frees the
    // array.
    layerInfo->ownTiles = false;
    layer->setupTiles();
    return layer;
}

// Picks one tileset for the whole layer: the last in the list whose firstGid is reached by some
// tile. With first GIDs 1 and 101, a layer holding GIDs 5 and 120 gets the second, one holding 5
// and 40 the first. Null when the layer is empty or has no tile array.
TMXTilesetInfo* TMXTiledMap::tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) const
{
    const std::vector<TMXTilesetInfo*>& tilesets = mapInfo->getTilesets();
    if (tilesets.empty() || !layerInfo->tiles)
    {
        return nullptr;
    }
    const int width = static_cast<int>(layerInfo->layerSize.width);
    const int height = static_cast<int>(layerInfo->layerSize.height);
    for (auto it = tilesets.rbegin(); it != tilesets.rend(); ++it)
    {
        TMXTilesetInfo* tileset = *it;
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const uint32_t gid = layerInfo->tiles[x + y * width];
                // The flip bits sit above the tile number; unmasked, a flipped tile 5 would
                // compare as a huge GID and match the last tileset.
                if (gid != 0 && (gid & TMXFlippedMask) >= tileset->firstGid)
                {
                    return tileset;
                }
            }
        }
    }
    return nullptr;
}

TMXLayer* TMXTiledMap::getLayer(const std::string& layerName) const
{
    for (Node* child : _children)
    {
        auto* layer = dynamic_cast<TMXLayer*>(child);
        if (layer && layer->getLayerName() == layerName)
        {
            return layer;
        }
    }
    return nullptr;
}

TMXObjectGroup* TMXTiledMap::getObjectGroup(const std::string& groupName) const
{
    for (TMXObjectGroup* group : _objectGroups)
    {
        if (group->getGroupName() == groupName)
        {
            return group;
        }
    }
    return nullptr;
}

Value TMXTiledMap::getPropertiesForGID(int gid) const
{
    const auto it = _tileProperties.find(gid);
    return it != _tileProperties.end() ? it->second : Value();
}

Value TMXTiledMap::getProperty(const std::string& propertyName) const
{
    const auto it = _properties.find(propertyName);
    return it != _properties.end() ? it->second : Value();
}

std::string TMXTiledMap::getDescription() const
{
    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), "<TMXTiledMap | Tag = %d, Layers = %d", _tag,
                  static_cast<int>(_children.size()));
    return buffer;
}

} // namespace engine
