#include "../ui/UiTestSupport.h"

#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/text/Label.h"
#include "game/character/CMovableCharacter.h"
#include "game/savedata/CSavedataUser.h"
#include "game/talk/CTalkWindow.h"
#include "game/talk/CTalkWindowLayer.h"
#include "game/talk/TutorialMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Records the pitch of every effect besides its file.
class PitchSound : public uitest::RecordingSound
{
public:
    unsigned playSEFile(const char* file, bool loop, float pitch) override
    {
        pitches.push_back(std::string(file) + " " + std::to_string(pitch).substr(0, 3));
        return RecordingSound::playSEFile(file, loop, pitch);
    }
    int blips() const { return count(CTalkWindow::kTalkSound); }
    std::vector<std::string> pitches;
};

using State = CTalkWindow::State;

// The frame is 624 x 232 around (320, 150); its whole face is the next button.
constexpr float kFrameX = 320.0f;
constexpr float kFrameY = 150.0f;
constexpr float kAwayX = 320.0f;
constexpr float kAwayY = 800.0f;

class TalkWindowTest : public uitest::UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        if (HasFatalFailure())
            return;
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("antiAliasAtlas.plist");
        pitched = new PitchSound();
        TSingleton<CQuoraxSound>::mpInstance = pitched;
        CSavedataUtility::sharedSavedataUser()->setName("小明");
        scene = runTestScene();
    }
    void TearDown() override
    {
        if (kept != nullptr)
            kept->release();
        CSavedataUtility::setTutorialTalkPresenter(nullptr);
        TSingleton<CQuoraxSound>::mpInstance = sound;
        if (pitched != nullptr)
            pitched->release();
        UiTest::TearDown();
    }

    CTalkWindow* open(unsigned character, const std::vector<CTalkWindow::CMessageUnit>& steps)
    {
        CTalkWindow* window = CTalkWindow::createOnRunningScene();
        EXPECT_NE(window, nullptr);
        window->retain();
        kept = window;
        window->setup(character, steps, [this] { ++completions; });
        window->show(true);
        return window;
    }

    static std::vector<CTalkWindow::CMessageUnit> guideSteps()
    {
        return {{"拉米", "你好，<username>！", nullptr},
                {"拉米", "这里是神殿。", nullptr},
                {"拉米", "<username>，\n一起加油吧，<username>！", nullptr}};
    }

    // Frames until the window waits (at most `limit`).
    int typeOut(CTalkWindow* window, int limit = 200)
    {
        int n = 0;
        while (window->getState() != State::Waiting && n < limit)
        {
            frames(1);
            ++n;
        }
        return n;
    }

    uitest::TestScene* scene = nullptr;
    PitchSound* pitched = nullptr;
    CTalkWindow* kept = nullptr;
    int completions = 0;
};

