/*
 * Resolves file names against the resource root and moves property lists between files, memory and
 * the engine's value types. Lookups end in a stat call, and a path that does not exist comes back
 * as an empty string. The file readers share readPropertyList, which finds, loads and parses; when
 * it fails, or the root is of the wrong type, the caller gets an empty container.
 */
#include "engine/platform/linux/FileUtilsApple.h"

#include "engine/platform/PlatformPaths.h"
#include "engine/platform/PropertyList.h"

#include <sys/stat.h>

namespace engine
{

namespace
{

bool pathExists(const std::string& path)
{
    // stat succeeds for a directory as well, so a true result does not tell a file from a folder.
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

// The bundle's lookup of a resource: the file in that directory under the resource root, or empty.
std::string bundlePath(const std::string& directory, const std::string& file)
{
    if (file.empty())
        return "";
    // Joined without a separator: the resource root has to end in a slash, or an empty directory
    // would run it into the file name.
    std::string path = PlatformPaths::getResourceRoot() + directory;
    if (!directory.empty() && directory.back() != '/')
        path += '/';
    path += file;
    return pathExists(path) ? path : "";
}

} // namespace

FileUtilsApple::FileUtilsApple() = default;

std::string FileUtilsApple::getWritablePath() const { return PlatformPaths::getWritablePath(); }

bool FileUtilsApple::isFileExistInternal(const std::string& filePath) const
{
    if (filePath.empty())
        return false;
    if (filePath[0] == '/')
        return pathExists(filePath);
    size_t pos = filePath.find_last_of('/');
    if (pos == std::string::npos)
        return !bundlePath("", filePath).empty();
    // "ui/icons/a.png" is split into "ui/icons/" and "a.png"; the directory keeps its slash, so
    // bundlePath adds none.
    return !bundlePath(filePath.substr(0, pos + 1), filePath.substr(pos + 1)).empty();
}

std::string FileUtilsApple::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                               const std::string& filename) const
{
    if (!directory.empty() && directory[0] == '/')
    {
        // Unlike bundlePath, nothing is inserted here: an absolute directory brings its own
        // trailing slash.
        std::string fullPath = directory + filename;
        return pathExists(fullPath) ? fullPath : "";
    }
    return bundlePath(directory, filename);
}

bool FileUtilsApple::readPropertyList(const std::string& filename, Value& root)
{
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty())
        return false;
    Data data = getDataFromFile(fullPath);
    if (data.isNull())
        return false;
    return PropertyList::parse(reinterpret_cast<const char*>(data.getBytes()), size_t(data.getSize()), root);
}

ValueMap FileUtilsApple::getValueMapFromFile(const std::string& filename)
{
    Value root;
    if (!readPropertyList(filename, root) || root.getType() != Value::Type::MAP)
        return ValueMap();
    return std::move(root.asValueMap());
}

ValueMap FileUtilsApple::getValueMapFromData(const char* filedata, int filesize)
{
    Value root;
    // The size is tested before the cast, since a negative int would turn into a huge size_t.
    if (!filedata || filesize <= 0 || !PropertyList::parse(filedata, size_t(filesize), root) ||
        root.getType() != Value::Type::MAP)
        return ValueMap();
    return std::move(root.asValueMap());
}

bool FileUtilsApple::writeToFile(const ValueMap& dict, const std::string& fullPath)
{
    const std::string xml = PropertyList::serialize(Value(dict));
    return writeFileAtomically(fullPath, xml.data(), xml.size());
}

ValueVector FileUtilsApple::getValueVectorFromFile(const std::string& filename)
{
    Value root;
    if (!readPropertyList(filename, root) || root.getType() != Value::Type::VECTOR)
        return ValueVector();
    return std::move(root.asValueVector());
}

} // namespace engine
