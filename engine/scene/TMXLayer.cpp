/*
 * Builds one layer of a tile map as a batch of quads and works out which of them later layers
 * hide. initWithTilesetInfo takes over the tile array; setupTiles then appends one quad per
 * drawable cell through a single reused sprite. _tiles maps a cell number to its GID and
 * _atlasIndexArray maps an atlas index to its cell number, in ascending order; both must change
 * together with the atlas. A tile gets a sprite of its own only when getTileAt asks for it. At
 * draw time drawChosenQuads refreshes the covered marks and lets _visibleQuads draw.
 */
#include "engine/scene/TMXLayer.h"

#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TMXTiledMap.h"
#include "engine/scene/TMXXMLParser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace engine
{

namespace
{
// Oddness of the truncated value with its sign kept: -1 is not odd here. Offsets come from the file, so
// values beyond int are handled without converting.
bool isOdd(float value)
{
    return std::isfinite(value) && std::fmod(std::trunc(static_cast<double>(value)), 2.0) == 1.0;
}

bool samePlace(const V3F_C4B_T2F_Quad& a, const V3F_C4B_T2F_Quad& b)
{
    return a.bl.vertices == b.bl.vertices && a.br.vertices == b.br.vertices &&
           a.tl.vertices == b.tl.vertices && a.tr.vertices == b.tr.vertices;
}

// Both programs such a batch draws with (the texture-only one for white quads, see BatchCommand) place
// vertices with the same line of shader; another program may place them anywhere.
bool drawsWithTheBuiltInProgram(const TMXLayer& layer)
{
    // A layer that switched to the alpha-test program in parseInternalProperties fails this test,
    // so it neither hides tiles nor has its own hidden.
    return layer.getGLProgram() != nullptr &&
           layer.getGLProgram() == GLProgramCache::getInstance()->getBuiltInGLProgram(
                                       GLProgramCache::kShaderType_PositionTextureColor);
}
} // namespace

TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    auto* layer = new (std::nothrow) TMXLayer();
    // Init takes the tile array only after its last failure exit, so deleting a half-made layer
    // leaves the array with the map info.
    if (layer && layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo))
    {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

TMXLayer::~TMXLayer()
{
    if (_tileSet)
    {
        _tileSet->release();
    }
    if (_reusedTile)
    {
        _reusedTile->release();
    }
    // Released with std::free, so the array must come from malloc or its kin, not from new.
    std::free(_tiles);
}

bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo)
{
    // The negated comparisons also refuse NaN, which a plain test for less than zero would let
    // through; a size of zero is accepted.
    if (!layerInfo || !mapInfo || !layerInfo->tiles || !(layerInfo->layerSize.width >= 0.0f) ||
        !(layerInfo->layerSize.height >= 0.0f))
    {
        log("TMXLayer: layer '%s' has no tile data", layerInfo ? layerInfo->name.c_str() : "");
        return false;
    }
    Texture2D* texture = nullptr;
    if (tilesetInfo)
    {
        TextureCache* cache = Director::getInstance()->getTextureCache();
        texture = cache ? cache->addImage(tilesetInfo->sourceImage) : nullptr;
        if (!texture)
        {
            log("TMXLayer: layer '%s' is left empty: tileset image '%s' cannot be loaded",
                layerInfo->name.c_str(), tilesetInfo->sourceImage.c_str());
        }
    }
    const Size& size = layerInfo->layerSize;
    const double cells = static_cast<double>(size.width) * static_cast<double>(size.height);
    // A first guess of about a third of the cells, plus one so that even an empty layer asks for
    // room: 10 by 5 cells give 17.5 + 1, cut to 18 quads.
    if (!SpriteBatchNode::initWithTexture(texture, static_cast<ssize_t>(cells * 0.35 + 1)))
    {
        return false;
    }

    _layerName = layerInfo->name;
    _layerSize = size;
    // The layer owns the array from now on; the map info must no longer free it.
    _tiles = layerInfo->tiles;
    layerInfo->ownTiles = false;
    _opacity = layerInfo->opacity;
    _properties = layerInfo->getProperties();
    _contentScaleFactor = Director::getInstance()->getContentScaleFactor();
    _tileSet = tilesetInfo;
    if (_tileSet)
    {
        _tileSet->retain();
    }
    _mapTileSize = mapInfo->getTileSize();
    _layerOrientation = mapInfo->getOrientation();

    const Vec2 offset = calculateLayerOffset(layerInfo->offset);
    setPosition(Vec2(offset.x / _contentScaleFactor, offset.y / _contentScaleFactor));
    _atlasIndexArray.reserve(static_cast<size_t>(cells));
    setContentSize(Size(_layerSize.width * _mapTileSize.width / _contentScaleFactor,
                        _layerSize.height * _mapTileSize.height / _contentScaleFactor));
    _useAutomaticVertexZ = false;
    _vertexZvalue = 0;
    setTileCulling(true);
    return true;
}

