/*
 * Plays a talk as a small state machine. show opens the layer, which calls start; from there
 * update types a step and next moves on from it, until the last step makes the layer dismiss
 * itself and call finish. mNextStep points one past the step on screen, so it equals the number of
 * steps while the last one shows. mState decides what a tap does, and a tap during a character's
 * move does nothing. setup belongs before show, since opening reads the steps and the character
 * id.
 */
#include "game/talk/CTalkWindow.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/director/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/character/CCharacter.h"
#include "game/character/CMovableCharacter.h"
#include "game/common/SoundEffect.h"
#include "game/common/Utility.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/services/CQuoraxSound.h"
#include "game/talk/CTalkWindowLayer.h"
#include "game/ui/CBaseScene.h"

#include <new>

namespace
{

// setup puts the saved user's name in place of this.
const char* const kPlaceholder = "<username>";

} // namespace

CTalkWindow::~CTalkWindow() = default;

CTalkWindow* CTalkWindow::create()
{
    auto* window = new (std::nothrow) CTalkWindow();
    if (window == nullptr)
    {
        return nullptr;
    }
    if (!window->init())
    {
        // Deleted by hand, because the window is not in the autorelease pool until init has
        // succeeded.
        delete window;
        return nullptr;
    }
    window->autorelease();
    return window;
}

CTalkWindow* CTalkWindow::createOnRunningScene()
{
    CTalkWindow* window = create();
    if (window == nullptr)
    {
        return nullptr;
    }
    engine::Node* parent = nullptr;
    if (CBaseScene* scene = CBaseScene::getRunningScene())
    {
        parent = scene->getCockpitNode() != nullptr ? scene->getCockpitNode() : scene;
    }
    else
    {
        parent = engine::Director::getInstance()->getRunningScene();
    }
    if (parent != nullptr)
    {
        parent->addChild(window);
    }
    // With no running scene the window comes back without a parent, held only by the autorelease
    // pool.
    return window;
}

bool CTalkWindow::init()
{
    if (!CWindowBase::init())
    {
        return false;
    }
    // Every touch stops here; on the last step a tap anywhere finishes the typing or closes the talk.
    listenToTouches(
        [this](engine::Touch*, engine::Event*)
        {
            // On earlier steps the touch is only swallowed, and the layer's buttons move the talk
            // on.
            if (isLastStep())
            {
                next();
            }
            return true;
        });
    mpLayer = loadLayout<CTalkWindowLayer>(this, "CTalkWindow");
    return true;
}

void CTalkWindow::setup(unsigned characterId, const std::vector<CMessageUnit>& steps,
                        std::function<void()> completion)
{
    mCharacterId = characterId;
    mCompletion = std::move(completion);
    mSteps = steps;
    const std::string name = CSavedataUtility::sharedSavedataUser()->getName();
    // Works on the window's own copy, so the caller's steps keep the placeholder. Speaker names
    // are not searched.
    for (CMessageUnit& step : mSteps)
    {
        step.mText = replaceAll(step.mText, kPlaceholder, name);
    }
}

void CTalkWindow::setup(unsigned characterId, const CMessageUnit& step, std::function<void()> completion)
{
    setup(characterId, std::vector<CMessageUnit>{step}, std::move(completion));
}

void CTalkWindow::setFadeVisible(bool visible)
{
    if (mpLayer != nullptr && mpLayer->mpFadeLayer != nullptr)
    {
        mpLayer->mpFadeLayer->setVisible(visible);
    }
}

void CTalkWindow::show(bool animated)
{
    if (mpLayer == nullptr)
    {
        // Without its layout nothing can be shown; the talk ends at once so that its opener goes on.
        finish();
        return;
    }
    // The arrow announces a following step, so a talk of one step needs no arrow animation.
    if (mSteps.size() > 1)
    {
        mpLayer->setupArrow();
    }
    mpLayer->show(animated);
}

