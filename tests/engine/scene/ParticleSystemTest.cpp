/*
 * Drives particle systems with hand-picked time steps and checks the particle array and the quads
 * that come out. Tests usually start from plainSystem(), change the settings under study, add
 * particles and call update(). Values such as life, speed, size and source position are taken when
 * a particle is born, so they have to be set before addParticle(). An update emits, moves and
 * retires particles and rewrites the quads, which show the old state until then. The tests of
 * automatic removal put the system in a running scene instead and let frames drive it.
 */
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Random.h"
#include "engine/director/Director.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Scene.h"
#include "tests/support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace engine;

namespace
{

using Particle = ParticleSystem::Particle;

// A system whose particles are fully determined: no variances, no automatic emission (particles are added
// by hand), colour white, size 2, life 10.
class ParticleSystemTest : public qxtest::HeadlessAppTest
{
protected:
    // Emission stays off until a test sets a rate. Note that setTotalParticles() does so as well,
    // since it recomputes the rate from capacity and life.
    ParticleSystemQuad* plainSystem(int capacity = 10)
    {
        ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(capacity);
        EXPECT_NE(system, nullptr);
        system->setLife(10);
        system->setStartColor(Color4F(1, 1, 1, 1));
        system->setEndColor(Color4F(1, 1, 1, 1));
        system->setStartSize(2);
        system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
        system->setDuration(ParticleSystem::DURATION_INFINITY);
        system->setEmissionRate(0);
        return system;
    }

    // Where the last update drew the particle in slot i: the centre of its quad.
    static Vec2 drawnAt(ParticleSystemQuad* system, int i)
    {
        // Slot i of the quads belongs to slot i of the particles. Bottom left and top right are
        // opposite corners, so their mean is the centre at any rotation.
        const V3F_C4B_T2F_Quad& q = system->getQuads()[i];
        return Vec2((q.bl.vertices.x + q.tr.vertices.x) / 2, (q.bl.vertices.y + q.tr.vertices.y) / 2);
    }
};

TEST_F(ParticleSystemTest, FirstUpdateEmitsWholeIntervalsAndKeepsTheRest)
{
    ParticleSystemQuad* system = plainSystem(100);
    system->setLife(2);
    system->setTotalParticles(100); // emission rate := capacity / life
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 50.0f);

    // At 50 a second one particle is due every 0.02 s. A step of 0.05 s holds two whole intervals,
    // and the remaining 0.01 s stays in the emit counter for the next update.
    system->update(0.05f);
    EXPECT_EQ(system->getParticleCount(), 2);
    EXPECT_NEAR(system->getEmitCounter(), 0.01f, 1e-5f);
    EXPECT_EQ(system->getParticleIndex(), 2);
}

TEST_F(ParticleSystemTest, LiveCountSettlesAtRateTimesLife)
{
    ParticleSystemQuad* system = plainSystem(100);
    system->setLife(0.5f);
    system->setEmissionRate(20);
    // 120 steps make 2 s, four lives, so births and deaths have long balanced at 20 * 0.5 = 10.
    // The bounds allow one either way for where a step falls.
    for (int i = 0; i < 120; ++i)
        system->update(1.0f / 60);
    EXPECT_GE(system->getParticleCount(), 9);
    EXPECT_LE(system->getParticleCount(), 11);
    EXPECT_TRUE(system->isActive());
}

TEST_F(ParticleSystemTest, EmissionNeverPassesTheCapacity)
{
    // A life of 0 gives an infinite rate: the system fills at once but not beyond.
    ParticleSystemQuad* system = plainSystem(30);
    // setTotalParticles() must follow, because setLife() does not recompute the rate; 30 / 0 then
    // gives infinity.
    system->setLife(0);
    system->setTotalParticles(30);
    EXPECT_TRUE(std::isinf(system->getEmissionRate()));
    system->update(0.1f);
    EXPECT_EQ(system->getParticleIndex(), 0); // born and retired in the same update: they had no life
    // The rate stays infinite after this. Recomputed it would be 30 / 5 = 6 a second, and the next
    // 0.1 s could not bring 30 particles.
    system->setLife(5);
    system->update(0.1f);
    EXPECT_EQ(system->getParticleCount(), 30);
    EXPECT_EQ(system->getParticleIndex(), 30);
}

