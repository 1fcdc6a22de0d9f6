/*
 * Exercises a text field that takes its input from the shared IME dispatcher, mostly without a
 * window. The fixture sends typing and backspaces to the dispatcher rather than to the field, so
 * they take effect only while the field is attached. A delegate that records each query and can
 * refuse it shows the order in which the field asks for permission. The field's own string and the
 * string its label shows are checked separately, because placeholder and bullets appear only in
 * the latter. The last test uses a real view and checks the keyboard and the rendered label as
 * well.
 */
#include "engine/text/TextFieldTTF.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/text/IMEDispatcher.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using engine::Color3B;
using engine::Color4B;
using engine::IMEDispatcher;
using engine::TextFieldDelegate;
using engine::TextFieldTTF;
using Log = std::vector<std::string>;

const Color4B kPlaceHolderGrey(127, 127, 127, 255);
const Color4B kWhite(255, 255, 255, 255);
const std::string kBullet = "\xE2\x80\xA2";

// Logs every query and vetoes what it is told to.
class Vetoes : public TextFieldDelegate
{
public:
    // The log is borrowed and must outlive the delegate; the fixture's member does.
    explicit Vetoes(Log* log) : _log(log) {}

    // True refuses the action. All flags start false, so a fresh delegate records queries and lets
    // everything through.
    bool attach = false;
    bool detach = false;
    bool insert = false;
    bool insertNewline = false;
    bool remove = false;
    bool visit = false;

    bool onTextFieldAttachWithIME(TextFieldTTF*) override
    {
        _log->push_back("attach?");
        return attach;
    }
    bool onTextFieldDetachWithIME(TextFieldTTF*) override
    {
        _log->push_back("detach?");
        return detach;
    }
    bool onTextFieldInsertText(TextFieldTTF*, const char* text, size_t length) override
    {
        // The length is honoured instead of looking for a terminator, so the log holds exactly the
        // bytes the field offered.
        const std::string bytes(text, length);
        _log->push_back("insert? " + (bytes == "\n" ? std::string("\\n") : bytes));
        // A newline has its own flag, which lets a test accept text and still refuse the end of
        // editing.
        return bytes == "\n" ? insertNewline : insert;
    }
    bool onTextFieldDeleteBackward(TextFieldTTF*, const char* text, size_t length) override
    {
        _log->push_back("delete? " + std::string(text, length));
        return remove;
    }
    bool onVisit(TextFieldTTF*, engine::Renderer*, const engine::Mat4&, uint32_t) override
    {
        _log->push_back("visit?");
        return visit;
    }

private:
    Log* _log;
};

class TextFieldTTFTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        field = TextFieldTTF::textFieldWithPlaceHolder("name", "Helvetica", 20);
        ASSERT_NE(field, nullptr);
        // The factory's reference belongs to the autorelease pool. This extra one keeps the field
        // alive when a test clears the pool.
        field->retain();
    }
    void TearDown() override
    {
        // Detaching comes first, while the field still exists, so the dispatcher shared by all
        // tests is not left pointing at it. The pool is cleared last to drop the factory's
        // reference, so nothing carries over to the next test.
        field->detachWithIME();
        field->release();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // The text as the label shows it (placeholder, input or bullets).
    std::string shown() const { return field->Label::getString(); }
    // Goes through the dispatcher, as a keyboard would; with no field attached the text is lost.
    void type(const std::string& text)
    {
        IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.c_str(), text.size());
    }
    void backspace() { IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward(); }

    TextFieldTTF* field = nullptr;
    Log log;
};

TEST_F(TextFieldTTFTest, EmptyFieldShowsThePlaceholderInGreyButReportsNoText)
{
    // The qualified call in shown() reads the label's text. The field's own getString() reports
    // the input, which is empty here although "name" is on display.
    EXPECT_EQ(shown(), "name");
    EXPECT_EQ(field->getTextColor(), kPlaceHolderGrey);
    EXPECT_EQ(field->getString(), "");
    EXPECT_EQ(field->getContentText(), "");
    EXPECT_EQ(field->getPlaceHolder(), "name");
    EXPECT_EQ(field->getCharCount(), 0);
    EXPECT_EQ(field->getSystemFontName(), "Helvetica");
    EXPECT_FLOAT_EQ(field->getSystemFontSize(), 20);
    EXPECT_EQ(field->getColorSpaceHolder(), kPlaceHolderGrey);
}

TEST_F(TextFieldTTFTest, TypedTextIsAppendedOnlyWhileAttached)
{
    type("ignored");
    EXPECT_EQ(field->getString(), "");

    ASSERT_TRUE(field->attachWithIME());
    type("ab");
    type("\xE4\xB8\xAD"); // one Chinese character
    EXPECT_EQ(field->getString(), "ab\xE4\xB8\xAD");
    EXPECT_EQ(shown(), "ab\xE4\xB8\xAD");
    EXPECT_EQ(field->getTextColor(), kWhite);
    // Characters are counted, not bytes: "ab" and one three-byte character are five bytes but
    // count as 3.
    EXPECT_EQ(field->getCharCount(), 3);
}

