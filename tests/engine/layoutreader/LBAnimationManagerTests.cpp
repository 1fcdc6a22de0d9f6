/*
 * Plays timelines on a hand-made LBAnimationManager, without reading a document. A test adds
 * sequences, gives the child keyframes through animate, starts a sequence by its id and then moves
 * time forward with step, checking the child's properties in between. The maps field gathers the
 * animated properties of a whole test, and each animate call hands all of it to the manager. Other
 * tests ask the manager directly for eased actions and for the actions of sound and callback
 * channels. One test looks at the special action classes alone.
 */
#include "LayoutReaderTestSupport.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/layoutreader/LBActions.h"
#include "engine/layoutreader/LBAnimationManager.h"
#include "engine/layoutreader/LBAnimationManagerDelegate.h"
#include "engine/layoutreader/LBKeyframe.h"
#include "engine/layoutreader/LBSequence.h"
#include "engine/layoutreader/LBSequenceProperty.h"

#include <typeinfo>

using namespace lbtest;
using namespace layoutreader;

namespace
{

// A manager with a root node (and a child) set up by hand, stepped through the Director's action manager.
class AnimationManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pool = new engine::AutoreleasePool("timeline test");
        manager = new LBAnimationManager();
        root = engine::Node::create();
        // The root is held by a reference of its own because create returns an autoreleased node.
        // The child needs none, since its parent holds it.
        root->retain();
        root->setContentSize(engine::Size(200, 100));
        child = engine::Node::create();
        root->addChild(child);
        manager->setRootNode(root);
        manager->setRootContainerSize(engine::Size(640, 960));
        // Actions started on a node that is not running stay paused, so without this call the
        // steps would move nothing.
        root->onEnter();
    }
    // Exit and cleanup come first and take the actions of root and child out of the Director's
    // action manager, which outlives the test. Only then are the manager and the root released,
    // and the pool goes last with whatever was autoreleased.
    void TearDown() override
    {
        root->onExit();
        root->cleanup();
        manager->release();
        root->release();
        delete pool;
    }

    // The tests spend one frame of 0 s before they count time, because the first step of an
    // interval action only starts it and its dt would be lost.
    void step(int frames, float dt)
    {
        for (int i = 0; i < frames; ++i)
        {
            engine::Director::getInstance()->getActionManager()->update(dt);
        }
    }

    // Easing 1 is linear and is the default. The keyframe is autoreleased into the test's pool, so
    // callers can pass it on without releasing it.
    LBKeyframe* keyframe(float time, const engine::Value& value, int easing = 1, float option = 0.0f)
    {
        auto* k = new LBKeyframe();
        k->autorelease();
        k->setTime(time);
        k->setValue(value);
        k->setEasingType(easing);
        k->setEasingOpt(option);
        return k;
    }

    // One sequence (id 0) of the given duration; `props` animate the child.
    LBSequence* addSequence(int id, float duration, int chained = -1, const char* name = "seq")
    {
        // The sequence's own reference is dropped once the manager has taken it, so the returned
        // pointer is borrowed and must not be released by the caller. A chained id of -1 means
        // that nothing follows.
        auto* sequence = new LBSequence();
        sequence->setSequenceId(id);
        sequence->setDuration(duration);
        sequence->setChainedSequenceId(chained);
        sequence->setName(name);
        manager->addSequence(sequence);
        sequence->release();
        return sequence;
    }

    // A second call with the same sequence and name replaces the earlier property, while other
    // names are kept. Four calls with four names on sequence 0 therefore leave four properties
    // that play together.
    void animate(int sequenceId, const char* name, int type, std::vector<LBKeyframe*> keyframes)
    {
        auto* prop = new LBSequenceProperty();
        prop->setName(name);
        prop->setType(type);
        for (LBKeyframe* k : keyframes)
        {
            prop->addKeyframe(k);
        }
        maps[sequenceId][name] = LBRetained<LBSequenceProperty>(prop);
        prop->release();
        manager->addNode(child, maps);
    }

    // Positions are stored as an array of two floats, x first.
    static engine::Value pair(float x, float y)
    {
        return engine::Value(engine::ValueVector{engine::Value(x), engine::Value(y)});
    }

    engine::AutoreleasePool* pool = nullptr;
    LBAnimationManager* manager = nullptr;
    engine::Node* root = nullptr;
    engine::Node* child = nullptr;
    // Sequence id, then property name, to the animated property; it grows with each new name
    // passed to animate.
    LBSequencePropertyMaps maps;
};

