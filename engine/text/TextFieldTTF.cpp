/*
 * Keeps the typed UTF-8 input apart from the text the label draws. Text from the input method
 * enters through insertText and deleteBackward, which ask the delegate first and then usually hand
 * the new input to setString. That method stores the input, rebuilds the drawn text and recounts
 * the characters. Empty input brings the placeholder back in its own colour, so whether the input
 * is empty decides which of the two colours is in use.
 */
#include "engine/text/TextFieldTTF.h"

#include "engine/director/Director.h"
#include "engine/math/AffineTransform.h"
#include "engine/platform/GLView.h"
#include "engine/text/IMEDispatcher.h"

#include <new>

namespace engine
{

namespace
{

// The top two bits decide: 0x82 & 0xC0 is 0x80, a continuation byte, while 0xE2 & 0xC0 is 0xC0, a
// lead byte.
bool isContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Every byte that does not continue a sequence starts a character.
int countCharacters(const char* text, size_t length)
{
    int count = 0;
    for (size_t i = 0; i < length; ++i)
    {
        if (!isContinuationByte(text[i]))
        {
            ++count;
        }
    }
    return count;
}

// One bullet in UTF-8: three bytes plus the terminator, hence the sizeof minus one where space is
// reserved.
const char kBullet[] = "\xE2\x80\xA2";

void setKeyboardShown(bool shown)
{
    if (GLView* view = Director::getInstance()->getOpenGLView())
    {
        view->setIMEKeyboardState(shown);
    }
}

} // namespace

TextFieldTTF::TextFieldTTF() : Label(nullptr, TextHAlignment::LEFT, TextVAlignment::TOP, false, false) {}

TextFieldTTF::~TextFieldTTF() = default;

TextFieldTTF* TextFieldTTF::textFieldWithPlaceHolder(const std::string& placeholder, const Size& dimensions,
                                                     TextHAlignment alignment, const std::string& fontName,
                                                     float fontSize)
{
    // The nothrow form yields null when memory runs out; deleting that null below does nothing, so
    // both failures share one exit.
    auto* field = new (std::nothrow) TextFieldTTF();
    if (field != nullptr &&
        field->initWithPlaceHolder(placeholder, dimensions, alignment, fontName, fontSize))
    {
        field->autorelease();
        return field;
    }
    delete field;
    return nullptr;
}

TextFieldTTF* TextFieldTTF::textFieldWithPlaceHolder(const std::string& placeholder,
                                                     const std::string& fontName, float fontSize)
{
    auto* field = new (std::nothrow) TextFieldTTF();
    if (field != nullptr && field->initWithPlaceHolder(placeholder, fontName, fontSize))
    {
        field->autorelease();
        return field;
    }
    delete field;
    return nullptr;
}

bool TextFieldTTF::initWithPlaceHolder(const std::string& placeholder, const Size& dimensions,
                                       TextHAlignment alignment, const std::string& fontName, float fontSize)
{
    // The conversion drops fractions, so a width of 100.7 becomes 100.
    setDimensions(static_cast<unsigned int>(dimensions.width), static_cast<unsigned int>(dimensions.height));
    setAlignment(alignment, TextVAlignment::CENTER);
    return initWithPlaceHolder(placeholder, fontName, fontSize);
}

bool TextFieldTTF::initWithPlaceHolder(const std::string& placeholder, const std::string& fontName,
                                       float fontSize)
{
    _placeHolder = placeholder;
    setSystemFontName(fontName);
    setSystemFontSize(fontSize);
    // The calls name Label explicitly because this class's own setters would store the placeholder
    // as typed input and its colour as the text colour.
    Label::setTextColor(_colorSpaceHolder);
    Label::setString(_placeHolder);
    return true;
}

// ---- input method ----

bool TextFieldTTF::attachWithIME()
{
    // The keyboard and the text box are touched only after the base class reports success, so a
    // refused attach leaves the screen as it was.
    const bool attached = IMEDelegate::attachWithIME();
    if (attached)
    {
        if (GLView* view = Director::getInstance()->getOpenGLView())
        {
            // The field's own rectangle starts at its local origin and is transformed to world
            // space. It is taken at this moment; a later move of the field does not update it
            // here.
            const Size& size = getContentSize();
            view->setIMETextBox(
                RectApplyAffineTransform(Rect(0, 0, size.width, size.height), getNodeToWorldAffineTransform()));
        }
        setKeyboardShown(true);
    }
    return attached;
}

bool TextFieldTTF::detachWithIME()
{
    const bool detached = IMEDelegate::detachWithIME();
    if (detached)
    {
        setKeyboardShown(false);
    }
    return detached;
}

bool TextFieldTTF::canAttachWithIME()
{
    // The delegate answers true to refuse, hence the negation. Without a delegate the answer is
    // yes.
    return _delegate == nullptr || !_delegate->onTextFieldAttachWithIME(this);
}

bool TextFieldTTF::canDetachWithIME()
{
    return _delegate == nullptr || !_delegate->onTextFieldDetachWithIME(this);
}

void TextFieldTTF::insertText(const char* text, size_t length)
{
    if (text == nullptr)
    {
        return;
    }
    // Copies exactly length bytes, so the caller's text needs no terminator.
    std::string insert(text, length);

    // A newline ends editing; whatever follows it in the same insertion is dropped.
    const size_t newline = insert.find('\n');
    const bool endsEditing = newline != std::string::npos;
    // For "ab\ncd" the input gains "ab", then the delegate is asked about "\n", and if it does not
    // refuse the field detaches; "cd" is lost.
    if (endsEditing)
    {
        insert.erase(newline);
    }

    if (!insert.empty())
    {
        // A refusal ends the whole insertion, so a newline that came with the text is not handled
        // either.
        if (_delegate != nullptr && _delegate->onTextFieldInsertText(this, insert.c_str(), insert.size()))
        {
            return;
        }
        setString(_inputText + insert);
    }

    if (!endsEditing)
    {
        return;
    }
    if (_delegate != nullptr && _delegate->onTextFieldInsertText(this, "\n", 1))
    {
        return;
    }
    detachWithIME();
}

void TextFieldTTF::deleteBackward()
{
    const size_t length = _inputText.size();
    if (length == 0)
    {
        return;
    }

    // The last character: its lead byte and the continuation bytes after it. Input made only of
    // continuation bytes has no lead byte; it goes as a whole.
    size_t deleteLength = 1;
    // For the bytes 61 E2 82 AC the length grows from 1 to 3 and stops at the lead byte E2,
    // leaving 61. The bound keeps the index from running below the start of the input.
    while (deleteLength < length && isContinuationByte(_inputText[length - deleteLength]))
    {
        ++deleteLength;
    }

    // The pointer leads into _inputText itself, so it goes stale once the input is changed.
    if (_delegate != nullptr &&
        _delegate->onTextFieldDeleteBackward(this, _inputText.c_str() + length - deleteLength, deleteLength))
    {
        return;
    }

    // Nothing would be left, so the input is cleared and the placeholder shown directly.
    if (deleteLength >= length)
    {
        _inputText.clear();
        _charCount = 0;
        showPlaceHolder();
        return;
    }
    setString(_inputText.substr(0, length - deleteLength));
}

// ---- display ----

void TextFieldTTF::showPlaceHolder()
{
    Label::setTextColor(_colorSpaceHolder);
    Label::setString(_placeHolder);
}

// The single place where input, drawn text, colour and character count are brought into line; the
// label receives the display text, never the secret itself in secure mode.
void TextFieldTTF::setString(const std::string& text)
{
    std::string displayText;
    if (!text.empty())
    {
        _inputText = text;
        if (_secureTextEntry)
        {
            // One bullet per character: the byte length of the secret is nobody's business.
            const int characters = countCharacters(_inputText.data(), _inputText.size());
            // Four characters need 4 * 3 = 12 bytes, reserved at once.
            displayText.reserve(static_cast<size_t>(characters) * (sizeof(kBullet) - 1));
            for (int i = 0; i < characters; ++i)
            {
                displayText.append(kBullet);
            }
        }
        else
        {
            displayText = _inputText;
        }
    }
    else
    {
        _inputText.clear();
    }

    if (_inputText.empty())
    {
        showPlaceHolder();
    }
    else
    {
        Label::setTextColor(_colorText);
        Label::setString(displayText);
    }
    // Counted from the input, not from the drawn text, so the placeholder is not counted.
    _charCount = countCharacters(_inputText.data(), _inputText.size());
}

void TextFieldTTF::setTextColor(const Color4B& color)
{
    _colorText = color;
    // With no input the placeholder is on screen and must keep its own colour; the new one is
    // applied when input arrives.
    if (!_inputText.empty())
    {
        Label::setTextColor(_colorText);
    }
}

void TextFieldTTF::setColorSpaceHolder(const Color3B& color)
{
    setColorSpaceHolder(Color4B(color.r, color.g, color.b, 255));
}

void TextFieldTTF::setColorSpaceHolder(const Color4B& color)
{
    _colorSpaceHolder = color;
    if (_inputText.empty())
    {
        Label::setTextColor(_colorSpaceHolder);
    }
}

void TextFieldTTF::setPlaceHolder(const std::string& text)
{
    _placeHolder = text;
    if (_inputText.empty())
    {
        showPlaceHolder();
    }
}

void TextFieldTTF::setSecureTextEntry(bool value)
{
    if (_secureTextEntry != value)
    {
        _secureTextEntry = value;
        // Passes the member to its own setter: the self-assignment there is harmless, and the
        // drawn text is rebuilt as bullets or plain text.
        setString(_inputText);
    }
}

void TextFieldTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (_delegate != nullptr && _delegate->onVisit(this, renderer, parentTransform, parentFlags))
    {
        return;
    }
    Label::visit(renderer, parentTransform, parentFlags);
}

} // namespace engine
