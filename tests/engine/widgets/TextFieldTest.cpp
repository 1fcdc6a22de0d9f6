/*
 * Exercises a text input widget from touch to drawn label in a headless app. Taps attach the field
 * to the input method or detach it, text and backspaces enter through the app's view, and the
 * tests then compare the stored string, the label, the widget's size and the logged events. The
 * string and label change at once, but events reach the log only when the next frame runs, so
 * tests step a frame between an action and its event check. The director and the input dispatcher
 * are shared, so teardown detaches and removes the field before another test starts.
 */
#include "engine/widgets/TextField.h"
#include "engine/core/ObjectFactory.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/text/IMEDispatcher.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace engine;
using engine::ui::TextField;
using engine::ui::UIInputTextField;
using engine::ui::Widget;
using Log = std::vector<std::string>;

// Fields may outlive a test inside the Director's scene, so their log outlives it too.
Log events;

// Takes a plain int because the selector and the widget callback pass one, while the typed
// listener casts its enum. An unknown code becomes "?" and so fails the log comparison instead of
// passing unnoticed.
const char* eventName(int code)
{
    switch (code)
    {
    case 0:
        return "attach";
    case 1:
        return "detach";
    case 2:
        return "insert";
    case 3:
        return "delete";
    }
    return "?";
}

// A target of the legacy selector.
class LegacyTarget : public Ref
{
public:
    // The prefix tells this observer's entries apart from those of the other two when their order
    // is compared.
    void onEvent(Ref*, int code) { events.push_back(std::string("legacy ") + eventName(code)); }
};

class TextFieldTest : public qxtest::HeadlessAppTest
{
protected:
    void SetUp() override
    {
        qxtest::HeadlessAppTest::SetUp();
        events.clear();
        scene = engine::Scene::create();
        Director::getInstance()->runWithScene(scene);
        app->stepFrames(1);
    }

    // Nothing of a test may reach the next one: its field leaves the input method and the scene.
    void TearDown() override
    {
        // Stays null in tests that create their own fields without makeField.
        if (field != nullptr)
        {
            // Detaches first, while the field is still in the scene; the pointer is cleared after
            // removal because the field may be gone by then.
            field->didNotSelectSelf();
            field->removeFromParent();
            field = nullptr;
        }
        app->stepFrames(1);
        qxtest::HeadlessAppTest::TearDown();
    }

    // A field in the scene at (320, 700) (above where the keyboard would come up), logging its events.
    TextField* makeField()
    {
        field = TextField::create();
        field->setPosition(Vec2(320, 700));
        // Captures nothing and writes to the file-level log, so a late call does not touch a
        // fixture that has already been destroyed.
        field->addEventListener([](Ref*, TextField::EventType type)
                                { events.push_back(eventName(static_cast<int>(type))); });
        scene->addChild(field);
        // Lets the new field settle, then drops whatever that raised, so each test starts from an
        // empty log.
        app->stepFrames(2);
        events.clear();
        return field;
    }

    // Typed text and backspaces come in through the view, as from the keyboard.
    void type(const std::string& text) { app->view().insertText(text); }
    void backspace() { app->view().deleteBackward(); }
    // The label as drawn: placeholder, input or mask.
    std::string shown() const { return field->getTextFieldRenderer()->Label::getString(); }
    // True for any attached delegate, not just this field, so a field left attached by an earlier
    // test would falsify it.
    bool attached() const { return IMEDispatcher::sharedDispatcher()->isAnyDelegateAttachedWithIME(); }

    // Window and design size match; the view takes points from the top left.
    void tap(float x, float y)
    {
        // Turns a y measured from the bottom into one from the top: 700 becomes 260 in a window
        // 960 high.
        app->touchesBegan({EAGLTouch{3, x, 960 - y}});
        app->touchesEnded({EAGLTouch{3, x, 960 - y}});
    }

    engine::Scene* scene = nullptr;
    TextField* field = nullptr;
};