// Turns an offset counted in tiles into pixels; y is negated because rows run downwards in the map
// while y grows upwards in the node. With tiles of 64 by 32, an offset of (2, 1) gives (128, -32)
// orthogonal and (32, -48) isometric.
Vec2 TMXLayer::calculateLayerOffset(const Vec2& offset) const
{
    const float w = _mapTileSize.width;
    const float h = _mapTileSize.height;
    switch (_layerOrientation)
    {
    case TMXOrientationOrthogonal:
        return Vec2(offset.x * w, -offset.y * h);
    case TMXOrientationIsometric:
        return Vec2(w / 2 * (offset.x - offset.y), h / 2 * (-offset.x - offset.y));
    case TMXOrientationStaggered:
        // The fabs is needed because isOdd keeps the sign: row -1 must shift by half a tile just
        // as row 1 does.
        return Vec2(offset.x * w + (isOdd(std::fabs(offset.y)) ? w / 2 : 0.0f), -offset.y * h / 2);
    default:
        return Vec2::ZERO;
    }
}

void TMXLayer::setupTiles()
{
    Texture2D* texture = getTexture();
    if (!texture || !_tileSet)
    {
        // Nothing to draw with; the GIDs stay readable.
        parseInternalProperties();
        return;
    }
    _tileSet->imageSize = texture->getContentSizeInPixels();
    texture->setAliasTexParameters();
    // Must come before the loop, because setupTileSprite reads the vertex z settings for each
    // tile.
    parseInternalProperties();

    const int width = static_cast<int>(_layerSize.width);
    const int height = static_cast<int>(_layerSize.height);
    // Goes row by row so that cell numbers are appended in ascending order, which the binary
    // search in atlasIndexForCell depends on.
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const uint32_t gid = _tiles[x + y * width];
            if (gid != 0)
            {
                appendTileForGID(gid, Vec2(static_cast<float>(x), static_cast<float>(y)));
            }
        }
    }
}

// Without the depth property the layer keeps a constant z of 0. The word automatic makes
// getVertexZForPos compute z per cell and switches to the alpha-test program; other text is read
// as one whole number for all tiles.
void TMXLayer::parseInternalProperties()
{
    const Value vertexZ = getProperty("engine_vertexz");
    if (vertexZ.isNull())
    {
        return;
    }
    if (vertexZ.asString() == "automatic")
    {
        _useAutomaticVertexZ = true;
        const Value alphaFunc = getProperty("engine_alpha_func");
        const float alpha = alphaFunc.isNull() ? 0.0f : alphaFunc.asFloat();
        GLProgramState* state =
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST);
        if (state)
        {
            setGLProgramState(state);
            GLProgram* program = state->getGLProgram();
            if (program)
            {
                const GLint location = program->getUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE);
                // A plain uniform write goes to the program in use, so this has to come before the
                // value is set.
                program->use();
                program->setUniformLocationWith1f(location, alpha);
            }
        }
    }
    else
    {
        _vertexZvalue = vertexZ.asInt();
    }
}

// One sprite serves as the mould for the quads: it is filled in, its quad goes into the atlas, and
// it is refilled for the next tile. The result belongs to the layer and holds its values only
// until the next call.
Sprite* TMXLayer::reusedTileWithRect(const Rect& rect)
{
    if (!_reusedTile)
    {
        _reusedTile = Sprite::createWithTexture(getTexture(), rect);
        if (!_reusedTile)
        {
            return nullptr;
        }
        _reusedTile->setBatchNode(this);
        _reusedTile->retain();
    }
    else
    {
        // Leaving batch mode drops the stale atlas index before the new rectangle is set.
        _reusedTile->setBatchNode(nullptr);
        _reusedTile->setTextureRect(rect, false, rect.size);
        _reusedTile->setBatchNode(this);
    }
    return _reusedTile;
}

