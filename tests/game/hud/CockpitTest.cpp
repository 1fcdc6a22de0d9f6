/*
 * Drives the running HUD with a real scene and simulated touches, and compares its labels,
 * buttons, menus and flying icons with what the save holds. A typical test writes values into the
 * save first, then starts a HudScene, acts on the cockpit, lets frames or seconds pass and reads
 * the layer's widgets. The scene's event list shows what the cockpit reported and in which order.
 * Expected level and experience texts come from the game's own level table, so they follow its
 * data. The last tests measure geometry: where the tutorial hand points, how large button art is
 * and whether badge text fits.
 */
#include "HudTestSupport.h"

#include "engine/controls/ControlButton.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/director/EventDispatcher.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/text/Label.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/app/AppDelegate.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseGameParameter.h"
#include "game/field/CMapButtons.h"
#include "game/hud/CHudLinks.h"
#include "game/hud/CPopEffect.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataUser.h"
#include "game/ui/CProgressBar.h"
#include "game/ui/CTutorialArrow.h"
#include "game/ui/CValueIndicator.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{

using hudtest::HudScene;
using hudtest::TestMenu;

class CockpitTest : public hudtest::HudTest
{
};

// Builds the text from the level table the game uses, so a change of the level thresholds does not
// break the tests that compare with it.
std::string expectedExpText(unsigned exp)
{
    const CLevelInfo info = CDatabase::sharedDatabaseGameParameter()->getLevelFromExp(exp);
    // Two 32-bit numbers take at most 10 digits each, so with the slash and the terminator 22
    // bytes are enough.
    char text[48];
    std::snprintf(text, sizeof text, "%u/%u", info.exp, info.nextExp);
    return text;
}

std::string expectedLevelText(unsigned exp)
{
    return "Lv." + std::to_string(CDatabase::sharedDatabaseGameParameter()->getLevelFromExp(exp).level);
}

TEST_F(CockpitTest, CountersShowTheSave)
{
    // The save is filled before the scene starts, because the test checks what the HUD shows from
    // its start, without asking for an update.
    user()->setExp(150);
    user()->setStamina(12);
    user()->setWing(37);
    HudScene* scene = runHudScene();
    CCockpit* cockpit = scene->getCockpit();
    ASSERT_NE(cockpit, nullptr);
    EXPECT_EQ(cockpit->getParent(), scene);
    EXPECT_EQ(cockpit->getLocalZOrder(), 1);
    CCockpitLayer* layer = cockpit->getLayer();
    EXPECT_EQ(text(layer->mpLevelLabel), expectedLevelText(150));
    EXPECT_NE(expectedLevelText(150), "Lv.1"); // 150 experience is past the first level
    EXPECT_EQ(text(layer->mpExpLabel), expectedExpText(150));
    EXPECT_EQ(text(layer->mpStaminaLabel), "12");
    EXPECT_EQ(text(layer->mpStaminaMaxLabel), "30");
    // With 12 of 30 stamina some time must be left, or the label would be hidden. The upper bound
    // keeps the text in the minutes and seconds form.
    const unsigned seconds = CSavedataUtility::sharedInstance()->getStaminaFullTime();
    ASSERT_GT(seconds, 0u);
    ASSERT_LT(seconds, 3600u);
    EXPECT_EQ(text(layer->mpTimeLabel), "(" + formatTime(static_cast<int>(seconds)) + ")");
    EXPECT_TRUE(layer->mpTimeLabel->isVisible());
    EXPECT_EQ(layer->getWingCount(), 37u);
    EXPECT_EQ(text(layer->mpWingIndicator->getValueLabel()), "37");

    // Reaching the maximum of 30 set by the fixture leaves nothing to wait for, so the update must
    // hide the time. Writing the save alone is not enough here: updateStamina is what carries it
    // to the labels.
    user()->setStamina(30);
    cockpit->updateStamina();
    EXPECT_EQ(text(layer->mpStaminaLabel), "30");
    EXPECT_FALSE(layer->mpTimeLabel->isVisible());
}

