/*
 * Reads a TMX map into lists of tilesets, layers and object groups plus property maps, driven by
 * SAX callbacks. startElement sends each known element to a handler, which appends a record or
 * adds to the newest one; _parentElement remembers which kind of record a following property
 * belongs to. Tile data arrives either as tile elements written straight into the layer's array,
 * or as base64 text gathered by characters and decoded in endData. The first failure sets _failed,
 * after which the callbacks ignore the rest of the document, and validate turns that flag into the
 * result of the init methods.
 */
#include "engine/scene/TMXXMLParser.h"

#include "engine/core/Log.h"
#include "engine/core/Utils.h"
#include "engine/director/Director.h"
#include "engine/platform/Base64.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/ZipUtils.h"
#include "engine/scene/TMXObjectGroup.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace engine
{

namespace
{
// Larger layers are refused: width x height x 4 bytes must stay a sane allocation.
constexpr long long kMaxLayerCells = 16LL * 1024 * 1024;
// A tileset file may not name another one.
constexpr int kMaxTilesetFileDepth = 1;

// The result refers into the map or to the shared null value, so it must not be kept longer than
// the map.
const Value& attribute(const ValueMap& attributes, const char* name)
{
    const auto it = attributes.find(name);
    return it != attributes.end() ? it->second : Value::Null;
}

// Tells a missing attribute from one that is present, for cases where absence has its own default,
// such as visible and opacity.
bool hasAttribute(const ValueMap& attributes, const char* name)
{
    return attributes.find(name) != attributes.end();
}

// A point's coordinate: the integer the text starts with plus the group's offset, both wide, so that an
// offset at the limit cannot wrap round; what lies beyond int is clamped to it.
int pointCoordinate(const char* text, int offset)
{
    // Parsing stops at the first character that is no digit, so "12.7" gives 12.
    const long long value = std::strtoll(text, nullptr, 10);
    // The value is brought into int range before the offset is added, so the sum cannot overflow
    // long long. 2147483647 plus an offset of 10 is then clamped back to 2147483647.
    const long long sum = std::min<long long>(std::max<long long>(value, INT_MIN), INT_MAX) + offset;
    return static_cast<int>(std::min<long long>(std::max<long long>(sum, INT_MIN), INT_MAX));
}

float contentScaleFactor()
{
    Director* director = Director::getInstance();
    const float factor = director ? director->getContentScaleFactor() : 1.0f;
    // Object coordinates are divided by this factor, so zero, negative and non-finite values fall
    // back to 1.
    return factor > 0.0f && std::isfinite(factor) ? factor : 1.0f;
}

// Gives back the one reference each record has had since it was created with new, then empties the
// list so that no stale pointer stays in it.
template <typename T> void releaseAll(std::vector<T*>& records)
{
    for (T* record : records)
    {
        record->release();
    }
    records.clear();
}

// The newest record belongs to the element opened last, which is how nested elements find their
// owner.
template <typename T> T* last(const std::vector<T*>& records)
{
    return records.empty() ? nullptr : records.back();
}
} // namespace

// ---------------------------------------------------------------------------------------------------------

TMXTilesetInfo::TMXTilesetInfo() {}

TMXTilesetInfo::~TMXTilesetInfo() {}

// Finds a tile's pixel rectangle in the tileset image by counting row by row from the top left.
// The result is Rect::ZERO for a GID below this tileset's range or an image without a full column;
// a GID past the last row is not checked.
Rect TMXTilesetInfo::getRectForGID(uint32_t gid) const
{
    gid &= TMXFlippedMask;
    // Also keeps the unsigned subtraction below from wrapping round.
    if (gid < firstGid)
    {
        return Rect::ZERO;
    }
    const uint32_t n = gid - firstGid;
    // The last column needs no spacing after it, hence one spacing is added back. An image 128
    // wide with 32 wide tiles, spacing 2 and margin 1 gives (128 - 2 + 2) / 34 = 3.76, so 3
    // columns.
    const double columns = std::floor((static_cast<double>(imageSize.width) - 2.0 * margin + spacing) /
                                      (static_cast<double>(tileSize.width) + spacing));
    // An image narrower than one tile has no columns to cut from.
    if (!(columns >= 1.0) || columns > 4294967295.0)
    {
        return Rect::ZERO;
    }
    // The cast is defined because the check above has ruled out NaN, values below 1 and values
    // beyond 32 bits.
    const uint32_t cols = static_cast<uint32_t>(columns);
    Rect rect;
    rect.size = tileSize;
    // With the 3 columns above, square tiles and firstGid 1, GID 6 has n = 5, thus column 2 and
    // row 1, and its origin is (2 * 34 + 1, 1 * 34 + 1) = (69, 35).
    rect.origin.x = static_cast<float>((n % cols) * (tileSize.width + spacing) + margin);
    rect.origin.y = static_cast<float>((n / cols) * (tileSize.height + spacing) + margin);
    return rect;
}

// ---------------------------------------------------------------------------------------------------------

TMXLayerInfo::TMXLayerInfo() {}

TMXLayerInfo::~TMXLayerInfo()
{
    // The flag is cleared by whoever takes the array over, as TMXTiledMap::parseLayer does. The
    // array comes from calloc or the decoders' buffers, hence free and not delete.
    if (ownTiles)
    {
        std::free(tiles);
    }
    tiles = nullptr;
}

// Gives the cell as stored, flip bits included. On false, *gid is left untouched.
bool TMXLayerInfo::getGIDAt(int column, int row, uint32_t* gid) const
{
    const int width = engine::saturatingCast<int>(layerSize.width);
    const int height = engine::saturatingCast<int>(layerSize.height);
    if (tiles == nullptr || gid == nullptr || column < 0 || row < 0 || column >= width || row >= height)
    {
        return false;
    }
    *gid = tiles[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)];
    return true;
}

