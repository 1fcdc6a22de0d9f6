/*
 * Works out where the program reads its resources and where it writes its data and caches on
 * Linux. The three roots sit in one static record, filled from the environment on first use; a
 * setter replaces one root, and reset() makes the next access derive them all again. Unless a
 * variable names the resource root, it is searched for from the program's own folder. Each root
 * ends in a slash, so file names can be appended directly. Looking a root up creates nothing:
 * createFolders() and the setters for the two written roots do that.
 */
#include "engine/platform/PlatformPaths.h"

#include "engine/core/Log.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifndef QX_INSTALLED_RESOURCES
#error "QX_INSTALLED_RESOURCES: the installed resources relative to the installed program, set by the build"
#endif

namespace engine
{

namespace
{

const char* const kAppFolder = "quorax/";

// An empty path becomes "/", the root of the file system, so a caller for whom empty means unknown
// has to test for that first, as paths() does.
std::string withSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
    {
        path.push_back('/');
    }
    return path;
}

bool isAbsolute(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

// stat follows links, so a link to a folder counts as one; a path that is missing or cannot be
// reached counts as no folder.
bool isFolder(const std::string& path)
{
    struct stat info{};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// "/usr/games/" + "../share/games/quorax/" as "/usr/share/games/quorax/", for the logs' sake; the folder
// came from /proc/self/exe or realpath, so it holds no links to resolve.
std::string joinRelative(std::string folder, std::string relative)
{
    // Each leading "../" takes one folder off the end: in "/usr/games/" the search starts before
    // the final slash, finds the one at index 4 and leaves "/usr/". At "/" or in a relative folder
    // such as "./" nothing is taken off, and the remaining "../" is left for the system to
    // resolve.
    while (relative.compare(0, 3, "../") == 0 && folder.size() > 1 && isAbsolute(folder))
    {
        folder.resize(folder.rfind('/', folder.size() - 2) + 1);
        relative.erase(0, 3);
    }
    return withSlash(folder + relative);
}

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
    {
        return withSlash(home);
    }
    // sysconf gives -1 when the system names no limit, hence the fixed size. The strings of the
    // entry lie in this buffer, so pw_dir must be copied out before the buffer goes, as withSlash
    // does.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
    {
        return withSlash(found->pw_dir);
    }
    return "/tmp/";
}

// The XDG base folder from the variable when it holds an absolute path (the rule for these variables),
// else the fallback under the home folder.
std::string xdgFolder(const char* variable, const char* fallback)
{
    // With XDG_DATA_HOME as "/data" the result is "/data/quorax/"; unset, with the home
    // "/home/me", it is "/home/me/.local/share/quorax/".
    if (const char* value = std::getenv(variable); value && value[0] == '/')
    {
        return withSlash(value) + kAppFolder;
    }
    return homeFolder() + fallback + kAppFolder;
}

struct Paths
{
    bool loaded = false;
    std::string resourceRoot;
    std::string writable;
    std::string caches;
};

Paths& paths()
{
    static Paths values;
    if (!values.loaded)
    {
        values.loaded = true;
        const char* root = std::getenv("QX_RESOURCE_ROOT");
        if (root && root[0] == '/')
        {
            values.resourceRoot = withSlash(root);
        }
        else
        {
            // An unknown program folder is passed on as "./", so the search starts in the working
            // folder; an empty string would turn into "/".
            const std::string folder = PlatformPaths::getExecutableFolder();
            values.resourceRoot = PlatformPaths::findResourceRoot(folder.empty() ? std::string("./") : folder,
                                                                  QX_INSTALLED_RESOURCES);
        }
        values.writable = xdgFolder("XDG_DATA_HOME", ".local/share/");
        values.caches = xdgFolder("XDG_CACHE_HOME", ".cache/");
    }
    return values;
}

// The target changes only after the checks have passed, so a refused path, or one that cannot be
// created, leaves the former root in force. Without `create` nothing tells whether the folder
// exists.
bool setPath(std::string& target, const std::string& path, const char* what, bool create)
{
    if (!isAbsolute(path))
    {
        log("PlatformPaths: refused relative %s '%s'", what, path.c_str());
        return false;
    }
    const std::string value = withSlash(path);
    if (create && !PlatformPaths::makeFolders(value))
    {
        return false;
    }
    target = value;
    return true;
}

} // namespace

// The reference leads into the shared record: a later setter or reset() changes the text behind
// it, so a caller that needs the old value must copy it. The same goes for the two getters below.
const std::string& PlatformPaths::getResourceRoot()
{
    return paths().resourceRoot;
}

const std::string& PlatformPaths::getWritablePath()
{
    return paths().writable;
}

const std::string& PlatformPaths::getCachesPath()
{
    return paths().caches;
}

bool PlatformPaths::setResourceRoot(const std::string& path)
{
    return setPath(paths().resourceRoot, path, "resource root", false);
}

bool PlatformPaths::setWritablePath(const std::string& path)
{
    return setPath(paths().writable, path, "writable path", true);
}

bool PlatformPaths::setCachesPath(const std::string& path)
{
    return setPath(paths().caches, path, "caches path", true);
}

bool PlatformPaths::createFolders()
{
    // Both calls are made before the results are joined, so a failure of the first does not keep
    // the second folder from being tried.
    const bool writable = makeFolders(getWritablePath());
    const bool caches = makeFolders(getCachesPath());
    return writable && caches;
}

void PlatformPaths::reset()
{
    paths() = Paths();
}

// The "assets/" folder beside the program wins over the installed resources. When neither exists
// the path beside the program is returned all the same, so a result is no proof that the folder is
// there.
std::string PlatformPaths::findResourceRoot(const std::string& programFolder, const std::string& installed)
{
    const std::string folder = withSlash(programFolder);
    const std::string built = folder + "assets/";
    if (isFolder(built) || installed.empty())
    {
        return built;
    }
    const std::string root = isAbsolute(installed) ? withSlash(installed) : joinRelative(folder, installed);
    return isFolder(root) ? root : built;
}

std::string PlatformPaths::getExecutableFolder()
{
    std::vector<char> buffer(4096);
    // readlink cuts a long path short without an error and adds no terminator. A length that fills
    // all 4095 bytes may therefore be a cut path and is not used.
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length > 0 && static_cast<size_t>(length) < buffer.size() - 1)
    {
        std::string path(buffer.data(), static_cast<size_t>(length));
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos && path[0] == '/')
        {
            return path.substr(0, slash + 1);
        }
    }
    // Some sandboxes hide /proc: the name the program was started by still leads to it.
    return findProgramFolder(program_invocation_name ? program_invocation_name : "", std::getenv("PATH"));
}

