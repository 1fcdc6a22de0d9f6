#include "support/FailingWrites.h"
#include "support/FileModesObeyed.h"
#include "support/FilesStartingWith.h"
#include "support/TempFolder.h"

#include "engine/platform/FileUtils.h"
#include "engine/platform/PlatformPaths.h"
#include "engine/platform/SaveFolderLock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace engine;

namespace
{

// The base resolution with an existence test that records every candidate it is asked about.
class RecordingFileUtils : public FileUtils
{
public:
    RecordingFileUtils() { init(); }
    std::string getWritablePath() const override { return "/tmp/"; }
    mutable std::vector<std::string> asked;
    std::vector<std::string> existing;

protected:
    bool isFileExistInternal(const std::string& path) const override
    {
        asked.push_back(path);
        return std::find(existing.begin(), existing.end(), path) != existing.end();
    }
};

// The process-wide instance over a temporary resource root, recreated for every test.
class FileUtilsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FileUtils::destroyInstance();
        ASSERT_TRUE(PlatformPaths::setResourceRoot(root.path()));
        fu = FileUtils::getInstance();
        ASSERT_NE(fu, nullptr);
    }
    void TearDown() override
    {
        FileUtils::destroyInstance();
        PlatformPaths::reset();
    }

    TempFolder root;
    FileUtils* fu = nullptr;
};

std::string fixture(const char* name) { return std::string(QX_TEST_FIXTURES) + "/files/" + name; }

} // namespace

TEST(FileUtilsSearch, CandidatesCrossSearchPathsWithResolutionsInOrder)
{
    RecordingFileUtils fu;
    fu.setSearchPaths({"a"});
    fu.setSearchResolutionsOrder({"hd"});
    EXPECT_EQ(fu.fullPathForFilename("x.png"), "x.png"); // not found: the name comes back unchanged
    EXPECT_EQ(fu.asked, (std::vector<std::string>{"a/hd/x.png", "a/x.png", "hd/x.png", "x.png"}));

    // A directory part goes between the search path and the resolution directory.
    fu.asked.clear();
    fu.fullPathForFilename("ui/x.png");
    EXPECT_EQ(fu.asked, (std::vector<std::string>{"a/ui/hd/x.png", "a/ui/x.png", "ui/hd/x.png", "ui/x.png"}));

    // The first hit wins and is cached: the second request asks nothing.
    fu.existing = {"a/x.png", "hd/x.png"};
    fu.asked.clear();
    EXPECT_EQ(fu.fullPathForFilename("x.png"), "a/x.png");
    EXPECT_EQ(fu.asked.size(), 2u);
    fu.asked.clear();
    EXPECT_EQ(fu.fullPathForFilename("x.png"), "a/x.png");
    EXPECT_TRUE(fu.asked.empty());

    // Misses are not cached.
    fu.asked.clear();
    fu.fullPathForFilename("missing.png");
    fu.fullPathForFilename("missing.png");
    EXPECT_EQ(fu.asked.size(), 8u);
}

TEST(FileUtilsSearch, SearchPathAndResolutionListsAreNormalised)
{
    struct Case
    {
        std::vector<std::string> in;
        std::vector<std::string> paths;
        std::vector<std::string> resolutions;
    };
    const Case cases[] = {
        {{"res"}, {"res/", ""}, {"res/", ""}},
        {{""}, {""}, {""}},
        {{"hd", ""}, {"hd/", ""}, {"hd/", ""}},
        {{"/abs", "b/"}, {"/abs/", "b/", ""}, {"/abs/", "b/", ""}},
    };
    for (const Case& c : cases)
    {
        RecordingFileUtils fu;
        fu.setSearchPaths(c.in);
        fu.setSearchResolutionsOrder(c.in);
        EXPECT_EQ(fu.getSearchPaths(), c.paths);
        EXPECT_EQ(fu.getSearchResolutionsOrder(), c.resolutions);
    }
    RecordingFileUtils fu;
    fu.addSearchResolutionsOrder("sd", true);
    fu.addSearchResolutionsOrder("xl/");
    EXPECT_EQ(fu.getSearchResolutionsOrder(), (std::vector<std::string>{"sd/", "", "xl/"}));
}

