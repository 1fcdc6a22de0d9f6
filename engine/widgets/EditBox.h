#pragma once

#include "engine/math/Color.h"
#include "engine/math/Geometry.h"
#include "engine/text/IMEDelegate.h"
#include "engine/widgets/Widget.h"

#include <string>

namespace engine
{
namespace ui
{

class EditBox;
class EditBoxImpl;
class Scale9Sprite;

// Hears of one edit box's editing. Not retained by the box: it must outlive it.
class EditBoxDelegate
{
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox* /*editBox*/) {}
    // Always followed at once by editBoxReturn, however editing ended.
    virtual void editBoxEditingDidEnd(EditBox* /*editBox*/) {}
    // After every accepted change of the text.
    virtual void editBoxTextChanged(EditBox* /*editBox*/, const std::string& /*text*/) {}
    virtual void editBoxReturn(EditBox* editBox) = 0;
};

// A one-line text entry box. While idle it shows its nine-slice background with a label of its text (or its
// placeholder); a tap opens the keyboard over a text field on the box, and the end of editing puts the new
// text in the label. All platform work goes through the implementation object. The box also hears the
// keyboard notices of the input method and lifts the view when the keyboard would cover it.
class EditBox : public Widget, public IMEDelegate
{
public:
    // Keyboard kinds; 0, 6 and any other value give the default keyboard.
    enum class InputMode : int
    {
        ANY = 0,
        EMAIL_ADDRESS = 1,
        NUMERIC = 2,
        PHONE_NUMBER = 3,
        URL = 4,
        DECIMAL = 5,
        SINGLE_LINE = 6,
    };

    enum class InputFlag : int
    {
        PASSWORD = 0,
        SENSITIVE = 1,
        INITIAL_CAPS_WORD = 2,
        INITIAL_CAPS_SENTENCE = 3,
        INITIAL_CAPS_ALL_CHARACTERS = 4,
    };

    enum class KeyboardReturnType : int
    {
        DEFAULT = 0,
        DONE = 1,
        SEND = 2,
        SEARCH = 3,
        GO = 4,
    };

    // Seconds between two placements of the text field over the box while it is on stage.
    static constexpr float POSITION_UPDATE_INTERVAL = 0.1f;
    // Points kept between the keyboard and the box.
    static constexpr float KEYBOARD_GAP = 4.0f;

    // The pressed and disabled looks are not used. Autoreleased; null when initialisation fails.
    static EditBox* create(const Size& size, Scale9Sprite* normalSprite,
                           Scale9Sprite* pressedSprite = nullptr, Scale9Sprite* disabledSprite = nullptr);

    ~EditBox() override;

    bool initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite);

    void setDelegate(EditBoxDelegate* delegate);
    EditBoxDelegate* getDelegate() const { return _delegate; }

    // Null is ignored.
    void setText(const char* text);
    void setText(const std::string& text) { setText(text.c_str()); }
    // What the field holds now (typed or set); never null.
    const char* getText() const;

    void setFont(const char* fontName, int fontSize);
    void setFontName(const char* fontName) { setFont(fontName, _fontSize); }
    void setFontSize(int fontSize) { setFont(_fontName.c_str(), fontSize); }
    void setFontColor(const Color3B& color);
    void setPlaceholderFont(const char* fontName, int fontSize);
    void setPlaceholderFontColor(const Color3B& color);
    void setPlaceHolder(const char* placeholder);
    void setPlaceHolder(const std::string& placeholder) { setPlaceHolder(placeholder.c_str()); }
    const char* getPlaceHolder() const { return _placeHolder.c_str(); }
    void setInputMode(InputMode mode);
    void setInputFlag(InputFlag flag);
    // A negative length means no limit. Counted in UTF-16 units (one per character of the basic plane).
    void setMaxLength(int maxLength);
    int getMaxLength() const { return _maxLength; }
    void setReturnType(KeyboardReturnType returnType);

    InputMode getInputMode() const { return _editBoxInputMode; }
    InputFlag getInputFlag() const { return _editBoxInputFlag; }
    const std::string& getFontName() const { return _fontName; }
    int getFontSize() const { return _fontSize; }
    const Color3B& getFontColor() const { return _colText; }
    const std::string& getPlaceholderFontName() const { return _placeholderFontName; }
    int getPlaceholderFontSize() const { return _placeholderFontSize; }
    float getKeyboardLift() const { return _adjustHeight; }
    EditBoxImpl* getImpl() const { return _editBoxImpl; }
    Scale9Sprite* getBackgroundSprite() const { return _backgroundSprite; }

    // Opens and closes the keyboard as a tap and the end of editing would.
    void openKeyboard();
    void closeKeyboard();
    bool isEditing() const;

    // Node
    void setPosition(const Vec2& position) override;
    using Widget::setPosition;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setContentSize(const Size& size) override;
    void setVisible(bool visible) override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Widget::visit;

    // IMEDelegate: only the keyboard notices; the box never attaches itself.
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override;
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override;
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override;
    void keyboardDidHide(IMEKeyboardNotificationInfo& info) override;

    void updatePosition(float dt);

protected:
    EditBox();

    void adaptRenderers() override;
    void handleTouchEvent(Ref* sender, TouchEventType type);

    EditBoxImpl* _editBoxImpl = nullptr; // owned
    EditBoxDelegate* _delegate = nullptr;
    InputMode _editBoxInputMode = InputMode::SINGLE_LINE;
    InputFlag _editBoxInputFlag = InputFlag::INITIAL_CAPS_ALL_CHARACTERS;
    KeyboardReturnType _keyboardReturnType = KeyboardReturnType::DEFAULT;
    Scale9Sprite* _backgroundSprite = nullptr; // a protected child
    std::string _text;
    std::string _placeHolder;
    std::string _fontName;
    std::string _placeholderFontName;
    int _fontSize = -1;
    int _placeholderFontSize = -1;
    Color3B _colText = Color3B::WHITE;
    Color3B _colPlaceHolder = Color3B(166, 166, 166);
    int _maxLength = 0;
    float _adjustHeight = 0.0f;
    Size _backgroundSize;
};

} // namespace ui
} // namespace engine
