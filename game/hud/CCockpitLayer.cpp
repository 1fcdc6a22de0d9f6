/*
 * Connects the HUD's layout to code and displays the values it is handed. The layout reader first
 * assigns the named nodes and resolves the button handlers, then onNodeLoaded adds what the layout
 * doesn't carry: the experience gauge, the wing indicator, two characters and the touch listener.
 * Button pushes go on to mpCockpit, which decides what they mean. Experience is either set at once
 * or counted up by a scheduled updateExp, and both ways end in setExpGaugeValue. The goddess icons
 * are children of mpGoddessNode, found again by their index as tag.
 */
#include "game/hud/CCockpitLayer.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/controls/ControlButton.h"
#include "engine/platform/Touch.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/character/CCharacter.h"
#include "game/common/NodeUtility.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseGameParameter.h"
#include "game/hud/CCockpit.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/ui/CProgressBar.h"
#include "game/ui/CValueIndicator.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{

// Five hearts at this size end short of the trial banner on the map, so neither covers the other.
constexpr float kGoddessIconScale = 3.0f;
// Distance between neighbouring icon positions: five icons sit at x 0, 48, 96, 144 and 192.
constexpr float kGoddessIconSpacing = 48.0f;

} // namespace

// The result is true also for another target and for a name that none of the lines takes. The
// names are the members' own, so renaming a member means renaming it in the layout too.
bool CCockpitLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpTopNode);
    QX_LB_MEMBER(name, node, mpPopulationBarNode);
    QX_LB_MEMBER(name, node, mpBottomButtonNode);
    QX_LB_MEMBER(name, node, mpBottomBarNode);
    QX_LB_MEMBER(name, node, mpGoddessNode);
    QX_LB_MEMBER(name, node, mpWindowNode);
    QX_LB_MEMBER(name, node, mpSnapNode);
    QX_LB_MEMBER(name, node, mpRummyNode);
    QX_LB_MEMBER(name, node, mpLeftButton);
    QX_LB_MEMBER(name, node, mpRightButton);
    QX_LB_MEMBER(name, node, mpPopulationLabel);
    QX_LB_MEMBER(name, node, mpLevelLabel);
    QX_LB_MEMBER(name, node, mpStaminaLabel);
    QX_LB_MEMBER(name, node, mpStaminaMaxLabel);
    QX_LB_MEMBER(name, node, mpTimeLabel);
    QX_LB_MEMBER(name, node, mpExpNode);
    QX_LB_MEMBER(name, node, mpWingNode);
    QX_LB_MEMBER(name, node, mpNewNode);
    QX_LB_MEMBER(name, node, mpRummyMissionNewNode);
    return true;
}

// A foreign target or a name outside these four gives null. The layout refers to the handlers by
// these names, so they have to change together.
layoutreader::SEL_ControlHandler CCockpitLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                           const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CCockpitLayer::onLeftButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CCockpitLayer::onRightButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CCockpitLayer::onSnapButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CCockpitLayer::onRummyButtonPushed);
    return nullptr;
}

