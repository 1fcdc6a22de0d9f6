/*
 * Draws a walking figure by swapping sprite frames on one child sprite. The frame unit collects a
 * character's frames into four rows and builds endless animations from them; CCharacter picks the
 * row for its direction and runs the animation on the sprite. Step and spin animations carry the
 * same tag, so stopping by that tag before starting another keeps just one running. The direction
 * field records which steps run, and is kNone while the figure stands or spins.
 */
#include "game/character/CCharacter.h"

#include "engine/actions/ActionInterval.h"
#include "engine/actions/Animate.h"
#include "engine/actions/Animation.h"
#include "engine/core/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"

#include <cstdio>
#include <new>

namespace
{

const float kStepSeconds = 0.25f;
const float kSpinSeconds = 0.1f;
const unsigned kStandingStep = 1;
const unsigned kFallbackCharacter = 1;

engine::SpriteFrame* characterFrame(unsigned id, unsigned row, unsigned step)
{
    // Room for the longest name: three 32-bit numbers of 10 digits plus 12 other characters and
    // the terminator make 43 bytes.
    char name[48];
    std::snprintf(name, sizeof(name), "chara_%u_%u_%u.png", id, row, step);
    return engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
}

engine::Action* loopOf(engine::Animation* animation, float delay)
{
    animation->setDelayPerUnit(delay);
    return engine::RepeatForever::create(engine::Animate::create(animation));
}

} // namespace

// --- CCharacterAnimationFrameUnit ---

bool CCharacterAnimationFrameUnit::initWithID(unsigned characterId)
{
    // The order must match the row numbers in the frame names and in getRow: 0 up, 1 right, 2
    // left, 3 down.
    engine::Vector<engine::SpriteFrame*>* rows[] = {&mUpFrames, &mRightFrames, &mLeftFrames, &mDownFrames};
    bool complete = true;
    for (unsigned row = 0; row < 4; ++row)
    {
        // Emptied first so that a second call replaces the frames and does not append to them.
        rows[row]->clear();
        for (unsigned step = 0; step < kSteps; ++step)
        {
            engine::SpriteFrame* frame = characterFrame(characterId, row, step);
            if (frame == nullptr)
            {
                complete = false;
                frame = characterFrame(kFallbackCharacter, row, step);
            }
            // If character 1 lacks the frame as well, the row stays shorter than kSteps; the
            // methods that build animations check the size for that reason.
            if (frame != nullptr)
            {
                rows[row]->pushBack(frame);
            }
        }
    }
    if (!complete)
    {
        engine::log("Character: frames of character %u are missing", characterId);
    }
    return complete;
}

const engine::Vector<engine::SpriteFrame*>& CCharacterAnimationFrameUnit::getRow(unsigned row) const
{
    switch (row)
    {
    case 0:
        return mUpFrames;
    case 1:
        return mRightFrames;
    case 2:
        return mLeftFrames;
    default:
        return mDownFrames;
    }
}

engine::Action*
CCharacterAnimationFrameUnit::getAnimate(const engine::Vector<engine::SpriteFrame*>& row) const
{
    // The steps below index up to 2, so a row with fewer than three frames gives no animation.
    if (row.size() < kSteps)
    {
        return nullptr;
    }
    engine::Animation* animation = engine::Animation::create();
    // The standing pose comes between the two outer steps, so the legs swing back and forth: four
    // frames of 0.25 s make a one-second cycle.
    for (int step : {0, 1, 2, 1})
    {
        animation->addSpriteFrame(row.at(step));
    }
    return loopOf(animation, kStepSeconds);
}

engine::Action* CCharacterAnimationFrameUnit::getRotationAnimate() const
{
    engine::Animation* animation = engine::Animation::create();
    // Rows are numbered up, right, left, down, so a clockwise turn has to visit 3 before 2. With
    // all four poses a turn takes 0.4 s.
    for (unsigned row : {0u, 1u, 3u, 2u})
    {
        const engine::Vector<engine::SpriteFrame*>& frames = getRow(row);
        if (frames.size() > static_cast<ptrdiff_t>(kStandingStep))
        {
            animation->addSpriteFrame(frames.at(kStandingStep));
        }
    }
    if (animation->getFrames().empty())
    {
        return nullptr;
    }
    return loopOf(animation, kSpinSeconds);
}

// --- CCharacter ---

CCharacter::CCharacter() = default;

