#pragma once

#include "engine/platform/MessageBox.h"
#include "engine/platform/UserDefault.h"
#include "engine/platform/linux/PlatformSettings.h"
#include "game/savedata/CSavedataUtility.h"
#include "support/HeadlessApp.h"

namespace qxtest
{

// The headless application with the game's one save in a fresh state: every section at its defaults,
// loaded from the test's empty writable folder (so that saves are allowed), a new user-defaults store and no
// message boxes yet. Settings a test sets are dropped afterwards.
class GameSaveTest : public HeadlessAppTest
{
protected:
    void SetUp() override
    {
        HeadlessAppTest::SetUp();
        if (HasFatalFailure())
            return;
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
