/*
 * Routes the view's typed text and backspaces to the one attached delegate and its keyboard
 * notices to the registered ones. Constructing the singleton installs handlers on EAGLView, and
 * these call the dispatch methods. A delegate must be listed before it can attach, and unlisting
 * it also clears the attachment. Callbacks may change the list or the attachment, so the
 * attachment is updated before a callback runs, and the list is checked again after or between
 * callbacks.
 */
#include "engine/text/IMEDispatcher.h"

#include "engine/platform/EAGLView.h"

#include <algorithm>
#include <new>
#include <vector>

namespace engine
{

IMEDispatcher* IMEDispatcher::sharedDispatcher()
{
    // Never destroyed: delegates with static lifetime may unregister during exit, after every ordinary
    // static object is gone.
    static IMEDispatcher* instance = new IMEDispatcher();
    return instance;
}

IMEDispatcher::IMEDispatcher()
{
    EAGLView::TextInputHandlers handlers;
    // The handlers capture the bare pointer, which stays valid because the singleton is never
    // destroyed.
    handlers.insertText = [this](const char* text, size_t length) { dispatchInsertText(text, length); };
    handlers.deleteBackward = [this]() { dispatchDeleteBackward(); };
    handlers.keyboardNotice =
        [this](EAGLKeyboardNotice notice, const Rect& begin, const Rect& end, float duration)
    {
        IMEKeyboardNotificationInfo info;
        info.begin = begin;
        info.end = end;
        info.duration = duration;
        switch (notice)
        {
        case EAGLKeyboardNotice::WillShow:
            dispatchKeyboardWillShow(info);
            break;
        case EAGLKeyboardNotice::DidShow:
            dispatchKeyboardDidShow(info);
            break;
        case EAGLKeyboardNotice::WillHide:
            dispatchKeyboardWillHide(info);
            break;
        case EAGLKeyboardNotice::DidHide:
            dispatchKeyboardDidHide(info);
            break;
        }
    };
    EAGLView::setTextInputHandlers(std::move(handlers));
}

bool IMEDispatcher::isListed(const IMEDelegate* delegate) const
{
    return std::find(_delegates.begin(), _delegates.end(), delegate) != _delegates.end();
}

void IMEDispatcher::addDelegate(IMEDelegate* delegate)
{
    if (delegate == nullptr || isListed(delegate))
    {
        return;
    }
    _delegates.push_front(delegate);
}

void IMEDispatcher::removeDelegate(IMEDelegate* delegate)
{
    if (delegate == nullptr)
    {
        return;
    }
    auto it = std::find(_delegates.begin(), _delegates.end(), delegate);
    if (it == _delegates.end())
    {
        return;
    }
    // Clearing the attachment keeps later text from reaching a destroyed delegate, since
    // IMEDelegate's destructor comes through here.
    if (_delegateWithIme == delegate)
    {
        _delegateWithIme = nullptr;
    }
    _delegates.erase(it);
}

bool IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate)
{
    if (delegate == nullptr || !isListed(delegate))
    {
        return false;
    }
    if (_delegateWithIme != nullptr)
    {
        // Both sides are asked before anything changes, so a refusal by either leaves the old
        // delegate attached. A delegate that is already attached goes through the same exchange
        // with itself.
        if (!_delegateWithIme->canDetachWithIME() || !delegate->canAttachWithIME())
        {
            return false;
        }
        IMEDelegate* old = _delegateWithIme;
        // Cleared before the callback, so the old delegate already sees itself as detached and may
        // be unregistered inside it.
        _delegateWithIme = nullptr;
        old->didDetachWithIME();
        // The old delegate's callback may have unregistered the new one.
        if (!isListed(delegate))
        {
            return false;
        }
        _delegateWithIme = delegate;
        delegate->didAttachWithIME();
        return true;
    }
    if (!delegate->canAttachWithIME())
    {
        return false;
    }
    _delegateWithIme = delegate;
    delegate->didAttachWithIME();
    return true;
}

bool IMEDispatcher::detachDelegateWithIME(IMEDelegate* delegate)
{
    if (delegate == nullptr || delegate != _delegateWithIme)
    {
        return false;
    }
    if (!delegate->canDetachWithIME())
    {
        return false;
    }
    // Only the attached delegate gets this far. The pointer is cleared first, so
    // isAnyDelegateAttachedWithIME is already false inside the callback.
    _delegateWithIme = nullptr;
    delegate->didDetachWithIME();
    return true;
}

void IMEDispatcher::dispatchInsertText(const char* text, size_t length)
{
    if (text == nullptr || length == 0 || _delegateWithIme == nullptr)
    {
        return;
    }
    _delegateWithIme->insertText(text, length);
}

void IMEDispatcher::dispatchDeleteBackward()
{
    if (_delegateWithIme != nullptr)
    {
        _delegateWithIme->deleteBackward();
    }
}

// The same info object is passed by reference to each delegate in turn, so a change made by one
// callback is seen by the delegates after it.
void IMEDispatcher::dispatchKeyboardNotice(void (IMEDelegate::*notice)(IMEKeyboardNotificationInfo&),
                                           IMEKeyboardNotificationInfo& info)
{
    if (_delegates.empty())
    {
        return;
    }
    // A delegate may register or unregister others from its callback; walk a copy and skip the departed.
    const std::vector<IMEDelegate*> snapshot(_delegates.begin(), _delegates.end());
    for (IMEDelegate* delegate : snapshot)
    {
        // Checked just before the call, because the pointer in the copy may belong to a delegate
        // destroyed by an earlier callback. Delegates added meanwhile are not in the copy and miss
        // this notice.
        if (isListed(delegate))
        {
            (delegate->*notice)(info);
        }
    }
}

void IMEDispatcher::dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info)
{
    dispatchKeyboardNotice(&IMEDelegate::keyboardWillShow, info);
}

void IMEDispatcher::dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info)
{
    dispatchKeyboardNotice(&IMEDelegate::keyboardDidShow, info);
}

void IMEDispatcher::dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info)
{
    dispatchKeyboardNotice(&IMEDelegate::keyboardWillHide, info);
}

void IMEDispatcher::dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info)
{
    dispatchKeyboardNotice(&IMEDelegate::keyboardDidHide, info);
}

} // namespace engine
