/*
 * Draws cells of one texture as quads held in a texture atlas. Set-up runs from create through
 * initWithTileFile to initWithTexture, which makes the atlas and then derives blending, colour
 * handling and grid size from its texture. draw queues one command over the atlas's quads. While
 * _isOpacityModifyRGB is set, the node keeps the plain colour and gives Node one scaled by
 * opacity, so colour, opacity and that flag have to change together.
 */
#include "engine/scene/AtlasNode.h"

#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"

#include <new>

namespace engine
{

AtlasNode* AtlasNode::create(const std::string& filename, int tileWidth, int tileHeight, int itemsToRender)
{
    AtlasNode* node = new (std::nothrow) AtlasNode();
    if (node != nullptr && node->initWithTileFile(filename, tileWidth, tileHeight, itemsToRender))
    {
        node->autorelease();
        return node;
    }
    // The node has not been autoreleased on this path, so it is deleted directly; after a failed
    // allocation it is null, for which delete does nothing.
    delete node;
    return nullptr;
}

AtlasNode::AtlasNode()
    : _itemsPerRow(0), _itemsPerColumn(0), _itemWidth(0), _itemHeight(0), _textureAtlas(nullptr),
      _isOpacityModifyRGB(false), _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED), _quadsToDraw(0),
      _uniformColor(0), _ignoreContentScaleFactor(false)
{
}

AtlasNode::~AtlasNode()
{
    if (_textureAtlas != nullptr)
    {
        _textureAtlas->release();
    }
}

bool AtlasNode::initWithTileFile(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache != nullptr ? cache->addImage(tile) : nullptr;
    if (texture == nullptr)
    {
        log("AtlasNode: cannot load the texture \"%s\"", tile.c_str());
        return false;
    }
    return initWithTexture(texture, tileWidth, tileHeight, itemsToRender);
}

bool AtlasNode::initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender)
{
    // calculateMaxItems divides by the cell size, so zero is refused here. A count of zero passes.
    if (tileWidth <= 0 || tileHeight <= 0 || itemsToRender < 0)
    {
        log("AtlasNode: invalid item size %d x %d or count %d", tileWidth, tileHeight, itemsToRender);
        return false;
    }
    _itemWidth = tileWidth;
    _itemHeight = tileHeight;
    _colorUnmodified = Color3B::WHITE;
    _isOpacityModifyRGB = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;

    auto* atlas = new (std::nothrow) TextureAtlas();
    if (atlas == nullptr || !atlas->initWithTexture(texture, itemsToRender))
    {
        delete atlas;
        log("AtlasNode: could not make a texture atlas of %d quads", itemsToRender);
        return false;
    }
    // The old atlas goes only once the new one is ready, so a failed call leaves it in place. No
    // retain is needed: the reference the new atlas was made with becomes the node's.
    if (_textureAtlas != nullptr)
    {
        _textureAtlas->release();
    }
    _textureAtlas = atlas;

    // These three read the texture through _textureAtlas, so they come after it is assigned.
    updateBlendFunc();
    updateOpacityModifyRGB();
    calculateMaxItems();
    _quadsToDraw = itemsToRender;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

void AtlasNode::updateAtlasValues() {}

void AtlasNode::calculateMaxItems()
{
    Texture2D* texture = getTexture();
    if (texture == nullptr)
    {
        _itemsPerRow = _itemsPerColumn = 0;
        return;
    }
    const Size size =
        _ignoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    // Cut down to whole cells: a 100 x 64 texture with 32 x 32 cells gives 3 per row and 2 per
    // column.
    _itemsPerColumn = static_cast<int>(size.height / static_cast<float>(_itemHeight));
    _itemsPerRow = static_cast<int>(size.width / static_cast<float>(_itemWidth));
}

void AtlasNode::setIgnoreContentScaleFactor(bool ignoreContentScaleFactor)
{
    _ignoreContentScaleFactor = ignoreContentScaleFactor;
}

// Keeps the factors and the flag in step: premultiplied texels need the node's colour scaled by
// opacity as well, while for others the blend factors do that. A function set earlier with
// setBlendFunc is replaced.
void AtlasNode::updateBlendFunc()
{
    Texture2D* texture = getTexture();
    if (texture == nullptr || texture->hasPremultipliedAlpha())
    {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    }
    else
    {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

void AtlasNode::updateOpacityModifyRGB()
{
    Texture2D* texture = getTexture();
    _isOpacityModifyRGB = texture != nullptr && texture->hasPremultipliedAlpha();
}

Texture2D* AtlasNode::getTexture() const
{
    return _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
}

void AtlasNode::setTexture(Texture2D* texture)
{
    if (_textureAtlas == nullptr)
    {
        return;
    }
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
    updateOpacityModifyRGB();
}

void AtlasNode::setTextureAtlas(TextureAtlas* textureAtlas)
{
    // Retained before the old one is released, so that passing the current atlas again cannot free
    // it in between.
    if (textureAtlas != nullptr)
    {
        textureAtlas->retain();
    }
    if (_textureAtlas != nullptr)
    {
        _textureAtlas->release();
    }
    _textureAtlas = textureAtlas;
}

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    if (renderer == nullptr || _textureAtlas == nullptr || _quadsToDraw <= 0)
    {
        return;
    }
    Texture2D* texture = getTexture();
    // Never more quads than the atlas holds.
    const ssize_t count =
        _quadsToDraw < _textureAtlas->getCapacity() ? _quadsToDraw : _textureAtlas->getCapacity();
    _quadCommand.init(_globalZOrder, texture != nullptr ? texture->getName() : 0, getGLProgramState(),
                      _blendFunc, _textureAtlas->getQuads(), count, transform);
    renderer->addCommand(&_quadCommand);
}

const Color3B& AtlasNode::getColor() const
{
    if (_isOpacityModifyRGB)
    {
        return _colorUnmodified;
    }
    return Node::getColor();
}

void AtlasNode::setColor(const Color3B& color)
{
    Color3B applied = color;
    // Kept unscaled: at opacity 128 a red of 200 is applied as 200 * 128 / 255 = 100, but 200
    // stays here. Later opacity changes start from it, so rounding does not build up.
    _colorUnmodified = color;
    if (_isOpacityModifyRGB)
    {
        applied.r = static_cast<GLubyte>(applied.r * _displayedOpacity / 255);
        applied.g = static_cast<GLubyte>(applied.g * _displayedOpacity / 255);
        applied.b = static_cast<GLubyte>(applied.b * _displayedOpacity / 255);
    }
    Node::setColor(applied);
}

void AtlasNode::setOpacity(GLubyte opacity)
{
    // setColor reads _displayedOpacity, so the base call comes first.
    Node::setOpacity(opacity);
    if (_isOpacityModifyRGB)
    {
        setColor(_colorUnmodified);
    }
}

void AtlasNode::setOpacityModifyRGB(bool value)
{
    // Read before the flag changes, because getColor picks its source by the flag; setColor then
    // scales the colour or leaves it plain.
    const Color3B oldColor = getColor();
    _isOpacityModifyRGB = value;
    setColor(oldColor);
}

} // namespace engine
