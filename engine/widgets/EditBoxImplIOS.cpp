// Sections (each marked below as "// ---- name ----"):
//  UICustomUITextField; UIEditBoxImplIOS_objc; EditBoxImplIOS.
#include "engine/widgets/EditBoxImplIOS.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/math/AffineTransform.h"
#include "engine/platform/EAGLView.h"
#include "engine/platform/GLView.h"
#include "engine/platform/Touch.h"
#include "engine/scene/Layer.h"
#include "engine/text/IMEDispatcher.h"
#include "engine/text/Label.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace engine
{
namespace ui
{

namespace
{

// U+25CF, shown for each byte of a secure text while the box is idle.
const char kBullet[] = "\xE2\x97\x8F";
// U+FFFC, which the platform field may hold for attachments; never part of the text handed out.
const char kObjectReplacement[] = "\xEF\xBF\xBC";
// Used by the field while editing and by the idle placeholder label at start, so the placeholder
// keeps its colour when one takes over from the other.
const Color3B kPlaceholderGrey(166, 166, 166);

// True for 0x80 to 0xBF, the bytes that follow a lead byte in UTF-8. Counting or stepping over the
// others therefore works in whole characters: "é" is C3 A9, and only A9 matches.
bool isContinuationByte(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// UTF-16 units of valid UTF-8 text: two for each four-byte sequence, one for every other character.
int utf16Length(const std::string& text)
{
    int units = 0;
    for (unsigned char byte : text)
    {
        if (!isContinuationByte(byte))
        {
            // A lead byte of 0xF0 or above starts a four-byte sequence, which UTF-16 stores as a
            // surrogate pair. "aé" followed by an emoji is 1 + 2 + 4 bytes and gives 1 + 1 + 2 = 4
            // units.
            units += byte >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

GLView* glView()
{
    return Director::getInstance()->getOpenGLView();
}

// Falls back to 1 without a view or with a scale that is not positive, because
// UICustomUITextField::setFont divides by this value.
float glScaleX()
{
    GLView* view = glView();
    return view != nullptr && view->getScaleX() > 0.0f ? view->getScaleX() : 1.0f;
}

float glScaleY()
{
    GLView* view = glView();
    return view != nullptr && view->getScaleY() > 0.0f ? view->getScaleY() : 1.0f;
}

// Pixels per point of the platform view. It is a divisor wherever sizes or positions are turned
// into points, so it falls back to 1 rather than ever returning zero.
float contentScaleFactor()
{
    EAGLView* view = EditBoxImplIOS::getEAGLView();
    return view != nullptr && view->getContentScaleFactor() > 0.0f ? view->getContentScaleFactor() : 1.0f;
}

void setKeyboardShown(bool shown)
{
    if (GLView* view = glView())
    {
        view->setIMEKeyboardState(shown);
    }
}

// Keeps the box alive across a call into its delegate, which may remove and release it; the last reference
// then goes with the current autorelease pool, after the field has finished its own work.
class BoxGuard
{
public:
    explicit BoxGuard(EditBox* box) : _box(box)
    {
        if (_box != nullptr)
        {
            _box->retain();
        }
    }
    ~BoxGuard()
    {
        if (_box != nullptr)
        {
            _box->autorelease();
        }
    }
    // A copy would autorelease the box a second time without a retain of its own, so copying is
    // ruled out.
    BoxGuard(const BoxGuard&) = delete;
    BoxGuard& operator=(const BoxGuard&) = delete;

private:
    EditBox* _box;
};

} // namespace

// ---- UICustomUITextField ----

UICustomUITextField::UICustomUITextField(const Rect& frame) : _frame(frame)
{
    _label = Label::create();
    if (_label != nullptr)
    {
        // The field holds its own reference because addToSuperview and removeFromSuperview move
        // the label in and out of a parent; without it, removal could drop the last reference and
        // leave _label dangling.
        _label->retain();
        _label->setAnchorPoint(Vec2(0.0f, 0.5f));
        _label->setVisible(false);
    }
    _caret = LayerColor::create(Color4B::WHITE);
    if (_caret != nullptr)
    {
        _caret->retain();
        // Makes the anchor set next count when the caret is positioned. refreshCaret places it at
        // the label's position, and both need the same left-middle anchor to line up.
        _caret->ignoreAnchorPointForPosition(false);
        _caret->setAnchorPoint(Vec2(0.0f, 0.5f));
        _caret->setVisible(false);
    }
}

// Ends editing without notices: the delegate is cleared first, and _firstResponder is cleared
// before detachWithIME so that a didDetachWithIME arriving from it finds nothing to end. The
// keyboard is hidden only if no other input is attached by then.
UICustomUITextField::~UICustomUITextField()
{
    _delegate = nullptr;
    watchTouchesOutside(false);
    if (_firstResponder)
    {
        _firstResponder = false;
        detachWithIME();
        if (!IMEDispatcher::sharedDispatcher()->isAnyDelegateAttachedWithIME())
        {
            setKeyboardShown(false);
        }
    }
    removeFromSuperview();
    if (_label != nullptr)
    {
        _label->release();
        _label = nullptr;
    }
    if (_caret != nullptr)
    {
        _caret->release();
        _caret = nullptr;
    }
}

// Replaces the text directly: unlike typed input it does not pass through replaceAtEnd, so the
// delegate is neither asked about the length nor told of the change.
void UICustomUITextField::setText(const std::string& text)
{
    _text = text;
    refreshLabel();
}

void UICustomUITextField::setPlaceholder(const std::string& placeholder)
{
    _placeholder = placeholder;
    refreshLabel();
}

void UICustomUITextField::setFont(const std::string& fontName, float pointSize)
{
    _fontName = fontName;
    // A size of zero or less keeps the previous size, while the name is stored in any case; an
    // empty name leaves the label's font as it is.
    if (pointSize > 0.0f)
    {
        _fontPointSize = pointSize;
    }
    if (_label != nullptr)
    {
        if (!_fontName.empty())
        {
            _label->setSystemFontName(_fontName);
        }
        // The label draws in design points.
        _label->setSystemFontSize(_fontPointSize * contentScaleFactor() / glScaleX());
    }
}

void UICustomUITextField::setTextColor(const Color3B& color)
{
    _textColor = color;
    refreshLabel();
}

void UICustomUITextField::setSecureTextEntry(bool secure)
{
    _secureTextEntry = secure;
    refreshLabel();
}

void UICustomUITextField::setHidden(bool hidden)
{
    _hidden = hidden;
    refreshLabel();
}

void UICustomUITextField::setFrameOrigin(const Vec2& origin)
{
    _frame.origin = origin;
    placeTextInput();
}

void UICustomUITextField::setFrameSize(const Size& size)
{
    _frame.size = size;
    layoutLabel();
    placeTextInput();
}

// Tells the view where the edited box lies, as the box's bounds in world space. It acts only while
// this field is being edited and has a superview, so a box that is idle cannot move the input area
// of another one. Position and size changes during editing come through here again.
void UICustomUITextField::placeTextInput()
{
    Node* parent = superview();
    GLView* view = glView();
    if (!_firstResponder || parent == nullptr || view == nullptr)
    {
        return;
    }
    const Size& size = parent->getContentSize();
    view->setIMETextBox(RectApplyAffineTransform(Rect(0, 0, size.width, size.height),
                                                 parent->getNodeToWorldAffineTransform()));
}

void UICustomUITextField::addToSuperview(Node* superview)
{
    // The label's parent serves as the record of the current superview, so adding to the same node
    // again does nothing and leaves a running edit undisturbed.
    if (_label == nullptr || superview == nullptr || _label->getParent() == superview)
    {
        return;
    }
    // A node can have only one parent, so label and caret leave the old one before they are added
    // to the new one.
    removeFromSuperview();
    superview->addChild(_label, FIELD_Z_ORDER);
    if (_caret != nullptr)
    {
        superview->addChild(_caret, FIELD_Z_ORDER);
    }
    layoutLabel();
}

void UICustomUITextField::removeFromSuperview()
{
    if (_label != nullptr && _label->getParent() != nullptr)
    {
        _label->removeFromParent();
    }
    if (_caret != nullptr && _caret->getParent() != nullptr)
    {
        _caret->stopAllActions();
        _caret->removeFromParent();
    }
}

Node* UICustomUITextField::superview() const
{
    return _label != nullptr ? _label->getParent() : nullptr;
}

void UICustomUITextField::layoutLabel()
{
    Node* parent = superview();
    if (parent != nullptr)
    {
        // With the left-middle anchor this centres the line vertically and starts it at the inset,
        // the same place setContentSize gives the idle labels, so the text does not jump when
        // editing starts.
        _label->setPosition(Vec2(TEXT_INSET, parent->getContentSize().height / 2));
    }
    refreshCaret();
}

// Rebuilds the caret from the current state, so it has to run after every change of text, font
// colour, visibility, superview or responder state. The label must already hold its new string,
// since the caret's position comes from the label's width.
void UICustomUITextField::refreshCaret()
{
    if (_caret == nullptr)
    {
        return;
    }
    // The old blink is dropped before a new one starts; otherwise each keystroke would add another
    // endless action, and they would hide and show the caret out of step.
    _caret->stopAllActions();
    const bool shown = _firstResponder && !_hidden && _label != nullptr && superview() != nullptr;
    _caret->setVisible(shown);
    if (!shown)
    {
        return;
    }
    // A line's height, from the first text on to just after the last one: at the start while only the
    // placeholder shows, as a platform field has it.
    const float size = _label->getSystemFontSize();
    // At font size 24 this gives round(1.5) = 2 units of width and a height of round(26.4) = 26;
    // at size 48 the width becomes 3. The minimum of 2 keeps the caret visible with small fonts.
    const float width = std::max(2.0f, std::round(size / 16.0f));
    _caret->setContentSize(Size(width, std::round(size * 1.1f)));
    // With no text the label shows the placeholder, so its width must not be used: the caret goes
    // one caret width to the left of the label's start. With a label 100 wide at scale 1 it goes
    // to 101.
    const float after = _text.empty() ? -width : _label->getContentSize().width * _label->getScaleX() + 1.0f;
    _caret->setPosition(_label->getPosition() + Vec2(std::round(after), 0.0f));
    _caret->setColor(_textColor);
    // Solid while typing, then blinking.
    _caret->runAction(RepeatForever::create(
        Sequence::create(DelayTime::create(CARET_BLINK_SECONDS), Hide::create(),
                         DelayTime::create(CARET_BLINK_SECONDS), Show::create(), nullptr)));
}

// Derives the label's string and colour from _text, _placeholder, _secureTextEntry and _hidden,
// then the caret from the label. The setters only store their value and call this, so the order in
// which they are called does not matter.
void UICustomUITextField::refreshLabel()
{
    if (_label == nullptr)
    {
        return;
    }
    _label->setVisible(!_hidden);
    // A hidden label keeps its old string; setHidden(false) comes back here and brings it up to
    // date before it is seen.
    if (_hidden)
    {
        refreshCaret();
        return;
    }
    if (_text.empty())
    {
        _label->setString(_placeholder);
        _label->setColor(kPlaceholderGrey);
        refreshCaret();
        return;
    }
    if (_secureTextEntry)
    {
        std::string bullets;
        for (unsigned char byte : _text)
        {
            // One bullet for each character, not for each byte: "é" takes two bytes but adds a
            // single bullet.
            if (!isContinuationByte(byte))
            {
                bullets += kBullet;
            }
        }
        _label->setString(bullets);
    }
    else
    {
        _label->setString(_text);
    }
    _label->setColor(_textColor);
    refreshCaret();
}

// Starts editing: the delegate is asked first, then the IME is attached, and only after that does
// the field count as first responder. A call while already editing returns true without notifying
// the delegate again.
bool UICustomUITextField::becomeFirstResponder()
{
    if (_firstResponder)
    {
        return true;
    }
    if (_delegate != nullptr && !_delegate->textFieldShouldBeginEditing(this))
    {
        return false;
    }
    EAGLView* view = EditBoxImplIOS::getEAGLView();
    // Read before this method shows the keyboard itself, since afterwards it could no longer tell
    // whether the keyboard was already up for another box.
    const bool keyboardWasShown = view != nullptr && view->isKeyboardShown();
    if (!attachWithIME())
    {
        log("EditBox: another text input keeps the keyboard");
        if (_delegate != nullptr)
        {
            // The delegate was already told that editing begins, so it gets the matching end. In
            // UIEditBoxImplIOS_objc this clears _editState and, through onEndEditing, hides the
            // field and brings the idle labels back.
            _delegate->textFieldShouldEndEditing(this);
        }
        return false;
    }
    // Must be set before the calls below: refreshCaret shows the caret and placeTextInput reports
    // the box only for a first responder.
    _firstResponder = true;
    refreshLabel();
    watchTouchesOutside(true);
    placeTextInput();
    setKeyboardShown(true);
    if (keyboardWasShown && view != nullptr)
    {
        // The keyboard stays up: let the newly edited box hear of it as if it had just appeared.
        view->doAnimationWhenAnotherEditBeClicked();
    }
    return true;
}

bool UICustomUITextField::resignFirstResponder()
{
    if (_firstResponder)
    {
        endEditing(true);
    }
    return true;
}

void UICustomUITextField::didDetachWithIME()
{
    // Another text input took the keyboard: editing ends here, the keyboard stays for the other one.
    if (_firstResponder)
    {
        endEditing(false);
    }
}

// Adds the listener when editing starts and removes it when editing ends. The listener captures
// this, so it must not outlive the field; the destructor therefore calls this with false. Repeated
// calls with the same value change nothing.
void UICustomUITextField::watchTouchesOutside(bool watch)
{
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // Without a dispatcher a request to watch is handled as a request to stop, which releases a
    // listener left from before instead of keeping it.
    if (!watch || dispatcher == nullptr)
    {
        if (_outsideTouchListener != nullptr)
        {
            if (dispatcher != nullptr)
            {
                dispatcher->removeEventListener(_outsideTouchListener);
            }
            _outsideTouchListener->release();
            _outsideTouchListener = nullptr;
        }
        return;
    }
    if (_outsideTouchListener != nullptr)
    {
        return;
    }
    _outsideTouchListener = EventListenerTouchOneByOne::create();
    if (_outsideTouchListener == nullptr)
    {
        return;
    }
    // The field keeps its own reference so that the pointer stays valid until it is removed and
    // released above.
    _outsideTouchListener->retain();
    // Only looks: the touch goes on to whoever claims it.
    _outsideTouchListener->onTouchBegan = [this](Touch* touch, Event* /*event*/)
    {
        if (_firstResponder && !isInsideSuperview(touch))
        {
            resignFirstResponder();
        }
        return false;
    };
    dispatcher->addEventListenerWithFixedPriority(_outsideTouchListener, -1);
}

bool UICustomUITextField::isInsideSuperview(Touch* touch) const
{
    Node* parent = superview();
    if (parent == nullptr || touch == nullptr)
    {
        // With no superview or touch to compare, the touch counts as inside, so editing goes on.
        return true;
    }
    const Vec2 local = parent->convertToNodeSpace(touch->getLocation());
    const Size& size = parent->getContentSize();
    return Rect(0, 0, size.width, size.height).containsPoint(local);
}

// Common end of editing. With detach true the field gives up the IME itself; with false another
// input has already taken it, and both the detaching and the hiding of the keyboard are left out.
void UICustomUITextField::endEditing(bool detach)
{
    // Cleared first, so that calls coming back during the steps below, such as didDetachWithIME or
    // closeKeyboard from a delegate, find editing already over and do not end it twice.
    _firstResponder = false;
    refreshCaret();
    watchTouchesOutside(false);
    if (detach)
    {
        detachWithIME();
    }
    if (_delegate != nullptr)
    {
        _delegate->textFieldShouldEndEditing(this);
    }
    // Checked after the delegate has run: if it opened another box in its callback, that box is
    // attached by now and the keyboard stays up for it.
    if (detach && !IMEDispatcher::sharedDispatcher()->isAnyDelegateAttachedWithIME())
    {
        setKeyboardShown(false);
    }
}

void UICustomUITextField::insertText(const char* text, size_t length)
{
    if (!_firstResponder || text == nullptr || length == 0)
    {
        return;
    }
    std::string input(text, length);
    const size_t zero = input.find('\0');
    if (zero != std::string::npos)
    {
        // Text from a zero byte on is dropped, because getText hands the text out as a C string,
        // which would end there anyway.
        input.resize(zero);
    }
    // The return key arrives as a line break: text before it is typed, the key ends editing, the rest is
    // dropped (a one-line field).
    const size_t lineBreak = input.find_first_of("\r\n");
    // Without a line break the position is npos and the whole input is taken. "ab\ncd" types "ab",
    // ends editing and drops "cd"; a lone "\n" types nothing and only acts as the return key.
    const std::string typed = input.substr(0, lineBreak);
    if (!typed.empty())
    {
        std::u16string utf16;
        // The conversion serves only as a check and its result is not used. utf16Length and
        // deleteBackward rely on _text being valid UTF-8, so input that fails is dropped whole,
        // including a return key that came with it.
        if (!StringUtils::UTF8ToUTF16(typed, utf16))
        {
            log("EditBox: typed text is not valid UTF-8 and was ignored");
            return;
        }
        replaceAtEnd(0, 0, typed);
    }
    // _firstResponder is tested again because the delegate's text-changed callback may have closed
    // the keyboard in the meantime.
    if (lineBreak != std::string::npos && _firstResponder && _delegate != nullptr)
    {
        _delegate->textFieldShouldReturn(this);
    }
}

void UICustomUITextField::deleteBackward()
{
    if (!_firstResponder || _text.empty())
    {
        return;
    }
    // Steps back from the last byte to the lead byte of the last character. For "aé", bytes 61 C3
    // A9, it goes from index 2 to 1, so two bytes and one UTF-16 unit are removed.
    size_t start = _text.size() - 1;
    while (start > 0 && isContinuationByte(static_cast<unsigned char>(_text[start])))
    {
        --start;
    }
    const int units = static_cast<unsigned char>(_text[start]) >= 0xF0 ? 2 : 1;
    replaceAtEnd(units, _text.size() - start, std::string());
}

// The single path for typed changes: asks the delegate, edits the end of the text, redraws, then
// reports. utf16Length_ and byteLength must measure the same tail, one in UTF-16 units for the
// delegate and one in bytes for _text. Typing passes 0 for both; deleting passes an empty
// replacement.
void UICustomUITextField::replaceAtEnd(int utf16Length_, size_t byteLength, const std::string& replacement)
{
    // Start of the replaced range in UTF-16 units. Deleting an emoji after "ab" gives 4 - 2 = 2;
    // typing gives the full length, the end of the text.
    const int location = utf16Length(_text) - utf16Length_;
    if (_delegate != nullptr &&
        !_delegate->textFieldShouldChangeCharactersInRange(this, location, utf16Length_, replacement))
    {
        return;
    }
    // Changed only after the delegate agreed, because its length check measures the old text
    // through textField->text().
    _text.resize(_text.size() - byteLength);
    _text += replacement;
    refreshLabel();
    if (_delegate != nullptr)
    {
        _delegate->textChanged();
    }
}

// ---- UIEditBoxImplIOS_objc ----

std::unique_ptr<UIEditBoxImplIOS_objc> UIEditBoxImplIOS_objc::initWithFrame(const Rect& frame,
                                                                            EditBoxImplIOS* editBox)
{
    // Allocation failures end as a null result instead of an exception, and the unique_ptr frees a
    // half-built control on each early return. A field without a label counts as a failure too,
    // since the label is also what ties it to a superview.
    std::unique_ptr<UIEditBoxImplIOS_objc> control(new (std::nothrow) UIEditBoxImplIOS_objc());
    if (!control)
    {
        return nullptr;
    }
    control->_textField.reset(new (std::nothrow) UICustomUITextField(frame));
    if (!control->_textField || control->_textField->getLabel() == nullptr)
    {
        return nullptr;
    }
    UICustomUITextField* field = control->_textField.get();
    field->setTextColor(Color3B::WHITE);
    // Two thirds of the frame's height: a frame 30 points high starts with a 20 point font.
    field->setFont(std::string(), frame.size.height * 2 / 3);
    field->setDelegate(control.get());
    // The field starts hidden because the idle labels stand in for it until openKeyboard shows it.
    field->setHidden(true);
    field->setReturnKeyType(0);
    control->_editBox = editBox;
    return control;
}

UIEditBoxImplIOS_objc::~UIEditBoxImplIOS_objc()
{
    if (_textField)
    {
        // Going away: no notices to a box that is being destroyed.
        _textField->setDelegate(nullptr);
        _textField->resignFirstResponder();
        _textField->removeFromSuperview();
        _textField.reset();
    }
}

void UIEditBoxImplIOS_objc::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance)
{
    if (EAGLView* view = EditBoxImplIOS::getEAGLView())
    {
        view->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
    }
}

void UIEditBoxImplIOS_objc::setPosition(const Vec2& position)
{
    _textField->setFrameOrigin(position);
}

void UIEditBoxImplIOS_objc::setContentSize(const Size& size)
{
    _textField->setFrameSize(size);
}

// The field needs its superview before it becomes first responder: the caret stays hidden and the
// text input area is not reported without one.
void UIEditBoxImplIOS_objc::openKeyboard()
{
    _textField->addToSuperview(_editBox->getEditBox());
    _textField->becomeFirstResponder();
}

// Resigning comes first, so the end-of-editing notices are sent while the field is still attached
// to the box.
void UIEditBoxImplIOS_objc::closeKeyboard()
{
    _textField->resignFirstResponder();
    _textField->removeFromSuperview();
}

void UIEditBoxImplIOS_objc::animationSelector()
{
    if (EAGLView* view = EditBoxImplIOS::getEAGLView())
    {
        view->doAnimationWhenAnotherEditBeClicked();
    }
}

bool UIEditBoxImplIOS_objc::textFieldShouldBeginEditing(UICustomUITextField* /*textField*/)
{
    // Set before the delegate is called, so isEditing already returns true inside
    // editBoxEditingDidBegin.
    _editState = true;
    EditBoxDelegate* delegate = _editBox->getDelegate();
    if (delegate != nullptr)
    {
        BoxGuard guard(_editBox->getEditBox());
        delegate->editBoxEditingDidBegin(_editBox->getEditBox());
    }
    return true;
}

bool UIEditBoxImplIOS_objc::textFieldShouldEndEditing(UICustomUITextField* /*textField*/)
{
    _editState = false;
    // Taken before any callback: the box owns _editBox, and a delegate that releases the box would
    // otherwise destroy it before onEndEditing below is reached.
    BoxGuard guard(_editBox->getEditBox());
    _editBox->refreshInactiveText();
    EditBoxDelegate* delegate = _editBox->getDelegate();
    if (delegate != nullptr)
    {
        // Both notices are sent however editing ended, whether by the return key, a touch outside
        // the box, closeKeyboard or another input taking over.
        delegate->editBoxEditingDidEnd(_editBox->getEditBox());
        delegate->editBoxReturn(_editBox->getEditBox());
    }
    _editBox->onEndEditing();
    return true;
}

bool UIEditBoxImplIOS_objc::textFieldShouldChangeCharactersInRange(UICustomUITextField* textField,
                                                                   int /*location*/, int length,
                                                                   const std::string& replacement)
{
    // The limit counts UTF-16 units, and a negative one means no limit. With a limit of 5 and
    // "abcd" in the field, an emoji gives 4 - 0 + 2 = 6 and is refused whole; input is not cut to
    // fit.
    const int maxLength = _editBox->getMaxLength();
    if (maxLength < 0)
    {
        return true;
    }
    const int newLength = utf16Length(textField->text()) - length + utf16Length(replacement);
    return newLength <= maxLength;
}

bool UIEditBoxImplIOS_objc::textFieldShouldReturn(UICustomUITextField* textField)
{
    // Only ends editing. The delegate's editBoxReturn comes from textFieldShouldEndEditing, which
    // this leads to, so sending it here as well would report it twice.
    if (textField == _textField.get())
    {
        textField->resignFirstResponder();
    }
    return false;
}

void UIEditBoxImplIOS_objc::textChanged()
{
    EditBoxDelegate* delegate = _editBox->getDelegate();
    if (delegate != nullptr)
    {
        BoxGuard guard(_editBox->getEditBox());
        // A copy, because getText returns a pointer into a buffer that is rewritten on each call,
        // and the delegate may well call it or change the text.
        const std::string text = _editBox->getText();
        delegate->editBoxTextChanged(_editBox->getEditBox(), text);
    }
}

// ---- EditBoxImplIOS ----

EditBoxImpl* EditBoxImplIOS::create(EditBox* editBox)
{
    // The object is not usable yet: _systemControl is made in initWithSize, and most other methods
    // use it without a check, so that call has to succeed first.
    return new EditBoxImplIOS(editBox);
}

EditBoxImplIOS::EditBoxImplIOS(EditBox* editBox) : EditBoxImpl(editBox) {}

EditBoxImplIOS::~EditBoxImplIOS()
{
    _systemControl.reset();
}

EAGLView* EditBoxImplIOS::getEAGLView()
{
    GLView* view = glView();
    return view != nullptr ? static_cast<EAGLView*>(view->getEAGLView()) : nullptr;
}

bool EditBoxImplIOS::initWithSize(const Size& size)
{
    const float f = contentScaleFactor();
    // Design units to pixels with the view's scale, then to points with the content factor. A box
    // of 200 by 40 with scales of 1.5 and a factor of 2 gives a field of 150 by 30 points.
    const Rect frame(0, 0, size.width * glScaleX() / f, size.height * glScaleY() / f);
    _systemControl = UIEditBoxImplIOS_objc::initWithFrame(frame, this);
    if (!_systemControl)
    {
        log("EditBox: the text field could not be made");
        return false;
    }
    // The labels must exist before setContentSize, which positions them.
    initInactiveLabels(size);
    setContentSize(size);
    return true;
}

void EditBoxImplIOS::initInactiveLabels(const Size& size)
{
    const std::string defaultFont = _systemControl->textField()->fontName();
    _label = Label::create();
    _labelPlaceHolder = Label::create();
    if (_label == nullptr || _labelPlaceHolder == nullptr)
    {
        // Both labels are set or neither is, which lets the other methods test _label alone before
        // using the two.
        _label = nullptr;
        _labelPlaceHolder = nullptr;
        return;
    }
    _label->setAnchorPoint(Vec2(0.0f, 0.5f));
    _label->setColor(Color3B::WHITE);
    _label->setVisible(false);
    _editBox->addChild(_label, LABEL_Z_ORDER);

    _labelPlaceHolder->setAnchorPoint(Vec2(0.0f, 0.5f));
    _labelPlaceHolder->setColor(kPlaceholderGrey);
    _editBox->addChild(_labelPlaceHolder, LABEL_Z_ORDER);

    // Based on the design size, not on the field's points, and cut to a whole number: a height of
    // 40 gives 26. setFont then replaces the size chosen in initWithFrame with the converted
    // value.
    const int fontSize = static_cast<int>(size.height * 2 / 3);
    setFont(defaultFont.c_str(), fontSize);
    setPlaceholderFont(defaultFont.c_str(), fontSize);
}

void EditBoxImplIOS::setFont(const char* fontName, int fontSize)
{
    const std::string name = fontName != nullptr ? fontName : "";
    // The field takes points while the idle label below takes the design size unchanged; the field
    // converts back when it draws, so both show the text at the same size.
    const float adjustedSize = static_cast<float>(fontSize) * glScaleX() / contentScaleFactor();
    _systemControl->textField()->setFont(name, adjustedSize);
    if (_label != nullptr)
    {
        if (!name.empty())
        {
            _label->setSystemFontName(name);
        }
        if (fontSize > 0)
        {
            _label->setSystemFontSize(static_cast<float>(fontSize));
        }
    }
}

void EditBoxImplIOS::setFontColor(const Color3B& color)
{
    _systemControl->textField()->setTextColor(color);
    if (_label != nullptr)
    {
        _label->setColor(color);
    }
}

void EditBoxImplIOS::setPlaceholderFont(const char* fontName, int fontSize)
{
    if (_labelPlaceHolder == nullptr)
    {
        return;
    }
    if (fontName != nullptr && fontName[0] != '\0')
    {
        _labelPlaceHolder->setSystemFontName(fontName);
    }
    if (fontSize > 0)
    {
        _labelPlaceHolder->setSystemFontSize(static_cast<float>(fontSize));
    }
}

void EditBoxImplIOS::setPlaceholderFontColor(const Color3B& color)
{
    if (_labelPlaceHolder != nullptr)
    {
        _labelPlaceHolder->setColor(color);
    }
}

void EditBoxImplIOS::setInputMode(EditBox::InputMode inputMode)
{
    int keyboardType = 0;
    // Modes 2 and 5 share one keyboard type, and any value outside 1 to 5 gets type 0.
    switch (static_cast<int>(inputMode))
    {
    case 1:
        keyboardType = 7;
        break;
    case 2:
    case 5:
        keyboardType = 8;
        break;
    case 3:
        keyboardType = 5;
        break;
    case 4:
        keyboardType = 3;
        break;
    default:
        keyboardType = 0;
        break;
    }
    _systemControl->textField()->setKeyboardType(keyboardType);
}

void EditBoxImplIOS::setInputFlag(EditBox::InputFlag inputFlag)
{
    UICustomUITextField* field = _systemControl->textField();
    // Each flag changes one property and leaves the others, so calls add up: 0 followed by 2 keeps
    // secure entry and sets capitalization 1. Flags 2, 3 and 4 write the same property, so the
    // last of them counts.
    switch (static_cast<int>(inputFlag))
    {
    case 0:
        field->setSecureTextEntry(true);
        break;
    case 1:
        field->setAutocorrectionType(1);
        break;
    case 2:
        field->setAutocapitalizationType(1);
        break;
    case 3:
        field->setAutocapitalizationType(2);
        break;
    case 4:
        field->setAutocapitalizationType(3);
        break;
    default:
        break;
    }
}

void EditBoxImplIOS::setReturnType(EditBox::KeyboardReturnType returnType)
{
    int key = 0;
    // Any value outside 1 to 4 gets key 0, the same key initWithFrame sets at the start.
    switch (static_cast<int>(returnType))
    {
    case 1:
        key = 9;
        break;
    case 2:
        key = 7;
        break;
    case 3:
        key = 6;
        break;
    case 4:
        key = 1;
        break;
    default:
        key = 0;
        break;
    }
    _systemControl->textField()->setReturnKeyType(key);
}

bool EditBoxImplIOS::isEditing()
{
    return _systemControl->isEditState();
}

void EditBoxImplIOS::setText(const char* text)
{
    if (text == nullptr)
    {
        return;
    }
    UICustomUITextField* field = _systemControl->textField();
    // Setting the same text again would restart the caret's blink for nothing, so the field is
    // left alone. The idle labels are refreshed either way.
    if (field->text() != text)
    {
        field->setText(text);
    }
    refreshInactiveText();
}

const char* EditBoxImplIOS::getText()
{
    _textWithoutObjects = _systemControl->textField()->text();
    size_t at = 0;
    while ((at = _textWithoutObjects.find(kObjectReplacement, at)) != std::string::npos)
    {
        // Removes the three bytes of the character without the closing zero of the array. The
        // search goes on from the same place, so two of them in a row are both found.
        _textWithoutObjects.erase(at, sizeof(kObjectReplacement) - 1);
    }
    return _textWithoutObjects.c_str();
}

void EditBoxImplIOS::setPlaceHolder(const char* placeholder)
{
    if (placeholder == nullptr)
    {
        return;
    }
    _systemControl->textField()->setPlaceholder(placeholder);
    if (_labelPlaceHolder != nullptr)
    {
        _labelPlaceHolder->setString(placeholder);
    }
}

void EditBoxImplIOS::doAnimationWhenKeyboardMove(float duration, float distance)
{
    // A box that is not being edited still passes on a negative distance; other moves are left to
    // the box being edited.
    if (_systemControl->isEditState() || distance < 0.0f)
    {
        _systemControl->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
    }
}

void EditBoxImplIOS::openKeyboard()
{
    // The idle labels make way for the field, which must be shown before the keyboard opens, since
    // the caret stays hidden with a hidden field. If the IME cannot be attached, the end notice
    // from becomeFirstResponder leads to onEndEditing, which reverses both steps.
    if (_label != nullptr)
    {
        _label->setVisible(false);
        _labelPlaceHolder->setVisible(false);
    }
    _systemControl->textField()->setHidden(false);
    _systemControl->openKeyboard();
}

void EditBoxImplIOS::closeKeyboard()
{
    _systemControl->closeKeyboard();
}

void EditBoxImplIOS::setPosition(const Vec2& position)
{
    _position = position;
    // The field's place is worked out from the box's world transform, not from the position passed
    // in.
    adjustTextFieldPosition();
}

void EditBoxImplIOS::setVisible(bool /*visible*/) {}

void EditBoxImplIOS::setContentSize(const Size& size)
{
    _contentSize = size;
    if (_label != nullptr)
    {
        _label->setPosition(Vec2(TEXT_INSET, size.height / 2));
        _labelPlaceHolder->setPosition(Vec2(TEXT_INSET, size.height / 2));
    }
    // The same conversion to points as in initWithSize, while the labels above stay in design
    // units as children of the box.
    const float f = contentScaleFactor();
    _systemControl->setContentSize(Size(size.width * glScaleX() / f, size.height * glScaleY() / f));
}

void EditBoxImplIOS::setAnchorPoint(const Vec2& anchorPoint)
{
    _anchorPoint = anchorPoint;
    setPosition(_position);
}

// Recomputes the place from the box's current transform, so the field and its text input area also
// follow when a parent of the box moves.
void EditBoxImplIOS::updatePosition(float /*dt*/)
{
    if (_systemControl)
    {
        adjustTextFieldPosition();
    }
}

void EditBoxImplIOS::onEnter()
{
    adjustTextFieldPosition();
    const char* text = getText();
    if (text != nullptr)
    {
        setInactiveText(text);
    }
}

// Turns the box's top left corner from world space, where y grows upwards, into view points, where
// it grows downwards. For a box at (100, 200), 40 high, with scale 2, no viewport offset, view
// height 1136 and factor 2: (100, 240) becomes (200, 480), flipped to (200, 656), then (100, 328).
void EditBoxImplIOS::adjustTextFieldPosition()
{
    EAGLView* view = getEAGLView();
    GLView* gl = glView();
    if (view == nullptr || gl == nullptr || !_systemControl)
    {
        return;
    }
    const Size& size = _editBox->getContentSize();
    const Rect rect = RectApplyAffineTransform(Rect(0, 0, size.width, size.height),
                                               _editBox->getNodeToWorldAffineTransform());
    // The top edge, since the field's origin is its upper left corner once y is flipped.
    const Vec2 designCoord(rect.origin.x, rect.origin.y + rect.size.height);
    const Rect& viewport = gl->getViewPortRect();
    const Vec2 visiblePos(designCoord.x * gl->getScaleX() + viewport.origin.x,
                          designCoord.y * gl->getScaleY() + viewport.origin.y);
    const Vec2 screenGLPos(visiblePos.x, static_cast<float>(view->getHeight()) - visiblePos.y);
    const float f = contentScaleFactor();
    _systemControl->setPosition(Vec2(screenGLPos.x / f, screenGLPos.y / f));
}

void EditBoxImplIOS::refreshInactiveText()
{
    // While the field is shown it draws the text itself; making an idle label visible now would
    // put the text on screen twice.
    if (!_systemControl->textField()->isHidden())
    {
        return;
    }
    const std::string text = getText();
    setInactiveText(text.c_str());
    if (_label != nullptr)
    {
        _label->setVisible(!text.empty());
        _labelPlaceHolder->setVisible(text.empty());
    }
}

void EditBoxImplIOS::onEndEditing()
{
    // Hidden first, so the field's own label is gone before one of the idle labels takes its
    // place.
    _systemControl->textField()->setHidden(true);
    const std::string text = getText();
    if (_label == nullptr)
    {
        return;
    }
    if (!text.empty())
    {
        _label->setVisible(true);
        _labelPlaceHolder->setVisible(false);
        setInactiveText(text.c_str());
    }
    else
    {
        _label->setVisible(false);
        _labelPlaceHolder->setVisible(true);
    }
}

void EditBoxImplIOS::setInactiveText(const char* text)
{
    if (_label == nullptr || text == nullptr)
    {
        return;
    }
    if (_systemControl->textField()->isSecureTextEntry())
    {
        std::string bullets;
        for (const char* p = text; *p != '\0'; ++p)
        {
            bullets += kBullet;
        }
        _label->setString(bullets);
    }
    else
    {
        _label->setString(getText());
    }
    // Room between the left and right insets. The label is measured after its string is set, and a
    // longer one is held to this width at its measured height; a box narrower than both insets
    // sets no limit.
    const float maxWidth = _contentSize.width - 2 * TEXT_INSET;
    const Size labelSize = _label->getContentSize();
    if (maxWidth > 0.0f && maxWidth < labelSize.width)
    {
        _label->setDimensions(static_cast<unsigned int>(maxWidth),
                              static_cast<unsigned int>(labelSize.height));
    }
}

} // namespace ui
} // namespace engine