void TMXLayer::appendTileForGID(uint32_t gid, const Vec2& position)
{
    // The flip flags are masked off first, and the 64-bit difference can go below zero where an
    // unsigned one would wrap: GID 3 with a first GID of 10 gives -7. Such a cell lies before this
    // tileset's range and gets no quad.
    if (gid == 0 || !_tileSet || static_cast<int64_t>(gid & TMXFlippedMask) - _tileSet->firstGid < 0)
    {
        return;
    }
    Rect rect = _tileSet->getRectForGID(gid);
    rect = Rect(rect.origin.x / _contentScaleFactor, rect.origin.y / _contentScaleFactor,
                rect.size.width / _contentScaleFactor, rect.size.height / _contentScaleFactor);
    const int z = static_cast<int>(position.x + position.y * _layerSize.width);

    Sprite* tile = reusedTileWithRect(rect);
    if (!tile)
    {
        return;
    }
    setupTileSprite(tile, position, gid);
    // The new quad goes to the end, so its atlas index equals the position its cell number takes
    // in _atlasIndexArray.
    const ssize_t index = static_cast<ssize_t>(_atlasIndexArray.size());
    insertQuadFromSprite(tile, index);
    _atlasIndexArray.push_back(z);
}

void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& position, uint32_t gid)
{
    const Vec2 cell = getPositionAt(position);
    sprite->setPosition(cell);
    sprite->setPositionZ(static_cast<float>(getVertexZForPos(position)));
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setOpacity(_opacity);

    // The reused sprite still carries the flips and rotation of the tile before it, so they are
    // reset before the flags are applied.
    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    sprite->setRotation(0.0f);
    sprite->setAnchorPoint(Vec2::ZERO);

    if (gid & TMXTileDiagonalFlag)
    {
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        const Size& size = sprite->getContentSize();
        // A quarter turn about the centre swaps the tile's sides, so half the height goes to x and
        // half the width to y. A tile 32 wide and 48 high at (64, 96) is centred on (88, 112) and
        // covers x 64 to 112 and y 96 to 128, starting at the cell's corner.
        sprite->setPosition(Vec2(cell.x + size.height / 2, cell.y + size.width / 2));
        const uint32_t flags = gid & (TMXTileHorizontalFlag | TMXTileVerticalFlag);
        if (flags == TMXTileHorizontalFlag)
        {
            sprite->setRotation(90.0f);
        }
        else if (flags == TMXTileVerticalFlag)
        {
            sprite->setRotation(270.0f);
        }
        else if (flags == (TMXTileHorizontalFlag | TMXTileVerticalFlag))
        {
            sprite->setRotation(90.0f);
            sprite->setFlippedX(true);
        }
        else
        {
            sprite->setRotation(270.0f);
            sprite->setFlippedX(true);
        }
    }
    else
    {
        if (gid & TMXTileHorizontalFlag)
        {
            sprite->setFlippedX(true);
        }
        if (gid & TMXTileVerticalFlag)
        {
            sprite->setFlippedY(true);
        }
    }
}