// ---------------------------------------------------------------------------------------------------------

TMXMapInfo* TMXMapInfo::create(const std::string& tmxFile)
{
    TMXMapInfo* info = new (std::nothrow) TMXMapInfo();
    if (info == nullptr)
    {
        return nullptr;
    }
    // A failed info is deleted here, and its destructor releases the records that were read before
    // the failure.
    if (info->initWithTMXFile(tmxFile))
    {
        info->autorelease();
        return info;
    }
    delete info;
    return nullptr;
}

TMXMapInfo* TMXMapInfo::createWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    TMXMapInfo* info = new (std::nothrow) TMXMapInfo();
    if (info == nullptr)
    {
        return nullptr;
    }
    if (info->initWithXML(tmxString, resourcePath))
    {
        info->autorelease();
        return info;
    }
    delete info;
    return nullptr;
}

TMXMapInfo::TMXMapInfo() {}

TMXMapInfo::~TMXMapInfo()
{
    // Users that need a record for longer must have retained it, or have taken the tile array out
    // of a layer info.
    releaseAll(_layers);
    releaseAll(_tilesets);
    releaseAll(_objectGroups);
}

void TMXMapInfo::internalInit(const std::string& tmxFileName, const std::string& resourcePath)
{
    // A map held in memory has no file name; _TMXFileName then stays empty and resolveAgainstMap
    // turns to _resources.
    if (!tmxFileName.empty())
    {
        FileUtils* files = FileUtils::getInstance();
        _TMXFileName = files ? files->fullPathForFilename(tmxFileName) : tmxFileName;
    }
    if (!resourcePath.empty())
    {
        _resources = resourcePath;
    }
    _objectGroups.reserve(4);
    _currentString.clear();
    _storingCharacters = false;
    _layerAttribs = TMXLayerAttribNone;
    _parentElement = TMXPropertyNone;
    _currentFirstGID = -1;
}

bool TMXMapInfo::initWithTMXFile(const std::string& tmxFile)
{
    internalInit(tmxFile, "");
    if (!parseXMLFile(_TMXFileName))
    {
        // When a handler has already reported a more exact reason, this call does nothing, since
        // fail keeps to the first.
        fail("cannot read or parse the map");
        return false;
    }
    // A parse that went through is not enough: a handler's failure does not stop the parser and
    // shows up in _failed alone.
    return validate();
}

bool TMXMapInfo::initWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    internalInit("", resourcePath);
    if (!parseXMLString(tmxString))
    {
        fail("cannot parse the map");
        return false;
    }
    return validate();
}

bool TMXMapInfo::parseXMLString(const std::string& xmlString)
{
    SAXParser parser;
    if (!parser.init("UTF-8"))
    {
        return false;
    }
    parser.setDelegator(this);
    return parser.parse(xmlString.data(), xmlString.size());
}

