/*
 * Checks the studio data records and the arithmetic on their transforms, without an app or a
 * scene. The first half covers the records: defaults, the differences between two key frames,
 * copying, and containers that look entries up by name or index. The second half converts a record
 * to an affine transform or matrix and back, and re-expresses one record relative to a parent.
 * Angles are in radians. Records made with new are reference counted, so those tests release what
 * they created.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/AffineTransform.h"
#include "engine/studio/ArmatureDatas.h"
#include "engine/studio/TransformArithmetic.h"

namespace
{

using studio::BaseData;
using studio::FrameData;
using studio::TransformArithmetic;

// One full turn in radians.
constexpr float kTwoPi = 6.2831855f;

TEST(ArmatureDataRecords, DefaultKeyFrameIsLinearTweenedWhiteAndOpaque)
{
    FrameData frame;
    EXPECT_EQ(frame.duration, 1);
    EXPECT_EQ(frame.tweenEasing, 0);
    EXPECT_TRUE(frame.tweenEnabled);
    EXPECT_EQ(frame.displayIndex, 0);
    // This blend pair is the usual one for colours already multiplied by their alpha.
    EXPECT_EQ(frame.blendFunc.src, GLenum(GL_ONE));
    EXPECT_EQ(frame.blendFunc.dst, GLenum(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_FALSE(frame.hasColor);
    EXPECT_EQ(frame.a, 255);
    EXPECT_EQ(frame.r, 255);
    EXPECT_EQ(frame.easingParams, nullptr);
}

// The plain difference is -3 - 3 = -6, more than half a turn. Limiting adds a full turn, giving
// about 0.283, the short way to the same angle; without the limit the -6 is kept.
TEST(ArmatureDataRecords, DifferenceTurnsTheShortWayWhenLimited)
{
    BaseData from;
    BaseData to;
    from.skewX = 3.0f;
    to.skewX = -3.0f;

    BaseData limited;
    limited.setToDifference(&from, &to, true);
    EXPECT_NEAR(limited.skewX, -6.0f + kTwoPi, 1e-5f);

    BaseData unlimited;
    unlimited.setToDifference(&from, &to, false);
    EXPECT_FLOAT_EQ(unlimited.skewX, -6.0f);
}

// A pure rotation has skews of opposite sign, so an extra turn must be added to one and subtracted
// from the other. Here 0.5 becomes about 6.783 and -0.5 becomes about -6.783.
TEST(ArmatureDataRecords, ExtraTurnsOfTheTargetAddOppositeRotationToTheTwoSkews)
{
    BaseData from;
    BaseData to;
    to.skewX = 0.5f;
    to.skewY = -0.5f;
    to.tweenRotation = 1;
    BaseData difference;
    difference.setToDifference(&from, &to, true);
    EXPECT_NEAR(difference.skewX, 0.5f + kTwoPi, 1e-5f);
    EXPECT_NEAR(difference.skewY, -0.5f - kTwoPi, 1e-5f);
}

TEST(ArmatureDataRecords, ColourDifferenceOnlyWhenAnySideHasColour)
{
    BaseData from;
    BaseData to;
    BaseData difference;
    difference.setToDifference(&from, &to, false);
    EXPECT_FALSE(difference.hasColor);
    // Without colour on either side the channels are set to 0, a neutral difference, not left at
    // the opaque white default.
    EXPECT_EQ(difference.a, 0);
    EXPECT_EQ(difference.r, 0);

    to.hasColor = true;
    to.r = 0;
    difference.setToDifference(&from, &to, false);
    EXPECT_TRUE(difference.hasColor);
    // Channels hold signed differences: 0 - 255 = -255 for red, while green is 255 on both sides
    // and gives 0.
    EXPECT_EQ(difference.r, -255);
    EXPECT_EQ(difference.g, 0);

    // Once set, the record keeps computing colour differences.
    to.hasColor = false;
    // Neither input has colour now, so the flag comes from the reused record itself. Use a fresh
    // record where an earlier colour must not carry over.
    difference.setToDifference(&from, &to, false);
    EXPECT_TRUE(difference.hasColor);
}

// Channels are wider than a byte so that they can hold differences, and getColor() keeps the low
// eight bits without clamping: 355 - 256 = 99, and -1 becomes 255.
TEST(ArmatureDataRecords, ColourChannelsWrapToTheirLowByte)
{
    BaseData record;
    record.a = 355;
    record.r = -1;
    const engine::Color4B colour = record.getColor();
    EXPECT_EQ(colour.a, 99);
    EXPECT_EQ(colour.r, 255);
}

TEST(ArmatureDataRecords, FrameCopyDeepCopiesEasingParametersButNotNamesOrIndex)
{
    FrameData source;
    const float params[3] = {0.1f, 0.2f, 0.3f};
    source.setEasingParams(params, 3);
    source.duration = 7;
    source.frameIndex = 12;
    source.eventName = "hit";
    source.blendFunc = {GL_SRC_ALPHA, GL_ONE};

    FrameData copy;
    copy.copy(&source);
    ASSERT_EQ(copy.easingParamCount, 3);
    ASSERT_NE(copy.easingParams, nullptr);
    // The copy needs its own array, so that neither frame depends on the other's lifetime.
    EXPECT_NE(copy.easingParams, source.easingParams);
    EXPECT_FLOAT_EQ(copy.easingParams[2], 0.3f);
    EXPECT_EQ(copy.duration, 7);
    // The index and event name stay with the source: 12 and "hit" do not arrive, and the copy
    // keeps its defaults.
    EXPECT_EQ(copy.frameIndex, 0);
    EXPECT_TRUE(copy.eventName.empty());
    EXPECT_EQ(copy.blendFunc.dst, GLenum(GL_ONE));

    FrameData empty;
    // Copying a frame without parameters must also drop the old array, or the three earlier values
    // would stay attached to the new easing.
    copy.copy(&empty);
    EXPECT_EQ(copy.easingParamCount, 0);
    EXPECT_EQ(copy.easingParams, nullptr);
}

// The easing number -1 needs eight values and gets null when there are fewer, so callers must
// check the pointer. Easing 22 is given its parameters even with three.
TEST(ArmatureDataRecords, CustomEasingGetsItsParametersOnlyWhenAllEightArePresent)
{
    FrameData frame;
    const float three[3] = {0, 1, 2};
    frame.setEasingParams(three, 3);
    EXPECT_EQ(frame.easingParamsFor(-1), nullptr);
    EXPECT_NE(frame.easingParamsFor(22), nullptr);
    const float eight[8] = {0, 0, 0.2f, 0.1f, 0.8f, 0.9f, 1, 1};
    frame.setEasingParams(eight, 8);
    EXPECT_NE(frame.easingParamsFor(-1), nullptr);
}

TEST(ArmatureDataRecords, SpriteDisplayCopyTakesTheSkinTransform)
{
    studio::SpriteDisplayData source;
    source.displayName = "arm.png";
    source.skinTransform.x = 4;
    studio::SpriteDisplayData copy;
    copy.copy(&source);
    EXPECT_EQ(copy.displayName, "arm.png");
    EXPECT_EQ(copy.displayType, studio::CS_DISPLAY_SPRITE);
    EXPECT_FLOAT_EQ(copy.skinTransform.x, 4);

    studio::ArmatureDisplayData nested;
    nested.displayName = "inner";
    // The nested armature record brings its name and type but no skin transform, so the 4 left by
    // the first copy stays in place.
    copy.copy(&nested);
    EXPECT_EQ(copy.displayType, studio::CS_DISPLAY_ARMATURE);
    EXPECT_FLOAT_EQ(copy.skinTransform.x, 4);
}

// A second entry with the same name replaces the first in the lookup, but the movement name list
// still gains an entry for each add, hence the size of 2.
TEST(ArmatureDataRecords, ContainersReplaceByNameAndListEveryMovementName)
{
    auto* animation = new studio::AnimationData();
    auto* first = new studio::MovementData();
    first->name = "walk";
    auto* second = new studio::MovementData();
    second->name = "walk";
    second->duration = 9;
    animation->addMovement(first);
    animation->addMovement(second);
    EXPECT_EQ(animation->getMovement("walk"), second);
    EXPECT_EQ(animation->movementNames.size(), 2u);
    // The remaining reference is the one from new, which shows that the container gave up its own
    // when the entry was replaced. The test must still release both movements.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    first->release();
    second->release();
    animation->release();

    auto* armature = new studio::ArmatureData();
    auto* bone = new studio::BoneData();
    bone->name = "hero";
    armature->addBone(bone);
    auto* replacement = new studio::BoneData();
    replacement->name = "hero";
    armature->addBone(replacement);
    EXPECT_EQ(bone->getReferenceCount(), 1u);
    EXPECT_EQ(armature->getBone("hero"), replacement);
    EXPECT_EQ(armature->getBone("nobody"), nullptr);
    bone->release();
    replacement->release();
    armature->release();
}

// Both lists are empty, so even index 0 is out of range. Null is the answer, and callers have to
// check for it.
TEST(ArmatureDataRecords, FrameAndDisplayLookupsOutsideTheListGiveNull)
{
    studio::MovementBoneData boneMovement;
    EXPECT_EQ(boneMovement.getFrame(0), nullptr);
    EXPECT_EQ(boneMovement.getFrame(-1), nullptr);
    studio::BoneData bone;
    EXPECT_EQ(bone.getDisplayData(3), nullptr);
}

// --- transform arithmetic ------------------------------------------------------------------------------

TEST(ArmatureTransformArithmetic, DefaultRecordIsTheIdentity)
{
    BaseData record;
    engine::Mat4 matrix;
    // Spoils one entry first, so the test fails if the conversion leaves it as it was instead of
    // writing the whole identity.
    matrix.m[0] = 5;
    TransformArithmetic::baseDataToMat4(record, matrix);
    EXPECT_TRUE(matrix.isIdentity());
}

TEST(ArmatureTransformArithmetic, RecordSurvivesTheRoundTripThroughAnAffineTransform)
{
    BaseData record;
    record.x = 3;
    record.y = -7;
    // Opposite skews with equal scales describe a plain rotation and a uniform scale of 2, which
    // can be recovered from the transform without ambiguity.
    record.skewX = 0.5f;
    record.skewY = -0.5f;
    record.scaleX = 2;
    record.scaleY = 2;
    engine::AffineTransform t;
    TransformArithmetic::baseDataToAffine(record, t);
    BaseData back;
    TransformArithmetic::affineToBaseData(t, back);
    EXPECT_NEAR(back.skewX, 0.5f, 1e-5f);
    EXPECT_NEAR(back.skewY, -0.5f, 1e-5f);
    EXPECT_NEAR(back.scaleX, 2, 1e-5f);
    EXPECT_NEAR(back.scaleY, 2, 1e-5f);
    EXPECT_FLOAT_EQ(back.x, 3);
    EXPECT_FLOAT_EQ(back.y, -7);

    engine::Mat4 m;
    TransformArithmetic::baseDataToMat4(record, m);
    BaseData fromMatrix;
    TransformArithmetic::mat4ToBaseData(m, fromMatrix);
    EXPECT_NEAR(fromMatrix.skewX, 0.5f, 1e-5f);
    EXPECT_NEAR(fromMatrix.scaleY, 2, 1e-5f);
}

TEST(ArmatureTransformArithmetic, XAxisTurnedToPlusYGivesQuarterTurnSkews)
{
    BaseData out;
    // The first pair (0, 1) is where the x axis ends up, a quarter turn, so skewY is pi / 2. skewX
    // has the opposite sign, as in any pure rotation.
    TransformArithmetic::affineToBaseData(engine::AffineTransform(0, 1, -1, 0, 0, 0), out);
    EXPECT_NEAR(out.skewY, 1.5707964f, 1e-6f);
    EXPECT_NEAR(out.skewX, -1.5707964f, 1e-6f);
}

TEST(ArmatureTransformArithmetic, RecordRelativeToItselfIsTheIdentityPose)
{
    BaseData parent;
    parent.x = 10;
    parent.y = 20;
    parent.skewX = 0.3f;
    parent.skewY = -0.3f;
    parent.scaleX = 1.5f;
    BaseData node;
    node.copy(&parent);
    ASSERT_TRUE(TransformArithmetic::makeRelativeToParent(node, parent));
    // Position gets a looser tolerance than the angles because values as large as 20 pass through
    // the inverse and cancel, which leaves a larger float error.
    EXPECT_NEAR(node.x, 0, 1e-4f);
    EXPECT_NEAR(node.y, 0, 1e-4f);
    EXPECT_NEAR(node.skewX, 0, 1e-5f);
    EXPECT_NEAR(node.skewY, 0, 1e-5f);
    EXPECT_NEAR(node.scaleX, 1, 1e-5f);
    EXPECT_NEAR(node.scaleY, 1, 1e-5f);
}

// A scale of 0 on one axis flattens the transform, so it has no inverse. The call reports false
// and leaves the node in its original coordinates, so callers must check the result before
// treating it as relative.
TEST(ArmatureTransformArithmetic, ParentWithoutInverseLeavesTheRecordAlone)
{
    BaseData parent;
    parent.scaleX = 0;
    BaseData node;
    node.x = 5;
    node.skewX = 0.25f;
    EXPECT_FALSE(TransformArithmetic::makeRelativeToParent(node, parent));
    EXPECT_FLOAT_EQ(node.x, 5);
    EXPECT_FLOAT_EQ(node.skewX, 0.25f);
}

// Scales are added like the other members, not multiplied: 3 + 0.5, then back to 3. The z order
// takes no part, so it stays at 4 although the source has 9.
TEST(ArmatureTransformArithmetic, AddThenSubtractRestoresTheSixMembers)
{
    BaseData target;
    target.x = 1;
    target.skewY = 0.2f;
    target.scaleX = 3;
    target.zOrder = 4;
    BaseData source;
    source.x = 2.5f;
    source.skewY = 1;
    source.scaleX = 0.5f;
    source.zOrder = 9;
    TransformArithmetic::addBaseData(target, source);
    EXPECT_FLOAT_EQ(target.x, 3.5f);
    EXPECT_EQ(target.zOrder, 4);
    TransformArithmetic::subtractBaseData(target, source);
    EXPECT_FLOAT_EQ(target.x, 1);
    EXPECT_FLOAT_EQ(target.skewY, 0.2f);
    EXPECT_FLOAT_EQ(target.scaleX, 3);
}

} // namespace