// Gives the lower left corner of a cell in points. Row 0 is the top row while y grows upwards,
// hence the subtraction from the layer's height: with 10 rows of tiles 32 pixels square and a
// scale of 1, orthogonal cell (2, 0) lands at (64, 288).
Vec2 TMXLayer::getPositionAt(const Vec2& pos) const
{
    const float w = _mapTileSize.width;
    const float h = _mapTileSize.height;
    const float lw = _layerSize.width;
    const float lh = _layerSize.height;
    Vec2 result;
    switch (_layerOrientation)
    {
    case TMXOrientationOrthogonal:
        result = Vec2(pos.x * w, h * (lh - pos.y - 1));
        break;
    case TMXOrientationIsometric:
        // A step in x goes right and down by half a tile, a step in y left and down. For 10 by 10
        // cells of 64 by 32 pixels, cell (0, 0) is at (288, 288) and cell (9, 9) at (288, 0).
        result = Vec2(w / 2 * (lw + pos.x - pos.y - 1), h / 2 * (lh * 2 - pos.x - pos.y - 2));
        break;
    case TMXOrientationHexagonal:
        result = Vec2(pos.x * w * 3 / 4, (lh - pos.y - 1) * h - (isOdd(pos.x) ? h / 2 : 0.0f));
        break;
    case TMXOrientationStaggered:
        // Rows stand half a tile apart, and odd ones are shifted right by half a tile.
        result = Vec2(pos.x * w + (isOdd(pos.y) ? w / 2 : 0.0f), (lh - pos.y - 1) * h / 2);
        break;
    default:
        break;
    }
    return Vec2(result.x / _contentScaleFactor, result.y / _contentScaleFactor);
}

// Automatic values are negative and rise with the row: of 10 rows, row 0 gets -10 and row 9 gets
// -1. An isometric layer of 10 by 10 runs from -20 at (0, 0) to -2 at (9, 9). Hexagonal layers
// stay at 0.
int TMXLayer::getVertexZForPos(const Vec2& pos) const
{
    if (!_useAutomaticVertexZ)
    {
        return _vertexZvalue;
    }
    switch (_layerOrientation)
    {
    case TMXOrientationOrthogonal:
    case TMXOrientationStaggered:
        return static_cast<int>(-(_layerSize.height - pos.y));
    case TMXOrientationIsometric:
        return static_cast<int>(-(static_cast<int>(_layerSize.width + _layerSize.height) - (pos.x + pos.y)));
    default:
        return 0;
    }
}

long TMXLayer::cellIndex(const Vec2& pos) const
{
    // Also refuses NaN.
    if (!(pos.x >= 0.0f && pos.x < _layerSize.width && pos.y >= 0.0f && pos.y < _layerSize.height) || !_tiles)
    {
        return -1;
    }
    return static_cast<long>(pos.x + pos.y * _layerSize.width);
}

uint32_t TMXLayer::getTileGIDAt(const Vec2& tileCoordinate, uint32_t* flags) const
{
    const long index = cellIndex(tileCoordinate);
    if (index < 0)
    {
        log("TMXLayer: cell (%g, %g) is outside layer '%s'", tileCoordinate.x, tileCoordinate.y,
            _layerName.c_str());
        if (flags)
        {
            *flags = 0;
        }
        return 0;
    }
    const uint32_t tile = _tiles[index];
    if (flags)
    {
        *flags = tile & TMXFlippedAllFlags;
    }
    return tile & TMXFlippedMask;
}

// Binary search over the ascending cell list. With quads for cells 0, 3 and 7, cell 3 gives atlas
// index 1, while the search for cell 5 stops at 7 and gives -1.
long TMXLayer::atlasIndexForCell(int cell) const
{
    const auto it = std::lower_bound(_atlasIndexArray.begin(), _atlasIndexArray.end(), cell);
    if (it == _atlasIndexArray.end() || *it != cell)
    {
        return -1;
    }
    return static_cast<long>(it - _atlasIndexArray.begin());
}

// Makes a tile's sprite on first request and later finds the same one by its tag, the cell number.
// Null means that the cell is outside the layer, is empty or has no quad, or that no sprite could
// be made.
Sprite* TMXLayer::getTileAt(const Vec2& tileCoordinate)
{
    const long index = cellIndex(tileCoordinate);
    if (index < 0)
    {
        log("TMXLayer: cell (%g, %g) is outside layer '%s'", tileCoordinate.x, tileCoordinate.y,
            _layerName.c_str());
        return nullptr;
    }
    const uint32_t gid = _tiles[index] & TMXFlippedMask;
    if (gid == 0)
    {
        return nullptr;
    }
    const int z = static_cast<int>(index);
    if (Node* existing = getChildByTag(z))
    {
        return static_cast<Sprite*>(existing);
    }
    // A cell of another tileset than the layer's has no quad to stand for.
    const long atlasIndex = atlasIndexForCell(z);
    if (atlasIndex < 0 || !_tileSet)
    {
        return nullptr;
    }
    Rect rect = _tileSet->getRectForGID(gid);
    rect = Rect(rect.origin.x / _contentScaleFactor, rect.origin.y / _contentScaleFactor,
                rect.size.width / _contentScaleFactor, rect.size.height / _contentScaleFactor);
    Sprite* tile = Sprite::createWithTexture(getTexture(), rect);
    if (!tile)
    {
        return nullptr;
    }
    tile->setBatchNode(this);
    tile->setPosition(getPositionAt(tileCoordinate));
    tile->setPositionZ(static_cast<float>(getVertexZForPos(tileCoordinate)));
    tile->setAnchorPoint(Vec2::ZERO);
    tile->setOpacity(_opacity);
    // The quad is already in the atlas from appendTileForGID, so the sprite takes it over and no
    // second one is added.
    addSpriteWithoutQuad(tile, static_cast<int>(atlasIndex), z);
    return tile;
}