// Relies on the members being assigned already. It is meant to run once per layer: a second run
// would add another gauge, indicator, pair of characters and listener.
void CCockpitLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    if (mpExpNode != nullptr)
    {
        mpExpGauge = CProgressBar::create();
        if (mpExpGauge != nullptr)
        {
            mpExpGauge->setWidth(230.0f);
            mpExpGauge->setBarColor(engine::Color3B(0, 200, 255));
            mpExpGauge->setBackColor(engine::Color3B(0, 0, 0));
            // A filler, like the label text below, until the first setExpGaugeValue replaces both.
            mpExpGauge->setRatio(0.5f);
            mpExpGauge->setScale(0.8f);
            mpExpNode->addChild(mpExpGauge);
        }
        mpExpLabel = createBitmapFontLabel("9999/9999", false);
        if (mpExpLabel != nullptr)
        {
            // Under the gauge, clear of its frame: on the bar its digits were cut by the line.
            mpExpLabel->setPosition(0.0f, -20.0f);
            mpExpLabel->setScale(2.0f);
            mpExpNode->addChild(mpExpLabel);
        }
    }
    if (mpWingNode != nullptr)
    {
        mpWingIndicator = CWingIndicator::create();
        if (mpWingIndicator != nullptr)
        {
            mpWingNode->addChild(mpWingIndicator);
        }
    }

    // Touches on the top row (while shown) and the bottom buttons' strip never reach the scene; the buttons
    // inside, drawn above this layer, still get theirs first.
    addSwallowingTouchListener(this,
                               [this](engine::Touch* touch, engine::Event*)
                               {
                                   // A bounding box is in the coordinates of the node's parent, so
                                   // the touch is converted through the parent and not through the
                                   // node itself.
                                   const engine::Vec2 location = touch->getLocation();
                                   if (mpTopNode != nullptr && mpTopNode->isVisible() &&
                                       mpTopNode->getBoundingBox().containsPoint(
                                           mpTopNode->getParent()->convertToNodeSpace(location)))
                                   {
                                       return true;
                                   }
                                   // Unlike the top row, the strip is not asked whether it is
                                   // visible, so it takes touches in its box even when hidden.
                                   return mpBottomButtonNode != nullptr &&
                                          mpBottomButtonNode->getBoundingBox().containsPoint(
                                              mpBottomButtonNode->getParent()->convertToNodeSpace(location));
                               });

    if (mpTopNode != nullptr)
    {
        // While the row is hidden the listener above lets touches in its area through.
        mpTopNode->setVisible(false);
    }
    if (mpBottomBarNode != nullptr)
    {
        // The bar gets 1 and the window node 2. Keep the window's number the higher one, or the
        // bar would cover open windows.
        reorderChild(mpBottomBarNode, 1);
    }
    // A window is modal: it stands above the bars and buttons and takes their touches while it is open.
    if (mpWindowNode != nullptr)
    {
        reorderChild(mpWindowNode, 2);
    }
    if (mpPopulationBarNode != nullptr)
    {
        // The order matters: setPopulation places slot 0 at the far left and slot 1 next to the
        // number, so character 4 stands left of character 3.
        const unsigned ids[2] = {4, 3};
        for (int i = 0; i < 2; ++i)
        {
            CCharacter* character = CCharacter::createWithID(ids[i]);
            if (character == nullptr)
            {
                // One character that can't be created doesn't stop the other. setPopulation tests
                // each slot before moving it.
                continue;
            }
            if (character->getSprite() != nullptr)
            {
                character->getSprite()->setScale(2.0f);
            }
            // A bar 100 high puts the character at y 60. The x is left to setPopulation, since it
            // depends on the width of the number.
            character->setPositionY(0.6f * mpPopulationBarNode->getContentSize().height);
            mpPopulationBarNode->addChild(character);
            mpPopulationCharacters[i] = character;
        }
    }
    if (mpNewNode != nullptr)
    {
        mpNewNode->setVisible(false);
    }
}

void CCockpitLayer::onLeftButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    if (mpCockpit != nullptr)
    {
        // The kind is asked for at the moment of the push, so this handler stays the same when the
        // button changes its meaning.
        mpCockpit->onButtonPushed(mpCockpit->getLeftKind());
    }
}

void CCockpitLayer::onRightButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    if (mpCockpit != nullptr)
    {
        mpCockpit->onButtonPushed(mpCockpit->getRightKind());
    }
}

void CCockpitLayer::onSnapButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    if (mpCockpit != nullptr)
    {
        mpCockpit->onSnapButtonPushed();
    }
}

void CCockpitLayer::onRummyButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    if (mpCockpit != nullptr)
    {
        mpCockpit->onRummyButtonPushed();
    }
}

void CCockpitLayer::setupTopNodePosition()
{
    // The row hangs from the top edge, lowered by the banner: a window 960 high with a banner of
    // 100 gives 860. Call this again when the banner's height changes, since the positions are not
    // recomputed elsewhere in this layer.
    const float y = getWindowHeight() - CSavedataUtility::sharedInstance()->getAdBannerHeight();
    if (mpTopNode != nullptr)
    {
        mpTopNode->setPosition(0.0f, y);
    }
    if (mpSnapNode != nullptr)
    {
        mpSnapNode->setPosition(0.0f, y);
    }
    if (mpRummyNode != nullptr)
    {
        mpRummyNode->setPosition(getDesignWidth(), y);
    }
}