// Reads the map itself and, from within startTileset, an external tileset file. Both parsers
// report to this same object, so the tilesets of the other file land in the same list.
bool TMXMapInfo::parseXMLFile(const std::string& xmlFilename)
{
    SAXParser parser;
    if (!parser.init("UTF-8"))
    {
        return false;
    }
    parser.setDelegator(this);
    FileUtils* files = FileUtils::getInstance();
    return parser.parse(files ? files->fullPathForFilename(xmlFilename) : xmlFilename);
}

// Records that the map is refused and logs why. Later calls return at once, so follow-up errors do
// not hide the first cause.
void TMXMapInfo::fail(const char* format, ...)
{
    if (_failed)
    {
        return;
    }
    _failed = true;
    char reason[512];
    va_list args;
    va_start(args, format);
    // Long names from the file are cut to fit: at most 511 characters and the terminating zero are
    // written.
    std::vsnprintf(reason, sizeof(reason), format, args);
    va_end(args);
    log("TMXMapInfo: refused %s: %s", _TMXFileName.c_str(), reason);
}

std::string TMXMapInfo::resolveAgainstMap(const std::string& source) const
{
    // Everything up to and including the last slash is the folder: "maps/a.tmx" and "tiles.png"
    // give "maps/tiles.png". A name without a slash falls back to the resource path.
    const size_t slash = _TMXFileName.rfind('/');
    if (slash != std::string::npos)
    {
        return _TMXFileName.substr(0, slash + 1) + source;
    }
    return _resources + (_resources.empty() ? "" : "/") + source;
}

// Checks what can be known only after the whole document was read, and stops at the first bad
// record.
bool TMXMapInfo::validate()
{
    if (!_failed)
    {
        for (const TMXTilesetInfo* tileset : _tilesets)
        {
            // Written as negated comparisons so that NaN is refused too. Positive tile sizes with
            // no negative spacing keep the column divisor in getRectForGID above zero.
            if (!(tileset->tileSize.width > 0.0f) || !(tileset->tileSize.height > 0.0f) ||
                tileset->spacing < 0 || tileset->margin < 0)
            {
                fail("tileset '%s' has no usable tile size, spacing or margin", tileset->name.c_str());
                break;
            }
        }
    }
    if (!_failed)
    {
        for (const TMXLayerInfo* layer : _layers)
        {
            // Still null when the layer had no data element at all; an unknown encoding does not
            // end here, as startData gives that layer a zeroed array.
            if (layer->tiles == nullptr)
            {
                fail("layer '%s' has no tile data", layer->name.c_str());
                break;
            }
        }
    }
    // Set by startData for base64 text and cleared by endData, so a set flag means that the
    // element was not closed.
    if (!_failed && _storingCharacters)
    {
        fail("unterminated data element");
    }
    return !_failed;
}

void TMXMapInfo::startElement(void*, const char* name, const char** atts)
{
    if (_failed || name == nullptr)
    {
        return;
    }
    using Handler = void (TMXMapInfo::*)(const ValueMap&);
    static const struct
    {
        const char* element;
        Handler handler;
    } kHandlers[] = {
        {"map", &TMXMapInfo::startMap},
        {"tileset", &TMXMapInfo::startTileset},
        {"tile", &TMXMapInfo::startTile},
        {"layer", &TMXMapInfo::startLayer},
        {"objectgroup", &TMXMapInfo::startObjectGroup},
        {"image", &TMXMapInfo::startImage},
        {"data", &TMXMapInfo::startData},
        {"object", &TMXMapInfo::startObject},
        {"property", &TMXMapInfo::startProperty},
        {"polygon", &TMXMapInfo::startPolygon},
        {"polyline", &TMXMapInfo::startPolyline},
    };
    // Names must match exactly, case included; an element that is not in the table is ignored
    // without an error.
    for (const auto& entry : kHandlers)
    {
        if (std::strcmp(entry.element, name) == 0)
        {
            ValueMap attributes;
            if (atts != nullptr)
            {
                // The parser passes names and values in turn, ended by a null pointer, hence steps
                // of two. emplace keeps the first value if a name is repeated.
                for (int i = 0; atts[i] != nullptr && atts[i + 1] != nullptr; i += 2)
                {
                    attributes.emplace(atts[i], Value(atts[i + 1]));
                }
            }
            (this->*entry.handler)(attributes);
            return;
        }
    }
}