TEST_F(TextFieldTest, StartsWithThePlaceholderAndItsDefaults)
{
    makeField();
    EXPECT_EQ(field->getDescription(), "TextField");
    EXPECT_EQ(field->getPlaceHolder(), "input words here");
    EXPECT_EQ(shown(), "input words here");
    EXPECT_EQ(field->getString(), "");
    EXPECT_EQ(field->getFontName(), "Thonburi");
    EXPECT_EQ(field->getFontSize(), 10);
    EXPECT_EQ(field->getTextFieldRenderer()->getSystemFontSize(), 20)
        << "the label keeps its own size until set";
    EXPECT_TRUE(field->isTouchEnabled());
    EXPECT_FALSE(field->isMaxLengthEnabled());
    EXPECT_FALSE(field->isPasswordEnabled());
    EXPECT_EQ(field->getPasswordStyleText(), "*");
    EXPECT_EQ(field->getVirtualRenderer(), field->getTextFieldRenderer());
    EXPECT_EQ(field->getTextFieldRenderer()->getLocalZOrder(), -1);
    EXPECT_EQ(field->getTextFieldRenderer()->getTag(), -1);
    // The label is its own delegate, so input arrives there first, and the widget turns what the
    // label recorded into events on a later frame.
    EXPECT_EQ(field->getTextFieldRenderer()->getDelegate(), field->getTextFieldRenderer());
    EXPECT_GT(field->getContentSize().width, 0);
    EXPECT_EQ(field->getContentSize(), field->getTextFieldRenderer()->getContentSize());
}

TEST_F(TextFieldTest, PlaceholderAndTextSizeTheWidget)
{
    makeField();
    field->setPlaceHolder("name");
    // Read without stepping a frame, so the widget must refit itself as soon as the placeholder or
    // text changes.
    const Size placeholderSize = field->getContentSize();
    EXPECT_EQ(shown(), "name");
    EXPECT_EQ(placeholderSize, field->getTextFieldRenderer()->getContentSize());

    field->setText("a much longer name than that");
    EXPECT_EQ(shown(), "a much longer name than that");
    EXPECT_GT(field->getContentSize().width, placeholderSize.width);

    // Empty text brings the placeholder back, and the size must return to exactly what it was.
    field->setText("");
    EXPECT_EQ(shown(), "name");
    EXPECT_EQ(field->getContentSize(), placeholderSize);

    field->setFontSize(40);
    EXPECT_EQ(field->getTextFieldRenderer()->getSystemFontSize(), 40);
    EXPECT_GT(field->getContentSize().height, placeholderSize.height);
}

TEST_F(TextFieldTest, TouchAttachesTheKeyboardAndATouchElsewhereDetachesIt)
{
    makeField();
    tap(320, 700);
    EXPECT_TRUE(attached());
    EXPECT_TRUE(app->view().isFirstResponder()) << "the keyboard is shown";
    app->stepFrames(1);
    EXPECT_EQ(events, (Log{"attach"}));

    events.clear();
    // Well away from the field, whose middle is at (320, 700), so this tap counts as a touch
    // elsewhere.
    tap(50, 50);
    EXPECT_FALSE(attached());
    EXPECT_FALSE(app->view().isFirstResponder());
    EXPECT_TRUE(events.empty()) << "events wait for the next frame";
    app->stepFrames(1);
    EXPECT_EQ(events, (Log{"detach"}));
}

TEST_F(TextFieldTest, TypedTextAndBackspacesRaiseEventsAndRefitTheWidget)
{
    makeField();
    field->setPlaceHolder("?");
    tap(320, 700);
    app->stepFrames(1);
    events.clear();

    type("ab");
    // One character of three UTF-8 bytes. The backspace further down must remove all three,
    // leaving "ab" and not a broken sequence.
    type("\xE4\xB8\xAD");
    EXPECT_EQ(field->getString(), "ab\xE4\xB8\xAD");
    app->stepFrames(1);
    // Two insertions before the frame leave a single entry, so an event says that text came in,
    // not how often.
    EXPECT_EQ(events, (Log{"insert"})) << "one report per frame";
    const float width = field->getContentSize().width;
    EXPECT_GT(width, 0);
    EXPECT_EQ(field->getContentSize(), field->getTextFieldRenderer()->getContentSize());

    events.clear();
    backspace();
    EXPECT_EQ(field->getString(), "ab");
    app->stepFrames(1);
    EXPECT_EQ(events, (Log{"delete"}));
    EXPECT_LT(field->getContentSize().width, width);
}

