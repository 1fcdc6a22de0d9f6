/*
 * Records what the user's environment held for each variable this process overrides, and rebuilds
 * the user's view from that record. setForThisProcess stores the old value and then changes the
 * live environment; build copies `environ` without the recorded names and appends the recorded
 * values. Both hold the same mutex, which covers the record and their own use of the environment.
 */
#include "engine/platform/linux/ChildEnvironment.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string_view>

extern char** environ;

namespace engine
{

namespace
{

struct UserValue
{
    std::string name;
    bool present;
    std::string value;
};

std::mutex& userValuesMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<UserValue>& userValues()
{
    static std::vector<UserValue> values;
    return values;
}

bool isEntryOf(std::string_view entry, const std::string& name)
{
    // The '=' test tells a name from a longer one: for PATH, "PATH=/bin" matches and "PATHEXT=x"
    // does not. The size test keeps the index inside the entry.
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
           entry[name.size()] == '=';
}

} // namespace

void ChildEnvironment::setForThisProcess(const char* name, const char* value)
{
    std::lock_guard<std::mutex> lock(userValuesMutex());
    std::vector<UserValue>& values = userValues();
    if (std::none_of(values.begin(), values.end(), [&](const UserValue& kept) { return kept.name == name; }))
    {
        // Read before setenv replaces it, and only on the first call for a name: a later call
        // would record this process's own value as the user's.
        const char* user = std::getenv(name);
        values.push_back({name, user != nullptr, user != nullptr ? user : ""});
    }
    setenv(name, value, 1);
}

std::vector<std::string> ChildEnvironment::build()
{
    std::lock_guard<std::mutex> lock(userValuesMutex());
    const std::vector<UserValue>& values = userValues();
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        // Every entry of a replaced name goes, should the environment hold it twice.
        const std::string_view text(*entry);
        if (std::none_of(values.begin(), values.end(),
                         [&](const UserValue& kept) { return isEntryOf(text, kept.name); }))
        {
            entries.emplace_back(text);
        }
    }
    for (const UserValue& kept : values)
    {
        if (kept.present)
        {
            entries.push_back(kept.name + "=" + kept.value);
        }
    }
    return entries;
}

} // namespace engine