TEST_F(ParticleSystemTest, DurationStopsEmissionAndParticlesLiveOn)
{
    ParticleSystemQuad* system = plainSystem(100);
    system->setLife(0.5f);
    system->setEmissionRate(100);
    system->setDuration(0.2f);
    // 15 steps make 0.25 s, which runs past the duration of 0.2 s.
    for (int i = 0; i < 15; ++i)
        system->update(1.0f / 60);
    EXPECT_FALSE(system->isActive());
    // Stopping sets the elapsed time to the duration, although the steps add up to more, and drops
    // the unused rest of the emit counter.
    EXPECT_FLOAT_EQ(system->getElapsed(), 0.2f);
    EXPECT_FLOAT_EQ(system->getEmitCounter(), 0.0f);
    const int emitted = system->getParticleCount();
    // 100 a second for 0.2 s is about 20; the bounds leave room because emission ends on a step,
    // not exactly at 0.2 s.
    EXPECT_GT(emitted, 15);
    EXPECT_LE(emitted, 22);

    // Brings the time to 0.35 s, when even the oldest particle has not reached its life of 0.5 s.
    // The next step ends at 0.85 s, after the youngest one's death.
    system->update(0.1f);
    EXPECT_EQ(system->getParticleCount(), emitted); // still alive, nothing new
    system->update(0.5f);
    EXPECT_EQ(system->getParticleCount(), 0);
}

TEST_F(ParticleSystemTest, InfiniteDurationEmitsForEver)
{
    ParticleSystemQuad* system = plainSystem(100);
    system->setLife(0.5f);
    system->setEmissionRate(10);
    // 10 s in all, twenty lives, so particles still alive at the end were born long after the
    // start.
    for (int i = 0; i < 600; ++i)
        system->update(1.0f / 60);
    EXPECT_TRUE(system->isActive());
    EXPECT_GT(system->getParticleCount(), 0);
}

TEST_F(ParticleSystemTest, StopAndResetSystem)
{
    ParticleSystemQuad* system = plainSystem(10);
    system->addParticle();
    system->addParticle();
    system->update(0.1f);
    system->stopSystem();
    EXPECT_FALSE(system->isActive());
    // An active system would emit in the next 0.1 s at this rate, and there is free capacity for
    // it, so an unchanged count proves that the stop holds.
    system->setEmissionRate(100);
    system->update(0.1f);
    EXPECT_EQ(system->getParticleCount(), 2); // stopped: no emission

    system->resetSystem();
    EXPECT_TRUE(system->isActive());
    EXPECT_FLOAT_EQ(system->getElapsed(), 0.0f);
    // The reset itself removes nothing: the two old particles are still counted here.
    EXPECT_EQ(system->getParticleCount(), 2);
    // The old particles go at the next update, the new ones arrive.
    system->setEmissionRate(0);
    // Retiring needs no time to pass. With the rate back at 0, nothing fills the places.
    system->updateWithNoTime();
    EXPECT_EQ(system->getParticleCount(), 0);
}

TEST_F(ParticleSystemTest, RetiringCopiesTheLastParticleIntoTheGap)
{
    ParticleSystemQuad* system = plainSystem(3);
    system->setLife(1);
    // The source position differs for each particle, so its x tells later which particle sits in
    // which slot.
    for (float x : {10.0f, 20.0f, 30.0f})
    {
        system->setSourcePosition(Vec2(x, 0));
        system->addParticle();
    }
    system->setPositionType(ParticleSystem::PositionType::GROUPED);
    // The first one dies now; the last takes its slot and is still updated in the same pass.
    Particle* particles = const_cast<Particle*>(system->getParticles());
    // Less than the step of 0.1 s, so this one dies while the other two have 0.9 s left.
    particles[0].timeToLive = 0.05f;
    system->update(0.1f);
    ASSERT_EQ(system->getParticleCount(), 2);
    EXPECT_EQ(system->getParticleIndex(), 2);
    EXPECT_FLOAT_EQ(system->getParticles()[0].pos.x, 30.0f);
    EXPECT_FLOAT_EQ(system->getParticles()[1].pos.x, 20.0f);
    // Would still be 1.0 if the pass had gone on to the next slot without handling the copied
    // particle. The quad check below shows that it was drawn from its new slot as well.
    EXPECT_NEAR(system->getParticles()[0].timeToLive, 0.9f, 1e-5f);
    EXPECT_NEAR(drawnAt(system, 0).x, 30.0f, 1e-4f);
}

