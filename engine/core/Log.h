#pragma once

#include <functional>
#include <string>

namespace engine
{

// The engine's log line: at most 16,380 characters of printf-style text, then "\n", written to standard
// output and flushed. Any thread may call it.
void log(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Receives every line after it is printed (the debug console keeps lines while forwarding is on).
// Set and cleared from the main thread only.
void setLogForwarder(std::function<void(const std::string&)> forwarder);

} // namespace engine
