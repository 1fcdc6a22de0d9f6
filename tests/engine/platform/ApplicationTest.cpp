/*
 * Exercises the engine's application layer on Linux: language detection from locale variables, the
 * single live application, the frame driver, the reported platform, and the opening of links. Much
 * of what is tested lives in process-wide state (environment variables, the shared director
 * caller, platform settings, the URL launcher), so tests set that state first and many put it back
 * at the end. Link opening is checked at two depths: with a launcher callback that records the
 * arguments, and with a real script found through PATH that reports what it received. The last
 * test needs driver setup that happens once per process, so its cases run in child processes.
 */
#include "engine/platform/Application.h"
#include "engine/platform/DirectorCaller.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/platform/UrlOpener.h"
#include "engine/platform/linux/GLSurface.h"
#include "engine/platform/linux/Locale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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
    // A null value unsets the variable for the scope, while an empty string sets it to empty; the
    // language cases depend on that difference.
    ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const auto& [name, value] : values)
        {
            const char* old = std::getenv(name);
            // The old value is copied before the change below, because the pointer from getenv may
            // no longer hold it after setenv or unsetenv.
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
        // Restoring in reverse matters if a name is listed twice: the first entry saved holds the
        // value from before the scope, so it has to be written last.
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
        // Tells a variable that was unset from one that was set but empty; both have an empty
        // value here.
        bool present;
        std::string value;
    };
    std::vector<Saved> _saved;
};

// Lets a test choose whether the launch succeeds and count how often it was attempted. The
// background and foreground hooks do nothing.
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

// The three locale variables, null meaning unset, followed by the type and code expected from
// them.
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
    // Set before the application is constructed, so the locale is in place for its constructor as
    // well as for the calls below.
    ScopedEnvironment environment{{"LC_ALL", c.lcAll}, {"LC_MESSAGES", c.lcMessages}, {"LANG", c.lang}};
    TestApplication application;
    EXPECT_EQ(application.getCurrentLanguage(), c.type);
    EXPECT_STREQ(application.getCurrentLanguageCode(), c.code);
}

// LC_ALL wins over LC_MESSAGES, which wins over LANG, and an empty value counts as unset: "", ""
// and nb_NO.UTF-8@euro give "nb". Type and code can disagree: sv_SE.UTF-8 reports ENGLISH as its
// type but keeps "sv" as its code.
INSTANTIATE_TEST_SUITE_P(
    Locales, LanguageTest,
    ::testing::Values(LanguageCase{nullptr, nullptr, "pt_BR.UTF-8", engine::LanguageType::PORTUGUESE, "pt"},
                      LanguageCase{"zh-Hans", nullptr, "en_US.UTF-8", engine::LanguageType::CHINESE, "zh"},
                      LanguageCase{nullptr, nullptr, "sv_SE.UTF-8", engine::LanguageType::ENGLISH, "sv"},
                      LanguageCase{nullptr, "ja_JP.UTF-8", "de_DE.UTF-8", engine::LanguageType::JAPANESE,
                                   "ja"},
                      LanguageCase{"", "", "nb_NO.UTF-8@euro", engine::LanguageType::NORWEGIAN, "nb"},
                      LanguageCase{nullptr, nullptr, "C", engine::LanguageType::ENGLISH, "en"},
                      LanguageCase{nullptr, nullptr, nullptr, engine::LanguageType::ENGLISH, "en"},
                      // Codes are matched exactly, so an upper-case code is not recognised.
                      LanguageCase{nullptr, nullptr, "FR_fr", engine::LanguageType::ENGLISH, "FR"},
                      // Longer language codes do not fit the two-letter buffer.
                      LanguageCase{nullptr, nullptr, "haw_US.UTF-8", engine::LanguageType::ENGLISH, ""}));

TEST(LocaleTest, IdentifierDropsEncodingAndModifier)
{
    // The underscore also becomes a hyphen and everything from the dot on goes, so
    // sr_RS.UTF-8@latin ends as sr-RS.
    ScopedEnvironment environment{
        {"LC_ALL", "sr_RS.UTF-8@latin"}, {"LC_MESSAGES", nullptr}, {"LANG", nullptr}};
    EXPECT_EQ(engine::Locale::getPreferredLanguageIdentifier(), "sr-RS");
    EXPECT_EQ(engine::Locale::getLanguageComponent("zh-Hans-CN"), "zh");
}

