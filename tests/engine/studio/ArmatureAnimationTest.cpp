/*
 * Drives an armature's animation by hand and checks the events it reports and the pose it reaches.
 * A shared fixture creates the "hero" armature and hooks both callbacks, which append strings to
 * one list. Tests start a movement, advance time with frames() and empty the list with take(), so
 * a check sees just what happened since the last one. Expected strings depend on how time is cut
 * into steps, so changing a frames() count can change them. The last test loads deliberately odd
 * data instead and asks only that playing it finishes.
 */
#include "ArmatureTestSupport.h"

#include <algorithm>
#include <cmath>

#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureAnimation.h"
#include "engine/studio/Bone.h"
#include "engine/studio/DataReaderHelper.h"
#include "engine/studio/Tween.h"
#include "support/AllocationCounter.h"

namespace
{

using armaturetest::ArmatureSceneTest;
using studio::Armature;
using studio::ArmatureAnimation;
using studio::Bone;

constexpr float kFrame = 1.0f / 60.0f;

// Records every event as "frame:<name>@<origin>" or "<kind>:<movement>", in the order delivered.
class ArmatureAnimationEvents : public ArmatureSceneTest
{
protected:
    void SetUp() override
    {
        ArmatureSceneTest::SetUp();
        armature = Armature::create("hero");
        ASSERT_NE(armature, nullptr);
        animation = armature->getAnimation();
        animation->setFrameEventCallFunc(
            [this](Bone*, const std::string& name, int origin, int)
            { events.push_back("frame:" + name + "@" + std::to_string(origin)); });
        animation->setMovementEventCallFunc(
            [this](Armature*, studio::MovementEventType type, const std::string& movement)
            {
                // The enum value is the index, so this order must match MovementEventType, and a
                // further kind needs an entry here before it can be delivered.
                static const char* const kinds[] = {"start", "complete", "loop"};
                events.push_back(std::string(kinds[type]) + ":" + movement);
            });
    }

    // Swapping with an empty vector hands over the events and clears the list in one go. Call it
    // without using the result to discard events that do not matter.
    std::vector<std::string> take()
    {
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }

    // Makes one update with a long delta, not count separate ones: frames(9) is a single step of
    // 0.15 s. Tests that need separate steps call frames(1) in a loop.
    void frames(int count) { armature->update(count * kFrame); }

