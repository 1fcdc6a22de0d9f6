/*
 * Drives a Scheduler by hand with fixed time steps and compares the exact sequence of calls. A
 * tick runs per-frame entries by rising priority, then timers, then the functions posted from
 * outside. A timer's first tick only starts its clock, so expected calls begin one tick later.
 * Target and the lambdas record what ran, and hooks change the schedule from inside a call to pin
 * down what a running tick does with such changes. Targets live on the stack, so a test clears
 * their entries, or lets them run out, before they go out of scope.
 */
#include "engine/core/Scheduler.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using engine::Scheduler;

// A selector target that records each call as "<name>:<elapsed>" and can run a hook from inside a call.
class Target : public engine::Ref
{
public:
    Target(std::vector<std::string>* log, const char* name) : _log(log), _name(name) {}

    void tick(float elapsed)
    {
        _log->push_back(_name + ":" + format(elapsed));
        if (onTick)
            onTick();
    }
    void other(float elapsed)
    {
        _log->push_back(_name + ".other:" + format(elapsed));
        if (onOther)
            onOther();
    }
    void update(float) { _log->push_back(_name + ".update"); }

    // One decimal is enough to tell the steps apart and hides float error: 0.6f + 0.6f reads
    // "1.2".
    static std::string format(float v)
    {
        char buf[32];
        std::snprintf(buf, sizeof(buf), "%.1f", v);
        return buf;
    }

    std::function<void()> onTick;
    std::function<void()> onOther;

private:
    std::vector<std::string>* _log;
    std::string _name;
};

class SchedulerTest : public ::testing::Test
{
protected:
    void SetUp() override { scheduler = new Scheduler(); }
    void TearDown() override { scheduler->release(); }

    void tick(float dt, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            scheduler->update(dt);
    }

    Scheduler* scheduler = nullptr;
    std::vector<std::string> log;
};

TEST_F(SchedulerTest, ForeverIsOneBelowTheLargestCount)
{
    EXPECT_EQ(engine::kRepeatForever, 4294967294u);
}

TEST_F(SchedulerTest, IntervalZeroFiresFromTheSecondTick)
{
    Target t(&log, "t");
    scheduler->schedule(schedule_selector(Target::tick), &t, 0.0f, false);
    // Nothing is due on this tick even with interval 0: it starts the clock. The three ticks after
    // it fire once each.
    tick(0.1f);
    EXPECT_TRUE(log.empty());
    tick(0.1f, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"t:0.1", "t:0.1", "t:0.1"}));
    scheduler->unscheduleAllForTarget(&t);
}

TEST_F(SchedulerTest, TimerGetsTheAccumulatedTimeAndDropsTheExcess)
{
    Target t(&log, "t");
    scheduler->schedule(schedule_selector(Target::tick), &t, 1.0f, false);
    tick(0.6f); // starts the clock
    tick(0.6f);
    EXPECT_TRUE(log.empty());
    tick(0.6f);
    EXPECT_EQ(log, (std::vector<std::string>{"t:1.2"}));
    tick(0.6f);
    EXPECT_EQ(log.size(), 1u) << "restarted from 0, not from 0.2";
    tick(0.6f);
    // Whether the 0.2 excess was kept shows only on this call: kept, it would report 1.4 (0.2 +
    // 1.2) instead of 1.2.
    EXPECT_EQ(log.back(), "t:1.2");
    scheduler->unscheduleAllForTarget(&t);
}

TEST_F(SchedulerTest, DelayCarriesItsExcessTowardsTheInterval)
{
    Target t(&log, "t");
    scheduler->schedule(schedule_selector(Target::tick), &t, 1.0f, engine::kRepeatForever, 0.5f, false);
    tick(0.6f);
    // The 0.6 since the start passes the 0.5 delay, so the first call comes here and 0.1 is
    // carried over to the interval of 1.0.
    tick(0.6f);
    EXPECT_EQ(log, (std::vector<std::string>{"t:0.6"}));
    tick(0.6f); // 0.1 + 0.6
    EXPECT_EQ(log.size(), 1u);
    tick(0.6f); // 0.1 + 1.2
    EXPECT_EQ(log, (std::vector<std::string>{"t:0.6", "t:1.3"}));
    scheduler->unscheduleAllForTarget(&t);
}

