/*
 * Checks the settings menu: its three on/off buttons, its two volume sliders and how it closes.
 * Each test starts from known settings written by prepareSave(), opens the menu and works it with
 * simulated touches. The results are read back from the save data, and for the volumes also from
 * the sound service, so a change has to arrive in both places. Saved values must therefore be in
 * place before open() is called.
 */
#include "MenuTestSupport.h"

#include "engine/controls/ControlButton.h"
#include "engine/controls/ControlSlider.h"
#include "game/menu/CConfigMenu.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/services/CQuoraxSound.h"

namespace
{

using menutest::MenuTest;

class ConfigMenuTest : public MenuTest
{
protected:
    // The two volumes differ, so mixing up the channels would be noticed, and both 0.5 and 0.25
    // are exact as floats. The switches are mixed so that both titles, ON and OFF, appear at the
    // start.
    void prepareSave() override
    {
        CSavedataConfig* config = CSavedataUtility::sharedSavedataConfig();
        config->setItem(false);
        config->setStamina(true);
        config->setShrine(true);
        config->setBgmVolume(0.5f);
        config->setSeVolume(0.25f);
    }

    void open()
    {
        menu = CConfigMenu::create();
        ASSERT_NE(menu, nullptr);
        openMenu(menu);
        // The later checks compare the cockpit's item with this menu to tell whether it is still
        // open, so it has to be there from the start.
        ASSERT_EQ(cockpit->getItem(), menu);
    }

    // Reads the title set for the normal state, whatever state the button is in at that moment.
    static std::string title(engine::extension::ControlButton* button)
    {
        return button->getTitleForState(engine::extension::Control::State::NORMAL);
    }

    CConfigMenu* menu = nullptr;
};

TEST_F(ConfigMenuTest, SwitchesShowTheSavedStateAndTogglePerPress)
{
    open();
    CConfigMenuLayer* layer = menu->getLayer();
    EXPECT_EQ(title(layer->getItemMaxButton()), "OFF");
    EXPECT_EQ(title(layer->getStaminaButton()), "ON");
    EXPECT_EQ(title(layer->getShrineButton()), "ON");
    // Opening the menu writes no volume: the sliders took the saved values before they listened.
    EXPECT_FLOAT_EQ(CSavedataUtility::sharedSavedataConfig()->getBgmVolume(), 0.5f);
    EXPECT_FLOAT_EQ(layer->getBgmSlider()->getValue(), 0.5f);
    EXPECT_FLOAT_EQ(layer->getSeSlider()->getValue(), 0.25f);

    // Pairs each button with the getter of the setting it should change and with the value from
    // prepareSave(), so a button wired to the wrong setting fails.
    const struct
    {
        engine::extension::ControlButton* button;
        bool (CSavedataConfig::*get)() const;
        bool before;
    } cases[] = {{layer->getItemMaxButton(), &CSavedataConfig::isItem, false},
                 {layer->getStaminaButton(), &CSavedataConfig::isStamina, true},
                 {layer->getShrineButton(), &CSavedataConfig::isShrine, true}};
    const CSavedataConfig* config = CSavedataUtility::sharedSavedataConfig();
    for (const auto& entry : cases)
    {
        // Each button is pressed twice: the item switch goes from OFF to ON and back, the other
        // two from ON to OFF and back. Save and title are compared after both presses.
        tapNode(entry.button);
        EXPECT_EQ((config->*entry.get)(), !entry.before);
        EXPECT_EQ(title(entry.button), entry.before ? "OFF" : "ON");
        tapNode(entry.button);
        EXPECT_EQ((config->*entry.get)(), entry.before) << "a second press restores the setting";
        EXPECT_EQ(title(entry.button), entry.before ? "ON" : "OFF");
    }
    EXPECT_EQ(cockpit->getItem(), menu) << "presses inside the window keep the menu open";
}

TEST_F(ConfigMenuTest, DraggingASliderWritesAndAppliesEveryChange)
{
    open();
    engine::extension::ControlSlider* slider = menu->getLayer()->getBgmSlider();
    ASSERT_NE(slider, nullptr);
    // The touch points are given as fractions of this size at half height: 0 is the left end of
    // the bar and 1 the right end.
    const engine::Size size = slider->getContentSize();
    // Slider positions are its parent's; the thumb sits at the value's place along the bar.
    auto along = [&](float fraction)
    { return slider->convertToWorldSpace(engine::Vec2(size.width * fraction, size.height * 0.5f)); };
    // The saved volume is 0.5, so the finger goes down where the thumb already is.
    touchDown(along(0.5f));
    step(1);
    touchMove(along(0.8f));
    step(1);
    // Read before touchUp, because the volume has to be saved during the drag and not just at its
    // end.
    const float moved = CSavedataUtility::sharedSavedataConfig()->getBgmVolume();
    // The bound is loose: it lies between the start at 0.5 and the finger at 0.8, so the exact
    // mapping along the bar does not matter.
    EXPECT_GT(moved, 0.6f) << "written while the finger is still down";
    EXPECT_FLOAT_EQ(TSingleton<CQuoraxSound>::getInstance()->getBGMVolume(), moved);
    touchMove(along(-0.3f)); // past the left end: clamped
    step(1);
    EXPECT_FLOAT_EQ(CSavedataUtility::sharedSavedataConfig()->getBgmVolume(), 0.0f);
    EXPECT_FLOAT_EQ(TSingleton<CQuoraxSound>::getInstance()->getBGMVolume(), 0.0f);
    touchUp(along(-0.3f));
    step(1);
    // prepareSave() set the effects volume to 0.25, and dragging the music slider must not touch
    // it.
    EXPECT_FLOAT_EQ(CSavedataUtility::sharedSavedataConfig()->getSeVolume(), 0.25f)
        << "the other channel stays";
}

TEST_F(ConfigMenuTest, EachSliderLiesOnItsRowAndItsThumbFollowsTheFinger)
{
    open();
    CConfigMenuLayer* layer = menu->getLayer();
    // One entry per channel, with the getters for the saved and the heard volume, so that both
    // sliders go through the same steps.
    const struct
    {
        const char* channel;
        engine::extension::ControlSlider* slider;
        engine::Node* row;
        float (CSavedataConfig::*saved)() const;
        float (CQuoraxSound::*heard)() const;
    } cases[] = {
        {"music", layer->getBgmSlider(), layer->getBgmNode(), &CSavedataConfig::getBgmVolume,
         &CQuoraxSound::getBGMVolume},
        {"effects", layer->getSeSlider(), layer->getSeNode(), &CSavedataConfig::getSeVolume,
         &CQuoraxSound::getSEVolume},
    };
    const CSavedataConfig* config = CSavedataUtility::sharedSavedataConfig();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.channel);
        ASSERT_NE(c.slider, nullptr);
        // Row and slider are each converted through their own parent, since positions under
        // different parents compare only in world space.
        const engine::Vec2 place = c.row->getParent()->convertToWorldSpace(c.row->getPosition());
        const engine::Vec2 centre = c.slider->getParent()->convertToWorldSpace(c.slider->getPosition());
        EXPECT_NEAR(centre.x, place.x, 1.0f);
        EXPECT_NEAR(centre.y, place.y, 1.0f);

