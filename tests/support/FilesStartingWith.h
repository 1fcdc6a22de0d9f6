#pragma once

#include <dirent.h>
#include <string>
#include <vector>

namespace qxtest
{

// The entries of a folder whose paths start with `pathPrefix` ("<folder>/<start of a name>"), by name: the
// temporary files of a target, whose names end in a part no one can foretell.
inline std::vector<std::string> filesStartingWith(const std::string& pathPrefix)
{
    std::vector<std::string> names;
    const size_t slash = pathPrefix.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : pathPrefix.substr(0, slash + 1);
    const std::string start = slash == std::string::npos ? pathPrefix : pathPrefix.substr(slash + 1);
    if (DIR* dir = ::opendir(folder.c_str()))
    {
        while (const dirent* entry = ::readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name.compare(0, start.size(), start) == 0 && name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

} // namespace qxtest
