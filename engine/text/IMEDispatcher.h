#pragma once

#include "engine/text/IMEDelegate.h"

#include <cstddef>
#include <list>

namespace engine
{

// The one way typed text enters the engine. The view's text input hands it insertions, backspaces and
// keyboard notices; the dispatcher gives text and backspaces to the attached delegate and keyboard notices
// to every registered delegate, newest registration first. Main thread only.
class IMEDispatcher
{
public:
    // Made on first use; also connects the view's text input to it.
    static IMEDispatcher* sharedDispatcher();

    // Null and listed delegates are ignored. New ones go to the front.
    void addDelegate(IMEDelegate* delegate);
    // Unlisted delegates are ignored. The attached delegate is forgotten without a callback.
    void removeDelegate(IMEDelegate* delegate);

    bool attachDelegateWithIME(IMEDelegate* delegate);
    bool detachDelegateWithIME(IMEDelegate* delegate);
    bool isAnyDelegateAttachedWithIME() const { return _delegateWithIme != nullptr; }

    // Nothing for null text, a length of 0, or no attached delegate.
    void dispatchInsertText(const char* text, size_t length);
    void dispatchDeleteBackward();

    void dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info);

private:
    IMEDispatcher();
    ~IMEDispatcher() = default;

    bool isListed(const IMEDelegate* delegate) const;
    // Calls `notice` on every delegate in list order; a delegate unregistered by an earlier call is skipped.
    void dispatchKeyboardNotice(void (IMEDelegate::*notice)(IMEKeyboardNotificationInfo&),
                                IMEKeyboardNotificationInfo& info);

    std::list<IMEDelegate*> _delegates; // not owned
    IMEDelegate* _delegateWithIme = nullptr;
};

} // namespace engine
