/*
 * Turns the environment's locale variables into a dashed language identifier, and cuts the
 * language part out of one.
 */
#include "engine/platform/linux/Locale.h"

#include <cstdlib>

namespace engine
{

std::string Locale::getPreferredLanguageIdentifier()
{
    const char* value = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* candidate = std::getenv(name);
        if (candidate && *candidate)
        {
            value = candidate;
            break;
        }
    }
    if (!value)
    {
        return "en";
    }
    std::string identifier(value);
    // "sr_RS.UTF-8@latin" is cut at the dot to "sr_RS" and returned as "sr-RS"; ".UTF-8" is cut to
    // nothing and gives "en".
    const size_t cut = identifier.find_first_of(".@");
    if (cut != std::string::npos)
    {
        identifier.resize(cut);
    }
    if (identifier.empty() || identifier == "C" || identifier == "POSIX")
    {
        return "en";
    }
    for (char& c : identifier)
    {
        if (c == '_')
        {
            c = '-';
        }
    }
    return identifier;
}

std::string Locale::getLanguageComponent(const std::string& identifier)
{
    // Without a separator the search gives npos, and substr returns the whole text.
    return identifier.substr(0, identifier.find_first_of("-_"));
}

} // namespace engine
