#pragma once

// The story scenes played headless: the game's sheets and layouts from the built resource root, a fresh
// save, the frame clock stepped by hand, and taps and keys through the view's own entry points.

#include "support/GameSaveFixture.h"
#include "support/GameWorldBuilder.h"

#include "engine/controls/ControlButton.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/linux/SdlInput.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/text/Label.h"
#include "game/common/Utility.h"
#include "game/services/CQuoraxSound.h"
#include "game/talk/CTalkWindow.h"
#include "game/talk/CTalkWindowLayer.h"
#include "game/ui/CBaseScene.h"
#include "game/ui/CMessageWindow.h"

#include <SDL.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace storytest
{

// A plain game scene standing for the scenes the story scenes come from and lead to.
class CStandInScene : public CBaseScene
{
public:
    static CStandInScene* create()
    {
        auto* scene = new CStandInScene();
        if (!scene->init())
        {
            delete scene;
            return nullptr;
        }
        scene->autorelease();
        return scene;
    }
};

// What a talk showed, step by step.
struct PlayedTalk
{
    std::vector<std::string> speakers;
    std::vector<std::string> texts;
    std::vector<unsigned> hops; // 1-based steps at whose start the guide began to hop
};

class StorySceneTest : public qxtest::GameSaveTest
{
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    void SetUp() override
    {
        GameSaveTest::SetUp();
        if (HasFatalFailure())
            return;
        engine::FileUtils::getInstance()->setSearchPaths({QX_BUILT_ASSETS});
        for (const char* sheet :
             {"antiAliasAtlas", "characterAtlas", "cockpitAtlas", "objectAtlas", "itemAtlas", "fontAtlas"})
        {
            engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(std::string(sheet) + ".plist");
        }
        seedRandom(2026u);
        input = std::make_unique<engine::SdlInput>(&app->view());
        pool = new engine::AutoreleasePool("story scenes");
        origin = CStandInScene::create();
        engine::Director::getInstance()->runWithScene(origin);
        app->stepFrames(2);
        ASSERT_TRUE(origin->isTransitionAllowed());
    }

    void TearDown() override
    {
        engine::Director::getInstance()->replaceScene(engine::Scene::create());
        app->stepFrames(2);
        delete pool;
        input.reset();
        qxtest::uninstallWorld();
        GameSaveTest::TearDown();
    }

    double now() const { return frames * kFrame; }

    void step(int count = 1)
    {
        app->stepFrames(count, kFrame);
        frames += count;
    }

    // Steps frames until the condition holds; false when it did not within `seconds`.
    template <class F> bool stepUntil(F condition, double seconds)
    {
        for (int i = 0; i < static_cast<int>(seconds / kFrame) + 1; ++i)
        {
            if (condition())
                return true;
            step();
        }
        return condition();
    }

    static engine::Scene* running() { return engine::Director::getInstance()->getRunningScene(); }

    // The first child of that class on the running scene.
    template <class T> static T* find()
    {
        engine::Scene* scene = running();
        if (scene == nullptr)
            return nullptr;
        for (engine::Node* child : scene->getChildren())
        {
            if (auto* found = dynamic_cast<T*>(child))
                return found;
        }
        return nullptr;
    }

    // A tap at a point of the design space (the surface is the design size: one pixel a point).
    void tapAt(const engine::Vec2& point)
    {
        const float x = point.x;
        const float y = 960.0f - point.y;
        app->touchesBegan({{1, x, y}});
        app->touchesEnded({{1, x, y}});
    }

    void tapNode(engine::Node* node)
    {
        const engine::Size size = node->getContentSize();
        tapAt(node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)));
    }

    void sdlText(const char* text)
    {
        SDL_Event event;
        std::memset(&event, 0, sizeof(event));
        event.type = SDL_TEXTINPUT;
        std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
        input->handleEvent(event, 640, 960);
    }

    void sdlKey(SDL_Keycode key)
    {
        SDL_Event event;
        std::memset(&event, 0, sizeof(event));
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        input->handleEvent(event, 640, 960);
    }

    // Plays the talk window open on the running scene to its end, pressing its next button once each step
    // has been typed out and has stood for a moment; `guide` is watched for hops.
    PlayedTalk playTalk(engine::Node* guide)
    {
        PlayedTalk played;
        CTalkWindow* window = find<CTalkWindow>();
        EXPECT_NE(window, nullptr) << "no talk window at " << now() << " s";
        if (window == nullptr)
            return played;
        window->retain();
        unsigned seen = 0;
        double stepStart = now();
        for (int i = 0; i < 60 * 120 && window->getParent() != nullptr; ++i)
        {
            if (window->getNextStepIndex() > seen)
            {
                seen = window->getNextStepIndex();
                stepStart = now();
                played.speakers.push_back(window->getLayer()->mpNameLabel->getString());
                played.texts.push_back(window->getLayer()->getText());
                if (guide != nullptr && guide->getNumberOfRunningActions() > 0)
                    played.hops.push_back(seen);
            }
            if (window->getState() == CTalkWindow::State::Waiting && now() - stepStart > 0.6)
            {
                tapNode(window->getLayer()->mpNextButton);
                stepStart = now() + 10.0;
            }
            step();
        }
        EXPECT_EQ(window->getParent(), nullptr) << "the talk did not end";
        window->release();
        return played;
    }

    // Waits for the next talk window and plays it.
    PlayedTalk waitAndPlayTalk(engine::Node* guide, double seconds = 5.0)
    {
        EXPECT_TRUE(stepUntil([] { return find<CTalkWindow>() != nullptr; }, seconds));
        return playTalk(guide);
    }

    // "女神" G, "拉米" R, "？？？" Q, "大家" V, anything else '?'.
    static std::string letters(const std::vector<std::string>& speakers)
    {
        std::string out;
        for (const std::string& s : speakers)
            out += s == "女神" ? 'G' : s == "拉米" ? 'R' : s == "？？？" ? 'Q' : s == "大家" ? 'V' : '?';
        return out;
    }

    std::unique_ptr<engine::SdlInput> input;
    engine::AutoreleasePool* pool = nullptr;
    CStandInScene* origin = nullptr;
    int frames = 0;
};

} // namespace storytest
