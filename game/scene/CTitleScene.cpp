/*
 * Runs the title screen: the layer animates the logo and the falling wings and passes its buttons
 * to the scene, which decides where the game goes. A save already begun leads to the temple, while
 * a fresh start and a confirmed restart both go through startNewGame to the name entry. The user's
 * save data also decides whether the restart button shows and whether the secret button still
 * counts presses.
 */
#include "game/scene/CTitleScene.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/Log.h"
#include "engine/core/Timer.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/common/SoundEffect.h"
#include "game/common/Utility.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/scene/CreateScene.h"
#include "game/services/Analytics.h"
#include "game/services/CQuoraxSound.h"
#include "game/services/PlatformBridge.h"
#include "game/story/CNameEntryScene.h"
#include "game/temple/CTempleScene.h"
#include "game/ui/CMessageWindow.h"

#include <cstdio>
#include <cstring>

namespace
{

// The backdrop and the logo's image share the number 1 without clashing: the first is looked up
// among the layer's children, the second among the logo's.
constexpr int kBackdropTag = 1;
constexpr int kLogoTag = 2;
constexpr int kLogoImageTag = 1;
// A wing every 0.75 seconds, each falling for 17, keeps about 23 of them on screen once the first
// ones land.
constexpr float kWingInterval = 0.75f;
constexpr float kWingFallSeconds = 17.0f;

} // namespace

// --- CTitleLayer ---

bool CTitleLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpStartButton);
    QX_LB_MEMBER(name, node, mpRestartButton);
    return true;
}

layoutreader::SEL_ControlHandler CTitleLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                         const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CTitleLayer::onStartButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CTitleLayer::onRestartButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CTitleLayer::onSecretButtonPushed);
    return nullptr;
}

void CTitleLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    if (engine::Node* backdrop = getChildByTag(kBackdropTag))
    {
        // The negative orders leave room for the wings: one added later at -2 is drawn over the
        // backdrop but behind the logo, one at -1 over the logo, and both stay behind the layer's
        // children at 0 or above.
        backdrop->setLocalZOrder(-2);
    }
    if (engine::Node* logo = getChildByTag(kLogoTag))
    {
        logo->setLocalZOrder(-1);
        // Without the cascade the fade would stop at the logo node and not reach the image under
        // it.
        logo->setCascadeOpacityEnabled(true);
        logo->setOpacity(0);
        // The pair lasts as long as its longer half: the logo is opaque after 1 second and still
        // rising until 2.
        auto* rise = engine::Spawn::createWithTwoActions(
            engine::FadeTo::create(1.0f, 255),
            engine::EaseSineInOut::create(engine::MoveBy::create(2.0f, engine::Vec2(0.0f, 20.0f))));
        // Then it floats up and down for as long as the title shows.
        auto* floatForever = engine::CallFuncN::create(
            [](engine::Node* target)
            {
                // Started from a callback because an endless action has no duration and cannot be
                // a step of a sequence. Each round goes 20 down and 20 up again, so the logo comes
                // back to the height it rose to and does not drift.
                target->runAction(engine::RepeatForever::create(engine::Sequence::createWithTwoActions(
                    engine::EaseSineInOut::create(engine::MoveBy::create(2.0f, engine::Vec2(0.0f, -20.0f))),
                    engine::EaseSineInOut::create(engine::MoveBy::create(2.0f, engine::Vec2(0.0f, 20.0f))))));
            });
        logo->runAction(
            engine::Sequence::create(engine::DelayTime::create(0.5f), rise, floatForever, nullptr));
    }
    // Rank 10 is the first that offers a restart. Below it the start button stands alone, so it
    // moves to 320, the middle of the 640 the wings are spread over.
    const bool cleared = CSavedataUtility::sharedSavedataUser()->getRank() > 9;
    if (!cleared)
    {
        if (mpRestartButton)
        {
            mpRestartButton->setVisible(false);
        }
        if (mpStartButton)
        {
            mpStartButton->setPositionX(320.0f);
        }
    }
    schedule(schedule_selector(CTitleLayer::popWing), kWingInterval);
    // The schedule first fires after a whole interval, so the first wing is made by hand.
    popWing(0.0f);
}

void CTitleLayer::popWing(float /*dt*/)
{
    char frame[32];
    std::snprintf(frame, sizeof frame, "title_wing%02u.png", getRandomInt(1, 3));
    engine::Sprite* wing = engine::Sprite::createWithSpriteFrameName(frame);
    if (!wing)
    {
        return;
    }
    addChild(wing, getRandomFloat() < 0.1f ? -1 : -2);
    wing->setScale(0.3f + 0.5f * getRandomFloat());
    // Half the height as drawn: a picture 100 high at scale 0.5 gives 25, so the wing's centre
    // starts 25 above the window and ends 25 below it. The scale must therefore be set before
    // this.
    const float halfHeight = wing->getContentSize().height * wing->getScaleY() / 2.0f;
    wing->setPosition(static_cast<float>(getRandomInt(0, 640)), getWindowHeight() + halfHeight);
    wing->runAction(engine::RepeatForever::create(engine::RotateBy::create(1.0f, 30.0f)));
    // The wing takes itself away at the end of its fall, which also ends its endless turning;
    // otherwise wings would pile up below the window.
    wing->runAction(engine::Sequence::createWithTwoActions(
        engine::MoveTo::create(kWingFallSeconds, engine::Vec2(wing->getPositionX(), -halfHeight)),
        engine::RemoveSelf::create()));
}

