/*
 * Flies a swarm of icons from a start point towards the HUD counter and reports each icon's value
 * to a callback when its flight is done. The caller creates an effect, calls setup with the amount
 * and start, then show, which reads what setup stored. Both effects build their flights with
 * createFlight and differ in the shape they pass. The icons are children of the effect and report
 * from their own actions, so the effect has to stay in the running scene until the last one has
 * landed.
 */
#include "game/hud/CPopEffect.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Sprite.h"
#include "game/common/NodeUtility.h"
#include "game/common/Utility.h"

#include <cmath>
#include <new>

namespace
{

// What sets one effect's flights apart: the landing point and its scatter, the ranges of the
// random angle (radians) and swing distance, and the delay in seconds between icons.
struct FlightShape
{
    engine::Vec2 target;
    float targetRange;
    float angleSpan;
    float distanceSpan;
    float stagger;
};

// Gives null when memory or init fails. The result is autoreleased, so the caller must add it to a
// parent or retain it before the pool drains.
template <class T> T* createEffect()
{
    T* effect = new (std::nothrow) T();
    if (effect == nullptr)
    {
        return nullptr;
    }
    if (!effect->init())
    {
        delete effect;
        return nullptr;
    }
    effect->autorelease();
    return effect;
}

// The icon's wait, appearance and curved flight from the start to a point around the counter.
engine::FiniteTimeAction* createFlight(const FlightShape& shape, const engine::Vec2& start, unsigned index)
{
    const engine::Vec2 target = getRandomPointAround(shape.target, shape.targetRange);
    const float angle = getRandomFloat() * shape.angleSpan;
    const engine::Vec2 direction = engine::Vec2(std::cos(angle), std::sin(angle)).getNormalized();
    // The fixed 100 is added outside the random part, so a roll of zero still swings the icon away
    // from the start.
    const engine::Vec2 swing = start + direction * (getRandomFloat() * shape.distanceSpan + 100.0f);
    engine::BezierConfig curve;
    curve.endPosition = target;
    curve.controlPoint_1 = swing;
    // With swing (300, 200) and target (200, 74) this gives (350, 126), carrying the curve further
    // out sideways before it turns in.
    curve.controlPoint_2 = engine::Vec2(swing.x + (swing.x - target.x) * 0.5f, swing.y - target.y);
    // Icons are created hidden and shown after their wait, so waiting ones don't pile up at the
    // start. With a stagger of 0.05, icon 3 appears at 0.15 s and lands at 1.15 s.
    return engine::Sequence::create(
        engine::DelayTime::create(static_cast<float>(index) * shape.stagger), engine::Show::create(),
        engine::EaseSineOut::create(engine::BezierTo::create(1.0f, curve)), nullptr);
}

} // namespace

CExpPopEffect* CExpPopEffect::create()
{
    return createEffect<CExpPopEffect>();
}

// An amount of 345 gives 3 + 4 + 5 = 12 sparks. The hundreds have no upper limit: 12345 gives 123
// + 4 + 5 = 132.
void CExpPopEffect::setup(unsigned amount, const engine::Vec2& start)
{
    mStart = start;
    mHundreds = amount / 100;
    mTens = (amount % 100) / 10;
    mOnes = amount % 10;
    mTotal = mHundreds + mTens + mOnes;
}

// For 345, icons 0 to 4 are worth 1, icons 5 to 8 are worth 10 and icons 9 to 11 are worth 100,
// which adds up to 345; an index past the end gives 0.
unsigned CExpPopEffect::getIconValue(unsigned i) const
{
    if (i < mOnes)
    {
        return 1;
    }
    if (i < mOnes + mTens)
    {
        return 10;
    }
    return i < mTotal ? 100 : 0;
}

void CExpPopEffect::show(const std::function<void(unsigned)>& arrived)
{
    const FlightShape shape{engine::Vec2(getDesignHalfWidth() + 60.0f, 74.0f), 10.0f, 6.283184f, 50.0f,
                            0.02f};
    for (unsigned i = 0; i < mTotal; ++i)
    {
        engine::ParticleSystemQuad* spark = engine::ParticleSystemQuad::create("exp_effect.plist");
        if (spark == nullptr)
        {
            continue;
        }
        // The spark trails until it lands, whatever the description's own duration, and then goes out.
        spark->setDuration(engine::ParticleSystem::DURATION_INFINITY);
        // The sequence below has no removal step: the node goes once the stopped system's last
        // particles have died.
        spark->setAutoRemoveOnFinish(true);
        spark->setVisible(false);
        spark->setPosition(mStart);
        addChild(spark);
        const unsigned value = getIconValue(i);
        spark->runAction(engine::Sequence::create(createFlight(shape, mStart, i),
                                                  engine::CallFunc::create(
                                                      [spark, arrived, value]
                                                      {
                                                          spark->stopSystem();
                                                          if (arrived)
                                                          {
                                                              arrived(value);
                                                          }
                                                      }),
                                                  nullptr));
    }
}

CWingPopEffect* CWingPopEffect::create()
{
    return createEffect<CWingPopEffect>();
}

void CWingPopEffect::setup(unsigned count, const engine::Vec2& start)
{
    mStart = start;
    mTotal = count;
}

void CWingPopEffect::show(const std::function<void(unsigned)>& arrived)
{
    const FlightShape shape{engine::Vec2(getDesignHalfWidth(), 74.0f), 20.0f, 3.141592f, 100.0f, 0.05f};
    for (unsigned i = 0; i < mTotal; ++i)
    {
        engine::Sprite* feather = engine::Sprite::createWithSpriteFrameName("icon_wing.png");
        if (feather == nullptr)
        {
            continue;
        }
        feather->setScale(3.0f);
        feather->setVisible(false);
        feather->setPosition(mStart);
        addChild(feather);
        // After landing, the feather grows from scale 3 to 4.5 while fading, and the callback
        // follows that 0.2 s. RemoveSelf comes last because it takes away the node that runs this
        // sequence.
        feather->runAction(
            engine::Sequence::create(createFlight(shape, mStart, i),
                                     engine::Spawn::create(engine::ScaleBy::create(0.2f, 1.5f),
                                                           engine::FadeTo::create(0.2f, 0), nullptr),
                                     engine::CallFunc::create(
                                         [arrived]
                                         {
                                             if (arrived)
                                             {
                                                 arrived(1);
                                             }
                                         }),
                                     engine::RemoveSelf::create(), nullptr));
    }
}
