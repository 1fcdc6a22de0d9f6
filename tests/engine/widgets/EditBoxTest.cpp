/*
 * Exercises an edit box from touch and key input down to its text, labels, native-style field,
 * keyboard and delegate notices, in a headless application with a running scene. The fixture
 * builds one box and a delegate that logs its notices as strings, so tests can compare their exact
 * order. Text enters either as SDL events through the platform input or directly through the
 * view's insertText() and deleteBackward(), and both reach the box being edited. Editing has to be
 * started first, by a tap or openKeyboard(). A line break, a tap elsewhere or removal from the
 * scene ends it.
 */
#include "support/HeadlessApp.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/platform/EAGLView.h"
#include "engine/platform/linux/HeadlessGLSurface.h"
#include "engine/platform/linux/SdlInput.h"
#include "engine/scene/Scene.h"
#include "engine/text/IMEDispatcher.h"
#include "engine/text/Label.h"
#include "engine/widgets/EditBox.h"
#include "engine/widgets/EditBoxImplIOS.h"
#include "engine/widgets/Scale9Sprite.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using engine::ui::EditBox;
using engine::ui::EditBoxImplIOS;

namespace
{

using Log = std::vector<std::string>;

// Writes each notice as one string in order of arrival. The end and return notices read the text
// back from the box, so the log also shows what getText() gave at that moment, while the change
// notice logs the text it was handed.
class RecordingDelegate : public engine::ui::EditBoxDelegate
{
public:
    void editBoxEditingDidBegin(EditBox* /*box*/) override { log.push_back("began"); }
    void editBoxEditingDidEnd(EditBox* box) override
    {
        log.push_back(std::string("ended ") + box->getText());
    }
    void editBoxTextChanged(EditBox* /*box*/, const std::string& text) override
    {
        log.push_back("changed " + text);
    }
    void editBoxReturn(EditBox* box) override
    {
        log.push_back(std::string("return ") + box->getText());
        // Calling an empty std::function throws, so tests that set no hook skip it. The hook runs
        // last because it may remove the box, which isn't touched afterwards.
        if (onReturn)
        {
            onReturn(box);
        }
    }

    Log log;
    std::function<void(EditBox*)> onReturn;
};

const char kZhong[] = "\xE4\xB8\xAD"; // one Chinese character, one UTF-16 unit
const char kWen[] = "\xE6\x96\x87";
const char kZi[] = "\xE5\xAD\x97";
const char kEmoji[] = "\xF0\x9F\x98\x80"; // outside the basic plane: two UTF-16 units

// An edit box of 300 x 60 centred at (320, 480) in a running scene of a 640 x 960 window (design size =
// window, GL scale 1, content scale factor 2).
class EditBoxTest : public qxtest::HeadlessAppTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the input below is built on the application's view.
        HeadlessAppTest::SetUp();
        input = std::make_unique<engine::SdlInput>(&app->view());
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        box = EditBox::create(engine::Size(300, 60), engine::ui::Scale9Sprite::create());
        ASSERT_NE(box, nullptr);
        box->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        box->setPosition(engine::Vec2(320, 480));
        box->setDelegate(&delegate);
        scene->addChild(box);
        app->stepFrames(2);
        // The box has to be on a running scene before any test taps it; a failure here stops the
        // test before its body runs.
        ASSERT_TRUE(box->isRunning());
    }
    void TearDown() override
    {
        // Tests that give the box up set the pointer to null, and one without a parent needs no
        // removal. Taking it out here, while the delegate member still exists, lets any closing
        // notices reach a live object.
        if (box != nullptr && box->getParent() != nullptr)
        {
            box->removeFromParent();
        }
        app->stepFrames(1);
        HeadlessAppTest::TearDown();
    }

    // The cast is unchecked, so it holds only while the box is built on this implementation.
    EditBoxImplIOS* impl() const { return static_cast<EditBoxImplIOS*>(box->getImpl()); }

    // A tap on the box through the view's touch entry points (pixels from the top left).
    void tap(float x, float y)
    {
        // Touches count y from the top while the scene counts it from the bottom: a box centred at
        // y 100 in the 960-high window is tapped at y 860.
        app->touchesBegan({{1, x, y}});
        app->touchesEnded({{1, x, y}});
    }
    void tapBox() { tap(320, 480); }

    // Typing and keys as SDL delivers them to the platform input.
    void sdlType(const char* text)
    {
        SDL_Event event;
        std::memset(&event, 0, sizeof(event));
        event.type = SDL_TEXTINPUT;
        // Copies at most one byte less than the buffer, so the zero left by memset always ends the
        // string; longer text is cut.
        std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
        input->handleEvent(event, 320, 480);
    }
    void sdlKey(SDL_Keycode key)
    {
        SDL_Event event;
        std::memset(&event, 0, sizeof(event));
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        input->handleEvent(event, 320, 480);
    }

    engine::Scene* scene = nullptr;
    // Not an owning pointer: the scene graph keeps the box alive. A test that lets the box be
    // destroyed must set this to null, or TearDown() would read freed memory.
    EditBox* box = nullptr;
    // The box is given this object's address, so it has to outlive the box's last notice.
    RecordingDelegate delegate;
    std::unique_ptr<engine::SdlInput> input;
};

