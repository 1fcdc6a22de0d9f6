/*
 * Turns an effect kind into a node that draws itself from named sprite frames or particle
 * descriptions. createEffect only picks the class; the picture appears when play adds the children
 * and starts their actions, and a second play would add them again. Crashes, melting, opening
 * chests and the bridge repair remove their own node after a set time, while the others stay until
 * their owner takes them away. A missing frame or particle description costs only its part of the
 * picture: the timed removals run on the effect itself and still happen.
 */
#include "game/field/CMapEffect.h"

#include "game/field/FieldNode.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/Animate.h"
#include "engine/actions/Animation.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/common/SoundEffect.h"
#include "game/services/CQuoraxSound.h"

namespace
{

// Sound ids of the effects.

// Halves of a rock's frame that fly apart (kinds 5 and 6).
void playCrash(CMapEffect* effect, const char* frameName)
{
    engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (frame)
    {
        const engine::Rect rect = frame->getRect();
        const float half = rect.size.width / 2.0f;
        // Side 0 is the left half, side 1 the right.
        for (int side = 0; side < 2; ++side)
        {
            engine::Sprite* piece = engine::Sprite::createWithSpriteFrame(frame);
            if (!piece)
            {
                continue;
            }
            // Each piece shows half of the frame's rectangle: for an unrotated frame at x 100, 40
            // wide, side 0 takes 100 to 120 and side 1 takes 120 to 140.
            piece->setTextureRect(
                engine::Rect(rect.origin.x + (side ? half : 0.0f), rect.origin.y, half, rect.size.height),
                frame->isRotated(), engine::Size(half, rect.size.height));
            // Anchored on their inner edges, both pieces sit at the origin and meet along the cut,
            // so the rock looks whole until they move.
            piece->setAnchorPoint(engine::Vec2(side ? 0.0f : 1.0f, 0.5f));
            effect->addChild(piece);
            // One hop 20 high that lands 20 to the side at the starting height.
            piece->runAction(
                engine::JumpBy::create(0.3f, engine::Vec2(side ? 20.0f : -20.0f, 0.0f), 20.0f, 1));
        }
    }
    // The delay equals the length of the hop. It runs on the effect, so the node goes even when
    // the frame was unknown and there are no pieces.
    effect->runAction(
        engine::Sequence::create(engine::DelayTime::create(0.3f), engine::RemoveSelf::create(), nullptr));
}

// A gimmick melting or cooling away: it shrinks (or flattens) while it fades, then goes.
void playVanish(CMapEffect* effect, engine::FiniteTimeAction* shape, float duration)
{
    // The fade runs on the effect, which draws nothing itself; without cascading, the sprite below
    // it would stay opaque.
    effect->setCascadeOpacityEnabled(true);
    // Shape and fade run side by side and the removal waits for the longer one, so callers give
    // both the same duration.
    effect->runAction(
        engine::Sequence::create(engine::Spawn::create(shape, engine::FadeTo::create(duration, 0), nullptr),
                                 engine::RemoveSelf::create(), nullptr));
}

// Fades from clear to the given opacity and back in one second, without end; it stops only with
// the node.
void pulse(engine::Node* node, GLubyte high)
{
    node->setOpacity(0);
    node->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::FadeTo::create(0.5f, high), engine::FadeTo::create(0.5f, 0), nullptr)));
}

void fireworksAt(CMapEffect* effect, float x, float y)
{
    // The burst is a full effect of its own, nested in the given one: its position is relative to
    // that effect and it disappears along with it.
    CMapEffect* fireworks = CMapEffect::createEffect(CMapEffect::kFireworks);
    if (fireworks)
    {
        fireworks->setPosition(engine::Vec2(x, y));
        effect->addChild(fireworks);
        fireworks->play();
    }
}

void playLevelUp(CMapEffect* effect)
{
    // The delays add up, so the bursts come 1, 2 and 2.5 s after the start. The callbacks hold a
    // bare pointer to the effect, which works because the effect runs this sequence itself.
    // Nothing removes the effect at the end.
    effect->runAction(engine::Sequence::create(
        engine::DelayTime::create(1.0f),
        engine::CallFunc::create([effect] { fireworksAt(effect, 0.0f, 60.0f); }),
        engine::DelayTime::create(1.0f),
        engine::CallFunc::create([effect] { fireworksAt(effect, 20.0f, 70.0f); }),
        engine::DelayTime::create(0.5f),
        engine::CallFunc::create([effect] { fireworksAt(effect, -20.0f, 80.0f); }), nullptr));
}

} // namespace