    Armature* armature = nullptr;
    ArmatureAnimation* animation = nullptr;
    std::vector<std::string> events;
};

using Strings = std::vector<std::string>;

TEST_F(ArmatureAnimationEvents, LoopingMovementStartsAtOnceAndReportsEachLoop)
{
    animation->play("walk");
    // No transition: the start comes with the first step, after the first key frame's event.
    EXPECT_EQ(take(), (Strings{"frame:step@0", "start:walk"}));

    // Two key frames skipped in one long step arrive together, in frame order.
    frames(9);
    EXPECT_EQ(take(), (Strings{"frame:swing@5", "frame:reach@8"}));

    // Nine frames plus two is frame 11, by which the first pass has ended. The "step" event of the
    // second pass is not due yet and arrives in the next four frames.
    frames(2);
    EXPECT_EQ(take(), (Strings{"loop:walk"}));
    frames(4);
    EXPECT_EQ(take(), (Strings{"frame:step@0"}));
    frames(10);
    const Strings next = take();
    // Guards the back() call below, which is undefined on an empty vector.
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(next.back(), "loop:walk");
}

TEST_F(ArmatureAnimationEvents, FrameEventsComeBeforeTheMovementEventsOfTheSameStep)
{
    animation->play("walk");
    frames(6);
    take();
    // Frame 6 to 11: the loop completes (queued first) while the arm steps onto its "reach" key frame.
    frames(5);
    EXPECT_EQ(take(), (Strings{"frame:reach@8", "loop:walk"}));
}

// The transition holds back the start event: nothing comes from play() itself or from the first
// frame, and the second frame brings it. Six frames later the movement completes, and further time
// must add no second completion.
TEST_F(ArmatureAnimationEvents, NonLoopingMovementStartsAfterItsTransitionAndCompletesOnce)
{
    animation->play("wave");
    EXPECT_TRUE(take().empty());
    frames(1);
    EXPECT_TRUE(take().empty());
    frames(1);
    EXPECT_EQ(take(), (Strings{"start:wave"}));
    frames(6);
    EXPECT_EQ(take(), (Strings{"complete:wave"}));
    EXPECT_TRUE(animation->isComplete());
    frames(30);
    EXPECT_TRUE(take().empty());
}

TEST_F(ArmatureAnimationEvents, SequencePlaysEachMovementOnceInOrder)
{
    animation->playSequence({"wave", "walk"}, -1, false);
    // Sixty separate steps, because frames(60) would hand the armature one step of a whole second.
    for (int i = 0; i < 60; ++i)
    {
        frames(1);
    }
    Strings movementEvents;
    for (const auto& event : take())
    {
        if (event.compare(0, 6, "frame:") != 0)
        {
            movementEvents.push_back(event);
        }
    }
    // "walk" reports loops when played on its own, but inside an unlooped sequence it must report
    // a single completion instead.
    EXPECT_EQ(movementEvents, (Strings{"start:wave", "complete:wave", "start:walk", "complete:walk"}));
    EXPECT_TRUE(animation->isComplete());
}

TEST_F(ArmatureAnimationEvents, LoopedSequenceStartsAgain)
{
    animation->playSequence({"wave", "walk"}, -1, true);
    for (int i = 0; i < 50; ++i)
    {
        frames(1);
    }
    Strings starts;
    for (const auto& event : take())
    {
        if (event.compare(0, 6, "start:") == 0)
        {
            starts.push_back(event);
        }
    }
    // The third start is the one that proves the sequence wrapped round to "wave". Asserting the
    // size first keeps the indexing below in range.
    ASSERT_GE(starts.size(), 3u);
    EXPECT_EQ(starts[0], "start:wave");
    EXPECT_EQ(starts[1], "start:walk");
    EXPECT_EQ(starts[2], "start:wave");
}

// The "swing" event falls at frame 5 and the jump goes to 9, past "reach" at frame 8. Seeking over
// a key frame must not raise its event, even when the seek is made from inside a callback.
TEST_F(ArmatureAnimationEvents, JumpFromAFrameCallbackRaisesNoFrameEventsOfItsOwn)
{
    int jumps = 0;
    animation->setFrameEventCallFunc(
        [&](Bone*, const std::string& name, int, int)
        {
            events.push_back("frame:" + name);
            // The counter rises only for "swing", and only its first event jumps, so the callback
            // cannot keep seeking. A final count of 1 also shows that the jump did not raise
            // "swing" again. The counter is a local held by reference, so the armature must not be
            // stepped after this test body ends.
            if (name == "swing" && jumps++ == 0)
            {
                animation->jumpTo(9);
            }
        });
    animation->play("walk");
    frames(6);
    const Strings got = take();
    EXPECT_EQ(std::count(got.begin(), got.end(), "frame:reach"), 0);
    EXPECT_EQ(jumps, 1);
}

TEST_F(ArmatureAnimationEvents, BadRequestsPlayNothing)
{
    animation->play("walk");
    take();
    // An unknown name, indices beyond either end, an empty sequence and a sequence of bad indices
    // must each leave "walk" as the current movement.
    animation->play("no-such-movement");
    animation->playAt(99);
    animation->playAt(-1);
    animation->playSequence({}, -1, true);
    animation->playSequenceAt({7, -3}, -1, true);
    EXPECT_EQ(animation->getCurrentMovementID(), "walk");
    frames(1);

    animation->play("still");
    animation->jumpTo(0);
    EXPECT_FLOAT_EQ(animation->getCurrentPercent(), 0);
    animation->jumpTo(1);
    animation->jumpTo(-1);
    // The still movement's arm key frame names display 5 of two: nothing is shown.
    EXPECT_EQ(armature->getBone("arm")->getShownNode(), nullptr);
    EXPECT_NE(armature->getBone("body")->getShownNode(), nullptr);
}

TEST_F(ArmatureAnimationEvents, LongStallsAreIgnoredAndSpeedReachesEveryTween)
{
    animation->play("walk");
    frames(3);
    const float percent = animation->getCurrentPercent();
    // The oversized step has to be dropped whole, not shortened: the percentage must stay exactly
    // where three frames left it.
    armature->update(1.5f);
    EXPECT_FLOAT_EQ(animation->getCurrentPercent(), percent);

    studio::MovementData* walk = animation->getAnimationData()->getMovement("walk");
    const float scale = walk->scale;
    // The scale is read from the movement data and multiplied by the speed factor: 0.5 * 2 = 1.
    // The factor is set after play(), so it must also reach tweens that are already running.
    walk->scale = 0.5f;
    animation->play("walk");
    animation->setSpeedFactor(2);
    EXPECT_FLOAT_EQ(animation->getProcessScale(), 1);
    EXPECT_FLOAT_EQ(armature->getBone("arm")->getTween()->getProcessScale(), 1);
    // Undoes the edit to the movement data itself. The checks above are EXPECTs, which carry on
    // after a failure, so this line is still reached.
    walk->scale = scale;
}

TEST_F(ArmatureAnimationEvents, NoListenersNoQueuedRecordsAndNoAllocationsOnceSteady)
{
    animation->setFrameEventCallFunc(std::function<void(Bone*, const std::string&, int, int)>());
    animation->setMovementEventCallFunc(
        std::function<void(Armature*, studio::MovementEventType, const std::string&)>());
    scene->addChild(armature);
    animation->play("walk");
    // Warm-up frames let buffers reach their working size before counting starts.
    app->stepFrames(30);
    // Without working counting, a result of zero would prove nothing.
    ASSERT_TRUE(qxtest::AllocationCounter::available());
    qxtest::AllocationCounter counter;
    for (int i = 0; i < 40; ++i)
    {
        // Updates the armature directly, so drawing and the rest of the app stay out of the count.
        // Forty frames include more than one loop of "walk".
        armature->update(kFrame);
    }
    EXPECT_EQ(counter.count(), 0);
}

TEST_F(ArmatureAnimationEvents, TransitionBlendsAlongASineEaseOut)
{
    animation->play("walk");
    frames(3);
    Bone* arm = armature->getBone("arm");
    const float start = arm->getPoseData()->skewX;
    EXPECT_NEAR(start, 1.5707964f, 1e-4f);
    // Ten transition frames into "wave", whose arm starts turned by 10 degrees.
    animation->play("wave", 10, 0);
    frames(5);
    const float target = 10 * 0.017453292f;
    // Five of ten transition frames give 0.5, and sin(0.5 * pi / 2) is about 0.707. From 1.571
    // towards 0.175 that lands near 0.583, whereas a linear blend would be at 0.873, far outside
    // the tolerance.
    const float expected = start + static_cast<float>(std::sin(0.5 * 1.5707963267948966)) * (target - start);
    EXPECT_NEAR(arm->getPoseData()->skewX, expected, 1e-3f);
}

} // namespace