TEST_F(EditBoxTest, TypingThroughThePlatformInputReachesTheTextAndTheDelegateInOrder)
{
    tapBox();
    EXPECT_TRUE(box->isEditing());
    EXPECT_TRUE(app->view().isFirstResponder());
    EXPECT_TRUE(app->view().isKeyboardShown());

    sdlType("ab");
    sdlType(kZhong);
    // One backspace takes away the whole three-byte character, which is why the log goes straight
    // back to "changed ab".
    sdlKey(SDLK_BACKSPACE);
    sdlType("c");
    EXPECT_STREQ(box->getText(), "abc") << "typed text is there without any setText";
    sdlKey(SDLK_RETURN);

    // The return key changes no text, so it adds no "changed" entry; the end notice comes before
    // the return notice.
    EXPECT_EQ(delegate.log, (Log{"began", "changed ab", std::string("changed ab") + kZhong, "changed ab",
                                 "changed abc", "ended abc", "return abc"}));
    EXPECT_FALSE(box->isEditing());
    EXPECT_FALSE(app->view().isFirstResponder());
    EXPECT_FALSE(app->view().isKeyboardShown());
    EXPECT_FALSE(engine::IMEDispatcher::sharedDispatcher()->isAnyDelegateAttachedWithIME());

    // Idle again: the text label shows the text, the field is gone.
    EXPECT_TRUE(impl()->getTextLabel()->isVisible());
    EXPECT_EQ(impl()->getTextLabel()->getString(), "abc");
    EXPECT_FALSE(impl()->getPlaceholderLabel()->isVisible());
    EXPECT_TRUE(impl()->getSystemControl()->textField()->isHidden());
    EXPECT_FALSE(impl()->getSystemControl()->textField()->getLabel()->isVisible());

    // Typing with nothing being edited changes nothing.
    sdlType("zz");
    EXPECT_STREQ(box->getText(), "abc");
}

TEST_F(EditBoxTest, TheFieldDrawsTheTextWhileEditingAndTheLabelsShowWhileIdle)
{
    box->setPlaceHolder("name");
    tapBox();
    engine::ui::UICustomUITextField* field = impl()->getSystemControl()->textField();
    EXPECT_EQ(field->superview(), box);
    // Both idle labels give way to the field's own label during editing, otherwise the text would
    // be drawn twice.
    EXPECT_FALSE(impl()->getPlaceholderLabel()->isVisible());
    EXPECT_FALSE(impl()->getTextLabel()->isVisible());
    ASSERT_NE(field->getLabel(), nullptr);
    EXPECT_TRUE(field->getLabel()->isVisible());
    EXPECT_EQ(field->getLabel()->getString(), "name") << "an empty field shows its placeholder";
    app->view().insertText("hi");
    EXPECT_EQ(field->getLabel()->getString(), "hi");
    app->stepFrames(1);
    EXPECT_GT(field->getLabel()->getContentSize().width, 0.0f);
}

