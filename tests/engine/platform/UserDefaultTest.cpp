/*
 * Checks the UserDefault key store against real files in a temporary folder made for each test. A
 * test sets values, flushes or destroys the single shared instance, and opens a new one to see
 * what reached the disk. Others put a file in place by hand first: an older XML file whose keys
 * move over, a damaged or oversized store, or a folder where the store belongs. Since the store is
 * read when an instance is created, those tests destroy the instance before they touch its file
 * and get it again afterwards.
 */
#include "engine/platform/UserDefault.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PlatformPaths.h"
#include "support/AsideMoves.h"
#include "support/FailingWrites.h"
#include "support/FilesStartingWith.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using engine::PlatformPaths;
using engine::UserDefault;

namespace
{
// True for a folder as well as a file, and false whenever stat fails, whatever the cause.
bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// A file that cannot be opened reads as an empty string, so a missing file fails any comparison
// with expected text.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the whole content and creates no folders, so the parent must exist already. The stream
// closes on return, so the text can be read back at once.
void writeAll(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class UserDefaultTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/userdefaultXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        _root = pattern;
        ASSERT_TRUE(PlatformPaths::setWritablePath(_root + "/data/"));
        ASSERT_TRUE(PlatformPaths::setCachesPath(_root + "/caches/"));
        // The instance outlives a single test; dropping it makes the next getInstance load from
        // the folders just set.
        UserDefault::destroyInstance();
    }

    void TearDown() override
    {
        // Destroying the instance can still write unflushed changes, so it comes before the folder
        // is removed and the paths are reset.
        UserDefault::destroyInstance();
        std::error_code ignored;
        // The error_code overload does not throw, so a failed clean-up cannot fail a test that
        // passed.
        std::filesystem::remove_all(_root, ignored);
        PlatformPaths::reset();
    }

    // What a new process would see.
    UserDefault* restart()
    {
        // Pointers taken before this call are dangling afterwards, so callers must go on with the
        // one returned.
        UserDefault::destroyInstance();
        return UserDefault::getInstance();
    }

    std::string legacyPath() const { return _root + "/caches/UserDefault.xml"; }

    // Holds no trailing slash; the paths built from it add their own.
    std::string _root;
};
} // namespace

TEST_F(UserDefaultTest, ValuesSurviveARestart)
{
    UserDefault* ud = UserDefault::getInstance();
    ASSERT_NE(ud, nullptr);
    ud->setIntegerForKey("coins", 1234);
    ud->setIntegerForKey("negative", INT_MIN);
    // Markup characters, quotes, a line break, leading spaces on the second line and a trailing
    // space: each is lost or changed if the store's XML is not escaped or its text is trimmed.
    ud->setStringForKey("name", "神 <&> \"quoted\"\n  second line ");
    ud->setStringForKey("empty", "");
    ASSERT_TRUE(ud->flush());
    EXPECT_TRUE(exists(UserDefault::getStoreFilePath()));

    ud = restart();
    EXPECT_EQ(ud->getIntegerForKey("coins"), 1234);
    EXPECT_EQ(ud->getIntegerForKey("negative"), INT_MIN);
    EXPECT_EQ(ud->getStringForKey("name"), "神 <&> \"quoted\"\n  second line ");
    // A stored empty string counts as a value, so the default is given only for a key that is
    // absent.
    EXPECT_EQ(ud->getStringForKey("empty", "default"), "");
    EXPECT_EQ(ud->getIntegerForKey("missing"), 0);
    EXPECT_EQ(ud->getIntegerForKey("missing", 7), 7);
    EXPECT_EQ(ud->getStringForKey("missing"), "");
    EXPECT_EQ(ud->getStringForKey("missing", "x"), "x");
}

TEST_F(UserDefaultTest, UnflushedChangesAreWrittenWhenTheStoreIsDestroyed)
{
    UserDefault::getInstance()->setStringForKey("late", "kept");
    EXPECT_EQ(restart()->getStringForKey("late"), "kept");
}

TEST_F(UserDefaultTest, TypesConvertLikeThePlatformStore)
{
    UserDefault* ud = UserDefault::getInstance();
    ud->setStringForKey("numeric", "12");
    ud->setStringForKey("words", "abc");
    ud->setIntegerForKey("number", -5);
    EXPECT_EQ(ud->getIntegerForKey("numeric"), 12);
    // The key exists, so text that is no number reads as 0 and the default of 9 is not used.
    EXPECT_EQ(ud->getIntegerForKey("words", 9), 0);
    EXPECT_EQ(ud->getStringForKey("number"), "-5");
    // A later set replaces the type as well as the value.
    ud->setIntegerForKey("numeric", 3);
    EXPECT_EQ(ud->getStringForKey("numeric"), "3");
}