TEST(FileUtilsSearch, AbsoluteAndEmptyNames)
{
    RecordingFileUtils fu;
    EXPECT_FALSE(fu.isAbsolutePath(""));
    EXPECT_TRUE(fu.isAbsolutePath("/x"));
    EXPECT_EQ(fu.fullPathForFilename(""), "");
    EXPECT_EQ(fu.fullPathForFilename("/any/where.png"), "/any/where.png");
    EXPECT_TRUE(fu.asked.empty());
}

TEST_F(FileUtilsTest, FindsResourcesUnderTheRootAndCachesHits)
{
    root.write("a/hd/x.png", "1");
    root.write("a/x.png", "2");
    root.write("x.png", "3");
    fu->setSearchPaths({"a"});
    fu->setSearchResolutionsOrder({"hd"});
    EXPECT_EQ(fu->fullPathForFilename("x.png"), root.path() + "a/hd/x.png");

    // A cached answer survives the file's removal until the cache is emptied.
    std::remove((root.path() + "a/hd/x.png").c_str());
    EXPECT_EQ(fu->fullPathForFilename("x.png"), root.path() + "a/hd/x.png");
    fu->purgeCachedEntries();
    EXPECT_EQ(fu->fullPathForFilename("x.png"), root.path() + "a/x.png");

    // Adding a resolution keeps the cache; replacing the list empties it.
    root.write("a/xl/x.png", "4");
    fu->addSearchResolutionsOrder("xl", true);
    EXPECT_EQ(fu->fullPathForFilename("x.png"), root.path() + "a/x.png");
    fu->setSearchResolutionsOrder({"xl"});
    EXPECT_EQ(fu->fullPathForFilename("x.png"), root.path() + "a/xl/x.png");

    EXPECT_TRUE(fu->isFileExist("x.png"));
    EXPECT_FALSE(fu->isFileExist("nothing.png"));
    EXPECT_TRUE(fu->isFileExist(root.path() + "x.png"));
    EXPECT_EQ(fu->getFileSize("x.png"), 1);
    EXPECT_EQ(fu->getFileSize("nothing.png"), 0);
    EXPECT_EQ(fu->getFileSize(root.path() + "nothing.png"), -1);
}

TEST_F(FileUtilsTest, LookupDictionaryRenamesBeforeTheSearch)
{
    root.write("b.png", "b");
    ValueMap lookup;
    lookup["a.png"] = Value("b.png");
    fu->setFilenameLookupDictionary(lookup);
    EXPECT_EQ(fu->fullPathForFilename("a.png"), root.path() + "b.png");

    // The dictionary from a file: version 1 only, and targets that would leave the root are dropped.
    root.write("lookup.plist", R"(<?xml version="1.0"?><plist version="1.0"><dict>
        <key>metadata</key><dict><key>version</key><integer>1</integer></dict>
        <key>filenames</key><dict>
          <key>c.png</key><string>b.png</string>
          <key>up.png</key><string>../outside.png</string>
          <key>abs.png</key><string>/etc/passwd</string>
        </dict></dict></plist>)");
    root.write("lookup2.plist", R"(<plist><dict>
        <key>metadata</key><dict><key>version</key><integer>2</integer></dict>
        <key>filenames</key><dict><key>c.png</key><string>other.png</string></dict></dict></plist>)");
    fu->setFilenameLookupDictionary(ValueMap());
    fu->loadFilenameLookupDictionaryFromFile("lookup.plist");
    EXPECT_EQ(fu->fullPathForFilename("c.png"), root.path() + "b.png");
    EXPECT_EQ(fu->fullPathForFilename("up.png"), "up.png");
    EXPECT_EQ(fu->fullPathForFilename("abs.png"), "abs.png");
    fu->loadFilenameLookupDictionaryFromFile("lookup2.plist");
    EXPECT_EQ(fu->fullPathForFilename("c.png"), root.path() + "b.png");
}

