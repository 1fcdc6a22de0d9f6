#include "UiTestSupport.h"

#include "engine/controls/ControlButton.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "game/ui/CMessageWindow.h"

#include <gtest/gtest.h>

namespace
{

// The layout's panel is 560 x 360 in the middle of the screen; the button row stands 64 points above its
// bottom edge.
constexpr float kInsideX = 320.0f;
constexpr float kInsideY = 560.0f;
constexpr float kOutsideX = 320.0f;
constexpr float kOutsideY = 100.0f;
constexpr float kButtonY = 300.0f + 64.0f;

class MessageWindowTest : public uitest::UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        if (HasFatalFailure())
            return;
        scene = runTestScene();
    }

    // A window on the running scene, kept by the test so it can be checked after it closed.
    CMessageWindow* open(const std::vector<std::string>& pages, bool added)
    {
        CMessageWindow* window = CMessageWindow::createOnRunningScene();
        EXPECT_NE(window, nullptr);
        window->retain();
        kept = window;
        window->setMessages(pages, "关闭", [this] { ++cancels; });
        if (added)
        {
            window->setAddedButton("前往", [this] { ++adds; });
        }
        window->show(true);
        return window;
    }

    void TearDown() override
    {
        if (kept != nullptr)
        {
            kept->release();
        }
        UiTest::TearDown();
    }

    // Pixels of the text's colour (dark brown) in a rectangle.
    int countDark(int x, int y, int w, int h)
    {
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(app->readPixels(x, y, w, h, pixels));
        int n = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        {
            n += (pixels[i] < 140 && pixels[i + 1] < 110 && pixels[i + 2] < 80 && pixels[i] > 40) ? 1 : 0;
        }
        return n;
    }

    static std::string text(CMessageWindow* window)
    {
        return window->getLayout()->getTextLabel()->getString();
    }

    uitest::TestScene* scene = nullptr;
    CMessageWindow* kept = nullptr;
    int cancels = 0;
    int adds = 0;
};

