#pragma once

#include <string>

class CDUtilities
{
public:
    // An absolute path unchanged; otherwise the file as found among the application's resources, or the
    // input when it is not there.
    static std::string fullPathFromRelativePath(const std::string& relPath);
};