TEST_F(SchedulerTest, RepeatCountsExtraCallsThenTheTimerRemovesItself)
{
    struct Case
    {
        uint32_t repeat;
        float delay;
        size_t calls;
    };
    // A repeat of 2 means the first call plus two more, with or without a delay. Ten ticks are far
    // more than needed, so a timer that failed to stop would log extra calls.
    for (const Case& c : {Case{0, 0.0f, 1}, Case{2, 0.0f, 3}, Case{2, 0.5f, 3}})
    {
        log.clear();
        Target t(&log, "t");
        scheduler->schedule(schedule_selector(Target::tick), &t, 0.0f, c.repeat, c.delay, false);
        tick(1.0f, 10);
        EXPECT_EQ(log.size(), c.calls) << "repeat " << c.repeat << " delay " << c.delay;
        EXPECT_FALSE(scheduler->isScheduled(schedule_selector(Target::tick), &t));
    }
}

TEST_F(SchedulerTest, SchedulingTheSameSelectorAgainOnlyChangesTheInterval)
{
    Target t(&log, "t");
    scheduler->schedule(schedule_selector(Target::tick), &t, 1.0f, 0, 0.0f, false);
    scheduler->schedule(schedule_selector(Target::tick), &t, 0.0f, engine::kRepeatForever, 0.0f, true);
    // The new interval of 0 lets the timer fire on the second tick. With the old repeat of 0 that
    // one call is its last, so the remaining three ticks add nothing.
    tick(0.5f, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"t:0.5"})) << "repeat 0 and not paused were kept";
    EXPECT_FALSE(scheduler->isScheduled(schedule_selector(Target::tick), &t));
}

TEST_F(SchedulerTest, TimerThatUnschedulesItselfDoesNotSkipTheNext)
{
    Target t(&log, "t");
    // The timer removes itself while the target's timers are being walked; the walk must still
    // reach other in the same tick.
    t.onTick = [&] { scheduler->unschedule(schedule_selector(Target::tick), &t); };
    scheduler->schedule(schedule_selector(Target::tick), &t, 0.0f, false);
    scheduler->schedule(schedule_selector(Target::other), &t, 0.0f, false);
    tick(0.5f, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"t:0.5", "t.other:0.5", "t.other:0.5"}));
    scheduler->unscheduleAllForTarget(&t);
}

TEST_F(SchedulerTest, TimerThatUnschedulesAnEarlierTimerDoesNotSkipTheNext)
{
    Target t(&log, "t");
    Target u(&log, "u");
    scheduler->schedule(schedule_selector(Target::tick), &t, 0.0f, false);
    scheduler->schedule(schedule_selector(Target::other), &t, 0.0f, false);
    scheduler->schedule(schedule_selector(Target::update), &t, 0.0f, false);
    // This runs from the second of three timers and removes the first. The walk has to allow for
    // that, or update, the third, would miss its turn in tick 2.
    t.onOther = [&] { scheduler->unschedule(schedule_selector(Target::tick), &t); };
    tick(0.5f, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"t:0.5", "t.other:0.5", "t.update"}));
    scheduler->unscheduleAllForTarget(&t);
}