TEST_F(ParticleSystemTest, GravityModeFliesAndFalls)
{
    ParticleSystemQuad* system = plainSystem();
    system->setPositionType(ParticleSystem::PositionType::GROUPED);
    system->setAngle(0);
    system->setSpeed(100);
    system->setGravity(Vec2(0, -10));
    system->addParticle();
    // Refers to the slot in the array, not to a copy, so it shows the state after each later
    // update. This holds while the particle stays in slot 0 and the array is not reallocated.
    const Particle& p = system->getParticles()[0];
    EXPECT_FLOAT_EQ(p.dir.x, 100.0f);
    EXPECT_NEAR(p.dir.y, 0.0f, 1e-4f);

    system->update(0.5f);
    // dir += gravity * dt, then pos += dir * dt
    EXPECT_NEAR(p.dir.y, -5.0f, 1e-4f);
    // x is 100 * 0.5 = 50. The fall per second is -10 * 0.5 = -5 by then, so y is -5 * 0.5 = -2.5;
    // moving before accelerating would leave y at 0.
    EXPECT_NEAR(p.pos.x, 50.0f, 1e-4f);
    EXPECT_NEAR(p.pos.y, -2.5f, 1e-4f);
    EXPECT_NEAR(drawnAt(system, 0).x, 50.0f, 1e-4f);
    EXPECT_NEAR(drawnAt(system, 0).y, -2.5f, 1e-4f);
}

TEST_F(ParticleSystemTest, RadialAndTangentialAccelerationAreMeasuredFromTheEmitter)
{
    ParticleSystemQuad* system = plainSystem();
    system->setPositionType(ParticleSystem::PositionType::GROUPED);
    // The particle needs some distance from the emitter: from the centre itself there is no
    // outward direction to accelerate in. The speed is left at 0, so the direction below comes
    // from the two accelerations alone.
    system->setSourcePosition(Vec2(10, 0));
    system->setRadialAccel(4);
    system->setTangentialAccel(2);
    system->addParticle();
    system->update(1.0f);
    const Particle& p = system->getParticles()[0];
    // radial (1, 0) * 4 + tangential (0, 1) * 2
    EXPECT_NEAR(p.dir.x, 4.0f, 1e-4f);
    EXPECT_NEAR(p.dir.y, 2.0f, 1e-4f);
    // The new direction already counts for the whole step: 10 + 4 * 1 = 14.
    EXPECT_NEAR(p.pos.x, 14.0f, 1e-4f);
    EXPECT_NEAR(p.pos.y, 2.0f, 1e-4f);
}

TEST_F(ParticleSystemTest, RotationFollowsTheDirectionWhenAsked)
{
    ParticleSystemQuad* system = plainSystem();
    system->setAngle(90);
    system->setSpeed(10);
    // Set before the particle is added, because the rotation is worked out at birth. Angles run
    // anticlockwise but rotation runs clockwise, hence a particle flying at 90 degrees gets -90.
    system->setRotationIsDir(true);
    system->addParticle();
    EXPECT_NEAR(system->getParticles()[0].rotation, -90.0f, 1e-3f);
}