void TMXMapInfo::startMap(const ValueMap& attributes)
{
    // A value that matches none of the four names leaves _orientation as it was.
    const std::string orientation = attribute(attributes, "orientation").asString();
    if (orientation == "orthogonal")
    {
        _orientation = TMXOrientationOrthogonal;
    }
    else if (orientation == "hexagonal")
    {
        _orientation = TMXOrientationHexagonal;
    }
    else if (orientation == "isometric")
    {
        _orientation = TMXOrientationIsometric;
    }
    else if (orientation == "staggered")
    {
        _orientation = TMXOrientationStaggered;
    }
    // Must be known before the object groups are read: startObjectGroup scales offsets by the tile
    // size, and startObject needs the map height to turn y round.
    _mapSize = Size(attribute(attributes, "width").asFloat(), attribute(attributes, "height").asFloat());
    _tileSize =
        Size(attribute(attributes, "tilewidth").asFloat(), attribute(attributes, "tileheight").asFloat());
    _parentElement = TMXPropertyMap;
}

// Handles a tileset written in the map and one that names another file. For the latter it parses
// that file on the spot, which calls this method again for the tileset element inside; that inner
// call creates the record.
void TMXMapInfo::startTileset(const ValueMap& attributes)
{
    const std::string source = attribute(attributes, "source").asString();
    if (!source.empty())
    {
        if (!FileUtils::isSafeRelativeName(source))
        {
            fail("tileset file name '%s' leaves the map's folder", source.c_str());
            return;
        }
        // The depth is 0 while the map is read and 1 inside a tileset file, so a source found
        // there is refused. This keeps files that name each other from recursing without end.
        if (_tilesetFileDepth >= kMaxTilesetFileDepth)
        {
            fail("tileset file '%s' is named from another tileset file", source.c_str());
            return;
        }
        FileUtils* files = FileUtils::getInstance();
        const std::string external = resolveAgainstMap(source);
        const std::string path = files ? files->fullPathForFilename(external) : external;
        const int firstGid = attribute(attributes, "firstgid").asInt();
        _currentFirstGID = firstGid < 0 ? 0 : firstGid;
        // The first GID stands in the map, not in the tileset file. With firstgid 101 here, the
        // nested call takes 101 from _currentFirstGID instead of looking for the attribute.
        _recordFirstGID = false;
        ++_tilesetFileDepth;
        if (!parseXMLFile(path))
        {
            // The map keeps the tilesets it has.
            log("TMXMapInfo: cannot read tileset file %s", path.c_str());
        }
        // Lowered on both outcomes of the parse, so that the next external tileset of the map is
        // accepted.
        --_tilesetFileDepth;
    }
    else
    {
        TMXTilesetInfo* tileset = new (std::nothrow) TMXTilesetInfo();
        if (tileset == nullptr)
        {
            fail("out of memory");
            return;
        }
        tileset->name = attribute(attributes, "name").asString();
        if (_recordFirstGID)
        {
            const int firstGid = attribute(attributes, "firstgid").asInt();
            tileset->firstGid = static_cast<uint32_t>(firstGid < 0 ? 0 : firstGid);
        }
        else
        {
            tileset->firstGid = static_cast<uint32_t>(_currentFirstGID < 0 ? 0 : _currentFirstGID);
            // Used up, so a second tileset in the same file does not get the same first GID.
            _currentFirstGID = 0;
        }
        tileset->spacing = attribute(attributes, "spacing").asInt();
        tileset->margin = attribute(attributes, "margin").asInt();
        tileset->tileSize =
            Size(attribute(attributes, "tilewidth").asFloat(), attribute(attributes, "tileheight").asFloat());
        _tilesets.push_back(tileset);
    }
}

