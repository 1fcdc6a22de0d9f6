#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine
{

// Opens http, https and mailto URLs with the desktop's handler: `xdg-open` started through posix_spawn
// with an argument vector, never through a shell, so nothing in the URL is ever interpreted. Any other
// URL, and every URL in a run without a window, is only logged.
class UrlOpener
{
public:
    // Receives the argument vector that would be spawned; returns whether the launch succeeded.
    using Launcher = std::function<bool(const std::vector<std::string>& arguments)>;

    static bool openURL(const std::string& url);
    // Opens an existing regular file (absolute path) with the desktop's handler, as a file:// URL.
    static bool openLocalFile(const std::string& path);
    // The file:// URL of an absolute path, with every byte outside the unreserved set percent-encoded.
    static std::string fileURL(const std::string& absolutePath);

    // True for an http, https or mailto URL (scheme in any case) without control characters.
    static bool isAllowed(const std::string& url);

    // Tests replace the launcher (it is then used in windowless runs too); an empty one restores spawning.
    static void setLauncher(Launcher launcher);

    // Spawns `arguments[0]` (searched on PATH) with the arguments and the user's environment (the variables
    // the game set for itself alone back at the user's values); does not wait for it to finish.
    static bool spawn(const std::vector<std::string>& arguments);

private:
    static bool launch(const std::string& url);
};

} // namespace engine