engine::Node* CMapEffect::addParticles(const char* file, float scale, bool grouped)
{
    engine::ParticleSystemQuad* particles = engine::ParticleSystemQuad::create(file);
    if (!particles)
    {
        return nullptr;
    }
    particles->setScale(scale);
    particles->setPosition(engine::Vec2::ZERO);
    if (grouped)
    {
        // Otherwise the emitter keeps the position type it was created with.
        particles->setPositionType(engine::ParticleSystem::PositionType::GROUPED);
    }
    addChild(particles);
    // Handed out as a plain node, but CBridgeRepairEffect casts it back, so this must remain a
    // ParticleSystemQuad.
    return particles;
}

engine::Sprite* CMapEffect::addFrameSprite(const char* frame)
{
    engine::SpriteFrame* spriteFrame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    engine::Sprite* sprite = spriteFrame ? engine::Sprite::createWithSpriteFrame(spriteFrame) : nullptr;
    if (sprite)
    {
        addChild(sprite);
    }
    return sprite;
}

engine::Animate* CMapEffect::makeAnimate(const char* const* frames, size_t count, float delay)
{
    engine::Animation* animation = engine::Animation::create();
    if (!animation)
    {
        return nullptr;
    }
    bool any = false;
    for (size_t i = 0; i < count; ++i)
    {
        engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frames[i]);
        if (frame)
        {
            animation->addSpriteFrame(frame);
            any = true;
        }
    }
    // An animation without frames is reported as null, so that callers skip it and keep their
    // still sprite.
    if (!any)
    {
        return nullptr;
    }
    animation->setDelayPerUnit(delay);
    return engine::Animate::create(animation);
}

// The new effect has no parent or position yet and stays blank until play.
CMapEffect* CMapEffect::createEffect(unsigned kind)
{
    switch (kind)
    {
    case kCharge:
        return CChargeEffect::create();
    case kGoddessCharge:
        return CGoddessChargeEffect::create();
    case kGreen:
        return CGreenEffect::create();
    case kVisibleTreasure:
        return CVisibleTreasureEffect::create();
    case kInvisibleTreasure:
        return CInvisibleTreasureEffect::create();
    case kStoneCrash:
        return CStoneCrashEffect::create();
    case kRockCrash:
        return CRockCrashEffect::create();
    case kMagmaCrash:
        return CMagmaCrashEffect::create();
    case kBigMagmaCrash:
        return CBigMagmaCrashEffect::create();
    case kIceCrash:
        return CIceCrashEffect::create();
    case kBigIceCrash:
        return CBigIceCrashEffect::create();
    case kSpringWater:
        return CSpringWaterEffect::create();
    case kBridgeRepair:
        return CBridgeRepairEffect::create();
    case kActiveShrine:
        return CActiveShrineEffect::create();
    case kActiveMagma:
        return CActiveMagmaEffect::create();
    case kActiveBigMagma:
        return CActiveBigMagmaEffect::create();
    case kActiveIce:
        return CActiveIceEffect::create();
    case kActiveBigIce:
        return CActiveBigIceEffect::create();
    case kLevelUpVillage:
        return CLevelUpVillageEffect::create();
    case kLevelUpTown:
        return CLevelUpTownEffect::create();
    case kRecoverObject:
        return CRecoverObjectEffect::create();
    case kFireworks:
        return CFireworksEffect::create();
    case kTreasureSign:
        return CTreasureSignEffect::create();
    case kGreenHelper:
        return CGreenHelperEffect::create();
    // A negative number passed as a kind turns into a huge unsigned one and ends up here as well.
    default:
        return nullptr;
    }
}

// Writes the create function of each class that the header's macro declares. A new kind needs an
// entry in both lists, a case in createEffect and a play of its own.
#define QX_MAP_EFFECT_CREATE(NAME)                                                                           \
    NAME* NAME::create()                                                                                     \
    {                                                                                                        \
        return createFieldNode<NAME>();                                                                      \
    }