// The same element name has two meanings: inside a layer it is one cell holding a GID, elsewhere
// it opens the properties of a tile of the newest tileset.
void TMXMapInfo::startTile(const ValueMap& attributes)
{
    if (_parentElement == TMXPropertyLayer)
    {
        TMXLayerInfo* layer = last(_layers);
        // Base64 layers have no array yet at this point, and layers of unknown encoding have one
        // but are not the open data layer; tile elements in either are ignored.
        if (layer == nullptr || layer->tiles == nullptr || layer != _dataLayer)
        {
            return; // not inside an element-encoded data element
        }
        const long long cells = static_cast<long long>(engine::saturatingCast<int>(layer->layerSize.width)) *
                                engine::saturatingCast<int>(layer->layerSize.height);
        // Surplus tile elements are dropped rather than written past the array; cells without an
        // element keep the 0 from calloc.
        if (_xmlTileIndex < cells)
        {
            // Read unsigned: the flip flags occupy the top bits.
            const std::string gid = attribute(attributes, "gid").asString();
            // For example 2147483649 is the top bit plus tile 1, a value that does not fit a
            // signed int.
            layer->tiles[_xmlTileIndex] = static_cast<uint32_t>(std::strtoull(gid.c_str(), nullptr, 10));
            ++_xmlTileIndex;
        }
    }
    else
    {
        TMXTilesetInfo* tileset = last(_tilesets);
        if (tileset == nullptr)
        {
            return;
        }
        // The id counts from 0 within the tileset: id 5 in a tileset that starts at 101 becomes
        // GID 106, the key under which the map later looks the properties up.
        const uint32_t gid = tileset->firstGid + static_cast<uint32_t>(attribute(attributes, "id").asInt());
        _parentGID = static_cast<int>(gid);
        // Starts with an empty map, so a tile without properties still has an entry, and a
        // repeated tile drops what was stored before.
        _tileProperties[_parentGID] = Value(ValueMap());
        _parentElement = TMXPropertyTile;
    }
}

void TMXMapInfo::startLayer(const ValueMap& attributes)
{
    TMXLayerInfo* layer = new (std::nothrow) TMXLayerInfo();
    if (layer == nullptr)
    {
        fail("out of memory");
        return;
    }
    layer->name = attribute(attributes, "name").asString();
    layer->layerSize =
        Size(attribute(attributes, "width").asFloat(), attribute(attributes, "height").asFloat());
    layer->visible = hasAttribute(attributes, "visible") ? attribute(attributes, "visible").asBool() : true;
    if (hasAttribute(attributes, "opacity"))
    {
        // Clamped: values outside 0..1 would otherwise wrap around.
        const double opacity = static_cast<double>(attribute(attributes, "opacity").asFloat()) * 255.0;
        // The fraction is cut off: an opacity of 0.5 gives 127.5 and is stored as 127. NaN fails
        // both comparisons and becomes 0.
        layer->opacity = static_cast<unsigned char>(opacity > 255.0 ? 255 : (opacity > 0.0 ? opacity : 0));
    }
    else
    {
        layer->opacity = 255;
    }
    layer->offset = Vec2(attribute(attributes, "x").asFloat(), attribute(attributes, "y").asFloat());
    // The tile array is still null here; startData or endData supplies it.
    _layers.push_back(layer);
    _parentElement = TMXPropertyLayer;
}

void TMXMapInfo::startObjectGroup(const ValueMap& attributes)
{
    TMXObjectGroup* group = new (std::nothrow) TMXObjectGroup();
    if (group == nullptr)
    {
        fail("out of memory");
        return;
    }
    group->setGroupName(attribute(attributes, "name").asString());
    // The attributes count in tiles, the stored offset in pixels: x = 2 with tiles 32 wide gives
    // 64.
    group->setPositionOffset(Vec2(attribute(attributes, "x").asFloat() * _tileSize.width,
                                  attribute(attributes, "y").asFloat() * _tileSize.height));
    _objectGroups.push_back(group);
    _parentElement = TMXPropertyObjectGroup;
}

// The image belongs to the tileset opened last; without one the element is ignored.
void TMXMapInfo::startImage(const ValueMap& attributes)
{
    TMXTilesetInfo* tileset = last(_tilesets);
    if (tileset == nullptr)
    {
        return;
    }
    const std::string source = attribute(attributes, "source").asString();
    if (!FileUtils::isSafeRelativeName(source))
    {
        fail("tileset image name '%s' is empty or leaves the map's folder", source.c_str());
        return;
    }
    tileset->sourceImage = resolveAgainstMap(source);
    // When the file gives the image width, a tileset that cannot hold one column is refused now rather
    // than producing empty tiles later.
    if (hasAttribute(attributes, "width"))
    {
        const double width = attribute(attributes, "width").asFloat();
        const double step = static_cast<double>(tileset->tileSize.width) + tileset->spacing;
        // Uses the column formula of getRectForGID. Tiles 32 wide with spacing 2 and margin 1 need
        // an image at least 34 wide, so 30 / 34 is refused. The width is checked here but not
        // stored in imageSize.
        if (!(step > 0.0) || !((width - 2.0 * tileset->margin + tileset->spacing) / step >= 1.0))
        {
            fail("tileset '%s' image holds no column of tiles", tileset->name.c_str());
            return;
        }
    }
}

