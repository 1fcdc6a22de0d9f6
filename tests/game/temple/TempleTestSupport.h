#pragma once

#include "../ui/UiTestSupport.h"

#include "engine/scene/SpriteFrameCache.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseUpgrade.h"
#include "game/savedata/CSavedataTemple.h"
#include "game/savedata/CSavedataUpgrade.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/temple/CTempleScene.h"

namespace templetest
{

constexpr uint32_t kNow = 1700000000;

// A fresh save past the tutorial (every talk seen, both prompts asked), the game's sheets loaded, a clock
// that only moves when the test moves it and a seeded random engine.
class TempleTest : public uitest::UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* sheet : {"objectAtlas.plist", "itemAtlas.plist", "antiAliasAtlas.plist"})
        {
            engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
        }
        CSavedataUtility::setTimeSource([this] { return now; });
        seedRandom(29);
        prepareSave();
    }

    void TearDown() override
    {
        if (onTheGameMaps)
        {
            leaveTheGameMaps();
        }
        CSavedataUtility::setTimeSource(nullptr);
        UiTest::TearDown();
    }

    static void prepareSave()
    {
        CSavedataUser* u = user();
        for (unsigned flag = 1; flag <= CSavedataUser::kTutorialFlagCount; ++flag)
        {
            u->setTutorialFlag(flag, true);
        }
        u->setNotify(true);
        u->setReview(true);
        // Without the banner: the temple stands at its design positions.
        setAds(false);
    }

    // The game's nine maps with a new save on them, prepared as above (a save can only move to a map the
    // install has). Callers check HasFatalFailure.
    void useTheGameMaps()
    {
        onTheGameMaps = true;
        startNewGameOnTheGameMaps();
        prepareSave();
    }

    static CSavedataUser* user() { return CSavedataUtility::sharedSavedataUser(); }
    static CSavedataTemple* temple() { return CSavedataUtility::sharedSavedataTemple(); }
    static CSavedataVillage* villages() { return CSavedataUtility::sharedSavedataVillage(); }

    static void clearOfferings()
    {
        for (uint32_t id : temple()->getItems())
        {
            temple()->removeItem(id);
        }
    }

    // Buys the ability kind's upgrades up to that level (none for 0).
    static void setAbilityLevel(AbilityKind kind, unsigned level)
    {
        for (const CUpgradeData& upgrade : CDatabase::sharedDatabaseUpgrade()->getDataList())
        {
            if (upgrade.kind == kind)
            {
                CSavedataUtility::sharedSavedataUpgrade()->setVisible(upgrade.id, upgrade.level <= level);
            }
        }
    }

    // Runs a new temple and lets its entry transition finish.
    CTempleScene* enterTemple()
    {
        CTempleScene* scene = CTempleScene::create();
        EXPECT_NE(scene, nullptr);
        run(scene);
        return scene;
    }

    uint32_t now = kNow;
    bool onTheGameMaps = false;
};

} // namespace templetest
