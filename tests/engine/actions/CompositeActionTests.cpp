/*
 * Checks actions built from other actions: sequences, spawns and repeats, with callbacks, moves
 * and logging probes as members. Some tests hand the action to the manager and advance frames,
 * where the first frame counts as time zero; others call startWithTarget and then update with
 * progress from 0 to 1, or step with seconds, to see how time is split among the members. A
 * sequence maps its progress to the member whose share it falls into, and the log shows the
 * starts, updates and stops this causes. Manager, node and pool come from the shared ActionTest
 * fixture.
 */
#include <cfloat>
#include <climits>

#include "engine/actions/ActionInstant.h"
#include "tests/engine/actions/ActionTestSupport.h"

namespace
{

using namespace engine;
using actiontest::ActionTest;
using actiontest::Log;
using actiontest::Probe;

using CompositeActionTest = ActionTest;

TEST_F(CompositeActionTest, DelayOfZeroThenCallbackCallsOnTheSecondFrame)
{
    int calls = 0;
    auto* sequence = Sequence::create(DelayTime::create(0.0f), CallFunc::create([&] { ++calls; }), nullptr);
    ASSERT_NE(sequence, nullptr);
    // The zero delay counts as FLT_EPSILON and the callback adds nothing. The first frame is at
    // time zero, still short of that, and the second counts 1/60 s and passes it.
    EXPECT_EQ(sequence->getDuration(), FLT_EPSILON);
    run(sequence);

    frames(1, 1.0f / 60);
    EXPECT_EQ(calls, 0);
    frames(1, 1.0f / 60);
    EXPECT_EQ(calls, 1);
    frames(3, 1.0f / 60);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0u);
}

TEST_F(CompositeActionTest, DelayThenCallbackCallsOnceInTheFrameThatCountsTheDelay)
{
    int calls = 0;
    run(Sequence::create(DelayTime::create(1.0f), CallFunc::create([&] { ++calls; }), nullptr));
    frames(2, 0.5f); // start frame, then 0.5 s counted
    EXPECT_EQ(calls, 0);
    // The third frame brings the counted time to 1.0 s, the end of the delay, and the callback
    // runs in that same frame instead of one later.
    frames(1, 0.5f);
    EXPECT_EQ(calls, 1);
    frames(2, 0.5f);
    EXPECT_EQ(calls, 1);
}

// The sequence counts 0, 0.25 and 0.5 s, so its callback comes in the third frame and removes the
// move, the rotation and the sequence it is running in. stopAllActions() reaches this manager
// because makeNode() attached it to the node.
TEST_F(CompositeActionTest, CallbackThatStopsEveryActionOfItsOwnNodeIsSafe)
{
    int calls = 0;
    auto* move = MoveBy::create(2.0f, Vec2(100, 0));
    run(move);
    run(Sequence::create(DelayTime::create(0.5f),
                         CallFunc::create(
                             [&]
                             {
                                 ++calls;
                                 node->stopAllActions();
                             }),
                         DelayTime::create(1.0f), CallFunc::create([&] { ++calls; }), nullptr));
    run(RepeatForever::create(RotateBy::create(1.0f, 90.0f)));
    frames(6, 0.25f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0u);
}

TEST_F(CompositeActionTest, RemoveSelfAtTheEndOfASequenceDropsTheNodeAndItsOtherActions)
{
    Node* parent = makeNode();
    // Not made with makeNode(), so the fixture holds no reference and does not release it in
    // TearDown. The manager has to be set by hand so that the node's removal reaches the actions
    // added below.
    Node* child = Node::create();
    parent->addChild(child);
    child->setActionManager(manager);
    run(MoveBy::create(5.0f, Vec2(10, 10)), child);
    run(Sequence::create(DelayTime::create(0.1f), RemoveSelf::create(true), nullptr), child);
    frames(3, 0.1f);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    // One more update after the child has left its parent; it just has to return.
    frames(1, 0.1f);
}

