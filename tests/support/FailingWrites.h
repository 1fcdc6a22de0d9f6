#pragma once

#include "engine/platform/FileUtils.h"

#include <map>
#include <string>

namespace qxtest
{

// While it lives, the crash-safe writes of the files named fail with the errno given for each (ENOSPC: a full
// disk; EISDIR: a folder in the way), as the system would fail them, the old file left as it was.
class FailingWrites
{
public:
    FailingWrites()
    {
        engine::FileUtils::setWriteFault(
            [this](const std::string& fullPath)
            {
                const auto found = mErrors.find(fullPath);
                return found == mErrors.end() ? 0 : found->second;
            });
    }
    ~FailingWrites() { engine::FileUtils::setWriteFault(nullptr); }
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;

    void fail(const std::string& fullPath, int error) { mErrors[fullPath] = error; }
    void lift(const std::string& fullPath) { mErrors.erase(fullPath); }

private:
    std::map<std::string, int> mErrors;
};

} // namespace qxtest
