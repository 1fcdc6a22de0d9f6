/*
 * Turns short resource names into paths and reads them, and separately replaces, removes and sets
 * aside files by full path. A read goes through fullPathForFilename, which consults _fullPathCache
 * and then tries the candidate folders, before the file is opened and copied into a malloc'ed
 * buffer. The const lookups fill that cache, and it has to be cleared when the lists or the
 * dictionary behind its answers are replaced. init must run before names can be resolved, and
 * getInstance sees to that. The static functions for durable writes need no instance: they take
 * paths as given and share two process-wide test hooks.
 */
#include "engine/platform/FileUtils.h"

#include "engine/core/Log.h"
#include "engine/platform/SaveFolderLock.h"
#include "engine/platform/linux/FileUtilsApple.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <new>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>
#include <utility>

namespace engine
{

FileUtils* FileUtils::s_sharedFileUtils = nullptr;
bool FileUtils::s_popupNotify = true;

namespace
{

// A zip entry claiming more than this is refused before anything is allocated.
constexpr unsigned long kMaxZipEntrySize = 256ul * 1024 * 1024;

// An empty path stays empty, which lets the empty resolution entry add nothing to a candidate
// path; "hd" becomes "hd/".
std::string withTrailingSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// Opens a regular file and reports its size; null for directories and anything else.
FILE* openRegularFile(const std::string& path, const char* mode, long* size)
{
    FILE* fp = std::fopen(path.c_str(), mode);
    if (!fp)
        return nullptr;
    // The check is made on the open handle, so type and size belong to the file that will be read,
    // even if the name is given to another one meanwhile. Opening a directory for reading can
    // succeed, hence the S_ISREG test.
    struct stat st;
    if (fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode))
    {
        std::fclose(fp);
        return nullptr;
    }
    *size = long(st.st_size);
    return fp;
}

} // namespace

// Creates the instance on first use. When allocation or init fails the pointer stays null, so the
// caller gets null and the next call tries again. Nothing here is locked, so the first call must
// not race with another.
FileUtils* FileUtils::getInstance()
{
    if (!s_sharedFileUtils)
    {
        s_sharedFileUtils = new (std::nothrow) FileUtilsApple();
        if (s_sharedFileUtils && !s_sharedFileUtils->init())
        {
            delete s_sharedFileUtils;
            s_sharedFileUtils = nullptr;
        }
    }
    return s_sharedFileUtils;
}

