#pragma once

#include "engine/core/Data.h"
#include "engine/core/Value.h"

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace engine
{

// The engine's single door to files. Short resource names are resolved by crossing the search paths with
// the resolution directories (after an optional renaming through the lookup dictionary); answers are
// cached by requested name. The platform back end supplies the writable path, the existence test and the
// property-list conversions. Main thread, except reads of already resolved absolute paths.
class FileUtils
{
public:
    static FileUtils* getInstance();
    static void destroyInstance();

    virtual ~FileUtils();

    virtual void purgeCachedEntries();

    virtual std::string getStringFromFile(const std::string& filename);
    virtual Data getDataFromFile(const std::string& filename);
    // A malloc'ed buffer the caller frees, or null; `size` is the number of bytes read.
    virtual unsigned char* getFileData(const std::string& filename, const char* mode, ssize_t* size);
    // The whole entry of a zip archive as a malloc'ed buffer the caller frees, or null when any step fails
    // or fewer bytes than the entry's size could be read.
    virtual unsigned char* getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                              ssize_t* size);

    virtual std::string fullPathForFilename(const std::string& filename) const;
    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);
    // The directory of `relativeFile` followed by `filename` (renamed through the lookup dictionary).
    // `filename` usually comes from a data file, so an absolute name or one with a ".." segment is
    // refused: the result is then empty.
    virtual std::string fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile);
    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    virtual void addSearchResolutionsOrder(const std::string& order, bool front = false);
    virtual const std::vector<std::string>& getSearchResolutionsOrder() const;
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual const std::vector<std::string>& getSearchPaths() const;
    virtual std::string getWritablePath() const = 0;
    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify() const;

    virtual ValueMap getValueMapFromFile(const std::string& filename);
    virtual ValueMap getValueMapFromData(const char* filedata, int filesize);
    // Writes the map as a property list; true only when the file was written and renamed into place.
    virtual bool writeToFile(const ValueMap& dict, const std::string& fullPath);
    virtual ValueVector getValueVectorFromFile(const std::string& filename);

    virtual bool isFileExist(const std::string& filename) const;
    virtual bool isAbsolutePath(const std::string& path) const;
    virtual bool isDirectoryExist(const std::string& dirPath) const;
    virtual bool createDirectory(const std::string& dirPath);
    virtual bool removeDirectory(const std::string& dirPath);
    virtual bool removeFile(const std::string& filepath);
    virtual bool renameFile(const std::string& path, const std::string& oldname, const std::string& name);
    virtual long getFileSize(const std::string& filepath);

    virtual bool init();

    // The one crash-safe write: every writer of saves, settings and files goes through it. The bytes go to
    // a new temporary file, "<temporaryPrefix(fullPath)><random>", made with O_EXCL | O_NOFOLLOW (another
    // name is drawn while one is taken), so nothing planted beforehand under a name it may use is written
    // through; they are flushed to disk, renamed over `fullPath` (a link there is replaced, its target left
    // alone), and the folder is flushed, so a crash at any moment leaves the old file or the new one. False
    // (with a log line) on any failure, with errno telling why (ENOSPC, EROFS, ...) when a call of the system
    // failed. Another process may write the same folder at once (the last rename wins, whole).
    // Temporaries no write will finish are removed after a write: every other process's where this process
    // holds the folder's SaveFolderLock (no other game writes there), else only those of processes that are
    // gone.
    static bool writeFileAtomically(const std::string& fullPath, const void* bytes, size_t size);
    // "<fullPath>.tmp.<process id>.": what this process's temporaries of `fullPath` start with.
    static std::string temporaryPrefix(const std::string& fullPath);
    // Removes a file and flushes its folder, so that a crash after the call never brings the file back.
    // True when nothing is left under the name (also when nothing was there); errno tells why otherwise.
    static bool removeFileDurably(const std::string& fullPath);

    // Called with the path about to change just before each rename of writeFileAtomically, each name
    // moveAside tries and each removal of removeFileDurably: tests end the process there, as a kill at that
    // moment would. An empty function (the default) calls nothing.
    using ChangeHook = std::function<void(const std::string& fullPath)>;
    static void setChangeHook(ChangeHook hook);

    // Asked by writeFileAtomically with its target once the temporary file is made: an errno other than 0
    // fails the write with it, as a write to a full disk fails with ENOSPC (tests: causes no folder of
    // theirs can bring about). An empty function (the default) fails nothing.
    using WriteFault = std::function<int(const std::string& fullPath)>;
    static void setWriteFault(WriteFault fault);

    enum class ReadResult
    {
        Ok,
        Missing,
        Failed,
    };
    // Whether a symbolic link in place of the file is read through or refused (Failed).
    enum class Links
    {
        Follow,
        Refuse,
    };
    // Reads a whole regular file of at most `maxSize` bytes (saves, settings: files this program wrote).
    // Missing when nothing is there; Failed for anything else that stops it (not a regular file, too large,
    // no access, a read error). A FIFO or a device in its place is refused without waiting on it. `out`
    // holds the contents only on Ok.
    static ReadResult readRegularFile(const std::string& fullPath, std::string& out, size_t maxSize,
                                      Links links = Links::Follow);

    // Names for copies kept aside: "<fullPath><suffix>" for n = 1, then "<fullPath><suffix>2", ... up to
    // kMaxAsideCopies. A kept copy is never replaced by a later one.
    static constexpr unsigned kMaxAsideCopies = 9999;
    static std::string asideName(const std::string& fullPath, const std::string& suffix, unsigned n);
    // Renames `fullPath` to the first aside name that is free. The name used, or "" (with a log line) when
    // the rename fails or every name is taken (errno then EEXIST).
    static std::string moveAside(const std::string& fullPath, const std::string& suffix);

    // True when a name taken from a data file stays inside the folder it is resolved against: not empty,
    // not absolute, and no ".." segment.
    static bool isSafeRelativeName(const std::string& name);

protected:
    FileUtils();

    virtual std::string getNewFilename(const std::string& filename) const;
    virtual bool isFileExistInternal(const std::string& filename) const = 0;
    virtual bool isDirectoryExistInternal(const std::string& dirPath) const;
    virtual std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                           const std::string& searchPath) const;
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                           const std::string& filename) const;
    virtual std::string searchFullPathForFilename(const std::string& filename) const;

    // The shared whole-file read: text reads stop at the first zero byte once turned into a string.
    Data getData(const std::string& filename, bool forString);

    ValueMap _filenameLookupDict;
    std::vector<std::string> _searchResolutionsOrderArray;
    std::vector<std::string> _searchPathArray;
    std::string _defaultResRootPath;
    // Mutable: resolution is a logical read that fills the cache.
    mutable std::unordered_map<std::string, std::string> _fullPathCache;

    static FileUtils* s_sharedFileUtils;
    static bool s_popupNotify;
};

} // namespace engine