// While the keyboard is up the field shows where typing goes: a caret at the start (before the placeholder),
// then just after the text, solid while typing and blinking at rest; it goes with the keyboard.
TEST_F(EditBoxTest, TheFieldShowsABlinkingCaretAfterTheTextWhileTheKeyboardIsUp)
{
    box->setPlaceHolder("name");
    box->setFontColor(engine::Color3B(10, 20, 30));
    engine::ui::UICustomUITextField* field = impl()->getSystemControl()->textField();
    engine::Node* caret = field->getCaret();
    ASSERT_NE(caret, nullptr);
    // The visible flag alone isn't enough: a caret without a parent isn't drawn, whatever its flag
    // says.
    const auto shown = [caret] { return caret->getParent() != nullptr && caret->isVisible(); };
    EXPECT_FALSE(shown()) << "no caret while the box is idle";

    tapBox();
    ASSERT_TRUE(app->view().isKeyboardShown());
    EXPECT_TRUE(shown());
    engine::Label* label = field->getLabel();
    const engine::Rect start = caret->getBoundingBox();
    EXPECT_LE(start.getMaxX(), label->getBoundingBox().getMinX())
        << "the caret stands before the placeholder";
    EXPECT_GT(start.size.height, label->getSystemFontSize() * 0.8f);

    app->view().insertText("hi");
    const engine::Rect after = caret->getBoundingBox();
    EXPECT_TRUE(shown()) << "solid while typing";
    EXPECT_GE(after.getMinX(), label->getBoundingBox().getMaxX());
    EXPECT_LE(after.getMinX(), label->getBoundingBox().getMaxX() + 4.0f)
        << "the caret hangs apart from the text";
    EXPECT_NEAR(after.getMidY(), label->getBoundingBox().getMidY(), 1.0f);
    EXPECT_EQ(caret->getColor(), engine::Color3B(10, 20, 30)) << "the caret wears the text's colour";

    // At rest it blinks: half a second shown, half a second hidden.
    const float half = engine::ui::UICustomUITextField::CARET_BLINK_SECONDS;
    // With a blink of 0.5 seconds at 60 frames a second, a phase lasts 30 frames. The steps stop
    // at 27, 33 and 63 frames after the last typing: shown, hidden and shown again, each 3 frames
    // away from a switch so that small timing differences don't matter.
    app->stepFrames(static_cast<int>(half * 60.0f) - 3);
    EXPECT_TRUE(shown());
    app->stepFrames(6);
    EXPECT_FALSE(shown());
    app->stepFrames(static_cast<int>(half * 60.0f));
    EXPECT_TRUE(shown());

    sdlKey(SDLK_RETURN);
    EXPECT_FALSE(app->view().isKeyboardShown());
    EXPECT_FALSE(shown()) << "the caret stays after the keyboard has gone";
    // Three phases' worth of frames, so a blink still running would have had time to show the
    // caret again.
    app->stepFrames(static_cast<int>(half * 60.0f) * 3);
    EXPECT_FALSE(shown()) << "the blink brings the caret back without the keyboard";
}

TEST_F(EditBoxTest, MaximumLengthRefusesTheNinthCharacterAndAPasteThatWouldPassIt)
{
    box->setMaxLength(8);
    tapBox();
    delegate.log.clear();
    for (const char* c : {"a", "b", "c", "d", "e", "f"})
    {
        app->view().insertText(c);
    }
    app->view().insertText("xyz"); // 9 in all: refused whole
    EXPECT_STREQ(box->getText(), "abcdef");
    // Six characters plus two reach the limit of 8 exactly, which is still accepted.
    app->view().insertText("gh");
    EXPECT_STREQ(box->getText(), "abcdefgh");
    delegate.log.clear();
    app->view().insertText("i");
    EXPECT_STREQ(box->getText(), "abcdefgh");
    EXPECT_TRUE(delegate.log.empty()) << "a refused character sends no change notice";
    app->view().deleteBackward();
    EXPECT_STREQ(box->getText(), "abcdefg") << "deleting is allowed at the limit";
    EXPECT_EQ(delegate.log, (Log{"changed abcdefg"}));
}