TEST_F(SchedulerTest, RemovingEverythingFromInsideATimerIsSafe)
{
    Target t(&log, "t");
    Target u(&log, "u");
    t.onTick = [&]
    {
        scheduler->unscheduleAllForTarget(&t);
        scheduler->unscheduleAllForTarget(&u);
        // A new timer for the same target during the tick runs in the same pass.
        scheduler->schedule(schedule_selector(Target::other), &t, 0.0f, 0, 0.0f, false);
    };
    scheduler->schedule(schedule_selector(Target::tick), &t, 0.0f, false);
    scheduler->schedule(schedule_selector(Target::tick), &u, 0.0f, false);
    tick(0.5f, 4);
    // u does not appear, as its timer was removed before it could fire. The replacement has repeat
    // 0, so it logs once and is gone by the fourth tick.
    EXPECT_EQ(log, (std::vector<std::string>{"t:0.5", "t.other:0.5"}));
    EXPECT_FALSE(scheduler->isScheduled(schedule_selector(Target::other), &t));

    log.clear();
    t.onTick = [&] { scheduler->unscheduleAll(); };
    scheduler->schedule(schedule_selector(Target::tick), &t, 0.0f, false);
    scheduler->schedule(schedule_selector(Target::tick), &u, 0.0f, false);
    scheduler->scheduleUpdate(&u, 0, false);
    tick(0.5f, 3);
    // Per-frame entries run before timers, so u.update is logged in ticks 1 and 2; then t's timer
    // clears everything, and u's timer and tick 3 add nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"u.update", "u.update", "t:0.5"}));
}

TEST_F(SchedulerTest, PerFrameOrderIsNegativeZeroPositiveThenTimersThenPostedFunctions)
{
    Target a(&log, "a"), b(&log, "b"), c(&log, "c"), d(&log, "d"), e(&log, "e");
    scheduler->scheduleUpdate(&c, 3, false);
    scheduler->scheduleUpdate(&b, 0, false);
    scheduler->schedule(schedule_selector(Target::tick), &e, 0.0f, false);
    scheduler->scheduleUpdate(&a, -5, false);
    scheduler->scheduleUpdate(&d, 0, false);
    scheduler->schedulePerFrame([&](float) { log.push_back("system"); }, &log, Scheduler::PRIORITY_SYSTEM,
                                false);
    tick(0.5f);
    log.clear();
    scheduler->performFunctionInMainThread([&] { log.push_back("posted"); });
    tick(0.5f);
    // b and d share priority 0 and keep their order of registration; PRIORITY_SYSTEM comes even
    // before -5.
    EXPECT_EQ(log, (std::vector<std::string>{"system", "a.update", "b.update", "d.update", "c.update",
                                             "e:0.5", "posted"}));
    scheduler->unscheduleAll();
}

TEST_F(SchedulerTest, EqualPrioritiesRunInOrderOfRegistration)
{
    Target a(&log, "a"), b(&log, "b"), c(&log, "c");
    scheduler->scheduleUpdate(&a, 2, false);
    scheduler->scheduleUpdate(&b, 1, false);
    scheduler->scheduleUpdate(&c, 2, false);
    tick(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"b.update", "a.update", "c.update"}));
    scheduler->unscheduleAll();
}

