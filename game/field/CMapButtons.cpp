/*
 * Four kinds of button node share one base: it builds the nine-slice push buttons, moves the node
 * in and out and keeps taps locked until it has settled. Each subclass picks images, height,
 * caption and icon in init and passes a press on through the scene pointer; while that pointer is
 * null a press does nothing. Visibility is the state that steers it all: show acts only on an
 * invisible node, so a node must have gone through hide before it can slide in. The mission button
 * also keeps a countdown running between show and hide.
 */
#include "game/field/CMapButtons.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/controls/ControlButton.h"
#include "engine/core/Timer.h"
#include "engine/core/Utils.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/text/Label.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/common/NodeUtility.h"
#include "game/common/Utility.h"
#include "game/field/CMapSceneCallbacks.h"
#include "game/field/FieldNode.h"
#include "game/savedata/CSavedataMission.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/services/CQuoraxSound.h"

using engine::extension::Control;
using engine::extension::ControlButton;

namespace
{

// Shared by makeButton, as the height itself, and upperTop, as the room left above the first
// button.
constexpr float kButtonHeight = 80.0f;
constexpr float kEdgeGap = 6.0f;
// Polling twice a second keeps the shown time at most about half a second behind the saved one.
constexpr float kCountdownInterval = 0.5f;
// The trial banner's title: its size, and where it starts, just right of the heart.
constexpr int kTrialTitleSize = 24;
constexpr float kTrialTitleLeft = 80.0f;
constexpr float kCountdownScale = 2.0f;

} // namespace

void CMapButtonBase::show()
{
    // A node that is sliding or already in place is left alone, so a repeated call neither
    // restarts the slide nor locks the buttons again.
    if (isVisible())
    {
        return;
    }
    setVisible(true);
    // A button that slides in under a finger aimed at the map lets that tap through to the map: it takes
    // taps only once it has stood in place for a moment.
    setButtonsEnabled(false);
    // The slide takes 0.2 s and the wait 0.4 s, so taps count from 0.6 s after the call. The
    // callback holds a bare this, but the sequence runs on this same node and hide cancels it.
    runAction(engine::Sequence::create(
        engine::EaseSineOut::create(engine::MoveTo::create(0.2f, engine::Vec2::ZERO)),
        engine::DelayTime::create(kSettleSeconds),
        engine::CallFunc::create([this] { setButtonsEnabled(true); }), nullptr));
}

// Works on the direct children that are push buttons, so a subclass with two of them, like the
// zoom pair, needs no code of its own; a button nested deeper would be missed.
void CMapButtonBase::setButtonsEnabled(bool enabled)
{
    for (engine::Node* child : getChildren())
    {
        if (auto* button = dynamic_cast<ControlButton*>(child))
        {
            button->setEnabled(enabled);
        }
    }
}

void CMapButtonBase::hide()
{
    // Must come with the move: a slide still running would carry the node back to the origin and
    // later unlock the buttons.
    stopAllActions();
    // The node jumps here at once, without a slide; this is also where the next show starts from.
    setPosition(engine::Vec2(kHiddenOffset, 0.0f));
    setVisible(false);
}

void CMapButtonBase::addShownBoxes(std::vector<engine::Rect>& boxes) const
{
    // Slid in, the node stands on its parent's origin: its space is the parent's.
    const engine::Node* parent = getParent();
    for (engine::Node* child : getChildren())
    {
        if (dynamic_cast<ControlButton*>(child) == nullptr)
        {
            continue;
        }
        const engine::Rect box = child->getBoundingBox();
        // Converting through the parent leaves out this node's own offset, so a node parked at x
        // 220 reports the same box as one in place. Without a parent the box stays in local
        // coordinates.
        const engine::Vec2 a = parent != nullptr ? parent->convertToWorldSpace(box.origin) : box.origin;
        const engine::Vec2 far(box.getMaxX(), box.getMaxY());
        const engine::Vec2 b = parent != nullptr ? parent->convertToWorldSpace(far) : far;
        // Taking the size from two converted corners carries the parent's scale along: 80 wide
        // under a scale of 0.5 gives 40.
        boxes.emplace_back(a, engine::Size(b.x - a.x, b.y - a.y));
    }
}

float CMapButtonBase::upperTop(float gap)
{
    const CSavedataUtility* utility = CSavedataUtility::sharedInstance();
    const float banner = utility ? utility->getAdBannerHeight() : 0.0f;
    // The result is a top edge. In a window 960 high without a banner, gap 0 gives 874, gap 86
    // gives 788 and gap 172 gives 702: each step is one height of 80 plus 6. A banner lowers all
    // three alike.
    return getWindowHeight() - kButtonHeight - kEdgeGap - gap - banner;
}