TEST_F(FileUtilsTest, RelativeFileNamesStayBesideTheirDataFile)
{
    EXPECT_EQ(fu->fullPathFromRelativeFile("tex.png", "/res/sheets/atlas.plist"), "/res/sheets/tex.png");
    EXPECT_EQ(fu->fullPathFromRelativeFile("sub/tex.png", "atlas.plist"), "sub/tex.png");
    for (const char* bad : {"../tex.png", "a/../../tex.png", "..", "/etc/passwd", ""})
        EXPECT_EQ(fu->fullPathFromRelativeFile(bad, "/res/sheets/atlas.plist"), "") << bad;
    // Names that merely contain dots are fine.
    EXPECT_EQ(fu->fullPathFromRelativeFile("a..b.png", "/r/x.plist"), "/r/a..b.png");
}

TEST_F(FileUtilsTest, WholeFileReads)
{
    root.write("zero.bin", std::string("ab\0cd", 5));
    EXPECT_EQ(fu->getStringFromFile("zero.bin"), "ab");
    Data data = fu->getDataFromFile("zero.bin");
    ASSERT_EQ(data.getSize(), 5);
    EXPECT_EQ(data.getBytes()[3], 'c');

    EXPECT_TRUE(fu->getDataFromFile("").isNull());
    EXPECT_TRUE(fu->getDataFromFile("missing.bin").isNull());
    EXPECT_EQ(fu->getStringFromFile("missing.bin"), "");
    root.write("empty.txt", "");
    EXPECT_TRUE(fu->getDataFromFile("empty.txt").isNull());
    // A folder is not a file.
    root.write("folder/inside.txt", "x");
    EXPECT_TRUE(fu->getDataFromFile(root.path() + "folder").isNull());

    ssize_t size = -1;
    unsigned char* bytes = fu->getFileData("zero.bin", "rb", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 5);
    std::free(bytes);
    EXPECT_EQ(fu->getFileData("missing.bin", "rb", &size), nullptr);
    EXPECT_EQ(size, 0);
}

TEST_F(FileUtilsTest, ZipEntries)
{
    ssize_t size = -1;
    unsigned char* bytes = fu->getFileDataFromZip(fixture("archive.zip"), "hello.txt", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size_t(size)), "hello, zip");
    std::free(bytes);
    bytes = fu->getFileDataFromZip(fixture("archive.zip"), "dir/Stored.txt", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size_t(size)), "stored bytes");
    std::free(bytes);

    struct Case
    {
        std::string zip, entry;
    };
    const Case failures[] = {
        {fixture("archive.zip"), "dir/stored.txt"}, // names compare case-sensitively
        {fixture("archive.zip"), "absent"},
        {fixture("short.zip"), "short.txt"}, // the entry holds fewer bytes than it claims
        {fixture("missing.zip"), "hello.txt"},
        {"", "hello.txt"},
    };
    for (const Case& c : failures)
    {
        size = -1;
        EXPECT_EQ(fu->getFileDataFromZip(c.zip, c.entry, &size), nullptr) << c.zip << " " << c.entry;
        EXPECT_EQ(size, 0);
    }
}