// Pointers obtained from getInstance earlier dangle after this; the next getInstance builds a new
// object with an empty cache and default lists.
void FileUtils::destroyInstance()
{
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

FileUtils::FileUtils() = default;

FileUtils::~FileUtils() = default;

// The lookups cross both lists, so each needs at least one entry or nothing would be found.
// _defaultResRootPath is copied here, so it has to be set before this runs.
bool FileUtils::init()
{
    _searchPathArray.push_back(_defaultResRootPath);
    _searchResolutionsOrderArray.push_back("");
    return true;
}

// Cached file paths are returned without another look at the disk. Call this after moving or
// deleting resources, or after adding one that should take precedence over a copy already
// resolved.
void FileUtils::purgeCachedEntries() { _fullPathCache.clear(); }

// --- reading -------------------------------------------------------------------------------------------

Data FileUtils::getData(const std::string& filename, bool forString)
{
    if (filename.empty())
        return Data::Null;
    const std::string path = fullPathForFilename(filename);
    long size = 0;
    FILE* fp = openRegularFile(path, forString ? "rt" : "rb", &size);
    if (!fp)
        return Data();
    Data ret;
    // Text gets one more byte for the terminator. An empty binary file would ask for 0 bytes, for
    // which malloc may return null, so at least 1 is requested.
    size_t capacity = size_t(size) + (forString ? 1 : 0);
    auto* buffer = static_cast<unsigned char*>(std::malloc(capacity ? capacity : 1));
    size_t readSize = 0;
    if (buffer)
    {
        // The terminator goes after the bytes really read, which can be fewer than the reported
        // size if the file shrank in between.
        readSize = std::fread(buffer, 1, size_t(size), fp);
        if (forString)
            buffer[readSize] = 0;
    }
    std::fclose(fp);
    // Ownership of the buffer passes to `ret` only here, with a size that leaves out the
    // terminator. An empty file and a failed read both end in the other branch, so the caller
    // cannot tell them apart from a missing file.
    if (buffer && readSize > 0)
        ret.takeBuffer(buffer, ptrdiff_t(readSize));
    else
        std::free(buffer);
    return ret;
}

std::string FileUtils::getStringFromFile(const std::string& filename)
{
    Data data = getData(filename, true);
    if (data.isNull())
        return "";
    const char* bytes = reinterpret_cast<const char*>(data.getBytes());
    // The bound keeps the scan inside the data even without a zero byte. Five bytes "ab", 0, "cd"
    // give the string "ab".
    return std::string(bytes, strnlen(bytes, size_t(data.getSize())));
}

Data FileUtils::getDataFromFile(const std::string& filename) { return getData(filename, false); }

// Differs from getData for an empty file: the result is a non-null buffer with `*size` 0, which
// the caller still has to free. `size` is required, since without it the length would be lost.
unsigned char* FileUtils::getFileData(const std::string& filename, const char* mode, ssize_t* size)
{
    if (size)
        *size = 0;
    if (filename.empty() || !mode || !size)
        return nullptr;
    const std::string path = fullPathForFilename(filename);
    long fileSize = 0;
    FILE* fp = openRegularFile(path, mode, &fileSize);
    if (!fp)
        return nullptr;
    auto* buffer = static_cast<unsigned char*>(std::malloc(fileSize > 0 ? size_t(fileSize) : 1));
    if (buffer)
        *size = ssize_t(std::fread(buffer, 1, size_t(fileSize), fp));
    std::fclose(fp);
    return buffer;
}

// The archive path goes to unzOpen as it is, without a search through the resource folders.
// `*size` is set to 0 first and changed only after the whole entry has been read and checked.
unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                             ssize_t* size)
{
    if (size)
        *size = 0;
    if (zipFilePath.empty() || !size)
        return nullptr;
    unzFile file = unzOpen(zipFilePath.c_str());
    if (!file)
        return nullptr;
    unsigned char* buffer = nullptr;
    // Runs once; every break leads to the unzClose below, so the archive is closed on each failure
    // path.
    do
    {
        // The 1 asks for a case-sensitive match, so "A.png" does not find "a.png".
        if (unzLocateFile(file, filename.c_str(), 1) != UNZ_OK)
            break;
        char entryName[260];
        unz_file_info info;
        if (unzGetCurrentFileInfo(file, &info, entryName, sizeof(entryName), nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        // The size comes from the archive itself, so it is checked before malloc relies on it. The
        // limit of 268435456 bytes also keeps the later casts to unsigned and int within range.
        if (info.uncompressed_size > kMaxZipEntrySize)
        {
            engine::log("getFileDataFromZip: %s in %s is too large (%lu bytes)", filename.c_str(),
                        zipFilePath.c_str(), info.uncompressed_size);
            break;
        }
        if (unzOpenCurrentFile(file) != UNZ_OK)
            break;
        const unsigned long expected = info.uncompressed_size;
        buffer = static_cast<unsigned char*>(std::malloc(expected ? expected : 1));
        // An empty entry skips the read: readSize 0 then equals the expected 0, and the caller
        // gets a one-byte buffer with size 0. A failed malloc also gives 0 and is caught by the
        // null test below.
        int readSize = buffer && expected ? unzReadCurrentFile(file, buffer, unsigned(expected)) : 0;
        // Closing checks the CRC of a fully read entry.
        int closeResult = unzCloseCurrentFile(file);
        if (!buffer || readSize < 0 || (unsigned long)readSize != expected || closeResult != UNZ_OK)
        {
            engine::log("getFileDataFromZip: could not read all of %s in %s", filename.c_str(),
                        zipFilePath.c_str());
            std::free(buffer);
            buffer = nullptr;
            break;
        }
        *size = ssize_t(expected);
    } while (false);
    unzClose(file);
    return buffer;
}

// --- resolution ----------------------------------------------------------------------------------------

std::string FileUtils::getNewFilename(const std::string& filename) const
{
    auto it = _filenameLookupDict.find(filename);
    if (it == _filenameLookupDict.end())
        return filename;
    return it->second.asString();
}

// The resolution folder goes between the name's own folder and the file. With search path "/res/"
// and resolution "hd/", "ui/btn.png" is split into "ui/" and "btn.png" and looked up as
// "/res/ui/hd/btn.png".
std::string FileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                          const std::string& searchPath) const
{
    std::string file = filename;
    std::string filePath;
    size_t pos = filename.find_last_of('/');
    if (pos != std::string::npos)
    {
        filePath = filename.substr(0, pos + 1);
        file = filename.substr(pos + 1);
    }
    return getFullPathForDirectoryAndFilename(searchPath + filePath + resolutionDirectory, file);
}

// The empty string means that the candidate does not exist; fullPathForFilename relies on this to
// move on to the next one.
std::string FileUtils::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                          const std::string& filename) const
{
    std::string ret = withTrailingSlash(directory) + filename;
    return isFileExistInternal(ret) ? ret : "";
}