// Flashes light over the logo in the logo's own shape: its frame serves as the stencil, and a chip
// stretched to the size the image is drawn at is shown through it.
void CTitleLayer::showUrawazaEffect()
{
    engine::Node* logo = getChildByTag(kLogoTag);
    engine::Node* image = logo ? logo->getChildByTag(kLogoImageTag) : nullptr;
    auto* sprite = dynamic_cast<engine::Sprite*>(image);
    // The cast passes null on, so a missing logo, a missing image and an image that is no sprite
    // all end here.
    if (!sprite)
    {
        return;
    }
    engine::Sprite* stencil = engine::Sprite::createWithSpriteFrame(sprite->getSpriteFrame());
    engine::ClippingNode* clip = stencil ? engine::ClippingNode::create(stencil) : nullptr;
    engine::ui::Scale9Sprite* flash = engine::ui::Scale9Sprite::createWithSpriteFrameName("fade_chip.png");
    if (!clip || !flash)
    {
        return;
    }
    // Only stencil pixels with more alpha than this let the flash through; without a threshold the
    // picture's whole rectangle would light up.
    clip->setAlphaThreshold(0.01f);
    stencil->setScale(sprite->getScaleX(), sprite->getScaleY());
    flash->setContentSize(engine::Size(sprite->getContentSize().width * sprite->getScaleX(),
                                       sprite->getContentSize().height * sprite->getScaleY()));
    clip->addChild(flash);
    clip->setPosition(sprite->getPosition());
    clip->setCascadeOpacityEnabled(true);
    clip->setOpacity(0);
    // As a child of the logo the flash floats along with it, and order 1 puts it over an image at
    // 0.
    logo->addChild(clip, 1);
    clip->runAction(engine::Sequence::createWithTwoActions(engine::FadeTo::create(0.2f, 200),
                                                           engine::FadeTo::create(0.5f, 0)));
}

void CTitleLayer::onStartButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    if (mpScene)
    {
        mpScene->onStartButtonPushed();
    }
}

void CTitleLayer::onRestartButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    if (mpScene)
    {
        mpScene->onRestartButtonPushed();
    }
}

void CTitleLayer::onSecretButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    if (mpScene)
    {
        mpScene->onSecretButtonPushed();
    }
}

// --- CTitleScene ---

CTitleScene* CTitleScene::create()
{
    return createScene<CTitleScene>();
}

bool CTitleScene::init()
{
    if (!CBaseScene::init())
    {
        return false;
    }
    setUpdatesTimeOnEnter(true);
    mpLayout = CTitleLayer::createFromLB("CTitleLayer");
    if (!mpLayout)
    {
        return false;
    }
    // The layer's button handlers do nothing until this is set.
    mpLayout->setScene(this);
    addChild(mpLayout);
    sendAnalyticsScreenView("标题画面");

    auto* keys = engine::EventListenerKeyboard::create();
    keys->onKeyReleased = [](engine::EventKeyboard::KeyCode code, engine::Event*)
    {
        if (code == engine::EventKeyboard::KeyCode::KEY_BACK)
        {
            onBackKeyPressed();
        }
    };
    // Tied to this scene as a node, so the listener goes when the scene does.
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    return true;
}

void CTitleScene::onEnterTransitionDidFinish()
{
    CBaseScene::onEnterTransitionDidFinish();
    engine::log("Title: ready");
    playBGM(Music::kStory2);
}

void CTitleScene::onStartButtonPushed()
{
    playSE(SoundEffect::kClick);
    if (CSavedataUtility::sharedSavedataUser()->isInit())
    {
        changeScene(CTempleScene::create());
        return;
    }
    // Reached only when the save has not been begun; a player going on to the temple keeps the
    // setting as it was.
    CSavedataUtility::sharedSavedataConfig()->setPopEnable(true);
    startNewGame();
}

void CTitleScene::startNewGame()
{
    // The music is gone in half a second, before the one-second fade to black is over.
    CQuoraxSound::getInstance()->fadeOutBGM(0.5f);
    replaceScene(CNameEntryScene::create(), engine::Color3B::BLACK, 1.0f);
}

void CTitleScene::onRestartButtonPushed()
{
    playSE(SoundEffect::kClick);
    CMessageWindow* window = CMessageWindow::createOnRunningScene();
    if (!window)
    {
        return;
    }
    // Two pages: the buttons come only with the second, so a restart is confirmed in two steps.
    window->setMessages({"将保持所有「天使之羽」「称号」「道具圣典」「祭典记录」情报，重新开始。",
                         "一旦决定无法取消。真的可以么？"},
                        "放弃", nullptr);
    // Only this button resets the save. The reset comes before startNewGame, so the name entry is
    // created on the data already reset.
    window->setAddedButton("重新开始",
                           [this]()
                           {
                               CSavedataUtility::sharedInstance()->resetForReplay();
                               sendAnalyticsEvent("游戏行进", "再次开始", "", 0);
                               startNewGame();
                           });
    window->show(true);
}

void CTitleScene::onSecretButtonPushed()
{
    CSavedataUser* user = CSavedataUtility::sharedSavedataUser();
    // Once the flag is set in the save, presses are neither counted nor answered.
    if (user->getUrawaza() != 0)
    {
        return;
    }
    // Equality, so the effect comes on the very press that brings the count to kSecretPresses, and
    // on no earlier one.
    if (++mSecretPresses != kSecretPresses)
    {
        return;
    }
    mpLayout->showUrawazaEffect();
    user->setUrawaza(1);
    playSE(SoundEffect::kRecover);
    sendAnalyticsEvent("秘技", "开始后实行", "", 0);
}