TEST_F(EditBoxTest, LengthsCountCharactersNotBytes)
{
    // The limit counts UTF-16 units: the two Chinese characters take six bytes but only two units,
    // so they fit and a third doesn't.
    box->setMaxLength(2);
    tapBox();
    app->view().insertText(kZhong);
    app->view().insertText(kWen);
    EXPECT_EQ(std::string(box->getText()), std::string(kZhong) + kWen) << "two Chinese characters fit in 2";
    app->view().insertText(kZi);
    EXPECT_EQ(std::string(box->getText()), std::string(kZhong) + kWen);

    // A character outside the basic plane takes two units, and a backspace removes it whole.
    app->view().deleteBackward();
    app->view().deleteBackward();
    app->view().insertText(kEmoji);
    EXPECT_STREQ(box->getText(), kEmoji);
    // The emoji alone fills both units, so even a single letter would make three and is refused.
    app->view().insertText("a");
    EXPECT_STREQ(box->getText(), kEmoji);
    app->view().deleteBackward();
    EXPECT_STREQ(box->getText(), "");
}

TEST_F(EditBoxTest, NoLimitByDefaultAndANegativeLimitMeansNone)
{
    EXPECT_EQ(impl()->getMaxLength(), -1);
    // Two hundred characters then go in whole, which shows that a negative limit isn't taken as a
    // length.
    box->setMaxLength(-5);
    tapBox();
    const std::string longText(200, 'x');
    app->view().insertText(longText);
    EXPECT_EQ(std::string(box->getText()), longText);
}

TEST_F(EditBoxTest, InvalidUtf8AndWhatFollowsALineBreakAreDropped)
{
    tapBox();
    // A lead byte that needs a second byte after it; alone it is not valid UTF-8, so nothing is
    // inserted.
    app->view().insertText("\xC3");
    EXPECT_STREQ(box->getText(), "");
    delegate.log.clear();
    // The line break acts as the return key: what stands before it is inserted with one change
    // notice, then editing ends.
    app->view().insertText("ok\nrest");
    EXPECT_STREQ(box->getText(), "ok");
    EXPECT_EQ(delegate.log, (Log{"changed ok", "ended ok", "return ok"}));
}

TEST_F(EditBoxTest, PasswordModeShowsOneBulletPerByteWhileIdle)
{
    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    EXPECT_TRUE(impl()->getSystemControl()->textField()->isSecureTextEntry());
    box->setText("ab");
    EXPECT_EQ(impl()->getTextLabel()->getString(), "\xE2\x97\x8F\xE2\x97\x8F");
    EXPECT_TRUE(impl()->getTextLabel()->isVisible());
    box->setText("\xC3\xA9"); // one character of two bytes
    // The bullet itself is three bytes long, so this string is two bullets: one for each byte of
    // the single character.
    EXPECT_EQ(impl()->getTextLabel()->getString(), "\xE2\x97\x8F\xE2\x97\x8F");
    EXPECT_STREQ(box->getText(), "\xC3\xA9");

    // While editing the field hides the characters too, one bullet each.
    tapBox();
    app->view().insertText("x");
    // The text now has two characters in three bytes. Two bullets show that the field counts
    // characters, where the idle label would show three.
    EXPECT_EQ(impl()->getSystemControl()->textField()->getLabel()->getString(), "\xE2\x97\x8F\xE2\x97\x8F");
}