TEST_F(TextFieldTest, AttachTypeAndDetachInOneFrameReportInFixedOrder)
{
    makeField();
    // The actions happen as attach, insert, delete, detach, all before one frame. The log below
    // has detach in second place, because the report follows a fixed order of kinds and not the
    // order of the actions.
    tap(320, 700);
    type("x");
    backspace();
    tap(10, 10);
    EXPECT_TRUE(events.empty());
    app->stepFrames(1);
    EXPECT_EQ(events, (Log{"attach", "detach", "insert", "delete"}));
    app->stepFrames(1);
    EXPECT_EQ(events.size(), 4u) << "each flag is reported once";
}

TEST_F(TextFieldTest, EveryObserverHearsEachEventInTurn)
{
    makeField();
    LegacyTarget target;
    field->addEventListenerTextField(&target,
                                     static_cast<TextField::SEL_TextFieldEvent>(&LegacyTarget::onEvent));
    // The qualified call reaches the base class's listener with its plain int code, which is
    // stored beside the typed one set in makeField, so the field now has three observers.
    field->Widget::addEventListener([](Ref*, int code)
                                    { events.push_back(std::string("widget ") + eventName(code)); });
    tap(320, 700);
    app->stepFrames(1);
    EXPECT_EQ(events, (Log{"legacy attach", "attach", "widget attach"}));
    // The target lives on this test's stack. The field is detached and the selector cleared before
    // the frame runs, so the detach event cannot call a target that is about to be destroyed.
    field->didNotSelectSelf();
    field->addEventListenerTextField(nullptr, nullptr);
    app->stepFrames(1);
}

// Typing into a field that holds "abc", limited to 5 characters.
struct LimitCase
{
    const char* typed;
    const char* expected;
};

TEST_F(TextFieldTest, MaximumLengthCountsCharactersNotBytes)
{
    makeField();
    field->setMaxLengthEnabled(true);
    field->setMaxLength(5);
    // "abc" leaves room for two characters. "defg" is cut to "de", the three Chinese characters to
    // two (six bytes), and the third case to "h" and the two-byte accented letter. The last case
    // stays under the limit and is taken whole.
    const LimitCase cases[] = {
        {"defg", "abcde"},
        {"\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", "abc\xE4\xB8\xAD\xE6\x96\x87"}, // three Chinese characters
        {"h\xC3\xA9llo", "abch\xC3\xA9"},
        {"d", "abcd"},
    };
    for (const LimitCase& c : cases)
    {
        field->setText("abc");
        // Text from the view reaches only an attached field, so each round attaches before typing
        // and detaches afterwards.
        tap(320, 700);
        type(c.typed);
        EXPECT_EQ(field->getString(), c.expected) << c.typed;
        field->didNotSelectSelf();
    }

    field->setText("abcde");
    tap(320, 700);
    type("z");
    EXPECT_EQ(field->getString(), "abcde") << "a full field takes nothing more";
    // The newline is a command and not text, so the length check must not swallow it even when the
    // field is full.
    type("\n");
    EXPECT_FALSE(attached()) << "a newline still ends editing";
}

TEST_F(TextFieldTest, SetTextAndSetMaxLengthCutToTheLimit)
{
    makeField();
    field->setText("abcdef");
    field->setMaxLength(3);
    EXPECT_EQ(field->getString(), "abcdef") << "no cut while the limit is off";
    field->setMaxLengthEnabled(true);
    // The same limit is set a second time because the first call, made with the limit off, cut
    // nothing. With the limit on, the call shortens the text already there.
    field->setMaxLength(3);
    EXPECT_EQ(field->getString(), "abc");
    // Four characters of three bytes each; the first three are kept, nine bytes in all.
    field->setText("\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE7\xAC\xA6");
    EXPECT_EQ(field->getString(), "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97");
    field->setMaxLength(-2);
    EXPECT_EQ(field->getString(), "") << "a negative limit allows nothing";
}

