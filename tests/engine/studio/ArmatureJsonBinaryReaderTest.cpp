/*
 * Skeleton documents go into the data manager as JSON text and as the binary form made by the test
 * encoder, and the records that come out are compared with expected values. The parameterised
 * tests write a fixture to a temporary folder, load it through the manager and pick the few values
 * that differ by encoding with binary(). The free-standing reader tests hand in-memory documents
 * straight to DataReaderHelper, with a LoadContext path that later serves as the unload key.
 * Records live in a shared singleton, so what a test loads has to be unloaded before the same
 * names are used again.
 */
#include "ArmatureTestSupport.h"

#include <fstream>
#include <sstream>

#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureDataManager.h"
#include "engine/studio/ArmatureDatas.h"
#include "engine/studio/Bone.h"
#include "engine/studio/DataReaderHelper.h"
#include "engine/studio/SpriteFrameRegistry.h"
#include "support/CompactJsonEncoder.h"

namespace
{

using armaturetest::fixtures;
using studio::ArmatureDataManager;

// The two binary values differ only in the compression flag that load passes to the encoder; the
// document inside is the same.
enum class Encoding
{
    Json,
    BinaryStored,
    BinaryCompressed,
};

// Binary mode keeps a leading byte order mark and the line ends as they are on disk. A file that
// can't be opened gives an empty string, not an error.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each armature fixture is read as JSON and as its binary twin (stored and compressed), made here with the
// test encoder. The twin sits next to a copy of the JSON in a temporary folder with the hero's sheet.
class ArmatureJsonBinaryReader : public ::testing::TestWithParam<Encoding>
{
protected:
    void SetUp() override
    {
        manager = ArmatureDataManager::getInstance();
        ASSERT_NE(manager, nullptr);
        // File names are appended straight to this path, so an empty one would make load write
        // into the working directory.
        ASSERT_FALSE(folder.path().empty());
    }
    void TearDown() override
    {
        // The manager outlives the test, so its records would leak into the next one. A test may
        // already have unloaded its own file, as the sprite sheet test does, so unloading a path
        // twice has to be harmless.
        for (const auto& path : loaded)
        {
            manager->unloadConfigFile(path);
        }
    }

    bool binary() const { return GetParam() != Encoding::Json; }

    // Loads the fixture in this test's encoding and returns the path it is registered under.
    std::string load(const std::string& name)
    {
        std::string text = readText(fixtures() + name);
        std::string path = folder.path() + name;
        if (binary())
        {
            // Only the binary twin loses the UTF-8 mark, because the encoder is given bare JSON
            // text. The JSON run keeps it, so the reader has to cope with it.
            if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
            {
                text.erase(0, 3);
            }
            const std::string bytes =
                qxtest::encodeCompactJsonText(text, GetParam() == Encoding::BinaryCompressed);
            // A fatal ASSERT needs a function returning void, so this one only records the failure
            // and carries on.
            EXPECT_FALSE(bytes.empty()) << name;
            // Only the last extension is replaced: "hero_v035.ExportJson" becomes
            // "hero_v035.sbin".
            path = path.substr(0, path.rfind('.')) + ".sbin";
            text = bytes;
        }
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the manager opens it.
        std::ofstream(path, std::ios::binary) << text;
        loaded.push_back(path);
        manager->loadConfigFile(path);
        return path;
    }

    // Walks animation, movement and bone by name, and gives null as soon as one step finds
    // nothing. Callers check once for null instead of at each level.
    studio::MovementBoneData* boneMovement(const char* animation, const char* movement, const char* bone)
    {
        studio::AnimationData* data = manager->getAnimationData(animation);
        studio::MovementData* m = data != nullptr ? data->getMovement(movement) : nullptr;
        return m != nullptr ? m->getBoneMovement(bone) : nullptr;
    }

