/*
 * Stands the guide in the temple and animates it. The outer node holds the resting place, while an
 * inner body node carries the figure, the glow and the hops, so refresh can move the guide or
 * change its figure without breaking a running hop. startHopping repeats until stopHopping, and
 * the glow is switched separately. A touch near the figure opens the guide window through the
 * scene.
 */
#include "game/temple/CTempleRummy.h"

#include "engine/actions/ActionInterval.h"
#include "engine/platform/Touch.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "game/character/CCharacter.h"
#include "game/common/CreateUtility.h"
#include "game/common/NodeUtility.h"
#include "game/common/Utility.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/services/CVideoAdManager.h"
#include "game/temple/CTempleScene.h"
#include "game/temple/TempleGeometry.h"

namespace
{
constexpr float kBaseY = 818.0f;
constexpr float kHopHeight = 32.0f;
constexpr float kHopWidth = 64.0f;
} // namespace

CTempleRummy* CTempleRummy::create()
{
    return createAutoreleased<CTempleRummy>();
}

bool CTempleRummy::init()
{
    if (!engine::Node::init())
    {
        return false;
    }
    mpBodyNode = engine::Node::create();
    if (mpBodyNode == nullptr)
    {
        return false;
    }
    addChild(mpBodyNode);
    // The resting place without the banner; refresh takes the banner height off at each call, so
    // the offset does not add up.
    mBasePosition = engine::Vec2(getDesignWidth() - 96.0f, kBaseY);
    // Out of the way of the bond button, which stands in that corner when a video is ready.
    if (!isTallScreen() && TSingleton<CVideoAdManager>::getInstance()->canShow())
    {
        // Puts the guide 160 from the right edge instead of 96. Decided once, here: refresh keeps
        // the column even if the video's state changes later.
        mBasePosition.x -= kColumnShift;
        mShifted = true;
    }
    // Comes after the body node and the base position, since refresh uses both.
    refresh();
    addSwallowingTouchListener(this,
                               [this](engine::Touch* touch, engine::Event*)
                               {
                                   // Brought into the guide's own space, where getFigureCenter
                                   // also answers.
                                   const engine::Vec2 local = convertToNodeSpace(touch->getLocation());
                                   if (local.distance(getFigureCenter()) > temple::kGuideTouchRadius)
                                   {
                                       return false;
                                   }
                                   if (mpScene != nullptr)
                                   {
                                       mpScene->openRummyWindow();
                                   }
                                   return true;
                               });
    return true;
}

void CTempleRummy::update(float /*dt*/) {}

engine::Vec2 CTempleRummy::getFigureCenter() const
{
    const float height = mpCharacter != nullptr ? mpCharacter->getSpriteHeight() : 0.0f;
    // Includes the body's offset, so the touch area follows the hops. Without a figure the height
    // counts as 0 and the area centres on the feet.
    return mpBodyNode->getPosition() + engine::Vec2(0.0f, height * 0.5f);
}

void CTempleRummy::refresh()
{
    setPosition(mBasePosition + engine::Vec2(0.0f, -CSavedataUtility::sharedInstance()->getAdBannerHeight()));
    // The old figure goes first, so that two never stand in the body node.
    if (mpCharacter != nullptr)
    {
        mpCharacter->removeFromParent();
        mpCharacter = nullptr;
    }
    mpCharacter = CCharacter::createWithID(CSavedataUtility::sharedInstance()->getHelperCharacterId());
    if (mpCharacter != nullptr)
    {
        mpCharacter->setSpriteAnchorPoint(engine::Vec2(0.5f, 0.0f));
        mpBodyNode->addChild(mpCharacter);
    }
}

float CTempleRummy::getHopSeconds(bool dance)
{
    return dance ? 0.15f : 0.3f;
}

void CTempleRummy::startHopping()
{
    mpBodyNode->setPosition(engine::Vec2::ZERO);
    // Read once per start: a round of four hops takes 1.2 seconds, or 0.6 with the ability, and a
    // level gained meanwhile counts from the next start.
    const float d =
        getHopSeconds(CSavedataUtility::sharedSavedataUpgrade()->getLevel(AbilityKind::kDance) > 0);
    // Shifted, the guide has room only to its right.
    const float steps[2][4] = {{kHopWidth, -kHopWidth, -kHopWidth, kHopWidth},
                               {kHopWidth, kHopWidth, -kHopWidth, -kHopWidth}};
    // Both rows add up to zero, so the endless loop does not wander. The first visits 64, 0, -64,
    // 0 and the second 64, 128, 64, 0; either way the furthest point is 32 short of the right
    // edge.
    const float* hops = steps[mShifted ? 1 : 0];
    auto hop = [d](float dx) { return engine::JumpBy::create(d, engine::Vec2(dx, 0.0f), kHopHeight, 1); };
    mpBodyNode->runAction(engine::RepeatForever::create(
        engine::Sequence::create(hop(hops[0]), hop(hops[1]), hop(hops[2]), hop(hops[3]), nullptr)));
}

void CTempleRummy::stopHopping()
{
    // The loop may be cut in mid-air, so one last jump brings the body to its origin from wherever
    // it is.
    mpBodyNode->stopAllActions();
    mpBodyNode->runAction(engine::JumpTo::create(0.3f, engine::Vec2::ZERO, kHopHeight, 1));
}

void CTempleRummy::showChargeEffect()
{
    // Clears an earlier glow first, so repeated calls leave one emitter and not a stack of them.
    mpBodyNode->removeChildByTag(kParticleTag, true);
    if (engine::ParticleSystemQuad* particles = engine::ParticleSystemQuad::create("charge.plist"))
    {
        particles->setPosition(engine::Vec2(0.0f, 48.0f));
        particles->setTag(kParticleTag);
        // Order -1 puts the glow behind the figure.
        mpBodyNode->addChild(particles, -1);
    }
}

void CTempleRummy::hideChargeEffect()
{
    mpBodyNode->removeChildByTag(kParticleTag, true);
}