TEST_F(TalkWindowTest, GuideTalkTypesAndCloses)
{
    CTalkWindow* window = open(CTalkWindow::kCharacterGuide, guideSteps());
    EXPECT_EQ(window->getParent(), scene); // no HUD here
    CTalkWindowLayer* layer = window->getLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(layer->mpSelectionLayer->isVisible());
    EXPECT_FALSE(layer->mpArrow->isVisible());
    // The placeholder was replaced once, at set-up.
    EXPECT_EQ(window->getSteps()[2].mText, "小明，\n一起加油吧，小明！");
    CSavedataUtility::sharedSavedataUser()->setName("别人");

    wait(0.1f); // the scale-in
    EXPECT_EQ(window->getState(), State::CharacterMoving);
    ASSERT_NE(window->getCharacter(), nullptr);
    EXPECT_FLOAT_EQ(window->getCharacter()->getScale(), 1.5f);
    frames(12); // the guide walks in from the left for 0.3 s
    EXPECT_EQ(window->getState(), State::CharacterMoving);
    EXPECT_EQ(pitched->blips(), 0);
    wait(0.15f);
    EXPECT_EQ(window->getState(), State::Typing);
    EXPECT_FLOAT_EQ(window->getCharacter()->getPositionX(), 64.0f);
    EXPECT_EQ(layer->getText(), "你好，小明！");
    EXPECT_EQ(layer->mpNameLabel->getString(), "拉米");

    // One character per 0.03 s (every second frame at 60 frames a second), each with the guide's blip.
    const unsigned before = window->getTypedCount();
    frames(6);
    EXPECT_EQ(window->getTypedCount() - before, 3u);
    typeOut(window);
    EXPECT_EQ(window->getTypedCount(), layer->getTextLength());
    EXPECT_EQ(static_cast<unsigned>(pitched->blips()), layer->getTextLength());
    EXPECT_EQ(pitched->pitches.back(), "se_talk2.wav 1.2");
    EXPECT_TRUE(layer->mpArrow->isVisible());

    // On a step before the last, a tap away from the frame does nothing (and reaches nothing below).
    tap(kAwayX, kAwayY);
    EXPECT_EQ(window->getNextStepIndex(), 1u);
    tap(kFrameX, kFrameY);
    EXPECT_EQ(window->getNextStepIndex(), 2u);
    EXPECT_EQ(window->getState(), State::Typing);
    EXPECT_TRUE(layer->mpArrow->isVisible()); // stays through the following steps

    // Skip: the rest of the text shows at the next tick, with one blip for the last character.
    frames(2);
    const int blips = pitched->blips();
    tap(kFrameX, kFrameY);
    tap(kFrameX, kFrameY);
    frames(2);
    EXPECT_EQ(window->getState(), State::Waiting);
    EXPECT_EQ(pitched->blips(), blips + 1);

    tap(kFrameX, kFrameY);
    EXPECT_EQ(window->getNextStepIndex(), 3u);
    typeOut(window);
    EXPECT_EQ(layer->getText(), "小明，\n一起加油吧，小明！");
    EXPECT_EQ(layer->getShownCount(), layer->getTextLength());

    // Rapid taps on the last step close the talk once.
    tap(kAwayX, kAwayY);
    tap(kAwayX, kAwayY);
    tap(kFrameX, kFrameY);
    EXPECT_FALSE(layer->mpArrow->isVisible());
    EXPECT_EQ(window->getState(), State::CharacterMoving);
    wait(0.3f);
    EXPECT_EQ(completions, 0);
    wait(0.15f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(window->getParent(), nullptr);
    wait(0.5f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TalkWindowTest, OneStepWithoutCharacterStartsAfterTheScaleIn)
{
    int stepStarts = 0;
    CTalkWindowLayer* seen = nullptr;
    std::string textAtStart;
    unsigned shownAtStart = 99;
    CTalkWindow* window = CTalkWindow::createOnRunningScene();
    kept = window;
    window->retain();
    window->setup(CTalkWindow::kCharacterNone,
                  CTalkWindow::CMessageUnit("村民", "早上好。",
                                            [&]
                                            {
                                                ++stepStarts;
                                                seen = window->getLayer();
                                                textAtStart = seen->mpTextLabel->getString();
                                                shownAtStart = seen->getShownCount();
                                            }),
                  [this] { ++completions; });
    window->setFadeVisible(false);
    EXPECT_FALSE(window->getLayer()->mpFadeLayer->isVisible());
    window->show(true);
    frames(5);
    EXPECT_EQ(stepStarts, 0);
    frames(2);
    EXPECT_EQ(stepStarts, 1);
    EXPECT_EQ(textAtStart, "早上好。");
    EXPECT_EQ(shownAtStart, 0u); // the text is set, no character shown yet
    typeOut(window);
    EXPECT_FALSE(window->getLayer()->mpArrow->isVisible()); // never in a one-step talk
    EXPECT_EQ(pitched->pitches.back(), "se_talk2.wav 0.8");
    tap(kAwayX, kAwayY); // a tap anywhere closes it
    wait(0.15f);
    EXPECT_EQ(completions, 1);
}

// The speaker's name stands right of a portrait on the frame's top left; with none there (no character, or
// the goddess in the middle of the screen) it stands over the text's first column, not adrift beside nothing.
TEST_F(TalkWindowTest, TheNameStandsBesideAPortraitElseOverTheText)
{
    struct Case
    {
        unsigned character;
        bool besidePortrait;
    };
    for (const Case& test :
         {Case{CTalkWindow::kCharacterGuide, true}, Case{CTalkWindow::kCharacterNone, false},
          Case{CTalkWindow::kCharacterGoddess, false}})
    {
        CTalkWindow* window = open(test.character, {{"拉米", "你好。", nullptr}});
        wait(4.0f); // the scale-in and any character's entry
        CTalkWindowLayer* layer = window->getLayer();
        ASSERT_EQ(layer->mpNameLabel->getString(), "拉米") << test.character;
        const float textX = layer->mpTextLabel->getPositionX();
        if (test.besidePortrait)
        {
            const float portraitRight = window->getCharacter()->getBoundingBox().getMaxX();
            EXPECT_GE(layer->mpNameLabel->getPositionX(), portraitRight) << test.character;
        }
        else
        {
            EXPECT_FLOAT_EQ(layer->mpNameLabel->getPositionX(), textX) << test.character;
        }
        window->removeFromParent();
        kept->release();
        kept = nullptr;
    }
}

TEST_F(TalkWindowTest, GoddessDescendsBeforeSpeaking)
{
    CTalkWindow* window = open(CTalkWindow::kCharacterGoddess, {{"女神", "呵呵。", nullptr}});
    wait(0.1f);
    ASSERT_NE(window->getCharacter(), nullptr);
    EXPECT_NE(window->getCharacter()->getChildByTag(CTalkWindow::kHaloTag), nullptr);
    wait(2.0f);
    EXPECT_EQ(window->getState(), State::CharacterMoving);
    wait(0.25f);
    EXPECT_NE(window->getState(), State::CharacterMoving);
    typeOut(window);
    EXPECT_EQ(pitched->pitches.back(), "se_talk2.wav 1.0");
    tap(kFrameX, kFrameY);
    wait(1.9f);
    EXPECT_EQ(completions, 0);
    wait(0.2f);
    EXPECT_EQ(completions, 1);
}

// The text is laid out once; typing reveals its letters one by one.
TEST_F(TalkWindowTest, TypedLettersAppearOneByOne)
{
    CTalkWindow* window = open(CTalkWindow::kCharacterNone, {{"拉米", "再生世界吧再生世界吧", nullptr}});
    CTalkWindowLayer* layer = window->getLayer();
    window->setFadeVisible(false);
    auto inked = [this]
    {
        // Dark text pixels in the frame's text area.
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(app->readPixels(32, 80, 580, 120, pixels));
        int n = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        {
            n += (pixels[i] < 120 && pixels[i + 1] < 90 && pixels[i + 2] < 80) ? 1 : 0;
        }
        return n;
    };
    wait(0.1f);
    ASSERT_EQ(window->getState(), State::Typing);
    window->unscheduleUpdate(); // the test types by hand
    layer->setTextCount(0);
    frames(1);
    EXPECT_EQ(inked(), 0);
    layer->setTextCount(3);
    frames(1);
    const int three = inked();
    EXPECT_GT(three, 0);
    layer->setTextCount(10);
    frames(1);
    const int all = inked();
    EXPECT_GT(all, three * 2);
}

TEST_F(TalkWindowTest, AStepAfterAnotherDrawsItsTextAsItDoesAlone)
{
    // The letters typed in one step come back for the next with the next text's places and quads: a step
    // whose line break sits elsewhere draws exactly what it draws when it comes first.
    const CTalkWindow::CMessageUnit second{"拉米", "你好，\n这里是神殿。", nullptr};
    auto textArea = [this]
    {
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(app->readPixels(32, 80, 580, 120, pixels));
        return pixels;
    };
    CTalkWindow* alone = open(CTalkWindow::kCharacterNone, {second});
    alone->setFadeVisible(false);
    typeOut(alone);
    frames(1);
    const std::vector<uint8_t> expected = textArea();
    alone->removeFromParent();
    kept->release();
    kept = nullptr;

    CTalkWindow* window =
        open(CTalkWindow::kCharacterNone, {{"拉米", "再生世界吧再生世界吧再生", nullptr}, second});
    window->setFadeVisible(false);
    typeOut(window);
    tap(kFrameX, kFrameY);
    ASSERT_EQ(window->getNextStepIndex(), 2u);
    typeOut(window);
    frames(1);
    EXPECT_TRUE(textArea() == expected);
}

TEST_F(TalkWindowTest, SpeakerKinds)
{
    EXPECT_EQ(CTalkWindow::speakerKindOf("拉米"), CTalkWindow::SpeakerKind::Guide);
    EXPECT_EQ(CTalkWindow::speakerKindOf("？？？"), CTalkWindow::SpeakerKind::Guide);
    EXPECT_EQ(CTalkWindow::speakerKindOf("女神"), CTalkWindow::SpeakerKind::Goddess);
    EXPECT_EQ(CTalkWindow::speakerKindOf("???"), CTalkWindow::SpeakerKind::Other);
}

TEST_F(TalkWindowTest, TutorialTalkPlaysOnce)
{
    CTutorialTalkPresenter::install();
    CSavedataUtility* save = CSavedataUtility::sharedInstance();
    int closed = 0;
    EXPECT_TRUE(save->showTutorialTalk(26, [&closed] { ++closed; }));
    EXPECT_FALSE(save->showTutorialTalk(26, [&closed] { ++closed; }));
    EXPECT_TRUE(CSavedataUtility::sharedSavedataUser()->isTutorialFlag(26));
    EXPECT_TRUE(
        CSavedataUtility::sharedSavedataUser()->isTutorialFlag(25)); // its pointer is never needed now
    EXPECT_FALSE(save->showTutorialTalk(25));
    CTalkWindow* window = nullptr;
    int windows = 0;
    for (engine::Node* child : scene->getChildren())
    {
        if (auto* talk = dynamic_cast<CTalkWindow*>(child))
        {
            window = talk;
            ++windows;
        }
    }
    ASSERT_EQ(windows, 1);
    EXPECT_EQ(window->getSteps().size(), 6u);
    EXPECT_TRUE(window->getLayer()->mpFadeLayer->isVisible());
    for (const CTalkWindow::CMessageUnit& step : window->getSteps())
    {
        EXPECT_EQ(step.mSpeaker, "拉米");
        EXPECT_EQ(step.mText.find("<username>"), std::string::npos);
        EXPECT_FALSE(step.mCallback);
    }
    EXPECT_EQ(closed, 0);

    // Talks without a character keep the backdrop hidden.
    EXPECT_TRUE(save->showTutorialTalk(1));
    EXPECT_TRUE(getTutorialMessages(43).empty());
    EXPECT_EQ(getTutorialMessages(6).size(), 11u);
}

} // namespace
