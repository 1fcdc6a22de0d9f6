/*
 * Takes typed text through a child field tied to the input method and reports what happened as
 * events. A touch attaches or detaches the field; the field, as its own delegate, raises flags
 * while input arrives, and update polls them each frame, dispatches the events and clears the
 * flags. The field keeps the real input while its label may show a mask, so password code reads
 * getString() and writes only to the label. setText cuts to the maximum length before the field
 * sees the text, and setMaxLength and setPasswordStyleText call it again to apply their change to
 * existing text.
 */
#include "engine/widgets/TextField.h"

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/text/Label.h"
#include "engine/widgets/Helper.h"

#include <new>

namespace engine
{
namespace ui
{

namespace
{

// As the text-field label counts: every byte that does not continue a sequence starts a character.
int countCharacters(const std::string& text)
{
    int count = 0;
    for (char byte : text)
    {
        // UTF-8 continuation bytes have the form 10xxxxxx. For the two bytes C3 A9 the masked
        // values are C0 and 80, so the pair counts as one character.
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80)
        {
            ++count;
        }
    }
    return count;
}

// The first `count` characters; empty for a text whose characters cannot be told apart.
std::string firstCharacters(const std::string& text, int count)
{
    // Checked before the cast below, where a negative count would turn into a huge unsigned
    // length.
    if (count <= 0)
    {
        return std::string();
    }
    return Helper::getSubStringOfUTF8String(text, 0, static_cast<std::string::size_type>(count));
}

} // namespace

// ---- UIInputTextField ----

UIInputTextField* UIInputTextField::create(const std::string& placeholder, const std::string& fontName,
                                           float fontSize)
{
    auto* field = new (std::nothrow) UIInputTextField();
    if (field != nullptr && field->initWithPlaceHolder("", fontName, fontSize))
    {
        field->autorelease();
        if (!placeholder.empty())
        {
            field->setPlaceHolder(placeholder);
        }
        return field;
    }
    delete field;
    return nullptr;
}

UIInputTextField::~UIInputTextField() = default;

void UIInputTextField::onEnter()
{
    TextFieldTTF::onEnter();
    // The field acts as its own delegate, so the callbacks below run for its own input. Without
    // this no flag would be raised and the widget would have nothing to report.
    setDelegate(this);
}

bool UIInputTextField::onTextFieldAttachWithIME(TextFieldTTF* /*sender*/)
{
    // Only recorded here; TextField::update sends the event on a later frame and resets the flag.
    // Returning false lets the attach go ahead.
    _attachWithIME = true;
    return false;
}

bool UIInputTextField::onTextFieldDetachWithIME(TextFieldTTF* /*sender*/)
{
    _detachWithIME = true;
    return false;
}

bool UIInputTextField::onTextFieldInsertText(TextFieldTTF* /*sender*/, const char* text, size_t length)
{
    // A lone newline returns before the flag is raised, so it leads to no insert event and is not
    // held to the maximum length.
    if (length == 1 && text != nullptr && text[0] == '\n')
    {
        return false;
    }
    _insertText = true;
    // True refuses the text. This only tests whether the field is already full; input that would
    // overrun a partly filled field is shortened in insertText before it gets here.
    return _maxLengthEnabled && getCharCount() >= limit();
}

bool UIInputTextField::onTextFieldDeleteBackward(TextFieldTTF* /*sender*/, const char* /*text*/,
                                                 size_t /*length*/)
{
    _deleteBackward = true;
    return false;
}

void UIInputTextField::insertText(const char* text, size_t length)
{
    if (text == nullptr)
    {
        return;
    }
    size_t bytes = 0;
    // Stops at the given length or at a zero byte, whichever comes first, so the input need not be
    // terminated.
    while (bytes < length && text[bytes] != '\0')
    {
        ++bytes;
    }
    std::string input(text, bytes);

    if (input != "\n" && _maxLengthEnabled)
    {
        const int current = getCharCount();
        if (current >= limit())
        {
            // Nothing is inserted, but the mask is written again so that the label keeps hiding
            // the input.
            if (_passwordEnabled)
            {
                setPasswordText(getString());
            }
            return;
        }
        if (current + countCharacters(input) > limit())
        {
            // Only the part that fits is kept: with a limit of 5 and 3 characters present, "abcd"
            // would make 7, so "ab" goes in. The cut falls between characters, not inside a
            // multi-byte one.
            input = firstCharacters(input, limit() - current);
        }
    }

    TextFieldTTF::insertText(input.c_str(), input.size());

    // The mask has to follow the base call, which works with the real text. With no input it is
    // skipped, since an empty mask would replace whatever the base class shows for an empty field.
    if (_passwordEnabled && getCharCount() > 0)
    {
        setPasswordText(getString());
    }
}

void UIInputTextField::deleteBackward()
{
    TextFieldTTF::deleteBackward();
    // The mask is rebuilt from the shortened input, one style character fewer for each character
    // removed. An emptied field is left as the base class shows it.
    if (getCharCount() > 0 && _passwordEnabled)
    {
        setPasswordText(getString());
    }
}

void UIInputTextField::setPasswordEnabled(bool enabled)
{
    if (enabled == _passwordEnabled)
    {
        return;
    }
    _passwordEnabled = enabled;
    // With no input there is nothing to hide or reveal, so only the mode changes and the label is
    // left alone.
    if (getCharCount() == 0)
    {
        return;
    }
    if (_passwordEnabled)
    {
        setPasswordText(getString());
    }
    else
    {
        // The input is copied first so that setString is not handed a reference to the very string
        // it replaces. Setting it again puts the readable text back in place of the mask.
        const std::string input = getString();
        TextFieldTTF::setString(input);
    }
}

void UIInputTextField::setPasswordStyleText(const std::string& styleText)
{
    // Tests bytes, not characters: a symbol that takes several bytes in UTF-8 is refused, which
    // keeps the mask at one byte per input character.
    if (styleText.size() != 1)
    {
        return;
    }
    const char first = styleText[0];
    // The range is printable ASCII without the space. Bytes of 128 and above fail one of the two
    // tests whether char is signed or not.
    if (first < 33 || first > 126)
    {
        return;
    }
    _passwordStyleText = styleText;
}

void UIInputTextField::setPasswordText(const std::string& text)
{
    // Counts characters, so five letters of which one takes two bytes give five style characters,
    // not six. With a limit of 3 the mask stops at three.
    int count = countCharacters(text);
    if (_maxLengthEnabled && count > limit())
    {
        count = limit();
    }
    std::string mask;
    mask.reserve(static_cast<size_t>(count) * _passwordStyleText.size());
    for (int i = 0; i < count; ++i)
    {
        mask.append(_passwordStyleText);
    }
    // Calls the Label version on purpose: it changes only what is drawn. The text field's own
    // setString would store the mask as the input, and getString() would then return it.
    Label::setString(mask);
}

// ---- TextField ----

TextField* TextField::create()
{
    auto* field = new (std::nothrow) TextField();
    if (field != nullptr && field->init())
    {
        field->autorelease();
        return field;
    }
    delete field;
    return nullptr;
}

TextField::~TextField() = default;

std::string TextField::getDescription() const
{
    return "TextField";
}

bool TextField::init()
{
    if (!Widget::init())
    {
        return false;
    }
    // The field is attached from onTouchBegan, so the widget has to accept touches from the start.
    setTouchEnabled(true);
    return true;
}

void TextField::initRenderer()
{
    _textFieldRenderer = UIInputTextField::create("input words here", "Thonburi", 20);
    if (_textFieldRenderer != nullptr)
    {
        addProtectedChild(_textFieldRenderer, -1, -1);
    }
}

void TextField::onEnter()
{
    Widget::onEnter();
    // Needed for update to run each frame; the flags raised by the field would otherwise never
    // become events.
    scheduleUpdate();
}

Node* TextField::getVirtualRenderer()
{
    return _textFieldRenderer;
}

Size TextField::getVirtualRendererSize() const
{
    return _textFieldRenderer != nullptr ? _textFieldRenderer->getContentSize() : Size::ZERO;
}

void TextField::refreshSize()
{
    // Marked stale even if the size turns out unchanged, because the field's text or font may
    // differ and adaptRenderers must place it again.
    _textFieldRendererAdaptDirty = true;
    updateContentSizeWithTextureSize(getVirtualRendererSize());
}

// ---- text ----

void TextField::setPlaceHolder(const std::string& text)
{
    if (_textFieldRenderer == nullptr)
    {
        return;
    }
    _textFieldRenderer->setPlaceHolder(text);
    refreshSize();
}

const std::string& TextField::getPlaceHolder() const
{
    // A static string keeps the returned reference valid after the call when there is no field.
    static const std::string kEmpty;
    return _textFieldRenderer != nullptr ? _textFieldRenderer->getPlaceHolder() : kEmpty;
}

void TextField::setText(const std::string& text)
{
    if (_textFieldRenderer == nullptr)
    {
        return;
    }
    // The local copy matters when `text` refers to the field's own string, as in the calls from
    // setMaxLength and setPasswordStyleText: clearing the field below would otherwise empty the
    // argument too.
    std::string value = text;
    if (_textFieldRenderer->isMaxLengthEnabled())
    {
        // A negative maximum counts as zero, the same rule the field applies to typed text.
        const int maxLength = _textFieldRenderer->getMaxLength() > 0 ? _textFieldRenderer->getMaxLength() : 0;
        if (countCharacters(value) > maxLength)
        {
            value = firstCharacters(value, maxLength);
        }
    }

    if (_textFieldRenderer->isPasswordEnabled())
    {
        // Entered through the insertion path, as if typed, so observers hear of it.
        _textFieldRenderer->setPasswordText(value);
        // insertText adds to what is there, so the old input is cleared first. That also gives the
        // new text the whole limit, and as it was cut above it fits in full.
        _textFieldRenderer->setString("");
        _textFieldRenderer->insertText(value.c_str(), value.size());
    }
    else
    {
        _textFieldRenderer->setString(value);
    }
    refreshSize();
}

const std::string& TextField::getString() const
{
    static const std::string kEmpty;
    return _textFieldRenderer != nullptr ? _textFieldRenderer->getString() : kEmpty;
}

// ---- font ----

void TextField::setFontName(const std::string& name)
{
    if (_textFieldRenderer == nullptr)
    {
        return;
    }
    // Remembers whether the label is on a font file now, because going back to a system font then
    // needs an explicit refresh below.
    bool leavingTrueType = _fontType == 1;
    bool trueType = false;
    if (FileUtils::getInstance()->isFileExist(name))
    {
        // Starting from the label's current configuration changes only path and size and leaves
        // its other settings as they are.
        TTFConfig config = _textFieldRenderer->getTTFConfig();
        config.fontFilePath = name;
        config.fontSize = _fontSize;
        trueType = _textFieldRenderer->setTTFConfig(config);
        if (!trueType)
        {
            // The label has dropped its font and size; a system font at our size still shows the text.
            log("TextField: font file %s cannot be read, a system font is used instead", name.c_str());
            _textFieldRenderer->setSystemFontSize(static_cast<float>(_fontSize));
            leavingTrueType = true;
        }
    }
    if (trueType)
    {
        _fontType = 1;
    }
    else
    {
        _textFieldRenderer->setSystemFontName(name);
        if (leavingTrueType)
        {
            _textFieldRenderer->requestSystemFontRefresh();
        }
        _fontType = 0;
    }
    // The requested name is kept even when the file could not be read, so getFontName returns it
    // and a clone tries that file again.
    _fontName = name;
    refreshSize();
}

void TextField::setFontSize(int size)
{
    if (_textFieldRenderer == nullptr)
    {
        return;
    }
    // Layout files give any int; a font file is opened at the size times 64 in int.
    size = Label::fontSizeInRange(size);
    if (_fontType == 0)
    {
        _textFieldRenderer->setSystemFontSize(static_cast<float>(size));
    }
    else
    {
        TTFConfig config = _textFieldRenderer->getTTFConfig();
        config.fontSize = size;
        // After a failure the widget counts as using a system font, so later size changes take the
        // first branch. The file is tried again only when setFontName is called.
        if (!_textFieldRenderer->setTTFConfig(config))
        {
            log("TextField: font file %s cannot be read at size %d, a system font is used instead",
                config.fontFilePath.c_str(), size);
            _textFieldRenderer->setSystemFontName(_fontName);
            _textFieldRenderer->setSystemFontSize(static_cast<float>(size));
            _textFieldRenderer->requestSystemFontRefresh();
            _fontType = 0;
        }
    }
    // Stores the adjusted size, not the raw argument, since setFontName opens font files with it.
    _fontSize = size;
    refreshSize();
}

// ---- limits and password ----

void TextField::setMaxLengthEnabled(bool enabled)
{
    if (_textFieldRenderer != nullptr)
    {
        // Only switches the rule on or off. Text already in the field is not cut here; that
        // happens at the next setText or setMaxLength.
        _textFieldRenderer->setMaxLengthEnabled(enabled);
    }
}

bool TextField::isMaxLengthEnabled() const
{
    return _textFieldRenderer != nullptr && _textFieldRenderer->isMaxLengthEnabled();
}

void TextField::setMaxLength(int length)
{
    if (_textFieldRenderer == nullptr)
    {
        return;
    }
    _textFieldRenderer->setMaxLength(length);
    // Puts the current text through setText again, so a smaller limit shortens it at once while
    // the limit is on. In password mode this goes through the insertion path and can lead to an
    // insert event.
    setText(_textFieldRenderer->getString());
}

int TextField::getMaxLength() const
{
    return _textFieldRenderer != nullptr ? _textFieldRenderer->getMaxLength() : 0;
}

void TextField::setPasswordEnabled(bool enabled)
{
    if (_textFieldRenderer != nullptr)
    {
        _textFieldRenderer->setPasswordEnabled(enabled);
    }
}

bool TextField::isPasswordEnabled() const
{
    return _textFieldRenderer != nullptr && _textFieldRenderer->isPasswordEnabled();
}

void TextField::setPasswordStyleText(const char* styleText)
{
    if (_textFieldRenderer == nullptr || styleText == nullptr)
    {
        return;
    }
    _textFieldRenderer->setPasswordStyleText(styleText);
    _passwordStyleText = styleText;
    // Setting the same text again rebuilds the mask with the new character in password mode.
    setText(_textFieldRenderer->getString());
}

const std::string& TextField::getPasswordStyleText() const
{
    static const std::string kDefault = "*";
    return _textFieldRenderer != nullptr ? _textFieldRenderer->getPasswordStyleText() : kDefault;
}

// ---- touch ----

void TextField::setTouchSize(const Size& size)
{
    _touchWidth = size.width;
    _touchHeight = size.height;
}

bool TextField::hitTest(const Vec2& point)
{
    if (!_useTouchArea)
    {
        return Widget::hitTest(point);
    }
    // Centred on the anchor point, so the area surrounds the widget whatever its own size.
    const Vec2 nodePoint = convertToNodeSpace(point);
    // In node space the widget's lower left corner is the origin. A 100 x 40 widget with a 200 x
    // 80 touch area and anchor (0.5, 0.5) gets its corner at (-50, -20), so the area reaches to
    // (150, 60).
    const Rect area((_contentSize.width - _touchWidth) * _anchorPoint.x,
                    (_contentSize.height - _touchHeight) * _anchorPoint.y, _touchWidth, _touchHeight);
    return area.containsPoint(nodePoint);
}

bool TextField::onTouchBegan(Touch* touch, Event* event)
{
    // A touch callback may drop the last outside reference.
    retain();
    const bool claimed = Widget::onTouchBegan(touch, event);
    if (_textFieldRenderer != nullptr)
    {
        // Read after the base call, which decides whether the touch hit the widget. A miss
        // detaches the field, so touching elsewhere ends the input.
        if (_hitted)
        {
            _textFieldRenderer->attachWithIME();
        }
        else
        {
            didNotSelectSelf();
        }
    }
    release();
    return claimed;
}

void TextField::didNotSelectSelf()
{
    if (_textFieldRenderer != nullptr)
    {
        _textFieldRenderer->detachWithIME();
    }
}

// ---- events ----

void TextField::addEventListenerTextField(Ref* target, SEL_TextFieldEvent selector)
{
    // Replaces the earlier pair; a null target or selector turns this route off. The target is not
    // retained, so it has to outlive the widget or be cleared before it goes.
    _textFieldEventListener = target;
    _textFieldEventSelector = selector;
}

void TextField::update(float /*delta*/)
{
    if (_textFieldRenderer == nullptr)
    {
        return;
    }
    // An observer may remove the widget from the scene.
    retain();
    if (_textFieldRenderer->getAttachWithIME())
    {
        dispatchTextFieldEvent(EventType::ATTACH_WITH_IME);
        // Flags are cleared after the dispatch, so a flag that an observer raises again during its
        // own event is dropped and cannot repeat the event on every frame. Several actions of one
        // kind within a frame give a single event.
        _textFieldRenderer->setAttachWithIME(false);
    }
    if (_textFieldRenderer->getDetachWithIME())
    {
        dispatchTextFieldEvent(EventType::DETACH_WITH_IME);
        _textFieldRenderer->setDetachWithIME(false);
    }
    if (_textFieldRenderer->getInsertText())
    {
        dispatchTextFieldEvent(EventType::INSERT_TEXT);
        _textFieldRenderer->setInsertText(false);
        // Typing changes the field without going through the widget's setters, so its size is
        // picked up here, after observers have had their chance to alter the text.
        refreshSize();
    }
    if (_textFieldRenderer->getDeleteBackward())
    {
        dispatchTextFieldEvent(EventType::DELETE_BACKWARD);
        _textFieldRenderer->setDeleteBackward(false);
        refreshSize();
    }
    release();
}

void TextField::dispatchTextFieldEvent(EventType type)
{
    // Each of the three observers may release the widget, and the next one still needs its
    // members, so it is held until all have run.
    retain();
    if (_textFieldEventListener != nullptr && _textFieldEventSelector != nullptr)
    {
        (_textFieldEventListener->*_textFieldEventSelector)(this, static_cast<int>(type));
    }
    if (_textFieldEventCallback)
    {
        _textFieldEventCallback(this, type);
    }
    if (_eventCallback)
    {
        _eventCallback(this, static_cast<int>(type));
    }
    release();
}

// ---- size ----

void TextField::onSizeChanged()
{
    Widget::onSizeChanged();
    _textFieldRendererAdaptDirty = true;
}

void TextField::adaptRenderers()
{
    if (_textFieldRendererAdaptDirty)
    {
        textfieldRendererScaleChangedWithSize();
        _textFieldRendererAdaptDirty = false;
    }
}

void TextField::textfieldRendererScaleChangedWithSize()
{
    if (_textFieldRenderer == nullptr)
    {
        return;
    }
    // The field is given a box to lay its text out in instead of being scaled, so the glyphs keep
    // their size and are not stretched. When the widget ignores its size, no box is set here.
    if (!_ignoreSize)
    {
        _textFieldRenderer->setDimensions(Label::dimensionInRange(_contentSize.width),
                                          Label::dimensionInRange(_contentSize.height));
    }
    _textFieldRenderer->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
}

// ---- cloning ----

Widget* TextField::createCloneInstance()
{
    return TextField::create();
}

void TextField::copySpecialProperties(Widget* model)
{
    auto* source = dynamic_cast<TextField*>(model);
    if (source == nullptr || source->_textFieldRenderer == nullptr || _textFieldRenderer == nullptr)
    {
        return;
    }
    UIInputTextField* field = source->_textFieldRenderer;
    setText(field->getString());
    setPlaceHolder(field->getPlaceHolder());
    // Size comes before name because setFontName opens a font file with the stored size; the file
    // is then loaded once, at its final size.
    setFontSize(source->_fontSize);
    setFontName(source->_fontName);
    // Switching the limit on does not cut by itself, so the text survives the clone's initial
    // maximum of 0. setMaxLength then applies the real limit, which it would not do if the limit
    // were still off.
    setMaxLengthEnabled(field->isMaxLengthEnabled());
    setMaxLength(field->getMaxLength());
    setPasswordEnabled(field->isPasswordEnabled());
    setPasswordStyleText(source->_passwordStyleText.c_str());
    // Copied after the text calls above, which can raise the insert flag themselves, so the clone
    // ends up with just the events still pending in the source.
    _textFieldRenderer->setAttachWithIME(field->getAttachWithIME());
    _textFieldRenderer->setDetachWithIME(field->getDetachWithIME());
    _textFieldRenderer->setInsertText(field->getInsertText());
    _textFieldRenderer->setDeleteBackward(field->getDeleteBackward());
    _textFieldEventCallback = source->_textFieldEventCallback;
    _eventCallback = source->_eventCallback;
    // The clone reports to the same target object, again without retaining it.
    _textFieldEventListener = source->_textFieldEventListener;
    _textFieldEventSelector = source->_textFieldEventSelector;
}

} // namespace ui
} // namespace engine