TEST_F(FileUtilsTest, DirectoriesAreCreatedAndRemoved)
{
    const std::string base = root.path();
    EXPECT_TRUE(fu->createDirectory(base + "one/two/three"));
    EXPECT_TRUE(fu->isDirectoryExist(base + "one/two/three"));
    EXPECT_TRUE(fu->createDirectory(base + "one/two/three/")); // exists already

    // A name without any separator is created too (relative to the working folder).
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(chdir(base.c_str()), 0);
    bool created = fu->createDirectory("single");
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_TRUE(created);
    EXPECT_TRUE(root.exists("single"));

    // A file in the way makes creation fail.
    root.write("blocked", "x");
    EXPECT_FALSE(fu->createDirectory(base + "blocked/sub"));

    // Removal needs the trailing separator.
    root.write("one/two/file.txt", "x");
    EXPECT_FALSE(fu->removeDirectory(base + "one"));
    EXPECT_TRUE(root.exists("one/two/file.txt"));
    EXPECT_TRUE(fu->removeDirectory(base + "one/"));
    EXPECT_FALSE(root.exists("one"));

    root.write("old.txt", "x");
    EXPECT_TRUE(fu->renameFile(base, "old.txt", "new.txt"));
    EXPECT_TRUE(root.exists("new.txt"));
    EXPECT_FALSE(fu->renameFile(base, "old.txt", "new.txt"));
    EXPECT_TRUE(fu->removeFile(base + "new.txt"));
    EXPECT_FALSE(fu->removeFile(base + "new.txt"));
}

TEST_F(FileUtilsTest, RelativeDirectoriesAreFoundThroughTheSearchPaths)
{
    TempFolder other;
    ASSERT_EQ(system(("mkdir -p '" + other.path() + "levels/hd'").c_str()), 0);
    fu->setSearchPaths({other.path()});
    fu->setSearchResolutionsOrder({"hd"});
    EXPECT_TRUE(fu->isDirectoryExist("levels/"));
    EXPECT_FALSE(fu->isDirectoryExist("nothing/"));
}

