/*
 * Checks what armature XML turns into once it is loaded: animations, movements, bone key frames,
 * textures and contours, and when a file is read again. The fixture tests load a file through the
 * ArmatureDataManager singleton and look the result up by name; TearDown unloads what load()
 * recorded, since the manager outlives a single test. The document tests at the end hand text
 * straight to DataReaderHelper::readXmlData under an invented file name, and unload that name
 * themselves.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/studio/ArmatureDataManager.h"
#include "engine/studio/ArmatureDatas.h"
#include "engine/studio/DataReaderHelper.h"
#include "support/HeadlessApp.h"

namespace
{

using studio::ArmatureDataManager;
using studio::DataReaderHelper;

// Ends in a slash, so a file name can be appended as it is.
const std::string kFixtures = std::string(QX_TEST_FIXTURES) + "/armature/";

// Remembers the files a test loads, because their data lands in a shared manager: left there, a
// file would count as read in the next test and its names would still resolve.
class ArmatureXmlReader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = ArmatureDataManager::getInstance();
        ASSERT_NE(manager, nullptr);
    }
    // Runs after a failed ASSERT in the test body too, so a failing test does not leave its files
    // behind for the next one.
    void TearDown() override
    {
        for (const auto& file : loaded)
        {
            manager->unloadConfigFile(file);
        }
    }
    void load(const std::string& name)
    {
        // The path is recorded before the load, so TearDown covers it whatever comes of the load.
        loaded.push_back(kFixtures + name);
        manager->loadConfigFile(kFixtures + name);
    }
    // Gives null when the animation or the movement is missing and passes on the bone lookup's own
    // result, so a test can use it both to reach a bone and to show that one is absent.
    studio::MovementBoneData* boneMovement(const char* animation, const char* movement, const char* bone)
    {
        studio::AnimationData* data = manager->getAnimationData(animation);
        if (data == nullptr || data->getMovement(movement) == nullptr)
        {
            return nullptr;
        }
        return data->getMovement(movement)->getBoneMovement(bone);
    }

    ArmatureDataManager* manager = nullptr;
    std::vector<std::string> loaded;
};

TEST_F(ArmatureXmlReader, VersionTwoReadsEngineCoordinatesAndIgnoresThePlainOnes)
{
    load("hero_v2.xml");
    studio::MovementBoneData* body = boneMovement("hero", "walk", "body");
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->getFrame(0)->x, 100);
    EXPECT_FLOAT_EQ(body->getFrame(0)->y, 100);
}

TEST_F(ArmatureXmlReader, OlderVersionReadsPlainCoordinatesAndUnwrapsRotations)
{
    load("hero_v1.xml");
    studio::MovementBoneData* body = boneMovement("oldhero", "spin", "body");
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->frames.size(), 3u);
    EXPECT_FLOAT_EQ(body->getFrame(0)->x, 10);
    EXPECT_FLOAT_EQ(body->getFrame(0)->y, -10);
    // 3.0 then -3.0 radians: the first is moved a turn back so that the tween turns the short way.
    EXPECT_NEAR(body->getFrame(0)->skewX, 3.0f - 6.2831855f, 1e-4f);
    EXPECT_NEAR(body->getFrame(1)->skewX, -3.0f, 1e-4f);
    // The same unwrapping the other way: -3.0 is moved a turn forward to about 3.283. For skewX,
    // 3.0 becomes about -3.283, which leaves 0.283 radians to turn to -3.0 instead of 6.0.
    EXPECT_NEAR(body->getFrame(0)->skewY, -3.0f + 6.2831855f, 1e-4f);

    studio::TextureData* texture = manager->getTextureData("hero-body");
    ASSERT_NE(texture, nullptr);
    // The pivot comes out as 0.25 although the width stays 0, so here it cannot be a quotient of
    // the width.
    EXPECT_FLOAT_EQ(texture->pivotX, 0.25f);
    EXPECT_FLOAT_EQ(texture->pivotY, 0.25f);
    EXPECT_FLOAT_EQ(texture->width, 0);

    studio::ArmatureData* armature = manager->getArmatureData("oldhero");
    ASSERT_NE(armature, nullptr);
    studio::BoneData* arm = armature->getBone("arm");
    ASSERT_NE(arm, nullptr);
    ASSERT_EQ(arm->displays.size(), 2u);
    EXPECT_EQ(arm->getDisplayData(0)->displayType, studio::CS_DISPLAY_SPRITE);
    EXPECT_EQ(arm->getDisplayData(1)->displayType, studio::CS_DISPLAY_ARMATURE);
    EXPECT_EQ(arm->getDisplayData(1)->displayName, "inner");
    EXPECT_EQ(arm->parentName, "body");
    EXPECT_FLOAT_EQ(armature->version, 0.1f);
}

TEST_F(ArmatureXmlReader, KeyFramesGetIndicesFromDurationsAndAClosingCopy)
{
    load("hero_v2.xml");
    studio::MovementBoneData* arm = boneMovement("hero", "walk", "arm");
    ASSERT_NE(arm, nullptr);
    // Three key frames plus the closing one. A frame's index is the sum of the durations before
    // it: 5, 3 and 2 give 0, 5, 8 and, for the closing frame, 10, which is also the bone's
    // duration.
    ASSERT_EQ(arm->frames.size(), 4u);
    EXPECT_EQ(arm->getFrame(0)->frameIndex, 0);
    EXPECT_EQ(arm->getFrame(1)->frameIndex, 5);
    EXPECT_EQ(arm->getFrame(2)->frameIndex, 8);
    EXPECT_EQ(arm->getFrame(3)->frameIndex, 10);
    EXPECT_FLOAT_EQ(arm->duration, 10);
    // The closing frame copies the last one, but not its names.
    EXPECT_NE(arm->getFrame(3), arm->getFrame(2));
    // The display index is among what the closing frame takes over from the last one.
    EXPECT_EQ(arm->getFrame(3)->displayIndex, 1);
    EXPECT_EQ(arm->getFrame(1)->eventName, "swing");
    EXPECT_EQ(arm->getFrame(1)->blendFunc.src, GLenum(GL_SRC_ALPHA));
    EXPECT_EQ(arm->getFrame(1)->blendFunc.dst, GLenum(GL_ONE));
    EXPECT_FLOAT_EQ(boneMovement("hero", "wave", "arm")->delay, 2);
}

TEST_F(ArmatureXmlReader, ChildFramesAreMadeRelativeToTheParentFrameInForce)
{
    load("hero_v2.xml");
    studio::MovementBoneData* arm = boneMovement("hero", "walk", "arm");
    ASSERT_NE(arm, nullptr);
    // World (140, 100) and (160, 100) against the body at (100, 100), then at (120, 100).
    EXPECT_NEAR(arm->getFrame(0)->x, 40, 1e-3f);
    EXPECT_NEAR(arm->getFrame(0)->y, 0, 1e-3f);
    // The second frame starts at index 5 and the third at 8. Both come to 40, so the parent's own
    // movement is taken out: 140 - 100 for a body at 100, 160 - 120 for a body at 120.
    EXPECT_NEAR(arm->getFrame(1)->x, 40, 1e-3f);
    EXPECT_NEAR(arm->getFrame(2)->x, 40, 1e-3f);
    EXPECT_NEAR(arm->getFrame(0)->skewX, 1.5707964f, 1e-5f);
    EXPECT_NEAR(arm->getFrame(0)->skewY, -1.5707964f, 1e-5f);
}

TEST_F(ArmatureXmlReader, EasingColourAndDelayRules)
{
    load("hero_v2.xml");
    studio::AnimationData* animation = manager->getAnimationData("hero");
    ASSERT_NE(animation, nullptr);
    // The two movements differ on purpose: "walk" loops with easing 0, "wave" does not loop and
    // has easing 3, so a reader that gave both the same value would fail on one of them.
    EXPECT_EQ(animation->getMovement("walk")->tweenEasing, 0);
    EXPECT_TRUE(animation->getMovement("walk")->loop);
    EXPECT_EQ(animation->getMovement("wave")->tweenEasing, 3);
    EXPECT_FALSE(animation->getMovement("wave")->loop);
    EXPECT_EQ(animation->getMovement("wave")->durationTo, 2);
    EXPECT_FLOAT_EQ(animation->getMovement("wave")->scale, 1);

    studio::FrameData* coloured = boneMovement("hero", "walk", "arm")->getFrame(2);
    EXPECT_TRUE(coloured->hasColor);
    EXPECT_EQ(coloured->a, 254);
    EXPECT_EQ(coloured->r, 100);
    EXPECT_EQ(coloured->g, 61);
    EXPECT_EQ(coloured->b, 100);
    EXPECT_EQ(coloured->tweenEasing, 3);

    studio::MovementBoneData* waveBody = boneMovement("hero", "wave", "body");
    // A delay may be negative and keeps its fraction; the arm's delay in the same movement is 2,
    // so delays belong to the bone and not to the movement.
    EXPECT_FLOAT_EQ(waveBody->delay, -0.5f);
    EXPECT_EQ(waveBody->getFrame(0)->tweenEasing, 5);
    EXPECT_FLOAT_EQ(boneMovement("hero", "walk", "body")->delay, 0);
}

TEST_F(ArmatureXmlReader, UnknownBonesDuplicatesAndArmaturelessAnimationsAreSkipped)
{
    load("hero_v2.xml");
    // A null here means that "hero" or "walk" is missing as well; the next check, on the "body"
    // bone of the same movement, rules that out.
    EXPECT_EQ(boneMovement("hero", "walk", "ghost"), nullptr);
    // The second "body" entry of the movement does not replace the first.
    EXPECT_FLOAT_EQ(boneMovement("hero", "walk", "body")->getFrame(0)->x, 100);
    EXPECT_EQ(manager->getAnimationData("nobody"), nullptr);
}

TEST_F(ArmatureXmlReader, TexturePivotsAndContours)
{
    load("hero_v2.xml");
    studio::TextureData* body = manager->getTextureData("hero-body");
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->pivotX, 0.5f);
    EXPECT_FLOAT_EQ(body->pivotY, 0.5f);
    ASSERT_EQ(body->contours.size(), 1u);
    const auto& vertices = body->contours.at(0)->vertices;
    ASSERT_EQ(vertices.size(), 2u);
    EXPECT_EQ(vertices[0], engine::Vec2(1, -2));
    EXPECT_EQ(vertices[1], engine::Vec2(3, -4));
    // No width: the pivot stays in the middle instead of dividing by zero.
    studio::TextureData* flat = manager->getTextureData("flat");
    ASSERT_NE(flat, nullptr);
    EXPECT_FLOAT_EQ(flat->pivotX, 0.5f);
    EXPECT_FLOAT_EQ(flat->pivotY, 0.5f);
}

TEST_F(ArmatureXmlReader, FileIsReadOnceUntilUnloaded)
{
    load("hero_v2.xml");
    const std::string path = kFixtures + "hero_v2.xml";
    studio::ArmatureData* first = manager->getArmatureData("hero");
    ASSERT_NE(first, nullptr);
    // Goes to the manager directly, not through load(), so the path is not recorded twice. A
    // second reading would build new objects; the same pointer as before shows that the file was
    // not read again.
    manager->loadConfigFile(path);
    EXPECT_EQ(manager->getArmatureData("hero"), first);

    manager->unloadConfigFile(path);
    EXPECT_EQ(manager->getArmatureData("hero"), nullptr);
    EXPECT_EQ(manager->getAnimationData("hero"), nullptr);
    EXPECT_EQ(manager->getTextureData("hero-body"), nullptr);
    EXPECT_EQ(manager->getConfigFileRecord(path), nullptr);

    // Unloading must also clear the memory that the file was read, or this load would do nothing.
    // TearDown removes the result, as load() recorded the path at the start.
    manager->loadConfigFile(path);
    EXPECT_NE(manager->getArmatureData("hero"), nullptr);
}

TEST_F(ArmatureXmlReader, ExtensionsAreMatchedExactly)
{
    qxtest::TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string upper = folder.path() + "hero.XML";
    {
        // The inner block closes the copy, and so writes its bytes out, before the manager reads
        // it.
        std::ifstream in(kFixtures + "hero_v2.xml");
        std::ofstream out(upper);
        out << in.rdbuf();
    }
    // Read (and remembered) but not decoded: the extension's case matters.
    DataReaderHelper* reader = DataReaderHelper::getInstance();
    manager->loadConfigFile(upper);
    EXPECT_TRUE(reader->isFileLoaded(upper));
    EXPECT_EQ(manager->getArmatureData("hero"), nullptr);
    // The path did not go through load(), so the test unloads it itself.
    manager->unloadConfigFile(upper);
    EXPECT_FALSE(reader->isFileLoaded(upper));
}

TEST(ArmatureXmlDocument, MalformedOrEmptyDocumentsAddNothing)
{
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    // Other tests may have left armatures in the shared manager, so the count is compared with
    // this one and not with zero.
    const size_t before = manager->getArmatureDatas().size();
    for (const char* text : {"", "<skeleton", "<a><armatures><armature name='x'><b name='y'>", "plain text"})
    {
        studio::LoadContext context;
        // The name under which the data is filed; unloadConfigFile takes the same one below.
        context.configFilePath = "broken.xml";
        DataReaderHelper::readXmlData(text, context);
    }
    EXPECT_EQ(manager->getArmatureDatas().size(), before);
    manager->unloadConfigFile("broken.xml");
}

TEST(ArmatureXmlDocument, HostileNumbersStayDefined)
{
    // Two frames of 2147483647 each: the second starts at that index, and the closing one would
    // start at 4294967294, past int's range, so it is held at 2147483647. The colour values press
    // on the same limit, while "nan" and 1e39, which is above the largest float, test the reading
    // of real numbers.
    const char* text =
        "<s version='2'><armatures><armature name='hostile'><b name='a'/></armature></armatures>"
        "<animations><animation name='hostile'><mov name='m' dr='2147483647'>"
        "<b name='a'><f dr='2147483647'><colorTransform a='2147483647' aM='2147483647'/></f>"
        "<f dr='2147483647' engine_x='nan' kX='1e39'/></b></mov></animation></animations></s>";
    studio::LoadContext context;
    context.configFilePath = "hostile.xml";
    DataReaderHelper::readXmlData(text, context);
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    ASSERT_NE(manager->getAnimationData("hostile"), nullptr);
    studio::MovementBoneData* a =
        manager->getAnimationData("hostile")->getMovement("m")->getBoneMovement("a");
    ASSERT_NE(a, nullptr);
    // The two frames of the text and the closing copy.
    EXPECT_EQ(a->frames.size(), 3u);
    EXPECT_EQ(a->getFrame(2)->frameIndex, 2147483647);
    manager->unloadConfigFile("hostile.xml");
}

} // namespace
