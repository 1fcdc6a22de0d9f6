#pragma once

// The map scene's fixture, shared by its tests (one file per job of the scene, as the scene's files are).

#include "engine/controls/ScrollView.h"
#include "engine/director/Director.h"
#include "engine/scene/TMXTiledMap.h"
#include "engine/text/Label.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseMap.h"
#include "game/data/CDatabaseUpgrade.h"
#include "game/data/CDatabaseVillage.h"
#include "game/field/CFieldMap.h"
#include "game/hud/CCockpit.h"
#include "game/hud/CCockpitLayer.h"
#include "game/map/CMapScene.h"
#include "game/menu/CItemDetailWindow.h"
#include "game/menu/CItemMenu.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/SavedataServices.h"
#include "game/ui/CInstantMessageWindow.h"
#include "game/ui/CMessageWindow.h"
#include "game/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace maptest
{

using engine::Vec2;
using uitest::collect;
using uitest::toasts;

// The map scene on the real maps and save, entered through the director, touched through the view.
class MapSceneTest : public uitest::UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        if (HasFatalFailure())
            return;
        // A new game (charge level 1, village revival) in the start village.
        startNewGameOnTheGameMaps();
        if (HasFatalFailure())
            return;
        user()->setMap(1);
    }

    void TearDown() override
    {
        leaveTheGameMaps();
        UiTest::TearDown();
    }

    static CSavedataUtility* save() { return CSavedataUtility::sharedInstance(); }
    static CSavedataUser* user() { return CSavedataUtility::sharedSavedataUser(); }
    static CSavedataMap* map1() { return CSavedataUtility::sharedSavedataMap(1); }
    static const CDatabaseMap* data(unsigned mapNo = 1) { return CDatabase::sharedDatabaseMap(mapNo); }

    // Past the basic tutorial, as a player who finished it.
    static void finishTutorial()
    {
        for (unsigned flag = 1; flag <= 43; ++flag)
        {
            user()->setTutorialFlag(flag, true);
        }
        user()->setStep(11);
    }

    // Buys the upgrades of the kind up to the level.
    static void own(AbilityKind kind, unsigned level)
    {
        for (const CUpgradeData& row : CDatabase::sharedDatabaseUpgrade()->getRows())
        {
            if (row.kind == kind && row.level <= level)
                CSavedataUtility::sharedSavedataUpgrade()->setVisible(row.id, true);
        }
    }

    CMapScene* enter()
    {
        scene = CMapScene::create();
        EXPECT_NE(scene, nullptr);
        run(scene);
        frames(2);
        return scene;
    }

    static void green(unsigned mapNo, const Vec2& gridPoint)
    {
        CSavedataMap* section = CSavedataUtility::sharedSavedataMap(mapNo);
        CSavedataMap::Unit unit = section->getUnitAtGridPoint(gridPoint);
        unit.green = true;
        section->setUnit(unit);
    }
    static bool isGreen(const Vec2& gridPoint, unsigned mapNo = 1)
    {
        return CSavedataUtility::sharedSavedataMap(mapNo)->getUnitAtGridPoint(gridPoint).green;
    }

    // Brings the cell to the middle of the screen and returns where it is.
    Vec2 show(const CMapData& cell)
    {
        CFieldMap* field = scene->getFieldMap();
        const float scale = field->getTiledMap()->getScale();
        Vec2 position = Vec2(320.0f, 480.0f) - field->getCellPosition(cell.gridPoint) * scale;
        field->setFieldPosition(position);
        return field->getCellWorldPosition(cell);
    }
    void tapCell(const CMapData& cell)
    {
        const Vec2 at = show(cell);
        tap(at.x, at.y);
        frames(1);
    }

    // The first cell of the map for which the test holds.
    static CMapData find(const std::function<bool(const CMapData&)>& test, unsigned mapNo = 1)
    {
        for (const CMapData& cell : data(mapNo)->getAllMapData())
        {
            if (test(cell))
                return cell;
        }
        return CMapData();
    }
    // A player past the basic tutorial with village revival and 200 stamina, and a village of map 1 to revive
    // (not the start village).
    static CMapData aRevivableVillage()
    {
        finishTutorial();
        own(AbilityKind::kReviveVillage, 1);
        user()->setStaminaMax(200);
        user()->setStamina(200);
        return find([](const CMapData& c) { return c.objectType == 1 && c.objectId != 67 && c.isAnchor; });
    }
    // The first cell of the game's maps, map by map, for which the test holds (id 0 with none); the player is
    // moved to its map, which `mapNo` receives.
    static CMapData goToMapWith(const std::function<bool(const CMapData&)>& test, unsigned* mapNo = nullptr)
    {
        for (unsigned m = 1; m <= 9; ++m)
        {
            const CMapData cell = find(test, m);
            if (cell.id != 0)
            {
                user()->setMap(m);
                if (mapNo != nullptr)
                    *mapNo = m;
                return cell;
            }
        }
        return CMapData();
    }
    // A small village (not a town) of map 1 away from the map's top edge, so the map can still move down;
    // revived and within reach, so that a tap opens its bubble.
    static CMapData aRevivedSmallVillage()
    {
        const CMapData village = find(
            [](const CMapData& c)
            {
                return c.objectType == 1 && c.isAnchor && c.gridPoint.y >= 8 &&
                       !CDatabase::sharedDatabaseVillage()->getData(unsigned(c.objectId)).isTown();
            });
        if (village.id != 0)
        {
            save()->reviveVillage(unsigned(village.objectId));
            makeReachable(village);
        }
        return village;
    }
    // The anchor cell of a village of map 1.
    static CMapData villageCell(unsigned villageId)
    {
        return find([villageId](const CMapData& c)
                    { return c.objectType == 1 && c.objectId == int(villageId) && c.isAnchor; });
    }
    // The cell of map 1 the guide marks as the tutorial's step n.
    static CMapData markedCell(int n)
    {
        return find([n](const CMapData& c) { return c.flagType == 5 && c.flagNo == n; });
    }
    // Greens one land cell beside the cell (so the cell is within reach) and returns it.
    static void makeReachable(const CMapData& cell, unsigned mapNo = 1)
    {
        for (const Vec2 d : {Vec2(1, 0), Vec2(-1, 0), Vec2(0, 1), Vec2(0, -1)})
        {
            const CMapData next = data(mapNo)->getMapData(cell.gridPoint + d);
            if (next.id != 0 && next.isLand && next.gimmickType == 0)
            {
                green(mapNo, next.gridPoint);
                return;
            }
        }
    }

    bool toastShown(const std::string& text) const
    {
        const std::vector<std::string> shown = toasts();
        return std::find(shown.begin(), shown.end(), text) != shown.end();
    }
    std::vector<CMessageWindow*> messages() const
    {
        std::vector<CMessageWindow*> found;
        collect(engine::Director::getInstance()->getRunningScene(), found);
        return found;
    }
    template <class T> T* findNode() const
    {
        std::vector<T*> found;
        collect(engine::Director::getInstance()->getRunningScene(), found);
        return found.empty() ? nullptr : found.front();
    }

    // A tap on the middle of a node, through the view.
    void tapNode(engine::Node* node)
    {
        ASSERT_NE(node, nullptr);
        const engine::Size size = node->getContentSize();
        const Vec2 at = node->convertToWorldSpace(Vec2(size.width * 0.5f, size.height * 0.5f));
        tap(at.x, at.y);
        frames(1);
    }

    // Presses the item in the book and its decide button.
    void choose(CItemMenu* menu, unsigned itemId)
    {
        CItemButton* button = nullptr;
        for (engine::Node* child : menu->getLayer()->getScrollView()->getContainer()->getChildren())
        {
            auto* b = dynamic_cast<CItemButton*>(child);
            if (b != nullptr && b->getItem().id == itemId)
                button = b;
        }
        ASSERT_NE(button, nullptr);
        const Vec2 at = button->convertToWorldSpace(Vec2::ZERO);
        tap(at.x, at.y);
        wait(0.3f);
        CItemDetailWindow* detail = findNode<CItemDetailWindow>();
        ASSERT_NE(detail, nullptr);
        tapNode(detail->getLayer()->getGiveButton());
        wait(0.4f);
    }

    // The bottom of the HUD's top row as the field's layout allows for it.
    float hudRowBottomByLayout() const { return getWindowHeight() - save()->getAdBannerHeight() - 136.0f; }

    // Slides the map so that the cell lies at the point, then taps it and lets its bubble open.
    void tapCellAt(const CMapData& cell, const Vec2& wanted)
    {
        CFieldMap* field = scene->getFieldMap();
        const float scale = field->getTiledMap()->getScale();
        Vec2 position = wanted - field->getCellPosition(cell.gridPoint) * scale;
        field->setFieldPosition(position);
        const Vec2 at = field->getCellWorldPosition(cell);
        ASSERT_NEAR(at.y, wanted.y, 1.0f);
        tap(at.x, at.y);
        wait(0.6f);
    }
    // The same just under the HUD's top row.
    void tapCellJustUnderHudRow(const CMapData& cell)
    {
        tapCellAt(cell, Vec2(320.0f, hudRowBottomByLayout() - 20.0f));
    }

    // The lowest edge of what the HUD draws along the top of the screen between x0 and x1.
    float hudTopRowBottom(float x0, float x1) const
    {
        float bottom = getWindowHeight();
        std::function<void(engine::Node*)> visit = [&](engine::Node* node)
        {
            if (!node->isVisible())
                return;
            const engine::Size size = node->getContentSize();
            if (node->getChildrenCount() == 0 && size.width > 0.0f && size.height > 0.0f)
            {
                const Vec2 left = node->convertToWorldSpace(Vec2::ZERO);
                const Vec2 right = node->convertToWorldSpace(Vec2(size.width, 0.0f));
                if (std::max(left.x, right.x) > x0 && std::min(left.x, right.x) < x1)
                    bottom = std::min({bottom, left.y, right.y});
            }
            for (engine::Node* child : node->getChildren())
                visit(child);
        };
        CCockpitLayer* hud = scene->getCockpit()->getLayer();
        for (engine::Node* row : {hud->mpTopNode, hud->mpGoddessNode, hud->mpRummyNode})
        {
            if (row != nullptr)
                visit(row);
        }
        return bottom;
    }

    CMapScene* scene = nullptr;
};

// Holds each tutorial talk open until the test closes it.
class HeldTalks : public ITutorialTalkPresenter
{
public:
    void showTutorialTalk(unsigned talkId, unsigned, bool, std::function<void()> onClosed) override
    {
        ids.push_back(talkId);
        open.push_back(std::move(onClosed));
    }
    void closeLast()
    {
        std::function<void()> done = std::move(open.back());
        open.pop_back();
        if (done)
            done();
    }
    std::vector<unsigned> ids;
    std::vector<std::function<void()>> open;
};

class MapTutorialTest : public MapSceneTest
{
protected:
    void SetUp() override
    {
        MapSceneTest::SetUp();
        CSavedataUtility::setTutorialTalkPresenter(&talks);
    }
    void TearDown() override
    {
        CSavedataUtility::setTutorialTalkPresenter(nullptr);
        MapSceneTest::TearDown();
    }
    HeldTalks talks;
};

} // namespace maptest
