/*
 * Shows a text drawn with the glyphs of a character map image, through one label child.
 * setProperty stores the whole description, loads the map and sets the text; setString later
 * changes only the text. Both report the label's size to the widget and mark the layout dirty, and
 * adaptRenderers then scales and centers the label. The stored values, not the label's state, are
 * what a clone is built from.
 */
#include "engine/widgets/TextAtlas.h"

#include "engine/core/Log.h"
#include "engine/text/Label.h"

#include <new>

namespace engine
{
namespace ui
{

TextAtlas* TextAtlas::create()
{
    auto* atlas = new (std::nothrow) TextAtlas();
    if (atlas != nullptr && atlas->init())
    {
        atlas->autorelease();
        return atlas;
    }
    delete atlas;
    return nullptr;
}

TextAtlas::~TextAtlas() = default;

std::string TextAtlas::getDescription() const
{
    return "TextAtlas";
}

void TextAtlas::initRenderer()
{
    _labelAtlasRenderer = Label::create();
    if (_labelAtlasRenderer != nullptr)
    {
        // The layout puts the label at the middle of the content size, which centers it only with
        // this anchor.
        _labelAtlasRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
        addProtectedChild(_labelAtlasRenderer, -1, -1);
    }
}

Node* TextAtlas::getVirtualRenderer()
{
    return _labelAtlasRenderer;
}

Size TextAtlas::getVirtualRendererSize() const
{
    return _labelAtlasRenderer != nullptr ? _labelAtlasRenderer->getContentSize() : Size::ZERO;
}

void TextAtlas::setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                            int itemHeight, const std::string& startCharMap)
{
    // Stored before anything can fail, so that a clone gets the full description even if the map
    // did not load here.
    _stringValue = stringValue;
    _charMapFileName = charMapFile;
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    _startCharMap = startCharMap;
    if (_labelAtlasRenderer == nullptr)
    {
        return;
    }
    // The first byte is read as signed on every platform, whatever the sign of plain char: "0"
    // gives 48, while a byte of 0xE9 gives -23. Only that byte counts, and an empty string gives
    // 0.
    const int startCode =
        startCharMap.empty() ? 0 : static_cast<int>(static_cast<signed char>(startCharMap[0]));
    _charMapLoaded = _labelAtlasRenderer->setCharMap(charMapFile, itemWidth, itemHeight, startCode);
    if (_charMapLoaded)
    {
        _labelAtlasRenderer->setString(stringValue);
    }
    else
    {
        // The label has fallen back to a system font: showing the text in it would be the wrong look.
        log("TextAtlas: char map %s cannot be loaded, the text is hidden", charMapFile.c_str());
        _labelAtlasRenderer->setString("");
    }
    updateContentSizeWithTextureSize(_labelAtlasRenderer->getContentSize());
    _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::setString(const std::string& value)
{
    // The text is remembered even while it cannot be shown. After a failed map the label stays
    // empty, and a clone still receives the latest text.
    _stringValue = value;
    if (_labelAtlasRenderer == nullptr || !_charMapLoaded || value == _labelAtlasRenderer->getString())
    {
        return;
    }
    _labelAtlasRenderer->setString(value);
    updateContentSizeWithTextureSize(_labelAtlasRenderer->getContentSize());
    _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::onSizeChanged()
{
    Widget::onSizeChanged();
    _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::adaptRenderers()
{
    if (_labelAtlasRendererAdaptDirty)
    {
        labelAtlasScaleChangedWithSize();
        // Also cleared if the label had no extent; setting a text marks the layout dirty again.
        _labelAtlasRendererAdaptDirty = false;
    }
}

void TextAtlas::labelAtlasScaleChangedWithSize()
{
    if (_labelAtlasRenderer == nullptr)
    {
        return;
    }
    if (_ignoreSize)
    {
        _labelAtlasRenderer->setScale(1.0f);
    }
    else
    {
        const Size textureSize = _labelAtlasRenderer->getContentSize();
        // An empty label has no size to divide by.
        if (textureSize.width <= 0.0f || textureSize.height <= 0.0f)
        {
            _labelAtlasRenderer->setScale(1.0f);
            return;
        }
        // A label of 100 by 30 in a content size of 200 by 60 is scaled by 2 on both axes; other
        // proportions stretch the glyphs.
        _labelAtlasRenderer->setScaleX(_contentSize.width / textureSize.width);
        _labelAtlasRenderer->setScaleY(_contentSize.height / textureSize.height);
    }
    _labelAtlasRenderer->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
}

Widget* TextAtlas::createCloneInstance()
{
    return TextAtlas::create();
}

void TextAtlas::copySpecialProperties(Widget* model)
{
    auto* source = dynamic_cast<TextAtlas*>(model);
    if (source == nullptr)
    {
        return;
    }
    // One call rebuilds everything, including the attempt to load the map.
    setProperty(source->_stringValue, source->_charMapFileName, source->_itemWidth, source->_itemHeight,
                source->_startCharMap);
}

} // namespace ui
} // namespace engine