    ArmatureDataManager* manager = nullptr;
    qxtest::TemporaryFolder folder;
    std::vector<std::string> loaded;
};

TEST_P(ArmatureJsonBinaryReader, CurrentVersionSkeletonAndDisplays)
{
    load("hero_v12.json");
    studio::ArmatureData* armature = manager->getArmatureData("jhero");
    ASSERT_NE(armature, nullptr);
    EXPECT_FLOAT_EQ(armature->version, 1.2f);
    studio::BoneData* body = armature->getBone("body");
    studio::BoneData* arm = armature->getBone("arm");
    ASSERT_NE(body, nullptr);
    ASSERT_NE(arm, nullptr);
    EXPECT_FLOAT_EQ(body->x, 100);
    EXPECT_TRUE(body->hasColor);
    EXPECT_EQ(arm->parentName, "body");
    EXPECT_EQ(arm->zOrder, 1);
    // A quarter turn in radians, pi / 2.
    EXPECT_NEAR(arm->skewX, 1.5707964f, 1e-6f);

    ASSERT_EQ(arm->displays.size(), 4);
    EXPECT_EQ(arm->getDisplayData(0)->displayType, studio::CS_DISPLAY_SPRITE);
    EXPECT_EQ(arm->getDisplayData(0)->displayName, "hero-arm.png");
    EXPECT_EQ(arm->getDisplayData(1)->displayType, studio::CS_DISPLAY_PARTICLE);
    // A particle name comes back joined to the folder of the loaded file, while the sprite and
    // armature names around it stay as bare names.
    EXPECT_EQ(arm->getDisplayData(1)->displayName, folder.path() + "fx/spark.plist");
    EXPECT_EQ(arm->getDisplayData(2)->displayType, studio::CS_DISPLAY_ARMATURE);
    EXPECT_EQ(arm->getDisplayData(2)->displayName, "jinner");
    // A particle file outside the resource folders is refused.
    EXPECT_EQ(arm->getDisplayData(3)->displayName, "");
}

TEST_P(ArmatureJsonBinaryReader, CurrentVersionKeyFramesAndTextures)
{
    load("hero_v12.json");
    studio::MovementBoneData* body = boneMovement("jhero", "idle", "body");
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->frames.size(), 3);
    EXPECT_EQ(body->getFrame(1)->frameIndex, 10);
    EXPECT_EQ(body->getFrame(2)->frameIndex, 20);
    // The bone's duration stays 0 although its last frame stands at 20. The oldest format, tested
    // below, adds durations up to a total instead.
    EXPECT_FLOAT_EQ(body->duration, 0);
    EXPECT_TRUE(body->getFrame(0)->hasColor);
    EXPECT_EQ(body->getFrame(0)->a, 128);
    EXPECT_FALSE(body->getFrame(1)->tweenEnabled);
    EXPECT_EQ(body->getFrame(1)->eventName, "up");

