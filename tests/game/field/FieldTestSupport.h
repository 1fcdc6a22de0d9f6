#pragma once

#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/field/CMapSceneCallbacks.h"
#include "support/GameSaveFixture.h"

namespace qxtest
{

// A map scene stand-in for tests that do not look at what the pops report.
class SilentPopCallbacks : public CMapSceneCallbacks
{
public:
    void onStaminaCostPopPushed(CostPopKind) override {}
    void onIconPopPushed(IconPopKind, const CMapData&) override {}
    void onOrderPopPushed(unsigned, CCharacter*) override {}
    void updateMapCharacters() override {}
};

// The game's save at its defaults, the built resources with the sprite sheets loaded, a design of 640 x 960
// and a running scene that touches reach. What a test adds to the scene leaves with the test.
class RunningSceneTest : public GameSaveTest
{
protected:
    void SetUp() override
    {
        GameSaveTest::SetUp();
        if (HasFatalFailure())
            return;
        app->setDesignResolution(640.0f, 960.0f, engine::ResolutionPolicy::FIXED_WIDTH);
        engine::FileUtils::getInstance()->setSearchPaths({QX_BUILT_ASSETS});
        for (const char* sheet :
             {"cockpitAtlas.plist", "objectAtlas.plist", "itemAtlas.plist", "antiAliasAtlas.plist"})
            engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        // The scene takes over at the next frame; touches reach it after that.
        app->stepFrames(2);
    }

    void TearDown() override
    {
        // Nodes left in the scene must not call the test's stand-ins after the test.
        if (scene)
            scene->removeAllChildren();
        GameSaveTest::TearDown();
    }

    engine::Scene* scene = nullptr;
};

} // namespace qxtest