TEST_F(SchedulerTest, ReRegisteringWithTheListHeadsPriorityMovesTheEntry)
{
    Target a(&log, "a"), b(&log, "b"), c(&log, "c");
    scheduler->scheduleUpdate(&a, -5, false);
    scheduler->scheduleUpdate(&c, -3, false);
    scheduler->scheduleUpdate(&b, -1, false);
    // Moves b from -1 to -5, which is also a's priority at the front of the list. A move places
    // the entry behind its equals, so b runs after a and ahead of c.
    scheduler->scheduleUpdate(&b, -5, false);
    tick(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a.update", "b.update", "c.update"}));

    // Same priority again: the entry stays, the paused flag follows the call.
    log.clear();
    scheduler->scheduleUpdate(&c, -3, true);
    tick(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a.update", "b.update"}));
    scheduler->unscheduleAll();
}

TEST_F(SchedulerTest, ChangesDuringATickAreDeferred)
{
    Target a(&log, "a"), b(&log, "b"), c(&log, "c");
    scheduler->schedulePerFrame(
        [&](float)
        {
            log.push_back("a");
            // b comes right after a at the same priority, yet does not run in this tick: the
            // removal takes effect at once for calls still to come.
            scheduler->unscheduleUpdate(&b);
            scheduler->scheduleUpdate(&c, -10, false); // a new priority during a tick is ignored
        },
        &a, 0, false);
    scheduler->scheduleUpdate(&b, 0, false);
    scheduler->scheduleUpdate(&c, 1, false);
    tick(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c.update"}));
    EXPECT_FALSE(scheduler->hasPerFrameUpdate(&b));
    log.clear();
    scheduler->unscheduleUpdate(&a);
    tick(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"c.update"}));
    scheduler->unscheduleAll();
}

TEST_F(SchedulerTest, PerFrameCallbackThatRemovesItselfFinishesSafely)
{
    int calls = 0;
    std::string captured = "state owned by the callback";
    scheduler->schedulePerFrame(
        [&, captured](float)
        {
            ++calls;
            scheduler->unscheduleUpdate(&calls);
            // Still alive: the entry is only marked until the tick ends.
            log.push_back(captured);
        },
        &calls, 0, false);
    tick(0.1f, 3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log, (std::vector<std::string>{captured}));
    EXPECT_FALSE(scheduler->hasPerFrameUpdate(&calls));
}

TEST_F(SchedulerTest, EntryAddedDuringTheWalkRunsWhenItLandsLater)
{
    Target a(&log, "a"), b(&log, "b");
    scheduler->schedulePerFrame(
        [&](float)
        {
            log.push_back("a");
            // Priority 5 lies ahead of the walk, which is still at -1, so b is reached in this
            // very tick.
            scheduler->scheduleUpdate(&b, 5, false);
        },
        &a, -1, false);
    tick(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b.update"}));
    scheduler->unscheduleAll();
}

TEST_F(SchedulerTest, PausedTargetKeepsItsStateUntilResumed)
{
    Target t(&log, "t");
    scheduler->schedule(schedule_selector(Target::tick), &t, 1.0f, false);
    scheduler->scheduleUpdate(&t, 0, false);
    tick(0.6f, 2); // start + 0.6
    log.clear();
    scheduler->pauseTarget(&t);
    EXPECT_TRUE(scheduler->isTargetPaused(&t));
    // Five paused ticks, 3.0 in all, must not reach the timer's clock: after resuming, 0.6 + 0.6
    // gives 1.2 and not 4.2.
    tick(0.6f, 5);
    EXPECT_TRUE(log.empty());
    scheduler->resumeTarget(&t);
    tick(0.6f);
    EXPECT_EQ(log, (std::vector<std::string>{"t.update", "t:1.2"}));
    scheduler->unscheduleAllForTarget(&t);

    Target unknown(&log, "x");
    scheduler->pauseTarget(&unknown);
    scheduler->scheduleUpdate(&unknown, 0, false);
    EXPECT_FALSE(scheduler->isTargetPaused(&unknown)) << "a target with nothing scheduled is not remembered";
    scheduler->unscheduleAll();
}

TEST_F(SchedulerTest, NewTimerOfAPausedTargetStartsPaused)
{
    Target t(&log, "t");
    // This call creates the target's element, and with it the paused state which later timers of t
    // share.
    scheduler->schedule(schedule_selector(Target::tick), &t, 0.0f, true);
    scheduler->schedule(schedule_selector(Target::other), &t, 0.0f, false); // existing element: flag ignored
    tick(0.1f, 3);
    EXPECT_TRUE(log.empty());
    // The returned set names the targets to hand back to resumeTargets; t is in it although it was
    // paused before the call.
    std::set<void*> paused = scheduler->pauseAllTargets();
    EXPECT_EQ(paused.count(&t), 1u);
    scheduler->resumeTargets(paused);
    tick(0.1f, 2); // the first tick after resuming only starts the never-run timers
    EXPECT_EQ(log, (std::vector<std::string>{"t:0.1", "t.other:0.1"}));
    scheduler->unscheduleAll();
}

TEST_F(SchedulerTest, UnscheduleByMinimumPriorityKeepsLowerPerFrameEntries)
{
    Target low(&log, "low"), zero(&log, "zero"), high(&log, "high");
    scheduler->scheduleUpdate(&low, -5, false);
    scheduler->schedule(schedule_selector(Target::tick), &low, 0.0f, false);
    scheduler->scheduleUpdate(&zero, 0, false);
    scheduler->scheduleUpdate(&high, 4, false);
    // The bound is inclusive, so 0 and 4 go and -5 stays. Timers have no priority: low loses its
    // timer although its per-frame entry is kept.
    scheduler->unscheduleAllWithMinPriority(0);
    EXPECT_TRUE(scheduler->hasPerFrameUpdate(&low));
    EXPECT_FALSE(scheduler->isScheduled(schedule_selector(Target::tick), &low));
    EXPECT_FALSE(scheduler->hasPerFrameUpdate(&zero));
    EXPECT_FALSE(scheduler->hasPerFrameUpdate(&high));
    scheduler->unscheduleAll();
    EXPECT_FALSE(scheduler->hasPerFrameUpdate(&low));
}

TEST_F(SchedulerTest, NullTargetsAndSelectorsAreIgnored)
{
    Target t(&log, "t");
    scheduler->schedule(schedule_selector(Target::tick), &t, 0.0f, false);
    scheduler->scheduleUpdate(&t, 0, false);
    scheduler->schedule(schedule_selector(Target::tick), nullptr, 0.0f, false);
    scheduler->schedule(nullptr, &t, 0.0f, false);
    scheduler->unschedule(nullptr, &t);
    scheduler->unschedule(schedule_selector(Target::tick), nullptr);
    scheduler->unscheduleUpdate(nullptr);
    scheduler->unscheduleAllForTarget(nullptr);
    // The real entries are untouched by all of that.
    EXPECT_TRUE(scheduler->isScheduled(schedule_selector(Target::tick), &t));
    EXPECT_TRUE(scheduler->hasPerFrameUpdate(&t));
    tick(0.1f, 2); // a timer first fires on its second tick
    EXPECT_EQ(log, (std::vector<std::string>{"t.update", "t.update", "t:0.1"}));
    scheduler->unschedule(schedule_selector(Target::tick), &t);
    EXPECT_FALSE(scheduler->isScheduled(schedule_selector(Target::tick), &t));
    scheduler->unscheduleAllForTarget(&t);
}

TEST_F(SchedulerTest, TimeScaleStretchesTheStep)
{
    std::vector<float> steps;
    scheduler->setTimeScale(2.0f);
    scheduler->schedulePerFrame([&](float dt) { steps.push_back(dt); }, &steps, 0, false);
    tick(0.25f);
    EXPECT_EQ(steps, (std::vector<float>{0.5f}));
    scheduler->unscheduleAll();
}

TEST_F(SchedulerTest, FunctionTimersByKey)
{
    int target = 0;
    std::vector<float> calls;
    // Repeat 1 gives two calls, in ticks 2 and 3; after the second the timer is gone, so the
    // remaining ticks log nothing.
    scheduler->schedule([&](float dt) { calls.push_back(dt); }, &target, 0.0f, 1, 0.0f, false, "k");
    EXPECT_TRUE(scheduler->isScheduled("k", &target));
    EXPECT_FALSE(scheduler->isScheduled("other", &target));
    tick(0.5f, 5);
    EXPECT_EQ(calls, (std::vector<float>{0.5f, 0.5f}));
    EXPECT_FALSE(scheduler->isScheduled("k", &target));

    // A timer that cancels itself and schedules its replacement under the same key keeps the replacement.
    int fired = 0;
    std::function<void(float)> replacement = [&](float) { ++fired; };
    scheduler->schedule(
        [&](float)
        {
            // Both steps happen inside the old timer's last call. When that call returns, the
            // scheduler must finish off the old timer itself and not whatever now stands under
            // "k".
            scheduler->unschedule("k", &target);
            scheduler->schedule(replacement, &target, 0.0f, false, "k");
        },
        &target, 0.0f, 0, 0.0f, false, "k");
    // Tick 1 starts the old timer and tick 2 fires it; the replacement starts in that same pass
    // and fires in ticks 3 and 4, hence 2.
    tick(0.5f, 4);
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(scheduler->isScheduled("k", &target));
    scheduler->unschedule("k", &target);
    EXPECT_FALSE(scheduler->isScheduled("k", &target));
}

TEST_F(SchedulerTest, FunctionsFromAnotherThreadRunInOrderAtTheEndOfTheNextTick)
{
    std::vector<int> ran;
    std::thread worker(
        [&]
        {
            for (int i = 0; i < 100; ++i)
                scheduler->performFunctionInMainThread([&ran, i] { ran.push_back(i); });
        });
    worker.join();
    EXPECT_TRUE(ran.empty());
    scheduler->performFunctionInMainThread(
        [&]
        {
            // Posted while the queue runs: waits for the next tick.
            scheduler->performFunctionInMainThread([&] { ran.push_back(-1); });
        });
    tick(0.1f);
    ASSERT_EQ(ran.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(ran[static_cast<size_t>(i)], i);
    tick(0.1f);
    EXPECT_EQ(ran.back(), -1);

    scheduler->performFunctionInMainThread([&] { ran.push_back(99); });
    scheduler->removeAllFunctionsToBePerformedInMainThread();
    tick(0.1f);
    EXPECT_EQ(ran.back(), -1);
}

TEST_F(SchedulerTest, DestroyingTheSchedulerDropsEverything)
{
    Target t(&log, "t");
    // The use count shows how many callbacks are alive. Three closures copy the pointer below,
    // which with this one makes 4.
    auto held = std::make_shared<int>(0);
    auto* other = new Scheduler();
    other->schedule(schedule_selector(Target::tick), &t, 0.0f, false);
    other->scheduleUpdate(&t, -1, false);
    other->schedule([held](float) {}, &t, 0.0f, false, "k");
    other->schedulePerFrame([held](float) {}, held.get(), 0, false);
    other->performFunctionInMainThread([held] {});
    EXPECT_EQ(held.use_count(), 4);
    // This gives up the scheduler's one reference and destroys it. Each closure must go with it; a
    // copy left anywhere would keep the count above 1.
    other->release();
    // Every callback, and whatever it holds, goes with the scheduler; nothing ran.
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(t.getReferenceCount(), 1u);
    EXPECT_TRUE(log.empty());
}

} // namespace

namespace
{
class Updatable : public engine::Ref
{
public:
    void update(float dt) { total += dt; }
    void onTimer(float dt) { total += dt; }
    float total = 0.0f;
};

TEST(SchedulerAllocation, SteadyStateTickAllocatesNothing)
{
    // Without a working counter the zero below would prove nothing, so the test stops here.
    ASSERT_TRUE(qxtest::AllocationCounter::available());

    auto* scheduler = new Scheduler();
    // The size is fixed from the start: the scheduler is given addresses of elements, which growth
    // would invalidate.
    std::vector<Updatable> targets(200);
    for (size_t i = 0; i < targets.size(); ++i)
    {
        // Priorities run from -3 to 3, so negative, zero and positive entries all take part; the
        // intervals are 0, 0.02 and 0.04.
        scheduler->scheduleUpdate(&targets[i], static_cast<int>(i % 7) - 3, false);
        scheduler->schedule(schedule_selector(Updatable::onTimer), &targets[i], (i % 3) * 0.02f, false);
    }
    int posted = 0;
    // The posted function and the first starts of the timers are over after the five warm-up ticks
    // below, so one-time allocations stay outside the measurement.
    scheduler->performFunctionInMainThread([&] { ++posted; });
    for (int i = 0; i < 5; ++i)
        scheduler->update(1.0f / 60);

    long allocations = 0;
    {
        // The count is read inside the scope, before the next test macro runs, so only the 120
        // updates are measured.
        qxtest::AllocationCounter counter;
        for (int i = 0; i < 120; ++i)
            scheduler->update(1.0f / 60);
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(posted, 1);
    // Confirms that the ticks did real work: target 0 gets 125 steps of 1/60 from update alone,
    // about 2.08.
    EXPECT_GT(targets[0].total, 1.0f);

    // The entries point into targets, so they go before the vector is destroyed at the end of the
    // test.
    scheduler->unscheduleAll();
    scheduler->release();
}
} // namespace
