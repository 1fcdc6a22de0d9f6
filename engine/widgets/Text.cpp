/*
 * Shows a text through one label child and keeps the widget's size and the label's scale in step.
 * Setters for text, font and area change the label at once, report its new size to the widget and
 * mark the layout dirty; adaptRenderers later runs labelScaleChangedWithSize, which either resets
 * the label to its natural size or stretches it to the content size. The scale found there is also
 * the base for the pressed look. Font changes try a font file first and fall back to a system
 * font, with _type recording which one is in use. The label may be missing, so the methods test
 * for it.
 */
#include "engine/widgets/Text.h"

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/text/Label.h"

#include <new>

namespace engine
{
namespace ui
{

Text* Text::create()
{
    auto* text = new (std::nothrow) Text();
    if (text != nullptr && text->init())
    {
        text->autorelease();
        return text;
    }
    delete text;
    return nullptr;
}

Text* Text::create(const std::string& textContent, const std::string& fontName, int fontSize)
{
    // Fails like the plain create(): a null or uninitialized object is deleted and null is
    // returned.
    auto* text = new (std::nothrow) Text();
    if (text != nullptr && text->init(textContent, fontName, fontSize))
    {
        text->autorelease();
        return text;
    }
    delete text;
    return nullptr;
}

Text::~Text() = default;

std::string Text::getDescription() const
{
    return "Label";
}

bool Text::init()
{
    return Widget::init();
}

bool Text::init(const std::string& text, const std::string& fontName, int fontSize)
{
    if (!Widget::init())
    {
        return false;
    }
    setString(text);
    // A font file is opened here at the default size first, then again by setFontSize at the
    // requested one.
    setFontName(fontName);
    setFontSize(fontSize);
    return true;
}

void Text::initRenderer()
{
    _labelRenderer = Label::create();
    if (_labelRenderer != nullptr)
    {
        addProtectedChild(_labelRenderer, -1, -1);
    }
}

Node* Text::getVirtualRenderer()
{
    return _labelRenderer;
}

Size Text::getVirtualRendererSize() const
{
    return _labelRenderer != nullptr ? _labelRenderer->getContentSize() : Size::ZERO;
}

// ---- text and font ----

void Text::setString(const std::string& text)
{
    // An equal text returns before the size update and leaves the layout valid. Without a label
    // the text is not kept, and getString() gives an empty string.
    if (_labelRenderer == nullptr || text == _labelRenderer->getString())
    {
        return;
    }
    _labelRenderer->setString(text);
    updateContentSizeWithTextureSize(_labelRenderer->getContentSize());
    _labelRendererAdaptDirty = true;
}

const std::string& Text::getString() const
{
    // Static, because the method returns a reference that must outlive the call.
    static const std::string kEmpty;
    return _labelRenderer != nullptr ? _labelRenderer->getString() : kEmpty;
}

int Text::getStringLength() const
{
    return _labelRenderer != nullptr ? _labelRenderer->getStringLength() : 0;
}

void Text::setFontName(const std::string& name)
{
    if (_labelRenderer == nullptr)
    {
        return;
    }
    // Remembers whether the label showed a font file until now; _type is overwritten below.
    bool leavingTrueType = _type == Type::TTF;
    bool trueType = false;
    if (FileUtils::getInstance()->isFileExist(name))
    {
        // Starts from the label's own configuration, so that settings other than path and size are
        // kept.
        TTFConfig config = _labelRenderer->getTTFConfig();
        config.fontFilePath = name;
        config.fontSize = _fontSize;
        trueType = _labelRenderer->setTTFConfig(config);
        if (!trueType)
        {
            // The label has dropped its font and size; a system font at our size still shows the text.
            log("Text: font file %s cannot be read, a system font is used instead", name.c_str());
            _labelRenderer->setSystemFontSize(static_cast<float>(_fontSize));
            leavingTrueType = true;
        }
    }
    if (trueType)
    {
        _type = Type::TTF;
    }
    else
    {
        _labelRenderer->setSystemFontName(name);
        // When the label comes from a font file, or has just lost one, the system name and size
        // may equal those it already holds. The explicit request makes it refresh all the same.
        if (leavingTrueType)
        {
            _labelRenderer->requestSystemFontRefresh();
        }
        _type = Type::SYSTEM;
    }
    // Keeps the requested name even after a fallback, so a clone tries the same file again.
    _fontName = name;
    updateContentSizeWithTextureSize(_labelRenderer->getContentSize());
    _labelRendererAdaptDirty = true;
}

void Text::setFontSize(int size)
{
    if (_labelRenderer == nullptr)
    {
        return;
    }
    // Layout files give any int; a font file is opened at the size times 64 in int.
    size = Label::fontSizeInRange(size);
    // _type decides the path: a system font only takes the new size, while a font file has to be
    // opened again and can fail.
    if (_type == Type::SYSTEM)
    {
        _labelRenderer->setSystemFontSize(static_cast<float>(size));
    }
    else
    {
        TTFConfig config = _labelRenderer->getTTFConfig();
        config.fontSize = size;
        if (!_labelRenderer->setTTFConfig(config))
        {
            log("Text: font file %s cannot be read at size %d, a system font is used instead",
                config.fontFilePath.c_str(), size);
            // Falls back as setFontName does. With _type now SYSTEM, later size changes no longer
            // try the file; only another setFontName does.
            _labelRenderer->setSystemFontName(_fontName);
            _labelRenderer->setSystemFontSize(static_cast<float>(size));
            _labelRenderer->requestSystemFontRefresh();
            _type = Type::SYSTEM;
        }
    }
    // The size brought into range is stored, so getFontSize() can differ from the value passed in.
    _fontSize = size;
    updateContentSizeWithTextureSize(_labelRenderer->getContentSize());
    _labelRendererAdaptDirty = true;
}

// ---- area and alignment ----

void Text::setTextAreaSize(const Size& size)
{
    if (_labelRenderer == nullptr)
    {
        return;
    }
    // The label gets the values brought into range, while _customSize below takes the size as
    // given. If the widget ignores its content size, the next layout sets the label's area back to
    // (0, 0).
    _labelRenderer->setDimensions(Label::dimensionInRange(size.width), Label::dimensionInRange(size.height));
    if (!_ignoreSize)
    {
        _customSize = size;
    }
    updateContentSizeWithTextureSize(_labelRenderer->getContentSize());
    _labelRendererAdaptDirty = true;
}

const Size& Text::getTextAreaSize() const
{
    static const Size kNone;
    return _labelRenderer != nullptr ? _labelRenderer->getDimensions() : kNone;
}

void Text::setTextHorizontalAlignment(TextHAlignment alignment)
{
    if (_labelRenderer != nullptr)
    {
        // The label takes both alignments in one call, so the other one is read back and passed on
        // unchanged.
        _labelRenderer->setAlignment(alignment, _labelRenderer->getVerticalAlignment());
    }
}

TextHAlignment Text::getTextHorizontalAlignment() const
{
    return _labelRenderer != nullptr ? _labelRenderer->getTextAlignment() : TextHAlignment::LEFT;
}

void Text::setTextVerticalAlignment(TextVAlignment alignment)
{
    if (_labelRenderer != nullptr)
    {
        _labelRenderer->setAlignment(_labelRenderer->getTextAlignment(), alignment);
    }
}

TextVAlignment Text::getTextVerticalAlignment() const
{
    return _labelRenderer != nullptr ? _labelRenderer->getVerticalAlignment() : TextVAlignment::TOP;
}

// ---- press look and size ----

void Text::onPressStateChangedToNormal()
{
    if (_touchScaleChangeEnabled && _labelRenderer != nullptr)
    {
        // Returns to the scale found by the last layout, which is not 1 for a stretched label.
        _labelRenderer->setScaleX(_normalScaleValueX);
        _labelRenderer->setScaleY(_normalScaleValueY);
    }
}

void Text::onPressStateChangedToPressed()
{
    if (_touchScaleChangeEnabled && _labelRenderer != nullptr)
    {
        // The offset is added, not multiplied: with 0.5, a label at scale 1 grows to 1.5 and one
        // at 2 to 2.5.
        _labelRenderer->setScaleX(_normalScaleValueX + _onSelectedScaleOffset);
        _labelRenderer->setScaleY(_normalScaleValueY + _onSelectedScaleOffset);
    }
}

void Text::onSizeChanged()
{
    Widget::onSizeChanged();
    _labelRendererAdaptDirty = true;
}

void Text::adaptRenderers()
{
    if (_labelRendererAdaptDirty)
    {
        labelScaleChangedWithSize();
        // Cleared after the layout, because the layout may itself change the widget's size, and
        // onSizeChanged would set the flag again.
        _labelRendererAdaptDirty = false;
    }
}

// Ends with the label centered in the content size. A widget that ignores its content size follows
// the label; any other one makes the label follow it.
void Text::labelScaleChangedWithSize()
{
    if (_labelRenderer == nullptr)
    {
        return;
    }
    if (_ignoreSize)
    {
        _labelRenderer->setDimensions(0, 0);
        _labelRenderer->setScale(1.0f);
        _normalScaleValueX = 1.0f;
        _normalScaleValueY = 1.0f;
        // Dropping the area changes the label's size; a widget that follows its label must follow it now,
        // or it keeps the area's size for hits and layout.
        const Size labelSize = _labelRenderer->getContentSize();
        if (!labelSize.equals(_contentSize))
        {
            updateContentSizeWithTextureSize(labelSize);
        }
    }
    else
    {
        // The area is set before measuring, since wrapping changes the size the label reports.
        _labelRenderer->setDimensions(Label::dimensionInRange(_contentSize.width),
                                      Label::dimensionInRange(_contentSize.height));
        const Size textureSize = _labelRenderer->getContentSize();
        // A label without extent, as with an empty text, would cause a division by zero below.
        if (textureSize.width <= 0.0f || textureSize.height <= 0.0f)
        {
            _labelRenderer->setScale(1.0f);
            return;
        }
        // The axes are scaled separately: a content size of 200 by 50 and a label of 160 by 50
        // give 1.25 and 1, so the text can be distorted.
        const float scaleX = _contentSize.width / textureSize.width;
        const float scaleY = _contentSize.height / textureSize.height;
        _labelRenderer->setScaleX(scaleX);
        _labelRenderer->setScaleY(scaleY);
        _normalScaleValueX = scaleX;
        _normalScaleValueY = scaleY;
    }
    _labelRenderer->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
}

// ---- cloning ----

Widget* Text::createCloneInstance()
{
    return Text::create();
}

void Text::copySpecialProperties(Widget* model)
{
    auto* text = dynamic_cast<Text*>(model);
    if (text == nullptr)
    {
        return;
    }
    // Passing the name through the setter also works out _type for the clone, so it is not copied.
    setFontName(text->_fontName);
    setFontSize(text->_fontSize);
    setString(text->getString());
    setTouchScaleChangeEnabled(text->_touchScaleChangeEnabled);
    setTextHorizontalAlignment(text->getTextHorizontalAlignment());
    setTextVerticalAlignment(text->getTextVerticalAlignment());
    setTextAreaSize(text->getTextAreaSize());
    // Comes last because the setters above update the content size from the label and would
    // replace the model's size.
    setContentSize(text->getContentSize());
}

} // namespace ui
} // namespace engine