// Null when the normal image cannot be made; a missing pressed image only leaves the button
// without that look.
ControlButton* CMapButtonBase::makeButton(const char* normal, const char* selected, float width, float top,
                                          Control::Handler handler)
{
    engine::ui::Scale9Sprite* background = engine::ui::Scale9Sprite::createWithSpriteFrameName(normal);
    engine::ui::Scale9Sprite* highlight = engine::ui::Scale9Sprite::createWithSpriteFrameName(selected);
    ControlButton* button = background ? ControlButton::create(background) : nullptr;
    if (!button)
    {
        return nullptr;
    }
    if (highlight)
    {
        button->setBackgroundSpriteForState(highlight, Control::State::HIGHLIGHTED);
    }
    button->setPreferredSize(engine::Size(width, kButtonHeight));
    button->setZoomOnTouchDown(false);
    // Anchored at the top right, a wider button grows to the left and keeps its distance from the
    // edge.
    button->setAnchorPoint(engine::Vec2(1.0f, 1.0f));
    button->setPosition(engine::Vec2(getDesignWidth() - kEdgeGap, top));
    // The handler is called on this, so a subclass may pass only its own member functions, cast to
    // the base handler type.
    button->addTargetWithActionForControlEvents(this, handler, Control::EventType::TOUCH_UP_INSIDE);
    addChild(button);
    return button;
}

engine::Label* CMapButtonBase::decorate(ControlButton* button, const std::string& text, float labelAnchorX,
                                        const char* icon, float iconScale, bool iconCentred)
{
    const engine::Size size = button->getContentSize();
    engine::Label* label = text.empty() ? nullptr : createTTFLabel(text, 30);
    if (label != nullptr)
    {
        label->enableShadow(engine::Color4B(0, 0, 0, 180), engine::Size(2.0f, -2.0f), 0);
        // The label hangs on the button's middle, so an anchor below 0.5 pushes it right, clear of
        // the icon: at 0.3, a text 100 wide reaches 30 to the left and 70 to the right.
        label->setAnchorPoint(engine::Vec2(labelAnchorX, 0.5f));
        label->setPosition(engine::Vec2(size.width / 2.0f, size.height / 2.0f));
        button->addChild(label, 1);
    }
    // An unknown icon is left out and does not change the result, which depends on the text alone.
    engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(icon);
    if (engine::Sprite* sprite = frame ? engine::Sprite::createWithSpriteFrame(frame) : nullptr)
    {
        sprite->setScale(iconScale);
        sprite->setPosition(iconCentred ? engine::Vec2(size.width / 2.0f, size.height / 2.0f)
                                        : engine::Vec2(40.0f, size.height / 2.0f));
        button->addChild(sprite, 1);
    }
    return label;
}

// ---------------------------------------------------------------------------------------------------------

CMissionButton* CMissionButton::create()
{
    return createFieldNode<CMissionButton>();
}

bool CMissionButton::init()
{
    if (!engine::Node::init())
    {
        return false;
    }
    ControlButton* button =
        makeButton("button_mission.png", "button_mission_selected.png", 280.0f, upperTop(0.0f),
                   static_cast<Control::Handler>(&CMissionButton::onPushed));
    if (!button)
    {
        return false;
    }
    // The guide's button stands over the banner's right end: the title, a little smaller, keeps between the
    // heart and the guide's face, so it reads whole.
    float titleCentre = button->getContentSize().width / 2.0f;
    if (engine::Label* title = decorate(button, "女神的考验", 0.35f, "icon_goddess.png", 4.0f, false))
    {
        engine::TTFConfig config = title->getTTFConfig();
        config.fontSize = kTrialTitleSize;
        title->setTTFConfig(config);
        // Measured after the font change, since the smaller size makes the title narrower.
        const float width = title->getContentSize().width;
        // The anchor is still 0.35, so that share of the width is added to put the left end at 80.
        // A title 120 wide gets x 122, spans 80 to 200 and centres the countdown at 140.
        title->setPositionX(kTrialTitleLeft + width * title->getAnchorPoint().x);
        titleCentre = kTrialTitleLeft + width / 2.0f;
    }
    // The countdown under the title, as small as the title, so it too ends before the guide's face.
    mpTimeLabel = createBitmapFontLabel("0:00:00", false);
    if (mpTimeLabel)
    {
        mpTimeLabel->setScale(kCountdownScale);
        mpTimeLabel->setPosition(engine::Vec2(titleCentre, 10.0f));
        button->addChild(mpTimeLabel, 2);
    }
    return true;
}

