/*
 * Checks which delegate receives typed text, backspaces and keyboard notices. A delegate is listed
 * with the one shared dispatcher from construction to destruction; text goes to the single
 * attached delegate, while keyboard notices go to all that are listed. Receivers write into a
 * common log, so a test can compare the exact order of calls across several of them. The
 * dispatcher outlives each test, so a test relies on its local receivers being destroyed to leave
 * nothing attached.
 */
#include "engine/text/IMEDispatcher.h"
#include "engine/text/IMEDelegate.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using engine::IMEDelegate;
using engine::IMEDispatcher;
using engine::IMEKeyboardNotificationInfo;
using Log = std::vector<std::string>;

// A receiver that logs every call and answers the can-questions as told.
class Receiver : public IMEDelegate
{
public:
    // The log is borrowed and must outlive the receiver. The tests keep it in the fixture, which
    // is destroyed after their locals.
    Receiver(const std::string& name, Log* log) : _name(name), _log(log) {}

    // Both answers are read anew at each question, so a test can change them between two calls.
    bool allowAttach = true;
    bool allowDetach = true;
    std::string text;
    IMEKeyboardNotificationInfo lastInfo;

    bool canAttachWithIME() override
    {
        record("canAttach");
        return allowAttach;
    }
    void didAttachWithIME() override
    {
        // Also notes whether the dispatcher has a delegate at this very moment, which shows that
        // the attachment is made before the newcomer hears of it.
        record(std::string("didAttach") + (IMEDispatcher::sharedDispatcher()->isAnyDelegateAttachedWithIME()
                                               ? " (attached)"
                                               : " (none attached)"));
    }
    bool canDetachWithIME() override
    {
        record("canDetach");
        return allowDetach;
    }
    void didDetachWithIME() override
    {
        // On a detach the dispatcher should already be empty here, so a delegate that asks during
        // the callback does not see itself as attached.
        record(std::string("didDetach") + (IMEDispatcher::sharedDispatcher()->isAnyDelegateAttachedWithIME()
                                               ? " (attached)"
                                               : " (none attached)"));
    }
    void insertText(const char* bytes, size_t length) override
    {
        // Goes by the length and not by a terminator, so part of a longer string can be delivered.
        text.append(bytes, length);
        record("insert " + std::string(bytes, length));
    }
    void deleteBackward() override
    {
        // Takes off one byte, which is one character for ASCII alone; the tests delete after ASCII
        // text. An empty text still logs the call.
        if (!text.empty())
        {
            text.pop_back();
        }
        record("delete");
    }
    const std::string& getContentText() override { return text; }
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override { notice("willShow", info); }
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override { notice("didShow", info); }
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override { notice("willHide", info); }
    void keyboardDidHide(IMEKeyboardNotificationInfo& info) override { notice("didHide", info); }

private:
    void notice(const std::string& what, IMEKeyboardNotificationInfo& info)
    {
        // Keeps a copy, so a test can look at the values after the dispatch has returned.
        lastInfo = info;
        record(what);
    }
    void record(const std::string& what) { _log->push_back(_name + " " + what); }

    std::string _name;
    Log* _log;
};

class IMEDispatcherTest : public ::testing::Test
{
protected:
    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    Log log;
};

TEST_F(IMEDispatcherTest, SharedDispatcherIsOneObject)
{
    EXPECT_EQ(IMEDispatcher::sharedDispatcher(), IMEDispatcher::sharedDispatcher());
}

// Being listed is not enough to receive text: the receiver exists during the first calls and still
// hears nothing.
TEST_F(IMEDispatcherTest, TypingWithNothingAttachedOrWithNoBytesReachesNoOne)
{
    Receiver a("a", &log);
    dispatcher->dispatchInsertText("x", 1);
    dispatcher->dispatchDeleteBackward();
    EXPECT_TRUE(log.empty());

    // With a receiver attached, the silence that follows can come from the arguments alone, a
    // length of 0 and then a null pointer.
    ASSERT_TRUE(a.attachWithIME());
    log.clear();
    dispatcher->dispatchInsertText("x", 0);
    dispatcher->dispatchInsertText(nullptr, 3);
    EXPECT_TRUE(log.empty());
}

TEST_F(IMEDispatcherTest, AttachedReceiverGetsTextAndBackspacesOthersDoNot)
{
    Receiver a("a", &log);
    Receiver b("b", &log);
    ASSERT_TRUE(a.attachWithIME());
    EXPECT_EQ(log, (Log{"a canAttach", "a didAttach (attached)"}));
    log.clear();

    // Three bytes of "hello" arrive as "hel", and the backspace leaves "he".
    dispatcher->dispatchInsertText("hello", 3);
    dispatcher->dispatchDeleteBackward();
    EXPECT_EQ(a.text, "he");
    EXPECT_EQ(a.getContentText(), "he");
    EXPECT_TRUE(b.text.empty());
    EXPECT_EQ(log, (Log{"a insert hel", "a delete"}));
}