    studio::MovementBoneData* arm = boneMovement("jhero", "idle", "arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->getFrame(0)->blendFunc.src, 770u);
    EXPECT_EQ(arm->getFrame(0)->blendFunc.dst, 1u);
    EXPECT_EQ(arm->getFrame(1)->tweenEasing, -1);
    // The count is checked fatally first, because the next line indexes the parameter array
    // directly.
    ASSERT_EQ(arm->getFrame(1)->easingParamCount, 8);
    EXPECT_FLOAT_EQ(arm->getFrame(1)->easingParams[4], 0.7f);

    studio::TextureData* texture = manager->getTextureData("hero-body");
    ASSERT_NE(texture, nullptr);
    EXPECT_FLOAT_EQ(texture->width, 16);
    EXPECT_FLOAT_EQ(texture->pivotY, 0.5f);
    ASSERT_EQ(texture->contours.size(), 1);
    const auto& vertices = texture->contours.at(0)->vertices;
    ASSERT_EQ(vertices.size(), 3u);
    EXPECT_EQ(vertices[0], engine::Vec2(1, 1));
    EXPECT_EQ(vertices[2], engine::Vec2(0, 0));
}

TEST_P(ArmatureJsonBinaryReader, SpriteSheetsNamedInTheFileLoadUnderItsFolder)
{
    // The sheet's texture needs the Director's texture cache, which needs a GL context.
    qxtest::HeadlessApp app;
    ASSERT_TRUE(app.ok());
    // The sheet has to be on disk before load, since loading the configuration also loads the
    // sheets it names.
    ASSERT_TRUE(armaturetest::writeHeroSheet(folder.path()));
    const std::string path = load("hero_v12.json");
    const studio::ConfigFileRecord* record = manager->getConfigFileRecord(path);
    ASSERT_NE(record, nullptr);
    // "../outside.png" is refused; "hero.png" loads hero.plist beside the file.
    ASSERT_EQ(record->plistFiles, std::vector<std::string>{folder.path() + "hero.plist"});
    // The registry is keyed by the full plist path, the same string the file's record lists.
    const auto* frames = studio::SpriteFrameRegistry::getInstance()->getFrames(folder.path() + "hero.plist");
    ASSERT_NE(frames, nullptr);
    ASSERT_EQ(frames->size(), 2u);
    EXPECT_NE((*frames)[0], nullptr);

    // Unloading the file removes its records and its sheet.
    manager->unloadConfigFile(path);
    EXPECT_EQ(manager->getArmatureData("jhero"), nullptr);
    EXPECT_EQ(studio::SpriteFrameRegistry::getInstance()->getFrames(folder.path() + "hero.plist"), nullptr);
    EXPECT_EQ(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("hero-arm.png"), nullptr);
}

TEST_P(ArmatureJsonBinaryReader, OldestVersionPlacesFramesByDurationAndCloses)
{
    load("hero_v02.json");
    studio::MovementBoneData* b = boneMovement("old", "m", "b");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->frames.size(), 3);
    // Each frame starts where the one before it ends: the first lasts 4, so the second starts at
    // 4, and its 6 bring the closing frame to 4 + 6 = 10, which is also the bone's total.
    EXPECT_EQ(b->getFrame(0)->frameIndex, 0);
    EXPECT_EQ(b->getFrame(1)->frameIndex, 4);
    EXPECT_EQ(b->getFrame(2)->frameIndex, 10);
    EXPECT_FLOAT_EQ(b->duration, 10);
    // The closing frame is an object of its own, not a second pointer to the last real one. It has
    // a duration of 6 but no event name, so reaching the end doesn't repeat an event.
    EXPECT_NE(b->getFrame(2), b->getFrame(1));
    EXPECT_EQ(b->getFrame(2)->duration, 6);
    EXPECT_TRUE(b->getFrame(2)->eventName.empty());
    // One full turn is taken off: 3 - 6.2831855 is about -3.2832. The pose is the same, but a
    // tween from it takes a different way round.
    EXPECT_NEAR(b->getFrame(0)->skewX, 3.0f - 6.2831855f, 1e-4f);
    EXPECT_FLOAT_EQ(b->delay, 0.5f);

    studio::AnimationData* animation = manager->getAnimationData("old");
    EXPECT_FLOAT_EQ(animation->getMovement("m")->scale, 2);
    // The two encodings differ here, as the editor's readers always did: a JSON 1 is not true, while the
    // binary text "1" is; and binary reads a scale without a duration beside it.
    EXPECT_EQ(animation->getMovement("m")->loop, binary());
    EXPECT_FLOAT_EQ(animation->getMovement("n")->scale, binary() ? 2.0f : 1.0f);
}

TEST_P(ArmatureJsonBinaryReader, MiddleVersionWithMarkAndContentScale)
{
    load("hero_v035.ExportJson");
    studio::ArmatureData* armature = manager->getArmatureData("mid");
    ASSERT_NE(armature, nullptr);
    studio::BoneData* bone = armature->getBone("b");
    ASSERT_NE(bone, nullptr);
    EXPECT_FLOAT_EQ(bone->x, 5);
    EXPECT_FLOAT_EQ(bone->y, 10);
    // The cast gives null for another kind of display, so the check below also proves that the
    // record is a sprite with a skin transform.
    auto* skin = dynamic_cast<studio::SpriteDisplayData*>(bone->getDisplayData(0));
    ASSERT_NE(skin, nullptr);
    EXPECT_FLOAT_EQ(skin->skinTransform.x, 2);
    EXPECT_FLOAT_EQ(skin->skinTransform.y, 3);
    // A skin without "kX": JSON reads 1.0, binary keeps the record's 0.
    EXPECT_FLOAT_EQ(skin->skinTransform.skewX, binary() ? 0.0f : 1.0f);

    studio::MovementBoneData* b = boneMovement("mid", "m", "b");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->frames.size(), 2);
    EXPECT_EQ(b->getFrame(1)->frameIndex, 6);
    EXPECT_EQ(b->getFrame(1)->duration, 1);
    EXPECT_FLOAT_EQ(b->getFrame(0)->x, 4);
    // Frames of this version are unwrapped by a full turn as in the oldest one; version 1.0 below
    // keeps the plain 3.0.
    EXPECT_NEAR(b->getFrame(0)->skewX, 3.0f - 6.2831855f, 1e-4f);

    studio::TextureData* texture = manager->getTextureData("mid-tex");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->contours.at(0)->vertices[0], engine::Vec2(2, 4));
    // The horizontal pivot also depends on the encoding here, 0.5 from binary and 0 from JSON, so
    // the expected value is chosen per run.
    EXPECT_FLOAT_EQ(texture->pivotX, binary() ? 0.5f : 0.0f);
}

