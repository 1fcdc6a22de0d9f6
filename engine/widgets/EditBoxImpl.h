#pragma once

#include "engine/math/Color.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"
#include "engine/widgets/EditBox.h"

namespace engine
{
namespace ui
{

// The platform half of an edit box: the text field, its keyboard and the labels shown while idle. Made by
// the platform's factory for one box, owned and deleted by that box.
class EditBoxImpl
{
public:
    explicit EditBoxImpl(EditBox* editBox) : _editBox(editBox) {}
    virtual ~EditBoxImpl() = default;

    EditBoxImpl(const EditBoxImpl&) = delete;
    EditBoxImpl& operator=(const EditBoxImpl&) = delete;

    virtual bool initWithSize(const Size& size) = 0;
    virtual void setFont(const char* fontName, int fontSize) = 0;
    virtual void setFontColor(const Color3B& color) = 0;
    virtual void setPlaceholderFont(const char* fontName, int fontSize) = 0;
    virtual void setPlaceholderFontColor(const Color3B& color) = 0;
    virtual void setInputMode(EditBox::InputMode inputMode) = 0;
    virtual void setInputFlag(EditBox::InputFlag inputFlag) = 0;
    virtual void setMaxLength(int maxLength) = 0;
    virtual int getMaxLength() = 0;
    virtual void setReturnType(EditBox::KeyboardReturnType returnType) = 0;
    virtual bool isEditing() = 0;
    virtual void setText(const char* text) = 0;
    // Owned by the implementation; valid until the text changes.
    virtual const char* getText() = 0;
    virtual void setPlaceHolder(const char* placeholder) = 0;
    virtual void doAnimationWhenKeyboardMove(float duration, float distance) = 0;
    virtual void openKeyboard() = 0;
    virtual void closeKeyboard() = 0;
    virtual void setPosition(const Vec2& position) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setContentSize(const Size& size) = 0;
    virtual void setAnchorPoint(const Vec2& anchorPoint) = 0;
    virtual void updatePosition(float dt) = 0;
    virtual void visit() = 0;
    virtual void onEnter() = 0;

    void setDelegate(EditBoxDelegate* delegate) { _delegate = delegate; }
    EditBoxDelegate* getDelegate() const { return _delegate; }
    EditBox* getEditBox() const { return _editBox; }

protected:
    EditBoxDelegate* _delegate = nullptr;
    EditBox* _editBox = nullptr;
};

} // namespace ui
} // namespace engine