TEST_F(CockpitTest, StaminaTimeAndPopulationFormats)
{
    CCockpitLayer* layer = runHudScene()->getCockpit()->getLayer();
    // 3599 seconds are 59 * 60 + 59, the largest time without an hours part. One second more
    // switches to the form with hours.
    layer->setStaminaTime(3599);
    EXPECT_EQ(text(layer->mpTimeLabel), "(59:59)");
    layer->setStaminaTime(3600);
    EXPECT_EQ(text(layer->mpTimeLabel), "(1:00:00)");
    layer->setStaminaTime(0);
    EXPECT_FALSE(layer->mpTimeLabel->isVisible());
    EXPECT_EQ(text(layer->mpTimeLabel), "(1:00:00)"); // kept while hidden

    // Eight digits still fit at scale 4, and the ninth makes the label drop to scale 3. The two
    // values lie on either side of that step.
    layer->setPopulation(99999999);
    EXPECT_EQ(text(layer->mpPopulationLabel), "99,999,999");
    EXPECT_FLOAT_EQ(layer->mpPopulationLabel->getScale(), 4.0f);
    layer->setPopulation(100000000);
    EXPECT_EQ(text(layer->mpPopulationLabel), "100,000,000");
    EXPECT_FLOAT_EQ(layer->mpPopulationLabel->getScale(), 3.0f);
}

TEST_F(CockpitTest, TopLevelShowsZeroOverZero)
{
    CCockpitLayer* layer = runHudScene()->getCockpit()->getLayer();
    // An amount this large lies past the last level, where there is no next one to fill up to. The
    // gauge must then read as empty and not as the result of dividing zero by zero.
    layer->setExp(99999999, false);
    EXPECT_EQ(text(layer->mpExpLabel), "0/0");
    EXPECT_FLOAT_EQ(layer->mpExpGauge->getRatio(), 0.0f);
}

TEST_F(CockpitTest, ModesSetTheButtonKinds)
{
    // The mode is passed through the scene, which hands it to the cockpit on entering. The second
    // half changes it on the live cockpit and expects both buttons to follow at once.
    HudScene* scene = runHudScene(CCockpit::kModeMap);
    CCockpit* cockpit = scene->getCockpit();
    EXPECT_EQ(cockpit->getLeftKind(), CCockpit::kButtonWorldMap);
    EXPECT_EQ(cockpit->getRightKind(), CCockpit::kButtonTemple);
    cockpit->setMode(CCockpit::kModeTemple);
    EXPECT_EQ(cockpit->getLeftKind(), CCockpit::kButtonMainMenu);
    EXPECT_EQ(cockpit->getRightKind(), CCockpit::kButtonMap);
    // Kind 5 is the close button and the last one with an image. The first number past it must
    // give null and not read beyond the names.
    EXPECT_STREQ(CCockpit::getButtonImageName(5), "button_close");
    EXPECT_EQ(CCockpit::getButtonImageName(6), nullptr);
}