void TMXMapInfo::startObject(const ValueMap& attributes)
{
    TMXObjectGroup* group = last(_objectGroups);
    if (group == nullptr)
    {
        return;
    }
    ValueMap object;
    // Copied as they stand, a missing one as a null value. The width and height are replaced below
    // by scaled numbers.
    for (const char* key : {"name", "type", "width", "height", "gid"})
    {
        object[key] = attribute(attributes, key);
    }
    const int x = attribute(attributes, "x").asInt();
    const int y = attribute(attributes, "y").asInt();
    const int h = attribute(attributes, "height").asInt();
    const int w = attribute(attributes, "width").asInt();
    const float factor = contentScaleFactor();
    const Vec2& offset = group->getPositionOffset();
    const float px = static_cast<float>(x) + offset.x;
    // The file measures y downwards from the top of the map, while the stored y is that of the
    // object's lower edge, measured upwards from the bottom. On a map 320 pixels high, y = 64 and
    // height 32 without an offset give 320 - 64 - 32 = 224, which a scale factor of 2 makes 112.
    const float py =
        _mapSize.height * _tileSize.height - static_cast<float>(y) - offset.y - static_cast<float>(h);
    object["x"] = Value(px / factor);
    object["y"] = Value(py / factor);
    object["width"] = Value(static_cast<float>(w) / factor);
    object["height"] = Value(static_cast<float>(h) / factor);
    group->getObjects().push_back(Value(std::move(object)));
    // The object is in the list before this is set, so the properties that follow find it as the
    // group's last entry.
    _parentElement = TMXPropertyObject;
}

// Stores the property with the record that _parentElement names. Maps, layers and groups keep the
// first value of a repeated name, since emplace does not overwrite; objects and tiles take the
// last.
void TMXMapInfo::startProperty(const ValueMap& attributes)
{
    const std::string propertyName = attribute(attributes, "name").asString();
    const Value& value = attribute(attributes, "value");
    switch (_parentElement)
    {
    case TMXPropertyMap:
        _properties.emplace(propertyName, value);
        break;
    case TMXPropertyLayer:
        if (TMXLayerInfo* layer = last(_layers))
        {
            layer->getProperties().emplace(propertyName, value);
        }
        break;
    case TMXPropertyObjectGroup:
        if (TMXObjectGroup* group = last(_objectGroups))
        {
            group->getProperties().emplace(propertyName, value);
        }
        break;
    case TMXPropertyObject:
        if (TMXObjectGroup* group = last(_objectGroups))
        {
            ValueVector& objects = group->getObjects();
            if (!objects.empty() && objects.back().getType() == Value::Type::MAP)
            {
                objects.back().asValueMap()[propertyName] = value;
            }
        }
        break;
    case TMXPropertyTile:
    {
        Value& tile = _tileProperties[_parentGID];
        if (tile.getType() != Value::Type::MAP)
        {
            tile = Value(ValueMap());
        }
        tile.asValueMap()[propertyName] = value;
        break;
    }
    // A property met while no known parent is open is dropped.
    default:
        break;
    }
}

void TMXMapInfo::startPolygon(const ValueMap& attributes)
{
    startPoints(attributes, "points");
}

void TMXMapInfo::startPolyline(const ValueMap& attributes)
{
    startPoints(attributes, "polylinePoints");
}

