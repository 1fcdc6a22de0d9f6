/*
 * Drives instant actions and easing wrappers on a node and checks what they do to it, to a call
 * counter or to a log. Both suites are aliases of one fixture, which supplies the node, the
 * manager and the log. Some tests go through the manager, where run adds an action and frames
 * steps it; others call startWithTarget and update directly, to sample an action at an exact time.
 * In the direct form the start has to come first, and the node's position is set before it because
 * moves count from there.
 */
#include <cfloat>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/TweenFunction.h"
#include "tests/engine/actions/ActionTestSupport.h"

namespace
{

using namespace engine;
using actiontest::ActionTest;
using actiontest::Log;
using actiontest::Probe;

using InstantActionTest = ActionTest;
using EaseActionTest = ActionTest;

TEST_F(InstantActionTest, CallbackRunsAtItsFirstStepAndIsRemovedInThatUpdate)
{
    int calls = 0;
    run(CallFunc::create([&] { ++calls; }));
    EXPECT_EQ(calls, 0);
    frames(1, 1.0f / 60);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0u);
}

TEST_F(InstantActionTest, ReversesAndClones)
{
    node->setVisible(false);
    ActionInstant* show = Show::create();
    ActionInstant* hide = show->reverse();
    show->clone()->startWithTarget(node);
    hide->startWithTarget(node);
    hide->update(0.0f);
    EXPECT_FALSE(node->isVisible());
    ActionInstant* showAgain = hide->reverse();
    showAgain->startWithTarget(node);
    showAgain->update(0.0f);
    EXPECT_TRUE(node->isVisible());

    // The reverse of a Place still places at (7, 8); it doesn't bring the node back to where it
    // was.
    Place* back = Place::create(Vec2(7, 8))->reverse();
    back->startWithTarget(node);
    back->update(1.0f);
    EXPECT_EQ(node->getPosition(), Vec2(7, 8));

    // The cleanup flag has to survive both ways of copying: false through reverse, true through
    // clone.
    EXPECT_FALSE(RemoveSelf::create(false)->reverse()->isCleanup());
    EXPECT_TRUE(RemoveSelf::create(true)->clone()->isCleanup());
}

TEST_F(InstantActionTest, CallbackCopiesCallTheSameFunctionIndependently)
{
    int calls = 0;
    CallFunc* original = CallFunc::create([&] { ++calls; });
    // The clone, the reverse and the original each add one to the same captured counter, which
    // makes 3.
    original->clone()->execute();
    original->reverse()->execute();
    original->execute();
    EXPECT_EQ(calls, 3);

    CallFunc::create(nullptr)->execute(); // an empty callback does nothing
}

TEST_F(InstantActionTest, NodeCallbackPassesTheNodeEachCopyRunsOn)
{
    std::vector<Node*> seen;
    CallFuncN* action = CallFuncN::create([&](Node* n) { seen.push_back(n); });
    Node* other = makeNode();
    run(action);
    // The clone runs on a second node, so the callback's argument shows that the node comes from
    // the running copy and not from the shared function.
    run(action->clone(), other);
    frames(1, 0.1f);
    EXPECT_EQ(seen, (std::vector<Node*>{node, other}));
}

class Receiver : public Ref
{
public:
    static Receiver* create()
    {
        // The creator's reference goes to the autorelease pool, so whoever needs the receiver
        // beyond the pool's next drain must retain it.
        auto* r = new Receiver();
        r->autorelease();
        return r;
    }
    void ping() { ++pings; }
    void pingNode(Node* n) { nodes.push_back(n); }

    int pings = 0;
    std::vector<Node*> nodes;
};

TEST_F(InstantActionTest, SelectorFormCallsTheRetainedTargetAlsoFromAClone)
{
    Receiver* receiver = Receiver::create();
    // Taken after creation, so the extra reference seen below is the one that the action holds on
    // its receiver.
    const uint32_t before = receiver->getReferenceCount();
    // The cast is needed because C++ doesn't implicitly convert a pointer to a derived class's
    // member into one to a base class's member.
    CallFunc* call = CallFunc::create(receiver, static_cast<CallFunc::SEL_CallFunc>(&Receiver::ping));
    EXPECT_EQ(receiver->getReferenceCount(), before + 1);
    call->execute();
    call->clone()->execute();
    EXPECT_EQ(receiver->pings, 2);

    CallFuncN* callN =
        CallFuncN::create(receiver, static_cast<CallFuncN::SEL_CallFuncN>(&Receiver::pingNode));
    // Only the clone is run, so the single recorded node shows that receiver and selector were
    // both carried over.
    run(callN->clone());
    frames(1, 0.1f);
    EXPECT_EQ(receiver->nodes, (std::vector<Node*>{node}));
}