void CCockpitLayer::setExp(unsigned exp, bool animated)
{
    if (!animated)
    {
        // Start and target both take the value, so a later animated call counts from here.
        mExpStart = exp;
        mExpTarget = exp;
        mExpElapsed = 0.0f;
        if (mCountingUp)
        {
            // Without this a count-up under way would overwrite the value on its next tick.
            unschedule(static_cast<engine::SEL_SCHEDULE>(&CCockpitLayer::updateExp));
            mCountingUp = false;
        }
        setExpGaugeValue(exp);
        return;
    }
    // A count-up already under way goes on from its own target, not from the number shown.
    mExpStart = mExpTarget;
    // Example: during a count from 100 to 150, a call with 180 makes the next ticks run from 150
    // to 180.
    mExpTarget = exp;
    mExpElapsed = 0.0f;
    // A timer already running is kept. Resetting the elapsed time is enough to make it serve the
    // new count.
    if (!mCountingUp)
    {
        mCountingUp = true;
        schedule(static_cast<engine::SEL_SCHEDULE>(&CCockpitLayer::updateExp), kCountUpInterval);
    }
}

void CCockpitLayer::updateExp(float dt)
{
    mExpElapsed += dt;
    if (mExpElapsed < kCountUpSeconds)
    {
        // Doubles let the count run downwards: from 100 to 50 the difference is -50, where
        // unsigned subtraction would wrap to a huge number.
        const double difference = static_cast<double>(mExpTarget) - static_cast<double>(mExpStart);
        // The elapsed seconds serve directly as the fraction, so a quarter of a second from 100 to
        // 200 gives 125. The count meets its target without a jump only if kCountUpSeconds is 1.
        const double shown = static_cast<double>(mExpStart) + mExpElapsed * difference;
        setExpGaugeValue(static_cast<unsigned>(std::max(0.0, shown)));
        return;
    }
    // The last tick sets the exact target, whatever the tick lengths added up to, and then stops
    // the timer.
    setExpGaugeValue(mExpTarget);
    unschedule(static_cast<engine::SEL_SCHEDULE>(&CCockpitLayer::updateExp));
    mCountingUp = false;
}

void CCockpitLayer::setExpGaugeValue(unsigned exp)
{
    // Ticks that land on the same whole number cost no level lookup. mExpShown marks that
    // something has been drawn, so a first value equal to the initial mShownExp isn't skipped.
    if (mExpShown && mShownExp == exp)
    {
        return;
    }
    mExpShown = true;
    mShownExp = exp;
    // Takes the total experience. The lookup splits it into a level and the progress within it: 30
    // of 120 fills a quarter of the gauge and reads "30/120".
    const CLevelInfo info = CDatabase::sharedDatabaseGameParameter()->getLevelFromExp(exp);
    if (mpExpGauge != nullptr)
    {
        // A nextExp of 0 gives an empty gauge instead of a division by zero.
        const float ratio =
            info.nextExp > 0 ? static_cast<float>(info.exp) / static_cast<float>(info.nextExp) : 0.0f;
        mpExpGauge->setRatio(ratio);
    }
    char text[48];
    std::snprintf(text, sizeof text, "%u/%u", info.exp, info.nextExp);
    setLabelText(mpExpLabel, text);
    std::snprintf(text, sizeof text, "Lv.%u", info.level);
    setLabelText(mpLevelLabel, text);
}

void CCockpitLayer::setStamina(unsigned stamina, unsigned staminaMax)
{
    // Room enough for the ten digits of the largest 32-bit number and the terminator. The two
    // values are not compared, so a stamina above the maximum is shown as it is.
    char text[16];
    std::snprintf(text, sizeof text, "%u", stamina);
    setLabelText(mpStaminaLabel, text);
    std::snprintf(text, sizeof text, "%u", staminaMax);
    setLabelText(mpStaminaMaxLabel, text);
}

