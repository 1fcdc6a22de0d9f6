/*
 * Checks timed sprite-frame animations: how their totals add up, which frames an update shows, and
 * what the animation cache accepts from files and dictionaries. A recording sprite keeps the
 * sequence of frames it is told to show, and a custom event listener collects the ids of frames
 * that carry user info, so both can be compared with expected lists. Animate is mostly driven
 * directly, startWithTarget first and then update with progress from 0 to 1. The fixture builds
 * four distinct frames under its own autorelease pool and destroys both caches after each test,
 * since these singletons would otherwise carry entries over.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/actions/ActionManager.h"
#include "engine/actions/Animate.h"
#include "engine/actions/AnimationCache.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/EventCustom.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "support/HeadlessApp.h"

namespace
{

using namespace engine;

// A sprite that remembers every frame it is told to show.
class FrameRecorder : public Sprite
{
public:
    static FrameRecorder* make()
    {
        auto* sprite = new FrameRecorder();
        sprite->init();
        sprite->autorelease();
        return sprite;
    }
    // Records first and then forwards, so the sprite really changes its frame and size as well.
    // Overriding one overload hides the others, which the using declaration below brings back.
    void setSpriteFrame(SpriteFrame* frame) override
    {
        shown.push_back(frame);
        Sprite::setSpriteFrame(frame);
    }
    using Sprite::setSpriteFrame;

    // Borrowed pointers, compared by identity; the list keeps no frame alive.
    std::vector<SpriteFrame*> shown;
};

class AnimationTest : public qxtest::HeadlessAppTest
{
protected:
    AnimationTest() : qxtest::HeadlessAppTest(32, 32) {}

    void SetUp() override
    {
        qxtest::HeadlessAppTest::SetUp();
        pool = new AutoreleasePool("animation test");
        for (int i = 0; i < 4; ++i)
        {
            // The frames need no texture. Their x offsets 0, 8, 16 and 24 tell them apart by
            // rectangle, and their 8 by 8 size is what the sprite reports while showing one.
            frames.push_back(SpriteFrame::createWithTexture(nullptr, Rect(8.0f * i, 0, 8, 8)));
        }
        sprite = FrameRecorder::make();
        listener = Director::getInstance()->getEventDispatcher()->addCustomEventListener(
            "AnimationFrameDisplayedNotification",
            [this](EventCustom* event)
            {
                // The user data is untyped, so this cast must match what the sender passes. Frames
                // without user info send no event, so "id" is present whenever this runs in these
                // tests.
                auto* info = static_cast<AnimationFrame::DisplayedEventInfo*>(event->getUserData());
                notified.push_back(info->userInfo->at("id").asInt());
                EXPECT_EQ(info->target, sprite);
            });
    }
    void TearDown() override
    {
        // The listener captures this fixture and reads sprite, so it is removed before the pool
        // goes. The base class is torn down last because the Director is still used here.
        Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        delete pool;
        AnimationCache::destroyInstance();
        SpriteFrameCache::destroyInstance();
        qxtest::HeadlessAppTest::TearDown();
    }

    // Four frames of one unit; frames 1 and 2 carry user info with their index.
    Animation* fourFrames(float delayPerUnit, unsigned int loops = 1)
    {
        std::vector<AnimationFrame*> list;
        for (int i = 0; i < 4; ++i)
        {
            // A new map for each frame, so frames 0 and 3 get an empty one and stay silent.
            ValueMap info;
            if (i == 1 || i == 2)
            {
                info["id"] = Value(i);
            }
            list.push_back(AnimationFrame::create(frames[i], 1.0f, info));
        }
        return Animation::create(list, delayPerUnit, loops);
    }

    // Turns expected indices into the pointers that FrameRecorder stores, so whole sequences can
    // be compared.
    std::vector<SpriteFrame*> framesAt(std::initializer_list<int> indices)
    {
        std::vector<SpriteFrame*> out;
        for (int i : indices)
        {
            out.push_back(frames[i]);
        }
        return out;
    }

    AutoreleasePool* pool = nullptr;
    std::vector<SpriteFrame*> frames;
    FrameRecorder* sprite = nullptr;
    EventListenerCustom* listener = nullptr;
    std::vector<int> notified;
};

TEST_F(AnimationTest, NewAnimationsAndTheirTotals)
{
    // A new animation is set to play once but lasts no time until it has both frames and a delay.
    Animation* empty = Animation::create();
    EXPECT_EQ(empty->getLoops(), 1u);
    EXPECT_EQ(empty->getDelayPerUnit(), 0.0f);
    EXPECT_EQ(empty->getTotalDelayUnits(), 0.0f);
    EXPECT_EQ(empty->getDuration(), 0.0f);
    EXPECT_FALSE(empty->getRestoreOriginalFrame());

    for (SpriteFrame* frame : frames)
    {
        // Each frame added this way counts as one delay unit, so four frames at 0.1 s give 0.4 s.
        empty->addSpriteFrame(frame);
    }
    empty->setDelayPerUnit(0.1f);
    EXPECT_EQ(empty->getTotalDelayUnits(), 4.0f);
    EXPECT_FLOAT_EQ(empty->getDuration(), 0.4f);

    // Units act as weights: 1 + 2 + 1 = 4 units at 0.5 s each last 2.0 s.
    Animation* built = Animation::create({AnimationFrame::create(frames[0], 1, ValueMap()),
                                          AnimationFrame::create(frames[1], 2, ValueMap()),
                                          AnimationFrame::create(frames[2], 1, ValueMap())},
                                         0.5f);
    EXPECT_EQ(built->getTotalDelayUnits(), 4.0f);
    EXPECT_FLOAT_EQ(built->getDuration(), 2.0f);
    built->addSpriteFrame(frames[3]);
    EXPECT_EQ(built->getTotalDelayUnits(), 5.0f);

    // A clone shares the frame objects.
    Animation* copy = built->clone();
    ASSERT_EQ(copy->getFrames().size(), 4u);
    EXPECT_EQ(copy->getFrames()[1], built->getFrames()[1]);

    ValueMap info{{"id", Value(9)}};
    AnimationFrame* frame = AnimationFrame::create(frames[0], 1, info);
    // Changing the caller's map afterwards does not reach the frame, which holds its own copy.
    info["id"] = Value(10);
    EXPECT_EQ(frame->getUserInfo().at("id").asInt(), 9);
    AnimationFrame* frameCopy = frame->clone();
    // Cloning a single AnimationFrame also makes a new sprite frame, unlike Animation::clone(),
    // which shares its frame objects.
    EXPECT_NE(frameCopy->getSpriteFrame(), frame->getSpriteFrame());
    EXPECT_EQ(frameCopy->getUserInfo().at("id").asInt(), 9);
}

// The four frames start at 0, 0.25, 0.5 and 0.75 of the duration. A jump to 0.6 passes three of
// those marks, and the three frames are shown in order rather than just the last, so no
// notification is lost.
TEST_F(AnimationTest, OneUpdateShowsEveryFrameWhoseTimeHasComeAndNotifiesThoseWithUserInfo)
{
    Animate* animate = Animate::create(fourFrames(0.1f));
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.4f);
    animate->startWithTarget(sprite);
    animate->update(0.6f);
    EXPECT_EQ(sprite->shown, framesAt({0, 1, 2}));
    EXPECT_EQ(notified, (std::vector<int>{1, 2}));

    // 0.7 is still before the mark at 0.75, so nothing is shown again.
    animate->update(0.7f);
    EXPECT_EQ(sprite->shown.size(), 3u);
    animate->update(1.0f);
    EXPECT_EQ(sprite->shown, framesAt({0, 1, 2, 3}));
    EXPECT_EQ(notified, (std::vector<int>{1, 2}));
}

// Two loops of 0.4 s last 0.8 s, and progress times two gives the position: 0.45 becomes 0.9 of
// the first pass, beyond the last mark at 0.75.
TEST_F(AnimationTest, LoopsStartAgainFromTheFirstFrameAndTheLastUpdateEndsThePass)
{
    Animate* animate = Animate::create(fourFrames(0.1f, 2));
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.8f);
    animate->startWithTarget(sprite);
    animate->update(0.45f);
    EXPECT_EQ(sprite->shown, framesAt({0, 1, 2, 3}));
    sprite->shown.clear();
    // 0.5 is exactly the start of the second pass, so just frame 0 is shown.
    animate->update(0.5f);
    EXPECT_EQ(sprite->shown, framesAt({0}));
    // At 1.0 the position falls on a pass boundary again, but here it has to complete the second
    // pass instead of wrapping to frame 0. Ids 1 and 2 are thus sent once per pass.
    animate->update(1.0f);
    EXPECT_EQ(sprite->shown, framesAt({0, 1, 2, 3}));
    EXPECT_EQ(notified, (std::vector<int>{1, 2, 1, 2}));
}

TEST_F(AnimationTest, RestoreOriginalFrameOnStopButNotOnRemovalThroughTheNode)
{
    // A 3 by 5 frame differs from the 8 by 8 ones, so the content size reveals which frame is
    // showing.
    sprite->setSpriteFrame(SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 3, 5)));
    Animation* animation = fourFrames(0.1f);
    animation->setRestoreOriginalFrame(true);

    Animate* animate = Animate::create(animation);
    animate->startWithTarget(sprite);
    animate->update(1.0f);
    // stop() puts back the frame the sprite showed when the action started.
    animate->stop();
    EXPECT_EQ(sprite->getContentSize().width, 3.0f);
    EXPECT_EQ(sprite->getContentSize().height, 5.0f);

    ActionManager* manager = Director::getInstance()->getActionManager();
    manager->addAction(Animate::create(animation), sprite, false);
    // This update counts as time zero; the next one reaches 0.25 / 0.4 = 0.625 and shows up to
    // frame 2.
    manager->update(0.1f);
    manager->update(0.25f);
    // Removal drops the action without calling stop(), so the sprite keeps the animation's frame
    // of width 8. Code that relies on the restore must let the action finish or stop it itself.
    manager->removeAllActionsFromTarget(sprite);
    EXPECT_EQ(sprite->getContentSize().width, 8.0f);
}

TEST_F(AnimationTest, ReverseAndClone)
{
    Animate* animate = Animate::create(fourFrames(0.1f));
    Animate* back = animate->reverse();
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->getDuration(), 0.4f);
    back->startWithTarget(sprite);
    back->update(1.0f);
    ASSERT_EQ(sprite->shown.size(), 4u);
    // Compared by rectangle, so the check holds even if the reversed animation has sprite frame
    // objects of its own.
    EXPECT_TRUE(sprite->shown[0]->getRect().equals(frames[3]->getRect()));
    EXPECT_TRUE(sprite->shown[3]->getRect().equals(frames[0]->getRect()));

    // The clone has an Animation of its own, but the first frame inside is the same object.
    Animate* copy = animate->clone();
    EXPECT_NE(copy->getAnimation(), animate->getAnimation());
    EXPECT_EQ(copy->getAnimation()->getFrames()[0], animate->getAnimation()->getFrames()[0]);
}

TEST_F(AnimationTest, CacheKeepsTheLastAnimationOfANameAndForgetsEverythingWhenDestroyed)
{
    AnimationCache* cache = AnimationCache::getInstance();
    EXPECT_EQ(cache->getAnimation("never"), nullptr);
    Animation* first = fourFrames(0.1f);
    // The test's own reference keeps first readable after the cache lets go of it.
    first->retain();
    cache->addAnimation(first, "walk");
    // Taken while the cache holds its reference, so replacing the name must lower the count by
    // exactly one.
    const uint32_t held = first->getReferenceCount();
    cache->addAnimation(fourFrames(0.2f), "walk");
    EXPECT_EQ(first->getReferenceCount(), held - 1);
    EXPECT_FLOAT_EQ(cache->getAnimation("walk")->getDelayPerUnit(), 0.2f);
    first->release();

    AnimationCache::destroyInstance();
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation("walk"), nullptr);
}

TEST_F(AnimationTest, CacheReadsBothFileVersions)
{
    const std::string folder = std::string(QX_TEST_FIXTURES) + "/actions/";
    AnimationCache* cache = AnimationCache::getInstance();

    // Version 2 loads its sprite sheet first.
    cache->addAnimationsWithFile(folder + "walk_v2.plist");
    Animation* step = cache->getAnimation("step");
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->getLoops(), 3u);
    EXPECT_TRUE(step->getRestoreOriginalFrame());
    EXPECT_FLOAT_EQ(step->getDelayPerUnit(), 0.1f);
    ASSERT_EQ(step->getFrames().size(), 3u);     // the missing frame is left out
    EXPECT_EQ(step->getTotalDelayUnits(), 3.0f); // 1 + 2 + 0 (no delay units given)
    EXPECT_EQ(step->getFrames()[1]->getUserInfo().at("sound").asString(), "step");
    EXPECT_TRUE(step->getFrames()[2]->getUserInfo().empty());
    // The animation points at the very object in the sprite-frame cache, not at a copy.
    EXPECT_EQ(step->getFrames()[0]->getSpriteFrame(),
              SpriteFrameCache::getInstance()->getSpriteFrameByName("walk_0.png"));
    Animation* ghost2 = cache->getAnimation("ghost");
    ASSERT_NE(ghost2, nullptr); // stored even without frames
    EXPECT_TRUE(ghost2->getFrames().empty());
    EXPECT_EQ(ghost2->getLoops(), 1u);

    // Version 1 (no properties) against the frames now in the sprite-frame cache.
    AnimationCache::destroyInstance();
    // The old pointer went with the destroyed instance and must be fetched again. The sprite-frame
    // cache is left alone because version 1 finds its frames there.
    cache = AnimationCache::getInstance();
    cache->addAnimationsWithFile(folder + "walk_v1.plist");
    Animation* walk = cache->getAnimation("walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->getFrames().size(), 2u);
    EXPECT_FLOAT_EQ(walk->getDelayPerUnit(), 0.25f);
    EXPECT_EQ(walk->getLoops(), 1u);
    EXPECT_EQ(cache->getAnimation("ghost"), nullptr);  // version 1 stores nothing without frames
    EXPECT_EQ(cache->getAnimation("broken"), nullptr); // no "delay"

    // A missing file has no result to check; the call just has to return.
    cache->addAnimationsWithFile(folder + "does_not_exist.plist");
}

TEST_F(AnimationTest, CacheDictionaryEdgeCases)
{
    SpriteFrameCache::getInstance()->addSpriteFrame(frames[0], "a.png");
    AnimationCache* cache = AnimationCache::getInstance();

    // Wraps one animation, named x, in a small version 2 dictionary whose sprite sheet list is
    // empty, so the frames must already be in the cache.
    auto v2 = [](ValueMap animation)
    {
        ValueMap properties{{"format", Value(2)}, {"spritesheets", Value(ValueVector())}};
        ValueMap animations{{"x", Value(animation)}};
        return ValueMap{{"properties", Value(properties)}, {"animations", Value(animations)}};
    };
    ValueMap frame{{"spriteframe", Value("a.png")}, {"delayUnits", Value(2)}};

    // A loops value of 0 is stored as given, not replaced by the default of 1, and the single
    // frame contributes its 2 units.
    cache->addAnimationsWithDictionary(
        v2({{"frames", Value(ValueVector{Value(frame)})}, {"loops", Value(0)}}), "");
    ASSERT_NE(cache->getAnimation("x"), nullptr);
    EXPECT_EQ(cache->getAnimation("x")->getLoops(), 0u);
    EXPECT_EQ(cache->getAnimation("x")->getTotalDelayUnits(), 2.0f);

    // Wrong types and unknown formats are skipped, never trusted.
    cache->removeAnimation("x");
    cache->addAnimationsWithDictionary(v2({{"frames", Value("not an array")}}), "");
    // Neither a number nor a bare string is a frame dictionary, so x is stored with no frames.
    cache->addAnimationsWithDictionary(v2({{"frames", Value(ValueVector{Value(3), Value("a.png")})}}), "");
    EXPECT_NE(cache->getAnimation("x"), nullptr);
    EXPECT_TRUE(cache->getAnimation("x")->getFrames().empty());
    // x has to be absent from here on, so that the final null check covers the four rejected
    // dictionaries together.
    cache->removeAnimation("x");

    ValueMap unknown = v2({{"frames", Value(ValueVector{Value(frame)})}});
    unknown["properties"].asValueMap()["format"] = Value(3);
    cache->addAnimationsWithDictionary(unknown, "");
    ValueMap noSheets = v2({{"frames", Value(ValueVector{Value(frame)})}});
    // The sheet list is required even though it would be empty; without it x is not stored.
    noSheets["properties"].asValueMap().erase("spritesheets");
    cache->addAnimationsWithDictionary(noSheets, "");
    cache->addAnimationsWithDictionary(ValueMap{{"animations", Value(3)}}, "");
    cache->addAnimationsWithDictionary(ValueMap{{"animations", Value(ValueMap{{"x", Value(1)}})}}, "");
    EXPECT_EQ(cache->getAnimation("x"), nullptr);
}

} // namespace