Value TMXLayer::getProperty(const std::string& propertyName) const
{
    const auto it = _properties.find(propertyName);
    return it != _properties.end() ? it->second : Value();
}

std::string TMXLayer::getDescription() const
{
    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), "<TMXLayer | tag = %d, size = %d,%d>", _tag,
                  static_cast<int>(_mapTileSize.width), static_cast<int>(_mapTileSize.height));
    return buffer;
}

// Silently ignores the child: a node from outside has no cell, and getTileAt casts the children it
// finds to Sprite without checking.
void TMXLayer::addChild(Node*, int, int) {}

void TMXLayer::addChild(Node*, int, const std::string&) {}

void TMXLayer::removeChild(Node* child, bool cleanup)
{
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite)
    {
        return;
    }
    // An atlas index has meaning only in the sprite's own layer; used here, a foreign one would
    // clear an unrelated cell.
    if (sprite->getParent() != this)
    {
        log("TMXLayer: removeChild of a sprite that is not a tile of layer '%s'", _layerName.c_str());
        return;
    }
    const ssize_t atlasIndex = sprite->getAtlasIndex();
    if (atlasIndex >= 0 && static_cast<size_t>(atlasIndex) < _atlasIndexArray.size())
    {
        // The cell and its list entry go together, so the GID reads 0 afterwards and later entries
        // move down one. With cells 0, 3 and 7, removing atlas index 1 empties cell 3 and leaves
        // cell 7 at index 1.
        _tiles[_atlasIndexArray[static_cast<size_t>(atlasIndex)]] = 0;
        _atlasIndexArray.erase(_atlasIndexArray.begin() + atlasIndex);
    }
    SpriteBatchNode::removeChild(sprite, cleanup);
}

// --- culling ---

void TMXLayer::setTileCulling(bool on)
{
    _quadFilter = on ? static_cast<BatchCommand::QuadFilter*>(this) : nullptr;
}

void TMXLayer::drawChosenQuads(TextureAtlas& atlas, const Mat4& modelView)
{
    findCoveredTiles();
    Director* director = Director::getInstance();
    Mat4 modelViewProjection = director->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    modelViewProjection.multiply(modelView);
    const Renderer* renderer = director->getRenderer();
    _visibleQuads.draw(atlas, modelViewProjection,
                       renderer != nullptr ? renderer->getScreenFrames().getBoxWindow() : ClipWindow());
}

// Rebuilds the covered marks only when something they rest on has changed: the set of covering
// layers, the version of their atlases or of this one, or the content of the texture. Otherwise
// the earlier marks stand.
void TMXLayer::findCoveredTiles()
{
    _coverersNow.clear();
    if (canBeCovered())
    {
        const std::vector<Node*>& siblings = _parent->getChildren();
        auto it = std::find(siblings.begin(), siblings.end(), this);
        // Only siblings after this one are drawn over it, so the search starts just past its own
        // place.
        for (it = it != siblings.end() ? it + 1 : it; it != siblings.end(); ++it)
        {
            const auto* above = dynamic_cast<const TMXLayer*>(*it);
            if (above != nullptr && above->coversTilesOf(*this))
            {
                _coverersNow.push_back({above, above->_textureAtlas->getVersion()});
            }
        }
    }
    const Texture2D* texture = getTexture();
    const uint32_t textureVersion = texture != nullptr ? texture->getContentVersion() : 0;
    if (_coveredKnown && _coverersNow == _coverers && _coveredAtlasVersion == _textureAtlas->getVersion() &&
        _coveredTextureVersion == textureVersion)
    {
        return;
    }
    std::swap(_coverers, _coverersNow);
    _coveredAtlasVersion = _textureAtlas->getVersion();
    _coveredTextureVersion = textureVersion;
    _coveredKnown = true;
    std::vector<uint8_t>& covered = _visibleQuads.covered();
    covered.assign(static_cast<size_t>(_textureAtlas->getTotalQuads()), 0);
    for (const Coverer& coverer : _coverers)
    {
        markTilesCoveredBy(*coverer.layer, covered);
    }
    _visibleQuads.coveredChanged();
}