// Absolute names are returned at once, without a test that they exist. Others are looked up in the
// cache under the name as requested, before any renaming, so a hit skips the dictionary as well.
std::string FileUtils::fullPathForFilename(const std::string& filename) const
{
    if (filename.empty())
        return "";
    if (isAbsolutePath(filename))
        return filename;
    auto cached = _fullPathCache.find(filename);
    if (cached != _fullPathCache.end())
        return cached->second;

    const std::string newFilename = getNewFilename(filename);
    // The search path is the outer loop, so it outranks the resolution. With paths A/, B/ and
    // resolutions "hd/", "" the order is A/hd/, A/, B/hd/, B/, and the first existing file wins.
    for (const auto& searchPath : _searchPathArray)
    {
        for (const auto& resolution : _searchResolutionsOrderArray)
        {
            std::string fullpath = getPathForFilename(newFilename, resolution, searchPath);
            if (!fullpath.empty())
            {
                _fullPathCache.emplace(filename, fullpath);
                return fullpath;
            }
        }
    }
    (void)s_popupNotify; // the only use of the flag: misses are silent here
    // A miss returns the name unchanged and is not cached, so a file that appears later is found,
    // at the price of a full search on each miss. searchFullPathForFilename recognises a miss by
    // this unchanged name.
    return filename;
}

std::string FileUtils::searchFullPathForFilename(const std::string& filename) const
{
    if (isAbsolutePath(filename))
        return filename;
    std::string path = fullPathForFilename(filename);
    return path == filename ? "" : path;
}

// Only a segment that is exactly ".." is refused: "a/../b" fails, while "a..b" and "..." pass.
bool FileUtils::isSafeRelativeName(const std::string& name)
{
    // A zero byte would end the name early in the C file calls, so the name opened would differ
    // from the one checked here.
    if (name.empty() || name[0] == '/' || name.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    // The `<=` lets a trailing slash yield one last empty segment, for which compare at position
    // size() is still valid. When no slash is left, `start` becomes size() + 1 and the loop ends.
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile)
{
    if (!isSafeRelativeName(filename))
    {
        engine::log("FileUtils: refused resource name '%s' named by %s", filename.c_str(), relativeFile.c_str());
        return "";
    }
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the folder part is empty.
    // "b.png" named by "ui/a.plist" gives "ui/b.png".
    return relativeFile.substr(0, relativeFile.rfind('/') + 1) + getNewFilename(filename);
}

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder)
{
    // Cached paths were chosen with the old order and could hide a file that now comes first.
    _fullPathCache.clear();
    _searchResolutionsOrderArray.clear();
    bool existDefault = false;
    for (const auto& entry : searchResolutionsOrder)
    {
        if (entry.empty())
            existDefault = true;
        _searchResolutionsOrderArray.push_back(withTrailingSlash(entry));
    }
    // Without an empty entry, files lying directly in a search folder could no longer be found. It
    // is added last, so the caller's resolutions are preferred.
    if (!existDefault)
        _searchResolutionsOrderArray.push_back("");
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front)
{
    std::string resOrder = withTrailingSlash(order);
    // Lookups go through the list from the beginning, so an entry put in front is tried before all
    // the others.
    if (front)
        _searchResolutionsOrderArray.insert(_searchResolutionsOrderArray.begin(), resOrder);
    else
        _searchResolutionsOrderArray.push_back(resOrder);
}