// A hand-edited store: an integer is read as the number its text says (cut to a whole one and to int's
// range), never as the digits before an exponent ("1e9" as 1 made the smallest window of all).
TEST_F(UserDefaultTest, HandWrittenIntegersReadAsTheirValue)
{
    // Fractions are cut towards zero (-2.9 gives -2), values out of range stop at INT_MAX or
    // INT_MIN, and text after a leading number is ignored. A hexadecimal prefix is not understood,
    // so 0x10 gives the 0 before the x.
    const struct
    {
        const char* text;
        int value;
    } cases[] = {
        {"640", 640},  {"1e9", 1000000000}, {"1E3", 1000},      {"2.9", 2},
        {"-2.9", -2},  {"1e30", INT_MAX},   {"-1e30", INT_MIN}, {"99999999999", INT_MAX},
        {"12abc", 12}, {"abc", 0},          {"0x10", 0},        {".5", 0},
    };
    std::string store = "<?xml version=\"1.0\"?>\n<userDefaults>\n";
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        store += "<integer key=\"k" + std::to_string(i) + "\">" + cases[i].text + "</integer>\n";
    }
    store += "</userDefaults>\n";
    UserDefault::getInstance();
    const std::string path = UserDefault::getStoreFilePath();
    // The instance has to be gone before the file is written, because only a new one reads it.
    UserDefault::destroyInstance();
    // Nothing has been flushed in this test, so the store's folder may not exist yet.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    writeAll(path, store);
    UserDefault* ud = UserDefault::getInstance();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        // The default of -7 is none of the expected values, so a key that failed to load cannot
        // pass for a 0.
        EXPECT_EQ(ud->getIntegerForKey(("k" + std::to_string(i)).c_str(), -7), cases[i].value)
            << cases[i].text;
    }
}

TEST_F(UserDefaultTest, SetAndGetWithoutLegacyFileLeaveNoLegacyFile)
{
    UserDefault* ud = UserDefault::getInstance();
    ud->setStringForKey("k", "v");
    EXPECT_EQ(ud->getStringForKey("k"), "v");
    EXPECT_FALSE(exists(legacyPath()));
    EXPECT_FALSE(UserDefault::isXMLFileExist());
}

TEST_F(UserDefaultTest, LegacyKeysMoveIntoTheStore)
{
    // In the old format the element name is the key and no type is recorded, unlike the store's
    // typed elements with a key attribute.
    writeAll(legacyPath(), "<?xml version=\"1.0\"?><userDefaultRoot><coins>42</coins><name>old</name>"
                           "<blank/><other>7</other></userDefaultRoot>");
    UserDefault* ud = UserDefault::getInstance();
    EXPECT_EQ(UserDefault::getXMLFilePath(), legacyPath());

    EXPECT_EQ(ud->getIntegerForKey("coins"), 42);
    // Out of the file, into the store, and already on disk.
    std::string legacy = readAll(legacyPath());
    EXPECT_EQ(legacy.find("coins"), std::string::npos);
    EXPECT_NE(legacy.find("<name>old</name>"), std::string::npos);
    // No flush was called: the lookup that moved the key also saved the store, so the value is not
    // lost between the two files.
    EXPECT_NE(readAll(UserDefault::getStoreFilePath()).find("coins"), std::string::npos);

    EXPECT_EQ(ud->getStringForKey("name"), "old");
    // An element without content is dropped and the store's answer (the default) given.
    EXPECT_EQ(ud->getIntegerForKey("blank", 5), 5);
    legacy = readAll(legacyPath());
    EXPECT_EQ(legacy.find("blank"), std::string::npos);

    // Writing a key also takes it out of the legacy file; the store's value wins.
    ud->setIntegerForKey("other", 8);
    EXPECT_EQ(readAll(legacyPath()).find("other"), std::string::npos);

    // Nothing left in it: the next lookup deletes the file.
    EXPECT_TRUE(exists(legacyPath()));
    // Setting the last key left an empty root element behind; this lookup finds no keys there and
    // removes the file.
    EXPECT_EQ(ud->getIntegerForKey("other"), 8);
    EXPECT_FALSE(exists(legacyPath()));

    // The legacy file is gone by now, so these values can only come from the store.
    ud = restart();
    EXPECT_EQ(ud->getIntegerForKey("coins"), 42);
    EXPECT_EQ(ud->getStringForKey("name"), "old");
}