// The left button opens the main menu (here a test menu) under the layout; it slides in over 0.2 s while the
// backdrop fades to half black, and only then does a touch outside its frame close it.
TEST_F(CockpitTest, MenuOpensFadesAndClosesByItsBackdrop)
{
    HudScene* scene = runHudScene();
    CCockpit* cockpit = scene->getCockpit();
    TestMenu* menu = nullptr;
    // Only the factory for the main menu is replaced, on a copy of the current links, so the other
    // links keep working during the tap.
    CHudLinks links = CHudLinks::get();
    links.newMainMenu = [&menu] { return menu = TestMenu::create(); };
    CHudLinks::set(links);
    tap(76, 72); // the left button
    // The test factory captures a local variable by reference, so the links are set up anew right
    // after the tap. This comes before the first assertion, since a failing ASSERT leaves the
    // function at once and would let the factory outlive the variable.
    AppDelegate::setUpLinks();
    ASSERT_NE(menu, nullptr);
    // The cockpit drops the menu when it has faded out, and the test still reads its parent and
    // records after that. This reference keeps it alive until the release at the end.
    menu->retain();
    EXPECT_EQ(cockpit->getItem(), menu);
    EXPECT_EQ(menu->getParent(), cockpit);
    EXPECT_EQ(menu->getLocalZOrder(), CCockpit::kItemZOrder);
    EXPECT_EQ(menu->shows, std::vector<bool>{true});
    EXPECT_EQ(cockpit->getLeftKind(), CCockpit::kButtonClose);
    // The menu gives 0 as its right kind, which leaves the map button in place. Only the left
    // button turns into the close button.
    EXPECT_EQ(cockpit->getRightKind(), CCockpit::kButtonMap);
    // The opening is reported before the button that caused it, and the closing below keeps the
    // same order.
    EXPECT_EQ(scene->events, (std::vector<std::string>{"opened", "button 1"}));
    EXPECT_EQ(sound->count(0), 1);
    // The content starts one window height below its resting place, so it is entirely off the
    // screen before the first frame of the slide.
    EXPECT_FLOAT_EQ(menu->getContentLayer()->getPositionY(), -getWindowHeight());

    frames(6); // 0.1 s: half way
    // Half of the final 127 is about 63. The wide bounds allow for a frame more or less at either
    // end.
    const int half = menu->getBackdrop()->getOpacity();
    EXPECT_GT(half, 40);
    EXPECT_LT(half, 90);
    tap(320, 900); // the backdrop does not listen yet
    EXPECT_EQ(cockpit->getItem(), menu);

    // Together with the six frames above this makes 0.3 s, which is past the end of the 0.2 s
    // animation.
    wait(0.2f);
    EXPECT_EQ(menu->getBackdrop()->getOpacity(), 127);
    EXPECT_FLOAT_EQ(menu->getContentLayer()->getPositionY(), 0.0f);
    // The test menu's frame covers y from 280 to 680, so 480 falls inside it and is swallowed,
    // while 900 below passes over it to the backdrop.
    tap(320, 480); // inside the frame: the menu keeps it
    EXPECT_EQ(cockpit->getItem(), menu);

    scene->events.clear();
    tap(320, 900); // outside
    EXPECT_EQ(cockpit->getItem(), nullptr);
    // The 1 says the closing is animated. A touch on the backdrop is reported as button 5, just as
    // if the close button had been pushed.
    EXPECT_EQ(scene->events, (std::vector<std::string>{"closed 1", "button 5"}));
    EXPECT_EQ(menu->dismisses, std::vector<bool>{true});
    EXPECT_EQ(cockpit->getLeftKind(), CCockpit::kButtonMainMenu);
    EXPECT_EQ(menu->getParent(), cockpit); // still fading out
    wait(0.2f);
    EXPECT_EQ(menu->getParent(), nullptr);
    menu->release();
}

TEST_F(CockpitTest, CloseButtonAndSecondMenu)
{
    HudScene* scene = runHudScene();
    CCockpit* cockpit = scene->getCockpit();
    TestMenu* first = TestMenu::create();
    TestMenu* second = TestMenu::create();
    // Both menus are inspected after the cockpit has let go of them, so the test holds its own
    // references to the end.
    first->retain();
    second->retain();
    cockpit->showItem(first, true);
    // Lets the first menu finish coming in, so the records that follow belong to the exchange
    // alone.
    wait(0.2f);
    scene->events.clear();
    cockpit->showItem(second, true);
    // The old menu leaves with animation while the new one comes; the scene hears one opening.
    EXPECT_EQ(first->dismisses, std::vector<bool>{true});
    EXPECT_EQ(first->getParent(), cockpit);
    EXPECT_EQ(second->getParent(), cockpit);
    // No closing is reported for the replaced menu. A scene that pairs openings with closings must
    // therefore expect two openings in a row.
    EXPECT_EQ(scene->events, std::vector<std::string>{"opened"});
    wait(0.2f);
    EXPECT_EQ(first->getParent(), nullptr);

    // Without animation the close button removes the menu at once.
    second->setDismissAnimated(false);
    scene->events.clear();
    tap(76, 72);
    EXPECT_EQ(second->getParent(), nullptr);
    EXPECT_EQ(second->dismisses, std::vector<bool>{false});
    // The 0 marks a closing without animation. The parent is already null here because no frame
    // has to pass before the removal.
    EXPECT_EQ(scene->events, (std::vector<std::string>{"closed 0", "button 5"}));
    first->release();
    second->release();
}