const std::vector<std::string>& FileUtils::getSearchResolutionsOrder() const
{
    return _searchResolutionsOrderArray;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths)
{
    _fullPathCache.clear();
    _searchPathArray.clear();
    bool existDefaultRootPath = false;
    for (const auto& entry : searchPaths)
    {
        // Relative entries are placed under the resource root by plain concatenation. With root
        // "/res/", "ui" becomes "/res/ui/" and an empty entry becomes the root itself.
        std::string path = isAbsolutePath(entry) ? entry : _defaultResRootPath + entry;
        path = withTrailingSlash(path);
        if (path == _defaultResRootPath)
            existDefaultRootPath = true;
        _searchPathArray.push_back(path);
    }
    // The resource root stays reachable as the last fallback; a caller who lists it decides its
    // rank.
    if (!existDefaultRootPath)
        _searchPathArray.push_back(_defaultResRootPath);
}

const std::vector<std::string>& FileUtils::getSearchPaths() const { return _searchPathArray; }

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict)
{
    _fullPathCache.clear();
    _filenameLookupDict = filenameLookupDict;
}

// The new dictionary is built on the side and replaces the current one as a whole, so a file that
// is unreadable, malformed or not of version 1 leaves the current one in force. A refused entry is
// skipped without giving up the rest.
void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename)
{
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty())
        return;
    ValueMap dict = getValueMapFromFile(fullPath);
    if (dict.empty())
        return;
    auto metadata = dict.find("metadata");
    auto filenames = dict.find("filenames");
    // Both types are checked before asValueMap is called on them below.
    if (metadata == dict.end() || metadata->second.getType() != Value::Type::MAP || filenames == dict.end() ||
        filenames->second.getType() != Value::Type::MAP)
    {
        engine::log("FileUtils: ignored lookup file %s without metadata and filenames", fullPath.c_str());
        return;
    }
    const ValueMap& meta = metadata->second.asValueMap();
    auto version = meta.find("version");
    if (version == meta.end() || version->second.asInt() != 1)
        return;
    // The targets are resolved under the resource root: entries that would leave it are dropped.
    ValueMap lookup;
    for (const auto& entry : filenames->second.asValueMap())
    {
        std::string target = entry.second.asString();
        if (entry.second.getType() != Value::Type::STRING || !isSafeRelativeName(target))
        {
            engine::log("FileUtils: refused lookup entry '%s' in %s", entry.first.c_str(), fullPath.c_str());
            continue;
        }
        lookup.emplace(entry.first, entry.second);
    }
    setFilenameLookupDictionary(lookup);
}

void FileUtils::setPopupNotify(bool notify) { s_popupNotify = notify; }

bool FileUtils::isPopupNotify() const { return s_popupNotify; }

// --- property lists (the platform back end reads and writes them) --------------------------------------

ValueMap FileUtils::getValueMapFromFile(const std::string&) { return ValueMap(); }

ValueMap FileUtils::getValueMapFromData(const char*, int) { return ValueMap(); }

bool FileUtils::writeToFile(const ValueMap&, const std::string&) { return false; }

ValueVector FileUtils::getValueVectorFromFile(const std::string&) { return ValueVector(); }

