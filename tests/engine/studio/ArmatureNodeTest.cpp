#include "ArmatureTestSupport.h"

#include "engine/renderer/Texture2D.h"
#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureAnimation.h"
#include "engine/studio/Bone.h"
#include "engine/studio/ColliderDetector.h"
#include "engine/studio/DisplayManager.h"
#include "engine/studio/Skin.h"

namespace
{

using armaturetest::ArmatureSceneTest;
using engine::Mat4;
using qxtest::PixelNear;
using Pixel = engine::PlatformHost::Pixel;
using studio::Armature;
using studio::Bone;

using ArmatureNode = ArmatureSceneTest;

void expectMatrix(const Mat4& actual, float a, float b, float c, float d, float tx, float ty)
{
    EXPECT_NEAR(actual.m[0], a, 1e-4f);
    EXPECT_NEAR(actual.m[1], b, 1e-4f);
    EXPECT_NEAR(actual.m[4], c, 1e-4f);
    EXPECT_NEAR(actual.m[5], d, 1e-4f);
    EXPECT_NEAR(actual.m[12], tx, 1e-3f);
    EXPECT_NEAR(actual.m[13], ty, 1e-3f);
}

TEST_F(ArmatureNode, ShowsTheFirstKeyFrameOfTheFirstMovementBeforePlay)
{
    Armature* armature = Armature::create("hero");
    ASSERT_NE(armature, nullptr);
    Bone* body = armature->getBone("body");
    Bone* arm = armature->getBone("arm");
    ASSERT_NE(body, nullptr);
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->getParentBone(), body);
    EXPECT_EQ(armature->getTopBones().size(), 1u);
    EXPECT_TRUE(body->hasChildBone(arm));

    // By hand: the body stands at (100, 100); the arm sits 40 to its right, turned a quarter clockwise, so
    // its X axis points down.
    expectMatrix(body->getWorldTransform(), 1, 0, 0, 1, 100, 100);
    expectMatrix(arm->getWorldTransform(), 0, -1, 1, 0, 140, 100);

    ASSERT_NE(body->getShownNode(), nullptr);
    EXPECT_EQ(body->getShownNodeType(), studio::CS_DISPLAY_SPRITE);
    auto* armSkin = dynamic_cast<studio::Skin*>(arm->getShownNode());
    ASSERT_NE(armSkin, nullptr);
    EXPECT_EQ(armSkin->getDisplayName(), "hero-arm.png");
    // The texture record's pivot becomes the skin's anchor.
    EXPECT_EQ(armSkin->getAnchorPoint(), engine::Vec2(0, 0.5f));
}