TEST_F(CockpitTest, MenuShownWithoutAnimationListensAtOnce)
{
    HudScene* scene = runHudScene();
    CCockpit* cockpit = scene->getCockpit();
    TestMenu* menu = TestMenu::create();
    cockpit->showItem(menu, false);
    // Nothing fades in without animation: the opacity is still 0 here, yet the backdrop takes the
    // touch one frame later. Whether it listens must therefore not be read from its opacity.
    EXPECT_EQ(menu->getBackdrop()->getOpacity(), 0);
    frames(1);
    tap(320, 900);
    EXPECT_EQ(cockpit->getItem(), nullptr);
}

// A touch reaching the backdrop of a menu that is leaving closes the one the HUD has open now.
TEST_F(CockpitTest, BackdropOfALeavingMenuClosesTheOpenOne)
{
    HudScene* scene = runHudScene();
    CCockpit* cockpit = scene->getCockpit();
    TestMenu* first = TestMenu::create();
    cockpit->showItem(first, true);
    wait(0.2f);
    TestMenu* second = TestMenu::create();
    // Only the second menu is read after it has been removed, so only it needs an extra reference.
    // The first is not used again after the tap.
    second->retain();
    cockpit->showItem(second, true);
    first->getBackdrop()->getEventDispatcher(); // the first backdrop still listens during its fade-out
    // The tap comes directly after the exchange, with no time passing, so the first menu is still
    // on its way out and the second on its way in. The result must be the second one closing,
    // whichever backdrop gets the touch.
    tap(320, 900);
    EXPECT_EQ(cockpit->getItem(), nullptr);
    EXPECT_EQ(second->dismisses, std::vector<bool>{true});
    wait(0.3f);
    EXPECT_EQ(second->getParent(), nullptr);
    second->release();
}

TEST_F(CockpitTest, ExpIconsArriveOnesTensHundreds)
{
    runHudScene();
    CExpPopEffect* effect = CExpPopEffect::create();
    // The effect is read again after its icons have landed, so the test keeps a reference until it
    // has removed the effect itself.
    effect->retain();
    engine::Director::getInstance()->getRunningScene()->addChild(effect);
    // 111 is split into one icon each of 100, 10 and 1, which gives the three icons expected
    // below.
    effect->setup(111, engine::Vec2(320, 480));
    std::vector<unsigned> arrived;
    effect->show([&arrived](unsigned value) { arrived.push_back(value); });
    EXPECT_EQ(effect->getIconCount(), 3u);
    wait(0.5f);
    EXPECT_TRUE(arrived.empty()); // a flight lasts a second
    wait(1.0f);
    // The values come in from small to large, so the callback order is the reverse of how the
    // number is written.
    EXPECT_EQ(arrived, (std::vector<unsigned>{1, 10, 100}));
    effect->removeFromParent();
    effect->release();

    struct Split
    {
        unsigned amount;
        unsigned icons;
    };
    // One icon stands for a hundred, a ten or a one. 234 gives 2 + 3 + 4 = 9 icons; 1250 gives 12
    // hundreds and 5 tens, so 17, as there is no larger icon than a hundred. Zero gives no icon at
    // all.
    for (const Split& split : {Split{0, 0}, Split{100, 1}, Split{234, 9}, Split{1250, 17}})
    {
        CExpPopEffect* e = CExpPopEffect::create();
        e->setup(split.amount, engine::Vec2());
        EXPECT_EQ(e->getIconCount(), split.icons) << split.amount;
        // The icon values must add up to the amount exactly, otherwise the counter would end
        // beside the gain it is meant to show.
        unsigned sum = 0;
        for (unsigned i = 0; i < e->getIconCount(); ++i)
        {
            sum += e->getIconValue(i);
        }
        EXPECT_EQ(sum, split.amount);
    }
}

