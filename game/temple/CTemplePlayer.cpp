/*
 * Places the player below the table, turns a touch on the body into the ability menu and plays the
 * reaction to a caught offering. A catch gives sound and particles, then, unless the ability
 * forbids it, a short dip of the sprite and a push of the whole node that ends in a walk back to
 * the base position. The dip and the push run on different nodes, so they do not disturb each
 * other. refresh must run before the first catch, because init does not set the base position the
 * walk returns to.
 */
#include "game/temple/CTemplePlayer.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/platform/Application.h"
#include "engine/platform/Touch.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Sprite.h"
#include "game/common/CreateUtility.h"
#include "game/common/NodeUtility.h"
#include "game/common/SoundEffect.h"
#include "game/common/Utility.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/services/CQuoraxSound.h"
#include "game/temple/CTempleScene.h"
#include "game/temple/TempleGeometry.h"

namespace
{
constexpr int kPlatformAndroid = 3;
constexpr float kBaseY = 260.0f;
} // namespace

CTemplePlayer* CTemplePlayer::create()
{
    return createAutoreleased<CTemplePlayer>();
}

bool CTemplePlayer::init()
{
    if (!initWithID(kCharacterId))
    {
        return false;
    }
    // Anchored at the feet, so the node's position is where the figure stands and getBodyCenter
    // adds half the height.
    setSpriteAnchorPoint(engine::Vec2(0.5f, 0.0f));
    setPosition(engine::Vec2(getDesignHalfWidth(), kBaseY));
    addSwallowingTouchListener(this,
                               [this](engine::Touch* touch, engine::Event*)
                               {
                                   if (touch->getLocation().distance(getBodyCenter()) >
                                       temple::kPlayerTouchRadius)
                                   {
                                       // Refusing the touch leaves it to other listeners, such as
                                       // the scene's, which collects offerings.
                                       return false;
                                   }
                                   if (mpScene != nullptr)
                                   {
                                       mpScene->openUpgradeMenu();
                                   }
                                   return true;
                               });
    return true;
}

engine::Vec2 CTemplePlayer::getBodyCenter() const
{
    return getPosition() + engine::Vec2(0.0f, getSpriteHeight() * 0.5f);
}

void CTemplePlayer::refresh()
{
    mBasePosition =
        engine::Vec2(getDesignHalfWidth(), kBaseY - CSavedataUtility::sharedInstance()->getAdBannerHeight());
    setPosition(mBasePosition);
    mNoRecoil = CSavedataUtility::sharedSavedataUpgrade()->getLevel(AbilityKind::kNoRecoil) != 0;
}

void CTemplePlayer::onGetItem(float angle)
{
    playSEWithPitch(SoundEffect::kHit, 1.0f + 0.05f * static_cast<float>(mCatchCount));

    engine::Application* application = engine::Application::getInstance();
    // The particles are left out on Android; without an application object they are still shown.
    if (application == nullptr || application->getTargetPlatform() != kPlatformAndroid)
    {
        if (engine::ParticleSystemQuad* particles = engine::ParticleSystemQuad::create("item_get.plist"))
        {
            // The flight's own direction in degrees, so the spray carries on the way the offering
            // came.
            particles->setAngle(angle);
            particles->setPosition(engine::Vec2(0.0f, getSpriteHeight() * 0.25f));
            addChild(particles);
            // Removes the emitter after one particle lifetime, so repeated catches do not pile up
            // children.
            particles->runAction(engine::Sequence::create(engine::DelayTime::create(particles->getLife()),
                                                          engine::RemoveSelf::create(), nullptr));
        }
    }

    // The ability leaves out the movement alone; sound and particles have already been started.
    if (mNoRecoil)
    {
        return;
    }
    // A dip takes 0.1 seconds. Catches can come faster, and without the flag a second dip would
    // run over the first.
    if (!mBouncing && mpSprite != nullptr)
    {
        mBouncing = true;
        mpSprite->runAction(engine::Sequence::create(engine::MoveTo::create(0.05f, engine::Vec2(0.0f, -8.0f)),
                                                     engine::MoveTo::create(0.05f, engine::Vec2(0.0f, 0.0f)),
                                                     engine::CallFunc::create([this] { mBouncing = false; }),
                                                     nullptr));
    }
    // Drops the wait begun by the previous catch. In a quick run each catch pushes the player
    // about 2 further down, so five make about 10, and the walk back starts half a second after
    // the last push.
    stopAllActions();
    runAction(engine::Sequence::create(engine::MoveBy::create(0.01f, engine::Vec2(0.0f, -2.0f)),
                                       engine::DelayTime::create(0.5f),
                                       engine::CallFunc::create(
                                           [this]
                                           {
                                               mCatchCount = 0;
                                               walkTo(mBasePosition,
                                                      [this]
                                                      {
                                                          if (mpSprite != nullptr)
                                                          {
                                                              // Puts the sprite back on the node's origin once the
                                                              // walk is over, then turns the player to the table
                                                              // again.
                                                              mpSprite->setPositionY(0.0f);
                                                          }
                                                          setDirection(kUp);
                                                      });
                                           }),
                                       nullptr));
}
