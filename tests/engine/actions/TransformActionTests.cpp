/*
 * Checks actions that change a node's rotation, position, scale, skew, opacity and colour. Most
 * tests set up the node, start an action on it and call update with a fraction of the duration,
 * then read the property back. The node has to be set up before the start, because the actions
 * work out their change from the state they find there. Tests of stacking, repeating and
 * sequencing go through the manager with run and frames instead.
 */
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "tests/engine/actions/ActionTestSupport.h"

namespace
{

using namespace engine;
using actiontest::ActionTest;

using TransformActionTest = ActionTest;

// Angles are in degrees. The half and end values are the rotation as the node stores it, not
// wrapped into one turn, so a turn from 350 to 10 ends at 370.
struct RotateCase
{
    float start;
    float destination;
    float half;
    float end;
};

// ActionTest is already a test fixture, so only the parameter interface is added to it; this gives
// TEST_P both the node and the case.
class RotateToShortestWay : public ActionTest, public ::testing::WithParamInterface<RotateCase>
{
};

TEST_P(RotateToShortestWay, TurnsTheShortWayFromTheReducedStart)
{
    const RotateCase& c = GetParam();
    node->setRotation(c.start);
    auto* rotate = RotateTo::create(1.0f, c.destination);
    rotate->startWithTarget(node);
    rotate->update(0.5f);
    EXPECT_FLOAT_EQ(node->getRotation(), c.half);
    rotate->update(1.0f);
    EXPECT_FLOAT_EQ(node->getRotation(), c.end);
}

// From 350 to 10 the plain difference is -340, more than half a turn, so it becomes +20: 360 at
// half, 370 at the end. From -190 to 170 the difference is a full turn, which leaves nothing to
// do. A start of 720 is first reduced to 0, so the turn to 90 passes 45.
INSTANTIATE_TEST_SUITE_P(Angles, RotateToShortestWay,
                         ::testing::Values(RotateCase{350, 10, 360, 370},     // +20
                                           RotateCase{10, 350, 0, -10},       // -20
                                           RotateCase{-190, 170, -190, -190}, // wraps to no turn
                                           RotateCase{720, 90, 45, 90}));

TEST_F(TransformActionTest, RotateToWritesDifferingComponentsSeparately)
{
    node->setRotationSkewX(10);
    node->setRotationSkewY(30);
    auto* rotate = RotateTo::create(1.0f, 50.0f);
    rotate->startWithTarget(node);
    rotate->update(0.5f);
    // X and Y start apart, so each has its own change: 10 to 50 passes 30, and 30 to 50 passes 40.
    EXPECT_FLOAT_EQ(node->getRotationSkewX(), 30.0f);
    EXPECT_FLOAT_EQ(node->getRotationSkewY(), 40.0f);
}

// Each of these holds a destination and not a change, and its reverse is null. Code that reverses
// an arbitrary action has to check for that.
TEST_F(TransformActionTest, ActionsWithoutAReverseGiveNull)
{
    EXPECT_EQ(RotateTo::create(1, 10)->reverse(), nullptr);
    EXPECT_EQ(SkewTo::create(1, 10, 10)->reverse(), nullptr);
    EXPECT_EQ(JumpTo::create(1, Vec2(1, 1), 10, 1)->reverse(), nullptr);
    EXPECT_EQ(BezierTo::create(1, BezierConfig())->reverse(), nullptr);
    EXPECT_EQ(ScaleTo::create(1, 2)->reverse(), nullptr);
    EXPECT_EQ(FadeTo::create(1, 20)->reverse(), nullptr);
    EXPECT_EQ(TintTo::create(1, 1, 2, 3)->reverse(), nullptr);
}

TEST_F(TransformActionTest, RotateByReversesToTheNegatedAngle)
{
    auto* back = RotateBy::create(1.0f, 90.0f)->reverse();
    ASSERT_NE(back, nullptr);
    node->setRotation(100);
    back->startWithTarget(node);
    back->update(1.0f);
    EXPECT_FLOAT_EQ(node->getRotation(), 10.0f);
}

TEST_F(TransformActionTest, MovesStackWithOtherMovesOfTheSameNode)
{
    run(MoveBy::create(1.0f, Vec2(100, 0)));
    run(MoveBy::create(1.0f, Vec2(0, 50)));
    run(JumpBy::create(1.0f, Vec2(0, 20), 30, 3));
    // The three actions share the node for the same second, and each must add its change to what
    // the others did. The result is x = 100 and y = 50 + 20 = 70; the hops add nothing at the end.
    // An action that wrote its own start plus its change would wipe out the others.
    frames(8, 0.25f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100.0f);
    EXPECT_FLOAT_EQ(node->getPositionY(), 70.0f);
}

TEST_F(TransformActionTest, MoveToRecomputesItsDeltaAtEveryStartAndClonesToTheSameDestination)
{
    node->setPosition(10, 10);
    auto* move = MoveTo::create(1.0f, Vec2(110, 10));
    move->startWithTarget(node);
    move->update(0.5f);
    EXPECT_EQ(node->getPosition(), Vec2(60, 10));
    move->update(1.0f);
    // The second start finds the node at its destination, so the new change is zero and it stays
    // at 110. With the change of 100 kept from the first run it would be at 160 by halfway.
    move->startWithTarget(node);
    move->update(0.5f);
    EXPECT_EQ(node->getPosition(), Vec2(110, 10));

    node->setPosition(0, 0);
    auto* copy = move->clone();
    copy->startWithTarget(node);
    copy->update(1.0f);
    EXPECT_EQ(node->getPosition(), Vec2(110, 10));
}

TEST_F(TransformActionTest, JumpHopsPeakHalfwayThroughEachJump)
{
    // Two jumps in one second take half a second each, so the peaks of 50 fall at 0.25 and 0.75
    // and the landings at 0.5 and 1.
    auto* jump = JumpBy::create(1.0f, Vec2(0, 0), 50, 2);
    jump->startWithTarget(node);
    for (float t : {0.25f, 0.75f})
    {
        jump->update(t);
        EXPECT_FLOAT_EQ(node->getPositionY(), 50.0f) << t;
    }
    for (float t : {0.5f, 1.0f})
    {
        jump->update(t);
        EXPECT_NEAR(node->getPositionY(), 0.0f, 1e-4) << t;
    }
}

TEST_F(TransformActionTest, JumpToLandsOnItsDestinationEveryRun)
{
    // The offset has to be worked out anew for each run. If the second run reused the first one's
    // (40, 0), it would land on (80, 0).
    run(Repeat::create(JumpTo::create(1.0f, Vec2(40, 0), 10, 1), 2));
    frames(3, 0.5f); // the first run ends
    EXPECT_EQ(node->getPosition(), Vec2(40, 0));
    frames(2, 0.5f); // the second starts where the first ended
    EXPECT_EQ(node->getPosition(), Vec2(40, 0));

    auto* copy = JumpTo::create(1.0f, Vec2(40, 0), 10, 1)->clone();
    node->setPosition(-5, 3);
    copy->startWithTarget(node);
    copy->update(1.0f);
    EXPECT_EQ(node->getPosition(), Vec2(40, 0));
}

TEST_F(TransformActionTest, NegativeJumpCountIsAPlainMove)
{
    // A negative count still creates an action, but without hops: halfway it is at (5, 0), with no
    // height added.
    auto* jump = JumpBy::create(1.0f, Vec2(10, 0), 50, -3);
    ASSERT_NE(jump, nullptr);
    jump->startWithTarget(node);
    jump->update(0.5f);
    EXPECT_EQ(node->getPosition(), Vec2(5, 0));
}

TEST_F(TransformActionTest, BezierReverseRetracesTheCurveBackToTheStart)
{
    BezierConfig config;
    config.controlPoint_1 = Vec2(0, 100);
    config.controlPoint_2 = Vec2(100, 100);
    config.endPosition = Vec2(100, 0);
    node->setPosition(5, 5);
    // BezierBy reads the points as offsets from the start at (5, 5), hence the end at (105, 5). At
    // 0.25 the curve is at (15.625, 56.25) from the start, so the node is at (20.625, 61.25).
    auto* forward = BezierBy::create(1.0f, config);
    forward->startWithTarget(node);
    forward->update(0.25f);
    const Vec2 quarter = node->getPosition();
    forward->update(1.0f);
    EXPECT_EQ(node->getPosition(), Vec2(105, 5));

    auto* back = forward->reverse();
    // The reverse is relative as well, so it must start where the forward curve ended. Its 0.75 is
    // then the same point as the forward 0.25.
    back->startWithTarget(node);
    back->update(0.75f);
    EXPECT_NEAR(node->getPositionX(), quarter.x, 1e-3);
    EXPECT_NEAR(node->getPositionY(), quarter.y, 1e-3);
    back->update(1.0f);
    EXPECT_NEAR(node->getPositionX(), 5.0f, 1e-4);
    EXPECT_NEAR(node->getPositionY(), 5.0f, 1e-4);

    // BezierTo reads the same end position as absolute, so the node's start isn't added to it.
    auto* to = BezierTo::create(1.0f, config);
    to->startWithTarget(node);
    to->update(1.0f);
    EXPECT_EQ(node->getPosition(), Vec2(100, 0));
}

TEST_F(TransformActionTest, ScaleToAndScaleBy)
{
    node->setScaleZ(4);
    auto* to = ScaleTo::create(1.0f, 2.0f, 3.0f);
    to->startWithTarget(node);
    to->update(1.0f);
    EXPECT_FLOAT_EQ(node->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 3.0f);
    // The form with two factors takes z to 1, so the 4 set above doesn't survive.
    EXPECT_FLOAT_EQ(node->getScaleZ(), 1.0f);

    node->setScale(1.5f);
    auto* by = ScaleBy::create(1.0f, 2.0f);
    by->startWithTarget(node);
    by->update(1.0f);
    // ScaleBy multiplies the scale found at the start, 1.5 * 2 = 3, and its reverse multiplies by
    // 1 / 2 to return to 1.5.
    EXPECT_FLOAT_EQ(node->getScaleX(), 3.0f);
    auto* back = by->reverse();
    back->startWithTarget(node);
    back->update(1.0f);
    EXPECT_FLOAT_EQ(node->getScaleX(), 1.5f);
}

TEST_F(TransformActionTest, FadeAndTintTruncateTheirInterpolation)
{
    node->setOpacity(255);
    auto* fade = FadeTo::create(1.0f, 0);
    fade->startWithTarget(node);
    fade->update(0.5f);
    // Halfway is 127.5, which is cut to 127. In the tint, green goes from 255 to 128 and passes
    // 191.5, cut to 191. Rounding would give 128 and 192.
    EXPECT_EQ(node->getOpacity(), 127);

    node->setColor(Color3B(255, 255, 255));
    auto* tint = TintTo::create(1.0f, 0, 128, 255);
    tint->startWithTarget(node);
    tint->update(0.5f);
    EXPECT_EQ(node->getColor(), Color3B(127, 191, 255));
}

TEST_F(TransformActionTest, OvershootingEasesStopFadesAndTintsAtTheByteLimits)
{
    node->setOpacity(100);
    auto* fade = FadeTo::create(1.0f, 255);
    fade->startWithTarget(node);
    // Easing curves can pass times outside 0..1. Here 100 + 155 * 1.2 = 286 is held at 255, and
    // 100 - 155 * 0.8 = -24 is held at 0.
    fade->update(1.2f);
    EXPECT_EQ(node->getOpacity(), 255);
    fade->update(-0.8f);
    EXPECT_EQ(node->getOpacity(), 0);

    node->setColor(Color3B(0, 250, 10));
    auto* tint = TintTo::create(1.0f, 200, 255, 0);
    tint->startWithTarget(node);
    // All three channels leave the byte range: 0 + 200 * 1.5 = 300, 250 + 5 * 1.5 = 257.5 and 10 -
    // 10 * 1.5 = -5.
    tint->update(1.5f);
    EXPECT_EQ(node->getColor(), Color3B(255, 255, 0));
}

TEST_F(TransformActionTest, FadeInReversedFadesBackToWhereTheFadeInStarted)
{
    node->setOpacity(40);
    auto* in = FadeIn::create(1.0f);
    // The reverse is made before the fade in has started, so the opacity of 40 isn't known yet. It
    // has to be picked up once the sequence runs.
    auto* out = in->reverse();
    ASSERT_NE(out, nullptr);
    run(Sequence::create(in, out, nullptr));
    frames(6, 0.5f);
    EXPECT_EQ(node->getOpacity(), 40);
}

TEST_F(TransformActionTest, ReversedFadeOutlivesItsForwardFade)
{
    node->setOpacity(200);
    FadeTo* back = nullptr;
    {
        // Actions created in this block belong to the inner pool, so they lose their creator
        // reference when it ends. The reversed fade is retained to get past that point and must
        // still know the opacity of 200 afterwards.
        engine::AutoreleasePool inner("forward fade");
        auto* out = FadeOut::create(1.0f);
        out->startWithTarget(node);
        out->update(1.0f);
        back = out->reverse();
        back->retain();
    } // the forward fade's creator reference goes here
    back->startWithTarget(node);
    back->update(1.0f);
    EXPECT_EQ(node->getOpacity(), 200);
    // Balances the retain in the block above; without it the action would leak.
    back->release();
}

TEST_F(TransformActionTest, SkewToReducesXByHalfATurnAndYByAWholeOne)
{
    node->setSkewX(200);
    node->setSkewY(200);
    auto* skew = SkewTo::create(1.0f, 20.0f, 200.0f);
    skew->startWithTarget(node);
    // An update at 0 shows the reduced start itself. X goes from 200 to 200 - 180 = 20, which is
    // already the destination, while 200 is less than a whole turn and leaves Y as it is.
    skew->update(0.0f);
    EXPECT_FLOAT_EQ(node->getSkewX(), 20.0f);
    EXPECT_FLOAT_EQ(node->getSkewY(), 200.0f);
}

TEST_F(TransformActionTest, EveryActionOfThisFamilyClonesToAnUnstartedCopyOfItsConfiguration)
{
    std::vector<ActionInterval*> actions = {RotateTo::create(2, 30),
                                            RotateBy::create(2, 10, 20),
                                            MoveBy::create(2, Vec2(3, 4)),
                                            MoveTo::create(2, Vec2(3, 4)),
                                            SkewTo::create(2, 5, 6),
                                            JumpBy::create(2, Vec2(1, 2), 3, 4),
                                            ScaleTo::create(2, 3),
                                            ScaleBy::create(2, 3),
                                            FadeTo::create(2, 9),
                                            FadeIn::create(2),
                                            FadeOut::create(2),
                                            TintTo::create(2, 1, 2, 3),
                                            DelayTime::create(2),
                                            EaseSineIn::create(MoveBy::create(2, Vec2(1, 1)))};
    for (ActionInterval* action : actions)
    {
        // New nodes for each action keep earlier changes out of the comparison, and both start
        // from the same defaults.
        Node* a = makeNode();
        Node* b = makeNode();
        ActionInterval* copy = action->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getDuration(), action->getDuration());
        // Checked before either one starts, as a copy must not come with a target.
        EXPECT_EQ(copy->getTarget(), nullptr);
        action->startWithTarget(a);
        copy->startWithTarget(b);
        // At 0.7 an action is under way, so a setting lost in cloning shows as a difference
        // between the two nodes. The comparisons are exact because both sides do the same
        // arithmetic.
        action->update(0.7f);
        copy->update(0.7f);
        EXPECT_EQ(a->getPosition(), b->getPosition());
        EXPECT_EQ(a->getRotationSkewX(), b->getRotationSkewX());
        EXPECT_EQ(a->getRotationSkewY(), b->getRotationSkewY());
        EXPECT_EQ(a->getScaleX(), b->getScaleX());
        EXPECT_EQ(a->getSkewX(), b->getSkewX());
        EXPECT_EQ(a->getOpacity(), b->getOpacity());
        EXPECT_EQ(a->getColor(), b->getColor());
    }
}

} // namespace