TEST_F(EditBoxTest, PlaceholderShowsWhileTheTextIsEmpty)
{
    box->setPlaceHolder("\xE7\x82\xB9\xE5\x87\xBB\xE8\xBE\x93\xE5\x85\xA5");
    box->setPlaceholderFont("PixelMplus10-Regular.ttf", 40);
    box->setFont("PixelMplus10-Regular.ttf", 40);
    box->setFontColor(engine::Color3B(0, 0, 0));
    EXPECT_TRUE(impl()->getPlaceholderLabel()->isVisible());
    EXPECT_FALSE(impl()->getTextLabel()->isVisible());
    EXPECT_EQ(impl()->getPlaceholderLabel()->getString(), "\xE7\x82\xB9\xE5\x87\xBB\xE8\xBE\x93\xE5\x85\xA5");
    // The placeholder keeps its own grey: setFontColor() above changes the text label only.
    EXPECT_EQ(impl()->getPlaceholderLabel()->getColor(), engine::Color3B(166, 166, 166));
    EXPECT_FLOAT_EQ(impl()->getTextLabel()->getSystemFontSize(), 40.0f);
    EXPECT_EQ(impl()->getTextLabel()->getColor(), engine::Color3B(0, 0, 0));

    tapBox();
    app->view().insertText("Ann");
    app->view().insertText("\n");
    EXPECT_TRUE(impl()->getTextLabel()->isVisible());
    EXPECT_FALSE(impl()->getPlaceholderLabel()->isVisible());
    EXPECT_EQ(impl()->getTextLabel()->getString(), "Ann");

    tapBox();
    // One deletion for each letter of "Ann", so editing ends with an empty text and the
    // placeholder has to return.
    for (int i = 0; i < 3; ++i)
    {
        app->view().deleteBackward();
    }
    app->view().insertText("\n");
    EXPECT_FALSE(impl()->getTextLabel()->isVisible());
    EXPECT_TRUE(impl()->getPlaceholderLabel()->isVisible());
}

TEST_F(EditBoxTest, SetTextAndGetText)
{
    // Null arguments are accepted by all three setters and leave the text empty.
    box->setText(nullptr);
    box->setPlaceHolder(nullptr);
    box->setFont(nullptr, 10);
    EXPECT_STREQ(box->getText(), "");
    // The literal is split because a hex escape takes every hex digit that follows, and the letter
    // b is one. The three escaped bytes are the object replacement character, which must vanish
    // between the two letters.
    box->setText("a\xEF\xBF\xBC"
                 "b");
    EXPECT_STREQ(box->getText(), "ab") << "object replacement characters are never handed out";
    box->setText("ab");
    EXPECT_EQ(impl()->getTextLabel()->getString(), "ab");
}

TEST_F(EditBoxTest, InputModeReturnTypeAndFlagsReachTheField)
{
    engine::ui::UICustomUITextField* field = impl()->getSystemControl()->textField();
    EXPECT_EQ(box->getInputMode(), EditBox::InputMode::SINGLE_LINE);
    EXPECT_EQ(field->keyboardType(), 0);
    // Pairs of input mode and expected keyboard type. Modes 2 and 5 share type 8, and 42, which is
    // no declared mode, falls back to 0.
    const std::vector<std::pair<int, int>> modes = {{1, 7}, {2, 8}, {5, 8}, {3, 5},
                                                    {4, 3}, {6, 0}, {0, 0}, {42, 0}};
    for (const auto& mode : modes)
    {
        box->setInputMode(static_cast<EditBox::InputMode>(mode.first));
        EXPECT_EQ(field->keyboardType(), mode.second) << "input mode " << mode.first;
    }
    // Pairs of return type and expected key type; the out-of-range 9 gives 0, just as 0 does.
    const std::vector<std::pair<int, int>> returns = {{1, 9}, {2, 7}, {3, 6}, {4, 1}, {0, 0}, {9, 0}};
    for (const auto& type : returns)
    {
        box->setReturnType(static_cast<EditBox::KeyboardReturnType>(type.first));
        EXPECT_EQ(field->returnKeyType(), type.second) << "return type " << type.first;
    }
    box->setInputFlag(EditBox::InputFlag::SENSITIVE);
    EXPECT_EQ(field->autocorrectionType(), 1);
    box->setInputFlag(EditBox::InputFlag::INITIAL_CAPS_SENTENCE);
    EXPECT_EQ(field->autocapitalizationType(), 2);
    EXPECT_FALSE(field->isSecureTextEntry());
}