TEST_F(ParticleSystemTest, RadiusModeCircles)
{
    ParticleSystemQuad* system = plainSystem();
    system->setPositionType(ParticleSystem::PositionType::GROUPED);
    system->setEmitterMode(ParticleSystem::Mode::RADIUS);
    system->setStartRadius(10);
    system->setEndRadius(20);
    system->setRotatePerSecond(90);
    system->setAngle(0);
    system->addParticle();
    const Particle& p = system->getParticles()[0];
    EXPECT_NEAR(p.deltaRadius, 1.0f, 1e-5f); // (20 - 10) / life 10
    // Held in radians despite its name: 90 degrees are pi / 2 = 1.5708. The angle checked below is
    // in radians too.
    EXPECT_NEAR(p.degreesPerSecond, 1.5707963f, 1e-5f);

    system->update(1.0f);
    EXPECT_NEAR(p.radius, 11.0f, 1e-4f);
    EXPECT_NEAR(p.angle, 1.5707963f, 1e-5f);
    EXPECT_NEAR(p.pos.x, 0.0f, 1e-4f);
    // The particle lies at minus the cosine and minus the sine of its angle, times the radius. At
    // a quarter turn and radius 11 that is (0, -11).
    EXPECT_NEAR(p.pos.y, -11.0f, 1e-4f);
}

TEST_F(ParticleSystemTest, EndRadiusMinusOneKeepsTheRadiusButStillDrawsANumber)
{
    // Gravity and radius mode: how many numbers one spawn takes (end size drawn too).
    struct Case
    {
        ParticleSystem::Mode mode;
        float endSize;
        int draws;
    };
    // An end size of -1 saves one number, 18 instead of 19, whereas an end radius of -1 saves
    // none. Changing how many numbers a spawn takes would shift every later one and so alter
    // seeded effects.
    const Case cases[] = {
        {ParticleSystem::Mode::RADIUS, 5.0f, 19},
        {ParticleSystem::Mode::RADIUS, ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE, 18},
        {ParticleSystem::Mode::GRAVITY, 5.0f, 19},
        {ParticleSystem::Mode::GRAVITY, ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE, 18},
    };
    for (const Case& c : cases)
    {
        ParticleSystemQuad* system = plainSystem();
        system->setEmitterMode(c.mode);
        system->setEndSize(c.endSize);
        system->setStartRadius(10);
        system->setEndRadius(ParticleSystem::START_RADIUS_EQUAL_TO_END_RADIUS);
        // Would show up in deltaRadius if the variance were applied; the number for it is drawn
        // and then not used.
        system->setEndRadiusVar(5);
        Random& random = Random::getInstance();
        random.seed(7);
        system->addParticle();
        // The number after the spawn marks how far the generator has moved. Seeding again,
        // skipping c.draws numbers and getting the same value shows that the spawn took exactly
        // that many.
        const uint32_t next = random.next();
        random.seed(7);
        for (int i = 0; i < c.draws; ++i)
            random.next();
        EXPECT_EQ(random.next(), next) << "mode " << static_cast<int>(c.mode) << ", end size " << c.endSize;
        if (c.mode == ParticleSystem::Mode::RADIUS)
        {
            EXPECT_FLOAT_EQ(system->getParticles()[0].deltaRadius, 0.0f);
            system->update(1.0f);
            EXPECT_FLOAT_EQ(system->getParticles()[0].radius, 10.0f);
        }
    }
}

TEST_F(ParticleSystemTest, SeededRunsGiveTheSameParticles)
{
    auto run = []
    {
        ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(20);
        system->setLife(1);
        system->setLifeVar(0.5f);
        system->setAngleVar(180);
        system->setSpeed(50);
        system->setSpeedVar(20);
        system->setStartSize(4);
        system->setStartSizeVar(2);
        system->setEndSize(1);
        // Sets the rate to 20 / 1 = 20 a second, so it has to come after setLife().
        system->setTotalParticles(20);
        system->setDuration(ParticleSystem::DURATION_INFINITY);
        // The generator is shared, so it is seeded right before the updates. The second run would
        // otherwise go on from where the first one stopped.
        Random::getInstance().seed(1234);
        for (int i = 0; i < 30; ++i)
            system->update(1.0f / 30);
        return system;
    };
    ParticleSystemQuad* a = run();
    ParticleSystemQuad* b = run();
    ASSERT_EQ(a->getParticleCount(), b->getParticleCount());
    ASSERT_GT(a->getParticleCount(), 0);
    for (int i = 0; i < a->getParticleCount(); ++i)
    {
        // Compared exactly and without a tolerance: equal numbers taken in the same order through
        // the same arithmetic must give equal results.
        EXPECT_EQ(a->getParticles()[i].pos, b->getParticles()[i].pos);
        EXPECT_EQ(a->getParticles()[i].size, b->getParticles()[i].size);
    }
}

