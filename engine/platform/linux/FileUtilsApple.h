#pragma once

#include "engine/platform/FileUtils.h"

namespace engine
{

// The platform back end of FileUtils. The application bundle is the resource root (the built assets
// folder) and the Documents directory is the writable path, both from PlatformPaths; property lists are
// written as XML (and read in any of the three forms), and every write goes through a temporary file that
// is renamed into place.
class FileUtilsApple : public FileUtils
{
public:
    std::string getWritablePath() const override;

    ValueMap getValueMapFromFile(const std::string& filename) override;
    ValueMap getValueMapFromData(const char* filedata, int filesize) override;
    bool writeToFile(const ValueMap& dict, const std::string& fullPath) override;
    ValueVector getValueVectorFromFile(const std::string& filename) override;

protected:
    friend class FileUtils;
    FileUtilsApple();

    bool isFileExistInternal(const std::string& filePath) const override;
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) const override;

private:
    bool readPropertyList(const std::string& filename, Value& root);
};

} // namespace engine