TEST_F(ArmatureNode, PixelsShowTheSkinsWhereTheMatricesPutThemWithTheBlendTheirAlphaCallsFor)
{
    Armature* armature = Armature::create("hero");
    ASSERT_NE(armature, nullptr);
    armature->setPosition(0, 0);
    scene->addChild(armature);
    app->stepFrames(1);

    // Body: 16 x 8 centred on (100, 100), opaque red.
    EXPECT_TRUE(PixelNear(app->pixelAt(100, 100), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(app->pixelAt(106, 102), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(app->pixelAt(100, 110), Pixel{0, 0, 0, 255}));
    // Arm: anchored at its left middle on (140, 100) and turned down: x 136..144, y 84..100. Half-alpha blue
    // over black comes out at half strength, whichever way the texture stores its alpha.
    EXPECT_TRUE(PixelNear(app->pixelAt(140, 90), Pixel{0, 0, 128, 255}, 4));
    EXPECT_TRUE(PixelNear(app->pixelAt(140, 104), Pixel{0, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(app->pixelAt(150, 100), Pixel{0, 0, 0, 255}));
}

TEST_F(ArmatureNode, DrawPicksTheBlendFunctionByBoneArmatureAndTexture)
{
    Armature* armature = Armature::create("hero");
    ASSERT_NE(armature, nullptr);
    scene->addChild(armature);
    app->stepFrames(1);
    auto* skin = dynamic_cast<studio::Skin*>(armature->getBone("body")->getShownNode());
    ASSERT_NE(skin, nullptr);
    ASSERT_NE(skin->getTexture(), nullptr);
    const engine::BlendFunc expected = skin->getTexture()->hasPremultipliedAlpha()
                                           ? engine::BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}
                                           : engine::BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    EXPECT_EQ(skin->getBlendFunc(), expected);

    armature->getBone("body")->setBlendFunc({GL_SRC_ALPHA, GL_ONE});
    app->stepFrames(1);
    EXPECT_EQ(skin->getBlendFunc(), (engine::BlendFunc{GL_SRC_ALPHA, GL_ONE}));

    armature->getBone("body")->setBlendFunc({GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
    armature->setBlendFunc({GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA});
    app->stepFrames(1);
    EXPECT_EQ(skin->getBlendFunc(), (engine::BlendFunc{GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA}));
}

TEST_F(ArmatureNode, OffsetAndContentSizeComeFromTheShownDisplays)
{
    Armature* armature = Armature::create("hero");
    ASSERT_NE(armature, nullptr);
    // Body 92..108 x 96..104, arm 136..144 x 84..100.
    EXPECT_NEAR(armature->getContentSize().width, 52, 1e-3f);
    EXPECT_NEAR(armature->getContentSize().height, 20, 1e-3f);
    EXPECT_NEAR(armature->getOffset().x, -92, 1e-3f);
    EXPECT_NEAR(armature->getOffset().y, -84, 1e-3f);
    // Callers see the plain anchor in points; the node transform keeps the bones where they are.
    EXPECT_TRUE(armature->getAnchorPointInPoints().equals(engine::Vec2(-92, -84)));
    armature->setPosition(0, 0);
    const engine::Mat4& toParent = armature->getNodeToParentTransform();
    EXPECT_NEAR(toParent.m[12], 0, 1e-3f);
    EXPECT_NEAR(toParent.m[13], 0, 1e-3f);
}

TEST_F(ArmatureNode, EmptyNameMakesANewEmptyArmatureRegisteredWithTheManager)
{
    Armature* armature = Armature::create("");
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getName(), "new_armature");
    EXPECT_TRUE(armature->getBoneDic().empty());
    EXPECT_NE(manager->getArmatureData("new_armature"), nullptr);
    EXPECT_NE(manager->getAnimationData("new_armature"), nullptr);
    EXPECT_TRUE(armature->getContentSize().equals(engine::Size::ZERO));
}

TEST_F(ArmatureNode, UnknownNameFailsCreate)
{
    EXPECT_EQ(Armature::create("nobody"), nullptr);
}

TEST_F(ArmatureNode, ParentsAreMadeFirstAndLoopsOrUnknownParentsMakeTopBones)
{
    armaturetest::registerSkeleton(
        "looped", {{"a", "b"}, {"b", "c"}, {"c", "a"}, {"self", "self"}, {"orphan", "missing"}}, kTestConfig);
    Armature* armature = Armature::create("looped");
    ASSERT_NE(armature, nullptr);
    ASSERT_EQ(armature->getBoneDic().size(), 5u);
    // Every bone is reached by the tree walk exactly once: one per loop is cut loose at the top.
    int reached = 0;
    std::vector<Bone*> stack(armature->getTopBones().begin(), armature->getTopBones().end());
    while (!stack.empty())
    {
        Bone* bone = stack.back();
        stack.pop_back();
        ++reached;
        ASSERT_LE(reached, 5);
        stack.insert(stack.end(), bone->getChildBones().begin(), bone->getChildBones().end());
    }
    EXPECT_EQ(reached, 5);
    EXPECT_EQ(armature->getBone("self")->getParentBone(), nullptr);
    EXPECT_EQ(armature->getBone("orphan")->getParentBone(), nullptr);
    armature->update(1.0f / 60);
}

TEST_F(ArmatureNode, ArmatureShowingItselfIsRefused)
{
    auto* armature = new studio::ArmatureData();
    armature->name = "russian";
    auto* bone = new studio::BoneData();
    bone->name = "doll";
    auto* nested = new studio::ArmatureDisplayData();
    nested->displayName = "russian";
    bone->appendDisplay(nested);
    armature->addBone(bone);
    manager->addArmatureData("russian", armature, kTestConfig);
    nested->release();
    bone->release();
    armature->release();

    Armature* outer = Armature::create("russian");
    ASSERT_NE(outer, nullptr);
    studio::DisplayManager* displays = outer->getBone("doll")->getDisplayManager();
    ASSERT_EQ(displays->getDecorativeDisplays().size(), 1u);
    // The outer armature exists; the display that would hold it again has no node.
    EXPECT_EQ(displays->getDisplayAt(0)->getDisplay(), nullptr);
    outer->getBone("doll")->showDisplay(0, true);
    EXPECT_EQ(outer->getBone("doll")->getShownNode(), nullptr);
}

TEST_F(ArmatureNode, ReparentingAndRemovingBones)
{
    Armature* armature = Armature::create("hero");
    ASSERT_NE(armature, nullptr);
    Bone* body = armature->getBone("body");
    Bone* arm = armature->getBone("arm");

    // An empty parent name detaches the bone without making it a top bone.
    armature->reparentBone(arm, "");
    EXPECT_EQ(arm->getParentBone(), nullptr);
    EXPECT_FALSE(armature->getTopBones().contains(arm));
    armature->reparentBone(arm, "body");
    EXPECT_EQ(arm->getParentBone(), body);
    // A loop is refused: the body stays where it was.
    armature->reparentBone(body, "arm");
    EXPECT_EQ(body->getParentBone(), nullptr);
    EXPECT_TRUE(armature->getTopBones().contains(body));

    body->attachChildBone(arm);
    EXPECT_EQ(body->getChildBones().size(), 1u);
    body->detachChildBone(armature->getBone("body"), false);
    EXPECT_EQ(body->getChildBones().size(), 1u);

    // Without recursion the children of a removed bone move to the top; with it they leave as well.
    Bone* hand = Bone::create("hand");
    armature->addBone(hand, "arm");
    EXPECT_EQ(hand->getParentBone(), arm);
    armature->removeBone(arm, false);
    EXPECT_EQ(armature->getBone("arm"), nullptr);
    EXPECT_EQ(hand->getParentBone(), nullptr);
    EXPECT_TRUE(armature->getTopBones().contains(hand));
    armature->update(0);

    armature->reparentBone(hand, "body");
    hand->retain();
    armature->removeBone(body, true);
    EXPECT_EQ(armature->getBone("body"), nullptr);
    EXPECT_EQ(armature->getBone("hand"), nullptr);
    EXPECT_TRUE(armature->getTopBones().empty());
    EXPECT_EQ(hand->getParentBone(), nullptr);
    hand->release();
    armature->update(0);
}

TEST_F(ArmatureNode, AnArmatureKeepsWorkingAfterItsFileIsUnloaded)
{
    Armature* armature = Armature::create("hero");
    ASSERT_NE(armature, nullptr);
    scene->addChild(armature);
    armature->getAnimation()->play("walk");
    app->stepFrames(2);

    manager->unloadConfigFile(armaturetest::fixtures() + "hero_v2.xml");
    EXPECT_EQ(manager->getArmatureData("hero"), nullptr);
    // The bones and the animation hold their own references to what they show and play.
    app->stepFrames(30);
    armature->getAnimation()->play("wave");
    app->stepFrames(30);
    EXPECT_NE(armature->getBone("arm")->getShownNode(), nullptr);
    scene->removeChild(armature);
}

TEST_F(ArmatureNode, ColliderBodiesFollowTheirBone)
{
    Armature* armature = Armature::create("hero");
    ASSERT_NE(armature, nullptr);
    studio::ColliderDetector* detector = armature->getBone("body")->getColliderDetector();
    ASSERT_NE(detector, nullptr);
    ASSERT_EQ(detector->getBodies().size(), 1u);
    const auto& vertices = detector->getBodies().at(0)->getTransformedVertices();
    ASSERT_EQ(vertices.size(), 2u);
    // Contour (1, -2) of a skin anchored at its centre on (100, 100): its anchor is the origin.
    EXPECT_NEAR(vertices[0].x, 101, 1e-3f);
    EXPECT_NEAR(vertices[0].y, 98, 1e-3f);
    armature->drawColliderOutlines();
}

} // namespace
