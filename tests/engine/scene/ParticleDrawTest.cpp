/*
 * Draws particle systems in a headless app and reads pixels back to check place, colour, blending
 * and batching. A test starts an empty scene, sets up a system with emission off, adds particles
 * by hand where it needs them, and steps frames before it looks at the screen. The particles' life
 * of 100 is long enough to outlast those frames, so what is drawn depends on the settings alone.
 */
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Scene.h"
#include "tests/support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace
{

using qxtest::PixelNear;
using Pixel = PlatformHost::Pixel;

const std::string kSpark = std::string(QX_TEST_FIXTURES) + "/particles/effects/spark.png";

class ParticleDrawTest : public qxtest::HeadlessAppTest
{
protected:
    // A system of still particles of one colour, with emission by hand only.
    ParticleSystemQuad* stillSystem(const Color4F& color, float size)
    {
        ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(20);
        EXPECT_NE(system, nullptr);
        system->setLife(100);
        system->setStartColor(color);
        system->setEndColor(color);
        system->setStartSize(size);
        // Keeps the size constant, so the edges of a square can be worked out from the start size.
        system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
        system->setDuration(ParticleSystem::DURATION_INFINITY);
        system->setEmissionRate(0);
        system->setPositionType(ParticleSystem::PositionType::GROUPED);
        return system;
    }

    // Steps a frame with the empty scene, so that tests add their system to a scene that is
    // already running.
    engine::Scene* run()
    {
        engine::Scene* scene = engine::Scene::create();
        Director::getInstance()->runWithScene(scene);
        app->stepFrames(1);
        return scene;
    }
};

TEST_F(ParticleDrawTest, TexturedParticlesAreDrawnWhereTheyAre)
{
    engine::Scene* scene = run();
    ParticleSystemQuad* system = stillSystem(Color4F(1, 0, 0, 1), 40);
    system->setTexture(Director::getInstance()->getTextureCache()->addImage(kSpark));
    ASSERT_NE(system->getTexture(), nullptr);
    system->setPosition(Vec2(320, 480));
    // Read when a particle is added, so it is set before each addParticle(). It is an offset from
    // the system: 320 - 100 = 220 and 320 + 100 = 420 are the columns checked below.
    system->setSourcePosition(Vec2(-100, 0));
    system->addParticle();
    system->setSourcePosition(Vec2(100, 0));
    system->addParticle();
    scene->addChild(system);
    app->stepFrames(2);

    EXPECT_TRUE(PixelNear(app->pixelAt(220, 480), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(app->pixelAt(420, 480), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(app->pixelAt(320, 480), Pixel{0, 0, 0, 255}));
    // A square of size 40 reaches 20 from its centre, up to y 500, so y 530 must still be
    // background.
    EXPECT_TRUE(PixelNear(app->pixelAt(220, 530), Pixel{0, 0, 0, 255}));
    // Both particles in one draw call.
    EXPECT_EQ(Director::getInstance()->getRenderer()->getDrawnBatches(), 1);

    // Grouped: the particles follow the emitter.
    system->setPosition(Vec2(320, 200));
    app->stepFrames(1);
    EXPECT_TRUE(PixelNear(app->pixelAt(220, 200), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(app->pixelAt(220, 480), Pixel{0, 0, 0, 255}));
}

TEST_F(ParticleDrawTest, HalfTransparentParticlesBlendOverTheBackground)
{
    engine::Scene* scene = run();
    ParticleSystemQuad* system = stillSystem(Color4F(0, 1, 0, 0.5f), 30);
    system->setTexture(Director::getInstance()->getTextureCache()->addImage(kSpark));
    system->setPosition(Vec2(100, 100));
    system->addParticle();
    scene->addChild(system);
    app->stepFrames(2);
    // Green 1 at alpha 0.5 over black gives 0.5 * 255, about 127; the tolerance of 4 absorbs
    // rounding.
    EXPECT_TRUE(PixelNear(app->pixelAt(100, 100), Pixel{0, 127, 0, 255}, 4));

    // Applies to the whole system, so the particle added earlier turns additive too. Its green is
    // 0.5 after multiplication by alpha, and the source factor multiplies by alpha again: 0.25,
    // about 64. Two such squares make 127.
    system->setBlendAdditive(true);
    system->addParticle(); // two additive half-green squares on one spot
    app->stepFrames(1);
    EXPECT_TRUE(PixelNear(app->pixelAt(100, 100), Pixel{0, 127, 0, 255}, 4));
}

TEST_F(ParticleDrawTest, ParticlesWithoutTextureShowTheirColour)
{
    engine::Scene* scene = run();
    ParticleSystemQuad* system = stillSystem(Color4F(0, 0, 1, 1), 20);
    ASSERT_EQ(system->getTexture(), nullptr);
    system->setPosition(Vec2(500, 800));
    system->addParticle();
    scene->addChild(system);
    app->stepFrames(2);
    EXPECT_TRUE(PixelNear(app->pixelAt(500, 800), Pixel{0, 0, 255, 255}));
    // 15 to the right of the centre, beyond the half size of 10.
    EXPECT_TRUE(PixelNear(app->pixelAt(515, 800), Pixel{0, 0, 0, 255}));
}

TEST_F(ParticleDrawTest, EmbeddedTextureIsWhatTheParticlesShow)
{
    engine::Scene* scene = run();
    // The embedded image is plain red; white particles show it as it is.
    ParticleSystemQuad* system =
        ParticleSystemQuad::create(std::string(QX_TEST_FIXTURES) + "/particles/embedded.plist");
    ASSERT_NE(system, nullptr);
    // The description's own settings are overridden from here on: no emission, no colour variance,
    // and a radius of 0 that stays 0, which puts the particle on the emitter instead of on a
    // circle around it.
    system->setEmissionRate(0);
    system->setStartColor(Color4F(1, 1, 1, 1));
    system->setStartColorVar(Color4F(0, 0, 0, 0));
    system->setEndColor(Color4F(1, 1, 1, 1));
    system->setEndColorVar(Color4F(0, 0, 0, 0));
    system->setStartSize(30);
    system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    system->setStartRadius(0);
    system->setEndRadius(ParticleSystem::START_RADIUS_EQUAL_TO_END_RADIUS);
    system->setLife(100);
    system->setPosition(Vec2(200, 600));
    system->addParticle();
    scene->addChild(system);
    app->stepFrames(2);
    EXPECT_TRUE(PixelNear(app->pixelAt(200, 600), Pixel{255, 0, 0, 255}));
}

TEST_F(ParticleDrawTest, NothingIsQueuedWithoutLiveParticles)
{
    engine::Scene* scene = run();
    ParticleSystemQuad* system = stillSystem(Color4F(1, 1, 1, 1), 20);
    scene->addChild(system);
    app->stepFrames(2);
    // Shows too that the scene adds no batch of its own, so the single batch counted in the
    // textured test belongs to the particles.
    EXPECT_EQ(Director::getInstance()->getRenderer()->getDrawnBatches(), 0);
}

TEST_F(ParticleDrawTest, AnInvisibleSystemDrawsNothing)
{
    engine::Scene* scene = run();
    ParticleSystemQuad* system = stillSystem(Color4F(1, 1, 1, 1), 20);
    system->setPosition(Vec2(320, 480));
    // The particle is live and lies on the pixel read below; visibility is what keeps it off the
    // screen.
    system->addParticle();
    system->setVisible(false);
    scene->addChild(system);
    app->stepFrames(2);
    EXPECT_TRUE(PixelNear(app->pixelAt(320, 480), Pixel{0, 0, 0, 255}));
}

} // namespace
