/*
 * Shows a string in a bitmap font through one child label and fits that label to the widget.
 * Setting the font or the text updates the label, passes its size to the widget and marks the fit
 * as stale; adaptRenderers later redoes scale and position in one go. The string is stored apart
 * from the label, so text given before a font, or after a failed load, appears when a good font is
 * set.
 */
#include "engine/widgets/TextBMFont.h"

#include "engine/core/Log.h"
#include "engine/text/Label.h"

#include <new>

namespace engine
{
namespace ui
{

TextBMFont* TextBMFont::create()
{
    auto* text = new (std::nothrow) TextBMFont();
    if (text != nullptr && text->init())
    {
        text->autorelease();
        return text;
    }
    delete text;
    return nullptr;
}

TextBMFont::~TextBMFont() = default;

std::string TextBMFont::getDescription() const
{
    return "TextBMFont";
}

void TextBMFont::initRenderer()
{
    _labelBMFontRenderer = Label::create();
    if (_labelBMFontRenderer != nullptr)
    {
        addProtectedChild(_labelBMFontRenderer, -1, -1);
    }
}

Node* TextBMFont::getVirtualRenderer()
{
    return _labelBMFontRenderer;
}

Size TextBMFont::getVirtualRendererSize() const
{
    return _labelBMFontRenderer != nullptr ? _labelBMFontRenderer->getContentSize() : Size::ZERO;
}

void TextBMFont::setFntFile(const std::string& fileName)
{
    if (fileName.empty() || _labelBMFontRenderer == nullptr)
    {
        return;
    }
    // Stored before loading is tried, so a clone of this widget asks for the same file even if it
    // failed here.
    _fntFileName = fileName;
    if (!_labelBMFontRenderer->setBMFontFilePath(fileName, Vec2::ZERO))
    {
        // The label has fallen back to a system font: showing the text in it would be the wrong look.
        log("TextBMFont: bitmap font %s cannot be loaded, the text is hidden", fileName.c_str());
        _fntFileHasInit = false;
        _labelBMFontRenderer->setString("");
    }
    else
    {
        _fntFileHasInit = true;
        _labelBMFontRenderer->setString(_stringValue);
    }
    updateContentSizeWithTextureSize(_labelBMFontRenderer->getContentSize());
    _labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::setString(const std::string& text)
{
    // Kept even when the label already shows it: before a font is set the label shows nothing, and a
    // text cleared then must not come back with the font.
    _stringValue = text;
    // Without a loaded font the text is only stored, and setFntFile hands it to the label later.
    // Text the label already shows needs no new measuring.
    if (_labelBMFontRenderer == nullptr || !_fntFileHasInit || text == _labelBMFontRenderer->getString())
    {
        return;
    }
    _labelBMFontRenderer->setString(text);
    updateContentSizeWithTextureSize(_labelBMFontRenderer->getContentSize());
    _labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::onSizeChanged()
{
    Widget::onSizeChanged();
    _labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::adaptRenderers()
{
    if (_labelBMFontRendererAdaptDirty)
    {
        labelBMFontScaleChangedWithSize();
        _labelBMFontRendererAdaptDirty = false;
    }
}

void TextBMFont::labelBMFontScaleChangedWithSize()
{
    if (_labelBMFontRenderer == nullptr)
    {
        return;
    }
    if (_ignoreSize)
    {
        _labelBMFontRenderer->setScale(1.0f);
    }
    else
    {
        const Size textureSize = _labelBMFontRenderer->getContentSize();
        // An empty label can measure zero, and dividing by that gives no usable scale.
        if (textureSize.width <= 0.0f || textureSize.height <= 0.0f)
        {
            _labelBMFontRenderer->setScale(1.0f);
            return;
        }
        // The axes stretch independently: a 200 x 50 widget over a 100 x 20 label gets scales 2
        // and 2.5.
        _labelBMFontRenderer->setScaleX(_contentSize.width / textureSize.width);
        _labelBMFontRenderer->setScaleY(_contentSize.height / textureSize.height);
    }
    _labelBMFontRenderer->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
}

Widget* TextBMFont::createCloneInstance()
{
    return TextBMFont::create();
}

void TextBMFont::copySpecialProperties(Widget* model)
{
    auto* source = dynamic_cast<TextBMFont*>(model);
    if (source == nullptr)
    {
        return;
    }
    // A source that has no font yet passes an empty name, which is ignored; the text is then
    // stored and waits for a font.
    setFntFile(source->_fntFileName);
    setString(source->_stringValue);
}

} // namespace ui
} // namespace engine