TEST_F(MessageWindowTest, ThreePagesTurnOnTapsThenTheButtonsPopInAtTheirOffsets)
{
    CMessageWindow* window = open({"第一页", "第二页", "第三页"}, true);
    CMessageWindowLayer* layout = window->getLayout();
    EXPECT_EQ(window->getParent(), scene);
    wait(0.15f);
    EXPECT_EQ(text(window), "第一页");
    EXPECT_TRUE(layout->getArrow()->isVisible());
    EXPECT_GT(layout->getArrow()->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(layout->getButtonNode()->isVisible());

    // Taps outside the panel are swallowed while pages remain.
    tap(kOutsideX, kOutsideY);
    frames(1);
    EXPECT_EQ(text(window), "第一页");
    EXPECT_EQ(cancels, 0);

    tap(kInsideX, kInsideY);
    frames(1);
    EXPECT_EQ(text(window), "第二页");
    EXPECT_TRUE(layout->getArrow()->isVisible());
    tap(kInsideX, kInsideY);
    frames(1);
    EXPECT_EQ(text(window), "第三页");
    EXPECT_FALSE(layout->getArrow()->isVisible());
    EXPECT_TRUE(layout->getButtonNode()->isVisible());
    EXPECT_FLOAT_EQ(layout->getCancelButton()->getPositionX(), -CMessageWindow::kButtonOffset);
    EXPECT_FLOAT_EQ(layout->getAddedButton()->getPositionX(), CMessageWindow::kButtonOffset);
    EXPECT_TRUE(layout->getAddedButton()->isVisible());
    // Several pages: the buttons pop in.
    EXPECT_LT(layout->getCancelButton()->getScale(), 1.0f);
    wait(0.15f);
    EXPECT_FLOAT_EQ(layout->getCancelButton()->getScale(), 1.0f);

    // A tap inside the panel after the last page does nothing.
    tap(kInsideX, kInsideY);
    frames(1);
    EXPECT_EQ(cancels + adds, 0);
    EXPECT_EQ(window->getParent(), scene);
}

TEST_F(MessageWindowTest, OnePageShowsACentredCancelAtOnceWithoutArrow)
{
    CMessageWindow* window = open({"只有一页"}, false);
    CMessageWindowLayer* layout = window->getLayout();
    wait(0.15f);
    EXPECT_FALSE(layout->getArrow()->isVisible());
    EXPECT_TRUE(layout->getButtonNode()->isVisible());
    EXPECT_FLOAT_EQ(layout->getCancelButton()->getPositionX(), 0.0f);
    EXPECT_FLOAT_EQ(layout->getCancelButton()->getScale(), 1.0f);
    EXPECT_FALSE(layout->getAddedButton()->isVisible());
    EXPECT_EQ(layout->getCancelButton()->getTitleForState(engine::extension::Control::State::NORMAL), "关闭");
}

// Each button runs its callback once, even when pressed twice during the closing animation.
TEST_F(MessageWindowTest, ButtonsCallTheirCallbacksOnceOnADoubleTap)
{
    struct Case
    {
        float x;
        int cancels;
        int adds;
    };
    for (const Case& c : {Case{320.0f - CMessageWindow::kButtonOffset, 1, 0},
                          Case{320.0f + CMessageWindow::kButtonOffset, 0, 1}})
    {
        SCOPED_TRACE(c.x);
        cancels = adds = 0;
        if (kept != nullptr)
        {
            kept->release();
        }
        CMessageWindow* window = open({"确定吗？"}, true);
        wait(0.15f);
        tap(c.x, kButtonY);
        tap(c.x, kButtonY);
        frames(2);
        tap(c.x, kButtonY);
        EXPECT_EQ(cancels, c.cancels);
        EXPECT_EQ(adds, c.adds);
        wait(0.15f);
        EXPECT_EQ(window->getParent(), nullptr);
        EXPECT_EQ(cancels, c.cancels);
        EXPECT_EQ(adds, c.adds);
    }
}

TEST_F(MessageWindowTest, TapOutsideAfterTheLastPageCancelsOnce)
{
    CMessageWindow* window = open({"一", "二"}, false);
    wait(0.15f);
    tap(kInsideX, kInsideY);
    frames(1);
    tap(kOutsideX, kOutsideY);
    tap(kOutsideX, kOutsideY);
    frames(1);
    EXPECT_EQ(cancels, 1);
    wait(0.15f);
    EXPECT_EQ(window->getParent(), nullptr);
    EXPECT_EQ(cancels, 1);
}

TEST_F(MessageWindowTest, ShowMessageHasAnOkButtonThatOnlyCloses)
{
    CMessageWindow* window = CMessageWindow::showMessage("道具已满。");
    ASSERT_NE(window, nullptr);
    window->retain();
    kept = window;
    wait(0.15f);
    EXPECT_EQ(text(window), "道具已满。");
    EXPECT_EQ(
        window->getLayout()->getCancelButton()->getTitleForState(engine::extension::Control::State::NORMAL),
        "OK");
    tap(320.0f, kButtonY);
    wait(0.15f);
    EXPECT_EQ(window->getParent(), nullptr);
}

// A callback may open the next window while the first one is still closing.
TEST_F(MessageWindowTest, CallbackMayOpenAnotherWindow)
{
    CMessageWindow* second = nullptr;
    CMessageWindow* first = CMessageWindow::createOnRunningScene();
    first->setMessage("第一个", "OK", [&second] { second = CMessageWindow::showMessage("第二个"); });
    first->show(false);
    frames(1);
    tap(320.0f, kButtonY);
    ASSERT_NE(second, nullptr);
    second->retain();
    kept = second;
    wait(0.3f);
    EXPECT_EQ(second->getParent(), scene);
    EXPECT_EQ(text(second), "第二个");
}

TEST_F(MessageWindowTest, WithoutPagesShowsAnEmptyTextAndItsButtons)
{
    CMessageWindow* window = open({}, false);
    wait(0.15f);
    EXPECT_EQ(text(window), "");
    EXPECT_TRUE(window->getLayout()->getButtonNode()->isVisible());
}

// The rendered window: the panel's frame and the page's text where the layout puts them.
TEST_F(MessageWindowTest, RendersThePanelAndItsText)
{
    open({"测试文字测试文字"}, false);
    wait(0.2f);
    const auto background = app->pixelAt(320, 150);
    // Inside the panel, away from text and buttons.
    const auto panel = app->pixelAt(320, 440);
    // The window's shade over the cleared screen: black (its alpha is what the blend leaves, never shown).
    EXPECT_TRUE(qxtest::PixelNear(background, {0, 0, 0, background.a}, 8));
    EXPECT_FALSE(qxtest::PixelNear(panel, background, 8));
    // The panel's edge: its dark outline one point inside the layout's rectangle (x 40..600, y 300..660).
    EXPECT_FALSE(qxtest::PixelNear(app->pixelAt(320, 661), panel, 8));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(320, 680), background, 8));
    // The text's dark strokes in the label's first line (it hangs from 32 points below the panel's top); the
    // second line's band below it is empty.
    EXPECT_GT(countDark(80, 600, 400, 24), 50);
    EXPECT_EQ(countDark(80, 480, 400, 24), 0);
}

} // namespace
