#pragma once

#include "engine/core/EventListenerTouch.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/data/CMapData.h"
#include "game/field/IMapSceneCallbacks.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/ui/CBaseScene.h"
#include "game/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace maptest
{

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

    void onStaminaCostPopPushed(CostPopKind kind) override
    {
        costKinds.push_back(kind);
        if (onCost)
        {
            onCost();
        }
    }
    void onIconPopPushed(IconPopKind kind, const CMapData& cell) override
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

    std::vector<CostPopKind> costKinds;
    std::vector<IconPopKind> iconKinds;
    std::vector<uint32_t> iconCells;
    std::vector<unsigned> orderIds;
    std::vector<CCharacter*> orderCharacters;
    int characterUpdates = 0;
    int snapshots = 0;
    int fieldBegan = 0;
    int fieldMoved = 0;
    int fieldEnded = 0;
    std::function<void()> onCost;
    std::function<void()> onIcon;
    std::function<void()> onUpdateCharacters;
};

// The shared game-UI fixture (fresh save, built resources, recorded sound) with the item sheet loaded too, and
// a running stand-in map scene. Positions are design points (640 x 960, origin bottom left).
class MapUiTest : public uitest::UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        if (HasFatalFailure())
            return;
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("itemAtlas.plist");
    }

    // Runs a new stand-in scene (replacing any running one) and lets it enter.
    MapSceneStandIn* runScene(bool withCockpit = false)
    {
        MapSceneStandIn* scene = MapSceneStandIn::create(withCockpit);
        run(scene);
        return scene;
    }

    static CSavedataUtility* save() { return CSavedataUtility::sharedInstance(); }
    void move(float x, float y) { app->touchesMoved({at(x, y)}); }
};

// Pops as the field holds them: in a container drawn at scale 4, each pop at 0.25, its origin (the tip of its
// tail) at (kPopX, kPopY) on the screen, the stand-in map scene given.
class MapPopFixture : public MapUiTest
{
protected:
    static constexpr float kPopX = 320.0f;
    static constexpr float kPopY = 400.0f;

    void SetUp() override
    {
        MapUiTest::SetUp();
        if (HasFatalFailure())
            return;
        scene = runScene();
        field = engine::Node::create();
        field->setScale(4.0f);
        scene->addChild(field, 1);
    }

    template <class Pop> Pop* place(Pop* pop)
    {
        EXPECT_NE(pop, nullptr);
        pop->setScale(0.25f);
        pop->setPosition(kPopX / 4.0f, kPopY / 4.0f);
        pop->setMapScene(scene);
        field->addChild(pop, 12);
        return pop;
    }

    MapSceneStandIn* scene = nullptr;
    engine::Node* field = nullptr;
};

} // namespace maptest
