/*
 * Builds the settings screen from a layout and carries each change straight into the save data.
 * Once the layout's nodes are assigned, onNodeLoaded puts a slider at each volume placeholder and
 * titles the switches from the saved flags. A slider's change goes from the layer to the config
 * and the sound service directly, while a button push goes up to CConfigMenu, which flips the
 * saved flag and calls back into the layer for new titles. The shared config object is the only
 * link between the two paths, so nothing here keeps its own copy of a setting.
 */
#include "game/menu/CConfigMenu.h"
#include "game/common/CreateUtility.h"

#include "engine/controls/ControlButton.h"
#include "engine/controls/ControlSlider.h"
#include "engine/platform/Touch.h"
#include "engine/scene/Sprite.h"
#include "game/common/NodeUtility.h"
#include "game/common/SoundEffect.h"
#include "game/menu/MenuTouch.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/services/CQuoraxSound.h"
#include "game/services/PlatformBridge.h"

#include <new>

namespace
{

const char* const kSliderFrame = "gauge_config_frame.png";
const char* const kSliderBar = "gauge_config_bar.png";
const char* const kSliderThumb = "item_19.png";
const float kThumbScale = 3.0f;

} // namespace

// --- CConfigMenuLayer ---

bool CConfigMenuLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    // Names meant for another target are left unassigned, yet the answer is still true, so the
    // result does not tell whether a member was set.
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpWindow);
    QX_LB_MEMBER(name, node, mpBgmNode);
    QX_LB_MEMBER(name, node, mpSeNode);
    QX_LB_MEMBER(name, node, mpItemMaxButton);
    QX_LB_MEMBER(name, node, mpStaminaButton);
    QX_LB_MEMBER(name, node, mpShrineButton);
    return true;
}

layoutreader::SEL_ControlHandler CConfigMenuLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                              const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CConfigMenuLayer::onItemMaxButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CConfigMenuLayer::onStaminaButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CConfigMenuLayer::onShrineButtonPushed);
    return nullptr;
}

// Needs the placeholders and buttons to be assigned already. The saved volumes become the sliders'
// first values; a slider that cannot be made leaves its member null and the other one is still
// built.
void CConfigMenuLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    keepTouchesOnWindow(this, mpWindow);
    const CSavedataConfig* config = CSavedataUtility::sharedSavedataConfig();
    mpBgmSlider = makeSlider(mpBgmNode, config->getBgmVolume(), &CConfigMenuLayer::onBgmValueChanged);
    mpSeSlider = makeSlider(mpSeNode, config->getSeVolume(), &CConfigMenuLayer::onSeValueChanged);
    setupButtons();
}

engine::extension::ControlSlider* CConfigMenuLayer::makeSlider(
    engine::Node* placeholder, float value,
    void (CConfigMenuLayer::*handler)(engine::Ref*, engine::extension::Control::EventType))
{
    if (placeholder == nullptr)
    {
        return nullptr;
    }
    // The placeholder only marks a position. It is hidden before the slider exists, so if creation
    // fails below, nothing is drawn in its place.
    placeholder->setVisible(false);
    engine::Sprite* thumb = engine::Sprite::createWithSpriteFrameName(kSliderThumb);
    if (thumb != nullptr)
    {
        thumb->setScale(kThumbScale);
    }
    auto* slider = engine::extension::ControlSlider::create(
        engine::Sprite::createWithSpriteFrameName(kSliderFrame),
        engine::Sprite::createWithSpriteFrameName(kSliderBar), thumb);
    if (slider == nullptr)
    {
        engine::log("CConfigMenuLayer: the slider's images are missing");
        return nullptr;
    }
    // The thumb at rest and the selected thumb are separate sprites, so both get the scale;
    // otherwise the thumb would change size when grabbed.
    slider->getThumbSprite()->setScale(kThumbScale);
    slider->getSelectedThumbSprite()->setScale(kThumbScale);
    // The placeholder sits in the window; the slider hangs from this layer, so its place is carried over.
    engine::Vec2 place = placeholder->getPosition();
    // getPosition() is relative to the parent, so the point goes through world space into this
    // layer. With an unscaled parent whose origin lies at (100, 50) in this layer, a placeholder
    // at (20, 30) gives a slider at (120, 80). Without a parent the position is used as it stands.
    if (engine::Node* parent = placeholder->getParent())
    {
        place = convertToNodeSpace(parent->convertToWorldSpace(place));
    }
    slider->setPosition(place);
    addChild(slider);
    // The range is set before the value, so that the value is placed on the 0 to 1 scale: a saved
    // 0.25 puts the thumb a quarter of the way along.
    slider->setMinimumValue(0.0f);
    slider->setMaximumValue(1.0f);
    slider->setValue(value);
    // Registered after the first value, so that opening the menu writes nothing.
    slider->addTargetWithActionForControlEvents(this, engine::extension::controlHandler(handler),
                                                engine::extension::Control::EventType::VALUE_CHANGED);
    return slider;
}