TEST_F(AnimationManagerTest, EasingNumbersPickTheirEaseActions)
{
    // Pairs an easing number with the exact class the manager must wrap the move in. MoveTo stands
    // for no wrapping at all.
    struct Case
    {
        int type;
        const std::type_info& expected;
    };
    // The numbers 14 and -3 lie outside the known range 0 to 13 and must behave like the linear 1,
    // handing back the move itself.
    const Case cases[] = {
        {0, typeid(LBEaseInstant)},
        {1, typeid(engine::MoveTo)},
        {2, typeid(engine::EaseIn)},
        {3, typeid(engine::EaseOut)},
        {4, typeid(engine::EaseInOut)},
        {5, typeid(engine::EaseElasticIn)},
        {6, typeid(engine::EaseElasticOut)},
        {7, typeid(engine::EaseElasticInOut)},
        {8, typeid(engine::EaseBounceIn)},
        {9, typeid(engine::EaseBounceOut)},
        {10, typeid(engine::EaseBounceInOut)},
        {11, typeid(engine::EaseBackIn)},
        {12, typeid(engine::EaseBackOut)},
        {13, typeid(engine::EaseBackInOut)},
        {14, typeid(engine::MoveTo)},
        {-3, typeid(engine::MoveTo)},
    };
    for (const Case& c : cases)
    {
        // A new move is made in each round, because an ease action takes the one it is given as
        // its inner action.
        engine::ActionInterval* move = engine::MoveTo::create(1.0f, engine::Vec2(1, 1));
        engine::ActionInterval* eased = manager->getEaseAction(move, c.type, 3.0f);
        ASSERT_NE(eased, nullptr);
        // typeid compares the dynamic class exactly, where a dynamic_cast would also let a derived
        // class pass. The null check above is needed before the pointer is dereferenced.
        EXPECT_EQ(typeid(*eased), c.expected) << "easing " << c.type;
    }
    auto* in = dynamic_cast<engine::EaseIn*>(manager->getEaseAction(engine::MoveTo::create(1, {}), 2, 3.0f));
    ASSERT_NE(in, nullptr);
    // The third argument of getEaseAction is read according to the easing: as the rate for EaseIn,
    // and as the period for the elastic one below.
    EXPECT_EQ(in->getRate(), 3.0f);
    auto* elastic =
        dynamic_cast<engine::EaseElasticIn*>(manager->getEaseAction(engine::MoveTo::create(1, {}), 5, 0.3f));
    ASSERT_NE(elastic, nullptr);
    EXPECT_FLOAT_EQ(elastic->getPeriod(), 0.3f);
    // Sequences (visible and frame segments) are never eased.
    engine::ActionInterval* seq =
        engine::Sequence::createWithTwoActions(engine::DelayTime::create(1), engine::Show::create());
    EXPECT_EQ(manager->getEaseAction(seq, 2, 3.0f), seq);
}