// Updates are scheduled before the character enters, but they do nothing until showNextMessage
// sets the Typing state.
void CTalkWindow::start()
{
    scheduleUpdate();
    if (mCharacterId != kCharacterNone)
    {
        appearCharacter(mCharacterId);
    }
    else
    {
        showNextMessage();
    }
}

// Each path ends in showNextMessage: at once when the character cannot be created, otherwise as
// the last action of its entrance.
void CTalkWindow::appearCharacter(unsigned characterId)
{
    if (characterId == kCharacterGuide)
    {
        // The guide's id is not used to create it: the save data says which helper character
        // appears.
        mpCharacter =
            CMovableCharacter::createWithID(CSavedataUtility::sharedInstance()->getHelperCharacterId());
        if (mpCharacter != nullptr)
        {
            mpCharacter->setScale(1.5f);
        }
    }
    else
    {
        mpCharacter = CMovableCharacter::createWithID(characterId);
        if (mpCharacter != nullptr && characterId == kCharacterGoddess)
        {
            mpCharacter->setScale(2.0f);
            if (engine::Sprite* halo = engine::Sprite::createWithSpriteFrameName("goddess_halo.png"))
            {
                halo->setTag(kHaloTag);
                halo->setOpacity(64);
                // The negative order draws the halo behind her, and as her child it moves with
                // her.
                mpCharacter->addChild(halo, -1);
            }
        }
    }
    if (mpCharacter == nullptr)
    {
        showNextMessage();
        return;
    }
    mpLayer->addChild(mpCharacter);
    mState = State::CharacterMoving;
    CMovableCharacter* character = mpCharacter;
    if (characterId == kCharacterGoddess)
    {
        const float halfWidth = getDesignHalfWidth();
        character->setPosition(halfWidth, getWindowHeight() + 152.0f);
        character->playRotationAnimation();
        // The first message starts 1.4 + 0.8 = 2.2 seconds after she sets off. The hovering begun
        // at 1.4 seconds is an action of its own, so it goes on during the talk.
        character->runAction(engine::Sequence::create(
            engine::MoveTo::create(1.4f, engine::Vec2(halfWidth, 500.0f)),
            engine::CallFunc::create(
                [character]
                {
                    character->setDirection(CCharacter::kDown);
                    character->stopAnimation();
                    // The two moves cancel out, so she is back at height 500 every 3 seconds and
                    // does not drift.
                    character->runAction(engine::RepeatForever::create(
                        engine::Sequence::create(engine::EaseSineInOut::create(engine::MoveBy::create(
                                                     1.5f, engine::Vec2(0.0f, -16.0f))),
                                                 engine::EaseSineInOut::create(
                                                     engine::MoveBy::create(1.5f, engine::Vec2(0.0f, 16.0f))),
                                                 nullptr)));
                }),
            engine::DelayTime::create(0.8f),
            engine::CallFunc::create(
                [this, character]
                {
                    // The pulse waits until here because appearHalo changes the same scale and
                    // opacity for the first 1.4 seconds.
                    pulseHalo();
                    character->setDirection(CCharacter::kDown);
                    showNextMessage();
                }),
            nullptr));
        appearHalo();
    }
    else
    {
        character->setPosition(-64.0f, 300.0f);
        character->runAction(engine::Sequence::create(
            engine::MoveTo::create(0.3f, engine::Vec2(64.0f, character->getPositionY())),
            engine::CallFunc::create([this] { showNextMessage(); }), nullptr));
    }
}

// next calls this only with a character on stage. mpCharacter is not checked here, so any other
// caller must make sure of it.
void CTalkWindow::disappearCharacter()
{
    mState = State::CharacterMoving;
    CMovableCharacter* character = mpCharacter;
    CTalkWindowLayer* layer = mpLayer;
    if (mCharacterId == kCharacterGoddess)
    {
        // The hovering repeats for ever and would keep shifting her during the exit.
        character->stopAllActions();
        character->stopAnimation();
        character->runAction(engine::Sequence::create(
            engine::DelayTime::create(0.5f),
            engine::CallFunc::create([character] { character->playRotationAnimation(); }),
            engine::MoveTo::create(1.4f, engine::Vec2(getDesignHalfWidth(), getWindowHeight() + 176.0f)),
            engine::CallFunc::create([layer] { layer->dismiss(true); }), nullptr));
        // The halo starts fading at once and is gone after 1.4 seconds, while she needs 0.5 + 1.4
        // = 1.9.
        disappearHalo();
    }
    else
    {
        character->runAction(engine::Sequence::create(
            engine::MoveTo::create(0.3f, engine::Vec2(-64.0f, character->getPositionY())),
            engine::CallFunc::create([layer] { layer->dismiss(true); }), nullptr));
    }
}

