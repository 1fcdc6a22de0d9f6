#pragma once

#include "engine/math/Color.h"
#include "engine/text/IMEDelegate.h"
#include "engine/text/Label.h"

#include <cstddef>
#include <string>

namespace engine
{

class TextFieldTTF;

// Lets an owner veto what happens to a text field; each query returns true to refuse.
class TextFieldDelegate
{
public:
    virtual ~TextFieldDelegate() = default;

    virtual bool onTextFieldAttachWithIME(TextFieldTTF* /*sender*/) { return false; }
    virtual bool onTextFieldDetachWithIME(TextFieldTTF* /*sender*/) { return false; }
    // `text` holds `length` bytes of UTF-8 about to be appended (or "\n" when editing is about to end).
    virtual bool onTextFieldInsertText(TextFieldTTF* /*sender*/, const char* /*text*/, size_t /*length*/)
    {
        return false;
    }
    // `text` points at the last `length` bytes of the input, the character about to be removed.
    virtual bool onTextFieldDeleteBackward(TextFieldTTF* /*sender*/, const char* /*text*/, size_t /*length*/)
    {
        return false;
    }
    // True skips drawing the field.
    virtual bool onVisit(TextFieldTTF* /*sender*/, Renderer* /*renderer*/, const Mat4& /*transform*/,
                         uint32_t /*flags*/)
    {
        return false;
    }
};

// A single-line text input drawn as a system-font label. While empty it shows its placeholder in the
// placeholder colour; otherwise the input (or one bullet per character for secure entry) in the text colour.
// Text arrives as UTF-8 from the input-method dispatcher once the field is attached; a newline ends editing.
class TextFieldTTF : public Label, public IMEDelegate
{
public:
    static TextFieldTTF* textFieldWithPlaceHolder(const std::string& placeholder, const Size& dimensions,
                                                  TextHAlignment alignment, const std::string& fontName,
                                                  float fontSize);
    static TextFieldTTF* textFieldWithPlaceHolder(const std::string& placeholder, const std::string& fontName,
                                                  float fontSize);

    TextFieldTTF();
    ~TextFieldTTF() override;

    bool initWithPlaceHolder(const std::string& placeholder, const Size& dimensions, TextHAlignment alignment,
                             const std::string& fontName, float fontSize);
    bool initWithPlaceHolder(const std::string& placeholder, const std::string& fontName, float fontSize);

    TextFieldDelegate* getDelegate() const { return _delegate; }
    // Not owned.
    void setDelegate(TextFieldDelegate* delegate) { _delegate = delegate; }
    // UTF-8 characters of the input.
    int getCharCount() const { return _charCount; }

    // Attaching shows the on-screen keyboard, detaching hides it; each only when the dispatcher agrees.
    bool attachWithIME() override;
    bool detachWithIME() override;

    virtual const Color4B& getColorSpaceHolder() const { return _colorSpaceHolder; }
    virtual void setColorSpaceHolder(const Color3B& color);
    virtual void setColorSpaceHolder(const Color4B& color);
    void setTextColor(const Color4B& color) override;

    // The input; never the placeholder.
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _inputText; }

    virtual void setPlaceHolder(const std::string& text);
    virtual const std::string& getPlaceHolder() const { return _placeHolder; }
    virtual void setSecureTextEntry(bool value);
    virtual bool isSecureTextEntry() const { return _secureTextEntry; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Label::visit;

    bool canAttachWithIME() override;
    bool canDetachWithIME() override;
    void insertText(const char* text, size_t length) override;
    void deleteBackward() override;
    const std::string& getContentText() override { return _inputText; }

protected:
    // Shows the placeholder in its colour; the input is left as it is.
    void showPlaceHolder();

    TextFieldDelegate* _delegate = nullptr;
    int _charCount = 0;
    std::string _inputText;
    std::string _placeHolder;
    Color4B _colorSpaceHolder = Color4B(127, 127, 127, 255);
    Color4B _colorText = Color4B(255, 255, 255, 255);
    bool _secureTextEntry = false;
};

} // namespace engine
