/*
 * Checks the timing rules of interval and instant actions by stepping them by hand, with no
 * scheduler or scene. Two recorder actions store each progress value that step() passes to
 * update(), and the tests compare those lists with the expected ones. Targets are made-up pointers
 * that serve only for identity checks. Each test owns the actions it creates and ends by releasing
 * them.
 */
#include <cfloat>
#include <vector>

#include <gtest/gtest.h>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"

namespace
{

using engine::Node;

// Records every progress value it is given.
class ProgressRecorder : public engine::ActionInterval
{
public:
    static ProgressRecorder* make(float duration)
    {
        auto* action = new ProgressRecorder();
        action->initWithDuration(duration);
        return action;
    }
    // Only the duration is carried over; the tag, target and recorded progress start afresh. The
    // stored duration is used, so a clone of a zero-length action is given the epsilon that
    // replaced the zero.
    ProgressRecorder* clone() const override { return make(_duration); }
    ProgressRecorder* reverse() const override { return nullptr; }
    void update(float t) override { progress.push_back(t); }

    std::vector<float> progress;
};

class InstantRecorder : public engine::ActionInstant
{
public:
    InstantRecorder* clone() const override { return new InstantRecorder(); }
    InstantRecorder* reverse() const override { return nullptr; }
    void update(float t) override { progress.push_back(t); }

    std::vector<float> progress;
};

// Makes distinct non-null addresses, 16 for n = 1 and 32 for n = 2. No Node lives there, so the
// result may be compared but never dereferenced.
Node* fakeNode(uintptr_t n)
{
    return reinterpret_cast<Node*>(n * 16);
}

// One run with a fixed time step. Both lists hold one entry per step and must be equally long,
// since the test indexes them together.
struct StepCase
{
    float duration;
    float dt;
    std::vector<float> expected;
    std::vector<bool> doneAfter;
};

class IntervalStepping : public ::testing::TestWithParam<StepCase>
{
};

TEST_P(IntervalStepping, DeliversProgressAndFinishesOnTheStepThatReachesTheDuration)
{
    const StepCase& c = GetParam();
    ProgressRecorder* action = ProgressRecorder::make(c.duration);
    action->startWithTarget(fakeNode(1));
    for (size_t i = 0; i < c.expected.size(); ++i)
    {
        action->step(c.dt);
        // Exactly one update per step is required; the assertion also stops the test before it
        // reads a missing entry.
        ASSERT_EQ(action->progress.size(), i + 1);
        EXPECT_FLOAT_EQ(action->progress[i], c.expected[i]) << "step " << i;
        EXPECT_EQ(action->isDone(), c.doneAfter[i]) << "step " << i;
    }
    action->release();
}

// In the last case the counted time runs 0, 0.75, 1.5, 2.25 against a duration of 1, so progress
// is held at 1 from the third step on.
INSTANTIATE_TEST_SUITE_P(Timing, IntervalStepping,
                         ::testing::Values(
                             // The first step shows the start state and its time is not counted.
                             StepCase{1.0f, 0.5f, {0.0f, 0.5f, 1.0f}, {false, false, true}},
                             StepCase{0.3f, 1.0f, {0.0f, 1.0f}, {false, true}},
                             // Zero duration still takes two frames.
                             StepCase{0.0f, 1.0f / 60.0f, {0.0f, 1.0f}, {false, true}},
                             // Stepping past the end keeps delivering 1, never more.
                             StepCase{1.0f, 0.75f, {0.0f, 0.75f, 1.0f, 1.0f}, {false, false, true, true}}));

TEST(ActionInterval, InitWithDurationReplacesZeroByEpsilonAndResetsTheRun)
{
    ProgressRecorder* zero = ProgressRecorder::make(0.0f);
    EXPECT_EQ(zero->getDuration(), FLT_EPSILON);
    EXPECT_EQ(zero->getElapsed(), 0.0f);
    EXPECT_TRUE(zero->isFirstTick());

    ProgressRecorder* two = ProgressRecorder::make(2.0f);
    EXPECT_EQ(two->getDuration(), 2.0f);
    zero->release();
    two->release();
}

TEST(ActionInterval, ANegativeTimeStepNeverGivesNegativeProgress)
{
    ProgressRecorder* action = ProgressRecorder::make(1.0f);
    action->startWithTarget(fakeNode(1));
    action->step(0.1f);
    // The 0.1 of the first step is not counted, so this one would take progress to -0.5 without a
    // lower limit; 0 is expected instead.
    action->step(-0.5f);
    ASSERT_EQ(action->progress.size(), 2u);
    EXPECT_EQ(action->progress[1], 0.0f);
    action->release();
}

TEST(ActionInterval, RestartingOnAnotherNodeReplacesBothTargetsAndRestartsTheTiming)
{
    ProgressRecorder* action = ProgressRecorder::make(1.0f);
    action->startWithTarget(fakeNode(1));
    action->step(0.0f);
    action->step(0.8f);
    // Stopping clears the current target but keeps the last one, so the node can still be
    // identified afterwards.
    action->stop();
    EXPECT_EQ(action->getTarget(), nullptr);
    EXPECT_EQ(action->getLastTarget(), fakeNode(1));

    action->startWithTarget(fakeNode(2));
    EXPECT_EQ(action->getTarget(), fakeNode(2));
    EXPECT_EQ(action->getLastTarget(), fakeNode(2));
    // The first step after a restart counts no time again, so two steps of 0.5 end at 0.5. Had the
    // 0.8 from the earlier run been kept, the action would already be done.
    action->step(0.5f);
    action->step(0.5f);
    EXPECT_FLOAT_EQ(action->progress.back(), 0.5f);
    EXPECT_FALSE(action->isDone());
    action->release();
}

TEST(Action, NewActionHasNoTagNoTargetAndDescribesItselfWithoutClosingBracket)
{
    ProgressRecorder* action = ProgressRecorder::make(1.0f);
    EXPECT_EQ(action->getTag(), -1);
    EXPECT_EQ(action->getTarget(), nullptr);
    EXPECT_EQ(action->getLastTarget(), nullptr);
    action->setTag(5);
    EXPECT_EQ(action->description(), "<Action | Tag = 5");
    action->release();
}

TEST(Action, CloneOfATaggedActionIsUntaggedUnstartedAndIndependent)
{
    ProgressRecorder* action = ProgressRecorder::make(1.0f);
    action->setTag(3);
    action->startWithTarget(fakeNode(1));
    action->step(0.0f);

    // Cloned after a tag, a target and one step are set, so that each of them would show up in the
    // copy if it were carried over.
    ProgressRecorder* copy = action->clone();
    EXPECT_EQ(copy->getTag(), -1);
    EXPECT_EQ(copy->getTarget(), nullptr);
    EXPECT_EQ(copy->getDuration(), 1.0f);
    EXPECT_TRUE(copy->isFirstTick());
    EXPECT_TRUE(copy->progress.empty());
    copy->release();
    action->release();
}

TEST(ActionInstant, StartingDoesNotRunItAndOneStepDeliversOneAndFinishes)
{
    auto* action = new InstantRecorder();
    action->startWithTarget(fakeNode(1));
    EXPECT_TRUE(action->progress.empty());
    EXPECT_EQ(action->getDuration(), 0.0f);
    // The size of the time step does not matter to an instant action: even 123 seconds gives a
    // single update with progress 1.
    action->step(123.0f);
    ASSERT_EQ(action->progress.size(), 1u);
    EXPECT_EQ(action->progress[0], 1.0f);
    EXPECT_TRUE(action->isDone());
    action->release();
}

} // namespace
