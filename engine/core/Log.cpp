/*
 * Formats a message, writes it to stdout with a newline and passes the same text to an optional
 * forwarder.
 */
#include "engine/core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace engine
{
namespace
{
constexpr int kMaxLogLength = 16 * 1024 - 4;

// Built on first use, so logging works even during static initialisation elsewhere.
std::mutex& forwarderMutex()
{
    static std::mutex m;
    return m;
}

std::function<void(const std::string&)>& forwarder()
{
    static std::function<void(const std::string&)> f;
    return f;
}
} // namespace

void log(const char* format, ...)
{
    char buf[kMaxLogLength + 2];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buf, kMaxLogLength + 1, format, args);
    va_end(args);
    if (n < 0)
        return;
    // vsnprintf returns the untruncated length. A 20000 character message is cut to 16380, leaving
    // the last two bytes for newline and terminator.
    size_t len = static_cast<size_t>(n) > static_cast<size_t>(kMaxLogLength) ? kMaxLogLength : n;
    buf[len] = '\n';
    buf[len + 1] = '\0';
    std::fputs(buf, stdout);
    std::fflush(stdout);

    // The forwarder runs under this non-recursive mutex, so it must not call log or
    // setLogForwarder.
    std::lock_guard<std::mutex> lock(forwarderMutex());
    if (forwarder())
        forwarder()(std::string(buf, len + 1));
}

void setLogForwarder(std::function<void(const std::string&)> f)
{
    std::lock_guard<std::mutex> lock(forwarderMutex());
    forwarder() = std::move(f);
}

} // namespace engine
