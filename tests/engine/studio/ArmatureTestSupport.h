/*
 * Shared helpers prepare the armature tests: they make the hero's sprite sheet on disk, build
 * small skeleton records by hand, and set up a running scene with both sheet and skeleton loaded.
 * The scene fixture depends on order, with the engine first, then the sheet, the scene and the
 * configuration file, and its TearDown finishes with the engine.
 */
#pragma once

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/director/Director.h"
#include "engine/platform/Image.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/studio/ArmatureDataManager.h"
#include "engine/studio/ArmatureDatas.h"
#include "support/HeadlessApp.h"

namespace armaturetest
{

// The path ends with a slash, so callers append a bare file name. It is built once, on first use.
inline const std::string& fixtures()
{
    static const std::string path = std::string(QX_TEST_FIXTURES) + "/armature/";
    return path;
}

inline bool copyFile(const std::string& from, const std::string& to)
{
    // A source that can't be opened gives false. So does an empty one, because inserting a buffer
    // that yields no characters sets the output stream's fail bit.
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    return static_cast<bool>(in) && static_cast<bool>(out);
}

// The skins' sheet, made here rather than committed: hero.png is 32 x 8, its left cell ("hero-body.png")
// opaque red and its right cell ("hero-arm.png") blue at half alpha; hero.plist is the fixture.
inline bool writeHeroSheet(const std::string& folder)
{
    const int width = 32;
    const int height = 8;
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // Rows follow each other with four bytes a pixel: x 16 in row 1 starts at byte (1 * 32
            // + 16) * 4 = 192.
            unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            const bool body = x < 16;
            p[0] = body ? 255 : 0;
            p[1] = 0;
            p[2] = body ? 0 : 255;
            p[3] = body ? 255 : 128;
        }
    }
    auto* image = new engine::Image();
    // The steps are chained, so nothing is saved from rejected pixels, and the plist is copied
    // only once its picture exists.
    const bool written =
        image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8) &&
        image->saveToFile(folder + "hero.png", false);
    image->release();
    return written && copyFile(fixtures() + "hero.plist", folder + "hero.plist");
}

// An armature record of bones given as (name, parent) pairs, each with one sprite display, registered with
// the data manager under `configFile`.
inline void registerSkeleton(const std::string& name,
                             const std::vector<std::pair<std::string, std::string>>& bones,
                             const std::string& configFile)
{
    auto* armature = new studio::ArmatureData();
    armature->name = name;
    for (const auto& entry : bones)
    {
        auto* bone = new studio::BoneData();
        bone->name = entry.first;
        // The parent is only a name and isn't looked up here, so a pair may name a later bone, the
        // bone itself or one that doesn't exist. The loop test relies on this.
        bone->parentName = entry.second;
        armature->addBone(bone);
        // Gives up the reference from new; the armature's own keeps the bone alive.
        bone->release();
    }
    studio::ArmatureDataManager::getInstance()->addArmatureData(name, armature, configFile);
    armature->release();
}

// A headless window showing an empty scene, with the hero's sheet loaded and hero_v2.xml in the data
// manager.
class ArmatureSceneTest : public qxtest::HeadlessAppTest
{
protected:
    void SetUp() override
    {
        // The base comes first because the scene and the frame steps below need its app.
        qxtest::HeadlessAppTest::SetUp();
        ASSERT_FALSE(folder.path().empty());
        ASSERT_TRUE(writeHeroSheet(folder.path()));
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(folder.path() + "hero.plist",
                                                                         folder.path() + "hero.png");
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        app->stepFrames(2);
        manager = studio::ArmatureDataManager::getInstance();
        manager->loadConfigFile(fixtures() + "hero_v2.xml");
        ASSERT_NE(manager->getArmatureData("hero"), nullptr);
    }

    void TearDown() override
    {
        // The scene is still null when SetUp stopped at an earlier check.
        if (scene != nullptr)
        {
            scene->removeAllChildren();
        }
        manager->unloadConfigFile(fixtures() + "hero_v2.xml");
        manager->unloadConfigFile(kTestConfig);
        engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(folder.path() + "hero.plist");
        qxtest::HeadlessAppTest::TearDown();
    }

    // Not a file but a label for records registered by hand, so one unload in TearDown drops them
    // together.
    static constexpr const char* kTestConfig = "armature-test-records";

    qxtest::TemporaryFolder folder;
    engine::Scene* scene = nullptr;
    studio::ArmatureDataManager* manager = nullptr;
};

} // namespace armaturetest
