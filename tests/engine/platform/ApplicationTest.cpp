#include "engine/platform/Application.h"
#include "engine/platform/DirectorCaller.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/platform/UrlOpener.h"
#include "engine/platform/linux/Locale.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/HeadlessApp.h"

namespace
{

// Sets environment variables for the scope and puts the old values back afterwards.
class ScopedEnvironment
{
public:
    ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const auto& [name, value] : values)
        {
            const char* old = std::getenv(name);
            _saved.push_back({name, old != nullptr, old ? old : ""});
            if (value)
            {
                setenv(name, value, 1);
            }
            else
            {
                unsetenv(name);
            }
        }
    }
    ~ScopedEnvironment()
    {
        for (auto it = _saved.rbegin(); it != _saved.rend(); ++it)
        {
            if (it->present)
            {
                setenv(it->name.c_str(), it->value.c_str(), 1);
            }
            else
            {
                unsetenv(it->name.c_str());
            }
        }
    }

private:
    struct Saved
    {
        std::string name;
        bool present;
        std::string value;
    };
    std::vector<Saved> _saved;
};

class TestApplication : public engine::Application
{
public:
    bool launches = true;
    int launchCalls = 0;
    bool applicationDidFinishLaunching() override
    {
        ++launchCalls;
        return launches;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

struct LanguageCase
{
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    engine::LanguageType type;
    const char* code;
};

class LanguageTest : public ::testing::TestWithParam<LanguageCase>
{
};

TEST_P(LanguageTest, FirstPreferredLanguageGivesTypeAndCode)
{
    const LanguageCase& c = GetParam();
    ScopedEnvironment environment{{"LC_ALL", c.lcAll}, {"LC_MESSAGES", c.lcMessages}, {"LANG", c.lang}};
    TestApplication application;
    EXPECT_EQ(application.getCurrentLanguage(), c.type);
    EXPECT_STREQ(application.getCurrentLanguageCode(), c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, LanguageTest,
    ::testing::Values(LanguageCase{nullptr, nullptr, "pt_BR.UTF-8", engine::LanguageType::PORTUGUESE, "pt"},
                      LanguageCase{"zh-Hans", nullptr, "en_US.UTF-8", engine::LanguageType::CHINESE, "zh"},
                      LanguageCase{nullptr, nullptr, "sv_SE.UTF-8", engine::LanguageType::ENGLISH, "sv"},
                      LanguageCase{nullptr, "ja_JP.UTF-8", "de_DE.UTF-8", engine::LanguageType::JAPANESE, "ja"},
                      LanguageCase{"", "", "nb_NO.UTF-8@euro", engine::LanguageType::NORWEGIAN, "nb"},
                      LanguageCase{nullptr, nullptr, "C", engine::LanguageType::ENGLISH, "en"},
                      LanguageCase{nullptr, nullptr, nullptr, engine::LanguageType::ENGLISH, "en"},
                      // Codes are matched exactly, so an upper-case code is not recognised.
                      LanguageCase{nullptr, nullptr, "FR_fr", engine::LanguageType::ENGLISH, "FR"},
                      // Longer language codes do not fit the two-letter buffer.
                      LanguageCase{nullptr, nullptr, "haw_US.UTF-8", engine::LanguageType::ENGLISH, ""}));

TEST(LocaleTest, IdentifierDropsEncodingAndModifier)
{
    ScopedEnvironment environment{{"LC_ALL", "sr_RS.UTF-8@latin"}, {"LC_MESSAGES", nullptr}, {"LANG", nullptr}};
    EXPECT_EQ(engine::Locale::getPreferredLanguageIdentifier(), "sr-RS");
    EXPECT_EQ(engine::Locale::getLanguageComponent("zh-Hans-CN"), "zh");
}

TEST(ApplicationTest, InstanceIsTheLiveApplication)
{
    EXPECT_EQ(engine::Application::getInstance(), nullptr);
    {
        TestApplication application;
        EXPECT_EQ(engine::Application::getInstance(), &application);
    }
    EXPECT_EQ(engine::Application::getInstance(), nullptr);
}

TEST(ApplicationTest, RunStartsTheFrameDriverOnlyAfterASuccessfulLaunch)
{
    DirectorCaller::destroy();
    TestApplication application;
    application.launches = false;
    EXPECT_EQ(application.run(), 0);
    EXPECT_FALSE(DirectorCaller::sharedDirectorCaller()->isRunning());
    application.launches = true;
    EXPECT_EQ(application.run(), 0);
    EXPECT_TRUE(DirectorCaller::sharedDirectorCaller()->isRunning());
    EXPECT_EQ(application.launchCalls, 2);
    DirectorCaller::destroy();
}

TEST(ApplicationTest, AnimationIntervalBecomesRefreshesPerFrame)
{
    TestApplication application;
    application.setAnimationInterval(1.0 / 30);
    EXPECT_EQ(DirectorCaller::sharedDirectorCaller()->interval(), 2);
    application.setAnimationInterval(1.0 / 60);
    EXPECT_EQ(DirectorCaller::sharedDirectorCaller()->interval(), 1);
    DirectorCaller::destroy();
}

TEST(ApplicationTest, TargetPlatformFollowsTheDeviceIdiom)
{
    TestApplication application;
    engine::PlatformSettings::setIdiom(engine::PlatformSettings::Idiom::Tablet);
    EXPECT_EQ(application.getTargetPlatform(), 5);
    engine::PlatformSettings::setIdiom(engine::PlatformSettings::Idiom::Phone);
    EXPECT_EQ(application.getTargetPlatform(), 4);
    engine::PlatformSettings::reset();
    EXPECT_EQ(application.getTargetPlatform(), engine::ApplicationProtocol::OS_IPHONE);
}

TEST(OpenURLTest, OnlyHttpHttpsAndMailtoAreOpened)
{
    struct Case
    {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://example.org/a?b=c", true},
        {"http://example.org", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"mailto:someone@example.org?subject=hi", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"https://example.org/\nsecond-line", false},
        {"https:", false},
        {"", false},
    };
    std::vector<std::vector<std::string>> launched;
    engine::UrlOpener::setLauncher([&](const std::vector<std::string>& arguments) {
        launched.push_back(arguments);
        return true;
    });
    TestApplication application;
    for (const Case& c : cases)
    {
        launched.clear();
        EXPECT_EQ(application.openURL(c.url), c.allowed) << c.url;
        if (c.allowed)
        {
            ASSERT_EQ(launched.size(), 1u) << c.url;
            EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", c.url}));
        }
        else
        {
            EXPECT_TRUE(launched.empty()) << c.url;
        }
    }
    engine::UrlOpener::setLauncher(nullptr);
}

TEST(OpenURLTest, WithoutAWindowNothingIsSpawned)
{
    engine::PlatformSettings::setInteractive(false);
    EXPECT_FALSE(engine::UrlOpener::openURL("https://example.org"));
}

// The URL reaches xdg-open as one argument, byte for byte, with nothing in it run by a shell.
TEST(OpenURLTest, TheURLIsOneArgumentAndNeverReachesAShell)
{
    qxtest::TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string script = folder.path() + "xdg-open";
    const std::string received = folder.path() + "received";
    const std::string marker = folder.path() + "pwned";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << received << "'\n";
    }
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    const char* oldPath = std::getenv("PATH");
    const std::string path = folder.path() + ":" + (oldPath ? oldPath : "/usr/bin:/bin");
    ScopedEnvironment environment{{"PATH", path.c_str()}};

    const std::string url = "https://example.org/?q=$(touch " + marker + ")&x=`id`;touch " + marker;
    engine::PlatformSettings::setInteractive(true);
    EXPECT_TRUE(engine::UrlOpener::openURL(url));
    engine::PlatformSettings::setInteractive(false);

    std::string content;
    for (int i = 0; i < 200 && content.empty(); ++i)
    {
        usleep(10000);
        std::ifstream in(received);
        std::stringstream buffer;
        buffer << in.rdbuf();
        content = buffer.str();
    }
    EXPECT_EQ(content, "1|" + url);
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "part of the URL was run";
}

} // namespace