TEST(ApplicationTest, InstanceIsTheLiveApplication)
{
    // Holds only if no other application object is alive at this point; the inner block then ends
    // the application's life so that the last check sees the pointer cleared.
    EXPECT_EQ(engine::Application::getInstance(), nullptr);
    {
        TestApplication application;
        EXPECT_EQ(engine::Application::getInstance(), &application);
    }
    EXPECT_EQ(engine::Application::getInstance(), nullptr);
}

TEST(ApplicationTest, RunStartsTheFrameDriverOnlyAfterASuccessfulLaunch)
{
    // Drops a driver that an earlier test may have left running, which would spoil the check after
    // the refused launch.
    DirectorCaller::destroy();
    TestApplication application;
    application.launches = false;
    // run() gives 0 for a refused launch as well as a successful one, so only the driver's running
    // state tells them apart.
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
    // Intervals are counted in refreshes of a 60 Hz display: 1/30 s spans 2 of them and 1/60 s
    // spans 1.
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
    // Written as a plain number, so the test also notices a change in the value behind the
    // platform constant.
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
    // The scheme is matched without regard to case, and a scheme with nothing after it is refused.
    // "--help" would otherwise reach xdg-open as an option, and a line break is refused even
    // behind a valid https address.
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
    engine::UrlOpener::setLauncher(
        [&](const std::vector<std::string>& arguments)
        {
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
            // Stops the test on a wrong count, since the next line indexes the first element.
            ASSERT_EQ(launched.size(), 1u) << c.url;
            EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", c.url}));
        }
        else
        {
            EXPECT_TRUE(launched.empty()) << c.url;
        }
    }
    // The launcher holds a reference to the local vector and would also intercept the later tests
    // that run a real script.
    engine::UrlOpener::setLauncher(nullptr);
}

TEST(OpenURLTest, WithoutAWindowNothingIsSpawned)
{
    engine::PlatformSettings::setInteractive(false);
    EXPECT_FALSE(engine::UrlOpener::openURL("https://example.org"));
}

// Puts a stand-in `xdg-open` first on PATH for as long as it lives: it runs `command` (with the opener's
// arguments) and writes what that prints whole into a file of its own.
class StandInOpener
{
public:
    // The folder goes in front of the existing PATH instead of replacing it, because the script
    // still needs tools such as mv and env.
    explicit StandInOpener(const std::string& command)
        : _path{{"PATH", (_folder.path() + ":" + searchPath()).c_str()}}
    {
        const std::string received = _folder.path() + "received";
        std::ofstream script(_folder.path() + "xdg-open");
        // The output goes to a temporary name and is renamed within the same folder, so received()
        // finds either no file or a complete one. The braces keep the command in the script's own
        // shell, where "$#" and "$1" are the opener's arguments.
        script << "#!/bin/sh\n{ " << command << "; } > '" << received << ".tmp' && mv '" << received
               << ".tmp' '" << received << "'\n";
        // Closing flushes the script, and Linux refuses to execute a file that is still open for
        // writing.
        script.close();
        _ready = !_folder.path().empty() && chmod((_folder.path() + "xdg-open").c_str(), 0700) == 0;
    }

    bool ready() const { return _ready; }
    const std::string& folder() const { return _folder.path(); }

    // What the stand-in printed, waiting for it as long as no start of a shell takes however loaded the
    // machine (two minutes: a stand-in that never runs fails the test then); empty when it did not run.
    std::string received() const
    {
        // 12000 rounds of 10 ms make the two minutes.
        for (int i = 0; i < 12000; ++i)
        {
            std::ifstream in(_folder.path() + "received");
            if (in)
            {
                std::stringstream buffer;
                buffer << in.rdbuf();
                return buffer.str();
            }
            usleep(10000);
        }
        return "";
    }

private:
    static std::string searchPath()
    {
        const char* path = std::getenv("PATH");
        return path != nullptr ? path : "/usr/bin:/bin";
    }

    // Must stay declared before _path, whose initialiser uses the folder's path. Destruction runs
    // the other way, so PATH is restored before the folder object goes.
    qxtest::TemporaryFolder _folder;
    ScopedEnvironment _path;
    bool _ready = false;
};