// The filler adds no duration, so the single member keeps the whole range: progress 0.5 arrives as
// 0.50, and at 1.0 the member is finished and stopped once.
TEST_F(CompositeActionTest, SingleActionIsPairedWithAFillerThatRunsOnceAfterIt)
{
    auto* sequence = Sequence::create(Probe::create(1.0f, &log, "a"), nullptr);
    ASSERT_NE(sequence, nullptr);
    EXPECT_FLOAT_EQ(sequence->getDuration(), 1.0f);
    sequence->startWithTarget(node);
    sequence->update(0.5f);
    sequence->update(1.0f);
    EXPECT_EQ(log, (Log{"a start", "a 0.50", "a 1.00", "a stop"}));
    // A null first argument ends the list at once. With no member there is nothing to build, so
    // callers get null and must check for it.
    EXPECT_EQ(Sequence::create(nullptr, nullptr), nullptr);
    EXPECT_EQ(Sequence::create(std::vector<FiniteTimeAction*>{}), nullptr);
    EXPECT_EQ(Spawn::create(std::vector<FiniteTimeAction*>{}), nullptr);
}

// Two members of 1 s split the range at 0.5. Progress 0.2 gives a 0.2 / 0.5 = 0.40; at 0.8 a is
// first completed with 1.00 and stopped, then b starts at (0.8 - 0.5) / 0.5 = 0.60.
TEST_F(CompositeActionTest, SequenceFinishesTheFirstActionBeforeStartingTheSecondEvenWhenTimeJumps)
{
    auto* sequence =
        Sequence::create(Probe::create(1.0f, &log, "a"), Probe::create(1.0f, &log, "b"), nullptr);
    sequence->startWithTarget(node);
    sequence->update(0.2f);
    sequence->update(0.8f);
    EXPECT_EQ(log, (Log{"a start", "a 0.40", "a 1.00", "a stop", "b start", "b 0.60"}));

    log.clear();
    // Going back resets b to 0.00 and stops it before a is started afresh, so b's effect is undone
    // first.
    sequence->update(0.2f); // time goes back into the first action
    EXPECT_EQ(log, (Log{"b 0.00", "b stop", "a start", "a 0.40"}));

    log.clear();
    auto* skipped = Sequence::create(Probe::create(1.0f, &log, "a"), Probe::create(1.0f, &log, "b"), nullptr);
    skipped->startWithTarget(node);
    // The very first update already lies in b's half, yet a is still started, completed and
    // stopped so that its effect is not skipped.
    skipped->update(0.6f);
    EXPECT_EQ(log, (Log{"a start", "a 1.00", "a stop", "b start", "b 0.20"}));
}

// The callback takes no time, so the split lies at 0 and the first step, which counts as time
// zero, already belongs to b. The callback is completed on the way and is not called again by
// later steps.
TEST_F(CompositeActionTest, InstantFirstMemberRunsInTheVeryFirstFrame)
{
    int calls = 0;
    auto* sequence =
        Sequence::create(CallFunc::create([&] { ++calls; }), Probe::create(1.0f, &log, "b"), nullptr);
    sequence->startWithTarget(node);
    sequence->step(1.0f / 60);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log, (Log{"b start", "b 0.00"}));
    sequence->step(0.5f);
    EXPECT_EQ(calls, 1);
}