TEST_F(CockpitTest, PopExpIconCountsUpToTheGain)
{
    user()->setExp(40);
    HudScene* scene = runHudScene();
    CCockpit* cockpit = scene->getCockpit();
    CCockpitLayer* layer = cockpit->getLayer();
    EXPECT_EQ(text(layer->mpExpLabel), expectedExpText(40));
    // The save gets the new total of 40 + 111 = 151 before the icons fly, as the popped amount is
    // only the way there.
    user()->setExp(151);
    cockpit->popExpIcon(111, engine::Vec2(320, 480));
    // A flight lasts one second, so at 1.1 s the first icon has landed and the number is on the
    // move. The further 1.5 s leave time for the other icons and for the count to end.
    wait(1.1f);
    EXPECT_TRUE(layer->isCountingUp());
    wait(1.5f);
    EXPECT_FALSE(layer->isCountingUp());
    EXPECT_EQ(layer->getExpTarget(), 151u);
    EXPECT_EQ(text(layer->mpExpLabel), expectedExpText(151));
    EXPECT_EQ(text(layer->mpLevelLabel), expectedLevelText(151));
}

TEST_F(CockpitTest, SecondGainStartsFromTheFirstTarget)
{
    CCockpitLayer* layer = runHudScene()->getCockpit()->getLayer();
    // Starts from a known number without animation, so the two gains that follow do not depend on
    // the saved experience.
    layer->setExp(0, false);
    layer->setExp(10, true);
    wait(0.5f);
    layer->setExp(30, true);
    frames(3); // one count-up tick
    // The number shown jumps to the first target and counts on from there (one tick adds a twentieth).
    const std::string shown = text(layer->mpExpLabel);
    // From 10 to 30 one tick adds 20 / 20 = 1, so 10, 11 and 12 stand for none, one or two ticks
    // within the three frames. A count still running from 0 towards 10 would show up here as a
    // smaller number.
    EXPECT_TRUE(shown == expectedExpText(10) || shown == expectedExpText(11) || shown == expectedExpText(12))
        << shown;
    wait(1.0f);
    EXPECT_EQ(text(layer->mpExpLabel), expectedExpText(30));
}

TEST_F(CockpitTest, FeathersNeverShowMoreThanSaved)
{
    user()->setWing(5);
    CCockpit* cockpit = runHudScene()->getCockpit();
    // The HUD started with 5, and three more are saved before their icons are sent off. Without
    // the later spending the counter would end at 5 + 3 = 8.
    user()->setWing(8);
    cockpit->popWingIcon(3, engine::Vec2(320, 480));
    user()->setWing(6); // spent while they fly
    wait(2.0f);
    // The landed icons alone would bring the counter to 8, so the saved 6 has to win.
    EXPECT_EQ(cockpit->getLayer()->getWingCount(), 6u);
}

TEST_F(CockpitTest, GoddessIconsGrowAndGo)
{
    CCockpit* cockpit = runHudScene()->getCockpit();
    // The hearts are the children of this node, tagged by their index from 0, so the tests below
    // can tell which ones stay.
    engine::Node* goddess = cockpit->getLayer()->mpGoddessNode;
    user()->setGoddess(3);
    cockpit->updateGoddessPoint(false);
    EXPECT_EQ(goddess->getChildrenCount(), 3u);
    user()->setGoddess(1);
    cockpit->updateGoddessPoint(true);
    // Spent hearts stay in the node while they animate, so the child count lags behind the save
    // until they have faded.
    EXPECT_EQ(goddess->getChildrenCount(), 3u);
    wait(0.1f);
    EXPECT_GT(goddess->getChildByTag(2)->getScale(), goddess->getChildByTag(0)->getScale())
        << "a spent heart grows as it fades";
    wait(0.3f);
    EXPECT_EQ(goddess->getChildrenCount(), 1u);
    user()->setGoddess(3);
    cockpit->updateGoddessPoint(false);
    // Without animation the surplus hearts have to go at once, with no frame in between. Those
    // with the highest tags leave, and the one tagged 0 remains.
    user()->setGoddess(1);
    cockpit->updateGoddessPoint(false);
    EXPECT_EQ(goddess->getChildrenCount(), 1u);
    EXPECT_EQ(goddess->getChildren()[0]->getTag(), 0);
}