TEST_F(FileUtilsTest, WritesGoThroughATemporaryFileAndARename)
{
    const std::string path = root.write("save.plist", "old contents");
    // A second name for the old file shows whether the write replaced the file or overwrote it in place.
    ASSERT_EQ(link(path.c_str(), (root.path() + "before.plist").c_str()), 0);
    ValueMap map;
    map["n"] = Value(7);
    EXPECT_TRUE(fu->writeToFile(map, path));
    EXPECT_EQ(root.read("before.plist"), "old contents");
    EXPECT_EQ(fu->getValueMapFromFile(path).at("n").asInt(), 7);

    // No temporary file is left behind, whether the write succeeds or fails.
    EXPECT_FALSE(fu->writeToFile(map, root.path() + "no/such/folder/save.plist"));
    DIR* dir = opendir(root.path().c_str());
    ASSERT_NE(dir, nullptr);
    int entries = 0;
    while (dirent* e = readdir(dir))
    {
        std::string name = e->d_name;
        if (name != "." && name != "..")
            ++entries;
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
    closedir(dir);
    EXPECT_EQ(entries, 2);
}

// Two game processes on one save folder: each write of either must land whole, and neither may make the
// other's fail. The child reports how many of its writes failed through its exit status.
TEST_F(FileUtilsTest, TwoProcessesWritingOneFileNeverSpoilEachOthersWrites)
{
    const std::string path = root.path() + "user.dat";
    const int kWrites = 60;
    const std::string mine(256 * 1024, 'a');
    const std::string theirs(256 * 1024, 'b');
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        int failed = 0;
        for (int i = 0; i < kWrites; ++i)
            failed += FileUtils::writeFileAtomically(path, theirs.data(), theirs.size()) ? 0 : 1;
        ::_exit(failed > 100 ? 100 : failed);
    }
    int failed = 0;
    for (int i = 0; i < kWrites; ++i)
    {
        failed += FileUtils::writeFileAtomically(path, mine.data(), mine.size()) ? 0 : 1;
        const std::string now = root.read("user.dat");
        EXPECT_TRUE(now == mine || now == theirs) << "a torn file after write " << i;
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "writes of the other process failed";
    EXPECT_EQ(failed, 0);

    // Nothing is left behind, also of a writer that died mid-write (and of one of an earlier build).
    root.write("user.dat.tmp." + std::to_string(child) + ".Ab3dE6gH9jK1", "half");
    root.write("user.dat.tmp." + std::to_string(child), "half");
    ASSERT_TRUE(FileUtils::writeFileAtomically(path, mine.data(), mine.size()));
    DIR* dir = opendir(root.path().c_str());
    ASSERT_NE(dir, nullptr);
    while (dirent* e = readdir(dir))
        EXPECT_EQ(std::string(e->d_name).find(".tmp"), std::string::npos) << e->d_name;
    closedir(dir);
}

// A failed write says why in errno, for the player to be told: a full disk, a folder that takes no writes,
// a folder in the file's place. The old file stays, and no temporary file is left.
TEST_F(FileUtilsTest, AFailedAtomicWriteLeavesItsCauseInErrno)
{
    const std::string folder = root.path() + "saves/";
    const std::string path = root.write("saves/user.dat", "old contents");
    qxtest::FailingWrites failing;
    struct Case
    {
        const char* name;
        std::function<void()> block;
        std::function<void()> unblock;
        int error;
    };
    const Case cases[] = {
        {"a full disk", [&] { failing.fail(path, ENOSPC); }, [&] { failing.lift(path); }, ENOSPC},
        {"a read-only folder", [&] { ASSERT_EQ(::chmod(folder.c_str(), 0500), 0); },
         [&] { ::chmod(folder.c_str(), 0700); }, EACCES},
        {"a folder in the file's place",
         [&]
         {
             ASSERT_EQ(::rename(path.c_str(), (path + ".old").c_str()), 0);
             ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
         },
         [&]
         {
             ::rmdir(path.c_str());
             ::rename((path + ".old").c_str(), path.c_str());
         },
         EISDIR},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            qxtest::FileModesObeyed asAnyUser;
            c.block();
            errno = 0;
            EXPECT_FALSE(FileUtils::writeFileAtomically(path, "new", 3));
            EXPECT_EQ(errno, c.error) << std::strerror(errno);
            c.unblock();
        }
        EXPECT_EQ(root.read("saves/user.dat"), "old contents");
        EXPECT_EQ(qxtest::filesStartingWith(path + ".tmp"), std::vector<std::string>{});
    }
}

// A temporary file is new and this write's own: made under a name no one can foretell, never through a link
// or into a FIFO standing where it goes, nor under a name in use; two writes never share one.
TEST_F(FileUtilsTest, ATemporaryFileIsNewUnderANameNoOneCanForetell)
{
    const std::string path = root.path() + "user.dat";
    const std::string outside = root.write("outside.txt", "untouched");
    const std::string prefix = FileUtils::temporaryPrefix(path);
    EXPECT_EQ(prefix, path + ".tmp." + std::to_string(::getpid()) + ".");
    ASSERT_EQ(::symlink(outside.c_str(), (path + ".tmp." + std::to_string(::getpid())).c_str()), 0);
    ASSERT_EQ(::mkfifo((path + ".tmp").c_str(), 0600), 0);
    std::vector<std::string> seen;
    FileUtils::setChangeHook(
        [&](const std::string&)
        {
            const std::vector<std::string> names = qxtest::filesStartingWith(prefix);
            ASSERT_EQ(names.size(), 1u);
            const std::string suffix = names[0].substr(prefix.size() - root.path().size());
            EXPECT_EQ(suffix.size(), 12u) << names[0];
            EXPECT_EQ(suffix.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
                      std::string::npos)
                << names[0];
            seen.push_back(names[0]);
        });
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(FileUtils::writeFileAtomically(path, "saved", 5));
    FileUtils::setChangeHook(nullptr);
    EXPECT_EQ(root.read("outside.txt"), "untouched");
    EXPECT_EQ(root.read("user.dat"), "saved");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0] != seen[1] && seen[1] != seen[2] && seen[0] != seen[2]);
    struct stat info;
    EXPECT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