// --- files and directories -----------------------------------------------------------------------------

bool FileUtils::isFileExist(const std::string& filename) const
{
    if (isAbsolutePath(filename))
        return isFileExistInternal(filename);
    return !searchFullPathForFilename(filename).empty();
}

bool FileUtils::isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }

bool FileUtils::isDirectoryExistInternal(const std::string& dirPath) const
{
    struct stat st;
    return stat(dirPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Uses the same cache as file lookups, but tests a cached path on disk again, so a folder deleted
// since is reported as gone. That cached answer is final: the other search folders are not tried.
bool FileUtils::isDirectoryExist(const std::string& dirPath) const
{
    if (isAbsolutePath(dirPath))
        return isDirectoryExistInternal(dirPath);
    auto cached = _fullPathCache.find(dirPath);
    if (cached != _fullPathCache.end())
        return isDirectoryExistInternal(cached->second);
    for (const auto& searchPath : _searchPathArray)
    {
        for (const auto& resolution : _searchResolutionsOrderArray)
        {
            std::string fullpath = searchPath + dirPath + resolution;
            if (isDirectoryExistInternal(fullpath))
            {
                _fullPathCache.emplace(dirPath, fullpath);
                return true;
            }
        }
    }
    return false;
}

bool FileUtils::createDirectory(const std::string& path)
{
    if (path.empty())
        return false;
    if (isDirectoryExist(path))
        return true;

    std::vector<std::string> dirs;
    size_t start = 0;
    size_t found = path.find_first_of("/\\", start);
    while (found != std::string::npos)
    {
        // The separator stays with its segment, so the pieces can simply be joined again: "/a/b/c"
        // gives "/", "a/", "b/", "c", and the loop below visits "/", "/a/", "/a/b/" and "/a/b/c".
        std::string segment = path.substr(start, found - start + 1);
        if (!segment.empty())
            dirs.push_back(segment);
        start = found + 1;
        found = path.find_first_of("/\\", start);
    }
    // The rest after the last separator, or the whole name when it has none.
    if (start < path.size())
        dirs.push_back(path.substr(start));

    std::string subpath;
    for (const auto& dir : dirs)
    {
        subpath += dir;
        DIR* d = opendir(subpath.c_str());
        if (d)
        {
            closedir(d);
            continue;
        }
        // EEXIST is accepted because another process may create the folder after the opendir, and
        // because a folder that exists but may not be listed also fails opendir. The mode is
        // narrowed by the umask.
        if (mkdir(subpath.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

namespace
{

// A result other than 0 makes nftw stop, so the first entry that cannot be removed ends the walk
// and what has not been visited stays on disk.
int removeEntry(const char* fpath, const struct stat*, int, struct FTW*)
{
    int ret = std::remove(fpath);
    if (ret != 0)
        engine::log("Fail to remove: %s ", fpath);
    return ret;
}

} // namespace

bool FileUtils::removeDirectory(const std::string& path)
{
    // The trailing slash is required from the caller: "/save/old/" is accepted, "/save/old" is
    // refused.
    if (path.empty() || path.back() != '/')
        return false;
    // FTW_DEPTH visits the contents before their folder, which must be empty to be removed.
    // FTW_PHYS keeps the walk from following links found inside, so the link goes and its target
    // stays. At most 64 folders are held open at once.
    return nftw(path.c_str(), removeEntry, 64, FTW_DEPTH | FTW_PHYS) == 0;
}

// Takes the path as given, with no search, and does not flush the folder; removeFileDurably does
// that for files that must not come back after a crash.
bool FileUtils::removeFile(const std::string& filepath) { return std::remove(filepath.c_str()) == 0; }

// The parts are joined without a separator, so `path` has to end with a slash. An existing file
// under the new name is replaced.
bool FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name)
{
    return std::rename((path + oldname).c_str(), (path + name).c_str()) == 0;
}

// Gives 0 for a relative name that the search does not find, as for an empty file, and -1 when
// stat fails on the resolved path.
long FileUtils::getFileSize(const std::string& filepath)
{
    std::string fullpath = isAbsolutePath(filepath) ? filepath : searchFullPathForFilename(filepath);
    if (fullpath.empty())
        return 0;
    struct stat st;
    if (stat(fullpath.c_str(), &st) != 0)
        return -1;
    return long(st.st_size);
}

namespace
{

// Being a local static, the hook is constructed on first use, so it is ready even for calls made
// while other globals are being initialised.
FileUtils::ChangeHook& changeHook()
{
    static FileUtils::ChangeHook hook;
    return hook;
}

void beforeChange(const std::string& fullPath)
{
    // Calling an empty std::function throws, so the default has to be tested for.
    if (changeHook())
        changeHook()(fullPath);
}

// "a.sav" gives ".", "/a.sav" gives "/" and "/s/a.sav" gives "/s", so the result can always be
// opened as a folder.
std::string folderOf(const std::string& fullPath)
{
    const size_t slash = fullPath.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : fullPath.substr(0, slash);
}

// A rename or removal is durable only once the folder's entry is on disk.
bool flushFolder(const std::string& folder, const std::string& fullPath)
{
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0 || ::fsync(dirFd) != 0)
    {
        // Logging and close may overwrite errno, which callers of the durable operations are
        // promised, so it is saved and put back.
        const int error = errno;
        engine::log("FileUtils: cannot flush the folder of %s: %s", fullPath.c_str(), std::strerror(error));
        if (dirFd >= 0)
            ::close(dirFd);
        errno = error;
        return false;
    }
    ::close(dirFd);
    return true;
}

// write may take only part of the data, so the loop goes on from where it stopped, and a call
// interrupted by a signal is repeated. Size 0 succeeds without touching `data`, which may then be
// null.
bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

FileUtils::WriteFault& writeFault()
{
    static FileUtils::WriteFault fault;
    return fault;
}

// Temporaries that no write will finish: "<name>.tmp" and "<name>.tmp-XXXXXX" of earlier builds, and
// "<name>.tmp.<pid>" (earlier builds) or "<name>.tmp.<pid>.<random>" of another process: any where this
// process holds the folder's lock, since no other game writes there; else only a process that is gone
// (killed mid-write), since a live one's may be in flight. This process's own are in flight or removed.
void removeOldTemporaries(const std::string& folder, const std::string& name)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const bool locked = SaveFolderLock::isHeldFor(folder);
    const std::string prefix = name + ".tmp";
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string entryName = entry->d_name;
        if (entryName.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string rest = entryName.substr(prefix.size());
        bool stale = rest.empty() || (rest.size() == 7 && rest[0] == '-');
        // `rest` is what follows ".tmp". For ".123.Ab" digitsEnd is 4 and `random` is true; for
        // ".123" no second dot is found, so digitsEnd is the length, also 4. ".123." matches
        // neither form and is left alone.
        const size_t digitsEnd = std::min(rest.find('.', 1), rest.size());
        const bool random = digitsEnd + 1 < rest.size();
        if (rest.size() > 1 && rest[0] == '.' && digitsEnd > 1 && digitsEnd <= 11 &&
            rest.find_first_not_of("0123456789", 1) >= digitsEnd && (digitsEnd == rest.size() || random))
        {
            const long pid = std::strtol(rest.c_str() + 1, nullptr, 10);
            // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH proves
            // it gone; a refusal for lack of permission means it is alive. The pid > 0 test
            // matters because kill treats 0 and negative values as process groups.
            stale = pid > 0 && pid != long(::getpid()) &&
                    (locked || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH));
        }
        // Removing relative to the open folder keeps to the one being listed. A failure is
        // ignored, as the next write tries again.
        if (stale)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// Letters and digits from the system's random source; the clock and a count where it gives none, which
// still never repeats a name within the process.
std::string randomSuffix()
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[12];
    // GRND_NONBLOCK makes the call fail instead of waiting while the system's random source is not
    // ready; a short result also takes the fallback.
    if (::getrandom(bytes, sizeof(bytes), GRND_NONBLOCK) != ssize_t(sizeof(bytes)))
    {
        static std::atomic<unsigned long long> count{0};
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        unsigned long long mix = (static_cast<unsigned long long>(now.tv_nsec) << 20) ^
                                 (++count * 0x9E3779B97F4A7C15ull) ^ static_cast<unsigned long long>(now.tv_sec);
        for (unsigned char& byte : bytes)
        {
            byte = static_cast<unsigned char>(mix);
            mix = mix * 6364136223846793005ull + 1442695040888963407ull;
            byte ^= static_cast<unsigned char>(mix >> 56);
        }
    }
    std::string suffix;
    // sizeof counts the terminating zero, hence the - 1, which leaves 62 characters. Byte 255
    // gives 255 % 62 = 7, the letter H.
    for (unsigned char byte : bytes)
        suffix += kAlphabet[byte % (sizeof(kAlphabet) - 1)];
    return suffix;
}

// A new file of this process's only: never one that was there before, nor through a link.
int createTemporary(const std::string& fullPath, std::string& temp)
{
    const std::string prefix = FileUtils::temporaryPrefix(fullPath);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        temp = prefix + randomSuffix();
        // O_EXCL makes the open fail if the name exists. The 0600 mode stays with the file through
        // the rename, so the finished file is accessible to its owner only, whatever mode the
        // replaced one had.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Only a taken name is worth another draw; any other error would recur, so it is returned
        // as -1 with errno intact.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

FileUtils::ReadResult FileUtils::readRegularFile(const std::string& fullPath, std::string& out, size_t maxSize,
                                                 Links links)
{
    // Without O_NONBLOCK the open of a FIFO waits for a writer that may never come; for a regular file it
    // changes nothing, and anything else is refused below.
    const int fd = ::open(fullPath.c_str(),
                          O_RDONLY | O_CLOEXEC | O_NONBLOCK | (links == Links::Refuse ? O_NOFOLLOW : 0));
    // A refused link fails with an errno other than ENOENT and so counts as Failed, which keeps it
    // distinct from a file that was never written.
    if (fd < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<unsigned long long>(info.st_size) > maxSize)
    {
        ::close(fd);
        return ReadResult::Failed;
    }
    // The returns above leave `out` as the caller passed it, so the result has to be checked
    // before `out` is used. The reservation is bounded by maxSize, tested just before.
    out.clear();
    out.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;)
    {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        // The file may grow while it is read: the bound holds for what is read too.
        if (n < 0 || out.size() + static_cast<size_t>(std::max<ssize_t>(n, 0)) > maxSize)
        {
            ::close(fd);
            out.clear();
            return ReadResult::Failed;
        }
        if (n == 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ReadResult::Ok;
}

bool FileUtils::writeFileAtomically(const std::string& fullPath, const void* bytes, size_t size)
{
    // Null bytes with size 0 are allowed and produce an empty file.
    if (fullPath.empty() || fullPath.back() == '/' || (!bytes && size > 0))
        return false;
    const size_t slash = fullPath.rfind('/');
    const std::string folder = folderOf(fullPath);
    const std::string name = slash == std::string::npos ? fullPath : fullPath.substr(slash + 1);
    // A kill at any moment leaves at most this one file, which a later write removes.
    std::string temp;
    const int fd = createTemporary(fullPath, temp);
    if (fd < 0)
    {
        const int error = errno;
        engine::log("FileUtils: cannot create a temporary file for %s: %s", fullPath.c_str(),
                    std::strerror(error));
        errno = error;
        return false;
    }
    // `failed` names the first step that went wrong and `error` keeps its errno. The data has to
    // be flushed before the rename, or a crash could leave the new name pointing at incomplete
    // contents.
    const char* failed = nullptr;
    int error = 0;
    if (const int fault = writeFault() ? writeFault()(fullPath) : 0)
        failed = "write", error = fault;
    else if (!writeAll(fd, static_cast<const char*>(bytes), size))
        failed = "write", error = errno;
    else if (::fsync(fd) != 0)
        failed = "flush", error = errno;
    // The close runs after a failed write too, so the descriptor is not leaked, but its own error
    // counts only if nothing failed before.
    if (::close(fd) != 0 && !failed)
        failed = "close", error = errno;
    if (!failed)
    {
        beforeChange(fullPath);
        if (std::rename(temp.c_str(), fullPath.c_str()) != 0)
            failed = "rename", error = errno;
    }
    if (failed)
    {
        engine::log("FileUtils: cannot %s %s: %s", failed, fullPath.c_str(), std::strerror(error));
        ::unlink(temp.c_str());
        errno = error;
        return false;
    }
    // The rename has already happened, so false here means that the new contents are in place but
    // may not survive a crash. The temporary name no longer exists, so there is nothing to unlink.
    if (!flushFolder(folder, fullPath))
        return false;
    // Runs only after a complete write, and its outcome does not change the result.
    removeOldTemporaries(folder, name);
    return true;
}

// removeOldTemporaries parses the process id back out of this form, so the two must change
// together. Process 321 writing "/s/a.sav" gets "/s/a.sav.tmp.321.", to which randomSuffix adds 12
// characters.
std::string FileUtils::temporaryPrefix(const std::string& fullPath)
{
    return fullPath + ".tmp." + std::to_string(::getpid()) + ".";
}

bool FileUtils::removeFileDurably(const std::string& fullPath)
{
    if (fullPath.empty() || fullPath.back() == '/')
        return false;
    beforeChange(fullPath);
    // unlink removes a link itself and not its target, and unlike std::remove it does not remove
    // an empty folder.
    if (::unlink(fullPath.c_str()) != 0)
    {
        if (errno == ENOENT)
            return true;
        const int error = errno;
        engine::log("FileUtils: cannot remove %s: %s", fullPath.c_str(), std::strerror(error));
        errno = error;
        return false;
    }
    return flushFolder(folderOf(fullPath), fullPath);
}

// The hook is shared by the whole process and is read without a lock, so set it while no write,
// removal or move is running; the same holds for setWriteFault.
void FileUtils::setChangeHook(ChangeHook hook)
{
    changeHook() = std::move(hook);
}

void FileUtils::setWriteFault(WriteFault fault)
{
    writeFault() = std::move(fault);
}

// Both 0 and 1 give the plain suffix. "/s/a.sav" with ".bad" and 3 gives "/s/a.sav.bad3".
std::string FileUtils::asideName(const std::string& fullPath, const std::string& suffix, unsigned n)
{
    return n <= 1 ? fullPath + suffix : fullPath + suffix + std::to_string(n);
}

std::string FileUtils::moveAside(const std::string& fullPath, const std::string& suffix)
{
    for (unsigned n = 1; n <= kMaxAsideCopies; ++n)
    {
        const std::string target = asideName(fullPath, suffix, n);
        beforeChange(fullPath);
        // RENAME_NOREPLACE tests for the target and renames in one step, so a copy that appears at
        // the last moment is not overwritten.
        if (::renameat2(AT_FDCWD, fullPath.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return target;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            break;
        // A file system without no-replace renames: look first, then rename.
        struct stat info;
        // lstat also counts a dangling link as a taken name. errno still holds the earlier
        // rename's error here, so EEXIST is set by hand; if this was the last name, the code after
        // the loop reports it.
        if (::lstat(target.c_str(), &info) == 0)
        {
            errno = EEXIST;
            continue;
        }
        if (std::rename(fullPath.c_str(), target.c_str()) == 0)
            return target;
        break;
    }
    const int error = errno;
    engine::log("FileUtils: cannot keep %s aside: %s", fullPath.c_str(),
                error == EEXIST ? "every copy name is taken" : std::strerror(error));
    errno = error;
    return std::string();
}

} // namespace engine
