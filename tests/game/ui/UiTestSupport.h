#pragma once

#include "engine/controls/ControlButton.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/text/Label.h"
#include "game/data/CDatabase.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/services/AdBridge.h"
#include "game/services/CQuoraxSound.h"
#include "game/ui/CBaseScene.h"
#include "game/ui/CInstantMessageWindow.h"
#include "game/ui/CMessageWindow.h"
#include "support/GameReading.h"
#include "support/GameSaveFixture.h"

#include <string>
#include <vector>

namespace uitest
{

// The game's sound with the effects and music it would play recorded (nothing reaches OpenAL).
class RecordingSound : public CQuoraxSound
{
public:
    void playBGMFile(const char* file, bool loop) override
    {
        music.push_back(std::string(file) + (loop ? " loop" : " once"));
    }
    bool isBGMPlaying() override { return false; }
    unsigned playSEFile(const char* file, bool, float) override
    {
        effects.push_back(file);
        return ++nextId;
    }
    void stopSE(unsigned) override {}

    // How many times the effect was played.
    int count(SoundEffect id) const
    {
        int n = 0;
        for (const std::string& file : effects)
        {
            n += file == CQuoraxSound::getSEFile(id) ? 1 : 0;
        }
        return n;
    }
    // The same by the effect's place in the table.
    int count(unsigned id) const { return count(SoundEffect(id)); }

    std::vector<std::string> effects;
    std::vector<std::string> music;
    unsigned nextId = 0;
};

// The ad calls the game makes, in order.
class RecordingAds : public CAdService
{
public:
    void showBanner() override { calls.push_back("banner"); }
    void dismissBanner() override { calls.push_back("banner off"); }
    void showRect(float x, float y) override
    {
        calls.push_back("rect " + std::to_string(static_cast<int>(x)) + " " +
                        std::to_string(static_cast<int>(y)));
    }
    void dismissRect() override { calls.push_back("rect off"); }
    void showIcon() override { calls.push_back("icon"); }
    void dismissIcon() override { calls.push_back("icon off"); }
    void showPopup() override { calls.push_back("popup"); }
    void resetPopup() override { calls.push_back("popup reset"); }

    bool has(const std::string& call) const
    {
        for (const std::string& c : calls)
        {
            if (c == call)
                return true;
        }
        return false;
    }

    std::vector<std::string> calls;
};

// A game scene with no HUD and no flags of its own.
class TestScene : public CBaseScene
{
public:
    static TestScene* create()
    {
        auto* scene = new TestScene();
        if (!scene->init())
        {
            delete scene;
            return nullptr;
        }
        scene->autorelease();
        return scene;
    }
};

// The game's save in a fresh state, the built resource root with the interface sheets loaded, and a running
// scene. Positions are design points (the window is 640 x 960 points, origin bottom left).
class UiTest : public qxtest::GameSaveTest
{
protected:
    void SetUp() override
    {
        GameSaveTest::SetUp();
        if (HasFatalFailure())
            return;
        engine::FileUtils* files = engine::FileUtils::getInstance();
        savedPaths = files->getSearchPaths();
        files->setSearchPaths(searchPaths());
        files->purgeCachedEntries();
        for (const char* sheet : {"cockpitAtlas.plist", "characterAtlas.plist"})
        {
            engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
        }
        savedSound = TSingleton<CQuoraxSound>::mpInstance;
        sound = new RecordingSound();
        TSingleton<CQuoraxSound>::mpInstance = sound;
        setAdService(&ads);
    }

    void TearDown() override
    {
        setAdService(nullptr);
        if (sound != nullptr)
        {
            TSingleton<CQuoraxSound>::mpInstance = savedSound;
            sound->release();
        }
        engine::FileUtils::getInstance()->setSearchPaths(savedPaths);
        engine::FileUtils::getInstance()->purgeCachedEntries();
        GameSaveTest::TearDown();
    }

    virtual std::vector<std::string> searchPaths() const { return {QX_BUILT_ASSETS}; }

    // Runs a new test scene and returns it.
    TestScene* runTestScene()
    {
        TestScene* scene = TestScene::create();
        run(scene);
        return scene;
    }

    static void setAds(bool on) { CSavedataUtility::sharedSavedataConfig()->setAd(on); }

    // The game's nine maps with the sheets their cells draw from, and a new game's save on them (starting
    // abilities, no ads). Callers check HasFatalFailure.
    static void startNewGameOnTheGameMaps()
    {
        for (const char* sheet : {"objectAtlas.plist", "itemAtlas.plist", "antiAliasAtlas.plist"})
        {
            engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
        }
        ASSERT_EQ(CDatabase::sharedInstance()->loadGameMaps(), 9u);
        CSavedataUtility* save = CSavedataUtility::sharedInstance();
        save->createParts();
        save->load();
        save->grantStartingAbilities();
        setAds(false);
    }
    // The running scene goes before the maps its cells point into.
    void leaveTheGameMaps()
    {
        if (engine::Director::getInstance()->getRunningScene() != nullptr)
        {
            runTestScene();
        }
        CDatabase::sharedInstance()->loadMaps([](unsigned) { return false; }, nullptr);
    }

    void frames(int count) { app->stepFrames(count); }
    // Frames of 1/60 s covering the seconds given (and one more).
    void wait(float seconds) { app->stepFrames(static_cast<int>(seconds * 60.0f) + 1); }

    static EAGLTouch at(float x, float y) { return EAGLTouch{7, x, 960.0f - y}; }
    void down(float x, float y) { app->touchesBegan({at(x, y)}); }
    void up(float x, float y) { app->touchesEnded({at(x, y)}); }
    void tap(float x, float y)
    {
        down(x, y);
        up(x, y);
    }

    std::vector<std::string> savedPaths;
    RecordingSound* sound = nullptr;
    CQuoraxSound* savedSound = nullptr;
    RecordingAds ads;
};

// Every node of type T under node (node included), in visiting order of the child lists.
template <class T> void collect(engine::Node* node, std::vector<T*>& out)
{
    if (auto* found = dynamic_cast<T*>(node))
    {
        out.push_back(found);
    }
    for (engine::Node* child : node->getChildren())
    {
        collect(child, out);
    }
}

// The texts of the toasts standing in the running scene, in visiting order.
inline std::vector<std::string> toasts()
{
    std::vector<CInstantMessageWindow*> found;
    collect(engine::Director::getInstance()->getRunningScene(), found);
    std::vector<std::string> texts;
    for (CInstantMessageWindow* toast : found)
        texts.push_back(toast->getLabel()->getString());
    return texts;
}

using qxtest::readersNextTap;

} // namespace uitest