TEST_F(ParticleSystemTest, ColourAndSizeMoveLinearlyOverTheLife)
{
    ParticleSystemQuad* system = plainSystem();
    system->setLife(1);
    system->setStartColor(Color4F(1, 0, 0, 1));
    system->setEndColor(Color4F(0, 0, 1, 0));
    system->setStartSize(10);
    system->setEndSize(20);
    system->setStartSpin(0);
    system->setEndSpin(0);
    system->addParticle();
    system->update(0.5f);
    const Particle& p = system->getParticles()[0];
    // Half the life has passed, so each value is halfway between its start and its end: red from 1
    // to 0, blue from 0 to 1, alpha from 1 to 0, size from 10 to 20.
    EXPECT_NEAR(p.color.r, 0.5f, 1e-5f);
    EXPECT_NEAR(p.color.b, 0.5f, 1e-5f);
    EXPECT_NEAR(p.color.a, 0.5f, 1e-5f);
    EXPECT_NEAR(p.size, 15.0f, 1e-4f);

    const V3F_C4B_T2F_Quad& q = system->getQuads()[0];
    EXPECT_NEAR(q.tr.vertices.x - q.bl.vertices.x, 15.0f, 1e-4f);
    // No texture: colours are not premultiplied.
    EXPECT_EQ(q.bl.colors, Color4B(127, 0, 127, 127));
    // Half of 255 is 127.5, cut to 127 in the byte, and all corners take the particle's one
    // colour.
    EXPECT_EQ(q.tr.colors, q.bl.colors);

    system->setOpacityModifyRGB(true);
    // Rewrites the quads without ageing the particle. Colour times alpha is 0.5 * 0.5 = 0.25, and
    // 0.25 * 255 = 63.75 is cut to 63; alpha itself is not multiplied and stays 127.
    system->updateWithNoTime();
    EXPECT_EQ(system->getQuads()[0].bl.colors, Color4B(63, 0, 63, 127));
}

TEST_F(ParticleSystemTest, StartColourIsClampedAndQuadBytesNeverWrap)
{
    ParticleSystemQuad* system = plainSystem();
    system->setLife(1);
    system->setStartColor(Color4F(3, -2, 0.5f, 1));
    system->setEndColor(Color4F(1, 0, 0.5f, 1));
    system->addParticle();
    EXPECT_FLOAT_EQ(system->getParticles()[0].color.r, 1.0f);
    EXPECT_FLOAT_EQ(system->getParticles()[0].color.g, 0.0f);

    // Colours are not clamped while they move: bytes saturate instead of wrapping round.
    Particle* p = const_cast<Particle*>(system->getParticles());
    // A change per second, so 0.1 s adds 5 to red and takes 5 from green. Red is then 6 and green
    // -5, far outside 0 to 1, and the bytes must come out as 255 and 0.
    p->deltaColor = Color4F(50, -50, 0, 0);
    system->update(0.1f);
    EXPECT_EQ(system->getQuads()[0].bl.colors, Color4B(255, 0, 127, 255));
}

TEST_F(ParticleSystemTest, EndSizeMinusOneKeepsTheStartSize)
{
    ParticleSystemQuad* system = plainSystem();
    system->setStartSize(12);
    system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    // Large enough to be noticed at half the life, if an end size were drawn at all.
    system->setEndSizeVar(100);
    system->addParticle();
    system->update(5.0f);
    EXPECT_FLOAT_EQ(system->getParticles()[0].size, 12.0f);
}

