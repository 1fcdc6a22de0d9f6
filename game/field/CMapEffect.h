#pragma once

#include "engine/scene/Node.h"
#include "game/common/MapEffectKind.h"

#include <cstddef>

namespace engine
{
class Animate;
class Sprite;
} // namespace engine

// The field's cell animations: each kind is a small node that draws around its own origin. The field places
// an effect, adds it to a layer and calls play once. The kinds are MapEffectKinds'.
class CMapEffect : public engine::Node, public MapEffectKinds
{
public:
    // The effect of that kind, autoreleased; null for a kind outside 0 to 23.
    static CMapEffect* createEffect(unsigned kind);

    virtual void play() = 0;

    // An animation over named frames (unknown frames left out), a fixed delay per frame; null when none is
    // known.
    static engine::Animate* makeAnimate(const char* const* frames, size_t count, float delay);

protected:
    // Adds a particle description as a child at the origin; grouped particles move with the effect. Null
    // (nothing added) when the description cannot be read.
    engine::Node* addParticles(const char* file, float scale, bool grouped);
    // A sprite of a named frame as a child at the origin; null when the frame is unknown.
    engine::Sprite* addFrameSprite(const char* frame);
};

#define QX_MAP_EFFECT(NAME)                                                                                  \
    class NAME : public CMapEffect                                                                           \
    {                                                                                                        \
    public:                                                                                                  \
        static NAME* create();                                                                               \
        void play() override;                                                                                \
    };

QX_MAP_EFFECT(CChargeEffect)
QX_MAP_EFFECT(CGoddessChargeEffect)
QX_MAP_EFFECT(CGreenEffect)
QX_MAP_EFFECT(CVisibleTreasureEffect)
QX_MAP_EFFECT(CInvisibleTreasureEffect)
QX_MAP_EFFECT(CStoneCrashEffect)
QX_MAP_EFFECT(CRockCrashEffect)
QX_MAP_EFFECT(CMagmaCrashEffect)
QX_MAP_EFFECT(CBigMagmaCrashEffect)
QX_MAP_EFFECT(CIceCrashEffect)
QX_MAP_EFFECT(CBigIceCrashEffect)
QX_MAP_EFFECT(CSpringWaterEffect)
QX_MAP_EFFECT(CBridgeRepairEffect)
QX_MAP_EFFECT(CActiveShrineEffect)
QX_MAP_EFFECT(CActiveMagmaEffect)
QX_MAP_EFFECT(CActiveBigMagmaEffect)
QX_MAP_EFFECT(CActiveIceEffect)
QX_MAP_EFFECT(CActiveBigIceEffect)
QX_MAP_EFFECT(CLevelUpVillageEffect)
QX_MAP_EFFECT(CLevelUpTownEffect)
QX_MAP_EFFECT(CRecoverObjectEffect)
QX_MAP_EFFECT(CFireworksEffect)
QX_MAP_EFFECT(CTreasureSignEffect)
QX_MAP_EFFECT(CGreenHelperEffect)

#undef QX_MAP_EFFECT