QX_MAP_EFFECT_CREATE(CChargeEffect)
QX_MAP_EFFECT_CREATE(CGoddessChargeEffect)
QX_MAP_EFFECT_CREATE(CGreenEffect)
QX_MAP_EFFECT_CREATE(CVisibleTreasureEffect)
QX_MAP_EFFECT_CREATE(CInvisibleTreasureEffect)
QX_MAP_EFFECT_CREATE(CStoneCrashEffect)
QX_MAP_EFFECT_CREATE(CRockCrashEffect)
QX_MAP_EFFECT_CREATE(CMagmaCrashEffect)
QX_MAP_EFFECT_CREATE(CBigMagmaCrashEffect)
QX_MAP_EFFECT_CREATE(CIceCrashEffect)
QX_MAP_EFFECT_CREATE(CBigIceCrashEffect)
QX_MAP_EFFECT_CREATE(CSpringWaterEffect)
QX_MAP_EFFECT_CREATE(CBridgeRepairEffect)
QX_MAP_EFFECT_CREATE(CActiveShrineEffect)
QX_MAP_EFFECT_CREATE(CActiveMagmaEffect)
QX_MAP_EFFECT_CREATE(CActiveBigMagmaEffect)
QX_MAP_EFFECT_CREATE(CActiveIceEffect)
QX_MAP_EFFECT_CREATE(CActiveBigIceEffect)
QX_MAP_EFFECT_CREATE(CLevelUpVillageEffect)
QX_MAP_EFFECT_CREATE(CLevelUpTownEffect)
QX_MAP_EFFECT_CREATE(CRecoverObjectEffect)
QX_MAP_EFFECT_CREATE(CFireworksEffect)
QX_MAP_EFFECT_CREATE(CTreasureSignEffect)
QX_MAP_EFFECT_CREATE(CGreenHelperEffect)
#undef QX_MAP_EFFECT_CREATE

void CChargeEffect::play()
{
    // The first frame is set as a still, so something shows even if the animation cannot be built.
    engine::Sprite* sprite = addFrameSprite("effect_charge_1.png");
    if (!sprite)
    {
        return;
    }
    // Red and blue drop to about half while green stays full, which tints the sprite green.
    sprite->setColor(engine::Color3B(127, 255, 127));
    sprite->setOpacity(200);
    // The second frame is named twice so that the loop swings 1, 2, 3, 2 and back to 1 without a
    // jump; one round takes 0.8 s.
    static const char* const kFrames[] = {"effect_charge_1.png", "effect_charge_2.png", "effect_charge_3.png",
                                          "effect_charge_2.png"};
    if (engine::Animate* animate = makeAnimate(kFrames, 4, 0.2f))
    {
        sprite->runAction(engine::RepeatForever::create(animate));
    }
}

void CGoddessChargeEffect::play()
{
    if (engine::Sprite* sprite = addFrameSprite("icon_goddess.png"))
    {
        // Rises to full opacity, unlike the helper's pulse, which stops at about half.
        pulse(sprite, 255);
    }
}

void CGreenEffect::play()
{
    addParticles("green.plist", 0.2f, false);
}

// A treasure chest opening: two frames, the open one held, then gone.
static void playTreasureOpening(CMapEffect* effect, engine::Sprite* sprite, const char* const* frames)
{
    if (sprite)
    {
        // Anchored at the middle of its lower edge, the chest stands on the effect's origin.
        sprite->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
        // The last frame is repeated to hold it: 0.1 s each for the first two and 0.5 s for the
        // third, 0.7 s in all.
        const char* const sequence[] = {frames[0], frames[1], frames[2], frames[2],
                                        frames[2], frames[2], frames[2]};
        if (engine::Animate* animate = CMapEffect::makeAnimate(sequence, 7, 0.1f))
        {
            sprite->runAction(animate);
        }
    }
    // This delay has to match the seven steps of 0.1 s above; a shorter one would cut off the open
    // chest. It runs on the effect, so it does not depend on the sprite.
    effect->runAction(
        engine::Sequence::create(engine::DelayTime::create(0.7f), engine::RemoveSelf::create(), nullptr));
}

void CVisibleTreasureEffect::play()
{
    static const char* const kFrames[] = {"effect_treasure_1_1.png", "effect_treasure_1_2.png",
                                          "effect_treasure_1_3.png"};
    // The first frame serves twice: as the still sprite and as the first step of the animation.
    playTreasureOpening(this, addFrameSprite(kFrames[0]), kFrames);
}

