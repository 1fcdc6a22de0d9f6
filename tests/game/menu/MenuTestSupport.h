#pragma once

// A game scene with its HUD, on the headless application, for driving the HUD's menus and windows through the
// real touch path: the built resource root, the six sprite sheets, a world of nine maps, a fresh save with a
// fixed clock, and recorders for tutorial talks and title checks.

#include "engine/core/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/app/AppDelegate.h"
#include "game/hud/CCockpit.h"
#include "game/hud/CCockpitItem.h"
#include "game/hud/CCockpitLayer.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/SavedataServices.h"
#include "game/ui/CBaseScene.h"
#include "support/GameWorldBuilder.h"
#include "support/HeadlessApp.h"
#include "support/NodeBounds.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

namespace menutest
{

// A temple-like scene: it carries the HUD and records its hooks.
class HudScene : public CBaseScene
{
public:
    static HudScene* create()
    {
        auto* scene = new (std::nothrow) HudScene();
        if (scene == nullptr || !scene->init())
        {
            delete scene;
            return nullptr;
        }
        scene->autorelease();
        return scene;
    }
    bool init() override
    {
        if (!CBaseScene::init())
        {
            return false;
        }
        setHasCockpit(true);
        return true;
    }
    // The HUD in temple mode, as the temple sets it.
    void onEnter() override
    {
        CBaseScene::onEnter();
        if (getCockpit() != nullptr)
        {
            getCockpit()->setMode(CCockpit::kModeTemple);
        }
    }
    void onAdRemoved() override
    {
        ++adRemovedCount;
        CBaseScene::onAdRemoved();
    }
    void onUpgradeUnlocked(bool tableChanged) override { upgradesUnlocked.push_back(tableChanged); }

    int adRemovedCount = 0;
    std::vector<bool> upgradesUnlocked;
};

// What the rules send outside the save data.
class Recorders : public ITutorialTalkPresenter, public IAchievementChecker
{
public:
    void showTutorialTalk(unsigned talkId, unsigned /*characterId*/, bool /*fadeVisible*/,
                          std::function<void()> /*onClosed*/) override
    {
        talks.push_back(talkId);
    }
    void checkAchievements(AchievementCondition condition) override { achievementKinds.push_back(condition); }

    std::vector<unsigned> talks;
    std::vector<AchievementCondition> achievementKinds;
};

class MenuTest : public qxtest::HeadlessAppTest
{
protected:
    // 2026-12-14 12:00 UTC.
    static constexpr uint32_t kNow = 1797249600u;
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override
    {
        HeadlessAppTest::SetUp();
        if (HasFatalFailure())
            return;
        AppDelegate::setUpView(&app->glView());
        AppDelegate::setUpLinks();
        engine::FileUtils* files = engine::FileUtils::getInstance();
        savedPaths = files->getSearchPaths();
        files->setSearchPaths({QX_BUILT_ASSETS});
        files->purgeCachedEntries();
        for (const char* sheet :
             {"antiAliasAtlas", "characterAtlas", "cockpitAtlas", "objectAtlas", "itemAtlas", "fontAtlas"})
        {
            engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(std::string(sheet) + ".plist");
        }
        ASSERT_TRUE(qxtest::installWorld(9, [this](qxtest::MapBuilder& map) { buildMap(map); }));
        engine::UserDefault::destroyInstance();
        engine::MessageBoxLog::clear();
        CSavedataUtility::setTimeSource([] { return kNow; });
        CSavedataUtility::setTutorialTalkPresenter(&recorders);
        CSavedataUtility::setAchievementChecker(&recorders);
        CSavedataUtility* save = TSingleton<CSavedataUtility>::getInstance();
        save->createParts();
        save->load();
        prepareSave();

        scene = HudScene::create();
        ASSERT_NE(scene, nullptr);
        engine::Director::getInstance()->runWithScene(scene);
        step(2);
        cockpit = scene->getCockpit();
        ASSERT_NE(cockpit, nullptr) << "the scene made no HUD";
    }

    void TearDown() override
    {
        if (scene != nullptr)
        {
            scene->removeAllChildren();
            step(1);
        }
        CSavedataUtility::setTimeSource(nullptr);
        CSavedataUtility::setTutorialTalkPresenter(nullptr);
        CSavedataUtility::setAchievementChecker(nullptr);
        qxtest::uninstallWorld();
        engine::UserDefault::destroyInstance();
        engine::PlatformSettings::reset();
        engine::FileUtils::getInstance()->setSearchPaths(savedPaths);
        engine::FileUtils::getInstance()->purgeCachedEntries();
        HeadlessAppTest::TearDown();
    }