// Parses "x,y" pairs separated by spaces and stores them with the group's last object under the
// given key. With a group offset of (64, 0), "0,0 32,16" becomes (64, 0) and (96, 16). Unlike the
// object's own y, these are neither turned round nor divided by the scale factor.
void TMXMapInfo::startPoints(const ValueMap& attributes, const char* key)
{
    TMXObjectGroup* group = last(_objectGroups);
    if (group == nullptr || group->getObjects().empty() ||
        group->getObjects().back().getType() != Value::Type::MAP)
    {
        return;
    }
    const std::string points = attribute(attributes, "points").asString();
    if (points.empty())
    {
        return;
    }
    const Vec2& offset = group->getPositionOffset();
    const int offsetX = engine::saturatingCast<int>(offset.x);
    const int offsetY = engine::saturatingCast<int>(offset.y);
    ValueVector pointList;
    size_t start = 0;
    // The last pair sets start to size + 1, which ends the loop. With <= a trailing space still
    // yields one last, empty point.
    while (start <= points.size())
    {
        size_t end = points.find(' ', start);
        if (end == std::string::npos)
        {
            end = points.size();
        }
        const std::string pair = points.substr(start, end - start);
        ValueMap point;
        // Two spaces in a row give an empty pair, which is stored as a point without coordinates.
        if (!pair.empty())
        {
            const size_t comma = pair.find(',');
            const std::string xText = pair.substr(0, comma);
            point["x"] = Value(pointCoordinate(xText.c_str(), offsetX));
            // Without a number after the comma the point has no "y" entry, so readers must not
            // take it for granted.
            if (comma != std::string::npos && comma + 1 < pair.size())
            {
                point["y"] = Value(pointCoordinate(pair.c_str() + comma + 1, offsetY));
            }
        }
        pointList.push_back(Value(std::move(point)));
        start = end + 1;
    }
    group->getObjects().back().asValueMap()[key] = Value(std::move(pointList));
}

// Prepares the newest layer for its tile data according to the encoding: an array to be filled by
// tile elements, text collection for base64, or an empty array for an encoding it does not know.
void TMXMapInfo::startData(const ValueMap& attributes)
{
    TMXLayerInfo* layer = last(_layers);
    if (layer == nullptr || _parentElement != TMXPropertyLayer)
    {
        fail("tile data outside a layer");
        return;
    }
    // A base64 layer has no array until endData, so a second element nested in the first is
    // noticed by _dataLayer and not by tiles.
    if (layer->tiles != nullptr || _dataLayer != nullptr)
    {
        fail("layer '%s' has more than one data element", layer->name.c_str());
        return;
    }
    const float width = layer->layerSize.width;
    const float height = layer->layerSize.height;
    // Whole numbers of at least 1 make the later casts to size_t exact, and the comparisons refuse
    // NaN. 4096x4096 cells just reach the limit; 4097x4096 is refused.
    if (!(width >= 1.0f) || !(height >= 1.0f) || width != std::floor(width) || height != std::floor(height) ||
        static_cast<double>(width) * height > static_cast<double>(kMaxLayerCells))
    {
        fail("layer '%s' has an unusable size %gx%g", layer->name.c_str(), static_cast<double>(width),
             static_cast<double>(height));
        return;
    }

    // Every data element starts afresh: nothing carries over from the previous layer.
    _layerAttribs = 0;
    _currentString.clear();
    _storingCharacters = false;
    _xmlTileIndex = 0;

    const std::string encoding = attribute(attributes, "encoding").asString();
    const std::string compression = attribute(attributes, "compression").asString();
    if (encoding.empty())
    {
        _layerAttribs = TMXLayerAttribNone;
        const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
        // Zeroed memory, as GID 0 means an empty cell and the file may list fewer tiles than the
        // layer has.
        layer->tiles = static_cast<uint32_t*>(std::calloc(cells, sizeof(uint32_t)));
        if (layer->tiles == nullptr)
        {
            fail("out of memory for layer '%s'", layer->name.c_str());
            return;
        }
    }
    else if (encoding == "base64")
    {
        _layerAttribs = TMXLayerAttribBase64;
        // From here on characters collects the text, until endData switches it off.
        _storingCharacters = true;
        if (compression == "gzip")
        {
            _layerAttribs |= TMXLayerAttribGzip;
        }
        else if (compression == "zlib")
        {
            _layerAttribs |= TMXLayerAttribZlib;
        }
        else if (!compression.empty())
        {
            // The decoded bytes are taken as they are.
            log("TMXMapInfo: layer '%s' uses unknown compression '%s'; its data is read uncompressed",
                layer->name.c_str(), compression.c_str());
        }
    }
    else
    {
        // The layer stays, empty: its data is neither collected nor read.
        log("TMXMapInfo: layer '%s' uses unknown encoding '%s'; it is left without tiles",
            layer->name.c_str(), encoding.c_str());
        const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
        layer->tiles = static_cast<uint32_t*>(std::calloc(cells, sizeof(uint32_t)));
        if (layer->tiles == nullptr)
        {
            fail("out of memory for layer '%s'", layer->name.c_str());
        }
        // Returns before _dataLayer is set, so startTile and endData leave this layer alone; its
        // zeroed array satisfies validate.
        return;
    }
    // Set last, once the layer is ready, so that a failed data element is not taken for an open
    // one.
    _dataLayer = layer;
}