void CInvisibleTreasureEffect::play()
{
    static const char* const kFrames[] = {"effect_treasure_2_1.png", "effect_treasure_2_2.png",
                                          "effect_treasure_2_3.png"};
    playTreasureOpening(this, addFrameSprite(kFrames[0]), kFrames);
}

void CStoneCrashEffect::play()
{
    playCrash(this, "gimmick_rock.png");
}

void CRockCrashEffect::play()
{
    playCrash(this, "gimmick_rock_big.png");
}

void CMagmaCrashEffect::play()
{
    addFrameSprite("gimmick_magma.png");
    // The scaling acts on the whole effect, so the sprite shrinks towards the effect's origin.
    playVanish(this, engine::ScaleTo::create(0.3f, 0.0f), 0.3f);
}

void CBigMagmaCrashEffect::play()
{
    addFrameSprite("gimmick_magma_big.png");
    playVanish(this, engine::ScaleTo::create(0.3f, 0.0f), 0.3f);
}

void CIceCrashEffect::play()
{
    if (engine::Sprite* sprite = addFrameSprite("gimmick_ice.png"))
    {
        // With the lower edge on the origin, the flattening below sinks the ice onto its base
        // instead of squeezing it towards its middle.
        sprite->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
    }
    // Widens to 1.5 while the height goes to 0, like a puddle spreading; the fade takes the same
    // 0.5 s.
    playVanish(this, engine::ScaleTo::create(0.5f, 1.5f, 0.0f), 0.5f);
}

void CBigIceCrashEffect::play()
{
    if (engine::Sprite* sprite = addFrameSprite("gimmick_ice_big.png"))
    {
        sprite->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
    }
    playVanish(this, engine::ScaleTo::create(0.5f, 1.5f, 0.0f), 0.5f);
}

void CSpringWaterEffect::play()
{
    addParticles("spring_water.plist", 0.2f, true);
}

void CBridgeRepairEffect::play()
{
    engine::Node* particles = addParticles("spring_water.plist", 0.2f, true);
    // The waiting time comes from the particle description, so editing that changes how long the
    // effect lives. With no particles it is 0. The cast holds because addParticles creates nothing
    // but this type.
    const float duration =
        particles ? static_cast<engine::ParticleSystemQuad*>(particles)->getDuration() : 0.0f;
    // An endless emitter (negative duration) would never end: the effect then goes at once.
    runAction(engine::Sequence::create(engine::DelayTime::create(duration > 0.0f ? duration : 0.0f),
                                       engine::RemoveSelf::create(), nullptr));
}

void CActiveShrineEffect::play()
{
    addParticles("shrine_active.plist", 0.4f, true);
}

void CActiveMagmaEffect::play()
{
    addParticles("magma_fire.plist", 0.4f, true);
}

void CActiveBigMagmaEffect::play()
{
    // The small magma's fire at twice its scale; both depend on the same description.
    addParticles("magma_fire.plist", 0.8f, true);
}

void CActiveIceEffect::play()
{
    addParticles("ice_light.plist", 0.4f, true);
}

void CActiveBigIceEffect::play()
{
    addParticles("ice_light.plist", 0.5f, true);
}

void CLevelUpVillageEffect::play()
{
    addParticles("village_levelup.plist", 0.5f, true);
    // Started after the particles, it adds the three bursts over the next 2.5 s.
    playLevelUp(this);
}

void CLevelUpTownEffect::play()
{
    addParticles("town_levelup.plist", 0.5f, true);
    playLevelUp(this);
}

void CRecoverObjectEffect::play()
{
    addParticles("object_recover.plist", 0.5f, true);
}

void CFireworksEffect::play()
{
    if (engine::Node* particles = addParticles("levelup_fireworks.plist", 0.5f, true))
    {
        // Removes only the particle node after 2 s; the effect node stays behind, empty, until its
        // parent drops it.
        particles->runAction(
            engine::Sequence::create(engine::DelayTime::create(2.0f), engine::RemoveSelf::create(), nullptr));
    }
    // Played even when the particles could not be loaded, and once per burst, so a level-up sounds
    // it three times.
    playSE(SoundEffect::kFireworks);
}

void CTreasureSignEffect::play()
{
    addParticles("treasure_effect.plist", 0.4f, true);
}

void CGreenHelperEffect::play()
{
    if (engine::Sprite* sprite = addFrameSprite("effect_helper.png"))
    {
        // Peaks at 127 of 255, so the helper never gets more than about half opaque.
        pulse(sprite, 127);
    }
}