TEST_F(IMEDispatcherTest, DefaultDelegateCanNeitherAttachNorDetach)
{
    // Overrides nothing, so the base class's own answers are tested: it refuses to attach and its
    // content text is empty.
    struct Plain : IMEDelegate
    {
    } plain;
    EXPECT_FALSE(plain.attachWithIME());
    EXPECT_FALSE(dispatcher->isAnyDelegateAttachedWithIME());
    EXPECT_TRUE(plain.getContentText().empty());
}

// A switch asks the attached delegate first and the newcomer second. Nothing changes hands until
// both have agreed.
TEST_F(IMEDispatcherTest, SwitchingAsksTheAttachedOneFirstAndStopsAtItsRefusal)
{
    Receiver a("a", &log);
    Receiver b("b", &log);
    ASSERT_TRUE(a.attachWithIME());
    log.clear();

    a.allowDetach = false;
    EXPECT_FALSE(b.attachWithIME());
    EXPECT_EQ(log, (Log{"a canDetach"})) << "b is not asked";

    log.clear();
    a.allowDetach = true;
    b.allowAttach = false;
    EXPECT_FALSE(b.attachWithIME());
    // The first receiver had agreed to go, but the newcomer refused. There is no didDetach, so it
    // stays attached and is asked again on the next attempt.
    EXPECT_EQ(log, (Log{"a canDetach", "b canAttach"}));

    log.clear();
    b.allowAttach = true;
    EXPECT_TRUE(b.attachWithIME());
    // The order matters: the old delegate is cleared before it is told, and the new one is set
    // before it is told.
    EXPECT_EQ(log,
              (Log{"a canDetach", "b canAttach", "a didDetach (none attached)", "b didAttach (attached)"}));
    dispatcher->dispatchInsertText("z", 1);
    EXPECT_EQ(b.text, "z");
    EXPECT_TRUE(a.text.empty());
}

// There is no shortcut for a delegate that is already attached. It is asked both questions and
// gets both notices, so its callbacks must cope with a detach followed at once by an attach.
TEST_F(IMEDispatcherTest, AttachingTheAttachedOneAgainRunsTheWholeSwitchOnIt)
{
    Receiver a("a", &log);
    ASSERT_TRUE(a.attachWithIME());
    log.clear();
    EXPECT_TRUE(a.attachWithIME());
    EXPECT_EQ(log,
              (Log{"a canDetach", "a canAttach", "a didDetach (none attached)", "a didAttach (attached)"}));
}

TEST_F(IMEDispatcherTest, DetachingCallsNothingUnlessTheDelegateIsAttachedAndAgrees)
{
    Receiver a("a", &log);
    Receiver b("b", &log);
    // Nothing is attached yet, so a detach fails for a listed delegate just as it does for null.
    EXPECT_FALSE(b.detachWithIME());
    EXPECT_FALSE(dispatcher->detachDelegateWithIME(nullptr));
    ASSERT_TRUE(a.attachWithIME());
    log.clear();
    // Another delegate holds the attachment, and it must not be asked on behalf of this one.
    EXPECT_FALSE(b.detachWithIME());
    EXPECT_TRUE(log.empty());

    a.allowDetach = false;
    // A refusal makes the call fail and keeps the attachment as it was.
    EXPECT_FALSE(a.detachWithIME());
    EXPECT_TRUE(dispatcher->isAnyDelegateAttachedWithIME());

    log.clear();
    a.allowDetach = true;
    EXPECT_TRUE(a.detachWithIME());
    EXPECT_EQ(log, (Log{"a canDetach", "a didDetach (none attached)"}));
    EXPECT_FALSE(dispatcher->isAnyDelegateAttachedWithIME());
}

// Receiver has no destructor of its own, so the dispatcher is cleared from the base class, when
// the Receiver part is already gone and its overrides can no longer be called.
TEST_F(IMEDispatcherTest, DestroyingTheAttachedDelegateLeavesNothingAttachedWithoutCallbacks)
{
    {
        Receiver a("a", &log);
        ASSERT_TRUE(a.attachWithIME());
        log.clear();
    }
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(dispatcher->isAnyDelegateAttachedWithIME());
    dispatcher->dispatchInsertText("x", 1); // must not reach freed memory
}