TEST_F(EaseActionTest, EaseTakesTheInnerDurationAndPassesTheCurveValue)
{
    auto* inner = Probe::create(2.0f, &log, "a");
    auto* ease = EaseSineIn::create(inner);
    ASSERT_NE(ease, nullptr);
    EXPECT_EQ(ease->getDuration(), 2.0f);
    EXPECT_EQ(ease->getInnerAction(), inner);
    ease->startWithTarget(node);
    ease->update(0.5f);
    ease->stop();
    char expected[32];
    // The inner action must see the eased time: sineEaseIn(0.5) is about 0.293, so the log line
    // reads "a 0.29" and not "a 0.50".
    std::snprintf(expected, sizeof(expected), "a %.2f", tweenfunc::sineEaseIn(0.5f));
    EXPECT_EQ(log, (Log{"a start", expected, "a stop"}));

    // An inner duration of zero comes out as FLT_EPSILON, not 0.
    EXPECT_EQ(EaseSineIn::create(DelayTime::create(0.0f))->getDuration(), FLT_EPSILON);
    EXPECT_EQ(EaseSineIn::create(nullptr), nullptr);
    // RotateTo has no reverse, so the ease around it gives null as well; callers must check the
    // result.
    EXPECT_EQ(EaseIn::create(RotateTo::create(1, 10), 2.0f)->reverse(), nullptr);
}

TEST_F(EaseActionTest, RateAndPeriodOnReverse)
{
    auto* in = EaseIn::create(MoveBy::create(1, Vec2(1, 0)), 2.0f);
    auto* inBack = in->reverse();
    // EaseIn reverses to the reciprocal rate, 1 / 2 = 0.5, and a second reverse returns to 2.
    // EaseInOut keeps its rate of 3 unchanged.
    EXPECT_FLOAT_EQ(inBack->getRate(), 0.5f);
    EXPECT_FLOAT_EQ(inBack->reverse()->getRate(), 2.0f);
    EXPECT_FLOAT_EQ(EaseInOut::create(MoveBy::create(1, Vec2(1, 0)), 3.0f)->reverse()->getRate(), 3.0f);

    auto* elastic = EaseElasticIn::create(MoveBy::create(1, Vec2(1, 0)), 0.45f)->reverse();
    ASSERT_NE(dynamic_cast<EaseElasticOut*>(elastic), nullptr);
    EXPECT_FLOAT_EQ(elastic->getPeriod(), 0.45f);
    EXPECT_FLOAT_EQ(EaseElasticIn::create(MoveBy::create(1, Vec2(1, 0)))->getPeriod(), 0.3f);
}

TEST_F(EaseActionTest, ReversePartners)
{
    auto move = [] { return MoveBy::create(1, Vec2(1, 0)); };
    EXPECT_NE(dynamic_cast<EaseExponentialOut*>(EaseExponentialIn::create(move())->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<EaseSineIn*>(EaseSineOut::create(move())->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<EaseBounceOut*>(EaseBounceIn::create(move())->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<EaseBackIn*>(EaseBackOut::create(move())->reverse()), nullptr);
    // The partner expected here is the same class, unlike the In and Out pairs above.
    EXPECT_NE(dynamic_cast<EaseCubicActionOut*>(EaseCubicActionOut::create(move())->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<EaseQuarticActionInOut*>(EaseQuarticActionInOut::create(move())->reverse()),
              nullptr);

    auto* bezier = EaseBezierAction::create(move());
    bezier->setBezierParameters(0.0f, 0.2f, 0.9f, 1.0f);
    auto* reversed = bezier->reverse();
    ASSERT_NE(reversed, nullptr);
    // Control values 1, 0.9, 0.2, 0: the reversed move starts at its full length and ends at none.
    node->setPosition(0, 0);
    reversed->startWithTarget(node);
    reversed->update(0.0f);
    // The inner move is reversed too, into a move by (-1, 0), so a curve value of 1 puts the node
    // at x = -1.
    EXPECT_FLOAT_EQ(node->getPositionX(), -1.0f);
    reversed->update(1.0f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 0.0f);
}

TEST_F(EaseActionTest, OvershootingCurvesReachTheInnerActionOutsideTheRange)
{
    node->setPosition(0, 0);
    auto* back = EaseBackIn::create(MoveBy::create(1, Vec2(100, 0)));
    back->startWithTarget(node);
    back->update(0.4f);
    // At 0.4 the curve gives 0.16 * (2.70158 * 0.4 - 1.70158), about -0.099, so the node is pulled
    // back to about x = -9.9 before it moves forward.
    EXPECT_LT(node->getPositionX(), -9.0f);

    node->setPosition(0, 0);
    auto* elastic = EaseElasticOut::create(MoveBy::create(1, Vec2(100, 0)));
    elastic->startWithTarget(node);
    elastic->update(0.1f);
    // With the default period of 0.3 the curve gives 0.5 * sin(30 degrees) + 1 = 1.25 at 0.1,
    // which is x = 125. An ease that limited its value to 0..1 would fail here.
    EXPECT_GT(node->getPositionX(), 100.0f);
    elastic->update(1.0f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100.0f);
}

TEST_F(EaseActionTest, CloneIsADifferentEaseWithADifferentInnerAction)
{
    auto* ease = EaseQuadraticActionInOut::create(MoveBy::create(1, Vec2(1, 0)));
    auto* copy = ease->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, ease);
    // The copy needs an inner action of its own, since an action keeps the state of the one node
    // it was started on.
    EXPECT_NE(copy->getInnerAction(), ease->getInnerAction());

    auto* rate = EaseOut::create(MoveBy::create(1, Vec2(1, 0)), 4.0f)->clone();
    EXPECT_FLOAT_EQ(rate->getRate(), 4.0f);
}

} // namespace
