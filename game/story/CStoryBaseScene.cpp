/*
 * Sets up the shared stage and moves its two figures with timed actions, each goddess move taking
 * a callback so that a script can be chained on its end. appearGoddess() leaves endless actions
 * running on the goddess and her halo, and disappearGoddess() stops them before it moves her, so
 * the calls are meant to alternate. The halo is a child of the goddess and is looked up by its tag
 * whenever it is needed.
 */
#include "game/story/CStoryBaseScene.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "game/character/CCharacter.h"
#include "game/common/Utility.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/services/CQuoraxSound.h"

namespace
{

const unsigned kGoddessId = 302;
const float kGoddessScale = 2.0f;
const float kGuideX = 460.0f;
const float kAboveTop = 152.0f;        // the goddess waits this far above the top edge
const float kAboveTopLeaving = 176.0f; // and leaves to this height
const float kDescentSeconds = 1.4f;
const float kSettleSeconds = 0.8f;
const float kLeaveDelaySeconds = 0.5f;
const float kFloatSeconds = 1.5f;
const float kFloatDistance = 16.0f;
const uint8_t kHaloRestOpacity = 64;
const uint8_t kHaloShownOpacity = 127;

// Halo turning, a quarter turn every 4 s, forever.
void rotateHalo(engine::Node* halo)
{
    halo->runAction(engine::RepeatForever::create(engine::RotateBy::create(4.0f, 90.0f)));
}

} // namespace

CStoryBaseScene::~CStoryBaseScene() = default;

bool CStoryBaseScene::init()
{
    if (!CBaseScene::init())
    {
        return false;
    }
    engine::Sprite* sky = engine::Sprite::createWithSpriteFrameName("sky_bg.png");
    if (sky != nullptr)
    {
        sky->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
        sky->setPosition(engine::Vec2(0.0f, 0.0f));
        addChild(sky);
    }

    mpGoddess = CCharacter::createWithID(kGoddessId);
    mpGoddess->setScale(kGoddessScale);
    mpGoddess->setPosition(engine::Vec2(getDesignHalfWidth(), getWindowHeight() + kAboveTop));
    addChild(mpGoddess);
    engine::Sprite* halo = engine::Sprite::createWithSpriteFrameName("goddess_halo.png");
    // Without the image the stage works on with no halo; the later steps test getHalo() for null.
    if (halo != nullptr)
    {
        halo->setTag(kHaloTag);
        halo->setOpacity(kHaloRestOpacity);
        // The order -1 draws the halo behind the goddess. As her child it follows her moves and
        // takes on her scale of 2, so its own scale of 1.0 shows at twice the image's size.
        mpGoddess->addChild(halo, -1);
    }

    // The guide's character comes from the save data, not from a fixed number as the goddess's
    // does.
    mpGuide = CCharacter::createWithID(CSavedataUtility::sharedInstance()->getHelperCharacterId());
    mpGuide->setPosition(engine::Vec2(kGuideX, kGuideY));
    addChild(mpGuide);
    return true;
}

void CStoryBaseScene::onEnter()
{
    CBaseScene::onEnter();
}

void CStoryBaseScene::onEnterTransitionDidFinish()
{
    CBaseScene::onEnterTransitionDidFinish();
    startBGM();
}

void CStoryBaseScene::startBGM()
{
    playBGM(Music::kStory1);
}

engine::Node* CStoryBaseScene::getHalo() const
{
    return mpGoddess->getChildByTag(kHaloTag);
}