// The URL reaches xdg-open as one argument, byte for byte, with nothing in it run by a shell.
TEST(OpenURLTest, TheURLIsOneArgumentAndNeverReachesAShell)
{
    // Prints the argument count, a bar and the first argument, so a URL split into several words
    // would show a count other than 1.
    StandInOpener opener("printf '%s|%s' \"$#\" \"$1\"");
    ASSERT_TRUE(opener.ready());
    const std::string marker = opener.folder() + "pwned";

    // Tries command substitution in both spellings as well as the separators & and ;. A shell that
    // interpreted the text would create the marker file.
    const std::string url = "https://example.org/?q=$(touch " + marker + ")&x=`id`;touch " + marker;
    engine::PlatformSettings::setInteractive(true);
    EXPECT_TRUE(engine::UrlOpener::openURL(url));
    engine::PlatformSettings::setInteractive(false);

    // Waits for the script to finish its output, so it has to come before the check for the
    // marker.
    EXPECT_EQ(opener.received(), "1|" + url);
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "part of the URL was run";
}

// Sets up the GL driver as a surface does, with the user's LP_NUM_THREADS (or none), opens a link, and tells
// what the program opening it found: "opened, game [0], child [3], passed on [kept]".
std::string driverThreadsOfAnOpenedProgram(const char* userThreads)
{
    // Changes the environment without restoring it, which suits a process that exits right after
    // the call. The user's value has to be in place before configureDriver() runs.
    if (userThreads != nullptr)
        setenv("LP_NUM_THREADS", userThreads, 1);
    else
        unsetenv("LP_NUM_THREADS");
    setenv("QX_PASSED_ON", "kept", 1);
    engine::GLSurface::configureDriver();

    StandInOpener opener("env");
    if (!opener.ready())
        return "no stand-in";
    engine::PlatformSettings::setInteractive(true);
    const bool opened = engine::UrlOpener::openURL("https://example.org/");
    const std::string environment = opener.received();
    const auto valueOf = [&](const std::string& name)
    {
        std::istringstream lines(environment);
        for (std::string line; std::getline(lines, line);)
        {
            // Comparing the "=" too keeps a longer name with the same beginning from matching.
            // "LP_NUM_THREADS=3" gives "[3]" and "LP_NUM_THREADS=" gives "[]", distinct from
            // "none".
            if (line.compare(0, name.size() + 1, name + "=") == 0)
                return "[" + line.substr(name.size() + 1) + "]";
        }
        return std::string("none");
    };
    // Read after the link was opened, so it also shows that opening left the game's own value
    // alone.
    const char* game = std::getenv("LP_NUM_THREADS");
    return std::string(opened ? "opened" : "not opened") + ", game " +
           (game != nullptr ? "[" + std::string(game) + "]" : "none") + ", child " +
           valueOf("LP_NUM_THREADS") + ", passed on " + valueOf("QX_PASSED_ON");
}

// The game draws with LP_NUM_THREADS=0 for its own driver's sake; the browser or mail program it opens gets
// the user's value, or none. The driver is set up once in a process, so each case runs in a process of its
// own.
TEST(OpenURLTest, TheOpenedProgramGetsTheUsersDriverThreads)
{
    // In this style the child starts the test binary afresh and runs just this test up to its
    // death statement, so it inherits no driver setup from earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        const char* user;
        const char* child;
    };
    // The expected values are pieces of a regular expression, hence the escaped brackets.
    const Case cases[] = {
        {"3", "\\[3\\]"},
        {nullptr, "none"},
        {"", "\\[\\]"},
        {"0", "\\[0\\]"},
    };
    for (const Case& c : cases)
    {
        // EXPECT_EXIT matches its pattern against the child's stderr, so the result is printed
        // there, and the explicit exit supplies the expected code 0.
        EXPECT_EXIT(
            {
                std::fprintf(stderr, "%s\n", driverThreadsOfAnOpenedProgram(c.user).c_str());
                std::exit(0);
            },
            ::testing::ExitedWithCode(0),
            std::string("opened, game \\[0\\], child ") + c.child + ", passed on \\[kept\\]")
            << "the user's LP_NUM_THREADS: " << (c.user != nullptr ? c.user : "none");
    }
}

} // namespace