TEST_F(AnimationManagerTest, KeyframesWaitThenMoveAndTweenShiftsTheSegment)
{
    addSequence(0, 2.0f);
    // The timeline waits 0.5 s and then covers 100 units in the 1 s between the keyframes.
    animate(0, "position", 0, {keyframe(0.5f, pair(0, 0)), keyframe(1.5f, pair(100, 0))});
    manager->runAnimationsForSequenceId(0, 0.0f);
    EXPECT_EQ(child->getPosition().x, 0);
    step(1, 0.0f);
    // Five frames of 0.1 s use up the wait exactly, so the child must still stand at 0.
    step(5, 0.1f);
    EXPECT_NEAR(child->getPosition().x, 0, 0.01);
    step(5, 0.1f);
    // After 1.0 s the segment is half done, which gives 50. The tolerance is one frame of
    // movement, 0.1 s at 100 units per second, plus a little for rounding.
    EXPECT_NEAR(child->getPosition().x, 50, 10.1);
    step(6, 0.1f);
    EXPECT_NEAR(child->getPosition().x, 100, 0.01);

    // With a tween of 0.3 s the first value is reached linearly, and the segment starts at 0.8 s.
    child->setPosition(engine::Vec2(30, 0));
    manager->runAnimationsForSequenceId(0, 0.3f);
    step(1, 0.0f);
    // At 0.2 s of the 0.3 s tween the child is on its way from 30 to 0, at about 10, so it lies
    // strictly between the two.
    step(2, 0.1f);
    EXPECT_GT(child->getPosition().x, 0.0f);
    EXPECT_LT(child->getPosition().x, 30.0f);
    step(6, 0.1f); // 0.8 s
    EXPECT_NEAR(child->getPosition().x, 0, 0.01);
    // The segment now ends at 0.3 + 1.5 = 1.8 s, and these ten frames bring the total from 0.8 s
    // to just that.
    step(10, 0.1f);
    EXPECT_NEAR(child->getPosition().x, 100, 0.01);
}

TEST_F(AnimationManagerTest, RotationTurnsBackWithoutWrapping)
{
    addSequence(0, 1.0f);
    animate(0, "rotation", 5, {keyframe(0, engine::Value(350.0f)), keyframe(1, engine::Value(10.0f))});
    manager->runAnimationsForSequenceId(0, 0.0f);
    EXPECT_EQ(child->getRotation(), 350.0f);
    step(1, 0.0f);
    step(5, 0.1f);
    // Halfway the angle is 350 + 0.5 * (10 - 350) = 180. Turning the short way, through 360, would
    // give 360 here.
    EXPECT_NEAR(child->getRotation(), 180.0f, 0.5f);
    step(6, 0.1f);
    EXPECT_NEAR(child->getRotation(), 10.0f, 0.01f);
}

TEST_F(AnimationManagerTest, InstantEasingShowsTheEndValueAtOnce)
{
    addSequence(0, 2.0f);
    animate(
        0, "opacity", 12,
        {keyframe(0, engine::Value((unsigned char)255), 0), keyframe(1, engine::Value((unsigned char)55))});
    manager->runAnimationsForSequenceId(0, 0.0f);
    step(1, 0.0f);
    // Only 0.05 s have gone by and the second keyframe lies at 1 s. The easing that counts for a
    // segment is the one on the keyframe that starts it, here 0.
    step(1, 0.05f);
    EXPECT_EQ(child->getOpacity(), 55);
}

TEST_F(AnimationManagerTest, VisibleKeyframesHideAtOnceAndShowLater)
{
    addSequence(0, 2.0f);
    // The easing 2 with option 3 must not change the moment of showing: the child is hidden at 0.9
    // s and visible at 1.1 s, on either side of the keyframe at 1 s.
    animate(0, "visible", 9, {keyframe(0, engine::Value(false), 2, 3.0f), keyframe(1, engine::Value(true))});
    manager->runAnimationsForSequenceId(0, 0.0f);
    EXPECT_FALSE(child->isVisible());
    step(1, 0.0f);
    step(9, 0.1f);
    EXPECT_FALSE(child->isVisible());
    step(2, 0.1f);
    EXPECT_TRUE(child->isVisible());
}

TEST_F(AnimationManagerTest, UnanimatedPropertiesGoBackToTheirBaseValues)
{
    addSequence(0, 1.0f);
    addSequence(1, 1.0f);
    animate(1, "rotation", 5, {keyframe(0, engine::Value(90.0f))});
    // The base value belongs to this node and property name. It is what the child gets back when a
    // sequence starts that does not animate the rotation, as sequence 0 here.
    manager->setBaseValue(engine::Value(15.0f), child, "rotation");
    manager->runAnimationsForSequenceId(1, 0.0f);
    EXPECT_EQ(child->getRotation(), 90.0f);
    manager->runAnimationsForSequenceId(0, 0.0f);
    EXPECT_EQ(child->getRotation(), 15.0f);
}

