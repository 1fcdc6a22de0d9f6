// The name entry played headless: the guide's talks, the name window typed through SDL's text input, the
// confirmation and the save.
#include "StorySceneFixture.h"

#include "engine/scene/Layer.h"
#include "game/savedata/CSavedataUser.h"
#include "game/story/CNameEntryScene.h"
#include "game/story/CNameEntryWindow.h"
#include "game/story/COpeningScene.h"

namespace
{

using storytest::PlayedTalk;

class NameEntryTest : public storytest::StorySceneTest
{
protected:
    // The title's way in: a black fade of 1 s; then the first talk, after which the name window opens.
    void enterAndMeetTheGuide()
    {
        scene = CNameEntryScene::create();
        ASSERT_NE(scene, nullptr);
        origin->replaceScene(scene, engine::Color3B::BLACK, 1.0f);
        ASSERT_TRUE(stepUntil([&] { return running() == scene && scene->isTransitionAllowed(); }, 1.5));
        const double entered = now();
        ASSERT_TRUE(stepUntil([] { return find<CTalkWindow>() != nullptr; }, 1.5));
        EXPECT_NEAR(now() - entered, 1.0, 0.05);
        EXPECT_EQ(CQuoraxSound::getInstance()->getCurrentBGM(), Music::kStory1);
        const PlayedTalk first = playTalk(nullptr);
        EXPECT_EQ(letters(first.speakers), "QQR");
        ASSERT_TRUE(stepUntil([] { return find<CNameEntryWindow>() != nullptr; }, 0.5));
        window = find<CNameEntryWindow>();
        layout = window->getLayout();
        // OK does nothing while the window scales in.
        EXPECT_FALSE(layout->isReady());
        window->onOKButtonPushed();
        EXPECT_EQ(find<CMessageWindow>(), nullptr);
        ASSERT_TRUE(stepUntil([&] { return layout->isReady(); }, 0.5));
    }

    // Opens the field with a tap, replaces its text by typing, and ends the edit with the return key.
    void typeName(const std::vector<const char*>& characters)
    {
        tapNode(layout->getEditBox());
        ASSERT_TRUE(layout->getEditBox()->isEditing());
        for (std::size_t n = std::string(layout->getEditBox()->getText()).size(); n > 0; --n)
            sdlKey(SDLK_BACKSPACE);
        for (const char* c : characters)
            sdlText(c);
        sdlKey(SDLK_RETURN);
        step();
    }

    CMessageWindow* pressOK()
    {
        tapNode(layout->getCloseButton());
        step();
        return find<CMessageWindow>();
    }

    CNameEntryScene* scene = nullptr;
    CNameEntryWindow* window = nullptr;
    CNameEntryWindowLayer* layout = nullptr;
};

TEST_F(NameEntryTest, EightTypedCharactersKeepSevenAndTheConfirmedNameReachesTheSaveAndTheTalk)
{
    enterAndMeetTheGuide();
    if (HasFatalFailure())
        return;
    EXPECT_STREQ(layout->getEditBox()->getText(), "エデン") << "the save's name to start with";
    EXPECT_EQ(layout->getEditBox()->getMaxLength(), 8);

    typeName({"一", "二", "三", "四", "五", "六", "七", "八"});
    EXPECT_EQ(layout->getEnteredName(), "一二三四五六七");
    EXPECT_STREQ(layout->getEditBox()->getText(), "一二三四五六七");
    EXPECT_EQ(CSavedataUtility::sharedSavedataUser()->getName(), "エデン")
        << "not stored before the confirmation";

    CMessageWindow* confirm = pressOK();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->getPages(),
              (std::vector<std::string>{"『一二三四五六七』\n可以么？\n(※之后无法变更)"}));
    step(30);
    ASSERT_TRUE(confirm->allPagesShown());
    window->retain();
    confirm->retain();
    tapNode(confirm->getLayout()->getAddedButton());
    EXPECT_EQ(CSavedataUtility::sharedSavedataUser()->getName(), "一二三四五六七");
    // The name taken, the panel is back for its farewell: it scales out in sight, then the window goes.
    EXPECT_TRUE(layout->getWindowLayer()->isVisible());
    step(3);
    EXPECT_TRUE(layout->getWindowLayer()->isVisible());
    EXPECT_GT(layout->getWindowLayer()->getScale(), 0.0f);
    EXPECT_LT(layout->getWindowLayer()->getScale(), 1.0f);
    ASSERT_TRUE(stepUntil([&] { return window->getParent() == nullptr; }, 0.2)) << "the name window has gone";
    ASSERT_TRUE(stepUntil([&] { return confirm->getParent() == nullptr; }, 0.5));
    confirm->release();
    window->release();

    const PlayedTalk second = waitAndPlayTalk(nullptr);
    EXPECT_EQ(letters(second.speakers), "RRRR");
    ASSERT_EQ(second.texts.size(), 4u);
    EXPECT_EQ(second.texts[0], "「一二三四五六七」吗……\n真是个好名字！");
    EXPECT_NE(second.texts[1].find("一二三四五六七"), std::string::npos);