TEST_F(CompositeActionTest, TwoInstantActionsEachRunOnce)
{
    int first = 0;
    int second = 0;
    run(Sequence::create(CallFunc::create([&] { ++first; }), CallFunc::create([&] { ++second; }), nullptr));
    // More frames than needed, so that a repeated call would show in the counts.
    frames(4, 1.0f / 60);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(CompositeActionTest, ReversedListPlaysTheReversedMembersInTheOppositeOrder)
{
    auto* sequence = Sequence::create(Probe::create(1.0f, &log, "a"), Probe::create(1.0f, &log, "b"),
                                      Probe::create(1.0f, &log, "c"), nullptr);
    auto* reversed = sequence->reverse();
    ASSERT_NE(reversed, nullptr);
    reversed->startWithTarget(node);
    // Each of the three members covers a third of the range, so 0.1, 0.5 and 0.9 land in one each
    // and 1.0 completes the last.
    for (float t : {0.1f, 0.5f, 0.9f, 1.0f})
    {
        reversed->update(t);
    }
    std::vector<std::string> starts;
    for (const std::string& entry : log)
    {
        // " start" is 6 characters long. The size check comes first because size() is unsigned and
        // the subtraction would wrap around for a shorter entry.
        if (entry.size() > 6 && entry.compare(entry.size() - 6, 6, " start") == 0)
        {
            starts.push_back(entry.substr(0, entry.size() - 6));
        }
    }
    EXPECT_EQ(starts, (std::vector<std::string>{"c'", "b'", "a'"}));
}

// Three runs of 1 s put the boundaries at 1/3 and 2/3. Progress 0.5 lies in the second run, so the
// first is completed, stopped and restarted, and the rest is 0.5 * 3 - 1 = 0.50.
TEST_F(CompositeActionTest, RepeatRestartsItsInnerActionAtEachBoundary)
{
    auto* repeat = Repeat::create(Probe::create(1.0f, &log, "a"), 3);
    ASSERT_NE(repeat, nullptr);
    EXPECT_FLOAT_EQ(repeat->getDuration(), 3.0f);
    repeat->startWithTarget(node);
    log.clear();
    repeat->update(0.5f);
    EXPECT_EQ(log, (Log{"a 1.00", "a stop", "a start", "a 0.50"}));
    EXPECT_FALSE(repeat->isDone());

    log.clear();
    // Completes the second run, then starts and completes the third. The end must come out as
    // 1.00, not wrap to 0.00, and no fourth start may follow.
    repeat->update(1.0f);
    EXPECT_EQ(log, (Log{"a 1.00", "a stop", "a start", "a 1.00", "a stop"}));
    EXPECT_TRUE(repeat->isDone());
}

TEST_F(CompositeActionTest, RepeatedInstantActionRunsExactlyTheAskedNumberOfTimesAlsoWhenCloned)
{
    for (unsigned int times : {1u, 2u, 3u, 5u})
    {
        int calls = 0;
        auto* repeat = Repeat::create(CallFunc::create([&] { ++calls; }), times);
        EXPECT_EQ(repeat->getTimes(), times);
        // Cloned twice, so that a count which shifted with each copy would show up.
        auto* copy = repeat->clone()->clone();
        EXPECT_EQ(copy->getTimes(), times);
        EXPECT_EQ(repeat->reverse()->getTimes(), times);

        run(repeat);
        frames(3, 1.0f / 60);
        EXPECT_EQ(calls, static_cast<int>(times)) << times << " repetitions";

        // Both repeats share this counter through the captured reference, so it is reset before
        // the copy runs.
        calls = 0;
        run(copy);
        frames(3, 1.0f / 60);
        EXPECT_EQ(calls, static_cast<int>(times)) << times << " repetitions of a clone of a clone";
    }
}

TEST_F(CompositeActionTest, RepeatWithTheLargestCountBehavesAsEndless)
{
    auto* repeat = Repeat::create(MoveBy::create(1.0f, Vec2(10, 0)), UINT_MAX);
    // The largest count is rounded when converted to float; the expected value uses the same
    // conversion, so exact equality holds.
    EXPECT_EQ(repeat->getDuration(), 1.0f * static_cast<float>(UINT_MAX));
    run(repeat);
    // The first frame counts nothing, so about 19.9 s pass and the inner move restarts many times
    // without the repeat ending.
    frames(200, 0.1f);
    EXPECT_FALSE(repeat->isDone());
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1u);
}