TEST_F(TextFieldTTFTest, NewlineEndsEditingAndDropsWhatFollowsIt)
{
    field->setDelegate(new Vetoes(&log));
    ASSERT_TRUE(field->attachWithIME());
    // Drops the "attach?" entry so that the log below holds only what typing caused.
    log.clear();

    type("ab\ncd");
    EXPECT_EQ(field->getString(), "ab");
    // One insertion is split at the newline: "ab" is offered and stored, then the newline is
    // offered by itself, and accepting it leads to the detach query. "cd" is never offered.
    EXPECT_EQ(log, (Log{"insert? ab", "insert? \\n", "detach?"}));
    EXPECT_FALSE(IMEDispatcher::sharedDispatcher()->isAnyDelegateAttachedWithIME());
    type("x");
    EXPECT_EQ(field->getString(), "ab");
    // This delegate came from new, so the test frees it, and then clears the field's pointer
    // before TearDown calls detachWithIME.
    delete field->getDelegate();
    field->setDelegate(nullptr);
}

TEST_F(TextFieldTTFTest, NewlineAloneInsertsNothingAndDetaches)
{
    ASSERT_TRUE(field->attachWithIME());
    type("\n");
    EXPECT_EQ(field->getString(), "");
    EXPECT_EQ(shown(), "name");
    EXPECT_FALSE(IMEDispatcher::sharedDispatcher()->isAnyDelegateAttachedWithIME());
}

TEST_F(TextFieldTTFTest, DelegateVetoesAttachInsertDeleteAndDetach)
{
    Vetoes vetoes(&log);
    field->setDelegate(&vetoes);

    vetoes.attach = true;
    EXPECT_FALSE(field->attachWithIME());
    vetoes.attach = false;
    ASSERT_TRUE(field->attachWithIME());

    vetoes.insert = true;
    // Refusing "no" ends the whole insertion. The newline and "more" are not even offered, which
    // is why the log below has a single entry for this call.
    type("no\nmore");
    EXPECT_EQ(field->getString(), "");
    EXPECT_TRUE(IMEDispatcher::sharedDispatcher()->isAnyDelegateAttachedWithIME())
        << "a vetoed insertion keeps the field attached, newline or not";

    vetoes.insert = false;
    type("ok");
    // Only the newline is refused now, so "ok" stays and the field remains attached.
    vetoes.insertNewline = true;
    type("\n");
    EXPECT_TRUE(IMEDispatcher::sharedDispatcher()->isAnyDelegateAttachedWithIME()) << "newline vetoed";

    vetoes.remove = true;
    backspace();
    EXPECT_EQ(field->getString(), "ok");
    vetoes.remove = false;
    backspace();
    EXPECT_EQ(field->getString(), "o");

    vetoes.detach = true;
    EXPECT_FALSE(field->detachWithIME());
    vetoes.detach = false;
    EXPECT_TRUE(field->detachWithIME());

    // "delete? k" appears twice because the first backspace was refused and left the "k" for the
    // second one to ask about again. The two attach and two detach entries likewise are one
    // refusal and one success.
    EXPECT_EQ(log, (Log{"attach?", "attach?", "insert? no", "insert? ok", "insert? \\n", "delete? k",
                        "delete? k", "detach?", "detach?"}));
    // The delegate lives on this test's stack while TearDown still uses the field, so the pointer
    // must be cleared before the test returns.
    field->setDelegate(nullptr);
}

TEST_F(TextFieldTTFTest, BackspaceRemovesWholeUtf8CharactersThenShowsThePlaceholder)
{
    ASSERT_TRUE(field->attachWithIME());
    type("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"); // one, two, three and four bytes
    EXPECT_EQ(field->getCharCount(), 4);

    // The ten bytes hold four characters. Successive backspaces take off 4, 3, 2 and 1 bytes, so
    // no step leaves part of a character behind.
    const std::string expected[] = {"a\xC3\xA9\xE4\xB8\xAD", "a\xC3\xA9", "a", ""};
    for (const std::string& text : expected)
    {
        backspace();
        EXPECT_EQ(field->getString(), text);
    }
    EXPECT_EQ(field->getCharCount(), 0);
    EXPECT_EQ(shown(), "name");
    EXPECT_EQ(field->getTextColor(), kPlaceHolderGrey);

    backspace(); // nothing left: nothing happens
    EXPECT_EQ(field->getString(), "");
}

TEST_F(TextFieldTTFTest, BackspaceOverInputWithoutALeadByteRemovesItAll)
{
    Vetoes vetoes(&log);
    field->setDelegate(&vetoes);
    // These are UTF-8 continuation bytes with no lead byte before them. A search backwards for the
    // start of the last character finds none, so all three bytes count as one deletion.
    field->setString("\x80\x80\x80");
    backspace(); // not attached: the dispatcher has no receiver
    ASSERT_TRUE(field->attachWithIME());
    log.clear();
    backspace();
    EXPECT_EQ(log, (Log{"delete? \x80\x80\x80"}));
    EXPECT_EQ(field->getString(), "");
    field->setDelegate(nullptr);
}

