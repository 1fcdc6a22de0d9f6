/*
 * Exercises the Linux side of the engine: folder lookup, settings, clock and frame pacing, the
 * off-screen GL surface and the message box log. The lookups keep their answers, so a test changes
 * the environment, calls reset() and then asks; EnvironmentGuard puts the variables back and
 * resets once more. Tests that need real files build them in a temporary folder. The surface tests
 * share a 64 x 48 headless app, draw straight into its framebuffer and read pixels back with row 0
 * at the bottom.
 */
#include "support/HeadlessApp.h"

#include "engine/director/Director.h"
#include "engine/platform/FrameClock.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/PlatformPaths.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/platform/linux/GLSurface.h"

#include <GLES2/gl2.h>
#include <gtest/gtest-spi.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{

bool isFolder(const std::string& path)
{
    // stat follows links, so a link to a folder counts as one. A path that does not exist gives
    // false, like a plain file.
    struct stat info{};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Restores the named variables when the test leaves its scope, also when an assertion returns
// early. Declare it before the first setenv or unsetenv, and name each variable the test will
// touch.
class EnvironmentGuard
{
public:
    explicit EnvironmentGuard(std::vector<const char*> names)
    {
        for (const char* name : names)
        {
            const char* value = std::getenv(name);
            // The value is copied at once because a later setenv may invalidate the pointer from
            // getenv. Whether the variable existed is kept apart from its text, since unset and
            // empty are different states to restore.
            _saved.push_back({name, value != nullptr, value ? value : ""});
        }
    }
    ~EnvironmentGuard()
    {
        for (const auto& saved : _saved)
        {
            if (saved.present)
            {
                setenv(saved.name.c_str(), saved.value.c_str(), 1);
            }
            else
            {
                unsetenv(saved.name.c_str());
            }
        }
        // Must come after the variables are back. Resetting earlier could let values from the test
        // be read again and kept.
        engine::PlatformPaths::reset();
        engine::PlatformSettings::reset();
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

TEST(PlatformPathsTest, XdgFoldersWithFallbacksUnderHome)
{
    EnvironmentGuard guard({"XDG_DATA_HOME", "XDG_CACHE_HOME", "HOME", "QX_RESOURCE_ROOT"});
    // A null data or cache pointer means the variable is unset for that case, while an empty
    // string sets it to nothing; both must lead to the fallback under home.
    struct Case
    {
        const char* home;
        const char* data;
        const char* cache;
        std::string writable;
        std::string caches;
    };
    // Exactly one slash is expected at each join: "/data/x" and "/cache/y/" both gain "quorax/"
    // cleanly, and a home with a trailing slash gives the same result as one without.
    const Case cases[] = {
        {"/home/ann", "/data/x", "/cache/y/", "/data/x/quorax/", "/cache/y/quorax/"},
        {"/home/ann", nullptr, nullptr, "/home/ann/.local/share/quorax/", "/home/ann/.cache/quorax/"},
        {"/home/ann/", "", "", "/home/ann/.local/share/quorax/", "/home/ann/.cache/quorax/"},
        // Relative XDG values are not valid and are ignored.
        {"/home/ann", "relative/data", "./cache", "/home/ann/.local/share/quorax/", "/home/ann/.cache/quorax/"},
    };
    for (const Case& c : cases)
    {
        setenv("HOME", c.home, 1);
        c.data ? setenv("XDG_DATA_HOME", c.data, 1) : unsetenv("XDG_DATA_HOME");
        c.cache ? setenv("XDG_CACHE_HOME", c.cache, 1) : unsetenv("XDG_CACHE_HOME");
        // Without this the second case would still see the paths worked out for the first.
        engine::PlatformPaths::reset();
        EXPECT_EQ(engine::PlatformPaths::getWritablePath(), c.writable);
        EXPECT_EQ(engine::PlatformPaths::getCachesPath(), c.caches);
    }
}

TEST(PlatformPathsTest, ResourceRootDefaultsToAssetsNextToTheExecutable)
{
    EnvironmentGuard guard({"QX_RESOURCE_ROOT"});
    unsetenv("QX_RESOURCE_ROOT");
    engine::PlatformPaths::reset();
    const std::string folder = engine::PlatformPaths::getExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(engine::PlatformPaths::getResourceRoot(), folder + "assets/");

    // The rest of the test climbs in priority: the variable replaces the default folder, and an
    // explicit setResourceRoot then replaces the variable. A missing final slash is added in both.
    setenv("QX_RESOURCE_ROOT", "/opt/quorax/assets", 1);
    engine::PlatformPaths::reset();
    EXPECT_EQ(engine::PlatformPaths::getResourceRoot(), "/opt/quorax/assets/");
    EXPECT_TRUE(engine::PlatformPaths::setResourceRoot("/srv/res"));
    EXPECT_EQ(engine::PlatformPaths::getResourceRoot(), "/srv/res/");
}

TEST(PlatformPathsTest, ResourceRootFromTheProgramsFolderInTheBuildOrAnInstall)
{
    qxtest::TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string t = folder.path();
    // A build: "assets/" beside the program. An install (Debian's games layout): the program in games/, the
    // resources in share/games/quorax/. A tree with both reads the build's. A tree with neither points at the
    // build's place, where the missing files are then reported.
    for (const char* made : {"build/assets", "usr/games", "usr/share/games/quorax", "both/games/assets",
                             "both/share/games/quorax", "none/games", "lib/games", "opt/x"})
    {
        ASSERT_TRUE(engine::PlatformPaths::makeFolders(t + made));
    }
    // The installed path is taken relative to the program's folder and the ".." is resolved, so
    // usr/games/ leads to usr/share/games/quorax/. Slashes at the end are optional in both inputs.
    // An empty installed path leaves the build's place, and an absolute one is used as it stands.
    const struct
    {
        std::string program;
        std::string installed;
        std::string root;
    } cases[] = {
        {t + "build/", "../share/games/quorax/", t + "build/assets/"},
        {t + "usr/games/", "../share/games/quorax/", t + "usr/share/games/quorax/"},
        {t + "usr/games", "../share/games/quorax", t + "usr/share/games/quorax/"},
        {t + "both/games/", "../share/games/quorax/", t + "both/games/assets/"},
        {t + "none/games/", "../share/games/quorax/", t + "none/games/assets/"},
        {t + "usr/games/", "", t + "usr/games/assets/"},
        {t + "lib/games/", t + "opt/x", t + "opt/x/"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(engine::PlatformPaths::findResourceRoot(c.program, c.installed), c.root)
            << c.program << " + " << c.installed;
    }
}

TEST(PlatformPathsTest, ProgramsFolderFromTheNameItWasStartedBy)
{
    qxtest::TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    // As the answers are, with no links on the way.
    char* real = realpath(folder.path().c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string t = std::string(real) + "/";
    std::free(real);
    // bin/ holds the program; early/ a file of the same name that cannot run and a folder named like it, which a
    // search must pass over as execvp does; links/ a link to the program, which resolves to bin/.
    for (const char* made : {"bin", "early/sub/quorax", "links"})
    {
        ASSERT_TRUE(engine::PlatformPaths::makeFolders(t + made));
    }
    for (const auto& [path, mode] : {std::pair<std::string, mode_t>{t + "bin/quorax", 0755}, {t + "early/quorax", 0644}})
    {
        std::FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr) << path;
        std::fclose(file);
        // The mode fopen gives a new file depends on the umask, so it is set explicitly: 0755 can
        // run, 0644 cannot.
        ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
    }
    // The target is relative to the folder that holds the link, so it is read from links/ and not
    // from the working folder.
    ASSERT_EQ(symlink("../bin/quorax", (t + "links/quorax").c_str()), 0);

    // The working folder belongs to the whole process and this one is deleted with the test, so
    // the old one is remembered here and restored at the end.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(t.c_str()), 0);
    // A name with a slash is taken from the working folder and PATH is not searched, which is why
    // "bin/missing" finds nothing. In the first bare-name row the search passes early/quorax,
    // which cannot run, and the folder early/sub/quorax before it reaches bin/. An empty answer
    // means no program was found.
    const struct
    {
        std::string name;
        std::string path;
        std::string folder;
    } cases[] = {
        {t + "bin/quorax", "", t + "bin/"},
        {"bin/quorax", "", t + "bin/"},
        {"./links/quorax", "", t + "bin/"},
        {"quorax", t + "early:" + t + "early/sub:" + t + "bin:/usr/bin", t + "bin/"},
        {"quorax", t + "links", t + "bin/"},
        {"quorax", "/nonexistent::" + t + "links", t + "bin/"},  // the working folder holds none
        {"quorax", "/nonexistent:" + t + "early", ""},
        {"bin/missing", t + "bin", ""},
        {"", t + "bin", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(engine::PlatformPaths::findProgramFolder(c.name, c.path.c_str()), c.folder)
            << c.name << " with PATH=" << c.path;
    }
    // An empty entry is the working folder.
    ASSERT_EQ(chdir((t + "bin").c_str()), 0);
    EXPECT_EQ(engine::PlatformPaths::findProgramFolder("quorax", "/nonexistent::/usr/bin"), t + "bin/");
    ASSERT_EQ(chdir(previous), 0);
}

TEST(PlatformPathsTest, FoldersAreCreatedAndRelativePathsRefused)
{
    EnvironmentGuard guard({"XDG_DATA_HOME", "XDG_CACHE_HOME"});
    // Declared after the guard, so it is destroyed first: the folder goes, then the variables
    // return.
    qxtest::TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    setenv("XDG_DATA_HOME", (folder.path() + "share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder.path() + "cache").c_str(), 1);
    engine::PlatformPaths::reset();
    EXPECT_TRUE(engine::PlatformPaths::createFolders());
    EXPECT_TRUE(isFolder(folder.path() + "share/quorax"));
    EXPECT_TRUE(isFolder(folder.path() + "cache/quorax"));

    // Setting a path creates its missing parents as well and adds the final slash.
    EXPECT_TRUE(engine::PlatformPaths::setWritablePath(folder.path() + "a/b/c"));
    EXPECT_EQ(engine::PlatformPaths::getWritablePath(), folder.path() + "a/b/c/");
    EXPECT_TRUE(isFolder(folder.path() + "a/b/c"));

    EXPECT_FALSE(engine::PlatformPaths::setWritablePath("relative/dir"));
    EXPECT_FALSE(engine::PlatformPaths::setCachesPath(""));
    // A refused path must leave the earlier one in force.
    EXPECT_EQ(engine::PlatformPaths::getWritablePath(), folder.path() + "a/b/c/");

    // A file where a folder should be.
    const std::string file = folder.path() + "plain";
    FILE* out = std::fopen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fclose(out);
    // No folder can be made below a plain file, so the failure has to reach the caller.
    EXPECT_FALSE(engine::PlatformPaths::setCachesPath(file + "/inner"));
}

TEST(PlatformSettingsTest, ScaleAndIdiomFromTheEnvironment)
{
    EnvironmentGuard guard({"QX_SCREEN_SCALE", "QX_DEVICE_IDIOM"});
    struct Case
    {
        const char* scale;
        const char* idiom;
        float expectedScale;
        engine::PlatformSettings::Idiom expectedIdiom;
    };
    // A missing, negative or non-numeric scale falls back to 2, and a missing, empty or unknown
    // idiom to Phone. Each variable is judged separately.
    const Case cases[] = {
        {nullptr, nullptr, 2.0f, engine::PlatformSettings::Idiom::Phone},
        {"3", "tablet", 3.0f, engine::PlatformSettings::Idiom::Tablet},
        {"1.5", "phone", 1.5f, engine::PlatformSettings::Idiom::Phone},
        {"-2", "watch", 2.0f, engine::PlatformSettings::Idiom::Phone},
        {"2x", "", 2.0f, engine::PlatformSettings::Idiom::Phone},
        {"nan", nullptr, 2.0f, engine::PlatformSettings::Idiom::Phone},
    };
    for (const Case& c : cases)
    {
        c.scale ? setenv("QX_SCREEN_SCALE", c.scale, 1) : unsetenv("QX_SCREEN_SCALE");
        c.idiom ? setenv("QX_DEVICE_IDIOM", c.idiom, 1) : unsetenv("QX_DEVICE_IDIOM");
        engine::PlatformSettings::reset();
        // The condition guards the message: streaming a null char pointer is not allowed.
        EXPECT_FLOAT_EQ(engine::PlatformSettings::getScreenScale(), c.expectedScale) << (c.scale ? c.scale : "");
        EXPECT_EQ(engine::PlatformSettings::getIdiom(), c.expectedIdiom);
    }
    EXPECT_FALSE(engine::PlatformSettings::setScreenScale(0.0f));
    EXPECT_EQ(engine::PlatformSettings::getModel(), "Linux");
    EXPECT_FALSE(engine::PlatformSettings::getSystemVersion().empty());
}

TEST(PlatformSettingsTest, SettingsFileLinesBecomeValues)
{
    engine::PlatformSettings::reset();
    // Four lines count: GameServerURL, Salt, Empty and Last. The comment, the blank line, the one
    // without an equals sign and the one without a name are skipped. Only the first equals sign
    // splits, so Salt becomes "a=b", and spaces and the carriage return are trimmed from both
    // ends.
    const std::string text = "# the maker's ids\n"
                             "  GameServerURL =  https://127.0.0.1:8443/base  \r\n"
                             "Salt=a=b\n"
                             "Empty =\n"
                             "no equals sign here\n"
                             " = nameless\n"
                             "\n"
                             "Last = no newline at the end";
    EXPECT_EQ(engine::PlatformSettings::loadText(text), 4u);
    EXPECT_EQ(engine::PlatformSettings::getValue("GameServerURL", "-"), "https://127.0.0.1:8443/base");
    EXPECT_EQ(engine::PlatformSettings::getValue("Salt", "-"), "a=b");
    // A key with no value is stored as empty text, so the default "-" is not returned for it.
    EXPECT_EQ(engine::PlatformSettings::getValue("Empty", "-"), "");
    EXPECT_EQ(engine::PlatformSettings::getValue("Last", "-"), "no newline at the end");
    EXPECT_EQ(engine::PlatformSettings::getValue("no equals sign here", "-"), "-");

    qxtest::TemporaryFolder folder;
    const std::string path = folder.path() + "settings.conf";
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("FromFile = 1\n", file);
    std::fclose(file);
    EXPECT_TRUE(engine::PlatformSettings::loadFile(path));
    EXPECT_EQ(engine::PlatformSettings::getValue("FromFile", "0"), "1");
    EXPECT_FALSE(engine::PlatformSettings::loadFile(folder.path() + "missing.conf"));
    // Reset also discards the loaded values, after which the caller's default comes back.
    engine::PlatformSettings::reset();
    EXPECT_EQ(engine::PlatformSettings::getValue("FromFile", "0"), "0");
}

TEST(FrameClockTest, ManualClockMovesOnlyWhenTold)
{
    engine::FrameClock::useManualClock(true);
    timeval a{};
    timeval b{};
    ASSERT_EQ(engine::FrameClock::getTimeOfDay(&a), 0);
    ASSERT_EQ(engine::FrameClock::getTimeOfDay(&b), 0);
    EXPECT_EQ(a.tv_sec, b.tv_sec);
    EXPECT_EQ(a.tv_usec, b.tv_usec);

    engine::FrameClock::advance(1.0 / 60.0);
    ASSERT_EQ(engine::FrameClock::getTimeOfDay(&b), 0);
    // Seconds and microseconds are combined before comparing, because the microsecond part can
    // wrap to a smaller number. One sixtieth of a second is 16666.67 microseconds, rounded to
    // 16667.
    const long long micros = (b.tv_sec - a.tv_sec) * 1000000LL + (b.tv_usec - a.tv_usec);
    EXPECT_EQ(micros, 16667);

    // Simulates a clock that cannot be read; callers then get -1, as they do for a null argument.
    engine::FrameClock::setManualClockFails(true);
    EXPECT_EQ(engine::FrameClock::getTimeOfDay(&b), -1);
    engine::FrameClock::setManualClockFails(false);
    EXPECT_EQ(engine::FrameClock::getTimeOfDay(nullptr), -1);
}

TEST(FramePacerTest, IntervalCountsRefreshes)
{
    engine::FramePacer pacer;
    pacer.setInterval(2);
    EXPECT_DOUBLE_EQ(pacer.getPeriod(), 2.0 / 60.0);
    // An interval below one refresh is raised to 1, so the waits below use a period of 1/60
    // second.
    pacer.setInterval(0);
    EXPECT_EQ(pacer.getInterval(), 1);
    const double start = engine::FrameClock::monotonicSeconds();
    pacer.waitForNextFrame(); // the first frame is due at once
    pacer.waitForNextFrame();
    pacer.waitForNextFrame();
    // Three waits contain two full periods, about 33.3 ms, less 1 ms of tolerance. There is no
    // upper limit, since a busy machine may wake the thread late.
    EXPECT_GE(engine::FrameClock::monotonicSeconds() - start, 2.0 / 60.0 - 1e-3);
}

class HeadlessSurfaceTest : public qxtest::HeadlessAppTest
{
protected:
    HeadlessSurfaceTest() : HeadlessAppTest(64, 48) {}
};

TEST_F(HeadlessSurfaceTest, DefaultFramebufferHasColourDepthAndStencil)
{
    // The surface names its own default framebuffer, so it is bound explicitly and not assumed to
    // be 0. The bit queries below describe whatever framebuffer is bound.
    glBindFramebuffer(GL_FRAMEBUFFER, app->host().getSurface()->getDefaultFramebuffer());
    GLint bits[6] = {};
    const GLenum names[6] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS, GL_DEPTH_BITS,
                             GL_STENCIL_BITS};
    for (int i = 0; i < 6; ++i)
    {
        glGetIntegerv(names[i], &bits[i]);
    }
    EXPECT_EQ(bits[0], 8);
    EXPECT_EQ(bits[1], 8);
    EXPECT_EQ(bits[2], 8);
    EXPECT_EQ(bits[3], 8);
    EXPECT_EQ(bits[4], 24);
    EXPECT_EQ(bits[5], 8);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
}

TEST_F(HeadlessSurfaceTest, ReadsBackWhatWasDrawnBottomUp)
{
    glBindFramebuffer(GL_FRAMEBUFFER, app->host().getSurface()->getDefaultFramebuffer());
    glViewport(0, 0, 64, 48);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The scissor box limits glClear too, so the second clear paints rows 0 to 9 red and leaves
    // blue from row 10 up. It is switched off afterwards so that later clears cover the whole
    // frame.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 64, 10); // the bottom ten rows
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(5, 5), {255, 0, 0, 255}));
    EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(5, 40), {0, 0, 255, 255}));
    std::vector<uint8_t> rows;
    // One column, two rows, four bytes per pixel: 8 bytes. Index 0 is the red of row 9, and index
    // 6 is the blue of the second pixel, 4 + 2.
    ASSERT_TRUE(app->readPixels(0, 9, 1, 2, rows));
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0], 255); // row 9: red
    EXPECT_EQ(rows[6], 255); // row 10: blue

    struct Bad
    {
        int x, y, w, h;
    };
    // In turn: a start left of the frame, a width of 65 in 64 columns, a block whose right edge is
    // 63 + 2 = 65, and an empty width. The vector still holds 8 bytes from the good read, so a
    // refusal must clear it.
    for (const Bad& bad : {Bad{-1, 0, 1, 1}, Bad{0, 0, 65, 1}, Bad{63, 47, 2, 1}, Bad{0, 0, 0, 1}})
    {
        EXPECT_FALSE(app->readPixels(bad.x, bad.y, bad.w, bad.h, rows));
        EXPECT_TRUE(rows.empty());
    }
}