void CTalkWindow::appearHalo()
{
    engine::Node* halo = mpCharacter != nullptr ? mpCharacter->getChildByTag(kHaloTag) : nullptr;
    if (halo == nullptr)
    {
        return;
    }
    // Replaces the opacity given at creation: the halo grows from half size and fully transparent
    // to full size and opacity 127.
    halo->stopAllActions();
    halo->setScale(0.5f);
    halo->setOpacity(0);
    halo->runAction(engine::Spawn::create(engine::ScaleTo::create(1.4f, 1.0f),
                                          engine::FadeTo::create(1.4f, 127), nullptr));
    rotateHalo();
}

// A quarter turn every 4 seconds, so a full one takes 16. The action is added to those already
// running, so callers stop the old ones first or the rotations would add up.
void CTalkWindow::rotateHalo()
{
    engine::Node* halo = mpCharacter != nullptr ? mpCharacter->getChildByTag(kHaloTag) : nullptr;
    if (halo == nullptr)
    {
        return;
    }
    halo->runAction(engine::RepeatForever::create(engine::RotateBy::create(4.0f, 90.0f)));
}

void CTalkWindow::pulseHalo()
{
    engine::Node* halo = mpCharacter != nullptr ? mpCharacter->getChildByTag(kHaloTag) : nullptr;
    if (halo == nullptr)
    {
        return;
    }
    // Both sequences last 4 seconds, which keeps them in step: the halo is most opaque at its
    // largest and faintest at its normal size.
    halo->runAction(engine::RepeatForever::create(engine::Spawn::create(
        engine::Sequence::create(engine::EaseSineInOut::create(engine::ScaleTo::create(2.0f, 1.2f)),
                                 engine::EaseSineInOut::create(engine::ScaleTo::create(2.0f, 1.0f)), nullptr),
        engine::Sequence::create(engine::EaseSineInOut::create(engine::FadeTo::create(2.0f, 127)),
                                 engine::EaseSineInOut::create(engine::FadeTo::create(2.0f, 64)), nullptr),
        nullptr)));
}

void CTalkWindow::disappearHalo()
{
    engine::Node* halo = mpCharacter != nullptr ? mpCharacter->getChildByTag(kHaloTag) : nullptr;
    if (halo == nullptr)
    {
        return;
    }
    // Ends the endless pulse, which would work against the shrinking. It ends the rotation too, so
    // that is started again below.
    halo->stopAllActions();
    halo->runAction(
        engine::Spawn::create(engine::ScaleTo::create(1.4f, 0.5f), engine::FadeTo::create(1.4f, 0), nullptr));
    rotateHalo();
}

void CTalkWindow::showNextMessage()
{
    if (mNextStep >= mSteps.size())
    {
        // A talk without steps: nothing to type, so it closes.
        mState = State::Waiting;
        // With no steps isLastStep holds as 0 >= 0, so next takes its closing branch and does not
        // call back here.
        next();
        return;
    }
    const CMessageUnit& step = mSteps[mNextStep];
    // The goddess speaks from the middle of the screen; others stand on the frame's top left.
    mpLayer->placeName(mpCharacter != nullptr && mCharacterId != kCharacterGoddess);
    mpLayer->setName(step.mSpeaker);
    mpLayer->setText(step.mText);
    if (step.mCallback)
    {
        // A copy: the callback may change the talk it belongs to.
        const std::function<void()> callback = step.mCallback;
        callback();
    }
    // A label without separate letters still shows its whole text after setText; this empties it
    // before typing begins.
    mpLayer->setTextCount(0);
    mTypedCount = 0;
    // From here isLastStep speaks of the step now on screen: for the only step of a talk, 1 >= 1.
    mNextStep += 1;
    mTypingTimer = CTimer(kTypingInterval, false);
    // Starts with a full interval already elapsed, so the first character comes with the next
    // update.
    mTypingTimer.update(kTypingInterval);
    mState = State::Typing;
    mSpeakerKind = speakerKindOf(step.mSpeaker);
}