TEST_F(ParticleSystemTest, RotatedQuadTurnsClockwise)
{
    ParticleSystemQuad* system = plainSystem();
    system->setPositionType(ParticleSystem::PositionType::GROUPED);
    system->setStartSize(10);
    system->setStartSpin(90);
    system->setEndSpin(90);
    system->setSourcePosition(Vec2(100, 50));
    system->addParticle();
    system->updateWithNoTime();
    const V3F_C4B_T2F_Quad& q = system->getQuads()[0];
    // Without rotation this corner is at (95, 45), that is (-5, -5) from the centre. A quarter
    // turn clockwise takes (x, y) to (y, -x), here (-5, 5), which gives (95, 55). The top right
    // corner goes from (5, 5) to (5, -5) in the same way.
    EXPECT_NEAR(q.bl.vertices.x, 95.0f, 1e-4f);
    EXPECT_NEAR(q.bl.vertices.y, 55.0f, 1e-4f);
    EXPECT_NEAR(q.tr.vertices.x, 105.0f, 1e-4f);
    EXPECT_NEAR(q.tr.vertices.y, 45.0f, 1e-4f);
}

TEST_F(ParticleSystemTest, PositionTypesWhenTheEmitterMoves)
{
    // Drawing positions are in the emitter's space: grouped particles keep theirs, relative and free ones
    // move back by what the emitter (or, for free, its parent) moved.
    struct Case
    {
        ParticleSystem::PositionType type;
        bool moveParent;
        float expectedX;
    };
    // Relative is the type whose result depends on what moved: it follows the parent but not the
    // emitter. Grouped follows both and free follows neither.
    const Case cases[] = {
        {ParticleSystem::PositionType::GROUPED, false, 0.0f},
        {ParticleSystem::PositionType::RELATIVE, false, -50.0f},
        {ParticleSystem::PositionType::FREE, false, -50.0f},
        {ParticleSystem::PositionType::GROUPED, true, 0.0f},
        {ParticleSystem::PositionType::RELATIVE, true, 0.0f},
        {ParticleSystem::PositionType::FREE, true, -50.0f},
    };
    for (const Case& c : cases)
    {
        Node* parent = Node::create();
        ParticleSystemQuad* system = plainSystem();
        parent->addChild(system);
        system->setPositionType(c.type);
        system->addParticle();
        system->updateWithNoTime();
        EXPECT_NEAR(drawnAt(system, 0).x, 0.0f, 1e-4f);

        if (c.moveParent)
            parent->setPosition(Vec2(50, 0));
        else
            system->setPosition(Vec2(50, 0));
        // No time passes, so a change in the drawn position comes from the move alone.
        system->updateWithNoTime();
        EXPECT_NEAR(drawnAt(system, 0).x, c.expectedX, 1e-3f)
            << "type " << static_cast<int>(c.type) << (c.moveParent ? ", parent moved" : ", emitter moved");
        EXPECT_NEAR(drawnAt(system, 0).y, 0.0f, 1e-3f);
    }
}

TEST_F(ParticleSystemTest, FreeParticlesStayPutWhenTheParentScales)
{
    Node* parent = Node::create();
    ParticleSystemQuad* system = plainSystem();
    parent->addChild(system);
    system->setPosition(Vec2(10, 0));
    // The position type is left at its default, free, and the particle remembers the world
    // position it is born at.
    system->addParticle();
    parent->setScale(2);
    // The distance of 10 - 20 = -10 in the world is divided by the scale of 2, which gives -5.
    system->updateWithNoTime();
    // Emitted at world x 10; the emitter's origin is now at world x 20, one node unit being 2 world units.
    EXPECT_NEAR(drawnAt(system, 0).x, -5.0f, 1e-3f);
}