TEST_P(ArmatureJsonBinaryReader, VersionOneNeitherUnwrapsNorReadsTheColourMember)
{
    load("hero_v10.json");
    studio::MovementBoneData* b = boneMovement("v10", "m", "b");
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->getFrame(0)->skewX, 3.0f);
    EXPECT_FALSE(b->getFrame(0)->hasColor);
    // Alpha stays at 255 with hasColor false, whereas the version 1.2 fixture gives its first body
    // frame an alpha of 128.
    EXPECT_EQ(b->getFrame(0)->a, 255);
}

// Without this the TEST_P bodies have no parameters to run with. The order of the values sets the
// index at the end of each test's name: 0 for JSON, 1 for stored and 2 for compressed.
INSTANTIATE_TEST_SUITE_P(Encodings, ArmatureJsonBinaryReader,
                         ::testing::Values(Encoding::Json, Encoding::BinaryStored,
                                           Encoding::BinaryCompressed));

TEST(ArmatureJsonDocument, MarkedAndUnmarkedDocumentsReadAlike)
{
    const std::string body =
        R"({"armature_data":[{"name":"bom","version":1.2,"bone_data":[{"name":"x","x":3}]}]})";
    for (const std::string& text : {body, "\xEF\xBB\xBF" + body})
    {
        studio::LoadContext context;
        // No such file exists; the path only labels the records so that unloadConfigFile can find
        // them.
        context.configFilePath = "bom.json";
        studio::DataReaderHelper::readJsonData(text, context);
        studio::ArmatureData* armature = ArmatureDataManager::getInstance()->getArmatureData("bom");
        ASSERT_NE(armature, nullptr);
        EXPECT_FLOAT_EQ(armature->getBone("x")->x, 3);
        // Unloading inside the loop keeps the record of the unmarked pass from answering the
        // lookup of the marked one.
        ArmatureDataManager::getInstance()->unloadConfigFile("bom.json");
    }
}

TEST(ArmatureJsonDocument, BrokenOrOddlyTypedDocumentsAddNothingHarmful)
{
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    // The singleton may already hold other records, so the test compares counts instead of
    // expecting none.
    const auto before = manager->getArmatureDatas().size();
    // The inputs go wrong one level deeper each time: no text, a cut-off object, an array as the
    // root, a number for an array, elements that aren't objects, and a number in "twEP" deep
    // inside a frame.
    for (const char* text :
         {"", "{", "[1,2,3]", "{\"armature_data\": 5}", "{\"armature_data\": [null, 3, \"x\"]}",
          "{\"animation_data\":[{\"mov_data\":[{\"mov_bone_data\":[{\"frame_data\":[{\"twEP\":7}]}]}]}]}"})
    {
        studio::LoadContext context;
        context.configFilePath = "odd.json";
        studio::DataReaderHelper::readJsonData(text, context);
    }
    // Objects that are not armatures still make (empty) records under the empty name; nothing crashes.
    manager->unloadConfigFile("odd.json");
    EXPECT_EQ(manager->getArmatureDatas().size(), before);

    studio::LoadContext context;
    context.configFilePath = "odd.sbin";
    // Bytes that are no document at all, followed by a null pointer with size zero.
    const unsigned char junk[] = {1, 2, 3};
    studio::DataReaderHelper::readBinaryData(junk, sizeof junk, context);
    studio::DataReaderHelper::readBinaryData(nullptr, 0, context);
    // This one is encoded correctly, but its root is an array where the reader expects an object.
    const std::string array = qxtest::encodeCompactJsonText("[1, 2]", false);
    studio::DataReaderHelper::readBinaryData(reinterpret_cast<const unsigned char*>(array.data()),
                                             array.size(), context);
    manager->unloadConfigFile("odd.sbin");
    EXPECT_EQ(manager->getArmatureDatas().size(), before);
}