// Picks the pitch of the typing blip. The match is exact, so a speaker renamed in the script falls
// to Other; the name of three question marks sounds like the guide.
CTalkWindow::SpeakerKind CTalkWindow::speakerKindOf(const std::string& speaker)
{
    if (speaker == "拉米" || speaker == "？？？")
    {
        return SpeakerKind::Guide;
    }
    if (speaker == "女神")
    {
        return SpeakerKind::Goddess;
    }
    return SpeakerKind::Other;
}

// Types at most one character per call, and time beyond the interval is dropped. At 60 calls a
// second, two calls make 0.033 seconds, so a character appears on every second call.
void CTalkWindow::update(float dt)
{
    if (mState != State::Typing)
    {
        return;
    }
    mTypingTimer.update(dt);
    // Written as a negated comparison so that a zero or NaN duration returns before the division.
    if (!(mTypingTimer.getDuration() > 0.0f) || mTypingTimer.getElapsed() / mTypingTimer.getDuration() < 1.0f)
    {
        return;
    }
    mTypingTimer.setElapsed(0.0f);
    const unsigned length = mpLayer->getTextLength();
    if (mTypedCount < length)
    {
        mTypedCount += 1;
        mpLayer->setTextCount(mTypedCount);
        switch (mSpeakerKind)
        {
        case SpeakerKind::Goddess:
            playSE(kTalkSound);
            break;
        case SpeakerKind::Guide:
            playSEWithPitch(kTalkSound, 1.2f);
            break;
        case SpeakerKind::Other:
            playSEWithPitch(kTalkSound, 0.8f);
            break;
        }
    }
    // Tested after the increment, so the call that shows the last character also ends the typing.
    // An empty text gets here without a blip.
    if (mTypedCount >= length)
    {
        mState = State::Waiting;
        if (isLastStep())
        {
            unscheduleUpdate();
        }
        else if (mpLayer->mpArrow != nullptr)
        {
            mpLayer->mpArrow->setVisible(true);
        }
    }
}

void CTalkWindow::next()
{
    switch (mState)
    {
    case State::Waiting:
        playSE(SoundEffect::kClick);
        if (!isLastStep())
        {
            showNextMessage();
            return;
        }
        if (mpLayer->mpArrow != nullptr)
        {
            mpLayer->mpArrow->setVisible(false);
        }
        if (mpCharacter != nullptr)
        {
            disappearCharacter();
        }
        else
        {
            // Makes further taps do nothing while the frame shrinks.
            mState = State::None;
            mpLayer->dismiss(true);
        }
        break;
    case State::Typing:
    {
        const unsigned length = mpLayer->getTextLength();
        // Leaves one character for update: with 20 characters the count jumps to 19, then the next
        // interval shows the full text, plays one blip and switches to Waiting. The check for zero
        // keeps the unsigned value from wrapping.
        mTypedCount = length > 0 ? length - 1 : 0;
        break;
    }
    case State::None:
    case State::CharacterMoving:
        break;
    }
}

void CTalkWindow::finish()
{
    if (mFinished)
    {
        return;
    }
    mFinished = true;
    // The completion may open the next talk or change the scene: the window stays alive until it returns.
    retain();
    const std::function<void()> completion = std::move(mCompletion);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
    mCompletion = nullptr;
    if (completion)
    {
        completion();
    }
    removeFromParent();
    // May destroy the window, so no member can be used after it.
    release();
}
