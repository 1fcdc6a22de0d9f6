#pragma once

#include <string>

namespace engine
{

// Where the stand-ins for the bundle, Documents and Caches live. Every path ends with '/'.
// - resource root: QX_RESOURCE_ROOT, else the built assets folder beside the executable, else the installed
//   resources relative to it (see `findResourceRoot`), or whatever the program sets;
// - writable path: $XDG_DATA_HOME/quorax/, else ~/.local/share/quorax/;
// - caches path: $XDG_CACHE_HOME/quorax/, else ~/.cache/quorax/.
// The writable and caches folders are created by `createFolders` (at start) and by their setters.
// Main thread only.
class PlatformPaths
{
public:
    static const std::string& getResourceRoot();
    static const std::string& getWritablePath();
    static const std::string& getCachesPath();

    // Relative paths are refused (false, nothing changed): every consumer joins file names onto these.
    static bool setResourceRoot(const std::string& path);
    static bool setWritablePath(const std::string& path);
    static bool setCachesPath(const std::string& path);

    // Creates the writable and caches folders (and their parents); false with a log line on failure.
    static bool createFolders();

    // Back to the defaults from the environment (tests).
    static void reset();

    // The resource root of a program in `programFolder` (ending in '/'): "assets/" beside it (the build),
    // else `installed` relative to it when that is a folder (an install, wherever its prefix was moved), else
    // "assets/" beside it, where the errors of the missing files then point.
    static std::string findResourceRoot(const std::string& programFolder, const std::string& installed);

    // The folder holding the running executable, with '/' at the end; empty when it cannot be found. From
    // /proc/self/exe, else from the name the program was started by (`findProgramFolder`).
    static std::string getExecutableFolder();
    // The folder of the program started by `name` (argv[0]), links resolved: a name with a '/' from the working
    // folder, a bare name looked up in `searchPath` (PATH's value; null for the system's default) as execvp
    // does. Empty when no program is found by it.
    static std::string findProgramFolder(const std::string& name, const char* searchPath);
    // mkdir -p: true when the folder exists afterwards.
    static bool makeFolders(const std::string& path);
};

} // namespace engine
