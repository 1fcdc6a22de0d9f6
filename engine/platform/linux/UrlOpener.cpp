/*
 * Hands web and mail addresses and local files to the desktop by running xdg-open as a child
 * process. Both entry points check their input first, and then share one launch step that goes
 * either to a replaceable launcher or to a real spawn. The launcher and the list of unreaped
 * children are process-wide statics used without a lock, so calls must not overlap. A true result
 * from a real spawn means only that the child started, not that anything was opened.
 */
#include "engine/platform/UrlOpener.h"

#include "engine/core/Log.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/platform/linux/ChildEnvironment.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace engine
{

namespace
{

// Empty until setLauncher stores something, and launch() takes empty to mean a real spawn. Being a
// function-local static, it is built on first use.
UrlOpener::Launcher& launcher()
{
    static UrlOpener::Launcher value;
    return value;
}

std::vector<pid_t>& pendingChildren()
{
    static std::vector<pid_t> children;
    return children;
}

void reapChildren()
{
    std::vector<pid_t>& children = pendingChildren();
    for (size_t i = 0; i < children.size();)
    {
        int status = 0;
        const pid_t result = waitpid(children[i], &status, WNOHANG);
        // A result of 0 means the child still runs, so it stays listed. ECHILD means there is no
        // such child left to wait for, so the entry goes too.
        if (result == children[i] || (result < 0 && errno == ECHILD))
        {
            // Erasing moves the next child into slot i, so i must not advance here.
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
        {
            ++i;
        }
    }
}

// The NULL-terminated array of C strings that exec and spawn take; `strings` must outlive it.
std::vector<char*> cStrings(const std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (const std::string& text : strings)
    {
        pointers.push_back(const_cast<char*>(text.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

bool hasScheme(const std::string& url, const char* scheme)
{
    const size_t length = std::strlen(scheme);
    if (url.size() <= length)
    {
        return false;
    }
    for (size_t i = 0; i < length; ++i)
    {
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i])
        {
            return false;
        }
    }
    return true;
}

} // namespace

bool UrlOpener::isAllowed(const std::string& url)
{
    // Unsigned matters: as negative chars, UTF-8 bytes from 0x80 up would count as below 0x20 and
    // be refused.
    for (unsigned char c : url)
    {
        if (c < 0x20 || c == 0x7f)
        {
            return false;
        }
    }
    return hasScheme(url, "http://") || hasScheme(url, "https://") || hasScheme(url, "mailto:");
}

void UrlOpener::setLauncher(Launcher value)
{
    launcher() = std::move(value);
}

bool UrlOpener::openURL(const std::string& url)
{
    if (!isAllowed(url))
    {
        log("openURL: refused a URL that is not http, https or mailto");
        return false;
    }
    return launch(url);
}

std::string UrlOpener::fileURL(const std::string& absolutePath)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : absolutePath)
    {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
        {
            url += static_cast<char>(c);
        }
        else
        {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 0x0f];
        }
    }
    return url;
}

bool UrlOpener::openLocalFile(const std::string& path)
{
    struct stat info = {};
    // stat follows symbolic links, so a link to a regular file passes, while directories and
    // devices do not.
    if (path.empty() || path[0] != '/' || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    {
        log("openURL: refused a local file that does not exist: %s", path.c_str());
        return false;
    }
    return launch(fileURL(path));
}

bool UrlOpener::launch(const std::string& url)
{
    const std::vector<std::string> arguments{"xdg-open", url};
    // Asked before the interactive check, so a set launcher also gets its calls in runs without a
    // desktop.
    if (launcher())
    {
        return launcher()(arguments);
    }
    if (!PlatformSettings::isInteractive())
    {
        log("openURL: no desktop in this run; not opening %s", url.c_str());
        return false;
    }
    return spawn(arguments);
}

bool UrlOpener::spawn(const std::vector<std::string>& arguments)
{
    if (arguments.empty() || arguments[0].empty())
    {
        return false;
    }
    const std::vector<char*> argv = cStrings(arguments);
    // The desktop's programs run with the user's environment, not with what the game set for its own driver.
    const std::vector<std::string> environment = ChildEnvironment::build();
    const std::vector<char*> envp = cStrings(environment);
    pid_t child = 0;
    // posix_spawnp searches PATH for the program and returns the error number itself, so errno is
    // not consulted.
    const int error = posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), envp.data());
    if (error != 0)
    {
        log("openURL: cannot start %s: %s", arguments[0].c_str(), std::strerror(error));
        return false;
    }
    // The opener returns at once (the desktop's handler outlives it); children are collected without
    // waiting, now and at later launches, so none lingers as a zombie for long.
    pendingChildren().push_back(child);
    reapChildren();
    return true;
}

} // namespace engine