// Runs at load and again after each push, and reads the flags anew both times, so a title follows
// the save data and not the previous title.
void CConfigMenuLayer::setupButtons()
{
    const CSavedataConfig* config = CSavedataUtility::sharedSavedataConfig();
    const struct
    {
        engine::extension::ControlButton* button;
        bool on;
    } switches[] = {{mpItemMaxButton, config->isItem()},
                    {mpStaminaButton, config->isStamina()},
                    {mpShrineButton, config->isShrine()}};
    for (const auto& entry : switches)
    {
        // A button that the layout did not supply is skipped, and the others still get their
        // titles.
        if (entry.button != nullptr)
        {
            entry.button->setTitleForState(entry.on ? "ON" : "OFF",
                                           engine::extension::Control::State::NORMAL);
        }
    }
}

// The layer changes nothing itself: the menu flips the flag and then calls setupButtons() here.
// Until setConfigMenu() has been called, a push is ignored.
void CConfigMenuLayer::onItemMaxButtonPushed(engine::Ref* /*sender*/,
                                             engine::extension::Control::EventType /*event*/)
{
    if (mpConfigMenu != nullptr)
    {
        mpConfigMenu->onButtonPushed(CConfigMenu::kSwitchItemMax);
    }
}

void CConfigMenuLayer::onStaminaButtonPushed(engine::Ref* /*sender*/,
                                             engine::extension::Control::EventType /*event*/)
{
    if (mpConfigMenu != nullptr)
    {
        mpConfigMenu->onButtonPushed(CConfigMenu::kSwitchStamina);
    }
}

void CConfigMenuLayer::onShrineButtonPushed(engine::Ref* /*sender*/,
                                            engine::extension::Control::EventType /*event*/)
{
    if (mpConfigMenu != nullptr)
    {
        mpConfigMenu->onButtonPushed(CConfigMenu::kSwitchShrine);
    }
}

void CConfigMenuLayer::onBgmValueChanged(engine::Ref* sender, engine::extension::Control::EventType /*event*/)
{
    // The sender arrives as a plain Ref. The cast gives null for any other type, and the event is
    // then dropped before a volume is stored.
    auto* slider = dynamic_cast<engine::extension::ControlSlider*>(sender);
    if (slider == nullptr)
    {
        return;
    }
    const float volume = slider->getValue();
    // The same number goes to the config and to the sound service, so what is stored and what is
    // heard stay equal.
    CSavedataUtility::sharedSavedataConfig()->setBgmVolume(volume);
    TSingleton<CQuoraxSound>::getInstance()->setBGMVolume(volume);
}

void CConfigMenuLayer::onSeValueChanged(engine::Ref* sender, engine::extension::Control::EventType /*event*/)
{
    auto* slider = dynamic_cast<engine::extension::ControlSlider*>(sender);
    if (slider == nullptr)
    {
        return;
    }
    const float volume = slider->getValue();
    CSavedataUtility::sharedSavedataConfig()->setSeVolume(volume);
    TSingleton<CQuoraxSound>::getInstance()->setSEVolume(volume);
}

// --- CConfigMenu ---

CConfigMenu* CConfigMenu::create()
{
    return createAutoreleased<CConfigMenu>();
}

bool CConfigMenu::init()
{
    if (!CCockpitItem::init())
    {
        return false;
    }
    mpLayer = CConfigMenuLayer::createFromLB("CConfigMenuLayer");
    if (mpLayer == nullptr)
    {
        return false;
    }
    // The layer gets its back pointer only after it has been created, so code that runs while the
    // layout loads must not count on mpConfigMenu.
    mpLayer->setConfigMenu(this);
    getContentLayer()->addChild(mpLayer);
    return true;
}

// The new state is the inverse of the saved one: with isItem() false, a push stores true and the
// title becomes "ON". The titles are refreshed last because they are read from the config. mpLayer
// is used unchecked, so init() must have succeeded.
void CConfigMenu::onButtonPushed(unsigned which)
{
    playSE(SoundEffect::kClick);
    CSavedataConfig* config = CSavedataUtility::sharedSavedataConfig();
    switch (which)
    {
    case kSwitchItemMax:
        config->setItem(!config->isItem());
        break;
    case kSwitchStamina:
        config->setStamina(!config->isStamina());
        break;
    case kSwitchShrine:
        config->setShrine(!config->isShrine());
        break;
    default:
        break;
    }
    // Called on each push, whether the switch went on or off, and after the new flag is in the
    // config.
    registerNotificationSettings();
    mpLayer->setupButtons();
}