void CMissionButton::show()
{
    // Tested here too, because after the base call the node is visible either way and a repeated
    // call would schedule the countdown again.
    if (isVisible())
    {
        return;
    }
    CMapButtonBase::show();
    // Fills the label at once instead of leaving the old text for the first half second.
    updateTime();
    schedule(schedule_selector(CMissionButton::updateTime), kCountdownInterval);
}

void CMissionButton::hide()
{
    CMapButtonBase::hide();
    // The countdown is a scheduled callback, not an action, so the base's stopAllActions does not
    // end it.
    unschedule(schedule_selector(CMissionButton::updateTime));
}

void CMissionButton::updateTime(float /*dt*/)
{
    if (!mpTimeLabel)
    {
        return;
    }
    const CSavedataMission* mission = CSavedataUtility::sharedSavedataMission();
    const bool counting = mission && mission->isChallenging() && mission->isBelowNorm();
    // Hidden when no trial counts, with its last text kept; the text is renewed in the same call
    // that shows it again.
    mpTimeLabel->setVisible(counting);
    if (counting)
    {
        mpTimeLabel->setString(formatTime(engine::saturatingCast<int>(mission->getRemainingTime())));
    }
}

void CMissionButton::onPushed(engine::Ref*, Control::EventType)
{
    if (mpMapScene)
    {
        mpMapScene->onMissionButtonPushed();
    }
}

CStaminaHealButton* CStaminaHealButton::create()
{
    return createFieldNode<CStaminaHealButton>();
}

bool CStaminaHealButton::init()
{
    if (!engine::Node::init())
    {
        return false;
    }
    ControlButton* button =
        makeButton("button_mission.png", "button_mission_selected.png", 210.0f, upperTop(86.0f),
                   static_cast<Control::Handler>(&CStaminaHealButton::onPushed));
    if (!button)
    {
        return false;
    }
    decorate(button, "回复", 0.3f, "icon_stamina.png", 3.0f, false);
    return true;
}

void CStaminaHealButton::onPushed(engine::Ref*, Control::EventType)
{
    if (mpMapScene)
    {
        mpMapScene->onStaminaHealButtonPushed();
    }
}

CListenButton* CListenButton::create()
{
    return createFieldNode<CListenButton>();
}

bool CListenButton::init()
{
    if (!engine::Node::init())
    {
        return false;
    }
    ControlButton* button =
        makeButton("button_mission.png", "button_mission_selected.png", 210.0f, upperTop(172.0f),
                   static_cast<Control::Handler>(&CListenButton::onPushed));
    if (!button)
    {
        return false;
    }
    decorate(button, "仔细倾听", 0.3f, "icon_quest.png", 3.0f, false);
    return true;
}

void CListenButton::onPushed(engine::Ref*, Control::EventType)
{
    if (mpMapScene)
    {
        mpMapScene->onListenButtonPushed();
    }
}

CMapScaleButton* CMapScaleButton::create()
{
    return createFieldNode<CMapScaleButton>();
}

bool CMapScaleButton::init()
{
    if (!engine::Node::init())
    {
        return false;
    }
    // The zoom pair ignores the banner.
    mpZoomInButton =
        makeButton("button_1_normal.png", "button_1_selected.png", 80.0f, getWindowHeight() - 246.0f,
                   static_cast<Control::Handler>(&CMapScaleButton::onZoomIn));
    mpZoomOutButton =
        makeButton("button_1_normal.png", "button_1_selected.png", 80.0f, getWindowHeight() - 336.0f,
                   static_cast<Control::Handler>(&CMapScaleButton::onZoomOut));
    // Both are required: one failure fails the whole node, even if the other button was already
    // added.
    if (!mpZoomInButton || !mpZoomOutButton)
    {
        return false;
    }
    // The empty text skips the label, so the anchor value has no effect here and the icon takes
    // the centre.
    decorate(mpZoomInButton, std::string(), 0.5f, "icon_zoom_in.png", 3.0f, true);
    decorate(mpZoomOutButton, std::string(), 0.5f, "icon_zoom_out.png", 3.0f, true);
    return true;
}

void CMapScaleButton::onZoomIn(engine::Ref*, Control::EventType)
{
    if (mpMapScene)
    {
        mpMapScene->onZoomInButtonPushed();
    }
}

void CMapScaleButton::onZoomOut(engine::Ref*, Control::EventType)
{
    if (mpMapScene)
    {
        mpMapScene->onZoomOutButtonPushed();
    }
}
