#pragma once

#include "engine/core/EventListenerTouch.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/CQuoraxSound.h"
#include "game/data/CMapData.h"
#include "game/map/IMapSceneCallbacks.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/ui/CBaseScene.h"
#include "support/GameSaveFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace maptest
{

// The game's sound with the effects it would play recorded (nothing reaches OpenAL).
class RecordingSound : public CQuoraxSound
{
public:
    void playBGMFile(const char*, bool) override {}
    bool isBGMPlaying() override { return false; }
    unsigned playSEFile(const char* file, bool, float) override
    {
        effects.push_back(file);
        return static_cast<unsigned>(effects.size());
    }
    void stopSE(unsigned) override {}

    // How many times the effect of that id was played.
    int count(unsigned id) const
    {
        int n = 0;
        for (const std::string& file : effects)
        {
            n += file == CQuoraxSound::getSEFile(id) ? 1 : 0;
        }
        return n;
    }

    std::vector<std::string> effects;
};

// Stands for the map scene: a game scene (with the HUD when asked) that records what the pops call back, with
// an all-at-once listener that stands for the field map and records the touches that reach it.
class MapSceneStandIn : public CBaseScene, public IMapSceneCallbacks
{
public:
    static MapSceneStandIn* create(bool withCockpit)
    {
        auto* scene = new MapSceneStandIn();
        if (!scene->init())
        {
            delete scene;
            return nullptr;
        }
        scene->setHasCockpit(withCockpit);
        scene->autorelease();
        return scene;
    }

    bool init() override
    {
        if (!CBaseScene::init())
        {
            return false;
        }
        auto* field = engine::EventListenerTouchAllAtOnce::create();
        field->onTouchesBegan = [this](const std::vector<engine::Touch*>& touches, engine::Event*) {
            fieldBegan += static_cast<int>(touches.size());
        };
        field->onTouchesMoved = [this](const std::vector<engine::Touch*>& touches, engine::Event*) {
            fieldMoved += static_cast<int>(touches.size());
        };
        field->onTouchesEnded = [this](const std::vector<engine::Touch*>& touches, engine::Event*) {
            fieldEnded += static_cast<int>(touches.size());
        };
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(field, this);
        return true;
    }

    void onStaminaCostPopPushed(unsigned kind) override { costKinds.push_back(kind); }
    void onIconPopPushed(unsigned kind, const CMapData& cell) override
    {
        iconKinds.push_back(kind);
        iconCells.push_back(cell.id);
        if (onIcon)
        {
            onIcon();
        }
    }
    void onOrderPopPushed(unsigned orderId, CCharacter* character) override
    {
        orderIds.push_back(orderId);
        orderCharacters.push_back(character);
    }
    void updateMapCharacters() override
    {
        ++characterUpdates;
        if (onUpdateCharacters)
        {
            onUpdateCharacters();
        }
    }
    void onSnapshot() override { ++snapshots; }

    std::vector<unsigned> costKinds;
    std::vector<unsigned> iconKinds;
    std::vector<uint32_t> iconCells;
    std::vector<unsigned> orderIds;
    std::vector<CCharacter*> orderCharacters;
    int characterUpdates = 0;
    int snapshots = 0;
    int fieldBegan = 0;
    int fieldMoved = 0;
    int fieldEnded = 0;
    std::function<void()> onIcon;
    std::function<void()> onUpdateCharacters;
};

// The game's save in a fresh state, the built resource root with the sheets loaded, the sound recorded and a
// running stand-in map scene. Positions are design points (640 x 960, origin bottom left).
class MapUiTest : public qxtest::GameSaveTest
{
protected:
    void SetUp() override
    {
        GameSaveTest::SetUp();
        if (HasFatalFailure())
            return;
        engine::FileUtils* files = engine::FileUtils::getInstance();
        savedPaths = files->getSearchPaths();
        files->setSearchPaths({QX_BUILT_ASSETS});
        files->purgeCachedEntries();
        for (const char* sheet : {"cockpitAtlas.plist", "characterAtlas.plist", "itemAtlas.plist"})
        {
            engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
        }
        savedSound = TSingleton<CQuoraxSound>::mpInstance;
        sound = new RecordingSound();
        TSingleton<CQuoraxSound>::mpInstance = sound;
    }

    void TearDown() override
    {
        if (sound != nullptr)
        {
            TSingleton<CQuoraxSound>::mpInstance = savedSound;
            sound->release();
        }
        engine::FileUtils::getInstance()->setSearchPaths(savedPaths);
        engine::FileUtils::getInstance()->purgeCachedEntries();
        GameSaveTest::TearDown();
    }

    // Runs a new stand-in scene (replacing any running one) and lets it enter.
    MapSceneStandIn* runScene(bool withCockpit = false)
    {
        MapSceneStandIn* scene = MapSceneStandIn::create(withCockpit);
        engine::Director* director = engine::Director::getInstance();
        if (director->getRunningScene() == nullptr)
        {
            director->runWithScene(scene);
        }
        else
        {
            director->replaceScene(scene);
        }
        app->stepFrames(2);
        return scene;
    }

    static CSavedataUtility* save() { return CSavedataUtility::sharedInstance(); }

    void frames(int count) { app->stepFrames(count); }
    // Frames of 1/60 s covering the seconds given (and one more).
    void wait(float seconds) { app->stepFrames(static_cast<int>(seconds * 60.0f) + 1); }

    static EAGLTouch at(float x, float y) { return EAGLTouch{7, x, 960.0f - y}; }
    void down(float x, float y) { app->touchesBegan({at(x, y)}); }
    void move(float x, float y) { app->touchesMoved({at(x, y)}); }
    void up(float x, float y) { app->touchesEnded({at(x, y)}); }
    void tap(float x, float y)
    {
        down(x, y);
        up(x, y);
    }

    std::vector<std::string> savedPaths;
    RecordingSound* sound = nullptr;
    CQuoraxSound* savedSound = nullptr;
};

} // namespace maptest