namespace
{

using HostileArmature = armaturetest::ArmatureSceneTest;

// Key frames out of order, huge and negative indices, display indices past the list, easing numbers no curve
// has and custom easing without its parameters: playing, seeking and stepping stay defined.
TEST_F(HostileArmature, OddKeyFramesPlayWithoutHarm)
{
    const std::string json = R"({"armature_data":[{"s":"","version":1.2,"name":"odd","bone_data":[
        {"name":"root","display_data":[{"name":"hero-body.png","displayType":0}]},
        {"name":"b","parent":"root","display_data":[{"name":"hero-arm.png","displayType":0},{"name":"x","displayType":7}]}]}],
      "animation_data":[{"name":"odd","mov_data":[
        {"name":"wild","dr":2147483647,"sc":0,"to":-5,"drTW":-1,"lp":true,"mov_bone_data":[
          {"name":"b","dl":3,"frame_data":[
            {"fi":5,"dI":0,"twE":-1,"twEP":[1,2,3]},{"fi":0,"dI":99,"twE":10000},
            {"fi":2147483647,"dI":-1,"twE":22},{"fi":-3,"dI":1,"twE":99999,"tweenFrame":false}]},
          {"name":"root","frame_data":[{"fi":0,"x":1e30,"cX":0,"cY":0}]}]},
        {"name":"still","dr":0,"mov_bone_data":[{"name":"b","frame_data":[{"fi":0,"dI":1}]}]},
        {"name":"short","dr":1,"lp":false,"sc":1e38,"mov_bone_data":[{"name":"b","frame_data":[{"fi":0},{"fi":1}]}]}
      ]}]})";
    studio::LoadContext context;
    context.configFilePath = kTestConfig;
    // The data must be read before the armature is created, because create() looks it up by the
    // name "odd".
    studio::DataReaderHelper::readJsonData(json, context);
    Armature* armature = Armature::create("odd");
    ASSERT_NE(armature, nullptr);
    scene->addChild(armature);
    ArmatureAnimation* animation = armature->getAnimation();
    // No expectation follows from here on: the result is that every call returns and every frame
    // is stepped.
    for (const char* movement : {"wild", "still", "short"})
    {
        animation->play(movement);
        app->stepFrames(5);
        // Each seek is followed by a frame, so the pose it leaves is also used by a normal step.
        for (int frame : {0, 1, 3, 1000, -7})
        {
            animation->jumpTo(frame);
            app->stepFrames(1);
        }
        // A float ends near 3.4e38, so multiplying this factor by a large scale can overflow to
        // infinity, and stepping has to cope with that.
        animation->setSpeedFactor(1e30f);
        app->stepFrames(2);
        animation->setSpeedFactor(1);
    }
    animation->playSequence({"short", "still", "wild"}, 0, true);
    app->stepFrames(20);
    scene->removeChild(armature);
}

} // namespace
