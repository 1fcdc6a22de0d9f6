#pragma once

#include "engine/math/Color.h"
#include "engine/math/Geometry.h"
#include "engine/text/IMEDelegate.h"
#include "engine/widgets/EditBoxImpl.h"

#include <memory>
#include <string>

class EAGLView;

namespace engine
{

class EventListenerTouchOneByOne;
class Label;
class Node;
class Touch;

namespace ui
{

class UICustomUITextField;

// What the text field asks of and tells its delegate, in the platform's terms. Ranges and lengths are in
// UTF-16 units.
class UITextFieldDelegate
{
public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(UICustomUITextField* textField) = 0;
    virtual bool textFieldShouldEndEditing(UICustomUITextField* textField) = 0;
    virtual bool textFieldShouldChangeCharactersInRange(UICustomUITextField* textField, int location,
                                                        int length, const std::string& replacement) = 0;
    virtual bool textFieldShouldReturn(UICustomUITextField* textField) = 0;
    // The "editing changed" action: the text was changed by typing.
    virtual void textChanged() = 0;
};

// The text field under an edit box. There is no native field here: the field draws itself (a label over the
// box, the text or its placeholder, and while it is the first responder a blinking caret after the text),
// takes the typed text of the input-method dispatcher while it is the first responder, and asks the GL view
// for the keyboard. Its frame is kept in view points, as the
// platform would place it; drawing follows the node it was added to.
class UICustomUITextField : public IMEDelegate
{
public:
    // The text inset on all sides, in design points.
    static constexpr float TEXT_INSET = 5.0f;
    // The z order over the box's own labels.
    static constexpr int FIELD_Z_ORDER = 10000;

    explicit UICustomUITextField(const Rect& frame);
    ~UICustomUITextField() override;

    UICustomUITextField(const UICustomUITextField&) = delete;
    UICustomUITextField& operator=(const UICustomUITextField&) = delete;

    void setDelegate(UITextFieldDelegate* delegate) { _delegate = delegate; }

    const std::string& text() const { return _text; }
    // Replaces the text without asking the delegate (as the platform's programmatic setter does).
    void setText(const std::string& text);
    const std::string& placeholder() const { return _placeholder; }
    void setPlaceholder(const std::string& placeholder);

    // Font size in view points; the label draws it in design points.
    void setFont(const std::string& fontName, float pointSize);
    const std::string& fontName() const { return _fontName; }
    float fontPointSize() const { return _fontPointSize; }
    void setTextColor(const Color3B& color);
    const Color3B& textColor() const { return _textColor; }

    void setSecureTextEntry(bool secure);
    bool isSecureTextEntry() const { return _secureTextEntry; }
    void setKeyboardType(int type) { _keyboardType = type; }
    int keyboardType() const { return _keyboardType; }
    void setAutocorrectionType(int type) { _autocorrectionType = type; }
    int autocorrectionType() const { return _autocorrectionType; }
    void setAutocapitalizationType(int type) { _autocapitalizationType = type; }
    int autocapitalizationType() const { return _autocapitalizationType; }
    void setReturnKeyType(int type) { _returnKeyType = type; }
    int returnKeyType() const { return _returnKeyType; }

    void setHidden(bool hidden);
    bool isHidden() const { return _hidden; }
    const Rect& frame() const { return _frame; }
    void setFrameOrigin(const Vec2& origin);
    void setFrameSize(const Size& size);

    // The node that draws the field ("the view it is in"); null while it is in none.
    void addToSuperview(Node* superview);
    void removeFromSuperview();
    Node* superview() const;

    // Takes the keyboard: asks the delegate, attaches to the input method and shows the keyboard.
    bool becomeFirstResponder();
    // Gives it back: asks the delegate (which ends editing), detaches and hides the keyboard.
    bool resignFirstResponder();
    bool isFirstResponder() const { return _firstResponder; }

    // The label that draws the field.
    Label* getLabel() const { return _label; }
    // The caret: shown, blinking, just after the text while the field is the first responder.
    Node* getCaret() const { return _caret; }
    // Half of a blink: the caret shows this long, then hides as long.
    static constexpr float CARET_BLINK_SECONDS = 0.5f;

    // IMEDelegate
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void didDetachWithIME() override;
    void insertText(const char* text, size_t length) override;
    void deleteBackward() override;
    const std::string& getContentText() override { return _text; }

private:
    // Offers a change at the end of the text to the delegate; applies it when allowed.
    void replaceAtEnd(int utf16Length, size_t byteLength, const std::string& replacement);
    void endEditing(bool detach);
    // While editing, a tap outside the field's node ends editing, as it dismisses a platform keyboard.
    void watchTouchesOutside(bool watch);
    bool isInsideSuperview(Touch* touch) const;
    void refreshLabel();
    void layoutLabel();
    void refreshCaret();
    // While editing: tells the input method where the field is.
    void placeTextInput();