    // Each test's world: maps 1 to 9 of land; override to place objects.
    virtual void buildMap(qxtest::MapBuilder& /*map*/) {}
    // Changes to the save before the scene is built.
    virtual void prepareSave() {}

    void step(int frames, float seconds = kFrame) { app->stepFrames(frames, seconds); }
    // Seconds of frames.
    void wait(float seconds)
    {
        const int frames = static_cast<int>(seconds / kFrame + 0.5f);
        step(frames > 0 ? frames : 1);
    }

    // A tap at a design point (the surface is the design size, y up).
    void touchDown(const engine::Vec2& point, intptr_t id = 1)
    {
        app->touchesBegan({EAGLTouch{id, point.x, 960.0f - point.y}});
    }
    void touchMove(const engine::Vec2& point, intptr_t id = 1)
    {
        app->touchesMoved({EAGLTouch{id, point.x, 960.0f - point.y}});
    }
    void touchUp(const engine::Vec2& point, intptr_t id = 1)
    {
        app->touchesEnded({EAGLTouch{id, point.x, 960.0f - point.y}});
    }
    void tap(const engine::Vec2& point)
    {
        touchDown(point);
        step(1);
        touchUp(point);
        step(1);
    }
    // A tap on the middle of a node.
    void tapNode(engine::Node* node)
    {
        ASSERT_NE(node, nullptr);
        const engine::Size size = node->getContentSize();
        tap(node->convertToWorldSpace(engine::Vec2(size.width * 0.5f, size.height * 0.5f)));
    }

    // Opens a menu through the HUD, as the main menu does, and waits for its slide-in.
    void openMenu(CCockpitItem* menu)
    {
        ASSERT_NE(menu, nullptr);
        cockpit->showItem(menu, true);
        wait(0.3f);
    }

    CSavedataUtility* save() { return CSavedataUtility::sharedInstance(); }

    std::vector<std::string> savedPaths;
    Recorders recorders;
    HudScene* scene = nullptr;
    CCockpit* cockpit = nullptr;
};

// The node and every node above it are visible.
inline bool isShown(engine::Node* node)
{
    for (engine::Node* n = node; n != nullptr; n = n->getParent())
    {
        if (!n->isVisible())
        {
            return false;
        }
    }
    return true;
}

// The first node under `root` of type T that passes `match`, depth first.
template <class T> T* findNode(engine::Node* root, const std::function<bool(T*)>& match = nullptr)
{
    if (root == nullptr)
    {
        return nullptr;
    }
    if (auto* node = dynamic_cast<T*>(root))
    {
        if (!match || match(node))
        {
            return node;
        }
    }
    for (engine::Node* child : root->getChildren())
    {
        if (T* found = findNode<T>(child, match))
        {
            return found;
        }
    }
    return nullptr;
}

// Whether the sprite shows the cached frame of that name (frames are copied into sprites, so compare the
// texture and its rectangle).
inline ::testing::AssertionResult showsFrame(engine::Sprite* sprite, const std::string& name)
{
    if (sprite == nullptr)
    {
        return ::testing::AssertionFailure() << "no sprite";
    }
    engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (frame == nullptr)
    {
        return ::testing::AssertionFailure() << name << " is not cached";
    }
    if (sprite->getTexture() == frame->getTexture() && sprite->getTextureRect().equals(frame->getRect()))
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the sprite does not show " << name;
}

// A page opened over the HUD (its first nine-slice panel) stands between the HUD's bottom bar and the
// banner's strip at the top.
inline void expectPageBetweenHudAndBanner(engine::Node* window, CCockpit* cockpit)
{
    ASSERT_NE(window, nullptr);
    auto* panel = findNode<engine::ui::Scale9Sprite>(window);
    ASSERT_NE(panel, nullptr);
    const engine::Rect page = qxtest::worldBounds(panel);
    CCockpitLayer* hud = cockpit->getLayer();
    for (engine::Node* bar : {hud->mpBottomBarNode, hud->mpBottomButtonNode})
    {
        EXPECT_FALSE(qxtest::overlap(page, qxtest::worldBounds(bar))) << page.getMinY();
    }
    EXPECT_LE(page.getMaxY(), 960.0f - 100.0f) << "the banner's strip stays free";
}

} // namespace menutest