TEST_F(TextFieldTest, PasswordModeMasksEveryCharacter)
{
    makeField();
    field->setPasswordEnabled(true);
    tap(320, 700);
    // Six bytes but five characters, hence five mask signs.
    type("h\xC3\xA9llo");
    EXPECT_EQ(field->getString(), "h\xC3\xA9llo");
    EXPECT_EQ(shown(), "*****");
    // Deletes from the real text, and the mask is rebuilt to match its new length.
    backspace();
    EXPECT_EQ(shown(), "****");

    field->setText("secret");
    EXPECT_EQ(field->getString(), "secret");
    EXPECT_EQ(shown(), "******");

    field->setPasswordEnabled(false);
    EXPECT_EQ(shown(), "secret");
    field->setPasswordEnabled(true);
    EXPECT_EQ(shown(), "******") << "switching password mode on hides the text already there";

    field->setMaxLengthEnabled(true);
    // The cut applies to the stored text, and the mask shrinks with it from six signs to four.
    field->setMaxLength(4);
    EXPECT_EQ(field->getString(), "secr");
    EXPECT_EQ(shown(), "****");
    // The field is already full, so the extra character changes neither text nor mask.
    type("x");
    EXPECT_EQ(shown(), "****");
}

TEST_F(TextFieldTest, PasswordStyleTakesOnlyOnePrintableCharacter)
{
    makeField();
    field->setPasswordEnabled(true);
    field->setText("abc");
    // Two characters, a space, an empty string, a tab, the delete control character and a letter
    // of two bytes: each is refused and the previous "*" stays in force.
    const char* const refused[] = {"##", " ", "", "\t", "\x7F", "\xC3\xA9"};
    for (const char* style : refused)
    {
        field->setPasswordStyleText(style);
        EXPECT_EQ(field->getPasswordStyleText(), "*") << '"' << style << '"';
    }
    // Null is refused like the others and must not be read as a string.
    field->setPasswordStyleText(nullptr);
    EXPECT_EQ(field->getPasswordStyleText(), "*");

    field->setPasswordStyleText("#");
    EXPECT_EQ(field->getPasswordStyleText(), "#");
    // An accepted style redraws the mask of the text already present, without new input.
    EXPECT_EQ(shown(), "###");
}

TEST_F(TextFieldTest, TouchAreaSurroundsTheAnchorWhenOn)
{
    makeField();
    field->setText("ab");
    const Size size = field->getContentSize();
    // The widget's own box.
    EXPECT_TRUE(field->hitTest(Vec2(320, 700)));
    EXPECT_FALSE(field->hitTest(Vec2(320 + size.width / 2 + 20, 700)));

    // The extra 100 puts the area's border 50 points beyond the widget's box on each side. A point
    // 20 past the box is then inside, one exactly 50 past still counts as a hit, and one 51 past
    // does not.
    field->setTouchSize(Size(size.width + 100, size.height + 100));
    EXPECT_EQ(field->getTouchSize(), Size(size.width + 100, size.height + 100));
    EXPECT_FALSE(field->hitTest(Vec2(320 + size.width / 2 + 20, 700))) << "the area is off until asked for";
    field->setTouchAreaEnabled(true);
    EXPECT_TRUE(field->hitTest(Vec2(320 + size.width / 2 + 20, 700)));
    EXPECT_TRUE(field->hitTest(Vec2(320 - size.width / 2 - 50, 700 - size.height / 2 - 50))) << "edge";
    EXPECT_FALSE(field->hitTest(Vec2(320 - size.width / 2 - 51, 700)));
    EXPECT_FALSE(field->hitTest(Vec2(320, 700 + size.height / 2 + 51)));
}

TEST_F(TextFieldTest, SizedWidgetLaysTheFieldOutInItsSize)
{
    makeField();
    // Stops the widget from fitting itself to the label, so the size given next is passed down to
    // the label instead.
    field->ignoreContentAdaptWithSize(false);
    field->setContentSize(Size(300, 60));
    app->stepFrames(1);
    EXPECT_EQ(field->getTextFieldRenderer()->getDimensions(), Size(300, 60));
    // Half of 300 x 60, which centres the label in the widget.
    EXPECT_EQ(field->getTextFieldRenderer()->getPosition(), Vec2(150, 30));
}

