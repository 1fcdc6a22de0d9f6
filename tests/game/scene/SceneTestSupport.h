#pragma once

#include "engine/director/Director.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/platform/linux/GLSurface.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TransitionScene.h"
#include "game/app/AppDelegate.h"
#include "game/savedata/CLocalNotificationRecorder.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/scene/CSplashScene.h"
#include "game/services/Analytics.h"
#include "support/HeadlessApp.h"
#include "support/LocalGameServer.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace scenetest
{

// The game as the shell runs it, headless: the built resources, a fresh writable folder, the local game
// server (started on request), the game's application object launched on the manual clock with a fixed
// seed. Touches go through the view's entry points in design points (the surface is 640 x 960 pixels, one
// pixel per point). Each test leaves an empty scene and the save's defaults behind, so that the next test's
// launch is not taken for a scene it waits for and finds no progress of an earlier test.
class GameRunTest : public qxtest::HeadlessAppTest
{
protected:
    // Another surface size: what a player's window of that size shows (taps stay in design points only at
    // the default size).
    using qxtest::HeadlessAppTest::HeadlessAppTest;

    static constexpr double kStep = 1.0 / 60.0;
    static constexpr uint32_t kSeed = 20240601;

    void SetUp() override
    {
        HeadlessAppTest::SetUp();
        if (HasFatalFailure())
            return;
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->setSearchPaths({QX_BUILT_ASSETS});
        files->purgeCachedEntries();
        engine::UserDefault::destroyInstance();
        engine::MessageBoxLog::clear();
        // As the launch sets them, for scenes a test makes before it launches.
        AppDelegate::setUpLinks();
        ASSERT_NE(engine::network::HttpClient::getInstance(), nullptr);
    }

    void TearDown() override
    {
        engine::network::HttpClient::destroyInstance();
        if (app)
        {
            engine::Director* director = engine::Director::getInstance();
            // A test that sent the game to the background or ended it left the frames stopped: without them
            // the empty scene never replaces the test's, and the next launch finds that one still running.
            director->startAnimation();
            director->replaceScene(engine::Scene::create());
            app->stepFrames(2);
        }
        // The save lives for the process; the next test's launch loads into its defaults. (Reset here, not
        // before the test, so that the first launch still finds no game data made.)
        TSingleton<CSavedataUtility>::getInstance()->createParts();
        server.stop();
        engine::UserDefault::destroyInstance();
        engine::PlatformSettings::reset();
        HeadlessAppTest::TearDown();
    }

    // The local game server up, and the game pointed at it.
    void startServer() { ASSERT_TRUE(server.start()) << server.gameServer().error(); }

    // What the shell does: the application object runs (it lives for the rest of the process, as the
    // shell's does).
    AppDelegate* launch()
    {
        CSplashScene::setRandomSeed(kSeed);
        static AppDelegate* application = new AppDelegate();
        application->run();
        return application;
    }

    // Frames of 1/60 s, with real time for the HTTP worker between them, until `done`: false when it never came
    // within `frames` and a minute of real time (what waits on the game server may need it on a loaded machine).
    bool stepUntil(const std::function<bool()>& done, int frames = 600)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int i = 0; i < frames || std::chrono::steady_clock::now() < deadline; ++i)
        {
            if (done())
                return true;
            app->stepFrames(1, kStep);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return done();
    }

    // The running scene as T once no transition is in the way.
    template <class T> static T* running()
    {
        return dynamic_cast<T*>(engine::Director::getInstance()->getRunningScene());
    }
    template <class T> bool reach(int frames = 600)
    {
        return stepUntil([] { return running<T>() != nullptr; }, frames);
    }

    // A tap at a design point (origin bottom left), through the view.
    void tap(float x, float y)
    {
        // The game fits its 640 points across the surface's width.
        const float scale = static_cast<float>(app->host().getSurface()->getWidth()) / 640.0f;
        const float top = (960.0f - y) * scale;
        app->touchesBegan({{7, x * scale, top}});
        app->stepFrames(1, kStep);
        app->touchesEnded({{7, x * scale, top}});
        app->stepFrames(1, kStep);
    }

    static std::string readText(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The analytics lines written so far.
    static std::string analytics() { return readText(getAnalyticsLogPath()); }
    struct Event
    {
        std::string category;
        std::string action;
        double value;
        bool operator==(const Event& other) const
        {
            return category == other.category && action == other.action && value == other.value;
        }
    };
    // The analytics events sent so far, in order.
    static std::vector<Event> events()
    {
        std::vector<Event> out;
        std::istringstream lines(analytics());
        std::string line;
        while (std::getline(lines, line))
        {
            picojson::value hit;
            if (!picojson::parse(hit, line).empty() || !hit.is<picojson::object>())
                continue;
            const picojson::object& fields = hit.get<picojson::object>();
            auto type = fields.find("type");
            if (type == fields.end() || type->second.to_str() != "event")
                continue;
            out.push_back({fields.at("category").to_str(), fields.at("action").to_str(),
                           fields.at("value").get<double>()});
        }
        return out;
    }
    static int countEvents(const Event& event)
    {
        int count = 0;
        for (const Event& sent : events())
            count += sent == event ? 1 : 0;
        return count;
    }
    static bool fileExists(const std::string& path) { return std::ifstream(path).good(); }

    static CSavedataUtility* save() { return CSavedataUtility::sharedInstance(); }

    qxtest::LocalGameServer server;
};

} // namespace scenetest