// A temporary no write will finish is removed by a later write to its target: another process's only once
// that process is gone, since a live one may be writing it, unless this process holds the folder's lock,
// where no other game writes; this process's own never (another of its writes may be under way).
TEST_F(FileUtilsTest, TemporariesGoOnlyOnceTheirWriterIsGoneOrUnderTheFoldersLock)
{
    const std::string folder = root.path() + "saves/";
    const std::string path = root.write("saves/user.dat", "old");
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const pid_t live = ::fork();
    ASSERT_GE(live, 0);
    if (live == 0)
    {
        ::pause();
        ::_exit(0);
    }
    const auto of = [](pid_t pid) { return "user.dat.tmp." + std::to_string(pid) + ".x1Y2z3W4v5U6"; };
    const struct
    {
        const char* what;
        bool locked;
        std::vector<std::string> left;
    } cases[] = {
        {"no lock held", false, {of(live), of(::getpid())}},
        {"the folder's lock held", true, {of(::getpid())}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (pid_t pid : {gone, live, ::getpid()})
            root.write("saves/" + of(pid), "half");
        root.write("saves/user.dat.tmp", "half");
        root.write("saves/other.dat.tmp." + std::to_string(gone), "another file's");
        SaveFolderLock::Claim claim;
        if (c.locked)
        {
            claim = SaveFolderLock::claim(folder, 0.0);
            ASSERT_EQ(claim.outcome, SaveFolderLock::Outcome::Taken);
        }
        ASSERT_TRUE(FileUtils::writeFileAtomically(path, "new", 3));
        std::vector<std::string> left = qxtest::filesStartingWith(path + ".tmp");
        std::sort(left.begin(), left.end());
        std::vector<std::string> expected = c.left;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected);
        EXPECT_TRUE(root.exists("saves/other.dat.tmp." + std::to_string(gone))) << "not this write's target";
        for (const std::string& name : left)
            ::unlink((folder + name).c_str());
    }
    ::kill(live, SIGKILL);
    ::waitpid(live, nullptr, 0);
}

// A durable removal leaves nothing under the name (nothing there is no failure) or says why in errno. The
// change hook hears of each rename of an atomic write and each removal just before it happens, with the file
// still as it was.
TEST_F(FileUtilsTest, ADurableRemovalGoesOrSaysWhyAndEachChangeIsAnnouncedBeforeItHappens)
{
    const std::string folder = root.path() + "saves/";
    const std::string path = root.write("saves/user.dat", "old contents");
    std::vector<std::string> announced;
    FileUtils::setChangeHook(
        [&](const std::string& changed) { announced.push_back(changed + ": " + root.read("saves/user.dat")); });
    EXPECT_TRUE(FileUtils::writeFileAtomically(path, "new", 3));
    {
        qxtest::FileModesObeyed asAnyUser;
        ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
        errno = 0;
        EXPECT_FALSE(FileUtils::removeFileDurably(path));
        EXPECT_EQ(errno, EACCES) << std::strerror(errno);
        ::chmod(folder.c_str(), 0700);
    }
    EXPECT_TRUE(root.exists("saves/user.dat"));
    EXPECT_TRUE(FileUtils::removeFileDurably(path));
    EXPECT_FALSE(root.exists("saves/user.dat"));
    EXPECT_TRUE(FileUtils::removeFileDurably(path));
    FileUtils::setChangeHook(nullptr);
    EXPECT_EQ(announced, (std::vector<std::string>{path + ": old contents", path + ": new", path + ": new",
                                                   path + ": "}));
}

TEST_F(FileUtilsTest, WritablePathIsThePlatformDataFolder)
{
    TempFolder writable;
    ASSERT_TRUE(PlatformPaths::setWritablePath(writable.path()));
    EXPECT_EQ(fu->getWritablePath(), writable.path());
}