        // The finger takes the thumb where it stands and drags it a little: the volume moves a little.
        const float before = (config->*c.saved)();
        // The thumb's position is relative to the slider, so the slider does the conversion.
        // Grabbing the thumb itself avoids a jump at touch down.
        const engine::Vec2 thumb = c.slider->convertToWorldSpace(c.slider->getThumbSprite()->getPosition());
        touchDown(thumb);
        step(1);
        touchMove(thumb + engine::Vec2(48.0f, 0.0f));
        step(1);
        touchUp(thumb + engine::Vec2(48.0f, 0.0f));
        step(1);
        const float after = (config->*c.saved)();
        EXPECT_GT(after, before);
        // The starting volumes 0.5 and 0.25 leave room for a rise of 0.35 (to 0.85 and 0.6), so
        // the upper end of the bar cannot mask a jump.
        EXPECT_LT(after - before, 0.35f) << "a short drag set the volume far off";
        EXPECT_FLOAT_EQ((TSingleton<CQuoraxSound>::getInstance()->*c.heard)(), after);
    }
    // Dragging inside the window must not count as a touch that closes the menu.
    EXPECT_EQ(cockpit->getItem(), menu);
}

// The touch inside comes first, because the one outside closes the menu and ends what can be
// tested.
TEST_F(ConfigMenuTest, ATouchOutsideTheWindowClosesTheMenuOneInsideDoesNothing)
{
    open();
    engine::Node* window = menu->getLayer()->getWindow();
    const engine::Size size = window->getContentSize();
    // Between the two sliders, on the window's left edge.
    tap(window->convertToWorldSpace(engine::Vec2(20.0f, 450.0f)));
    // Gives a wrongly started closing time to show before the check.
    wait(0.3f);
    EXPECT_EQ(cockpit->getItem(), menu);
    // Centred, 40 units above the window's top edge and so just outside it.
    tap(window->convertToWorldSpace(engine::Vec2(size.width * 0.5f, size.height + 40.0f)));
    wait(0.5f);
    // An empty cockpit slot is the sign that the menu has closed.
    EXPECT_EQ(cockpit->getItem(), nullptr);
}

} // namespace
