#pragma once

#include "engine/platform/MessageBox.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/platform/UserDefault.h"
#include "game/app/AppDelegate.h"
#include "game/savedata/CSavedataUtility.h"
#include "support/HeadlessApp.h"

namespace qxtest
{

// The headless application with the game's one save in a fresh state: every section at its defaults,
// loaded from the test's empty writable folder (so that saves are allowed), a new user-defaults store and no
// message boxes yet, and the game's own view (projection and design area) and links (the scenes, menus and
// HUD the lower areas make) as the launch sets them. Settings a test sets are dropped afterwards.
class GameSaveTest : public HeadlessAppTest
{
protected:
    void SetUp() override
    {
        HeadlessAppTest::SetUp();
        if (HasFatalFailure())
            return;
        AppDelegate::setUpView(&app->glView());
        AppDelegate::setUpLinks();
        engine::UserDefault::destroyInstance();
        engine::MessageBoxLog::clear();
        CSavedataUtility* save = TSingleton<CSavedataUtility>::getInstance();
        save->createParts();
        save->load();
    }

    void TearDown() override
    {
        engine::UserDefault::destroyInstance();
        engine::PlatformSettings::reset();
        HeadlessAppTest::TearDown();
    }
};

} // namespace qxtest
