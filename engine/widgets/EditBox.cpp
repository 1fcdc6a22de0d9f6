/*
 * Joins a scene widget to a platform text field. Most setters keep a copy of the value for the
 * getters and pass it on to the implementation object, which owns the live text and the keyboard.
 * A finished tap opens the keyboard, a repeating timer keeps the field placed over the box, and
 * leaving the stage closes the keyboard. When the keyboard is about to cover the box, the overlap
 * is worked out here and the implementation animates the view by that amount.
 */
#include "engine/widgets/EditBox.h"

#include "engine/core/Timer.h"
#include "engine/math/AffineTransform.h"
#include "engine/text/IMEDispatcher.h"
#include "engine/widgets/EditBoxImpl.h"
#include "engine/widgets/EditBoxImplIOS.h"
#include "engine/widgets/Scale9Sprite.h"

#include <new>

namespace engine
{
namespace ui
{

EditBox::EditBox() = default;

EditBox::~EditBox()
{
    // The field may hide the keyboard as it goes: no notice may reach this half-destroyed box.
    IMEDispatcher::sharedDispatcher()->removeDelegate(this);
    EditBoxImpl* impl = _editBoxImpl;
    // Cleared before the delete, so that a call back into the box while the implementation is
    // being destroyed meets the null checks and goes no further.
    _editBoxImpl = nullptr;
    delete impl;
}

EditBox* EditBox::create(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite* /*pressedSprite*/,
                         Scale9Sprite* /*disabledSprite*/)
{
    auto* box = new (std::nothrow) EditBox();
    if (box == nullptr)
    {
        return nullptr;
    }
    if (!box->initWithSizeAndBackgroundSprite(size, normalSprite))
    {
        delete box;
        return nullptr;
    }
    box->autorelease();
    return box;
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite)
{
    if (!Widget::init())
    {
        return false;
    }
    // Has to exist before the size and position are set below, because the overridden setters
    // forward to it. During Widget::init() it is still null, which is one reason those setters
    // check for it.
    _editBoxImpl = EditBoxImplIOS::create(this);
    _editBoxImpl->initWithSize(size);
    // Goes straight to the implementation, so getInputMode() still reports SINGLE_LINE until
    // setInputMode() is called. Both kinds give the default keyboard.
    _editBoxImpl->setInputMode(InputMode::ANY);

    _backgroundSprite = normalSprite;
    setContentSize(size);
    setPosition(Vec2::ZERO);
    // The background is optional; without one the box still takes touches and edits text.
    if (_backgroundSprite != nullptr)
    {
        _backgroundSprite->setPosition(Vec2(size.width / 2, size.height / 2));
        _backgroundSprite->setContentSize(size);
        addProtectedChild(_backgroundSprite);
    }
    // Records the size the background already has, so adaptRenderers() leaves it alone until the
    // content size differs.
    _backgroundSize = size;

    setTouchEnabled(true);
    // The listener captures a bare pointer to the box, so it must not be kept or called beyond the
    // box's life.
    addTouchEventListener([this](Ref* sender, TouchEventType type) { handleTouchEvent(sender, type); });
    return true;
}

void EditBox::handleTouchEvent(Ref* /*sender*/, TouchEventType type)
{
    // Only a finished tap opens the keyboard; a touch that begins, moves or is cancelled does
    // nothing here.
    if (type == TouchEventType::ENDED)
    {
        openKeyboard();
    }
}

void EditBox::openKeyboard()
{
    if (_editBoxImpl != nullptr)
    {
        _editBoxImpl->openKeyboard();
    }
}

void EditBox::closeKeyboard()
{
    if (_editBoxImpl != nullptr)
    {
        _editBoxImpl->closeKeyboard();
    }
}

bool EditBox::isEditing() const
{
    return _editBoxImpl != nullptr && _editBoxImpl->isEditing();
}

void EditBox::setDelegate(EditBoxDelegate* delegate)
{
    // Both the box and the implementation hold this pointer. Pass null before destroying the
    // delegate, so that neither keeps a dangling one.
    _delegate = delegate;
    if (_editBoxImpl != nullptr)
    {
        _editBoxImpl->setDelegate(delegate);
    }
}

void EditBox::setText(const char* text)
{
    if (text == nullptr)
    {
        return;
    }
    // Holds the last text set from code, not what the user types; getText() therefore asks the
    // implementation instead. The std::string overload comes through here as a C string, so text
    // after an embedded zero character is lost.
    _text = text;
    if (_editBoxImpl != nullptr)
    {
        _editBoxImpl->setText(text);
    }
}

const char* EditBox::getText() const
{
    if (_editBoxImpl != nullptr)
    {
        const char* text = _editBoxImpl->getText();
        if (text != nullptr)
        {
            return text;
        }
    }
    return "";
}

// A null name is stored as an empty one and nothing is forwarded, so the field keeps its font.
// setFontSize() passes the stored name, which is never null, so a new size does get through.
void EditBox::setFont(const char* fontName, int fontSize)
{
    _fontName = fontName != nullptr ? fontName : "";
    _fontSize = fontSize;
    if (fontName != nullptr && _editBoxImpl != nullptr)
    {
        _editBoxImpl->setFont(fontName, fontSize);
    }
}

void EditBox::setFontColor(const Color3B& color)
{
    _colText = color;
    if (_editBoxImpl != nullptr)
    {
        _editBoxImpl->setFontColor(color);
    }
}

void EditBox::setPlaceholderFont(const char* fontName, int fontSize)
{
    _placeholderFontName = fontName != nullptr ? fontName : "";
    _placeholderFontSize = fontSize;
    if (fontName != nullptr && _editBoxImpl != nullptr)
    {
        _editBoxImpl->setPlaceholderFont(fontName, fontSize);
    }
}

void EditBox::setPlaceholderFontColor(const Color3B& color)
{
    _colPlaceHolder = color;
    if (_editBoxImpl != nullptr)
    {
        _editBoxImpl->setPlaceholderFontColor(color);
    }
}

void EditBox::setPlaceHolder(const char* placeholder)
{
    if (placeholder == nullptr)
    {
        return;
    }
    _placeHolder = placeholder;
    if (_editBoxImpl != nullptr)
    {
        _editBoxImpl->setPlaceHolder(placeholder);
    }
}

void EditBox::setInputMode(InputMode mode)
{
    _editBoxInputMode = mode;
    if (_editBoxImpl != nullptr)
    {
        _editBoxImpl->setInputMode(mode);
    }
}

void EditBox::setInputFlag(InputFlag flag)
{
    _editBoxInputFlag = flag;
    if (_editBoxImpl != nullptr)
    {
        _editBoxImpl->setInputFlag(flag);
    }
}

void EditBox::setMaxLength(int maxLength)
{
    _maxLength = maxLength;
    if (_editBoxImpl != nullptr)
    {
        _editBoxImpl->setMaxLength(maxLength);
    }
}

void EditBox::setReturnType(KeyboardReturnType returnType)
{
    if (_editBoxImpl != nullptr)
    {
        _editBoxImpl->setReturnType(returnType);
    }
}

void EditBox::setPosition(const Vec2& position)
{
    // The widget is updated first, so the implementation finds the new position already in place
    // if it reads the box. The anchor, size and visibility setters keep the same order.
    Widget::setPosition(position);
    if (_editBoxImpl != nullptr)
    {
        _editBoxImpl->setPosition(position);
    }
}

void EditBox::setAnchorPoint(const Vec2& anchorPoint)
{
    Widget::setAnchorPoint(anchorPoint);
    if (_editBoxImpl != nullptr)
    {
        _editBoxImpl->setAnchorPoint(anchorPoint);
    }
}

void EditBox::setContentSize(const Size& size)
{
    Widget::setContentSize(size);
    if (_editBoxImpl != nullptr)
    {
        _editBoxImpl->setContentSize(size);
    }
}

void EditBox::setVisible(bool visible)
{
    Widget::setVisible(visible);
    if (_editBoxImpl != nullptr)
    {
        _editBoxImpl->setVisible(visible);
    }
}

void EditBox::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    Widget::visit(renderer, parentTransform, parentFlags);
    if (_editBoxImpl != nullptr)
    {
        // Runs after the widget's own visit, and so once per visit of the box.
        _editBoxImpl->visit();
    }
}

void EditBox::onEnter()
{
    Widget::onEnter();
    if (_editBoxImpl != nullptr)
    {
        _editBoxImpl->onEnter();
    }
    // Repeats every 0.1 seconds because moving a parent shifts the box on screen without calling
    // any setter of the box itself.
    schedule(schedule_selector(EditBox::updatePosition), POSITION_UPDATE_INTERVAL);
}

void EditBox::onExit()
{
    Widget::onExit();
    if (_editBoxImpl != nullptr)
    {
        // The keyboard belongs to the platform and not to the scene, so it would stay open after
        // the box has left the stage.
        _editBoxImpl->closeKeyboard();
    }
}

void EditBox::updatePosition(float dt)
{
    if (_editBoxImpl != nullptr)
    {
        _editBoxImpl->updatePosition(dt);
    }
}

// Resizes and recentres the background only when the size really changed. Going from 200 by 40 to
// 300 by 40 stretches it and moves its centre to (150, 20).
void EditBox::adaptRenderers()
{
    if (_backgroundSprite != nullptr && !_contentSize.equals(_backgroundSize))
    {
        _backgroundSprite->setContentSize(_contentSize);
        _backgroundSprite->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
        _backgroundSize = _contentSize;
    }
}

void EditBox::keyboardWillShow(IMEKeyboardNotificationInfo& info)
{
    // The box is converted to world coordinates first, since the keyboard's rectangle is not
    // relative to this node.
    Rect rect = RectApplyAffineTransform(Rect(0, 0, _contentSize.width, _contentSize.height),
                                         getNodeToWorldAffineTransform());
    // Lowering the rectangle by the gap makes a box that barely clears the keyboard count as
    // covered, and adds the gap to the lift.
    rect.origin.y -= KEYBOARD_GAP;
    if (!rect.intersectsRect(info.end))
    {
        return;
    }
    // The distance from the lowered bottom edge up to the keyboard's top. A box bottom at 100
    // becomes 96, and with a keyboard top at 260 the lift is 164. A bottom at 300 becomes 296,
    // which does not overlap, so the method has already returned. The value is kept because
    // keyboardWillHide() uses it negated.
    _adjustHeight = info.end.getMaxY() - rect.getMinY();
    if (_editBoxImpl != nullptr)
    {
        _editBoxImpl->doAnimationWhenKeyboardMove(info.duration, _adjustHeight);
    }
}

// The lift starts in keyboardWillShow() and takes the keyboard's own duration, so nothing is left
// to do once the keyboard is up.
void EditBox::keyboardDidShow(IMEKeyboardNotificationInfo& /*info*/) {}

void EditBox::keyboardWillHide(IMEKeyboardNotificationInfo& info)
{
    if (_editBoxImpl != nullptr)
    {
        _editBoxImpl->doAnimationWhenKeyboardMove(info.duration, -_adjustHeight);
    }
}

void EditBox::keyboardDidHide(IMEKeyboardNotificationInfo& /*info*/) {}

} // namespace ui
} // namespace engine