TEST_F(CompositeActionTest, RepeatForeverCarriesTheOvershootIntoTheNextRun)
{
    auto* inner = Probe::create(1.0f, &log, "a");
    auto* forever = RepeatForever::create(inner);
    forever->startWithTarget(node);
    forever->step(1.0f / 60);
    log.clear();
    // The inner action lasts 1 s, so 2.5 s overshoot it by 1.5 s. One whole run is dropped from
    // that and the new run gets the remaining 0.5 s, after a step at 0.00 that only marks its
    // start. No stop is logged between runs.
    forever->step(2.5f);
    EXPECT_EQ(log, (Log{"a 1.00", "a start", "a 0.00", "a 0.50"}));
    EXPECT_FALSE(forever->isDone());
    EXPECT_EQ(forever->getDuration(), 0.0f);
}

TEST_F(CompositeActionTest, RepeatForeverOfAMoveKeepsMovingUntilRemovedFromTheNode)
{
    auto* forever = RepeatForever::create(MoveBy::create(1.0f, Vec2(10, 0)));
    run(forever);
    frames(1, 0.5f);
    // Ten counted frames of 0.5 s are five runs of 10 units, and each run moves on from where the
    // last one ended, giving 50.
    frames(10, 0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50.0f);
    node->stopAction(forever);
    frames(2, 0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50.0f);
}

TEST_F(CompositeActionTest, SpawnPadsTheShorterSideSoItReachesItsEndEarly)
{
    auto* spawn = Spawn::create(MoveBy::create(1.0f, Vec2(30, 0)), ScaleTo::create(3.0f, 2.0f), nullptr);
    ASSERT_NE(spawn, nullptr);
    EXPECT_FLOAT_EQ(spawn->getDuration(), 3.0f);
    spawn->startWithTarget(node);
    // A sixth of 3 s is 0.5 s, half of the 1 s move, hence 15. At 0.34 the time is 1.02 s and the
    // move has arrived; at 0.5 it stays there while the scale is halfway from 1 to 2.
    spawn->update(1.0f / 6);
    EXPECT_NEAR(node->getPositionX(), 15.0f, 1e-3);
    spawn->update(0.34f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 30.0f);
    spawn->update(0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 30.0f);
    EXPECT_FLOAT_EQ(node->getScale(), 1.5f);
}

TEST_F(CompositeActionTest, SpawnOfOneActionPairsItWithAFiller)
{
    auto* spawn = Spawn::create(Probe::create(2.0f, &log, "a"), nullptr);
    ASSERT_NE(spawn, nullptr);
    EXPECT_FLOAT_EQ(spawn->getDuration(), 2.0f);
    spawn->startWithTarget(node);
    // The filler writes nothing to the log and leaves the member's progress unchanged.
    spawn->update(0.5f);
    EXPECT_EQ(log, (Log{"a start", "a 0.50"}));
}

TEST_F(CompositeActionTest, ClonesAreIndependentOfTheirSource)
{
    auto* sequence =
        Sequence::create(MoveBy::create(1.0f, Vec2(10, 0)), MoveBy::create(1.0f, Vec2(0, 10)), nullptr);
    sequence->setTag(4);
    auto* copy = sequence->clone();
    EXPECT_NE(copy, sequence);
    // The tag is not copied, so a lookup by tag will not find the clone until it is given one.
    EXPECT_EQ(copy->getTag(), Action::INVALID_TAG);
    Node* other = makeNode();
    run(sequence);
    run(copy, other);
    // Original and copy run side by side on different nodes; a shared member would have its target
    // replaced by the second start, leaving one node short of (10, 10).
    frames(4, 1.0f);
    EXPECT_EQ(node->getPosition(), Vec2(10, 10));
    EXPECT_EQ(other->getPosition(), Vec2(10, 10));
}

} // namespace