    // A white fade of 1 s to the opening.
    const double closed = now();
    ASSERT_TRUE(stepUntil([] { return dynamic_cast<COpeningScene*>(running()) != nullptr; }, 1.5));
    EXPECT_NEAR(now() - closed, 1.0, 0.06);
}

TEST_F(NameEntryTest, GivingUpKeepsTheWindowAndAnEmptyNameCannotBeConfirmed)
{
    enterAndMeetTheGuide();
    if (HasFatalFailure())
        return;

    CMessageWindow* confirm = pressOK();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->getPages().at(0), "『エデン』\n可以么？\n(※之后无法变更)")
        << "no edit: the saved name";
    step(30);
    confirm->retain();
    tapNode(confirm->getLayout()->getCancelButton());
    step(30);
    EXPECT_EQ(confirm->getParent(), nullptr);
    confirm->release();
    EXPECT_TRUE(layout->isReady());
    EXPECT_TRUE(layout->getWindowLayer()->isVisible()) << "the name window is back, its OK with it";
    EXPECT_TRUE(layout->getCloseButton()->isVisible());
    EXPECT_EQ(window->getParent(), scene);
    EXPECT_EQ(CSavedataUtility::sharedSavedataUser()->getName(), "エデン");

    typeName({});
    EXPECT_EQ(layout->getEnteredName(), "");
    EXPECT_FALSE(layout->getCloseButton()->isEnabled());
    EXPECT_EQ(pressOK(), nullptr);

    typeName({" ", " "});
    EXPECT_TRUE(layout->getCloseButton()->isEnabled()) << "spaces are a name";
    EXPECT_EQ(layout->getEnteredName(), "  ");
}

// OK pressed while the keyboard is still up takes the name as typed; the question then stands alone: the name
// window's panel gives way (its OK would be a second row of buttons, a strip of its frame a ledge of the
// question's) and the field's caret is gone with the keyboard.
TEST_F(NameEntryTest, WhileTheQuestionStandsOnlyItsButtonsShowAndTheFieldHasNoCaret)
{
    enterAndMeetTheGuide();
    if (HasFatalFailure())
        return;
    tapNode(layout->getEditBox());
    ASSERT_TRUE(layout->getEditBox()->isEditing());
    sdlText("星");
    step();
    EXPECT_TRUE(layout->getCloseButton()->isVisible());

    CMessageWindow* confirm = pressOK();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->getPages().at(0), "『エデン星』\n可以么？\n(※之后无法变更)");
    step(30);
    EXPECT_FALSE(layout->getEditBox()->isEditing());
    EXPECT_FALSE(layout->getWindowLayer()->isVisible()) << "the name window's panel beside the question";
    for (int frame = 0; frame < 90; frame += 10)
    {
        std::vector<engine::Node*> shown;
        for (engine::Node* child : layout->getEditBox()->getChildren())
        {
            bool visible = true;
            for (engine::Node* n = child; n != nullptr; n = n->getParent())
                visible = visible && n->isVisible();
            if (visible && dynamic_cast<engine::LayerColor*>(child) != nullptr)
                shown.push_back(child);
        }
        EXPECT_TRUE(shown.empty()) << "a caret in the field under the question, " << frame << " frames on";
        step(10);
    }
}

TEST_F(NameEntryTest, TouchesOutsideTheFrameReachNothingBelow)
{
    enterAndMeetTheGuide();
    if (HasFatalFailure())
        return;
    // The frame is drawn where the layout puts it (560 x 280 around (320, 380)), the screen around it is
    // bare.
    step();
    const engine::PlatformHost::Pixel inside = app->pixelAt(60, 380);
    const engine::PlatformHost::Pixel outside = app->pixelAt(320, 100);
    EXPECT_GT(int(inside.r) + int(inside.g) + int(inside.b), 60);
    EXPECT_TRUE(qxtest::PixelNear(outside, {0, 0, 0, 255}, 8));

    tapAt(engine::Vec2(320.0f, 900.0f));
    step();
    EXPECT_EQ(find<CMessageWindow>(), nullptr);
    EXPECT_FALSE(layout->getEditBox()->isEditing());
    EXPECT_TRUE(layout->isReady());
}

TEST(NameEntryCut, SevenCharactersStayAndLongerNamesAreCutWholeCharacters)
{
    struct Case
    {
        const char* name;
        const char* kept;
    };
    const Case cases[] = {
        {"", ""},
        {"一二三四五六七", "一二三四五六七"},
        {"一二三四五六七八", "一二三四五六七"},
        {"abcdefgh", "abcdefg"},
        // A character of two UTF-16 units that would straddle the cut goes whole.
        {"一二三四五六\xF0\x9F\x98\x80"
         "八",
         "一二三四五六"},
        // Fewer than 8 characters stay, however many UTF-16 units they take.
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
         "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CNameEntryWindowLayer::cutName(c.name), c.kept) << c.name;
}

} // namespace
