#pragma once

#include "engine/text/TextFieldTTF.h"
#include "engine/widgets/Widget.h"

#include <functional>
#include <string>

namespace engine
{
namespace ui
{

// The text-field label inside a text-field widget. It is its own delegate: it records what the input method
// did in four flags that the widget turns into events once a frame, and vetoes text past its maximum length.
// Lengths count UTF-8 characters. In password mode it shows one style character per input character.
class UIInputTextField : public TextFieldTTF, public TextFieldDelegate
{
public:
    // Null when the field cannot be made.
    static UIInputTextField* create(const std::string& placeholder, const std::string& fontName,
                                    float fontSize);

    ~UIInputTextField() override;

    void onEnter() override;
    void insertText(const char* text, size_t length) override;
    void deleteBackward() override;

    bool onTextFieldAttachWithIME(TextFieldTTF* sender) override;
    bool onTextFieldDetachWithIME(TextFieldTTF* sender) override;
    bool onTextFieldInsertText(TextFieldTTF* sender, const char* text, size_t length) override;
    bool onTextFieldDeleteBackward(TextFieldTTF* sender, const char* text, size_t length) override;

    void setMaxLengthEnabled(bool enabled) { _maxLengthEnabled = enabled; }
    bool isMaxLengthEnabled() const { return _maxLengthEnabled; }
    void setMaxLength(int length) { _maxLength = length; }
    int getMaxLength() const { return _maxLength; }

    // Switching changes what is shown at once: the input never stays readable in password mode.
    void setPasswordEnabled(bool enabled);
    bool isPasswordEnabled() const { return _passwordEnabled; }
    // One printable character other than space; anything else is ignored.
    void setPasswordStyleText(const std::string& styleText);
    const std::string& getPasswordStyleText() const { return _passwordStyleText; }
    // Shows one style character for each character of `text` (at most the maximum length when it is on).
    void setPasswordText(const std::string& text);

    void setAttachWithIME(bool attach) { _attachWithIME = attach; }
    bool getAttachWithIME() const { return _attachWithIME; }
    void setDetachWithIME(bool detach) { _detachWithIME = detach; }
    bool getDetachWithIME() const { return _detachWithIME; }
    void setInsertText(bool insert) { _insertText = insert; }
    bool getInsertText() const { return _insertText; }
    void setDeleteBackward(bool deleteBackward) { _deleteBackward = deleteBackward; }
    bool getDeleteBackward() const { return _deleteBackward; }

protected:
    UIInputTextField() = default;

    // The limit as a count: a negative maximum allows nothing.
    int limit() const { return _maxLength > 0 ? _maxLength : 0; }

    bool _maxLengthEnabled = false;
    int _maxLength = 0;
    bool _passwordEnabled = false;
    std::string _passwordStyleText = "*";
    bool _attachWithIME = false;
    bool _detachWithIME = false;
    bool _insertText = false;
    bool _deleteBackward = false;
};

// A widget for typed text. Touching it attaches its field to the input method (showing the keyboard);
// touching elsewhere detaches it. What happened is reported once a frame, in the order attach, detach,
// insert, delete, to the legacy target, the text-field callback and the widget's event callback.
class TextField : public Widget
{
public:
    enum class EventType : int
    {
        ATTACH_WITH_IME = 0,
        DETACH_WITH_IME = 1,
        INSERT_TEXT = 2,
        DELETE_BACKWARD = 3,
    };

    using ccTextFieldCallback = std::function<void(Ref*, EventType)>;
    using SEL_TextFieldEvent = void (Ref::*)(Ref*, int);

    static TextField* create();

    ~TextField() override;

    std::string getDescription() const override;
    void onEnter() override;
    void update(float delta) override;
    bool init() override;
    bool hitTest(const Vec2& point) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const;
    // Cut to the maximum length when the limit is on.
    void setText(const std::string& text);
    // The input, never the placeholder or the password mask.
    const std::string& getString() const;

    // A name that is an existing file selects that TrueType font; any other name is a system font name.
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }

    void setMaxLengthEnabled(bool enabled);
    bool isMaxLengthEnabled() const;
    void setMaxLength(int length);
    int getMaxLength() const;
    void setPasswordEnabled(bool enabled);
    bool isPasswordEnabled() const;
    // Null and anything but one printable non-space character leave the style as it was.
    void setPasswordStyleText(const char* styleText);
    const std::string& getPasswordStyleText() const;

    // The area that takes touches when the touch area is on, centred on the anchor point.
    void setTouchSize(const Size& size);
    Size getTouchSize() const { return Size(_touchWidth, _touchHeight); }
    void setTouchAreaEnabled(bool enabled) { _useTouchArea = enabled; }
    bool isTouchAreaEnabled() const { return _useTouchArea; }

    void addEventListenerTextField(Ref* target, SEL_TextFieldEvent selector);
    using Widget::addEventListener;
    void addEventListener(const ccTextFieldCallback& callback) { _textFieldEventCallback = callback; }

    virtual void didNotSelectSelf();

    UIInputTextField* getTextFieldRenderer() const { return _textFieldRenderer; }

protected:
    TextField() = default;

    void onSizeChanged() override;
    void initRenderer() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void textfieldRendererScaleChangedWithSize();
    void refreshSize();
    void dispatchTextFieldEvent(EventType type);

    UIInputTextField* _textFieldRenderer = nullptr; // a protected child
    float _touchWidth = 0.0f;
    float _touchHeight = 0.0f;
    bool _useTouchArea = false;
    Ref* _textFieldEventListener = nullptr; // not retained
    SEL_TextFieldEvent _textFieldEventSelector = nullptr;
    ccTextFieldCallback _textFieldEventCallback;
    std::string _passwordStyleText;
    bool _textFieldRendererAdaptDirty = true;
    std::string _fontName = "Thonburi";
    int _fontSize = 10;
    int _fontType = 0; // 0 a system font, 1 a TrueType file
};

} // namespace ui
} // namespace engine
