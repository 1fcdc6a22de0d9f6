#pragma once

// A player of the game for the playthrough chapters: reads every talk and message, gives a name when asked,
// taps the map's cells (dragging the map to bring them into view), rests when tired; a game clock that moves
// on only when the player waits. Touches go through the view only.
#include "SceneTestSupport.h"

#include "engine/controls/ControlButton.h"
#include "engine/platform/linux/SdlInput.h"
#include "engine/widgets/EditBox.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseGameParameter.h"
#include "game/data/CDatabaseMap.h"
#include "game/data/CDatabaseVillage.h"
#include "game/field/CFieldMap.h"
#include "game/hud/CCockpit.h"
#include "game/hud/CCockpitLayer.h"
#include "game/map/CMapScene.h"
#include "game/map/CNewComboWindow.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/scene/CTitleScene.h"
#include "game/story/CNameEntryScene.h"
#include "game/story/CNameEntryWindow.h"
#include "game/story/COpeningScene.h"
#include "game/story/CStoryScene.h"
#include "game/talk/CTalkWindow.h"
#include "game/talk/CTalkWindowLayer.h"
#include "game/temple/CTempleScene.h"
#include "game/ui/CBaseScene.h"
#include "game/ui/CLevelUpWindow.h"
#include "game/ui/CMessageWindow.h"
#include "game/ui/UiTestSupport.h"
#include "support/GameReading.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace scenetest
{

class Playthrough : public GameRunTest
{
protected:
    using GameRunTest::GameRunTest;

    // While the player only reads and waits, frames come 1/30 s apart.
    static constexpr double kReadStep = 1.0 / 30.0;

    void SetUp() override
    {
        GameRunTest::SetUp();
        // The game's clock: now, moved on only when the player waits.
        clock = getUnixTime();
        CSavedataUtility::setTimeSource([this] { return clock; });
    }
    void TearDown() override
    {
        GameRunTest::TearDown();
        CSavedataUtility::setTimeSource(nullptr);
    }

    // The player puts the game away for `seconds` and comes back.
    void awayFor(uint32_t seconds)
    {
        AppDelegate* application = static_cast<AppDelegate*>(engine::Application::getInstance());
        application->applicationDidEnterBackground();
        app->stepFrames(1, kStep);
        clock += seconds;
        application->applicationWillEnterForeground();
        app->stepFrames(2, kStep);
    }

    uint32_t clock = 0;

    // Seconds since the test began (to see where a chapter spends its time).
    double elapsed() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    template <class T> T* reachReady()
    {
        if (!reach<T>() || !stepUntil([] { return running<T>()->isTransitionAllowed(); }))
            return nullptr;
        return running<T>();
    }

    // Taps a button of a layout where it shows.
    void tapNode(engine::Node* node)
    {
        const engine::Vec2 at = qxtest::tapPointOf(node);
        tap(at.x, at.y);
    }

    // Keys and text as the window's input brings them.
    void typeText(const char* text)
    {
        engine::SdlInput input(&app->view());
        SDL_Event event;
        std::memset(&event, 0, sizeof(event));
        event.type = SDL_TEXTINPUT;
        std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
        input.handleEvent(event, 640, 960);
    }
    void pressKey(SDL_Keycode key)
    {
        engine::SdlInput input(&app->view());
        SDL_Event event;
        std::memset(&event, 0, sizeof(event));
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        input.handleEvent(event, 640, 960);
    }

    template <class T> static T* shownInRunning() { return qxtest::shownInRunning<T>(); }

    // Plays on as a player reading every line would, until `done`: talks go on with their next button once
    // typed out, message pages with a tap, then their second button (or the only one), level-up windows
    // and festival announcements close with their button; the name window gets `name`. False when `done`
    // never came within `frames`.
    bool playOn(const std::function<bool()>& done, const char* name, int frames)
    {
        int idle = 0;
        for (int i = 0; i < frames; ++i)
        {
            if (done())
                return true;
            app->stepFrames(1, kReadStep);
            ++idle;
            const qxtest::ReadersTap next = qxtest::readersNextTap();
            if (next.talking || next.node != nullptr)
            {
                if (next.node != nullptr && idle >= next.look)
                {
                    tapNode(next.node);
                    idle = 0;
                }
                continue;
            }
            if (idle < 10)
                continue;
            if (CNameEntryWindow* entry = shownInRunning<CNameEntryWindow>())
            {
                CNameEntryWindowLayer* layout = entry->getLayout();
                if (layout->isReady() && layout->getEnteredName() != name)
                {
                    tapNode(layout->getEditBox());
                    for (std::size_t n = std::string(layout->getEditBox()->getText()).size(); n > 0; --n)
                        pressKey(SDLK_BACKSPACE);
                    typeText(name);
                    pressKey(SDLK_RETURN);
                    app->stepFrames(1, kStep);
                }
                else if (layout->isReady())
                {
                    tapNode(layout->getCloseButton());
                }
                idle = 0;
            }
        }
        return done();
    }
    template <class T> bool playUntil(const char* name, int frames)
    {
        return playOn([] { return running<T>() != nullptr && running<T>()->isTransitionAllowed(); }, name,
                      frames);
    }
    // Reads on until nothing has asked for the player for `quiet` frames.
    bool readAll(int frames = 30 * 120, int quiet = 20)
    {
        int calm = 0;
        return playOn(
            [&]
            {
                calm = qxtest::readerIsAsked() ? 0 : calm + 1;
                return calm >= quiet;
            },
            "", frames);
    }

    // A new game as the name entry and the opening leave it, from the title: the name given, the starting
    // abilities granted, and the temple entered.
    CTempleScene* newGameAtTheTemple()
    {
        launch();
        if (reachReady<CTitleScene>() == nullptr)
            return nullptr;
        save()->getSavedataUser()->setName("星野");
        save()->grantStartingState();
        engine::Director::getInstance()->replaceScene(CTempleScene::create());
        return reachReady<CTempleScene>();
    }

    // The save as the map tutorial's marked cells leave it, made by the rules' own calls instead of the
    // touches (the chapter that plays them checks those): the new game of the opening, the eleven marked
    // cells green, the talks so far seen (the temple's, the map's, the marked cells', level 2's and the
    // ruins'). The title is running.
    void asTheMarkedCellsLeaveIt()
    {
        launch();
        ASSERT_NE(reachReady<CTitleScene>(), nullptr);
        CSavedataUser* user = save()->getSavedataUser();
        user->setName("星野");
        save()->grantStartingState();
        user->setMap(1);
        for (int32_t no = 1; no <= 11; ++no)
        {
            const CMapData marked =
                findCell([no](const CMapData& c) { return c.flagType == 5 && c.flagNo == no; });
            ASSERT_NE(marked.id, 0u);
            greenByTheRules(marked);
            user->addStep(1);
        }
        for (unsigned flag = 1; flag <= 5; ++flag)
            user->setTutorialFlag(flag, true);
        user->setStamina(user->getStaminaMax());
    }

    // The save as the whole map tutorial leaves it, by the rules: after the marked cells, the nearest ruined
    // village revived, the goddess's gift with one release used, and cells greened around the start until
    // level 3, every talk of the tutorial seen. The title is running.
    void asTheMapTutorialLeavesIt()
    {
        asTheMarkedCellsLeaveIt();
        if (HasFatalFailure())
            return;
        CSavedataUser* user = save()->getSavedataUser();
        const CMapData ruin = ruinInReach();
        ASSERT_NE(ruin.id, 0u);
        save()->reviveVillage(uint32_t(ruin.objectId));
        save()->addExp(CDatabase::sharedDatabaseGameParameter()->getRecoverExp(
            CDatabase::sharedDatabaseVillage()->getData(uint32_t(ruin.objectId)).cost));
        user->addGoddess(4);
        for (int i = 0; i < 200 && save()->getLevelInfo().level < 3; ++i)
        {
            const CMapData next =
                findCell([](const CMapData& c) { return c.isLand && !isGreen(c) && save()->canGreen(c); });
            ASSERT_NE(next.id, 0u);
            greenByTheRules(next);
        }
        for (unsigned flag = 1; flag <= 9; ++flag)
            user->setTutorialFlag(flag, true);
        user->setStamina(user->getStaminaMax());
        save()->updatePopulationRate();
    }

    // Later in the game, by the rules: the first map holding the shrine (any shrine for id 0) opened by rank
    // and the player there, every talk seen (the map's, the shrine's and the festival's too), the land beside
    // the shrine green. The shrine's anchor cell, its map in mapNo (0, and an empty cell, when none holds
    // it).
    static CMapData toTheMapOfAShrine(uint32_t shrineId, unsigned& mapNo)
    {
        CMapData shrine;
        mapNo = 0;
        for (unsigned m = 1; m <= CDatabase::getMapCount() && mapNo == 0; ++m)
        {
            const std::vector<CMapData> found =
                CDatabase::sharedDatabaseMap(m)->getObjectMapData(3, shrineId, true);
            if (!found.empty())
            {
                mapNo = m;
                shrine = found.front();
            }
        }
        if (mapNo == 0)
            return shrine;
        CSavedataUser* user = save()->getSavedataUser();
        const CDatabaseGameParameter* rules = CDatabase::sharedDatabaseGameParameter();
        while (user->getRank() < 9 && rules->getMapOpenRank(mapNo, false) > user->getRank())
            user->addRank(1);
        user->setMap(mapNo);
        for (unsigned flag = 1; flag <= 43; ++flag)
            user->setTutorialFlag(flag, true);
        CSavedataMap* section = CSavedataUtility::sharedSavedataMap(mapNo);
        for (const engine::Vec2 d :
             {engine::Vec2(1, 0), engine::Vec2(-1, 0), engine::Vec2(0, 1), engine::Vec2(0, -1)})
        {
            const CMapData next = CDatabase::sharedDatabaseMap(mapNo)->getMapData(shrine.gridPoint + d);
            if (next.id != 0 && next.isLand)
            {
                CSavedataMap::Unit unit = section->getUnit(next.id);
                unit.green = true;
                section->setUnit(unit);
            }
        }
        return shrine;
    }

    // A cell of map 1 greened as a tap does it (the stamina, the experience), without the scene.
    static void greenByTheRules(const CMapData& cell)
    {
        CSavedataMap* map = CSavedataUtility::sharedSavedataMap(1);
        CSavedataUser* user = save()->getSavedataUser();
        CSavedataMap::Unit unit = map->getUnit(cell.id);
        unit.green = true;
        map->setUnit(unit);
        user->subStamina(std::min(1u, user->getStamina()));
        save()->addExp(CDatabase::sharedDatabaseGameParameter()->getGreenExp());
    }

    // A saved game continued: the title's start leads to the temple, the HUD's right button on to the map.
    void fromTheTitleToTheMap()
    {
        tap(320.0f, 220.0f);
        ASSERT_TRUE(playUntil<CTempleScene>("", 600));
        ASSERT_TRUE(readAll());
        tapNode(running<CTempleScene>()->getCockpit()->getLayer()->mpRightButton);
        ASSERT_TRUE(playUntil<CMapScene>("", 600));
        ASSERT_TRUE(readAll());
    }

    // The first ruined village of map 1 that greening has reached.
    static CMapData ruinInReach()
    {
        return findCell(
            [](const CMapData& c)
            {
                return c.objectType == 1 && c.isAnchor && save()->canRecoverObject(c) &&
                       !CSavedataUtility::sharedSavedataVillage()->isRevived(uint32_t(c.objectId));
            });
    }

    // ---- The map, as a finger sees it.
    static CMapScene* mapScene() { return running<CMapScene>(); }
    static const CDatabaseMap* mapData() { return CDatabase::sharedDatabaseMap(1); }
    static bool isGreen(const CMapData& cell)
    {
        return CSavedataUtility::sharedSavedataMap(1)->getUnit(cell.id).green;
    }
    static CMapData findCell(const std::function<bool(const CMapData&)>& test)
    {
        for (const CMapData& cell : mapData()->getAllMapData())
        {
            if (test(cell))
                return cell;
        }
        return CMapData();
    }

    // A drag of the map by (dx, dy) design points that ends at rest (no fling).
    void drag(float dx, float dy)
    {
        const float x = 320.0f, top = 480.0f;
        app->touchesBegan({{8, x, top}});
        app->stepFrames(1, kStep);
        for (int i = 1; i <= 6; ++i)
        {
            app->touchesMoved({{8, x + dx * std::min(i, 4) / 4.0f, top - dy * std::min(i, 4) / 4.0f}});
            app->stepFrames(1, kStep);
        }
        app->touchesEnded({{8, x + dx, top - dy}});
        app->stepFrames(2, kStep);
    }

    // Drags the map until the cell is well inside the screen; where it is then.
    engine::Vec2 bringIntoView(const CMapData& cell)
    {
        CFieldMap* field = mapScene()->getFieldMap();
        engine::Vec2 at = field->getCellWorldPosition(cell);
        for (int i = 0; i < 12 && (std::fabs(at.x - 320.0f) > 200.0f || std::fabs(at.y - 480.0f) > 200.0f);
             ++i)
        {
            drag(std::clamp(320.0f - at.x, -150.0f, 150.0f), std::clamp(480.0f - at.y, -150.0f, 150.0f));
            at = field->getCellWorldPosition(cell);
        }
        return at;
    }
    void tapCell(const CMapData& cell)
    {
        const engine::Vec2 at = bringIntoView(cell);
        tap(at.x, at.y);
        app->stepFrames(2, kStep);
    }
    // A finger resting on the cell for `seconds`, then lifted.
    void holdCell(const CMapData& cell, float seconds)
    {
        const engine::Vec2 at = bringIntoView(cell);
        app->touchesBegan({{9, at.x, 960.0f - at.y}});
        app->stepFrames(static_cast<int>(seconds * 60.0f), kStep);
        app->touchesEnded({{9, at.x, 960.0f - at.y}});
        app->stepFrames(2, kStep);
    }
    // The greenable desert cell nearest the middle of the screen.
    CMapData nearestDesert()
    {
        CFieldMap* field = mapScene()->getFieldMap();
        CMapData best;
        float bestDistance = 1e9f;
        for (const CMapData& cell : mapData()->getAllMapData())
        {
            if (!cell.isLand || isGreen(cell) || !save()->canGreen(cell) || save()->isGimmickActive(cell))
                continue;
            const float distance = field->getCellWorldPosition(cell).distance(engine::Vec2(320.0f, 480.0f));
            if (distance < bestDistance)
            {
                bestDistance = distance;
                best = cell;
            }
        }
        return best;
    }

    static CMessageWindow* messageWindowOn(engine::Node* scene)
    {
        for (engine::Node* child : scene->getChildren())
        {
            if (auto* window = dynamic_cast<CMessageWindow*>(child))
                return window;
        }
        return nullptr;
    }
};

} // namespace scenetest