TEST_F(UserDefaultTest, LegacyFileWithoutKeysIsDeleted)
{
    writeAll(legacyPath(), "<userDefaultRoot></userDefaultRoot>");
    EXPECT_EQ(UserDefault::getInstance()->getStringForKey("x", "d"), "d");
    EXPECT_FALSE(exists(legacyPath()));
}

TEST_F(UserDefaultTest, UnreadableLegacyFileIsLeftAndTheStoreAnswers)
{
    for (const char* text : {"", "this is not xml"})
    {
        writeAll(legacyPath(), text);
        UserDefault* ud = UserDefault::getInstance();
        ud->setIntegerForKey("k", 3);
        EXPECT_EQ(ud->getIntegerForKey("k"), 3);
        // Neither the set nor the lookup may rewrite or delete a file that could not be parsed.
        EXPECT_EQ(readAll(legacyPath()), text);
    }
}

TEST_F(UserDefaultTest, DamagedStoreIsKeptAsideNotOverwritten)
{
    UserDefault::getInstance()->setIntegerForKey("a", 1);
    ASSERT_TRUE(UserDefault::getInstance()->flush());
    const std::string path = UserDefault::getStoreFilePath();
    UserDefault::destroyInstance();
    // Cut off inside the closing tag, as an interrupted write would leave it.
    writeAll(path, "<userDefaults><integer key=\"a\">1</integ");

    UserDefault* ud = UserDefault::getInstance();
    // The value 1 is still legible in the broken text, but nothing is salvaged from it.
    EXPECT_EQ(ud->getIntegerForKey("a", -1), -1);
    EXPECT_EQ(readAll(path + ".corrupt"), "<userDefaults><integer key=\"a\">1</integ");
    ud->setIntegerForKey("b", 2);
    EXPECT_TRUE(ud->flush());
    EXPECT_EQ(restart()->getIntegerForKey("b"), 2);
    EXPECT_EQ(qxtest::filesStartingWith(path + ".tmp"), std::vector<std::string>{});
}

// A store that cannot be used is never taken as "no store" and replaced: it is kept aside, and the
// instance says so (the game reports it and gives back what it keeps a copy of).
TEST_F(UserDefaultTest, UnusableStoreIsKeptAsideAndSaidToBeDamaged)
{
    constexpr off_t kOversized = 64L * 1024 * 1024 + 1;
    const struct
    {
        const char* what;
        const char* text;
        off_t size; // a sparse file of this size when not 0
    } cases[] = {
        {"damaged text", "<userDefaults><integer key=\"a\">1</integ", 0},
        {"too large to read", "<userDefaults><integer key=\"a\">1</integer></userDefaults>", kOversized},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        UserDefault::getInstance();
        const std::string path = UserDefault::getStoreFilePath();
        UserDefault::destroyInstance();
        std::error_code ignored;
        // Clears the copy of an earlier round, since a taken name would send the next one to
        // another name.
        std::filesystem::remove(path + ".corrupt", ignored);
        writeAll(path, c.text);
        // truncate extends the file with a hole, so the oversized case does not write 64 MiB of
        // data.
        if (c.size > 0)
            ASSERT_EQ(::truncate(path.c_str(), c.size), 0);

        UserDefault* ud = UserDefault::getInstance();
        EXPECT_TRUE(ud->wasFoundDamaged());
        EXPECT_EQ(ud->getIntegerForKey("a", -1), -1);
        ASSERT_TRUE(exists(path + ".corrupt"));
        if (c.size > 0)
            EXPECT_EQ(std::filesystem::file_size(path + ".corrupt"), static_cast<uintmax_t>(c.size));
        else
            EXPECT_EQ(readAll(path + ".corrupt"), c.text);
        ud->setIntegerForKey("b", 2);
        EXPECT_TRUE(ud->flush());
        // The flush put a sound store in place, so the damage is reported only by the instance
        // that met it.
        EXPECT_FALSE(restart()->wasFoundDamaged());
        std::filesystem::remove(path + ".corrupt", ignored);
        UserDefault::destroyInstance();
    }
}