TEST_F(ParticleSystemTest, AutoRemovalWhenTheLastParticleDies)
{
    Director* director = Director::getInstance();
    engine::Scene* scene = engine::Scene::create();
    director->runWithScene(scene);
    app->stepFrames(1);

    ParticleSystemQuad* system = plainSystem();
    system->setLife(0.2f);
    system->setEmissionRate(30);
    system->setDuration(0.3f);
    system->setAutoRemoveOnFinish(true);
    // Keeps the system alive after the scene has dropped it, so that it can still be examined;
    // paired with the release() below.
    system->retain();
    scene->addChild(system);
    // Emission ends after 0.3 s and the last particle dies at most 0.2 s later. This check falls
    // before that moment and the one after 40 more frames falls behind it.
    app->stepFrames(12);
    EXPECT_EQ(system->getParent(), scene);
    EXPECT_GT(system->getParticleCount(), 0);
    app->stepFrames(40);
    EXPECT_EQ(system->getParent(), nullptr);
    EXPECT_FALSE(system->isActive());
    EXPECT_EQ(system->getParticleCount(), 0);
    system->release();

    // Held by nothing but its parent, it goes away during its own update.
    ParticleSystemQuad* owned = plainSystem();
    owned->setLife(0.1f);
    // The one particle it will ever have. Its duration is infinite and its rate 0, so removal
    // depends on the count reaching zero and not on the duration running out.
    owned->addParticle();
    owned->setAutoRemoveOnFinish(true);
    const size_t children = scene->getChildrenCount(); // the scene's camera
    scene->addChild(owned);
    app->stepFrames(1); // the autorelease pool lets go of it
    EXPECT_EQ(scene->getChildrenCount(), children + 1);
    app->stepFrames(10);
    EXPECT_EQ(scene->getChildrenCount(), children);
}

TEST_F(ParticleSystemTest, WithoutAutoRemovalAFinishedSystemStays)
{
    Director* director = Director::getInstance();
    engine::Scene* scene = engine::Scene::create();
    director->runWithScene(scene);
    ParticleSystemQuad* system = plainSystem();
    system->setLife(0.1f);
    system->setEmissionRate(30);
    system->setDuration(0.1f);
    scene->addChild(system);
    app->stepFrames(40);
    // Emission and lives are over after about 0.2 s, but without the flag the empty system keeps
    // its place in the scene.
    EXPECT_EQ(system->getParent(), scene);
    EXPECT_EQ(system->getParticleCount(), 0);
}

TEST_F(ParticleSystemTest, CapacityGrowsAndShrinks)
{
    ParticleSystemQuad* system = ParticleSystemQuad::create();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getTotalParticles(), 150);
    EXPECT_EQ(system->getDescription(), "<ParticleSystemQuad | Tag = -1, Total Particles = 150>");
    system->setLife(2);
    system->setTotalParticles(300);
    EXPECT_EQ(system->getTotalParticles(), 300);
    EXPECT_EQ(system->getAllocatedParticles(), 300);
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 150.0f);
    const GLushort* indices = system->getIndices();
    // Quad 299 owns the vertices from 299 * 4 = 1196 to 1199 and six indices from 299 * 6 on.
    // Checking the last quad shows that the indices were filled in for the added capacity too.
    EXPECT_EQ(indices[299 * 6 + 0], 1196);
    EXPECT_EQ(indices[299 * 6 + 3], 1199);
    EXPECT_EQ(indices[299 * 6 + 5], 1197);

    system->setTotalParticles(40);
    EXPECT_EQ(system->getTotalParticles(), 40);
    // Shrinking lowers the limit but keeps the memory. The rate follows the new limit: 40 / 2 = 20
    // a second.
    EXPECT_EQ(system->getAllocatedParticles(), 300);
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 20.0f);
    system->setDuration(ParticleSystem::DURATION_INFINITY);
    // 4 s, two full lives, enough to fill up: 20 a second times a life of 2 s is just the limit of
    // 40. The limit is checked after every step because a brief overshoot would not show at the
    // end.
    for (int i = 0; i < 240; ++i)
    {
        system->update(1.0f / 60);
        ASSERT_LE(system->getParticleCount(), 40);
    }
    EXPECT_GE(system->getParticleCount(), 36);
}