    UITextFieldDelegate* _delegate = nullptr;
    std::string _text;
    std::string _placeholder;
    std::string _fontName;
    float _fontPointSize = 12.0f;
    Color3B _textColor = Color3B::WHITE;
    bool _secureTextEntry = false;
    int _keyboardType = 0;
    int _autocorrectionType = 0;
    int _autocapitalizationType = 0;
    int _returnKeyType = 0;
    bool _hidden = true;
    bool _firstResponder = false;
    Rect _frame;
    Label* _label = nullptr;                                     // retained
    Node* _caret = nullptr;                                      // retained
    EventListenerTouchOneByOne* _outsideTouchListener = nullptr; // retained while registered
};

class EditBoxImplIOS;

// The controller between the edit box implementation and its text field: the field's delegate, which turns
// the field's callbacks into the edit box delegate's notices.
class UIEditBoxImplIOS_objc : public UITextFieldDelegate
{
public:
    // Null when the field cannot be made.
    static std::unique_ptr<UIEditBoxImplIOS_objc> initWithFrame(const Rect& frame, EditBoxImplIOS* editBox);
    ~UIEditBoxImplIOS_objc() override;

    UIEditBoxImplIOS_objc(const UIEditBoxImplIOS_objc&) = delete;
    UIEditBoxImplIOS_objc& operator=(const UIEditBoxImplIOS_objc&) = delete;

    UICustomUITextField* textField() const { return _textField.get(); }
    EditBoxImplIOS* editBox() const { return _editBox; }
    bool isEditState() const { return _editState; }

    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    // View points.
    void setPosition(const Vec2& position);
    void setContentSize(const Size& size);
    void visit() {}
    void openKeyboard();
    void closeKeyboard();
    void animationSelector();

    // UITextFieldDelegate
    bool textFieldShouldBeginEditing(UICustomUITextField* textField) override;
    bool textFieldShouldEndEditing(UICustomUITextField* textField) override;
    bool textFieldShouldChangeCharactersInRange(UICustomUITextField* textField, int location, int length,
                                                const std::string& replacement) override;
    bool textFieldShouldReturn(UICustomUITextField* textField) override;
    void textChanged() override;

private:
    UIEditBoxImplIOS_objc() = default;

    std::unique_ptr<UICustomUITextField> _textField;
    EditBoxImplIOS* _editBox = nullptr;
    bool _editState = false;
};

// The edit box's platform half here: a self-drawn text field and two labels, children of the box, showing
// the text (bullets for secure entry) and the placeholder while the box is idle.
class EditBoxImplIOS : public EditBoxImpl
{
public:
    static constexpr float TEXT_INSET = 5.0f;
    static constexpr int LABEL_Z_ORDER = 9999;

    // Never null.
    static EditBoxImpl* create(EditBox* editBox);

    explicit EditBoxImplIOS(EditBox* editBox);
    ~EditBoxImplIOS() override;

    bool initWithSize(const Size& size) override;
    void setFont(const char* fontName, int fontSize) override;
    void setFontColor(const Color3B& color) override;
    void setPlaceholderFont(const char* fontName, int fontSize) override;
    void setPlaceholderFontColor(const Color3B& color) override;
    void setInputMode(EditBox::InputMode inputMode) override;
    void setInputFlag(EditBox::InputFlag inputFlag) override;
    void setMaxLength(int maxLength) override { _maxTextLength = maxLength; }
    int getMaxLength() override { return _maxTextLength; }
    void setReturnType(EditBox::KeyboardReturnType returnType) override;
    bool isEditing() override;
    void setText(const char* text) override;
    const char* getText() override;
    void setPlaceHolder(const char* placeholder) override;
    void doAnimationWhenKeyboardMove(float duration, float distance) override;
    void openKeyboard() override;
    void closeKeyboard() override;
    void setPosition(const Vec2& position) override;
    void setVisible(bool visible) override;
    void setContentSize(const Size& size) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void updatePosition(float dt) override;
    void visit() override {}
    void onEnter() override;

    virtual void refreshInactiveText();
    virtual void onEndEditing();

    UIEditBoxImplIOS_objc* getSystemControl() const { return _systemControl.get(); }
    Label* getTextLabel() const { return _label; }
    Label* getPlaceholderLabel() const { return _labelPlaceHolder; }

    // The GL view the field lives in, or null (no director view yet).
    static EAGLView* getEAGLView();

private:
    void initInactiveLabels(const Size& size);
    void setInactiveText(const char* text);
    void adjustTextFieldPosition();

    Label* _label = nullptr;            // a child of the box
    Label* _labelPlaceHolder = nullptr; // a child of the box
    Size _contentSize;
    Vec2 _position;
    Vec2 _anchorPoint = Vec2(0.5f, 0.5f);
    std::unique_ptr<UIEditBoxImplIOS_objc> _systemControl;
    int _maxTextLength = -1;
    std::string _textWithoutObjects;
};

} // namespace ui
} // namespace engine