// A test that reads a pixel off the frame reads nothing it meant to: the read fails the test, at the caller's
// line, and names the point and the frame.
TEST_F(HeadlessSurfaceTest, PixelReadOutsideTheFrameFailsTheTest)
{
    struct Point
    {
        int x, y;
    };
    // Valid positions run from 0 to 63 and 0 to 47, so 64 and 48 are the first ones outside.
    for (const Point& at : {Point{-1, 0}, Point{0, -1}, Point{64, 0}, Point{0, 48}, Point{64, 48}})
    {
        SCOPED_TRACE(testing::Message() << at.x << ", " << at.y);
        EXPECT_NONFATAL_FAILURE(app->pixelAt(at.x, at.y), "read outside the 64 x 48 frame");
    }
    EXPECT_NONFATAL_FAILURE(app->pixelAt(70, 3), "pixel (70, 3) read outside");
    testing::TestPartResultArray failures;
    int line = 0;
    {
        // Collects failures from this thread instead of reporting them. Its scope closes before
        // the assertions below, which would otherwise have their own failures swallowed.
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        // Keep this call and the __LINE__ line directly together: the expected line number is
        // worked out as the one just above.
        app->pixelAt(0, 48);
        line = __LINE__ - 1;
    }
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.GetTestPartResult(0).line_number(), line);
    EXPECT_NE(std::string(failures.GetTestPartResult(0).file_name()).find("LinuxPlatformTest.cpp"),
              std::string::npos);

    glBindFramebuffer(GL_FRAMEBUFFER, app->host().getSurface()->getDefaultFramebuffer());
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The four corners are the outermost valid points, which shows that the limit does not cut off
    // real pixels.
    for (const Point& at : {Point{0, 0}, Point{63, 0}, Point{0, 47}, Point{63, 47}})
    {
        EXPECT_TRUE(qxtest::PixelNear(app->pixelAt(at.x, at.y), {0, 255, 0, 255})) << at.x << ", " << at.y;
    }
}