TEST_F(UserDefaultTest, DamagedStoreNeverReplacesAnEarlierKeptCopy)
{
    UserDefault::getInstance()->setIntegerForKey("a", 1);
    ASSERT_TRUE(UserDefault::getInstance()->flush());
    const std::string path = UserDefault::getStoreFilePath();
    for (const char* damage : {"<first", "<second"})
    {
        // Each round damages the store that the previous round flushed, so the second copy finds
        // the first name taken and goes to .corrupt2.
        UserDefault::destroyInstance();
        writeAll(path, damage);
        UserDefault::getInstance()->setIntegerForKey("b", 2);
        EXPECT_TRUE(UserDefault::getInstance()->flush());
    }
    EXPECT_EQ(readAll(path + ".corrupt"), "<first");
    EXPECT_EQ(readAll(path + ".corrupt2"), "<second");
}

// With every kept-copy name taken, a damaged store is flushed over (thousands of copies are kept
// already), and the names are looked through once a run, not at every flush.
TEST_F(UserDefaultTest, DamagedStoreWithEveryAsideNameTakenLooksThroughThemOnceAndStillFlushes)
{
    UserDefault::getInstance();
    const std::string path = UserDefault::getStoreFilePath();
    UserDefault::destroyInstance();
    const auto aside = [&](unsigned n) { return engine::FileUtils::asideName(path, ".corrupt", n); };
    // Copies are numbered from 1 up to and including the maximum, so no free name is left.
    for (unsigned n = 1; n <= engine::FileUtils::kMaxAsideCopies; ++n)
        writeAll(aside(n), "kept before");
    writeAll(path, "<damaged");
    const AsideMoves movesAside(path);

    UserDefault* ud = UserDefault::getInstance();
    EXPECT_TRUE(ud->wasFoundDamaged());
    for (int value = 1; value <= 3; ++value)
    {
        ud->setIntegerForKey("a", value);
        ASSERT_TRUE(ud->flush()) << value;
    }
    // One look through the names makes at most this many moves; repeating it at each of the three
    // flushes would go over.
    EXPECT_LE(movesAside.count(), engine::FileUtils::kMaxAsideCopies);
    EXPECT_EQ(restart()->getIntegerForKey("a"), 3);
    for (unsigned n = 1; n <= engine::FileUtils::kMaxAsideCopies; ++n)
        ASSERT_EQ(readAll(aside(n)), "kept before") << n;
}

TEST_F(UserDefaultTest, FolderInPlaceOfTheStoreIsReportedAndNothingFlushed)
{
    UserDefault::getInstance();
    const std::string path = UserDefault::getStoreFilePath();
    UserDefault::destroyInstance();
    ::unlink(path.c_str());
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    EXPECT_TRUE(UserDefault::isStorePathBlocked());
    UserDefault* ud = UserDefault::getInstance();
    ud->setIntegerForKey("a", 1);
    EXPECT_FALSE(ud->flush());
    ASSERT_EQ(::rmdir(path.c_str()), 0);
    EXPECT_FALSE(UserDefault::isStorePathBlocked());
    // The failed flush leaves the instance usable: the same one writes as soon as the folder is
    // gone.
    EXPECT_TRUE(ud->flush());
}

TEST_F(UserDefaultTest, FlushFailureKeepsThePreviousFile)
{
    UserDefault* ud = UserDefault::getInstance();
    ud->setIntegerForKey("a", 1);
    ASSERT_TRUE(ud->flush());
    const std::string before = readAll(UserDefault::getStoreFilePath());
    qxtest::FailingWrites failing;
    failing.fail(UserDefault::getStoreFilePath(), ENOSPC);
    ud->setIntegerForKey("a", 2);
    EXPECT_FALSE(ud->flush());
    // A failed flush keeps the change pending, so the second call tries again and the count
    // reaches 2.
    EXPECT_FALSE(ud->flush());
    EXPECT_EQ(ud->getFailedFlushCount(), 2u);
    EXPECT_EQ(readAll(UserDefault::getStoreFilePath()), before);
    failing.lift(UserDefault::getStoreFilePath());
    EXPECT_TRUE(ud->flush());
    // A successful flush sets the count back to 0, so it tells of failures since the last success.
    EXPECT_EQ(ud->getFailedFlushCount(), 0u);
}
