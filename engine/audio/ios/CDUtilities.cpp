/*
 * Resolves a path by asking FileUtils and then checking that the file exists, so a failed lookup
 * gives back the input unchanged.
 */
#include "engine/audio/ios/CDUtilities.h"

#include "engine/platform/FileUtils.h"

std::string CDUtilities::fullPathFromRelativePath(const std::string& relPath)
{
    if (!relPath.empty() && relPath[0] == '/')
        return relPath;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (relPath.empty() || !files)
        return relPath;
    const std::string found = files->fullPathForFilename(relPath);
    return !found.empty() && files->isFileExist(found) ? found : relPath;
}
