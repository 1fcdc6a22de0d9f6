#pragma once

#include "engine/network/HttpClient.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/PlatformPaths.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/platform/UserDefault.h"
#include "game/savedata/CSavedataUtility.h"
#include "support/GameSaveFixture.h"
#include "support/LocalGameServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace apptest
{

// The headless application with a save of its own (fresh sections, loaded from an empty folder), the local
// game server started and the game's settings pointed at it.
class GameAppTest : public qxtest::GameSaveTest
{
protected:
    void SetUp() override
    {
        GameSaveTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(server.start()) << server.gameServer().error();
        ASSERT_NE(engine::network::HttpClient::getInstance(), nullptr);
    }

    void TearDown() override
    {
        engine::network::HttpClient::destroyInstance();
        if (app)
            app->stepFrames(2);
        server.stop();
        GameSaveTest::TearDown();
    }

    // Steps frames of `step` seconds, giving the HTTP worker real time between them, until `done` or the
    // wait runs out.
    bool pumpUntil(const std::function<bool()>& done, double step = 1.0 / 60.0, double seconds = 60.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            app->stepFrames(1, step);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    static CSavedataUtility* save() { return CSavedataUtility::sharedInstance(); }

    qxtest::LocalGameServer server;
};

} // namespace apptest
