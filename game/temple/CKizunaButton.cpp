/*
 * Builds a button in the top right corner below the ad banner and runs its offer of a rewarded
 * video. updateVisibility() can turn the node on when isOfferOpen() holds, but leaves turning it
 * off to hide(). A push opens a message window with two answers and hides the node at once,
 * without waiting for the answer. Declining stores the current time as the video time in the save;
 * accepting hands over to the video manager.
 */
#include "game/temple/CKizunaButton.h"

#include "engine/controls/ControlButton.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/common/CreateUtility.h"
#include "game/common/NodeUtility.h"
#include "game/common/SoundEffect.h"
#include "game/common/Utility.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/TutorialTalks.h"
#include "game/services/CQuoraxSound.h"
#include "game/services/CVideoAdManager.h"
#include "game/ui/CMessageWindow.h"

CKizunaButton* CKizunaButton::create()
{
    return createAutoreleased<CKizunaButton>();
}

bool CKizunaButton::init()
{
    if (!engine::Node::init())
    {
        return false;
    }
    engine::Label* title = createTTFLabel("", 20);
    auto* normal = engine::ui::Scale9Sprite::createWithSpriteFrameName("button_1_normal.png");
    auto* selected = engine::ui::Scale9Sprite::createWithSpriteFrameName("button_1_selected.png");
    // The highlighted face is left out of this test: without it the button still works, only with
    // no pressed look.
    if (title == nullptr || normal == nullptr)
    {
        return false;
    }
    title->enableShadow(engine::Color4B(0, 0, 0, 180), engine::Size(2.0f, -2.0f), 0);
    engine::extension::ControlButton* button = engine::extension::ControlButton::create(title, normal);
    if (button == nullptr)
    {
        return false;
    }
    if (selected != nullptr)
    {
        button->setBackgroundSpriteForState(selected, engine::extension::Control::State::HIGHLIGHTED);
    }
    button->setPreferredSize(engine::Size(100.0f, 80.0f));
    button->setZoomOnTouchDown(false);
    addChild(button);
    if (engine::Sprite* icon = engine::Sprite::createWithSpriteFrameName("icon_treasure.png"))
    {
        icon->setScale(2.0f);
        // The centre of the 100 by 80 button.
        icon->setPosition(engine::Vec2(50.0f, 40.0f));
        button->addChild(icon);
    }
    // With the anchor in its own top right corner, the position below is that corner: a window
    // height of 1000 and a banner of 90 put the top edge at 910.
    button->setAnchorPoint(engine::Vec2(1.0f, 1.0f));
    button->setPosition(engine::Vec2(
        getDesignWidth(), getWindowHeight() - CSavedataUtility::sharedInstance()->getAdBannerHeight()));
    button->addTargetWithActionForControlEvents(
        this, engine::extension::controlHandler(&CKizunaButton::onButtonPushed),
        engine::extension::Control::EventType::TOUCH_UP_INSIDE);
    return true;
}

bool CKizunaButton::isOfferOpen()
{
    CSavedataUtility* save = CSavedataUtility::sharedInstance();
    // A full time of 0 means stamina is already full, so a point would be wasted.
    return CSavedataUtility::sharedSavedataUser()->isTutorialFlag(TutorialTalk::kOfferings) &&
           TSingleton<CVideoAdManager>::getInstance()->canShow() && save->getStaminaFullTime() != 0;
}

void CKizunaButton::updateVisibility()
{
    if (!isVisible() && isOfferOpen())
    {
        setVisible(true);
    }
}

void CKizunaButton::hide()
{
    setVisible(false);
}

void CKizunaButton::onButtonPushed(engine::Ref* /*sender*/, engine::extension::Control::EventType /*event*/)
{
    playSE(SoundEffect::kClick);
    if (CMessageWindow* window = CMessageWindow::createOnRunningScene())
    {
        window->setMessage("【奖励机会！】\n观看了商业动画，\n体力就能够\n回复一点！", "放弃",
                           []
                           {
                               // Declining counts as a video for the cool-down, so the offer stays away as
                               // long.
                               CSavedataUtility::sharedSavedataTime()->setVideo(
                                   CSavedataUtility::getCurrentTime());
                           });
        window->setAddedButton("观看", [] { TSingleton<CVideoAdManager>::getInstance()->show(); });
        window->show(true);
    }
    // Also reached when no message window could be created.
    hide();
}