void CCockpitLayer::setStaminaTime(unsigned seconds)
{
    if (mpTimeLabel == nullptr)
    {
        return;
    }
    // Zero hides the label and leaves its old text in place, which the next nonzero time replaces
    // before the label shows again.
    if (seconds != 0)
    {
        // formatTime is given an int, so larger values are capped at the greatest int. Three
        // billion would otherwise turn negative in the cast.
        const std::string text =
            "(" + formatTime(static_cast<int>(std::min<unsigned>(seconds, 0x7fffffffu))) + ")";
        setLabelText(mpTimeLabel, text.c_str());
    }
    mpTimeLabel->setVisible(seconds != 0);
}

void CCockpitLayer::setPopulation(uint64_t population)
{
    if (mpPopulationLabel == nullptr)
    {
        return;
    }
    // Up to 99,999,999 the number is drawn at scale 4, from 100,000,000 on at 3. Scale and text
    // must both be set before the width is measured, since the characters are placed by it.
    mpPopulationLabel->setScale(population < 100000000ull ? 4.0f : 3.0f);
    setLabelText(mpPopulationLabel, formatWithCommas(population).c_str());
    const float width = mpPopulationLabel->getContentSize().width * mpPopulationLabel->getScale();
    const float barWidth =
        mpPopulationBarNode != nullptr ? mpPopulationBarNode->getContentSize().width : 0.0f;
    // The shift of 32 is half the 64 the characters take on the left, so the whole group is
    // centred. With a bar of 400 and a number 200 wide, x is 232 and the characters go to 68 and
    // 100. The group then spans 68 to 332, around 200.
    const float x = barWidth / 2.0f + 32.0f;
    mpPopulationLabel->setPositionX(x);
    if (mpPopulationCharacters[0] != nullptr)
    {
        mpPopulationCharacters[0]->setPositionX(x - width / 2.0f - 64.0f);
    }
    if (mpPopulationCharacters[1] != nullptr)
    {
        mpPopulationCharacters[1]->setPositionX(x - width / 2.0f - 32.0f);
    }
}

void CCockpitLayer::setGoddessPoint(unsigned count, bool animated)
{
    if (mpGoddessNode == nullptr)
    {
        return;
    }
    // The child count serves as the former number, so nothing but goddess icons may be added to
    // this node.
    const unsigned old = static_cast<unsigned>(mpGoddessNode->getChildrenCount());
    // The icons are rebuilt even when the number is unchanged, which also ends a running charge
    // motion.
    mpGoddessNode->removeAllChildren();
    // Icons being lost are created too, so that they can be seen leaving. From 3 to 5 makes five
    // and pops in 3 and 4; from 5 to 3 also makes five, and 3 and 4 fade out or, without
    // animation, are removed at once.
    const unsigned icons = std::max(old, count);
    for (unsigned i = 0; i < icons; ++i)
    {
        engine::Sprite* icon = engine::Sprite::createWithSpriteFrameName("icon_goddess.png");
        if (icon == nullptr)
        {
            continue;
        }
        icon->setScale(kGoddessIconScale);
        icon->setPosition(kGoddessIconSpacing * static_cast<float>(i), 0.0f);
        // The effects and the charge motion look icons up by this tag, so it has to be set, and
        // the icon added, before they are called.
        icon->setTag(static_cast<int>(i));
        mpGoddessNode->addChild(icon);
        if (count > old && i >= old)
        {
            if (animated)
            {
                showGoddessAddEffect(i);
            }
        }
        else if (count < old && i >= count)
        {
            if (animated)
            {
                showGoddessUseEffect(i);
            }
            else
            {
                icon->removeFromParent();
            }
        }
    }
}

void CCockpitLayer::showGoddessAddEffect(unsigned index)
{
    engine::Node* icon =
        mpGoddessNode != nullptr ? mpGoddessNode->getChildByTag(static_cast<int>(index)) : nullptr;
    if (icon == nullptr)
    {
        return;
    }
    // Grows from nothing, overshooting the final scale slightly before it settles, as the back
    // easing does.
    icon->setScale(0.0f);
    icon->runAction(engine::EaseBackOut::create(engine::ScaleTo::create(0.25f, kGoddessIconScale)));
}