TEST_F(HeadlessSurfaceTest, SteppedFramesSeeExactlyTheirStep)
{
    engine::Director* director = engine::Director::getInstance();
    director->startAnimation();
    const unsigned int before = director->getTotalFrames();
    app->stepFrames(1); // the first frame after a start is skipped
    app->stepFrames(3, 0.05);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.05f);
    // Four steps have run, but the first after the start is not counted, so the total grows by 3.
    EXPECT_EQ(director->getTotalFrames(), before + 3);
    app->stepFrames(1, 0.0); // no time passed: the frame is skipped
    EXPECT_EQ(director->getTotalFrames(), before + 3);
}

TEST(MessageBoxTest, NoticesAreLoggedAndRecorded)
{
    // No one is there to close a box during a test, so the calls must return by themselves.
    engine::PlatformSettings::setInteractive(false);
    engine::MessageBoxLog::clear();
    engine::MessageBox("Sent.", "Mail");
    engine::MessageBox(nullptr, nullptr);
    // A reference to the live log, not a copy, so the size checked after the loop includes the new
    // entries.
    const auto& entries = engine::MessageBoxLog::getEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].title, "Mail");
    EXPECT_EQ(entries[0].message, "Sent.");
    EXPECT_EQ(entries[1].title, "");
    EXPECT_EQ(entries[1].message, "");
    for (int i = 0; i < 100; ++i)
    {
        engine::MessageBox("again", "t");
    }
    // 2 + 100 notices were sent, and the log stops growing at 64.
    EXPECT_EQ(entries.size(), 64u);
    engine::MessageBoxLog::clear();
}

} // namespace