TEST(ArmatureBinaryDocument, DisplaysWithoutTheirTypeInSecondPlaceAreDropped)
{
    // The member order matters here: the first display has its type first and its name second, the
    // other the reverse.
    const std::string json = R"({"armature_data":[{"s":"","version":1.2,"name":"pos","bone_data":[
        {"name":"b","display_data":[{"displayType":0,"name":"a.png"},{"name":"ok.png","displayType":0}]}]}]})";
    const std::string bytes = qxtest::encodeCompactJsonText(json, false);
    studio::LoadContext context;
    context.configFilePath = "pos.sbin";
    studio::DataReaderHelper::readBinaryData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                             bytes.size(), context);
    studio::ArmatureData* armature = ArmatureDataManager::getInstance()->getArmatureData("pos");
    ASSERT_NE(armature, nullptr);
    // Only one display is left, so "ok.png" moves from index 1 to index 0.
    ASSERT_EQ(armature->getBone("b")->displays.size(), 1);
    EXPECT_EQ(armature->getBone("b")->getDisplayData(0)->displayName, "ok.png");
    ArmatureDataManager::getInstance()->unloadConfigFile("pos.sbin");
}

// Types past the three kinds make a sprite record that shows nothing and keeps its number; a negative type
// (no kind at all) is read as "none", in JSON as in the binary form.
TEST(ArmatureJsonDocument, DisplayTypesOutsideTheKindsShowNothing)
{
    struct Case
    {
        // Kept as text because it is pasted unquoted into the JSON below.
        const char* type;
        int expected;
    };
    const Case cases[] = {{"0", studio::CS_DISPLAY_SPRITE},
                          {"1", studio::CS_DISPLAY_ARMATURE},
                          {"2", studio::CS_DISPLAY_PARTICLE},
                          {"3", studio::CS_DISPLAY_NONE},
                          {"7", 7},
                          {"-1", studio::CS_DISPLAY_NONE},
                          {"-3", studio::CS_DISPLAY_NONE},
                          {"-2147483648", studio::CS_DISPLAY_NONE}};
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    for (const Case& c : cases)
    {
        const std::string json =
            std::string(R"({"armature_data":[{"s":"","version":1.2,"name":"kinds","bone_data":[
            {"name":"b","display_data":[{"name":"shown.png","displayType":)") +
            c.type + "}]}]}]}";
        for (const bool binary : {false, true})
        {
            // Names the row and the encoding in a failure message, since sixteen passes share the
            // same assertions.
            SCOPED_TRACE(std::string(c.type) + (binary ? " binary" : " JSON"));
            studio::LoadContext context;
            context.configFilePath = binary ? "kinds.sbin" : "kinds.json";
            if (binary)
            {
                const std::string bytes = qxtest::encodeCompactJsonText(json, false);
                studio::DataReaderHelper::readBinaryData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                         bytes.size(), context);
            }
            else
            {
                studio::DataReaderHelper::readJsonData(json, context);
            }
            studio::ArmatureData* armature = manager->getArmatureData("kinds");
            ASSERT_NE(armature, nullptr);
            ASSERT_EQ(armature->getBone("b")->displays.size(), 1);
            const studio::DisplayData* display = armature->getBone("b")->getDisplayData(0);
            EXPECT_EQ(display->displayType, c.expected);
            // Sprite and armature displays keep their name and those that show nothing have an
            // empty one, which relies on the sprite and armature kinds having the lowest values.
            // Particles are left out because their name is resolved as a file path.
            if (c.expected != studio::CS_DISPLAY_PARTICLE)
                EXPECT_EQ(display->displayName, c.expected <= studio::CS_DISPLAY_ARMATURE ? "shown.png" : "");
            // Every pass uses the armature name "kinds", so a record left behind could satisfy the
            // next lookup.
            manager->unloadConfigFile(context.configFilePath);
        }
    }
}

TEST(ArmatureBinaryDocument, ContentScaleAppliesOnlyToArraysAfterIt)
{
    // The scale stands between the arrays: the bone's x of 4 is read before it and stays 4, while
    // the frame's x of 4 comes after it and becomes 4 * 2 = 8.
    const std::string json =
        R"({"armature_data":[{"s":"","version":1.2,"name":"early","bone_data":[{"name":"b","x":4}]}],
        "content_scale":2,
        "texture_data":[],
        "animation_data":[{"name":"early","mov_data":[{"name":"m","dr":2,"mov_bone_data":[{"name":"b","frame_data":[{"x":4,"fi":0}]}]}]}]})";
    const std::string bytes = qxtest::encodeCompactJsonText(json, true);
    studio::LoadContext context;
    context.configFilePath = "early.sbin";
    studio::DataReaderHelper::readBinaryData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                             bytes.size(), context);
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    ASSERT_NE(manager->getArmatureData("early"), nullptr);
    EXPECT_FLOAT_EQ(manager->getArmatureData("early")->getBone("b")->x, 4);
    EXPECT_FLOAT_EQ(
        manager->getAnimationData("early")->getMovement("m")->getBoneMovement("b")->getFrame(0)->x, 8);
    manager->unloadConfigFile("early.sbin");
}