TEST_F(IMEDispatcherTest, UnregisteredDelegateCannotAttachAndListingIsIdempotent)
{
    Receiver a("a", &log);
    // Removing a delegate twice must do no harm. Once off the list it cannot attach, and the
    // refusal comes before any question.
    dispatcher->removeDelegate(&a);
    dispatcher->removeDelegate(&a);
    EXPECT_FALSE(a.attachWithIME());
    EXPECT_TRUE(log.empty()) << "not even asked";

    // Adding it twice must list it once, and null must be ignored. A keyboard notice goes to each
    // list entry, so the number of log lines shows the number of entries.
    dispatcher->addDelegate(&a);
    dispatcher->addDelegate(&a);
    dispatcher->addDelegate(nullptr);
    IMEKeyboardNotificationInfo info;
    dispatcher->dispatchKeyboardDidHide(info);
    EXPECT_EQ(log, (Log{"a didHide"})) << "listed once";
}

// Notices do not depend on attachment: the older receiver is attached, yet the newer one is told
// first.
TEST_F(IMEDispatcherTest, KeyboardNoticesReachEveryDelegateNewestFirst)
{
    Receiver older("older", &log);
    Receiver newer("newer", &log);
    ASSERT_TRUE(older.attachWithIME());
    log.clear();

    IMEKeyboardNotificationInfo info;
    // The keyboard begins 216 below the bottom edge and ends with its lower side on it, so it
    // slides up by its own height.
    info.begin = engine::Rect(0, -216, 640, 216);
    info.end = engine::Rect(0, 0, 640, 216);
    info.duration = 0.25f;
    dispatcher->dispatchKeyboardWillShow(info);
    dispatcher->dispatchKeyboardDidShow(info);
    dispatcher->dispatchKeyboardWillHide(info);
    dispatcher->dispatchKeyboardDidHide(info);
    EXPECT_EQ(log, (Log{"newer willShow", "older willShow", "newer didShow", "older didShow",
                        "newer willHide", "older willHide", "newer didHide", "older didHide"}));
    EXPECT_FLOAT_EQ(newer.lastInfo.duration, 0.25f);
    EXPECT_EQ(newer.lastInfo.end.size.height, 216);
}

// The killer is built later, so it is told first and deletes the victim while the dispatcher is
// still walking its list. The walk must not go on to the deleted entry.
TEST_F(IMEDispatcherTest, DelegateDestroyedByAnEarlierNoticeIsSkipped)
{
    Receiver* victim = new Receiver("victim", &log);
    struct Killer : Receiver
    {
        using Receiver::Receiver;
        Receiver** target = nullptr;
        void keyboardWillShow(IMEKeyboardNotificationInfo& info) override
        {
            Receiver::keyboardWillShow(info);
            delete *target;
            *target = nullptr;
        }
    } killer("killer", &log);
    // Points at the test's own variable, so the test can see it set to null after the deletion.
    killer.target = &victim;

    IMEKeyboardNotificationInfo info;
    dispatcher->dispatchKeyboardWillShow(info);
    EXPECT_EQ(log, (Log{"killer willShow"}));
    EXPECT_EQ(victim, nullptr);
}

// Through the view's own text input, the way SDL text events arrive.
class IMEViewTest : public qxtest::HeadlessAppTest
{
protected:
    Log log;
};

TEST_F(IMEViewTest, ViewTextInputAndKeyboardReachTheDispatcher)
{
    Receiver a("a", &log);
    Receiver b("b", &log);
    ASSERT_TRUE(a.attachWithIME());
    log.clear();

    // Opening the keyboard sends both the will and the did notice within this one call, with no
    // frame in between. The later receiver again hears first.
    app->glView().setIMEKeyboardState(true);
    EXPECT_EQ(log, (Log{"b willShow", "a willShow", "b didShow", "a didShow"}));
    EXPECT_FLOAT_EQ(a.lastInfo.duration, 0.25f);
    EXPECT_GT(a.lastInfo.end.size.height, 0.0f);
    EXPECT_FLOAT_EQ(a.lastInfo.end.origin.y, 0.0f) << "the keyboard rests at the bottom edge";
    EXPECT_LT(a.lastInfo.begin.origin.y, 0.0f) << "and comes from below it";

    log.clear();
    // One character of three UTF-8 bytes, which must arrive whole in a single insert.
    app->view().insertText("\xE4\xB8\xAD");
    // Marked text is delivered at once like ordinary text, and unmarking it adds no further call.
    app->view().setMarkedText("ni");
    app->view().unmarkText();
    app->view().deleteBackward();
    EXPECT_EQ(log, (Log{"a insert \xE4\xB8\xAD", "a insert ni", "a delete"}));

    log.clear();
    app->glView().setIMEKeyboardState(false);
    EXPECT_EQ(log, (Log{"b willHide", "a willHide", "b didHide", "a didHide"}));
    // Closing the keyboard does not detach: the receiver is still attached here, so its own detach
    // succeeds.
    EXPECT_TRUE(a.detachWithIME());
}

} // namespace