TEST_F(EditBoxTest, KeyboardLiftsTheViewOnlyForABoxItWouldCover)
{
    // Above the keyboard (432 design points tall here): nothing moves.
    tapBox();
    // The box's lower edge is at 480 - 30 = 450. Less the gap of 4 that is 446, still above the
    // keyboard's top at 432.
    EXPECT_FLOAT_EQ(box->getKeyboardLift(), 0.0f);
    EXPECT_FLOAT_EQ(app->view().frame().origin.y, 0.0f);
    app->view().insertText("\n");

    // Near the bottom: rect minimum y 70, less the 4-point gap, under a keyboard whose top is at 432.
    box->setPosition(engine::Vec2(320, 100));
    tap(320, 860);
    ASSERT_TRUE(box->isEditing());
    EXPECT_FLOAT_EQ(box->getKeyboardLift(), 432.0f - 66.0f);
    // The lift is 432 - 66 = 366 design units. The view's frame is in points, two units each, so
    // it moves by 183, and upwards, hence the minus sign.
    EXPECT_FLOAT_EQ(app->view().frame().origin.y, -(432.0f - 66.0f) / 2.0f);
    app->view().insertText("\n");
    EXPECT_FLOAT_EQ(app->view().frame().origin.y, 0.0f) << "moved back when the keyboard hides";
}

TEST_F(EditBoxTest, TheFieldIsPlacedOnTheBoxInViewPoints)
{
    // World rectangle x 100..400, y 200..260: the top-left corner in view points is (50, 350).
    box->setAnchorPoint(engine::Vec2::ZERO);
    box->setPosition(engine::Vec2(100, 200));
    // Read without stepping a frame, so moving the box itself must place the field at once. In
    // points, x is 100 / 2 = 50 and y, measured from the top, is (960 - 260) / 2 = 350.
    const engine::Rect& frame = impl()->getSystemControl()->textField()->frame();
    EXPECT_FLOAT_EQ(frame.origin.x, 50.0f);
    EXPECT_FLOAT_EQ(frame.origin.y, 350.0f);
    EXPECT_FLOAT_EQ(frame.size.width, 150.0f);
    EXPECT_FLOAT_EQ(frame.size.height, 30.0f);

    // A moving parent is followed by the periodic placement.
    engine::Node* parent = engine::Node::create();
    // The extra reference keeps the box alive between leaving the scene and joining the new
    // parent.
    box->retain();
    box->removeFromParent();
    parent->addChild(box);
    box->release();
    scene->addChild(parent);
    parent->setPosition(engine::Vec2(10, 0));
    // Moving the parent leaves the box's own position unchanged, so the new place is picked up
    // only as frames pass: (100 + 10) / 2 = 55.
    app->stepFrames(10);
    EXPECT_FLOAT_EQ(impl()->getSystemControl()->textField()->frame().origin.x, 55.0f);
}