bool TMXLayer::canBeCovered() const
{
    // Only what the map's own later layers draw is known to land on the same pixels after this layer: the
    // same queue (global order 0 keeps the order of the visit), no depth test to reorder them, the same
    // vertex shader, and quads that still stand for the cells they were made for.
    return dynamic_cast<const TMXTiledMap*>(_parent) != nullptr && _globalZOrder == 0.0f &&
           drawsWithTheBuiltInProgram(*this) && getTexture() != nullptr &&
           static_cast<size_t>(_textureAtlas->getTotalQuads()) == _atlasIndexArray.size() &&
           !GL::isDepthTesting();
}

// Equal transform, texture and layer size make two layers comparable: corners can be matched in
// local coordinates, one texture version serves both, and a cell number means the same cell, as 23
// is (3, 2) only in a layer 10 wide. A displayed opacity below 255 would let the lower tiles show
// through.
bool TMXLayer::coversTilesOf(const TMXLayer& below) const
{
    const ssize_t quads = _textureAtlas->getTotalQuads();
    // Visible with the same camera mask, this layer is visited, and so drawn, right after `below` whenever
    // `below` is. Its opaque tiles then replace every pixel they cover: blending at full alpha yields the
    // source for these two functions.
    return _parent == below._parent && _visible && _cameraMask == below._cameraMask &&
           _globalZOrder == 0.0f && _modelViewTransform == below._modelViewTransform &&
           getTexture() == below.getTexture() && _layerSize == below._layerSize &&
           drawsWithTheBuiltInProgram(*this) &&
           (_blendFunc == BlendFunc::ALPHA_PREMULTIPLIED || _blendFunc == BlendFunc::DISABLE) &&
           getDisplayedOpacity() == 255 && quads > 0 && quads <= TextureAtlas::kMaxDrawableQuads &&
           static_cast<size_t>(quads) == _atlasIndexArray.size();
}

// Pairs quads by cell number, since each atlas has its own indices: if cell 9 is quad 1 above and
// quad 2 here, theirs[1] is compared with mine[2]. The upper quad must have the same corners, be
// opaque white and show only opaque texture. Marks are set and not cleared here, so several layers
// can add to them.
void TMXLayer::markTilesCoveredBy(const TMXLayer& above, std::vector<uint8_t>& covered) const
{
    const Texture2D* texture = above.getTexture();
    const V3F_C4B_T2F_Quad* mine = static_cast<const TextureAtlas*>(_textureAtlas)->getQuads();
    const V3F_C4B_T2F_Quad* theirs = static_cast<const TextureAtlas*>(above._textureAtlas)->getQuads();
    for (size_t top = 0; top < above._atlasIndexArray.size(); ++top)
    {
        const int cell = above._atlasIndexArray[top];
        const long index = atlasIndexForCell(cell);
        // A flipped or turned tile is left alone on either side. A tile sprite that was moved, tinted or
        // hidden is judged by its quad, which says so.
        if (index < 0 || covered[static_cast<size_t>(index)] != 0 ||
            ((_tiles[cell] | above._tiles[cell]) & TMXFlippedAllFlags) != 0)
        {
            continue;
        }
        const V3F_C4B_T2F_Quad& quad = theirs[top];
        if (samePlace(mine[index], quad) && isOpaqueWhite(quad) && texture->isOpaqueUnder(quad))
        {
            covered[static_cast<size_t>(index)] = 1;
        }
    }
}

} // namespace engine