std::string PlatformPaths::findProgramFolder(const std::string& name, const char* searchPath)
{
    if (name.empty())
    {
        return std::string();
    }
    std::string program;
    if (name.find('/') != std::string::npos)
    {
        program = name;
    }
    else
    {
        // As execvp looks: each folder in turn, an empty entry the working folder, the system's default
        // search path when PATH is not set.
        std::string folders;
        if (searchPath)
        {
            folders = searchPath;
        }
        else
        {
            // confstr counts the terminating null in its size; pop_back below removes it, or it
            // would become part of the last folder's name.
            folders.resize(confstr(_CS_PATH, nullptr, 0));
            if (!folders.empty())
            {
                confstr(_CS_PATH, folders.data(), folders.size());
                folders.pop_back();
            }
        }
        size_t start = 0;
        // The start may equal the size, so that a trailing colon yields its empty entry: "/bin:"
        // is tried as "/bin" and then, from position 5, as the working folder.
        while (program.empty() && start <= folders.size())
        {
            size_t end = folders.find(':', start);
            if (end == std::string::npos)
            {
                end = folders.size();
            }
            const std::string folder = folders.substr(start, end - start);
            const std::string candidate = folder.empty() ? name : withSlash(folder) + name;
            struct stat info{};
            if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            {
                program = candidate;
            }
            start = end + 1;
        }
    }
    // Links resolved and made absolute, as /proc/self/exe gives it.
    char* resolved = realpath(program.c_str(), nullptr);
    // A program not found above leaves an empty name, which realpath refuses, so that case ends
    // here too.
    if (!resolved)
    {
        return std::string();
    }
    std::string path(resolved);
    std::free(resolved);
    return path.substr(0, path.rfind('/') + 1);
}

bool PlatformPaths::makeFolders(const std::string& path)
{
    if (!isAbsolute(path))
    {
        log("PlatformPaths: refused relative folder '%s'", path.c_str());
        return false;
    }
    // Starting after the leading slash makes "/a/b/" go through "/a", "/a/b" and "/a/b/"; the last
    // one already exists by then, which is no error.
    size_t position = 1;
    while (position <= path.size())
    {
        size_t slash = path.find('/', position);
        if (slash == std::string::npos)
        {
            slash = path.size();
        }
        const std::string part = path.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
        {
            log("PlatformPaths: cannot create '%s': %s", part.c_str(), std::strerror(errno));
            return false;
        }
        position = slash + 1;
    }
    // mkdir reports EEXIST for a plain file of that name as well, so only this check tells that
    // the path really is a folder.
    struct stat info{};
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    {
        log("PlatformPaths: '%s' is not a folder", path.c_str());
        return false;
    }
    return true;
}

} // namespace engine