// A size past the field's unsigned sides is clamped as a Text's is (see TextTest).
TEST_F(TextFieldTest, SizesOutOfRangeAreClampedToTheFieldsUnsignedSides)
{
    // Converting a float outside the unsigned range, or a NaN, is undefined in C++, so the clamp
    // has to come before the conversion. Too large gives the maximum, negative and NaN give 0, and
    // 64.5 loses its fraction.
    const std::pair<float, float> cases[] = {
        {1e10f, static_cast<float>(UINT_MAX)}, {-1e10f, 0.0f}, {std::nanf(""), 0.0f}, {64.5f, 64.0f}};
    makeField();
    field->ignoreContentAdaptWithSize(false);
    for (const auto& [side, expected] : cases)
    {
        SCOPED_TRACE(side);
        field->setContentSize(Size(side, 60));
        app->stepFrames(1);
        EXPECT_FLOAT_EQ(field->getTextFieldRenderer()->getDimensions().width, expected);
        // The height stays at 60 in every case, so a bad width must not affect the other side.
        EXPECT_FLOAT_EQ(field->getTextFieldRenderer()->getDimensions().height, 60.0f);
    }
}

TEST_F(TextFieldTest, CloneKeepsTextLimitsPasswordAndObservers)
{
    makeField();
    field->setFontSize(24);
    field->setPlaceHolder("who");
    field->setMaxLengthEnabled(true);
    field->setMaxLength(6);
    // Cut to six characters here already, so the copy receives "abcdef" and shows six "#" signs.
    field->setText("abcdefgh");
    field->setPasswordEnabled(true);
    field->setPasswordStyleText("#");
    app->stepFrames(1);
    events.clear();

    auto* copy = dynamic_cast<TextField*>(field->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "abcdef");
    EXPECT_EQ(copy->getPlaceHolder(), "who");
    EXPECT_EQ(copy->getFontSize(), 24);
    EXPECT_EQ(copy->getFontName(), "Thonburi");
    EXPECT_TRUE(copy->isMaxLengthEnabled());
    EXPECT_EQ(copy->getMaxLength(), 6);
    EXPECT_TRUE(copy->isPasswordEnabled());
    EXPECT_EQ(copy->getPasswordStyleText(), "#");
    EXPECT_EQ(copy->getTextFieldRenderer()->Label::getString(), "######");

    copy->setPosition(Vec2(320, 200));
    scene->addChild(copy);
    // Sets the label's delete flag by hand, which raises the event without attaching the copy to
    // the input method.
    copy->getTextFieldRenderer()->setDeleteBackward(true);
    app->stepFrames(1);
    EXPECT_NE(std::find(events.begin(), events.end(), "delete"), events.end()) << "the callback came along";
    // Teardown only knows the original field, so the copy has to be removed here.
    copy->removeFromParent();
}

// Any int a layout gives is clamped to what a label draws before a font file is opened at it.
TEST_F(TextFieldTest, FontSizesOutOfRangeAreClampedForAFontFileAndASystemFont)
{
    const std::string fontFile = std::string(QX_TEST_FIXTURES) + "/text/square.ttf";
    // The accepted range is 0 to 4096. Values just past either end and the extremes of int are
    // forced to the nearer bound, and 18 passes unchanged.
    const std::pair<int, int> cases[] = {{INT_MAX, 4096}, {4097, 4096}, {4096, 4096}, {18, 18},
                                         {0, 0},          {-1, 0},      {INT_MIN, 0}};
    for (const std::string& font : {fontFile, std::string("Thonburi")})
    {
        for (const auto& [size, expected] : cases)
        {
            SCOPED_TRACE(font + " " + std::to_string(size));
            TextField* created = TextField::create();
            ASSERT_NE(created, nullptr);
            // Differs from every expected result, so a size that was ignored could not pass for a
            // clamped one.
            created->setFontSize(20);
            created->setFontName(font);
            created->setFontSize(size);
            EXPECT_EQ(created->getFontSize(), expected);
            // A font file set to size 0 is checked through the system font size instead, as is the
            // named font at every size.
            if (font == fontFile && expected > 0)
                EXPECT_EQ(created->getTextFieldRenderer()->getTTFConfig().fontSize, expected);
            else
                EXPECT_FLOAT_EQ(created->getTextFieldRenderer()->getSystemFontSize(),
                                static_cast<float>(expected));
        }
    }
}

TEST_F(TextFieldTest, LayoutReadersCreateItByName)
{
    // The class must be registered with the factory under this exact name. The default placeholder
    // checked below shows that the object was also initialised and not merely constructed.
    auto* created = dynamic_cast<TextField*>(ObjectFactory::getInstance()->createObject("TextField"));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->getPlaceHolder(), "input words here");
}

} // namespace
