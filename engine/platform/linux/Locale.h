#pragma once

#include <string>

namespace engine
{

// The user's preferred language as the environment gives it: the first non-empty of LC_ALL, LC_MESSAGES
// and LANG, as glibc ranks them.
class Locale
{
public:
    // A locale identifier such as "pt-BR" or "zh-Hans": the variable's value without its encoding and
    // modifier, '_' written as '-'. "C", "POSIX" and an empty environment give "en".
    static std::string getPreferredLanguageIdentifier();

    // The language component of an identifier: its text up to the first '-' or '_' ("pt-BR" gives "pt").
    static std::string getLanguageComponent(const std::string& identifier);
};

} // namespace engine