void CStoryBaseScene::appearGoddess(std::function<void()> done)
{
    CCharacter* goddess = mpGoddess;
    goddess->playRotationAnimation();
    // An endless action cannot be a step of a sequence, as it would not end, so the float is
    // started from this callback. It moves 16 down and 16 up, 1.5 s each, and so returns to the
    // same height every 3 s without drifting.
    auto* arrival = engine::CallFunc::create(
        [goddess]
        {
            goddess->setDirection(CCharacter::kDown);
            goddess->stopAnimation();
            goddess->runAction(engine::RepeatForever::create(engine::Sequence::create(
                engine::EaseSineInOut::create(
                    engine::MoveBy::create(kFloatSeconds, engine::Vec2(0.0f, -kFloatDistance))),
                engine::EaseSineInOut::create(
                    engine::MoveBy::create(kFloatSeconds, engine::Vec2(0.0f, kFloatDistance))),
                nullptr)));
        });
    auto* finish = engine::CallFunc::create(
        [this, goddess, done]
        {
            if (engine::Node* halo = getHalo())
            {
                // One pulse lasts 4 s: the scale goes 1.0, 1.2, 1.0 while the opacity goes to 127
                // and then to 64. The first begins at 127, where the arrival left it, so the
                // opacity changes only in its second half.
                auto pulse = engine::Spawn::create(
                    engine::Sequence::create(
                        engine::EaseSineInOut::create(engine::ScaleTo::create(2.0f, 1.2f)),
                        engine::EaseSineInOut::create(engine::ScaleTo::create(2.0f, 1.0f)), nullptr),
                    engine::Sequence::create(
                        engine::EaseSineInOut::create(engine::FadeTo::create(2.0f, kHaloShownOpacity)),
                        engine::EaseSineInOut::create(engine::FadeTo::create(2.0f, kHaloRestOpacity)),
                        nullptr),
                    nullptr);
                halo->runAction(engine::RepeatForever::create(pulse));
            }
            goddess->setDirection(CCharacter::kDown);
            if (done)
            {
                done();
            }
        });
    // The descent of 1.4 s and the wait of 0.8 s make up the 2.2 s before the callback. The float
    // begins at the arrival, so she is already moving during the wait.
    goddess->runAction(engine::Sequence::create(
        engine::MoveTo::create(kDescentSeconds, engine::Vec2(getDesignHalfWidth(), kGoddessRestY)), arrival,
        engine::DelayTime::create(kSettleSeconds), finish, nullptr));

    if (engine::Node* halo = getHalo())
    {
        // Ends the turning left by an earlier disappearGoddess(); a second rotation on top of it
        // would double the speed.
        halo->stopAllActions();
        halo->setScale(0.5f);
        halo->setOpacity(0);
        // The halo grows and brightens during the descent and is done at 1.4 s, before the pulse
        // takes over the same scale and opacity at 2.2 s.
        halo->runAction(engine::Spawn::create(engine::ScaleTo::create(kDescentSeconds, 1.0f),
                                              engine::FadeTo::create(kDescentSeconds, kHaloShownOpacity),
                                              nullptr));
        rotateHalo(halo);
    }
}

void CStoryBaseScene::disappearGoddess(std::function<void()> done)
{
    CCharacter* goddess = mpGoddess;
    // Ends the float, which would otherwise keep shifting her during the move away. An arrival
    // still under way is dropped too, and its callback then does not run.
    goddess->stopAllActions();
    goddess->stopAnimation();
    // The wait of 0.5 s and the rise of 1.4 s make 1.9 s. She ends 24 higher than init() placed
    // her, which does no harm to the next descent, as that moves to a fixed point.
    goddess->runAction(engine::Sequence::create(
        engine::DelayTime::create(kLeaveDelaySeconds),
        engine::CallFunc::create([goddess] { goddess->playRotationAnimation(); }),
        engine::MoveTo::create(kDescentSeconds,
                               engine::Vec2(getDesignHalfWidth(), getWindowHeight() + kAboveTopLeaving)),
        engine::CallFunc::create(
            [done]
            {
                if (done)
                {
                    done();
                }
            }),
        nullptr));

    if (engine::Node* halo = getHalo())
    {
        halo->stopAllActions();
        // The halo does not share the 0.5 s wait, so it has faded out while she is still rising.
        halo->runAction(engine::Spawn::create(engine::ScaleTo::create(kDescentSeconds, 0.5f),
                                              engine::FadeTo::create(kDescentSeconds, 0), nullptr));
        rotateHalo(halo);
    }
}

void CStoryBaseScene::jumpRummy()
{
    // The hop is relative to where it starts. Without the stop and the reset of the height, a call
    // in mid-air would make that height the new ground. The two hops, 50 high, take 0.25 s each.
    mpGuide->stopAllActions();
    mpGuide->setPositionY(kGuideY);
    mpGuide->runAction(engine::JumpBy::create(0.5f, engine::Vec2(0.0f, 0.0f), 50.0f, 2));
}