void CCockpitLayer::showGoddessUseEffect(unsigned index)
{
    engine::Node* icon =
        mpGoddessNode != nullptr ? mpGoddessNode->getChildByTag(static_cast<int>(index)) : nullptr;
    if (icon == nullptr)
    {
        return;
    }
    // Growing from 3 to 4.5 and fading run side by side for a quarter of a second. The removal has
    // to follow them in the sequence, or the effect would not be seen.
    icon->setScale(kGoddessIconScale);
    icon->runAction(engine::Sequence::create(
        engine::Spawn::create(
            engine::EaseSineOut::create(engine::ScaleTo::create(0.25f, kGoddessIconScale * 1.5f)),
            engine::FadeTo::create(0.25f, 0), nullptr),
        engine::RemoveSelf::create(), nullptr));
}

void CCockpitLayer::startGoddessChargeMotion(unsigned index)
{
    engine::Node* icon =
        mpGoddessNode != nullptr ? mpGoddessNode->getChildByTag(static_cast<int>(index)) : nullptr;
    if (icon == nullptr)
    {
        return;
    }
    // Starts from the resting scale, also when the add effect has left the icon smaller. The pulse
    // goes from 3 to 3.75 and back in 0.4 seconds, and repeats until stopGoddessChargeMotion.
    icon->setScale(kGoddessIconScale);
    icon->runAction(engine::RepeatForever::create(
        engine::Sequence::create(engine::ScaleTo::create(0.2f, kGoddessIconScale * 1.25f),
                                 engine::ScaleTo::create(0.2f, kGoddessIconScale), nullptr)));
}

void CCockpitLayer::stopGoddessChargeMotion(unsigned index)
{
    engine::Node* icon =
        mpGoddessNode != nullptr ? mpGoddessNode->getChildByTag(static_cast<int>(index)) : nullptr;
    if (icon == nullptr)
    {
        return;
    }
    // Stopping can catch the pulse midway, so the scale is put back afterwards. This also cuts
    // short an add effect on the same icon.
    icon->stopAllActions();
    icon->setScale(kGoddessIconScale);
}

void CCockpitLayer::setLeftButtonImage(const char* imageName)
{
    setButtonImage(mpLeftButton, imageName);
}

void CCockpitLayer::setRightButtonImage(const char* imageName)
{
    setButtonImage(mpRightButton, imageName);
}

void CCockpitLayer::setButtonImage(engine::extension::ControlButton* button, const char* imageName)
{
    // CCockpit::getButtonImageName gives null for an unknown kind, and the button then keeps the
    // images it has.
    if (button == nullptr || imageName == nullptr)
    {
        return;
    }
    // Names come without an extension: "button_menu" becomes the frame "button_menu.png".
    const std::string frame = std::string(imageName) + ".png";
    using State = engine::extension::Control::State;
    const State states[3] = {State::NORMAL, State::HIGHLIGHTED, State::DISABLED};
    for (int i = 0; i < 3; ++i)
    {
        // Each state needs a sprite of its own, since the tint below belongs to the sprite and the
        // normal state must stay untinted.
        engine::ui::Scale9Sprite* sprite = engine::ui::Scale9Sprite::createWithSpriteFrameName(frame);
        if (sprite == nullptr)
        {
            return;
        }
        if (i > 0)
        {
            // The highlighted and disabled states share the normal picture at about half
            // brightness, so no extra images are needed.
            sprite->setColor(engine::Color3B(127, 127, 127));
        }
        button->setBackgroundSpriteForState(sprite, states[i]);
    }
}

void CCockpitLayer::setWingCount(unsigned count)
{
    // The count is stored even when there is no indicator to show it.
    mWingCount = count;
    if (mpWingIndicator != nullptr)
    {
        mpWingIndicator->setValue(static_cast<int>(count));
    }
}

void CCockpitLayer::setLabelText(engine::Label* label, const char* text)
{
    // Callers may pass the same text repeatedly, as a running count-up does with the level. A
    // missing label is ignored, so they needn't test for it.
    if (label != nullptr && label->getString() != text)
    {
        label->setString(text);
    }
}