// Writes down each completion together with the name of the sequence running at that moment, with
// a dash for none. It is a Ref because the manager keeps a reference to its delegate.
class RecordingDelegate : public engine::Ref, public LBAnimationManagerDelegate
{
public:
    void animationSequenceCompleted(const char* name) override
    {
        calls.push_back(
            std::string("completed ") + name + " running " +
            (manager->getRunningSequenceName() != nullptr ? manager->getRunningSequenceName() : "-"));
    }
    // Must be set before a sequence can complete, since the callback asks it for the running name
    // without a null check.
    LBAnimationManager* manager = nullptr;
    Calls calls;
};

TEST_F(AnimationManagerTest, ChainedSequenceStartsBeforeTheDelegateHears)
{
    addSequence(0, 2.0f, 1, "first");
    addSequence(1, 1.0f, -1, "second");
    auto* delegate = new RecordingDelegate();
    delegate->manager = manager;
    manager->setDelegate(delegate);
    // One reference comes from new and one from the manager. After the release below the manager's
    // is the last, so the delegate may be used as long as the manager keeps it.
    EXPECT_EQ(delegate->getReferenceCount(), 2u);
    delegate->release();

    // The tween is added to the length of the sequence: 0.5 + 2.0 = 2.5 s. It is therefore still
    // running at 2.4 s and done at 2.6 s.
    manager->runAnimationsForSequenceId(0, 0.5f);
    step(1, 0.0f);
    step(24, 0.1f); // 2.4 s: the first one is not done yet
    EXPECT_TRUE(delegate->calls.empty());
    step(2, 0.1f);
    ASSERT_EQ(delegate->calls.size(), 1u);
    // By the time the delegate hears of the first sequence, the second one is already the running
    // one.
    EXPECT_EQ(delegate->calls[0], "completed first running second");
    step(12, 0.1f);
    ASSERT_EQ(delegate->calls.size(), 2u);
    // The second has no successor, so nothing is running when its completion is reported.
    EXPECT_EQ(delegate->calls[1], "completed second running -");
}

TEST_F(AnimationManagerTest, CorruptValueFormsAndUnknownNamesAreHarmless)
{
    addSequence(0, 1.0f);
    // A "position" keyframe whose value is a float, a "scale" without a base value, an unknown property.
    animate(0, "position", 5, {keyframe(0, engine::Value(3.0f)), keyframe(1, engine::Value(4.0f))});
    animate(0, "scale", 5, {keyframe(0, engine::Value()), keyframe(1, engine::Value("x"))});
    animate(0, "wobble", 5, {keyframe(0, engine::Value(1.0f)), keyframe(1, engine::Value(2.0f))});
    animate(0, "displayFrame", 10, {keyframe(0, engine::Value()), keyframe(1, engine::Value())});
    manager->runAnimationsForSequenceId(0, 0.0f);
    manager->runAnimationsForSequenceId(42, 0.0f); // no such sequence
    // Twelve frames reach past the keyframes at 1 s, so the odd values are met both when the first
    // ones are set and while the segments play.
    step(1, 0.0f);
    step(12, 0.1f);
    // A float given as a position must be ignored, not taken for an x value.
    EXPECT_EQ(child->getPosition().x, 0.0f);
}

TEST_F(AnimationManagerTest, SpecialActionsCloneAndReverse)
{
    LBRotateTo* rotate = LBRotateXTo::create(2.0f, 45.0f);
    LBRotateTo* copy = rotate->clone();
    // The copy is made through a base class pointer and must still be the derived class, or it
    // would turn the wrong axis.
    EXPECT_EQ(typeid(*copy), typeid(LBRotateXTo));
    EXPECT_EQ(copy->getDuration(), 2.0f);
    // An action that turns to a fixed angle does not know where it began, so it has no reverse.
    EXPECT_EQ(rotate->reverse(), nullptr);

    engine::ActionInterval* inner = engine::MoveBy::create(1.0f, engine::Vec2(10, 0));
    LBEaseInstant* ease = LBEaseInstant::create(inner);
    LBEaseInstant* easeCopy = ease->clone();
    ASSERT_NE(easeCopy, nullptr);
    // The clone needs an inner action of its own, because an inner action holds the progress of
    // one run and cannot serve two.
    EXPECT_NE(easeCopy->getInnerAction(), inner);
    ASSERT_NE(ease->reverse(), nullptr);

    LBSoundEffect* sound = LBSoundEffect::create("pop.wav", 1, 0, 1);
    EXPECT_EQ(sound->clone()->getSoundFile(), "pop.wav");
    EXPECT_EQ(LBSetSpriteFrame::create(nullptr)->reverse()->getSpriteFrame(), nullptr);
}

