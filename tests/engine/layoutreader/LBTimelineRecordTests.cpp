/*
 * Checks the defaults and setters of the timeline records and, above all, who keeps whom alive: a
 * keyframe holds a reference to its object, a property channel to its keyframes, a sequence to its
 * channel. Each test builds its records with new and finishes by releasing the outermost one.
 * Destruction shows up in a counter on the test's stack, which Tracked raises in its destructor.
 */
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Ref.h"
#include "engine/layoutreader/LBKeyframe.h"
#include "engine/layoutreader/LBSequence.h"
#include "engine/layoutreader/LBSequenceProperty.h"

#include <gtest/gtest.h>

using namespace layoutreader;

namespace
{

// Counts its own destruction.
class Tracked : public engine::Ref
{
public:
    explicit Tracked(int* deaths) : _deaths(deaths) {}
    ~Tracked() override { ++*_deaths; }

private:
    // Borrowed from the test's stack frame, so the counter must outlive the object that points to
    // it.
    int* _deaths;
};

TEST(LBTimelineRecords, NewKeyframeIsEmpty)
{
    auto* keyframe = new LBKeyframe();
    EXPECT_TRUE(keyframe->getValue().isNull());
    EXPECT_EQ(keyframe->getObject(), nullptr);
    EXPECT_EQ(keyframe->getTime(), 0.0f);
    EXPECT_EQ(keyframe->getEasingType(), 0);
    EXPECT_EQ(keyframe->getEasingOpt(), 0.0f);
    keyframe->release();
}

TEST(LBTimelineRecords, KeyframeKeepsItsObjectAcrossResettingTheSameOne)
{
    int deaths = 0;
    auto* object = new Tracked(&deaths);
    auto* keyframe = new LBKeyframe();
    keyframe->setObject(object);
    object->release(); // the keyframe holds the only reference now
    // The count is 1 here, so a setter that released the old object before retaining the new one
    // would destroy it and deaths would read 1.
    keyframe->setObject(object);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    keyframe->release();
    EXPECT_EQ(deaths, 1);
}

TEST(LBTimelineRecords, SequenceOwnsItsChannelsAndTheirKeyframes)
{
    int deaths = 0;
    auto* sequence = new LBSequence();
    EXPECT_EQ(sequence->getCallbackChannel(), nullptr);
    EXPECT_EQ(sequence->getSoundChannel(), nullptr);

    auto* channel = new LBSequenceProperty();
    for (int i = 0; i < 3; ++i)
    {
        auto* keyframe = new LBKeyframe();
        keyframe->setTime(static_cast<float>(i));
        auto* object = new Tracked(&deaths);
        keyframe->setObject(object);
        object->release();
        channel->addKeyframe(keyframe);
        keyframe->release();
    }
    sequence->setCallbackChannel(channel);
    channel->release();
    // Setting the channel it already holds keeps it alive.
    sequence->setCallbackChannel(sequence->getCallbackChannel());
    ASSERT_NE(sequence->getCallbackChannel(), nullptr);
    ASSERT_EQ(sequence->getCallbackChannel()->getKeyframes().size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(sequence->getCallbackChannel()->getKeyframes()[i]->getTime(), static_cast<float>(i));
    }
    EXPECT_EQ(deaths, 0);
    // This single release has to travel down the whole chain, from sequence to channel to three
    // keyframes to their objects, taking deaths from 0 to 3.
    sequence->release();
    EXPECT_EQ(deaths, 3);
}

TEST(LBTimelineRecords, SequenceFields)
{
    auto* sequence = new LBSequence();
    sequence->setName("Default Timeline");
    sequence->setDuration(2.5f);
    sequence->setSequenceId(4);
    sequence->setChainedSequenceId(-1);
    EXPECT_STREQ(sequence->getName(), "Default Timeline");
    EXPECT_EQ(sequence->getDuration(), 2.5f);
    EXPECT_EQ(sequence->getSequenceId(), 4);
    EXPECT_EQ(sequence->getChainedSequenceId(), -1);
    // Null is accepted and reads back as an empty string; EXPECT_STREQ would fail on a null
    // pointer, since it tells the two apart.
    sequence->setName(nullptr);
    EXPECT_STREQ(sequence->getName(), "");
    sequence->release();
}

} // namespace
