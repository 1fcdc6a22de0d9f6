/*
 * Turns a string into textured quads, one per byte, by looking each byte up in a grid of equal
 * cells. Initialisation stores the first character and hands the text to setString, which grows
 * the texture atlas when needed, stores the text and has updateAtlasValues write positions,
 * texture coordinates and colours. A colour change rewrites the colours alone. Both loops stop at
 * the atlas's capacity.
 */
#include "engine/text/LabelAtlas.h"

#include "engine/core/StringUtils.h"
#include "engine/director/Director.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"

#include <new>

namespace engine
{

LabelAtlas* LabelAtlas::create()
{
    // A failed allocation gives null instead of an exception, so callers have to check the result.
    LabelAtlas* label = new (std::nothrow) LabelAtlas();
    if (label != nullptr)
        label->autorelease();
    return label;
}

bool LabelAtlas::initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap)
{
    // The texture is tested first, so a null one never reaches the base class. The atlas is sized
    // for one quad per byte of the text.
    if (texture == nullptr ||
        !AtlasNode::initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(string.size())))
        return false;
    // Must be set before setString, which computes every cell relative to it.
    _mapStartChar = startCharMap;
    setString(string);
    return true;
}

void LabelAtlas::updateAtlasValues()
{
    // The items per row divide the cell number below, so 0 has to stop here.
    if (_itemsPerRow == 0 || _textureAtlas == nullptr)
        return;
    Texture2D* texture = _textureAtlas->getTexture();
    if (texture == nullptr)
        return;

    const float textureWide = static_cast<float>(texture->getPixelsWide());
    const float textureHigh = static_cast<float>(texture->getPixelsHigh());
    // Item sizes are scaled to pixels because the texture's size, by which they are divided, is in
    // pixels.
    const float scale = _ignoreContentScaleFactor ? 1.0f : Director::getInstance()->getContentScaleFactor();
    const float itemWidthInPixels = static_cast<float>(_itemWidth) * scale;
    const float itemHeightInPixels = static_cast<float>(_itemHeight) * scale;

    const ssize_t length = static_cast<ssize_t>(_string.size());
    // setString grew the atlas to the text; a smaller atlas (set from outside) is never written past.
    const ssize_t count = length < _textureAtlas->getCapacity() ? length : _textureAtlas->getCapacity();
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    const float width = static_cast<float>(_itemWidth);
    const float height = static_cast<float>(_itemHeight);

    for (ssize_t i = 0; i < count; ++i)
    {
        // Characters below the first one wrap round as bytes and pick cells near the end of the grid.
        const unsigned char cell = static_cast<unsigned char>(
            static_cast<unsigned char>(_string[static_cast<size_t>(i)]) - _mapStartChar);
        // With first character 48 and 10 cells per row, byte 65 is cell 17: row 1, column 7. Byte
        // 32 wraps from -16 to 240: row 24, column 0.
        const float row = static_cast<float>(cell / _itemsPerRow);
        const float column = static_cast<float>(cell % _itemsPerRow);

        const float left = column * itemWidthInPixels / textureWide;
        const float right = left + itemWidthInPixels / textureWide;
        // Texture rows count downwards while vertices count upwards, so the smaller coordinate
        // goes to the top corners.
        const float top = row * itemHeightInPixels / textureHigh;
        const float bottom = top + itemHeightInPixels / textureHigh;

        V3F_C4B_T2F_Quad& quad = quads[i];
        quad.tl.texCoords = Tex2F(left, top);
        quad.tr.texCoords = Tex2F(right, top);
        quad.bl.texCoords = Tex2F(left, bottom);
        quad.br.texCoords = Tex2F(right, bottom);

        const float x = static_cast<float>(i) * width;
        quad.bl.vertices = Vec3(x, 0.0f, 0.0f);
        quad.br.vertices = Vec3(x + width, 0.0f, 0.0f);
        quad.tl.vertices = Vec3(x, height, 0.0f);
        quad.tr.vertices = Vec3(x + width, height, 0.0f);

        quad.tl.colors = quad.tr.colors = quad.bl.colors = quad.br.colors = color;
    }
    if (count > 0)
    {
        _textureAtlas->setDirty(true);
        // Only the shortfall is added: with 3 quads in use, 5 letters add 2. A shorter text leaves
        // the total alone, and _quadsToDraw limits what is drawn.
        const ssize_t inUse = _textureAtlas->getTotalQuads();
        if (count > inUse)
            _textureAtlas->increaseTotalQuadsWith(count - inUse);
    }
}

void LabelAtlas::setString(const std::string& label)
{
    const ssize_t length = static_cast<ssize_t>(label.size());
    // Growing comes before updateAtlasValues, which fetches the quad pointer and writes no further
    // than the capacity.
    if (_textureAtlas != nullptr && length > _textureAtlas->getTotalQuads() &&
        length > _textureAtlas->getCapacity())
        _textureAtlas->resizeCapacity(length);
    _string = label;
    updateAtlasValues();
    // The width follows the byte count: 3 bytes at 16 wide give 48, and a multi-byte UTF-8
    // character takes several cells.
    setContentSize(Size(static_cast<float>(length * _itemWidth), static_cast<float>(_itemHeight)));
    _quadsToDraw = length;
}

void LabelAtlas::updateColor()
{
    if (_textureAtlas == nullptr)
        return;
    // With opacity modifying the colour, the atlas node's setColor has already scaled the displayed colour
    // by the opacity; scaling it here again would darken twice.
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    const ssize_t length = static_cast<ssize_t>(_string.size());
    const ssize_t count = length < _textureAtlas->getCapacity() ? length : _textureAtlas->getCapacity();
    for (ssize_t i = 0; i < count; ++i)
    {
        quads[i].tl.colors = quads[i].tr.colors = quads[i].bl.colors = quads[i].br.colors = color;
        _textureAtlas->updateQuad(&quads[i], i);
    }
}

std::string LabelAtlas::getDescription() const
{
    // Printing stops at the first zero byte in the text.
    return StringUtils::format("<LabelAtlas | Tag = %d, Label = '%s'>", _tag, _string.c_str());
}

} // namespace engine