TEST_F(ParticleSystemTest, AbsurdCapacitiesAreRefused)
{
    EXPECT_EQ(ParticleSystemQuad::createWithTotalParticles(-1), nullptr);
    EXPECT_EQ(ParticleSystemQuad::createWithTotalParticles(ParticleSystem::MAX_PARTICLES + 1), nullptr);
    // Four vertices to a particle and a highest index of 65535 make the limit 65536 / 4 = 16384.
    // The index read below is the fourth of the last six, which holds that quad's highest vertex.
    ParticleSystemQuad* largest = ParticleSystemQuad::createWithTotalParticles(ParticleSystem::MAX_PARTICLES);
    ASSERT_NE(largest, nullptr);
    // The last index still fits in 16 bits.
    EXPECT_EQ(largest->getIndices()[ParticleSystem::MAX_PARTICLES * 6 - 3], 65535);

    ParticleSystemQuad* system = plainSystem(10);
    system->setTotalParticles(-5);
    // A refused change leaves the old capacity in force, and the allocation with it.
    EXPECT_EQ(system->getTotalParticles(), 10);
    system->setTotalParticles(1 << 30);
    EXPECT_EQ(system->getTotalParticles(), 10);
    EXPECT_EQ(system->getAllocatedParticles(), 10);

    // Zero is a valid capacity, unlike a negative one: the system exists but takes no particles,
    // neither by emission nor by hand.
    ParticleSystemQuad* empty = ParticleSystemQuad::createWithTotalParticles(0);
    ASSERT_NE(empty, nullptr);
    empty->setEmissionRate(100);
    empty->update(1.0f);
    EXPECT_EQ(empty->getParticleCount(), 0);
    EXPECT_FALSE(empty->addParticle());
}

TEST_F(ParticleSystemTest, BlendFunctionFollowsTheTexture)
{
    static const unsigned char kPixels[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                              255, 255, 255, 255, 255, 255, 255, 255};
    // Both textures get the same white pixels and differ just in the premultiplied flag, so a
    // different blend function must come from that flag.
    auto makeTexture = [](bool premultiplied)
    {
        auto* image = new Image();
        EXPECT_TRUE(image->initWithRawData(kPixels, sizeof(kPixels), 2, 2, 8, premultiplied));
        auto* texture = new Texture2D();
        EXPECT_TRUE(texture->initWithImage(image));
        // new leaves one reference with the caller. The image is released at once, as the texture
        // is already built from it, while the texture goes to the autorelease pool so that the
        // test need not release it.
        image->release();
        texture->autorelease();
        return texture;
    };
    Texture2D* straight = makeTexture(false);
    Texture2D* premultiplied = makeTexture(true);

    ParticleSystemQuad* system = plainSystem();
    EXPECT_EQ(system->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    system->setTexture(straight);
    EXPECT_EQ(system->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(system->isOpacityModifyRGB());
    // Turning additive blending off chooses the pair anew from the texture's flag, so here it
    // stays the non-premultiplied one.
    system->setBlendAdditive(false);
    EXPECT_EQ(system->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);

    system->setTexture(premultiplied);
    system->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_EQ(system->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(system->isOpacityModifyRGB());

    system->setBlendAdditive(true);
    EXPECT_TRUE(system->isBlendAdditive());
    EXPECT_EQ(system->getBlendFunc(), BlendFunc::ADDITIVE);
    system->setBlendAdditive(false);
    EXPECT_EQ(system->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);

    // The whole texture on every quad, also after the capacity grows.
    system->setTotalParticles(20);
    // Slot 19 did not exist at the capacity of 10, so its coordinates must have been set during
    // the growth. The quads are fetched afterwards, since growing may move them.
    const V3F_C4B_T2F_Quad& last = system->getQuads()[19];
    EXPECT_FLOAT_EQ(last.tr.texCoords.u, 1.0f);
    // v runs downwards: 1 at the bottom corners and 0 at the top ones.
    EXPECT_FLOAT_EQ(last.bl.texCoords.v, 1.0f);
    EXPECT_FLOAT_EQ(last.tl.texCoords.v, 0.0f);

    // The texture can be taken away again, which leaves a system like a new one without a texture.
    system->setTexture(nullptr);
    EXPECT_EQ(system->getTexture(), nullptr);
}

} // namespace