CCharacter::~CCharacter()
{
    // Balances the reference that new gave in initWithID; the sprite needs no release here, since
    // it is held as a child node.
    if (mpFrameUnit != nullptr)
    {
        mpFrameUnit->release();
    }
}

CCharacter* CCharacter::createWithID(unsigned int characterId)
{
    auto* character = new (std::nothrow) CCharacter();
    if (character == nullptr)
    {
        return nullptr;
    }
    // The result is ignored, so a figure may come back without a sprite; that is why the methods
    // below test mpSprite for null.
    character->initWithID(characterId);
    character->autorelease();
    return character;
}

bool CCharacter::initWithID(unsigned int characterId)
{
    if (!engine::Node::init())
    {
        return false;
    }
    if (mpFrameUnit == nullptr)
    {
        mpFrameUnit = new (std::nothrow) CCharacterAnimationFrameUnit();
        if (mpFrameUnit == nullptr)
        {
            return false;
        }
    }
    mpFrameUnit->initWithID(characterId);
    // A placeholder from character 1, whatever the id; setDirection(kDown) below starts the steps
    // that bring in the character's own frames.
    mpSprite = engine::Sprite::createWithSpriteFrameName("chara_1_0_0.png");
    if (mpSprite == nullptr)
    {
        // An empty sprite stands in when the frame is missing, so the figure still has something
        // to run its animations on.
        mpSprite = engine::Sprite::create();
    }
    mpSprite->setScale(kSpriteScale);
    addChild(mpSprite);
    setDirection(kDown);
    return true;
}

unsigned CCharacter::rowOfDirection(unsigned direction)
{
    // Direction codes start at 1 and rows at 0, with the same order: kLeft, code 3, is row 2.
    // Codes out of range fall to the down row, so callers check the range first.
    switch (direction)
    {
    case kUp:
        return 0;
    case kRight:
        return 1;
    case kLeft:
        return 2;
    default:
        return 3;
    }
}

void CCharacter::setDirection(unsigned direction)
{
    // Asking for the current direction again leaves the steps running, so a caller may repeat it
    // each frame without restarting the cycle. A sprite exists only once the frame unit does, so
    // this null test covers both.
    if (direction == mDirection || direction < kUp || direction > kDown || mpSprite == nullptr)
    {
        return;
    }
    mpSprite->stopActionByTag(kAnimationTag);
    if (engine::Action* steps = mpFrameUnit->getAnimate(mpFrameUnit->getRow(rowOfDirection(direction))))
    {
        steps->setTag(kAnimationTag);
        mpSprite->runAction(steps);
    }
    // Recorded even when the row gave no animation, so asking for the same direction again does
    // not retry it.
    mDirection = direction;
}

void CCharacter::stopAnimation()
{
    if (mpSprite == nullptr)
    {
        return;
    }
    mpSprite->stopActionByTag(kAnimationTag);
    // After a spin or an earlier stop the direction is kNone, and the sprite keeps the frame it
    // last showed.
    if (mDirection >= kUp && mDirection <= kDown)
    {
        const engine::Vector<engine::SpriteFrame*>& row = mpFrameUnit->getRow(rowOfDirection(mDirection));
        if (row.size() > static_cast<ptrdiff_t>(kStandingStep))
        {
            mpSprite->setSpriteFrame(row.at(kStandingStep));
        }
    }
    // Clearing the direction lets the next setDirection start the steps even for the way the
    // figure already faces.
    mDirection = kNone;
}

void CCharacter::playRotationAnimation()
{
    if (mpSprite == nullptr)
    {
        return;
    }
    mpSprite->stopActionByTag(kAnimationTag);
    if (engine::Action* spin = mpFrameUnit->getRotationAnimate())
    {
        spin->setTag(kAnimationTag);
        mpSprite->runAction(spin);
    }
    mDirection = kNone;
}

void CCharacter::setSpriteAnchorPoint(const engine::Vec2& anchor)
{
    if (mpSprite != nullptr)
    {
        mpSprite->setAnchorPoint(anchor);
    }
}

float CCharacter::getSpriteHeight() const
{
    if (mpSprite == nullptr)
    {
        return 0.0f;
    }
    // The child sprite's scale is counted, but not a scale set on this node: a frame 20 high gives
    // 80 at scale 4.
    return mpSprite->getContentSize().height * mpSprite->getScaleY();
}
