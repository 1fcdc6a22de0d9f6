/*
 * Drives a button with simulated touches and direct setter calls, then checks its state, size,
 * children, drawn colour and the events it sent. Backgrounds are single solid colours, so one
 * pixel tells which state is on screen, but a frame has to be stepped before that pixel is read.
 * Events reach a recorder that appends its name and the numeric event bit to a log, so "R:1"
 * followed by "R:32" is a press and a lift inside. Tests about layout or titles mostly use a
 * button that is never shown, since those results are available at once.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/actions/ActionManager.h"
#include "engine/controls/ControlButton.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/text/Label.h"
#include "engine/widgets/Scale9Sprite.h"
#include "tests/engine/controls/ControlsTestSupport.h"

using namespace engine;
using namespace engine::extension;
using controlstest::Log;
using controlstest::Recorder;
using engine::ui::Scale9Sprite;
using Pixel = PlatformHost::Pixel;
using ET = Control::EventType;
using State = Control::State;

namespace
{

// Fills an opaque RGBA image, four bytes per pixel, so the default size of 12 needs 12 * 12 * 4 =
// 576 bytes. The texture is returned autoreleased, so whoever receives it must retain it before
// the pool drains.
Texture2D* solidTexture(uint8_t r, uint8_t g, uint8_t b, int size = 12)
{
    std::vector<uint8_t> data(static_cast<size_t>(size * size * 4));
    for (size_t i = 0; i < data.size(); i += 4)
    {
        data[i] = r;
        data[i + 1] = g;
        data[i + 2] = b;
        data[i + 3] = 255;
    }
    auto* texture = new Texture2D();
    texture->initWithData(data.data(), static_cast<ssize_t>(data.size()), Texture2D::PixelFormat::RGBA8888,
                          size, size, Size(static_cast<float>(size), static_cast<float>(size)));
    // Nearest-texel sampling keeps the colour exact when the small image is stretched over a large
    // button.
    texture->setAliasTexParameters();
    texture->autorelease();
    return texture;
}

Scale9Sprite* solidBackground(uint8_t r, uint8_t g, uint8_t b)
{
    // The 12 x 12 rectangle covers the whole texture only while it matches the default size of
    // solidTexture. Change the two together.
    return Scale9Sprite::createWithSpriteFrame(
        SpriteFrame::createWithTexture(solidTexture(r, g, b), Rect(0, 0, 12, 12)));
}

// A stand-in title of a fixed size (30 x 20), so sizes do not hang on a font.
class BoxLabel : public Node, public LabelProtocol
{
public:
    static BoxLabel* create(float width, float height)
    {
        auto* label = new BoxLabel();
        label->setContentSize(Size(width, height));
        label->autorelease();
        return label;
    }
    // Only the text is stored and the content size stays as created, so a new title cannot alter
    // the layout a test has worked out.
    void setString(const std::string& text) override { _text = text; }
    const std::string& getString() const override { return _text; }

private:
    std::string _text;
};

class ControlButtonTest : public controlstest::ControlsTest
{
protected:
    // A 100 x 40 red button (green while pressed) centred at (100, 100), recording every event.
    ControlButton* showButton(bool withHighlightBackground = true)
    {
        ControlButton* button = ControlButton::create(BoxLabel::create(30, 20), solidBackground(255, 0, 0));
        if (withHighlightBackground)
        {
            // Green instead of red lets a pixel test tell the pressed look from the normal one.
            button->setBackgroundSpriteForState(solidBackground(0, 255, 0), State::HIGHLIGHTED);
        }
        button->setPreferredSize(Size(100, 40));
        button->setPosition(100, 100);
        // 0x1ff sets the nine lowest bits, so the recorder is registered for event values 1, 2, 4
        // and so on up to 256.
        button->addTargetWithActionForControlEvents(&recorder, Recorder::event(), static_cast<ET>(0x1ff));
        show(button);
        return button;
    }

    // Must stay declared before the recorder, which is given this log when it is constructed.
    // Members are initialised in declaration order.
    Log log;
    Recorder recorder{"R", log};
};

TEST_F(ControlButtonTest, TheBackgroundFitsTheTitlePlusMarginsUnlessAPreferredSizeIsSet)
{
    ControlButton* button = ControlButton::create(BoxLabel::create(30, 20), solidBackground(255, 0, 0));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->doesAdjustBackgroundImage());
    // The 30 x 20 title grows by 16 and 4, which is a default margin of 8 on the left and right
    // and 2 at the top and bottom.
    EXPECT_EQ(button->getBackgroundSprite()->getContentSize(), Size(46, 24));
    EXPECT_EQ(button->getContentSize(), Size(46, 24));

    // A full preferred size replaces both the title size and the margins.
    button->setPreferredSize(Size(200, 80));
    EXPECT_EQ(button->getBackgroundSprite()->getContentSize(), Size(200, 80));
    EXPECT_EQ(button->getContentSize(), Size(200, 80));
    button->setTitleLabelForState(BoxLabel::create(300, 20), State::NORMAL);
    EXPECT_EQ(button->getBackgroundSprite()->getContentSize(), Size(200, 80)); // whatever the title
    // The 300-wide title sticks out of the 200-wide background, so the width comes from the title
    // and the height of 80 from the background.
    EXPECT_EQ(button->getContentSize(), Size(300, 80));                        // the union of both

    button->setTitleLabelForState(BoxLabel::create(30, 20), State::NORMAL);
    // A zero in one dimension leaves that dimension to the title, without margins: the width is
    // 30, not 46.
    button->setPreferredSize(Size(0, 80));
    EXPECT_EQ(button->getBackgroundSprite()->getContentSize(), Size(30, 80)); // width follows the bare title

    // Zero in both dimensions clears the preference, and the title-plus-margins size returns.
    button->setPreferredSize(Size::ZERO);
    EXPECT_EQ(button->getBackgroundSprite()->getContentSize(), Size(46, 24));

    button->setMargins(20, 10);
    // Margins count on both sides: 30 + 2 * 20 = 70 and 20 + 2 * 10 = 40.
    EXPECT_EQ(button->getContentSize(), Size(70, 40));
}

TEST_F(ControlButtonTest, ABackgroundAddedLaterTakesThePreferredSize)
{
    ControlButton* button = ControlButton::create(BoxLabel::create(30, 20), solidBackground(255, 0, 0));
    button->setPreferredSize(Size(120, 50));
    Scale9Sprite* disabled = solidBackground(0, 0, 255);
    button->setBackgroundSpriteForState(disabled, State::DISABLED);
    // The button is still in its normal state, so a background is sized when it is added and not
    // when it is first shown.
    EXPECT_EQ(disabled->getContentSize(), Size(120, 50));
    EXPECT_EQ(disabled->getPreferredSize(), Size(120, 50));
}

TEST_F(ControlButtonTest, PressingShowsTheHighlightedLookAndLiftingRestoresTheNormalOne)
{
    ControlButton* button = showButton();
    app->stepFrames(1);
    // The title is a plain node that draws nothing, so the pixel at the centre shows the
    // background behind it.
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(100, 100), Pixel{255, 0, 0, 255}));

    down(100, 100);
    EXPECT_EQ(button->getState(), State::HIGHLIGHTED);
    EXPECT_TRUE(button->isPushed());
    app->stepFrames(1);
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(100, 100), Pixel{0, 255, 0, 255}));

    up(100, 100);
    EXPECT_EQ(button->getState(), State::NORMAL);
    EXPECT_FALSE(button->isPushed());
    app->stepFrames(1);
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(100, 100), Pixel{255, 0, 0, 255}));
    // The recorder listens to all nine event bits, so this also proves that no drag or cancel
    // event slipped in between.
    EXPECT_EQ(log, (Log{"R:1", "R:32"}));
}

TEST_F(ControlButtonTest, WithoutAHighlightedBackgroundThePressedButtonKeepsTheNormalOne)
{
    ControlButton* button = showButton(false);
    down(100, 100);
    // The lookup for the pressed state falls back to the normal sprite, so the button is never
    // left without a background.
    EXPECT_EQ(button->getBackgroundSprite(), button->getBackgroundSpriteForState(State::NORMAL));
    app->stepFrames(1);
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(100, 100), Pixel{255, 0, 0, 255}));
    up(100, 100);
}

TEST_F(ControlButtonTest, DraggingOutAndBackSendsTheDragEventsAndLiftingOutsideIsNotAPush)
{
    ControlButton* button = showButton();
    // The button covers x from 50 to 150 and y from 80 to 120, and zooming to 1.1 widens that only
    // to 45 to 155. The points at x 250 and 260 are therefore well outside at either scale.
    down(100, 100);
    move(110, 105); // inside
    move(250, 300); // out
    move(260, 300); // still out
    move(100, 100); // back in
    move(260, 300); // out again
    up(260, 300);
    // In order: press, drag inside, leave, drag outside, enter, leave, lift outside. A move that
    // crosses the edge sends the enter or leave event in place of a plain drag, so six touch steps
    // after the press give six entries.
    EXPECT_EQ(log, (Log{"R:1", "R:2", "R:16", "R:4", "R:8", "R:16", "R:64"}));
    EXPECT_EQ(button->getState(), State::NORMAL);
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(ControlButtonTest, ACancelledTouchSendsCancelAndLeavesTheButtonUnpressedAtItsSize)
{
    ControlButton* button = showButton();
    down(100, 100);
    app->stepFrames(10);
    // The zoom is animated, so the test needs enough frames for it to finish, and it compares with
    // a tolerance.
    EXPECT_NEAR(button->getScale(), 1.1f, 1e-4);
    cancel(100, 100);
    app->stepFrames(10);
    // A cancel sends 128 alone, with neither of the lift events (32 or 64), so a handler waiting
    // for a lift does not fire.
    EXPECT_EQ(log, (Log{"R:1", "R:128"}));
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FALSE(button->isPushed());
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
}

TEST_F(ControlButtonTest, ZoomFollowsTheHighlightOnlyWhenAskedTo)
{
    ControlButton* button = showButton();
    down(100, 100);
    app->stepFrames(10);
    EXPECT_NEAR(button->getScale(), 1.1f, 1e-4);
    // The zoom is tied to the highlight, not to the finger being down, so leaving the button
    // undoes it while the touch goes on.
    move(250, 300); // sliding out shrinks it back
    app->stepFrames(10);
    EXPECT_NEAR(button->getScale(), 1.0f, 1e-4);
    up(250, 300);

    // The flag is changed between touches, once the button is back at its normal scale, so the
    // next press starts from 1.0.
    button->setZoomOnTouchDown(false);
    down(100, 100);
    app->stepFrames(10);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    up(100, 100);
}

TEST_F(ControlButtonTest, HighlightingAButtonOutsideTheSceneScalesItAtOnce)
{
    ControlButton* button = ControlButton::create(BoxLabel::create(30, 20), solidBackground(255, 0, 0));
    // Actions do not advance on a node outside a running scene, so a scale action would leave the
    // button at 1.0. The scale has to be set directly, and no action may be left waiting.
    button->setHighlighted(true);
    EXPECT_FLOAT_EQ(button->getScale(), 1.1f);
    EXPECT_EQ(button->getNumberOfRunningActions(), 0u);
    button->setHighlighted(false);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
}

TEST_F(ControlButtonTest, HiddenOrDisabledButtonsRefuseTouches)
{
    struct Case
    {
        const char* what;
        bool hideParent;
        bool hideButton;
        bool disable;
    };
    const Case cases[] = {
        {"invisible parent", true, false, false},
        {"invisible button", false, true, false},
        {"disabled", false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        log.clear();
        Node* parent = Node::create();
        show(parent);
        ControlButton* button = ControlButton::create(BoxLabel::create(30, 20), solidBackground(255, 0, 0));
        button->setPreferredSize(Size(100, 40));
        button->setPosition(100, 100);
        // Listening to every event means that even a lone press would show up in the log and fail
        // the case.
        button->addTargetWithActionForControlEvents(&recorder, Recorder::event(), static_cast<ET>(0x1ff));
        show(button, parent);
        parent->setVisible(!c.hideParent);
        button->setVisible(!c.hideButton);
        button->setEnabled(!c.disable);
        down(100, 100);
        up(100, 100);
        EXPECT_TRUE(log.empty());
        // The button of this round has to leave the scene, or it would still be lying under the
        // touches of the next one.
        parent->removeFromParent();
    }
}

TEST_F(ControlButtonTest, TitlesAndColoursFallBackToTheNormalState)
{
    ControlButton* button = ControlButton::create(BoxLabel::create(30, 20), solidBackground(255, 0, 0));
    button->setTitleForState("OK", State::NORMAL);
    button->setTitleColorForState(Color3B(10, 20, 30), State::NORMAL);
    for (State state : {State::NORMAL, State::HIGHLIGHTED, State::DISABLED})
    {
        EXPECT_EQ(button->getTitleForState(state), "OK");
        EXPECT_EQ(button->getTitleColorForState(state), Color3B(10, 20, 30));
    }
    // The pointer is kept because the disabled state has no label of its own. The same object
    // should later show that state's title.
    auto* label = dynamic_cast<LabelProtocol*>(button->getTitleLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "OK");
    EXPECT_EQ(button->getTitleLabel()->getColor(), Color3B(10, 20, 30));

    button->setTitleForState("Off", State::DISABLED);
    button->setEnabled(false);
    EXPECT_EQ(button->getCurrentTitle(), "Off");
    EXPECT_EQ(label->getString(), "Off");          // the normal label is shared with the disabled state
    button->setTitleForState("", State::DISABLED); // an empty title falls back again
    EXPECT_EQ(button->getTitleForState(State::DISABLED), "OK");
    EXPECT_EQ(button->getCurrentTitle(), "OK");

    ControlButton* bare = ControlButton::create();
    ASSERT_NE(bare, nullptr);
    // With no title set even for the normal state, the fallback ends in an empty string.
    EXPECT_EQ(bare->getTitleForState(State::HIGHLIGHTED), "");
}

TEST_F(ControlButtonTest, EachStateShowsItsOwnLabelAndBackgroundWhenItHasThem)
{
    ControlButton* button = ControlButton::create(BoxLabel::create(30, 20), solidBackground(255, 0, 0));
    Node* normalLabel = button->getTitleLabel();
    BoxLabel* disabledLabel = BoxLabel::create(50, 20);
    Scale9Sprite* disabledBackground = solidBackground(0, 0, 255);
    button->setTitleLabelForState(disabledLabel, State::DISABLED);
    button->setBackgroundSpriteForState(disabledBackground, State::DISABLED);
    // A label for a state that is not current becomes a child at once but stays hidden until that
    // state is entered.
    EXPECT_FALSE(disabledLabel->isVisible());
    EXPECT_EQ(disabledLabel->getParent(), button);

    button->setEnabled(false);
    EXPECT_EQ(button->getState(), State::DISABLED);
    EXPECT_EQ(button->getTitleLabel(), disabledLabel);
    EXPECT_EQ(button->getBackgroundSprite(), disabledBackground);
    EXPECT_TRUE(disabledLabel->isVisible());
    EXPECT_FALSE(normalLabel->isVisible());
    // Size follows the label now shown: 50 + 2 * 8 = 66 wide and 20 + 2 * 2 = 24 high.
    EXPECT_EQ(button->getContentSize(), Size(66, 24));

    // Unhighlighting sets the state to normal even while disabled; enabling settles it again.
    button->setHighlighted(false);
    EXPECT_EQ(button->getState(), State::NORMAL);
    // The button is already disabled, yet the call must not return early as "no change", because
    // it is what brings the state back from normal to disabled.
    button->setEnabled(false);
    EXPECT_EQ(button->getState(), State::DISABLED);
    button->setEnabled(true);
    EXPECT_EQ(button->getTitleLabel(), normalLabel);
    EXPECT_TRUE(normalLabel->isVisible());
    EXPECT_FALSE(disabledLabel->isVisible());
}

TEST_F(ControlButtonTest, TheLabelAnchorPointReachesTheLabelOfEveryStateShown)
{
    ControlButton* button = ControlButton::create(BoxLabel::create(30, 20), solidBackground(255, 0, 0));
    BoxLabel* pressedLabel = BoxLabel::create(30, 20);
    button->setTitleLabelForState(pressedLabel, State::HIGHLIGHTED);
    button->setLabelAnchorPoint(Vec2(0, 0.5f));
    EXPECT_EQ(button->getTitleLabel()->getAnchorPoint(), Vec2(0, 0.5f));
    // The pressed label existed before the anchor was set, but the anchor is checked on it only
    // once its state is showing.
    button->setHighlighted(true);
    EXPECT_EQ(button->getTitleLabel(), pressedLabel);
    EXPECT_EQ(pressedLabel->getAnchorPoint(), Vec2(0, 0.5f));
}

TEST_F(ControlButtonTest, ReplacingAStatesLabelOrBackgroundRemovesTheOldChild)
{
    ControlButton* button = ControlButton::create(BoxLabel::create(30, 20), solidBackground(255, 0, 0));
    Scale9Sprite* first = solidBackground(0, 255, 0);
    button->setBackgroundSpriteForState(first, State::HIGHLIGHTED);
    // An unchanged count after the swap means that the old background left as the new one came in.
    const size_t children = button->getChildrenCount();
    button->setBackgroundSpriteForState(solidBackground(0, 0, 255), State::HIGHLIGHTED);
    EXPECT_EQ(button->getChildrenCount(), children);
    // The old sprite is no longer a child here, and only the autorelease pool can be keeping it
    // alive. Stepping a frame before this check could free it.
    EXPECT_EQ(first->getParent(), nullptr);
    // The same node again for its own state stays a child.
    Node* label = button->getTitleLabelForState(State::NORMAL);
    // Removing the old child before looking at the new one could release the very node being set,
    // so the same-node case needs its own path.
    button->setTitleLabelForState(label, State::NORMAL);
    EXPECT_EQ(label->getParent(), button);
    EXPECT_EQ(button->getTitleLabel(), label);
}

TEST_F(ControlButtonTest, SystemFontTitlesPerState)
{
    ControlButton* button = ControlButton::create("Go", "Helvetica", 20);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getTitleTTFForState(State::NORMAL), "Helvetica");
    EXPECT_FLOAT_EQ(button->getTitleTTFSizeForState(State::NORMAL), 20);
    button->setTitleTTFForState("Arial", State::HIGHLIGHTED);
    EXPECT_EQ(button->getTitleTTFForState(State::HIGHLIGHTED), "Arial");
    // The highlighted state gets a label of its own here, with a default size of 12. Only the text
    // "Go" comes from the normal state, not its size of 20.
    EXPECT_FLOAT_EQ(button->getTitleTTFSizeForState(State::HIGHLIGHTED), 12);
    button->setTitleTTFSizeForState(24, State::HIGHLIGHTED);
    EXPECT_FLOAT_EQ(button->getTitleTTFSizeForState(State::HIGHLIGHTED), 24);
    auto* label = dynamic_cast<Label*>(button->getTitleLabelForState(State::HIGHLIGHTED));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "Go");
    // The two default side margins alone make 16, so anything wider shows that the text itself was
    // measured.
    EXPECT_GT(button->getContentSize().width, 16);

    // Not a Label: no font to report.
    button->setTitleLabelForState(BoxLabel::create(10, 10), State::DISABLED);
    EXPECT_EQ(button->getTitleTTFForState(State::DISABLED), "");
    EXPECT_FLOAT_EQ(button->getTitleTTFSizeForState(State::DISABLED), 0);
    EXPECT_EQ(button->getTitleBMFontForState(State::DISABLED), "");
    // A missing bitmap font changes nothing.
    button->setTitleBMFontForState("no/such/font.fnt", State::DISABLED);
    EXPECT_NE(dynamic_cast<BoxLabel*>(button->getTitleLabelForState(State::DISABLED)), nullptr);
}

TEST_F(ControlButtonTest, BitmapFontTitlesPerState)
{
    const std::string font = std::string(QX_TEST_FIXTURES) + "/text/tiny.fnt";
    ControlButton* button = ControlButton::create("A", "Helvetica", 20);
    button->setTitleBMFontForState(font, State::HIGHLIGHTED);
    EXPECT_EQ(button->getTitleBMFontForState(State::HIGHLIGHTED), font);
    // Setting a bitmap font for one state leaves the normal label with its system font.
    EXPECT_EQ(button->getTitleBMFontForState(State::NORMAL), "");
    auto* label = dynamic_cast<Label*>(button->getTitleLabelForState(State::HIGHLIGHTED));
    ASSERT_NE(label, nullptr);
    // The new label starts with the title its state was already showing, which was the normal
    // state's "A".
    EXPECT_EQ(label->getString(), "A");
    button->setHighlighted(true);
    EXPECT_EQ(button->getTitleLabel(), label);
    EXPECT_TRUE(label->isVisible());
}

TEST_F(ControlButtonTest, ColourAndOpacityReachEveryStatesTitleAndBackground)
{
    ControlButton* button = ControlButton::create(BoxLabel::create(30, 20), solidBackground(255, 0, 0));
    Scale9Sprite* pressed = solidBackground(0, 255, 0);
    button->setBackgroundSpriteForState(pressed, State::HIGHLIGHTED);
    button->setColor(Color3B(127, 127, 127));
    button->setOpacity(100);
    // The pressed background is hidden at this point, so colour and opacity must go to the sprites
    // of all states, not just the current one.
    EXPECT_EQ(pressed->getColor(), Color3B(127, 127, 127));
    EXPECT_EQ(pressed->getOpacity(), 100);
    EXPECT_EQ(button->getTitleLabel()->getOpacity(), 100);
    // The slice is what gets drawn, so its displayed colour shows that the tint travels down
    // inside the nine-part sprite.
    EXPECT_EQ(pressed->getCenterSlice()->getDisplayedColor(), Color3B(127, 127, 127));
}

TEST_F(ControlButtonTest, ANonLabelTitleAndAMissingBackgroundDoNotBreakTheButton)
{
    // A plain Node does not implement LabelProtocol and there is no sprite to resize. The calls
    // below therefore have to cope with a failed cast and a null background.
    ControlButton* button = ControlButton::create(Node::create(), nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getBackgroundSprite(), nullptr);
    EXPECT_EQ(button->getTitleForState(State::NORMAL), "");
    button->setPreferredSize(Size(10, 10));
    button->setTitleForState("x", State::NORMAL);
    show(button);
    down(0, 0);
    up(0, 0);
}

TEST_F(ControlButtonTest, AButtonRemovedByItsOwnHandlerSurvivesTheTouch)
{
    // Removes the sender from its parent while the button is still sending the event. The scene's
    // reference goes away in the middle of the call, so the button must be kept alive until its
    // touch handling has returned.
    struct Closer : Ref
    {
        void close(Ref* sender, Control::EventType) { static_cast<Node*>(sender)->removeFromParent(); }
    } closer;
    ControlButton* button = showButton();
    button->addTargetWithActionForControlEvents(&closer, controlHandler(&Closer::close), ET::TOUCH_UP_INSIDE);
    down(100, 100);
    up(100, 100); // ASan reports any use after free
    // The recorder, registered first, still gets its lift event although another handler removes
    // the button during the same event.
    EXPECT_EQ(log, (Log{"R:1", "R:32"}));
    app->stepFrames(1);
}

TEST_F(ControlButtonTest, TheFrontButtonOfTwoOverlappingOnesTakesTheTouch)
{
    ControlButton* back = showButton();
    Log frontLog;
    Recorder front("F", frontLog);
    ControlButton* top = ControlButton::create(BoxLabel::create(30, 20), solidBackground(0, 0, 255));
    top->setPreferredSize(Size(60, 30));
    top->setPosition(100, 100);
    // This recorder listens to the lift inside only, so one complete tap gives exactly one entry.
    top->addTargetWithActionForControlEvents(&front, Recorder::event(), ET::TOUCH_UP_INSIDE);
    show(top);
    down(100, 100);
    up(100, 100);
    EXPECT_EQ(frontLog, (Log{"F:32"}));
    // The back button would have logged even a press, so an empty log shows that the front one
    // kept the whole touch to itself.
    EXPECT_TRUE(log.empty());
    // The front button spans x from 70 to 130 and the back one from 50 to 150, so 140 lies on the
    // back one alone.
    down(140, 100); // only the back one is there
    up(140, 100);
    EXPECT_EQ(log, (Log{"R:1", "R:32"}));
    (void)back;
}

} // namespace