TEST_F(CockpitTest, ValueIndicatorsFormatTheirNumbers)
{
    runHudScene();
    CStaminaIndicator* stamina = CStaminaIndicator::create();
    CGodPointIndicator* gp = CGodPointIndicator::create();
    CWingIndicator* wing = CWingIndicator::create();
    ASSERT_NE(stamina, nullptr);
    struct Case
    {
        CValueIndicator* indicator;
        int value;
        const char* text;
    };
    // Negative values keep their sign in front, and the suffix of the god point indicator follows
    // the digits: -3 becomes "-3GP".
    for (const Case& c : {Case{stamina, 0, "0"}, Case{stamina, -20, "-20"}, Case{wing, 7, "7"},
                          Case{gp, 12, "12GP"}, Case{gp, -3, "-3GP"}})
    {
        c.indicator->setValue(c.value);
        EXPECT_EQ(c.indicator->getValueLabel()->getString(), c.text);
    }
    wing->setValue(1);
    // The label stays at x = 50 however long its text is, so a wider number grows to the right.
    // Code that places something beside the indicator has to ask for the right edge again after
    // each change.
    const float oneDigit = wing->getRightEdge();
    wing->setValue(1000);
    EXPECT_FLOAT_EQ(wing->getValueLabel()->getPositionX(), 50.0f);
    EXPECT_GT(wing->getRightEdge(), oneDigit);
}

// Touches on the bottom strip, and on the top row while it shows, never reach the scene; others do.
TEST_F(CockpitTest, BarsKeepTheirTouchesFromTheScene)
{
    HudScene* scene = runHudScene(CCockpit::kModeMap);
    CCockpit* cockpit = scene->getCockpit();
    int reached = 0;
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&reached](engine::Touch*, engine::Event*)
    {
        ++reached;
        return true;
    };
    // The listener stands behind the HUD's own, so it counts only the touches that they have not
    // swallowed.
    scene->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 10);
    // Aims 30 points below the lower edge of the banner's strip, which lies within the top row.
    const float topRowY = getWindowHeight() - CSavedataUtility::sharedInstance()->getAdBannerHeight() - 30.0f;

    tap(320, 500);
    EXPECT_EQ(reached, 1);
    tap(320, 20); // the bar between the buttons
    EXPECT_EQ(reached, 1);
    tap(300, topRowY); // the top row, hidden
    // While the row is hidden the same point lets the touch through, so the count goes to 2. After
    // showTopNode it must stay there.
    EXPECT_EQ(reached, 2);
    cockpit->showTopNode();
    tap(300, topRowY);
    EXPECT_EQ(reached, 2);
    // A listener with a fixed priority does not belong to a node and would not go with the scene.
    // It also refers to a local counter, so it has to be removed before the test returns.
    scene->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(CockpitTest, TutorialArrowIsReplaced)
{
    CCockpit* cockpit = runHudScene()->getCockpit();
    const size_t before = cockpit->getChildrenCount();
    cockpit->showTutorialArrow(engine::Vec2(568, 130));
    cockpit->showTutorialArrow(engine::Vec2(100, 100));
    // Two calls may add one child only: the second arrow takes the place of the first and does not
    // pile up on it.
    EXPECT_EQ(cockpit->getChildrenCount(), before + 1);
}

// The temple's hint at the map button: its fingertip, where a player taps, is on the button.
TEST_F(CockpitTest, TheHintsFingertipIsOnThePointItIsShownFor)
{
    CCockpit* cockpit = runHudScene()->getCockpit();
    engine::extension::ControlButton* button = cockpit->getLayer()->mpRightButton;
    // A position is given in the parent's space, so the parent converts it. The result is used
    // only in the failure message.
    const engine::Vec2 target = button->getParent()->convertToWorldSpace(button->getPosition());
    cockpit->showTutorialArrow(engine::Vec2(568, 130));
    CTutorialArrow* arrow = nullptr;
    for (engine::Node* child : cockpit->getChildren())
        arrow = arrow != nullptr ? arrow : dynamic_cast<CTutorialArrow*>(child);
    ASSERT_NE(arrow, nullptr);
    const engine::Vec2 tip =
        arrow->convertToWorldSpace(arrow->getSprite()->getPosition() + CTutorialArrow::tipOffset());
    EXPECT_NEAR(tip.x, 568.0f, 0.5f);
    EXPECT_NEAR(tip.y, 130.0f, 0.5f);
    // The bounding box is in the space of the button's parent, so the tip is brought from world
    // space into that space before the two are compared.
    EXPECT_TRUE(button->getBoundingBox().containsPoint(button->getParent()->convertToNodeSpace(tip)))
        << "the fingertip is off the map button centred at " << target.x << ", " << target.y;
}