// The input method opens its candidates by the field: the box edited reaches the surface in pixels from the
// top left, through the picture's place and scale (bars included), when editing starts, after every resize
// and when the box moves; nothing once editing has ended.
TEST_F(EditBoxTest, TheInputMethodIsToldWhereTheBoxIsAtEveryWindowSize)
{
    auto* surface = dynamic_cast<engine::HeadlessGLSurface*>(app->host().getSurface());
    ASSERT_NE(surface, nullptr);
    app->glView().setScreenSize(640, 960);
    app->setDesignResolution(640, 960, engine::ResolutionPolicy::FIXED_WIDTH);
    // Clears the stored rectangle, so the values read below must have been reported during this
    // test.
    surface->setTextInputBox({});
    auto resize = [&](int width, int height)
    {
        ASSERT_TRUE(surface->resize(width, height));
        // The view has to lay itself out after the surface changes size, as the picture's place
        // and scale in the window depend on it.
        app->view().layoutSubviews();
    };
    auto told = [&] { return std::vector<int>{surface->textInputBox().x, surface->textInputBox().y,
                                                surface->textInputBox().width, surface->textInputBox().height}; };

    // 900 x 960: the picture at scale 1 between bars of 130 pixels; the box's world rectangle is x 170..470,
    // y 450..510.
    resize(900, 960);
    tap(450, 480);
    ASSERT_TRUE(box->isEditing());
    // The left edge is 170 plus the bar of 130, which gives 300; the top is 960 - 510 = 450, with
    // no bar above.
    EXPECT_EQ(told(), (std::vector<int>{300, 450, 300, 60}));
    // 320 x 720: the picture at half scale, 320 x 480 between bars of 120 above and below.
    resize(320, 720);
    // At half scale, x is 170 / 2 = 85 and y is (960 - 510) / 2 + 120 = 345; width and height are
    // halved too.
    EXPECT_EQ(told(), (std::vector<int>{85, 345, 150, 30}));
    box->setPosition(engine::Vec2(320, 240));
    // Centred at 240, the box has its top at 270, so y becomes (960 - 270) / 2 + 120 = 465. No
    // frame is stepped: the move itself reports it.
    EXPECT_EQ(told(), (std::vector<int>{85, 465, 150, 30}));

    app->view().insertText("\n");
    ASSERT_FALSE(box->isEditing());
    // Emptied once editing has ended, so a report caused by the next resize would show up as
    // something other than zeros.
    surface->setTextInputBox({});
    resize(640, 960);
    EXPECT_EQ(told(), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(EditBoxTest, LeavingTheSceneWhileEditingEndsEditing)
{
    tapBox();
    app->view().insertText("Bo");
    delegate.log.clear();
    // Without this reference the removal could destroy the box, and its state is still read below.
    box->retain();
    box->removeFromParent();
    EXPECT_EQ(delegate.log, (Log{"ended Bo", "return Bo"}));
    EXPECT_FALSE(app->view().isFirstResponder());
    EXPECT_FALSE(box->isEditing());
    box->release();
    box = nullptr;
}

TEST_F(EditBoxTest, ADelegateMayRemoveTheBoxWhenEditingEnds)
{
    delegate.onReturn = [this](EditBox* sender)
    {
        sender->removeFromParent();
        // The pointer is cleared together with the removal, so that TearDown() doesn't touch a box
        // that may be gone by then.
        box = nullptr;
    };
    tapBox();
    app->view().insertText("x\n");
    EXPECT_EQ(delegate.log, (Log{"began", "changed x", "ended x", "return x"}));
    EXPECT_FALSE(app->view().isFirstResponder());
    app->stepFrames(1); // the box goes with the frame's pool
}

TEST_F(EditBoxTest, TextWrittenBackWhenEditingEndsIsWhatTheIdleBoxShows)
{
    // As a name entry does: a long name is cut and written back from the return notice.
    delegate.onReturn = [](EditBox* sender)
    {
        // A copy, not the pointer from getText(), because the text is replaced through setText()
        // while this value is still in use.
        const std::string text = sender->getText();
        if (text.size() > 3)
        {
            sender->setText(text.substr(0, 3));
        }
    };
    tapBox();
    app->view().insertText("abcdef\n");
    EXPECT_STREQ(box->getText(), "abc");
    // The label must show the text as the return notice left it, not the "abcdef" that was there
    // when editing ended.
    EXPECT_EQ(impl()->getTextLabel()->getString(), "abc");
    EXPECT_TRUE(impl()->getTextLabel()->isVisible());
}

TEST_F(EditBoxTest, DestroyingTheBoxWhileEditingReleasesTheKeyboardWithoutNotices)
{
    tapBox();
    delegate.log.clear();
    box->retain();
    // Leaving the scene ends editing by itself, so destruction during editing can only be reached
    // by opening the keyboard again once the box is off stage.
    box->removeFromParent(); // ends editing (with notices)
    delegate.log.clear();
    box->openKeyboard(); // edited while off stage, then destroyed
    EXPECT_TRUE(app->view().isFirstResponder());
    delegate.log.clear();
    // Gives up the reference taken above. The box is destroyed while still editing, and it must
    // let go of the keyboard and the input dispatcher without calling the delegate.
    box->release();
    box = nullptr;
    app->stepFrames(1);
    EXPECT_TRUE(delegate.log.empty());
    EXPECT_FALSE(app->view().isFirstResponder());
    EXPECT_FALSE(engine::IMEDispatcher::sharedDispatcher()->isAnyDelegateAttachedWithIME());
    app->view().insertText("late"); // reaches nothing freed
}

TEST_F(EditBoxTest, TappingASecondBoxMovesEditingToIt)
{
    RecordingDelegate otherDelegate;
    EditBox* other = EditBox::create(engine::Size(300, 60), engine::ui::Scale9Sprite::create());
    ASSERT_NE(other, nullptr);
    other->setPosition(engine::Vec2(320, 100));
    other->setDelegate(&otherDelegate);
    scene->addChild(other);
    app->stepFrames(1);

    tapBox();
    app->view().insertText("one");
    tap(320, 860);
    // The first box finishes completely, with both closing notices, and the second logs only its
    // own start.
    EXPECT_EQ(delegate.log, (Log{"began", "changed one", "ended one", "return one"}));
    EXPECT_EQ(otherDelegate.log, (Log{"began"}));
    EXPECT_TRUE(other->isEditing());
    EXPECT_TRUE(app->view().isKeyboardShown());
    EXPECT_GT(other->getKeyboardLift(), 0.0f) << "the box now edited hears of the keyboard again";
    app->view().insertText("two");
    EXPECT_STREQ(other->getText(), "two");
    EXPECT_STREQ(box->getText(), "one");
    // The second delegate is local to this test, so its box has to leave the scene before the
    // delegate goes out of scope.
    other->removeFromParent();
}

TEST_F(EditBoxTest, ATapOutsideTheBoxEndsEditingAndATapInsideDoesNot)
{
    tapBox();
    app->view().insertText("in");
    // The box spans x 170 to 470, so 420 lies inside it although it is away from the centre.
    tap(320 + 100, 480); // still on the box
    EXPECT_TRUE(box->isEditing());
    tap(100, 100);
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(delegate.log, (Log{"began", "changed in", "ended in", "return in"}));
    EXPECT_FALSE(app->view().isKeyboardShown());
    tap(100, 100); // no longer watched
    // Still the four entries checked above: a second tap outside must not send the closing notices
    // again.
    EXPECT_EQ(delegate.log.size(), 4u);
}

// The brightest channel value in the box's area of the framebuffer (box 300 x 60 centred at (320, 480)).
// A failed read fails the test: no value would stand for "nothing drawn".
int brightestInBox(qxtest::HeadlessApp& app)
{
    std::vector<uint8_t> pixels;
    // The area starts at the box's corner: 320 - 150 = 170 and 480 - 30 = 450.
    const bool read = app.readPixels(170, 450, 300, 60, pixels);
    EXPECT_TRUE(read) << "the framebuffer could not be read";
    if (!read)
    {
        return 255;
    }
    int brightest = 0;
    // Four bytes make a pixel, and the bound skips an incomplete last one. The fourth byte, alpha,
    // is left out, as it could be high where nothing bright was drawn.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
    {
        brightest = std::max({brightest, static_cast<int>(pixels[i]), static_cast<int>(pixels[i + 1]),
                              static_cast<int>(pixels[i + 2])});
    }
    return brightest;
}

TEST_F(EditBoxTest, TheBoxDrawsTheTypedTextWhileEditingAndAfterwards)
{
    app->stepFrames(1);
    EXPECT_LT(brightestInBox(*app), 10) << "an empty box without placeholder or background shows nothing";
    tapBox();
    app->view().insertText("WWW");
    // Inserting text changes only the label; a frame has to be drawn before the framebuffer shows
    // it.
    app->stepFrames(1);
    EXPECT_GT(brightestInBox(*app), 200) << "the field draws the text in white";
    app->view().insertText("\n");
    app->stepFrames(1);
    EXPECT_GT(brightestInBox(*app), 200) << "the idle label shows it";
}

TEST_F(EditBoxTest, TheBackgroundFollowsTheBoxSize)
{
    box->setContentSize(engine::Size(200, 80));
    app->stepFrames(1);
    engine::ui::Scale9Sprite* background = box->getBackgroundSprite();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->getContentSize(), engine::Size(200, 80));
    // The background stays centred in the box: half of 200 x 80 is (100, 40).
    EXPECT_EQ(background->getPosition(), engine::Vec2(100, 40));
}

} // namespace
