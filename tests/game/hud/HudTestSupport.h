/*
 * Gives the HUD tests a scene, a menu and a fixture that record the HUD's calls and do little
 * else. HudTest starts a HudScene, which asks its base class for a cockpit during init and passes
 * it the chosen mode on entering. From then on the cockpit's callbacks end up as short texts in
 * the scene's event list, while a TestMenu shown in it notes whether it came and went with
 * animation. Tests compare these records in order and clear the list between steps.
 */
#pragma once

#include "../ui/UiTestSupport.h"

#include "engine/core/EventListenerTouch.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/Touch.h"
#include "engine/scene/Layer.h"
#include "engine/text/Label.h"
#include "game/hud/CCockpit.h"
#include "game/hud/CCockpitItem.h"
#include "game/hud/CCockpitLayer.h"
#include "game/savedata/CSavedataUser.h"

#include <string>
#include <vector>

namespace hudtest
{

// Allocates, runs init and autoreleases, as the game's factories do; null when init fails.
template <class T> T* createNode(T* node)
{
    if (!node->init())
    {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

// A game scene with a HUD that records what the HUD tells it.
class HudScene : public CBaseScene
{
public:
    static HudScene* create(unsigned mode)
    {
        auto* scene = new HudScene();
        // Set ahead of init and long before the scene is entered, since onEnter is where the mode
        // is read.
        scene->mMode = mode;
        return createNode(scene);
    }
    bool init() override
    {
        if (!CBaseScene::init())
            return false;
        setHasCockpit(true);
        return true;
    }
    void onEnter() override
    {
        CBaseScene::onEnter();
        if (getCockpit() != nullptr)
            getCockpit()->setMode(mMode);
    }
    void onCockpitButtonPushed(unsigned kind) override { events.push_back("button " + std::to_string(kind)); }
    void onCockpitMenuOpened() override { events.push_back("opened"); }
    void onCockpitMenuClosed(unsigned animated) override
    {
        events.push_back("closed " + std::to_string(animated));
    }

    std::vector<std::string> events;

private:
    unsigned mMode = CCockpit::kModeTemple;
};

// A menu as the menu issues build them, without a layout file: a 400 x 400 frame in the middle of the screen
// that takes the touches inside it, so only touches outside reach the backdrop.
class TestMenu : public CCockpitItem
{
public:
    static TestMenu* create() { return createNode(new TestMenu()); }
    bool init() override
    {
        if (!CCockpitItem::init())
            return false;
        frame = engine::LayerColor::create(engine::Color4B(255, 255, 255, 255), 400.0f, 400.0f);
        // The frame spans x from 120 to 520 and y from 280 to 680, which is the middle of a 640 x
        // 960 screen.
        frame->setPosition(120.0f, 280.0f);
        getContentLayer()->addChild(frame);
        auto* listener = engine::EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [this](engine::Touch* touch, engine::Event*)
        {
            const engine::Vec2 p = frame->convertTouchToNodeSpace(touch);
            return p.x >= 0 && p.y >= 0 && p.x <= 400.0f && p.y <= 400.0f;
        };
        frame->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, frame);
        return true;
    }
    unsigned getLeftButtonKind() const override { return CCockpit::kButtonClose; }
    // The value 0 asks for no change, so the right button keeps the kind it had before the menu
    // opened.
    unsigned getRightButtonKind() const override { return 0; }
    void onShow(bool animated) override { shows.push_back(animated); }
    void onDismiss(bool animated) override { dismisses.push_back(animated); }

    engine::LayerColor* frame = nullptr;
    std::vector<bool> shows;
    std::vector<bool> dismisses;
};

class HudTest : public uitest::UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // A fatal failure in the base SetUp only ends that function, so it is checked here before
        // the save is used.
        if (HasFatalFailure())
            return;
        // Full stamina means no recovery time is running unless a test lowers it.
        user()->setStaminaMax(30);
        user()->setStamina(30);
    }

    HudScene* runHudScene(unsigned mode = CCockpit::kModeTemple)
    {
        HudScene* scene = HudScene::create(mode);
        run(scene);
        return scene;
    }

    static CSavedataUser* user() { return CSavedataUtility::sharedSavedataUser(); }
    // A label that is not bound gives a readable mismatch instead of a crash.
    static std::string text(engine::Label* label) { return label != nullptr ? label->getString() : "(none)"; }
};

} // namespace hudtest