// Finishes the open layer. For base64 the text is decoded, inflated if compressed, checked against
// the layer size and then handed to the layer as its tile array.
void TMXMapInfo::endData()
{
    TMXLayerInfo* layer = _dataLayer;
    // Cleared before any return below, so the next layer's data element is not mistaken for a
    // nested one.
    _dataLayer = nullptr;
    if (layer == nullptr)
    {
        return;
    }
    // Tile elements have written their cells already, so there is nothing to decode.
    if (!(_layerAttribs & TMXLayerAttribBase64))
    {
        _xmlTileIndex = 0;
        return;
    }

    _storingCharacters = false;
    std::string text;
    // Moves the text out without copying it and leaves the member empty; the memory is freed when
    // this method returns.
    text.swap(_currentString);
    const size_t cells =
        static_cast<size_t>(layer->layerSize.width) * static_cast<size_t>(layer->layerSize.height);
    // One 32-bit GID per cell: a 10x10 layer needs 400 bytes. The cell limit in startData keeps
    // this at 64 MiB or less.
    const size_t expected = cells * 4;

    unsigned char* decoded = nullptr;
    const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                           static_cast<unsigned int>(text.size()), &decoded);
    if (decoded == nullptr || decodedLength <= 0)
    {
        fail("layer '%s' data is not valid base64", layer->name.c_str());
        return;
    }

    unsigned char* bytes = decoded;
    size_t length = static_cast<size_t>(decodedLength);
    if (_layerAttribs & (TMXLayerAttribGzip | TMXLayerAttribZlib))
    {
        unsigned char* inflated = nullptr;
        // The expected size is just a hint for the output buffer; the real length is compared
        // below.
        const ssize_t inflatedLength = ZipUtils::inflateMemoryWithHint(decoded, decodedLength, &inflated,
                                                                       static_cast<ssize_t>(expected));
        // The compressed bytes are of no more use whether or not inflating worked, so they are
        // freed before the result is looked at.
        std::free(decoded);
        if (inflated == nullptr || inflatedLength <= 0)
        {
            fail("layer '%s' data does not inflate", layer->name.c_str());
            return;
        }
        bytes = inflated;
        length = static_cast<size_t>(inflatedLength);
    }

    // Must match exactly: getGIDAt and the layer index the array by width and height alone, so a
    // shorter buffer would be read past its end.
    if (length != expected)
    {
        std::free(bytes);
        fail("layer '%s' holds %zu bytes of tile data, %zu expected", layer->name.c_str(), length, expected);
        return;
    }
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    // TMX stores GIDs with the low byte first, so a big-endian machine has to reverse the four
    // bytes of each.
    for (size_t i = 0; i < expected; i += 4)
    {
        std::swap(bytes[i], bytes[i + 3]);
        std::swap(bytes[i + 1], bytes[i + 2]);
    }
#endif
    // The buffer is not copied: the layer info owns it from now on and frees it unless it is taken
    // over.
    layer->tiles = reinterpret_cast<uint32_t*>(bytes);
}

void TMXMapInfo::endElement(void*, const char* name)
{
    if (_failed || name == nullptr)
    {
        return;
    }
    const std::string element(name);
    if (element == "data")
    {
        endData();
    }
    else if (element == "map" || element == "layer" || element == "objectgroup" || element == "object")
    {
        // Properties that follow are ignored until another element sets a parent again.
        _parentElement = TMXPropertyNone;
    }
    else if (element == "tileset")
    {
        // Back to reading firstgid from the element itself. This also runs at the end of the outer
        // element, so an external file that could not be read does not affect the next tileset.
        _recordFirstGID = true;
    }
}

// The parser may deliver the text of one element in several pieces, so each is appended. The piece
// is taken by its length, as it need not end in a zero.
void TMXMapInfo::characters(void*, const char* s, int len)
{
    if (_failed || !_storingCharacters || s == nullptr || len <= 0)
    {
        return;
    }
    _currentString.append(s, static_cast<size_t>(len));
}

} // namespace engine