TEST_F(TextFieldTTFTest, SecureEntryShowsOneBulletPerCharacter)
{
    field->setString("abc");
    field->setSecureTextEntry(true);
    EXPECT_TRUE(field->isSecureTextEntry());
    // Masking affects just the label; the real text stays available through getString().
    EXPECT_EQ(shown(), kBullet + kBullet + kBullet);
    EXPECT_EQ(field->getString(), "abc");

    // Six bytes but two characters, so two bullets: the mask follows the character count.
    field->setString("\xE4\xB8\xAD\xE6\x96\x87"); // two Chinese characters
    EXPECT_EQ(shown(), kBullet + kBullet);

    field->setSecureTextEntry(false);
    EXPECT_EQ(shown(), "\xE4\xB8\xAD\xE6\x96\x87");
}

TEST_F(TextFieldTTFTest, ColoursAndPlaceholderApplyOnlyToWhatIsShown)
{
    field->setTextColor(Color4B(255, 0, 0, 255));
    EXPECT_EQ(field->getTextColor(), kPlaceHolderGrey) << "empty: the text colour waits";
    field->setColorSpaceHolder(Color3B(0, 0, 255));
    EXPECT_EQ(field->getTextColor(), Color4B(0, 0, 255, 255));

    field->setString("hi");
    EXPECT_EQ(field->getTextColor(), Color4B(255, 0, 0, 255));
    // While text is shown, a new placeholder and its colour are only remembered. They appear once
    // the text is emptied below.
    field->setPlaceHolder("who");
    field->setColorSpaceHolder(Color4B(0, 255, 0, 128));
    EXPECT_EQ(shown(), "hi");
    EXPECT_EQ(field->getTextColor(), Color4B(255, 0, 0, 255));

    field->setString("");
    EXPECT_EQ(shown(), "who");
    EXPECT_EQ(field->getTextColor(), Color4B(0, 255, 0, 128));
}

TEST_F(TextFieldTTFTest, DelegateMaySkipDrawing)
{
    Vetoes vetoes(&log);
    vetoes.visit = true;
    field->setDelegate(&vetoes);
    // A null renderer will do because the delegate answers true and the drawing is skipped.
    field->visit(nullptr, engine::Mat4::IDENTITY, 0);
    EXPECT_EQ(log, Log{"visit?"});
    field->setDelegate(nullptr);
}

TEST_F(TextFieldTTFTest, DestroyingTheAttachedFieldLeavesNothingAttached)
{
    TextFieldTTF* other = TextFieldTTF::textFieldWithPlaceHolder("", "Helvetica", 12);
    ASSERT_TRUE(other->attachWithIME());
    // The pool holds the only reference to this second field, so clearing it destroys the field
    // while it is attached. The fixture's field survives through its extra reference.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(IMEDispatcher::sharedDispatcher()->isAnyDelegateAttachedWithIME());
    type("x"); // reaches no freed field
}

// With the real view: the keyboard follows attach and detach, and the label renders in the right colour.
class TextFieldTTFViewTest : public qxtest::HeadlessAppTest
{
};

TEST_F(TextFieldTTFViewTest, AttachShowsTheKeyboardAndTypedTextRendersInTheTextColour)
{
    engine::Scene* scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene);
    TextFieldTTF* field = TextFieldTTF::textFieldWithPlaceHolder("name", "Helvetica", 30);
    ASSERT_NE(field, nullptr);
    field->setPosition(320, 480);
    scene->addChild(field);
    // Lets the placeholder be laid out, so that its width can be compared with that of the typed
    // text.
    app->stepFrames(2);
    EXPECT_EQ(field->getFontDefinition()._fontFillColor, Color3B(127, 127, 127));
    const float placeholderWidth = field->getContentSize().width;
    EXPECT_GT(placeholderWidth, 0.0f);

    ASSERT_TRUE(field->attachWithIME());
    EXPECT_TRUE(app->view().isFirstResponder());
    EXPECT_TRUE(app->view().isKeyboardShown());

    // Enters through the view, so the path from the platform's text input to the field is covered
    // too, not just the dispatcher.
    app->view().insertText("\xE7\xA5\x9E\xE6\xAE\xBF\xE7\xA5\x9E\xE6\xAE\xBF"); // four Chinese characters
    app->stepFrames(1);
    EXPECT_EQ(field->getString(), "\xE7\xA5\x9E\xE6\xAE\xBF\xE7\xA5\x9E\xE6\xAE\xBF");
    EXPECT_EQ(field->getFontDefinition()._fontFillColor, Color3B(255, 255, 255));
    EXPECT_NE(field->getTextSprite(), nullptr);
    EXPECT_NE(field->getContentSize().width, placeholderWidth);

    app->view().insertText("\n");
    EXPECT_FALSE(app->view().isKeyboardShown()) << "the newline ended editing";
    EXPECT_FALSE(app->view().isFirstResponder());
    scene->removeChild(field);
    app->stepFrames(1);
}

} // namespace