TEST_F(AnimationManagerTest, SoundNamesThatLeaveTheResourceFoldersAreDropped)
{
    auto* sounds = new LBSequenceProperty();
    for (const char* name : {"/etc/passwd", "../outside.wav", "sfx/../../outside.wav"})
    {
        sounds->addKeyframe(keyframe(0.0f, engine::Value(engine::ValueVector{
                                               engine::Value(name), engine::Value(1.0f), engine::Value(0.0f),
                                               engine::Value(1.0f)})));
    }
    // When each keyframe is dropped there is nothing to play, and the result is null instead of an
    // empty sequence. Callers have to check for it.
    EXPECT_EQ(manager->actionForSoundChannel(sounds), nullptr);
    // A later safe sound still plays at its own time.
    sounds->addKeyframe(keyframe(0.5f, engine::Value(engine::ValueVector{engine::Value("pop.wav"),
                                                                         engine::Value(1.0f), engine::Value(0.0f),
                                                                         engine::Value(1.0f)})));
    // The three refused keyframes are still in the channel but add no time, so the wait before the
    // good one is its full 0.5 s.
    engine::Sequence* action = manager->actionForSoundChannel(sounds);
    sounds->release();
    ASSERT_NE(action, nullptr);
    EXPECT_FLOAT_EQ(action->getDuration(), 0.5f);
}

TEST_F(AnimationManagerTest, SoundAndCallbackChannelsWaitBetweenTheirKeyframes)
{
    auto* sounds = new LBSequenceProperty();
    const engine::ValueVector sound = {engine::Value("missing.wav"), engine::Value(1.0f), engine::Value(0.0f),
                                       engine::Value(1.0f)};
    sounds->addKeyframe(keyframe(0.0f, engine::Value(sound)));
    sounds->addKeyframe(keyframe(1.0f, engine::Value(sound)));
    engine::Sequence* soundAction = manager->actionForSoundChannel(sounds);
    sounds->release();
    ASSERT_NE(soundAction, nullptr);
    // No delay before the first sound: the whole channel lasts until the second.
    EXPECT_FLOAT_EQ(soundAction->getDuration(), 1.0f);
    root->runAction(soundAction);
    step(1, 0.0f);
    step(12, 0.1f); // a sound that cannot be found is skipped quietly

    // The root is a plain node (no selector resolver): the callback keeps only its wait.
    auto* callbacks = new LBSequenceProperty();
    callbacks->addKeyframe(keyframe(
        0.75f, engine::Value(engine::ValueVector{engine::Value("onTimelineEvent"), engine::Value(1)})));
    // The action outlasts the missing selector: a wait of 0.75 s with nothing to call at its end.
    engine::Sequence* callbackAction = manager->actionForCallbackChannel(callbacks);
    ASSERT_NE(callbackAction, nullptr);
    EXPECT_FLOAT_EQ(callbackAction->getDuration(), 0.75f);
    // Target type 2 without an owner, and an empty list, give nothing at all.
    auto* ownerOnly = new LBSequenceProperty();
    ownerOnly->addKeyframe(keyframe(
        0.0f, engine::Value(engine::ValueVector{engine::Value("onTimelineEvent"), engine::Value(2)})));
    EXPECT_EQ(manager->actionForCallbackChannel(ownerOnly), nullptr);
    auto* empty = new LBSequenceProperty();
    EXPECT_EQ(manager->actionForCallbackChannel(empty), nullptr);
    empty->release();
    ownerOnly->release();
    callbacks->release();
}

} // namespace
