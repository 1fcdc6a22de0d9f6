#pragma once

#include "engine/math/Geometry.h"

#include <cstddef>
#include <string>

namespace engine
{

// A keyboard notice: where the keyboard was and will be (design points, origin at the bottom left of the
// design area) and how long it takes to get there.
struct IMEKeyboardNotificationInfo
{
    Rect begin;
    Rect end;
    float duration = 0.0f;
};

// Anything that can receive typed text. A delegate is registered with the input-method dispatcher for its
// whole life; at most one delegate is attached to the input method at a time and receives the text and
// backspaces, while keyboard notices reach every registered delegate. By default a delegate can neither
// attach nor detach: receivers allow it through canAttachWithIME and canDetachWithIME. Text is UTF-8.
class IMEDelegate
{
public:
    virtual ~IMEDelegate();

    virtual bool attachWithIME();
    virtual bool detachWithIME();

    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() {}
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() {}
    virtual void insertText(const char* /*text*/, size_t /*length*/) {}
    virtual void deleteBackward() {}
    virtual const std::string& getContentText();

    virtual void keyboardWillShow(IMEKeyboardNotificationInfo& /*info*/) {}
    virtual void keyboardDidShow(IMEKeyboardNotificationInfo& /*info*/) {}
    virtual void keyboardWillHide(IMEKeyboardNotificationInfo& /*info*/) {}
    virtual void keyboardDidHide(IMEKeyboardNotificationInfo& /*info*/) {}

protected:
    IMEDelegate();

    IMEDelegate(const IMEDelegate&) = delete;
    IMEDelegate& operator=(const IMEDelegate&) = delete;
};

} // namespace engine