TEST_F(CockpitTest, NewBadgeWaitsForTheBasicTutorial)
{
    CCockpit* cockpit = runHudScene()->getCockpit();
    // Neither this test nor its HUD fixture marks a tutorial as finished, so both badges must
    // start out hidden.
    EXPECT_FALSE(cockpit->getLayer()->mpNewNode->isVisible());
    EXPECT_FALSE(cockpit->getLayer()->mpRummyMissionNewNode->isVisible());
}

// A node's bounding box in world coordinates (no parent on the way is scaled or rotated).
engine::Rect worldBox(engine::Node* node)
{
    // Only the origin is converted and the size is taken over as it is, which is right just as
    // long as no ancestor scales or rotates. The node must have a parent.
    const engine::Rect box = node->getBoundingBox();
    return engine::Rect(node->getParent()->convertToWorldSpace(box.origin), box.size);
}

// Gives null for no button and also for several, so a test stops at its assertion and does not
// measure an arbitrary one.
engine::extension::ControlButton* onlyButton(engine::Node* node)
{
    std::vector<engine::extension::ControlButton*> buttons;
    uitest::collect(node, buttons);
    return buttons.size() == 1 ? buttons[0] : nullptr;
}

// The HUD's buttons are nine-sliced to their layout size: art smaller than that stretches its middle into a
// blob on a square, so each image is drawn at the size it is shown.
TEST_F(CockpitTest, ButtonArtIsAsLargeAsTheButtons)
{
    CCockpitLayer* layer = runHudScene()->getCockpit()->getLayer();
    // The five images share the two bottom buttons as their kind changes, so a single size, that
    // of the left button, applies to them all.
    const engine::Size bottom = layer->mpLeftButton->getPreferredSize();
    for (const char* name : {"button_menu.png", "button_map.png", "button_temple.png", "button_worldmap.png",
                             "button_close.png"})
    {
        SCOPED_TRACE(name);
        engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->getOriginalSize().width, bottom.width);
        EXPECT_EQ(frame->getOriginalSize().height, bottom.height);
    }
    // These two buttons are not among the switched ones, so each is measured against its own
    // preferred size and not the bottom one.
    for (engine::Node* holder : {layer->mpSnapNode, layer->mpRummyNode})
    {
        engine::extension::ControlButton* button = onlyButton(holder);
        ASSERT_NE(button, nullptr);
        const engine::Size art = button->getBackgroundSprite()->getOriginalSize();
        EXPECT_EQ(art.width, button->getPreferredSize().width);
        EXPECT_EQ(art.height, button->getPreferredSize().height);
    }
}

// A badge's text lies inside the badge's outline (one art pixel at the badge's scale), never on it.
TEST_F(CockpitTest, BadgeTextLiesInsideItsBadge)
{
    CCockpitLayer* layer = runHudScene()->getCockpit()->getLayer();
    for (engine::Node* badge : {layer->mpNewNode, layer->mpRummyMissionNewNode})
    {
        SCOPED_TRACE(badge == layer->mpNewNode ? "NEW" : "missions");
        std::vector<engine::Sprite*> sprites;
        std::vector<engine::Label*> labels;
        uitest::collect(badge, sprites);
        uitest::collect(badge, labels);
        ASSERT_EQ(labels.size(), 1u);
        ASSERT_FALSE(sprites.empty());
        // Takes the first sprite found under the badge as its plate, so the plate has to come
        // before any other sprite in the layout.
        engine::Sprite* back = sprites[0];
        // One art pixel is as wide as the scale. For example, a plate from x = 100 to 160 at scale
        // 3 leaves the text the range from 103 to 157.
        const float rim = back->getScaleX();
        const engine::Rect plate = worldBox(back);
        const engine::Rect text = worldBox(labels[0]);
        EXPECT_GE(text.getMinX(), plate.getMinX() + rim) << "the text starts on the badge's outline";
        EXPECT_LE(text.getMaxX(), plate.getMaxX() - rim) << "the text ends on the badge's outline";
        EXPECT_GE(text.getMinY(), plate.getMinY() + rim);
        EXPECT_LE(text.getMaxY(), plate.getMaxY() - rim);
    }
}

} // namespace
