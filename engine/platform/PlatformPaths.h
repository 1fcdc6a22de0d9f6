#pragma once

#include <string>

namespace engine
{

// Where the stand-ins for the bundle, Documents and Caches live. Every path ends with '/'.
// - resource root: the built assets folder next to the executable ("<exe dir>/assets/"), or
//   QX_RESOURCE_ROOT, or whatever the program sets;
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

    // The folder holding the running executable, with '/' at the end; empty when it cannot be found.
    static std::string getExecutableFolder();
    // mkdir -p: true when the folder exists afterwards.
    static bool makeFolders(const std::string& path);
};

} // namespace engine