// The skeleton from JSON builds the same bone matrices as the XML figure: data version 1.2 adds the bone's
// own pose to its key frames.
class ArmatureFromJson : public qxtest::HeadlessAppTest
{
};

TEST_F(ArmatureFromJson, BoneMatricesMatchTheHandComputedPose)
{
    qxtest::TemporaryFolder folder;
    ASSERT_TRUE(armaturetest::writeHeroSheet(folder.path()));
    // The JSON is copied beside the sheet because sheets are looked up in the folder of the file
    // that names them.
    ASSERT_TRUE(armaturetest::copyFile(fixtures() + "hero_v12.json", folder.path() + "hero_v12.json"));
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    manager->loadConfigFile(folder.path() + "hero_v12.json");
    studio::Armature* armature = studio::Armature::create("jhero");
    ASSERT_NE(armature, nullptr);
    // The test holds its own reference until the release below, so the armature outlives every
    // check made on it.
    armature->retain();
    const engine::Mat4& body = armature->getBone("body")->getWorldTransform();
    const engine::Mat4& arm = armature->getBone("arm")->getWorldTransform();
    // Elements 12 and 13 hold the translation. The arm stands 40 to the right of the body, 100 +
    // 40 = 140, and its elements 1 and 4 of -1 and 1 are a quarter turn clockwise.
    EXPECT_NEAR(body.m[12], 100, 1e-3f);
    EXPECT_NEAR(body.m[13], 100, 1e-3f);
    EXPECT_NEAR(arm.m[12], 140, 1e-3f);
    EXPECT_NEAR(arm.m[13], 100, 1e-3f);
    EXPECT_NEAR(arm.m[1], -1, 1e-4f);
    EXPECT_NEAR(arm.m[4], 1, 1e-4f);
    // The particle display whose file is missing, and the nested armature that is not loaded, show nothing.
    studio::Bone* armBone = armature->getBone("arm");
    armBone->showDisplay(1, true);
    EXPECT_EQ(armBone->getShownNode(), nullptr);
    armBone->showDisplay(2, true);
    EXPECT_EQ(armBone->getShownNode(), nullptr);
    // Going back to the sprite shows that the two empty displays left the bone usable.
    armBone->showDisplay(0, true);
    EXPECT_NE(armBone->getShownNode(), nullptr);
    armature->release();
    manager->unloadConfigFile(folder.path() + "hero_v12.json");
}

} // namespace
